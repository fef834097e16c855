#include "ProgIniFile.h"

#include "FileTools.h"
#include "NumberText.h"
#include "PrivateProfile.h"
#include "ReportFile.h"
#include "Utf8Text.h"

#include <charconv>

namespace {

constexpr const char* kSection = "OPTION";
constexpr std::size_t kErrorValueBuffer = 80;

// A text field of the given width keeps at most width - 1 bytes.
std::string CutToWidth(const std::string& text, std::size_t width)
{
    return std::string(Utf8Prefix(text, width - 1));
}

// The leading decimal number of the text, 0 without one; independent of the user's locale.
double LeadingNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    if (std::from_chars(first, last, value).ec != std::errc())
        return 0.0;
    return value;
}

} // namespace

void CProgIniFile::SetUserFolder(const std::string& folder) { m_userFolder = CutToWidth(folder, kPathWidth); }
void CProgIniFile::SetConfigurationPath(const std::string& path) { m_configurationPath = CutToWidth(path, kPathWidth); }
void CProgIniFile::SetReportFilePath(const std::string& path) { m_reportFilePath = CutToWidth(path, kPathWidth); }
void CProgIniFile::SetDeviceFilePath(const std::string& path) { m_deviceFilePath = CutToWidth(path, kPathWidth); }
void CProgIniFile::SetOptionsFilePath(const std::string& path) { m_optionsFilePath = CutToWidth(path, kPathWidth); }
void CProgIniFile::SetApplicationTitle(const std::string& title) { m_applicationTitle = CutToWidth(title, kTitleWidth); }

void CProgIniFile::SetGridSetups(const IGridSetupWriter* signalGrid, const IGridSetupWriter* canIdGrid,
                                 const IGridSetupWriter* taskListGrid)
{
    m_gridSetups[0] = signalGrid;
    m_gridSetups[1] = canIdGrid;
    m_gridSetups[2] = taskListGrid;
}

void CProgIniFile::BuildPaths()
{
    if (m_userFolder.empty())
        return;
    SetReportFilePath(JoinPath(m_userFolder, m_applicationTitle, "LOG"));
    ReportLog().SetPath(m_reportFilePath);
    SetOptionsFilePath(JoinPath(m_userFolder, m_applicationTitle, "OPT"));
}

int CProgIniFile::ReadOptions(const std::string& path)
{
    if (path.empty())
        return ZEL_REPORT(-1, "Path Not Set");
    if (!FileExists(path))
        return ZEL_REPORT(-1, "File Not Found");

    // An unreadable file leaves the defaults of a file without keys: reading never stops start-up.
    CPrivateProfile profile;
    profile.Load(path);
    SetDiagnose(profile.GetInt(kSection, "Diagnose", 0) != 0);
    SetDecPlaces(static_cast<uint32_t>(profile.GetInt(kSection, "DecPlaces", 3)));
    SetErrorValue(LeadingNumber(profile.GetString(kSection, "ErrorValue", "0.0", kErrorValueBuffer)));
    SetUpdateInterval(static_cast<uint32_t>(profile.GetInt(kSection, "UpdateInterval", 10)));
    return 1;
}

int CProgIniFile::WriteOptions(const std::string& path) const
{
    if (path.empty())
        return ZEL_REPORT(-1, "Path Not Set");

    // With delete-before-saving the old content is simply not taken over: the file is replaced
    // as a whole, so it is never missing, and a symbolic link stays a link.
    CPrivateProfile profile;
    if (!m_deleteBeforeSaving && !profile.Load(path)) {
        // Saving over a file we could not read would lose the sections it holds.
        return ZEL_REPORT(-1, "Options File Not Read");
    }

    profile.WriteInt(kSection, "Diagnose", m_diagnose ? 1 : 0);
    profile.WriteInt(kSection, "DecPlaces", static_cast<long>(m_decPlaces));
    profile.WriteString(kSection, "ErrorValue", ExactDecimal(m_errorValue));
    profile.WriteInt(kSection, "UpdateInterval", static_cast<int32_t>(m_updateInterval));
    for (const IGridSetupWriter* setup : m_gridSetups) {
        if (setup != nullptr)
            setup->WriteSetup(profile);
    }
    if (!profile.Save(path))
        return ZEL_REPORT(-1, "Options File Not Written");
    return 1;
}
