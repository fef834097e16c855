#include "ZelDevices.h"

#include "CcpSettings.h"
#include "PrivateProfile.h"
#include "ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// No device section or signal line of a readable file is shorter than this, so a count
// beyond file size / kMinEntryBytes cannot be real.
constexpr uintmax_t kMinEntryBytes = 16;
constexpr const char* kSystem = "SYSTEM";

std::string DeviceSection(uint32_t n)
{
    return "DEVICE_" + std::to_string(n);
}

} // namespace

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
    auto device = std::make_unique<CZelDevice>(Count() + 1, kind);
    if (templateDevice)
        device->CopySettingsFrom(*templateDevice);
    m_devices.push_back(std::move(device));
    return Count();
}

int CZelDevices::RemoveSelected()
{
    if (!Detach(m_selected))
        return ZEL_REPORT(-1, "Remove device: no device selected");
    return 1;
}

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
    const uint32_t at = std::clamp<uint32_t>(n, 1, Count() + 1);
    m_devices.insert(m_devices.begin() + (at - 1), std::move(device));
    Renumber();
}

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
    return 1;
}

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

void CZelDevices::Clear()
{
    for (const auto& device : m_devices) {
        if (device->Channel())
            device->CloseChannel();
    }
    m_devices.clear();
}

uint32_t CZelDevices::ConfigurationChanged() const
{
    if (Count() != m_savedCount)
        return 1;
    uint32_t changed = 0;
    for (const auto& device : m_devices)
        changed += device->Changed() != 0 ? 1 : 0;
    return changed + (CcpSettings().IsChanged() ? 1 : 0);
}

void CZelDevices::StoreAll()
{
    m_savedCount = Count();
    for (auto& device : m_devices)
        device->StoreChecksum();
}

int CZelDevices::Load(const std::string& path, uint16_t kind, bool withSystem)
{
    if (path.empty())
        return ZEL_REPORT(-1, "Load devices: no file name");
    std::error_code error;
    const uintmax_t fileBytes = std::filesystem::file_size(path, error);
    CPrivateProfile profile;
    if (error || !std::filesystem::is_regular_file(path, error) || !profile.Load(path))
        return ZEL_REPORT(-3, "Load devices: cannot read " + path);

    const long numDevices = profile.GetInt(kSystem, "NumDevices", 0);
    if (withSystem) {
        CcpSettings().SetStationAddress(static_cast<uint16_t>(
            profile.GetInt(kSystem, "CCPAdress", CCcpSettings::kDefaultStationAddress)));
        CcpSettings().SetCroId(static_cast<uint32_t>(profile.GetInt(kSystem, "CROId", CCcpSettings::kDefaultCroId)));
        CcpSettings().SetDtoId(static_cast<uint32_t>(profile.GetInt(kSystem, "DTOId", CCcpSettings::kDefaultDtoId)));
    }
    CcpSettings().StoreChecksum();

    const auto capacity = static_cast<uint32_t>(std::min<uintmax_t>(fileBytes / kMinEntryBytes, UINT32_MAX));
    if (numDevices < 1)
        return ZEL_REPORT(-3, "Load devices: no devices in " + path);
    if (static_cast<unsigned long>(numDevices) > std::min(kMaxFileDevices, capacity))
        return ZEL_REPORT(-3, "Load devices: NumDevices " + std::to_string(numDevices) + " impossible in " + path);
    // Checked before anything is replaced: a device loaded without its signals would lose them
    // at the next save.
    for (uint32_t n = 1; n <= static_cast<uint32_t>(numDevices); ++n) {
        const long numSignals = profile.GetInt(DeviceSection(n), "NumSignals", 0);
        if (!CZelSignals::FileCountFits(numSignals, capacity))
            return ZEL_REPORT(-3, "Load devices: NumSignals " + std::to_string(numSignals) + " of " + DeviceSection(n) +
                                      " impossible in " + path);
    }

    Clear();
    const int result = LoadDevices(profile, static_cast<uint32_t>(numDevices), kind, withSystem, capacity);
    if (result < 0) {
        Renumber();
        return result;
    }
    StoreAll();
    Renumber();
    return 0;
}

int CZelDevices::LoadDevices(const CPrivateProfile& profile, uint32_t numDevices, uint16_t kind, bool withSystem,
                             uint32_t signalCapacity)
{
    for (uint32_t n = 1; n <= numDevices; ++n) {
        if (Add(nullptr, kind) != n)
            return ZEL_REPORT(-3, "Load devices: device " + std::to_string(n) + " not created");
    }
    for (uint32_t n = 1; n <= numDevices; ++n) {
        if (m_devices[n - 1]->ReadSection(profile, DeviceSection(n), withSystem, signalCapacity) < 1)
            return ZEL_REPORT(-3, "Load devices: " + DeviceSection(n) + " unreadable");
    }
    return 0;
}

int CZelDevices::Save(const std::string& path, bool withSystem, OtherKeys otherKeys)
{
    ClearError();
    if (path.empty())
        return ZEL_REPORT(-1, "Save devices: no file name");
    // Kept, keys of the existing file that are not ours stay, as with every private-profile write.
    CPrivateProfile profile;
    if (otherKeys == OtherKeys::Keep && !profile.Load(path)) {
        Append("The file cannot be read: " + std::string(std::strerror(errno)));
        return ZEL_REPORT(-3, "Save devices: cannot read " + path);
    }
    profile.WriteInt(kSystem, "NumDevices", Count());
    if (withSystem) {
        profile.WriteInt(kSystem, "CCPAdress", CcpSettings().GetStationAddress());
        profile.WriteInt(kSystem, "CROId", CcpSettings().GetCroId());
        profile.WriteInt(kSystem, "DTOId", CcpSettings().GetDtoId());
    }
    for (uint32_t n = 1; n <= Count(); ++n) {
        if (m_devices[n - 1]->WriteSection(profile, DeviceSection(n), withSystem) < 1) {
            Append(m_devices[n - 1]->Take());
            return ZEL_REPORT(-3, "Save devices: " + DeviceSection(n) + " not written");
        }
    }
    if (!profile.Save(path)) {
        Append("The file cannot be written: " + std::string(std::strerror(errno)));
        return ZEL_REPORT(-3, "Save devices: cannot write " + path);
    }
    CcpSettings().StoreChecksum();
    StoreAll();
    return 1;
}

int CZelDevices::FillSummary(ITreeSink* tree, TreeItem parent) const
{
    if (!tree || parent == kNoTreeItem)
        return -1;
    const uint32_t level = (tree->Data(parent) >> 16) & 0xFF;
    for (const auto& device : m_devices) {
        const uint32_t data = level * 65536 + 256 + device->Index();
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
