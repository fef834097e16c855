#include "ProgIniFile.h"

#include "FileTools.h"
#include "GridTools.h"
#include "NumberText.h"
#include "Platform.h"
#include "PrivateProfile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <filesystem>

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

// Larger than any options file the program writes, by far.
constexpr std::size_t kMaxOptionsBytes = 1024 * 1024;
// Whether the text is one number and nothing else but blanks.
bool IsWholeNumber(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    std::strtod(start, &end);
    return end != start && std::string_view(end).find_first_not_of(" \t") == std::string_view::npos;
}

// Copies of damaged files get a number when an older copy is already there.
constexpr int kMaxDamagedCopies = 100;

void Tell(const std::string& text)
{
    Platform().notices->Notice(NoticeLevel::Warning, text);
}

// What makes the content unusable as an options file, in words; empty when it is usable.
// The program always writes text with an [OPTION] section and a line end after every line.
std::string DamageOf(const std::string& content, const CPrivateProfile& profile)
{
    if (content.size() > kMaxOptionsBytes)
        return Format("it is larger than %zu bytes", kMaxOptionsBytes);
    if (content.find_first_not_of(" \t\r\n") == std::string::npos)
        return "it is empty";
    const auto control = std::find_if(content.begin(), content.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
    });
    if (control != content.end())
        return "it holds bytes that are no text";
    if (content.back() != '\n')
        return "it ends in the middle of a line";
    if (!profile.HasSection(kSection))
        return Format("it has no [%s] section", kSection);
    return {};
}

// Keeps the file beside itself before the program writes a new one at exit; the sentence that
// tells where it is.
std::string KeepDamagedCopy(const std::string& path)
{
    std::error_code error;
    for (int n = 1; n <= kMaxDamagedCopies; ++n) {
        const std::string copy = n == 1 ? path + ".damaged" : Format("%s.damaged-%d", path.c_str(), n);
        if (std::filesystem::exists(copy, error))
            continue;
        if (std::filesystem::copy_file(path, copy, error))
            return Format(" The file as it was is kept as <%s>.", copy.c_str());
        break;
    }
    return Format(" The file as it was could not be kept: %s.", error ? error.message().c_str() : "too many copies");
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

    // Reading never stops start-up: what cannot be used is told, and the defaults stay.
    std::string content;
    std::string reason;
    if (!ReadRegularFile(path, content, reason, kMaxOptionsBytes + 1)) {
        Tell(Format("Options file <%s> cannot be read: %s. The default options are used.", path.c_str(),
                    reason.c_str()));
        return ZEL_REPORT(-1, "Options File Not Read");
    }
    CPrivateProfile profile;
    profile.Read(content);
    if (const std::string damage = DamageOf(content, profile); !damage.empty()) {
        Tell(Format("Options file <%s> is damaged: %s. The default options are used.", path.c_str(), damage.c_str())
             + KeepDamagedCopy(path));
        return ZEL_REPORT(-1, "Options File Damaged");
    }
    if (const std::string corrected = TakeValues(profile); !corrected.empty())
        Tell(Format("Options file <%s>: %s.", path.c_str(), corrected.c_str()) + KeepDamagedCopy(path));
    return 1;
}

std::string CProgIniFile::TakeValues(const CPrivateProfile& profile)
{
    std::string corrected;
    const auto correct = [&corrected](const std::string& text) {
        corrected += (corrected.empty() ? "" : "; ") + text;
    };
    SetDiagnose(profile.GetInt(kSection, "Diagnose", 0) != 0);
    // Too many places mean as many as shown; a negative count means nothing, so the default holds.
    const long decPlaces = profile.GetInt(kSection, "DecPlaces", kDefaultDecPlaces);
    SetDecPlaces(decPlaces < 0 ? kDefaultDecPlaces : static_cast<uint32_t>(decPlaces));
    if (decPlaces != static_cast<long>(m_decPlaces))
        correct(Format("DecPlaces=%ld is out of range, %u is used", decPlaces, m_decPlaces));
    const std::string errorText = profile.GetString(kSection, "ErrorValue", "0.0", kErrorValueBuffer);
    const double errorValue = LeadingNumber(errorText);
    SetErrorValue(std::isfinite(errorValue) ? errorValue : 0.0);
    if (!std::isfinite(errorValue))
        correct(Format("ErrorValue=%s is no finite number, %s is used", errorText.c_str(),
                       ExactDecimal(m_errorValue).c_str()));
    else if (!IsWholeNumber(errorText))
        correct(Format("ErrorValue=%s is no number, %s is used", errorText.c_str(), ExactDecimal(m_errorValue).c_str()));
    // The file holds the interval as a 32-bit number: a larger one would come back as another.
    const long interval = profile.GetInt(kSection, "UpdateInterval", kDefaultUpdateInterval);
    const bool usable = interval > 0 && interval <= std::numeric_limits<int32_t>::max();
    SetUpdateInterval(usable ? static_cast<uint32_t>(interval) : kDefaultUpdateInterval);
    if (!usable)
        correct(Format("UpdateInterval=%ld is no interval, %u is used", interval, m_updateInterval));
    for (void (*define)(CGridColumnSetup&) : {DefineSignalsSetup, DefineCanIdSetup, DefineTaskListSetup}) {
        CGridColumnSetup setup;
        define(setup);
        for (const std::string& fault : setup.FaultyItems(profile))
            correct(fault);
    }
    return corrected;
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
