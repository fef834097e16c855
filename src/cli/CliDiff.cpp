/*
 * Compares two configuration files device by device and reports the differences as text or JSON.
 * The exit code is Success when nothing differs and Differs otherwise. RunDiff builds a CDiff,
 * whose Run loads both files, compares their CCP keys, then pairs the devices by number and hands
 * each pair to CompareDevice. CompareDevice checks the file-only settings itself and reuses the
 * module comparison by turning the second device into a CZelModuleImage. The resulting DeviceDiff
 * entries are printed with the shared difference table or list, under headings taken from the two
 * file names.
 */
#include "CliDiff.h"

#include "CcpSettings.h"
#include "CliCompareReport.h"
#include "CliJson.h"
#include "FileTools.h"
#include "TextFormat.h"
#include "ZelDevices.h"
#include "ZelModuleImage.h"
#include "ZelStartup.h"

#include <QJsonArray>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// The settings of a device that live in the file only, not in the module's records.
std::vector<ZelDifference> DeviceSettingDifferences(const CZelDevice& a, const CZelDevice& b)
{
    std::vector<ZelDifference> differences;
    // Adds an entry only when the two texts differ, with signal 0 and where set to Device.
    const auto add = [&](const char* field, const std::string& ours, const std::string& theirs) {
        if (ours != theirs)
            differences.push_back({0, "Device", field, ours, theirs});
    };
    add("Name", a.Name(), b.Name());
    add("CanChannel", a.CanChannel(), b.CanChannel());
    // The frequency is turned into text so that one string comparison serves all three settings.
    add("FrequencyHz", std::to_string(a.FrequencyHz()), std::to_string(b.FrequencyHz()));
    return differences;
}

// Device b as if a module held it, so the module comparison compares the two files' records.
CZelModuleImage ImageOf(const CZelDevice& device)
{
    // Copies the configuration block and each signal's record in order, so signal k of b lines up
    // with signal k of a in CompareConfiguration.
    CZelModuleImage image;
    image.block = device.ConfigBlock();
    for (uint32_t k = 1; k <= device.Signals().Count(); ++k)
        image.signals.push_back(device.Signals().GetAt(k)->Record());
    return image;
}

// When no device setting differs, the record comparison's summary is used unchanged; otherwise the
// setting count leads. Example: one setting and no record difference give "1 device setting
// differs"; two settings and some record differences give "2 device settings and " followed by
// DifferenceSummary(records).
std::string Summary(const std::vector<ZelDifference>& settings, const std::vector<ZelDifference>& records)
{
    if (settings.empty())
        return DifferenceSummary(records);
    const std::string counted =
        Format("%zu %s", settings.size(), settings.size() == 1 ? "device setting" : "device settings");
    return records.empty() ? counted + " differs" : counted + " and " + DifferenceSummary(records);
}

// One device number compared in both files.
struct DeviceDiff {
    uint32_t number = 0;
    std::string name;
    std::vector<ZelDifference> differences;
    std::string summary;
};

DeviceDiff CompareDevice(uint32_t number, const CZelDevice* a, const CZelDevice* b)
{
    // The name comes from whichever side exists. Run keeps n within the larger file's count, or
    // checks that a given --device is in both files, so at least one pointer is non-null here.
    DeviceDiff diff{number, (a != nullptr ? a : b)->Name(), {}, {}};
    // A device present in only one file gives a single Device entry that marks the absent side as
    // "missing", and the field comparison is skipped.
    if (a == nullptr || b == nullptr) {
        diff.differences.push_back({0, "Device", "Device", a != nullptr ? a->Name() : "missing",
                                    b != nullptr ? b->Name() : "missing"});
        diff.summary = "The device is in one file only";
        return diff;
    }
    std::vector<ZelDifference> settings = DeviceSettingDifferences(*a, *b);
    // Side a plays the configuration and b's records play the module.
    const std::vector<ZelDifference> records = CompareConfiguration(*a, ImageOf(*b));
    // The summary is built before settings is moved from; in the list, setting differences come
    // before record differences.
    diff.summary = Summary(settings, records);
    diff.differences = std::move(settings);
    diff.differences.insert(diff.differences.end(), records.begin(), records.end());
    return diff;
}

// The CCP keys of a file's [SYSTEM] section, as loading it left them.
struct CcpKeys {
    uint16_t station = 0;
    uint32_t cro = 0;
    uint32_t dto = 0;
};

// Entry 0 of the list: the files' CCP keys, only when they differ.
std::optional<DeviceDiff> CompareCcpKeys(const CcpKeys& a, const CcpKeys& b)
{
    // Number 0 keeps this entry apart from the devices, which are numbered from 1; Text prints it
    // under its name without "Device".
    DeviceDiff diff{0, "CCP settings", {}, {}};
    const auto add = [&](const char* key, uint32_t ours, uint32_t theirs) {
        if (ours != theirs)
            diff.differences.push_back({0, "[SYSTEM]", key, std::to_string(ours), std::to_string(theirs)});
    };
    add("CCPAdress", a.station, b.station);
    add("CROId", a.cro, b.cro);
    add("DTOId", a.dto, b.dto);
    if (diff.differences.empty())
        return std::nullopt;
    const std::size_t count = diff.differences.size();
    diff.summary = Format("%zu %s", count, count == 1 ? "key differs" : "keys differ");
    return diff;
}

class CDiff {
public:
    // m_sides.heading points into the buffers of m_headings, so m_headings must not be reassigned
    // after construction.
    CDiff(const CliArguments& args, std::ostream& out, std::ostream& err) : m_args(args), m_out(out), m_err(err)
    {
        const std::string names[2] = {std::filesystem::path(args.configPath).filename().string(),
                                      std::filesystem::path(args.otherConfigPath).filename().string()};
        // Two files of the same name are told apart by their whole paths.
        const bool samePath = names[0] == names[1];
        // Example: a/x.cfg and b/x.cfg share the name x.cfg, so the two headings become the full
        // paths.
        m_headings[0] = samePath ? args.configPath : names[0];
        m_headings[1] = samePath ? args.otherConfigPath : names[1];
        m_sides.heading[0] = m_headings[0].c_str();
        m_sides.heading[1] = m_headings[1].c_str();
        // The JSON difference entries use keys a and b, matching the a and b paths in the root
        // object.
        m_sides.key[0] = "a";
        m_sides.key[1] = "b";
    }

    CliExit Run()
    {
        // Loading stops at the first failure, so the second file is not read when the first one
        // fails.
        if (!Load(m_args.configPath, 0) || !Load(m_args.otherConfigPath, 1))
            return CliExit::File;
        std::vector<DeviceDiff> diffs;
        // The CCP entry is added only when the keys differ, so it counts against equal only in
        // that case.
        if (std::optional<DeviceDiff> ccp = CompareCcpKeys(m_ccp[0], m_ccp[1]))
            diffs.push_back(std::move(*ccp));
        // A --device number must exist in both files; otherwise the run ends with a usage error
        // before anything is written to out.
        if (m_args.device != 0) {
            for (const CZelDevices& file : m_files) {
                if (file.GetAt(m_args.device) == nullptr)
                    return Fail(CliExit::Usage, Format("Device %u not found: a configuration holds %u device(s)",
                                                       m_args.device, file.Count()));
            }
            diffs.push_back(CompareDevice(m_args.device, m_files[0].GetAt(m_args.device),
                                          m_files[1].GetAt(m_args.device)));
        } else {
            // Devices are paired by number up to the larger count, so extra devices in one file
            // appear as present in one file only.
            for (uint32_t n = 1; n <= std::max(m_files[0].Count(), m_files[1].Count()); ++n)
                diffs.push_back(CompareDevice(n, m_files[0].GetAt(n), m_files[1].GetAt(n)));
        }
        const bool equal =
            std::all_of(diffs.begin(), diffs.end(), [](const DeviceDiff& d) { return d.differences.empty(); });
        m_out << (m_args.json ? Json(diffs, equal) : Text(diffs));
        return equal ? CliExit::Success : CliExit::Differs;
    }

private:
    // side is 0 for the first file and 1 for the second, and it indexes m_files and m_ccp.
    bool Load(const std::string& path, int side)
    {
        CZelDevices& devices = m_files[side];
        if (!FileExists(path)) {
            Fail(CliExit::File, "Configuration file <" + path + "> Not Found!");
            return false;
        }
        // Any nonzero return from Load counts as failure, and the message is built from
        // FirstText().
        if (devices.Load(path, CZelDevice::kUserKind, true) != 0) {
            Fail(CliExit::File, LoadFailureMessage(path, devices.FirstText()));
            return false;
        }
        const CCcpSettings& settings = devices.Ccp();
        // Copies the CCP keys as loading left them, before anything else reads the files.
        m_ccp[side] = {settings.GetStationAddress(), settings.GetCroId(), settings.GetDtoId()};
        return true;
    }

    std::string Text(const std::vector<DeviceDiff>& diffs) const
    {
        std::string text;
        for (const DeviceDiff& diff : diffs) {
            text += diff.number == 0 ? diff.name + ":\n" : Format("Device %u: %s\n", diff.number, diff.name.c_str());
            // DifferencesTable returns nothing for an empty list, so an equal device prints its
            // heading and summary line alone.
            text += DifferencesTable(diff.differences, m_sides) + diff.summary + "\n";
        }
        return text;
    }

    std::string Json(const std::vector<DeviceDiff>& diffs, bool equal) const
    {
        QJsonArray devices;
        for (const DeviceDiff& diff : diffs) {
            // The device number is widened to qint64 because QJsonValue has no unsigned
            // constructor.
            devices.append(QJsonObject{{"device", static_cast<qint64>(diff.number)},
                                       {"name", CliJson::Text(diff.name)},
                                       {"equal", diff.differences.empty()},
                                       {"summary", CliJson::Text(diff.summary)},
                                       {"differences", DifferenceList(diff.differences, m_sides)}});
        }
        const QJsonObject root{{"equal", equal},
                               {"a", CliJson::Text(m_args.configPath)},
                               {"b", CliJson::Text(m_args.otherConfigPath)},
                               {"devices", devices}};
        return CliJson::Document(root);
    }

    // Writes the message to err and passes the code back, so a caller can return Fail(...)
    // directly.
    CliExit Fail(CliExit code, const std::string& text)
    {
        m_err << text << '\n';
        return code;
    }

    const CliArguments& m_args;
    std::ostream& m_out;
    std::ostream& m_err;
    // Index 0 holds the first path's devices and index 1 the other path's; the same indexing
    // applies to m_ccp and m_headings.
    CZelDevices m_files[2];
    CcpKeys m_ccp[2];
    std::string m_headings[2];
    DifferenceSides m_sides;
};

} // namespace

CliExit RunDiff(const CliArguments& args, std::ostream& out, std::ostream& err)
{
    return CDiff(args, out, err).Run();
}
