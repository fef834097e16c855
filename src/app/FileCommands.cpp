#include "FileCommands.h"

#include "FileTools.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ViewPrompts.h"

#include <filesystem>

namespace {

// Opens the file in the desktop's program for it; a message names the file and why when none can.
void OpenOrTellWhyNot(const std::string& path)
{
    std::string reason;
    if (OpenWithDesktop(path, reason) != 0)
        ShowMessage(Format("Cannot open <%s>: %s", path.c_str(), reason.c_str()));
}

// The report file's path, or null (with the message shown) when there is none.
const std::string* ExistingReportFile()
{
    const std::string& path = ProgOptions().GetReportFilePath();
    if (path.empty() || !FileExists(path)) {
        ShowMessage(Format("Reportfile <%s> doesnt exist!", path.c_str()));
        return nullptr;
    }
    return &path;
}

} // namespace

void ShowReportFile()
{
    if (const std::string* path = ExistingReportFile())
        OpenOrTellWhyNot(*path);
}

void DeleteReportFile()
{
    const std::string* existing = ExistingReportFile();
    if (existing == nullptr)
        return;
    const std::string& path = *existing;
    if (!AskYesNo(Format("Delete Reportfile <%s> ?", path.c_str())))
        return;
    std::error_code error;
    if (!std::filesystem::remove(path, error))
        ZEL_REPORT(error.value(), "Error Deleting Report File");
}

void ShowManual(const std::string& path)
{
    if (path.empty() || !FileExists(path)) {
        ShowMessage(Format("Program Manual <%s> Not Found!", path.c_str()));
        return;
    }
    OpenOrTellWhyNot(path);
}
