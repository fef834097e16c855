/*
 * Holds the devices of a configuration file, or the hardware models, as an owned 1-based list with
 * a selected position, and reads and writes them as a private profile with a SYSTEM section and
 * one DEVICE_n section per device. Load checks the file and its NumDevices, then the CCP keys,
 * then reads every device into a separate list, and replaces the collection through TakeOver only
 * when all of them succeed. LoadModels keeps the readable models instead and names the broken
 * ones. Detach, Select and Clear close the channels of devices that leave or lose the selection,
 * and Renumber keeps indices and the selection within 1..Count.
 */
#include "ZelDevices.h"

#include "CcpSettings.h"
#include "FileTools.h"
#include "PrivateProfile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ZelTaskList.h"
#include "ZelValueRules.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// No device section or signal line of a readable file is shorter than this, so a count
// beyond file size / kMinEntryBytes cannot be real.
constexpr uintmax_t kMinEntryBytes = 16;
constexpr const char* kSystem = "SYSTEM";
// Where a new device from a hardware model places its first signal.
constexpr uint32_t kFirstPlacedCanId = 100;

// Sections count from 1 like the device positions: device 3 lives in [DEVICE_3].
std::string DeviceSection(uint32_t n)
{
    return "DEVICE_" + std::to_string(n);
}

struct DeviceFile {
    CPrivateProfile profile;
    uint32_t numDevices = 0;
    // No more devices or signals than this fit into the file.
    uint32_t capacity = 0;
};

// Reads the file and its device count; why it cannot be used, empty when it can.
std::string ReadDeviceFile(const std::string& path, DeviceFile& file)
{
    // A missing file is refused with the system's text for ENOENT, so this refusal reads like the
    // other file errors.
    if (!FileExists(path))
        return std::strerror(ENOENT);
    std::string content;
    std::string reason;
    if (!ReadRegularFile(path, content, reason))
        return reason;
    file.profile.Read(content);
    // Example: a 4000-byte file gives a capacity of 250; the min keeps a very large file from
    // overflowing the 32-bit value.
    file.capacity = static_cast<uint32_t>(std::min<uintmax_t>(content.size() / kMinEntryBytes, UINT32_MAX));
    if (!file.profile.HasKey(kSystem, "NumDevices"))
        return Format("not a configuration file: no NumDevices in [%s]", kSystem);
    // Every line a save writes ends with its line end: one without it was cut short.
    if (!file.profile.LastLineEnded())
        return Format("line %zu: the last line has no line end (the file is cut short)", file.profile.LinesRead());
    // A value that is not a number is refused together with the line it stands on.
    const ZelChecked<int64_t> numDevices = CheckNumber(file.profile.GetString(kSystem, "NumDevices", ""));
    if (!numDevices.Ok())
        return FileValueRefusal(file.profile.LineOf(kSystem, "NumDevices"), "NumDevices", numDevices.refusal);
    if (numDevices.value == 0)
        return "NumDevices=0: the file holds no devices";
    // The file size can be the tighter bound: NumDevices=20 in a 160-byte file exceeds the
    // capacity of 10 and is refused, although it is under kMaxFileDevices.
    const uint32_t limit = std::min(CZelDevices::kMaxFileDevices, file.capacity);
    if (numDevices.value < 0 || numDevices.value > limit)
        return Format("NumDevices=%lld is impossible (this file holds at most %u)",
                      static_cast<long long>(numDevices.value), limit);
    file.numDevices = static_cast<uint32_t>(numDevices.value);
    // A [DEVICE_n+1] section shows the count is too small; only that one section past the count is
    // looked for.
    if (const std::string beyond = DeviceSection(file.numDevices + 1); file.profile.HasSection(beyond))
        return Format("line %zu, [%s]: beyond NumDevices=%u", file.profile.SectionLineOf(beyond), beyond.c_str(),
                      file.numDevices);
    return {};
}

// Starts at the CCP defaults, so keys the file lacks keep them.
struct CcpKeys {
    uint16_t stationAddress = CCcpSettings::kDefaultStationAddress;
    uint32_t croId = CCcpSettings::kDefaultCroId;
    uint32_t dtoId = CCcpSettings::kDefaultDtoId;
};

// The CCP keys of the file, each by its rule; why one cannot be taken, empty when all can.
std::string ReadCcpKeys(const CPrivateProfile& profile, CcpKeys& read)
{
    struct Key {
        const char* name;
        ZelField field;
        int64_t fallback;
    };
    const Key keys[] = {
        {"CCPAdress", ZelField::StationAddress, CCcpSettings::kDefaultStationAddress},
        {"CROId", ZelField::CroId, CCcpSettings::kDefaultCroId},
        {"DTOId", ZelField::DtoId, CCcpSettings::kDefaultDtoId},
    };
    // A key absent from the file keeps its fallback; a key present must pass its field's rule, or
    // the whole read is refused with that key's line.
    int64_t values[std::size(keys)] = {};
    for (std::size_t n = 0; n < std::size(keys); ++n) {
        values[n] = keys[n].fallback;
        if (!profile.HasKey(kSystem, keys[n].name))
            continue;
        const ZelChecked<int64_t> checked =
            CheckWhole(keys[n].field, profile.GetString(kSystem, keys[n].name, ""));
        if (!checked.Ok())
            return FileValueRefusal(profile.LineOf(kSystem, keys[n].name), keys[n].name, checked.refusal);
        values[n] = checked.value;
    }
    // Nothing is written into read until all three keys have passed, so a refusal leaves it at its
    // defaults.
    read.stationAddress = static_cast<uint16_t>(values[0]);
    read.croId = static_cast<uint32_t>(values[1]);
    read.dtoId = static_cast<uint32_t>(values[2]);
    return {};
}

// Device n of the file, or null with the reason it cannot be read.
std::unique_ptr<CZelDevice> ReadDevice(const DeviceFile& file, uint32_t n, uint16_t kind, bool withSystem,
                                       std::string& reason)
{
    // The device gets n as its index and reads [DEVICE_n], with the file's capacity passed along;
    // a result below 1 is a failure whose reason is the device's first error text.
    auto device = std::make_unique<CZelDevice>(n, kind);
    const std::string section = DeviceSection(n);
    if (device->ReadSection(file.profile, section, withSystem, file.capacity) < 1) {
        reason = device->FirstText();
        return nullptr;
    }
    return device;
}

} // namespace

// Positions are 1-based; 0 or anything past Count gives null instead of indexing outside the
// vector.
CZelDevice* CZelDevices::GetAt(uint32_t n)
{
    return n >= 1 && n <= Count() ? m_devices[n - 1].get() : nullptr;
}

const CZelDevice* CZelDevices::GetAt(uint32_t n) const
{
    return n >= 1 && n <= Count() ? m_devices[n - 1].get() : nullptr;
}

uint32_t CZelDevices::Add(const CZelDevice* templateDevice, uint16_t kind)
{
    // The index Count() + 1 taken before the push is the count returned after it.
    auto device = std::make_unique<CZelDevice>(Count() + 1, kind);
    if (templateDevice)
        device->CopySettingsFrom(*templateDevice);
    // A hardware model leaves every signal on one place, where none of them would decode.
    if (templateDevice && templateDevice->Kind() == CZelDevice::kModelKind && kind == CZelDevice::kUserKind)
        AutoPlaceAll(device->Signals(), kFirstPlacedCanId);
    m_devices.push_back(std::move(device));
    return Count();
}

int CZelDevices::RemoveSelected()
{
    if (!Detach(m_selected))
        return ZEL_REPORT(-1, "Remove device: no device selected");
    return 1;
}

// The device is moved out first so that its channel can be closed before the slot is erased;
// Renumber then gives each following device an index one lower and pulls the selection back into
// range. The caller owns the returned device and can hand it to Insert.
std::unique_ptr<CZelDevice> CZelDevices::Detach(uint32_t n)
{
    if (n < 1 || n > Count())
        return nullptr;
    std::unique_ptr<CZelDevice> device = std::move(m_devices[n - 1]);
    // A device that goes away must not leave its channel running for no one.
    if (device->Channel())
        device->CloseChannel();
    m_devices.erase(m_devices.begin() + (n - 1));
    Renumber();
    return device;
}

void CZelDevices::Insert(uint32_t n, std::unique_ptr<CZelDevice> device)
{
    if (!device)
        return;
    // Example with 3 devices: n = 0 goes to position 1, and n = 9 goes to 4, the end.
    const uint32_t at = std::clamp<uint32_t>(n, 1, Count() + 1);
    m_devices.insert(m_devices.begin() + (at - 1), std::move(device));
    Renumber();
}

// The previously selected device's channel is closed before the switch, and only the newly
// selected device forgets its received values.
int CZelDevices::Select(uint32_t n)
{
    if (n < 1 || n > Count())
        return -1;
    if (n == m_selected)
        return 0;
    CZelDevice* previous = Selected();
    if (previous && previous->Channel())
        previous->CloseChannel();
    m_selected = n;
    // Values from the last time this device was active would look measured now.
    Selected()->Signals().ForgetReceived();
    return 1;
}

// Every device gets its position as index and is recalculated. Then the selection becomes 0 for an
// empty list, 1 when nothing was selected, and Count when it points past the end: selected 4 of 4,
// after Detach(4), becomes 3. A selection inside the range keeps its number even when another
// device now stands there.
void CZelDevices::Renumber()
{
    for (uint32_t n = 1; n <= Count(); ++n) {
        m_devices[n - 1]->SetIndex(n);
        m_devices[n - 1]->Recalculate();
    }
    if (Count() == 0)
        m_selected = 0;
    else if (m_selected == 0)
        m_selected = 1;
    else if (m_selected > Count())
        m_selected = Count();
}

// Channels are closed before the devices are destroyed. m_selected is not touched here; GetAt
// gives null for it while the list is empty.
void CZelDevices::Clear()
{
    for (const auto& device : m_devices) {
        if (device->Channel())
            device->CloseChannel();
    }
    m_devices.clear();
}

// A different count alone returns 1 without looking at the devices; otherwise each changed device
// adds 1 and changed CCP settings add 1, so two edited devices and a changed CCP address give 3.
uint32_t CZelDevices::ConfigurationChanged() const
{
    if (Count() != m_savedCount)
        return 1;
    uint32_t changed = 0;
    for (const auto& device : m_devices)
        changed += device->Changed() != 0 ? 1 : 0;
    return changed + (m_ccp.IsChanged() ? 1 : 0);
}

// The current count and each device's checksum become the unchanged state. The CCP settings are
// stored separately, by Load and Save.
void CZelDevices::StoreAll()
{
    m_savedCount = Count();
    for (auto& device : m_devices)
        device->StoreChecksum();
}

int CZelDevices::Load(const std::string& path, uint16_t kind, bool withSystem)
{
    ClearError();
    if (path.empty())
        return ZEL_REPORT(-1, "Load devices: no file name");
    DeviceFile file;
    if (const std::string reason = ReadDeviceFile(path, file); !reason.empty())
        return Refuse(path, reason);
    CcpKeys ccp;
    // Without withSystem the CCP keys are neither read nor replaced.
    if (const std::string reason = withSystem ? ReadCcpKeys(file.profile, ccp) : std::string(); !reason.empty())
        return Refuse(path, reason);
    // Devices are collected apart from m_devices, so a device that fails leaves the collection as
    // it was.
    std::vector<std::unique_ptr<CZelDevice>> devices;
    for (uint32_t n = 1; n <= file.numDevices; ++n) {
        std::string reason;
        std::unique_ptr<CZelDevice> device = ReadDevice(file, n, kind, withSystem, reason);
        if (!device)
            return Refuse(path, reason);
        devices.push_back(std::move(device));
    }
    // Only a whole file replaces anything, the CCP keys included.
    if (withSystem) {
        m_ccp.SetStationAddress(ccp.stationAddress);
        m_ccp.SetCroId(ccp.croId);
        m_ccp.SetDtoId(ccp.dtoId);
        // The loaded CCP values count as unchanged.
        m_ccp.StoreChecksum();
    }
    TakeOver(std::move(devices));
    return 0;
}

// Unlike Load, a file that cannot be used empties the models, and a broken model is skipped with
// its reason appended, so later models move down and are renumbered.
int CZelDevices::LoadModels(const std::string& path)
{
    ClearError();
    std::vector<std::unique_ptr<CZelDevice>> models;
    DeviceFile file;
    if (const std::string reason = ReadDeviceFile(path, file); !reason.empty()) {
        TakeOver({});
        return Refuse(path, reason);
    }
    for (uint32_t n = 1; n <= file.numDevices; ++n) {
        std::string reason;
        if (std::unique_ptr<CZelDevice> model = ReadDevice(file, n, CZelDevice::kModelKind, false, reason))
            models.push_back(std::move(model));
        else
            Append(reason);
    }
    TakeOver(std::move(models));
    // HasError is true when any reason was appended, including a broken model that was left out.
    return HasError() ? ZEL_REPORT(-3, "Load models: broken models left out of " + path) : 0;
}

int CZelDevices::Refuse(const std::string& path, const std::string& reason)
{
    Append(reason);
    return ZEL_REPORT(-3, "Load devices: " + path + ": " + reason);
}

// Order: Clear closes the old channels, StoreAll records the new count and checksums as saved, and
// Renumber sets indices and pulls the selection into range.
void CZelDevices::TakeOver(std::vector<std::unique_ptr<CZelDevice>> devices)
{
    Clear();
    m_devices = std::move(devices);
    StoreAll();
    Renumber();
}

int CZelDevices::Save(const std::string& path, bool withSystem, OtherKeys otherKeys)
{
    ClearError();
    if (path.empty())
        return ZEL_REPORT(-1, "Save devices: no file name");
    // Kept, keys of the existing file that are not ours stay, as with every private-profile write.
    CPrivateProfile profile;
    // With Keep, the existing file is loaded so that its other keys survive, and a failed load
    // stops the save with errno's text; with Drop, the profile starts empty.
    if (otherKeys == OtherKeys::Keep && !profile.Load(path)) {
        Append("The file cannot be read: " + std::string(std::strerror(errno)));
        return ZEL_REPORT(-3, "Save devices: cannot read " + path);
    }
    profile.WriteInt(kSystem, "NumDevices", Count());
    if (withSystem) {
        profile.WriteInt(kSystem, "CCPAdress", m_ccp.GetStationAddress());
        profile.WriteInt(kSystem, "CROId", m_ccp.GetCroId());
        profile.WriteInt(kSystem, "DTOId", m_ccp.GetDtoId());
    }
    // A device that cannot write its section stops the save before anything reaches the disk, and
    // its text moves into the error text.
    for (uint32_t n = 1; n <= Count(); ++n) {
        if (m_devices[n - 1]->WriteSection(profile, DeviceSection(n), withSystem) < 1) {
            Append(m_devices[n - 1]->Take());
            return ZEL_REPORT(-3, "Save devices: " + DeviceSection(n) + " not written");
        }
    }
    // Only after the file is written does the state count as saved, for the CCP settings and the
    // devices alike.
    if (std::string reason; !profile.Save(path, &reason)) {
        Append("The file cannot be written: " + reason);
        return ZEL_REPORT(-3, "Save devices: cannot write " + path);
    }
    m_ccp.StoreChecksum();
    StoreAll();
    return 1;
}

int CZelDevices::FillSummary(ITreeSink* tree, TreeItem parent) const
{
    if (!tree || parent == kNoTreeItem)
        return -1;
    const uint32_t branch = TreeTag::Branch(tree->Data(parent));
    for (const auto& device : m_devices) {
        // The device's item and each of its detail lines carry the same tag, built from the
        // parent's branch and the device's index, so every line maps back to that device's
        // position.
        const uint32_t data = TreeTag::Make(branch, TreeTag::kEntry, device->Index());
        const TreeItem item = tree->Insert(parent, device->Name(), data);
        const std::string lines[] = {
            "Comment = " + device->Desc(),
            "Frame Size = " + std::to_string(device->FrameSize()),
            "Group Size = " + std::to_string(device->GroupSize()),
            "Number of Repeats = " + std::to_string(device->GroupRepeat()),
            "Data Reduction Rate = " + std::to_string(device->DataReduction()),
            "Number of Signals = " + std::to_string(device->Signals().Count()),
            "Frame Frequency = " + std::to_string(device->FrequencyHz()),
        };
        for (const std::string& line : lines)
            tree->Insert(item, line, data);
    }
    return 1;
}
