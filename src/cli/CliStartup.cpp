/*
 * Prepares the shared program options the way the desktop program does. A user folder from the
 * per-user native settings replaces the default, and the device file is placed beside the program.
 * The options file is then read only when a user folder is known. The start and stop lines go to
 * the report log.
 */
#include "CliStartup.h"

#include "FileTools.h"
#include "ProgIniFile.h"
#include "ReportFile.h"

#include <QSettings>
#include <QString>

namespace {

constexpr const char* kCompany = "KALVOR";
constexpr const char* kApplicationTitle = "ZelCanConfig";
constexpr const char* kStartLine = "\nProgram Start - ZELCANCONFIG - Version 1.3 - Revision 9 (23.10.2012) - ";

std::string UserFolderFromProfile()
{
    const QSettings profile(QSettings::NativeFormat, QSettings::UserScope, kCompany, kApplicationTitle);
    return profile.value("Settings/UserPath").toString().toStdString();
}

} // namespace

void StartUp(const std::string& programDirectory)
{
    CProgIniFile& options = ProgOptions();
    const std::string userFolder = UserFolderFromProfile();
    if (!userFolder.empty())
        options.SetUserFolder(userFolder);
    // programDirectory is joined without a separator, so it must already end in one.
    options.SetDeviceFilePath(JoinPath(programDirectory + "Config", "zelconfig_devices", "ini"));
    options.SetApplicationTitle(kApplicationTitle);
    // Comes after the folder, device file and title are set, because the options file path read
    // below is derived here.
    options.BuildPaths();
    if (!options.GetUserFolder().empty())
        options.ReadOptions(options.GetOptionsFilePath());
}

void WriteStartLine()
{
    ZEL_REPORT(0, kStartLine);
}

void WriteStopLine()
{
    ZEL_REPORT(0, "Programm Stop");
}
