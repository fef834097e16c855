#include "ZelStartup.h"

#include "FileTools.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TextFormat.h"

#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 3;
constexpr int kRevision = 9;
constexpr const char* kRevisionDate = "23.10.2012";

constexpr const char* kUserPathKey = "Settings/UserPath";
constexpr const char* kRecentFileKey = "Recent File List/File%d";
constexpr const char* kGeometryKey = "MainFrame/Geometry";
constexpr const char* kModelsFile = "Config/zelconfig_devices.ini";

// A lock left beside the profile by a kill at the wrong moment would hold every write of the
// profile until it counts as stale, half a minute later: it is taken over at once.
void TakeOverAbandonedLock(const QString& lockPath)
{
    if (!QFile::exists(lockPath) || !LockFileIsAbandoned(lockPath))
        return;
    ZEL_REPORT(0, "Broken settings lock file taken over: " + lockPath.toStdString());
    QFile::remove(lockPath);
}

QSettings Profile()
{
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, kApplicationTitle).fileName();
    TakeOverAbandonedLock(file + QStringLiteral(".lock"));
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, kApplicationTitle);
}

QString RecentFileKey(int n)
{
    return QString::fromStdString(Format(kRecentFileKey, n));
}

} // namespace

bool LockFileIsAbandoned(const QString& path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (QLockFile(path).getLockInfo(&pid, &host, &application))
        return false;
    // A process holds its lock with an exclusive lock on the file from the moment it creates it.
    const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return !held;
}

std::string VersionText()
{
    return Format("ZELCANCONFIG - Version %d.%d", kVersionMajor, kVersionMinor);
}

std::string RevisionText()
{
    return Format("Revision %d (%s)", kRevision, kRevisionDate);
}

std::string CProfileStore::UserFolder() const
{
    return Profile().value(kUserPathKey).toString().toStdString();
}

void CProfileStore::SetUserFolder(const std::string& folder)
{
    Profile().setValue(kUserPathKey, QString::fromStdString(folder));
}

std::vector<std::string> CProfileStore::RecentFiles() const
{
    const QSettings profile = Profile();
    std::vector<std::string> files;
    for (int n = 1; n <= kRecentFileCount; ++n) {
        const QString file = profile.value(RecentFileKey(n)).toString();
        if (!file.isEmpty())
            files.push_back(file.toStdString());
    }
    return files;
}

void CProfileStore::AddRecentFile(const std::string& path)
{
    std::vector<std::string> files = RecentFiles();
    std::erase(files, path);
    files.insert(files.begin(), path);
    StoreRecentFiles(files);
}

void CProfileStore::RemoveRecentFile(const std::string& path)
{
    std::vector<std::string> files = RecentFiles();
    std::erase(files, path);
    StoreRecentFiles(files);
}

QByteArray CProfileStore::WindowGeometry() const
{
    return Profile().value(kGeometryKey).toByteArray();
}

void CProfileStore::SetWindowGeometry(const QByteArray& geometry)
{
    Profile().setValue(kGeometryKey, geometry);
}

void CProfileStore::StoreRecentFiles(const std::vector<std::string>& files)
{
    QSettings profile = Profile();
    for (int n = 1; n <= kRecentFileCount; ++n) {
        const std::size_t at = static_cast<std::size_t>(n - 1);
        if (at < files.size())
            profile.setValue(RecentFileKey(n), QString::fromStdString(files[at]));
        else
            profile.remove(RecentFileKey(n));
    }
}

StartSwitches SwitchesOf(const std::vector<std::string>& arguments)
{
    std::string commandLine;
    for (const std::string& argument : arguments)
        commandLine += ' ' + argument;
    StartSwitches switches;
    switches.service = commandLine.find("/Service") != std::string::npos;
    switches.autostart = commandLine.find("/Autostart") != std::string::npos;
    return switches;
}

std::string DataFilePath(const std::string& programDirectory, const std::string& relativePath)
{
    const std::string beside = programDirectory + relativePath;
    const std::string installed =
        (std::filesystem::path(programDirectory) / ZELCAN_DATA_FROM_PROGRAM / relativePath).lexically_normal().string();
    return !FileExists(beside) && FileExists(installed) ? installed : beside;
}

void EstablishPaths(const std::string& programDirectory, const std::string& userFolder)
{
    CProgIniFile& options = ProgOptions();
    if (!userFolder.empty())
        options.SetUserFolder(userFolder);
    options.SetDeviceFilePath(DataFilePath(programDirectory, kModelsFile));
    options.SetApplicationTitle(kApplicationTitle);
    options.BuildPaths();
    if (!options.GetUserFolder().empty())
        options.ReadOptions(options.GetOptionsFilePath());
}

std::string LoadFailureMessage(const std::string& path, const std::string& reason)
{
    return Format("Error loading the configuration file <%s> - Error: %s", path.c_str(), reason.c_str());
}

void WriteStartLine()
{
    ZEL_REPORT(0, "\nProgram Start - " + VersionText() + " - " + RevisionText() + " - ");
}

void WriteStopLine()
{
    ZEL_REPORT(0, "Programm Stop");
}
