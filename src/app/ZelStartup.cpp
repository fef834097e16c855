/*
 * Keeps the user's profile (user folder, recent files, window geometry) in QSettings, and also
 * builds the version texts, reads the start switches, finds data files and sets up the program
 * options. Every setter goes through Store, which merges entries into m_kept and tries WriteKept.
 * Readers go through Value, which prefers kept entries, so a change not yet written still reads
 * back. While another process holds the profile's lock, kept entries are retried each second.
 * WriteKeptAtExit makes one last attempt and warns if the entries are lost.
 */
#include "ZelStartup.h"

#include "FileTools.h"
#include "Platform.h"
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
#include <sys/stat.h>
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
// How long a write may hold its caller, and how often a kept write is tried again.
constexpr int kProfileWaitMs = 1000;
constexpr int kRetryIntervalMs = 1000;

// Only folders and FIFOs get their own word; a symlink, socket or device is reported as "no file".
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    return "no file";
}

// A lock left beside the profile by a kill at the wrong moment would hold every write of the
// profile until it counts as stale, half a minute later: it is taken over at once. Something
// else in its place (a FIFO would block every reader of the lock) is moved aside, once told.
void TakeOverAbandonedLock(const QString& lockPath)
{
    const std::string path = lockPath.toStdString();
    struct stat info {};
    // lstat does not follow links, so a symlink in the lock's place also counts as not a regular
    // file and is moved aside. A failed lstat, where no lock exists, falls through to the check
    // below.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        const std::string aside = MoveAside(path);
        Platform().prompt->Show(Format("The settings lock <%s> is %s, not a file: ", path.c_str(), KindOf(info.st_mode))
                                    + (aside.empty() ? std::string("it cannot be moved aside, the settings are not kept")
                                                     : "moved aside to <" + aside + ">"),
                                PromptButtons::Ok, PromptIcon::Warning);
        // The non-file stays in place, so it must not go on to be treated as a lock file.
        if (aside.empty())
            return;
    }
    if (!QFile::exists(lockPath) || !LockFileIsAbandoned(lockPath))
        return;
    ZEL_REPORT(0, "Broken settings lock file taken over: " + lockPath.toStdString());
    QFile::remove(lockPath);
}

QString ProfileFile()
{
    // Uses the same format, scope and keys as Profile, so the lock path matches the file QSettings
    // writes.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, kApplicationTitle).fileName();
}

QString ProfileLockFile()
{
    return ProfileFile() + QStringLiteral(".lock");
}

QSettings Profile()
{
    // Cleared before the QSettings is made, so its later write does not wait on an abandoned lock.
    TakeOverAbandonedLock(ProfileLockFile());
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, kApplicationTitle);
}

// Whether another running process holds the profile's lock for longer than the wait. The lock
// is let go again at once: the profile's own write takes it, and waits without limit while it
// is held elsewhere. A lock that cannot be made at all (a read-only folder) is left to that
// write, which fails on it without waiting.
bool ProfileLockedElsewhere(int waitMs)
{
    QLockFile lock(ProfileLockFile());
    // On success the lock is released when it goes out of scope, and the write below takes it
    // again.
    if (lock.tryLock(waitMs))
        return false;
    // Any other error, such as a permission failure, returns false, so the write goes ahead and
    // fails by itself.
    return lock.error() == QLockFile::LockFailedError;
}

QString RecentFileKey(int n)
{
    return QString::fromStdString(Format(kRecentFileKey, n));
}

} // namespace

std::string MoveAside(const std::string& path)
{
    // Tries names of the form path.moved-<pid>-<n> for n from 1 to 100, skipping names that
    // already exist; with pid 4321 the first free name is x.lock.moved-4321-1. A failed rename
    // moves on to the next n. An empty result means nothing was moved.
    constexpr int kMaxTries = 100;
    struct stat info {};
    for (int n = 1; n <= kMaxTries; ++n) {
        const std::string aside = Format("%s.moved-%d-%d", path.c_str(), static_cast<int>(::getpid()), n);
        if (::lstat(aside.c_str(), &info) == 0)
            continue;
        if (std::rename(path.c_str(), aside.c_str()) == 0) {
            ZEL_REPORT(0, "Lock file was no file, moved aside: " + aside);
            return aside;
        }
    }
    return {};
}

bool LockFileIsAbandoned(const QString& path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    // Readable lock info is left to QLockFile's own stale handling. Only a lock file without that
    // info goes on to the flock test.
    if (QLockFile(path).getLockInfo(&pid, &host, &application))
        return false;
    // A process holds its lock with an exclusive lock on the file from the moment it creates it.
    const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that has vanished is not abandoned. One that exists but cannot be opened counts as
    // abandoned, so its removal is tried.
    if (fd < 0)
        return errno != ENOENT;
    // The non-blocking shared lock fails only while some process holds an exclusive lock.
    // O_NONBLOCK on the open also keeps a FIFO from stalling this call.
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

CProfileStore::CProfileStore()
{
    m_retry.setInterval(kRetryIntervalMs);
    // The retry writes without waiting, so a tick never blocks the event loop; it stops after the
    // first successful write.
    m_retry.callOnTimeout([this] {
        if (WriteKept(0))
            m_retry.stop();
    });
}

QVariant CProfileStore::Value(const QSettings& profile, const QString& key) const
{
    // A kept invalid QVariant (a removal still pending) is returned as it is, so the key reads as
    // empty.
    const auto kept = m_kept.constFind(key);
    return kept != m_kept.constEnd() ? *kept : profile.value(key);
}

void CProfileStore::Store(const QMap<QString, QVariant>& entries)
{
    // Later values replace kept ones under the same key.
    m_kept.insert(entries);
    // While the retry runs, new entries wait for its next tick instead of blocking another second
    // here.
    if (m_retry.isActive() || WriteKept(kProfileWaitMs))
        return;
    ZEL_REPORT(0, "Settings file locked by another program, written once it is free: " + ProfileFile().toStdString());
    m_retry.start();
}

bool CProfileStore::WriteKept(int waitMs)
{
    // Made first: it takes over a lock that no running process holds.
    QSettings profile = Profile();
    if (ProfileLockedElsewhere(waitMs))
        return false;
    for (auto kept = m_kept.constBegin(); kept != m_kept.constEnd(); ++kept) {
        // An invalid value marks a key to delete; StoreRecentFiles uses this for the slots past
        // the end of the list.
        if (kept->isValid())
            profile.setValue(kept.key(), *kept);
        else
            profile.remove(kept.key());
    }
    m_kept.clear();
    return true;
}

void CProfileStore::WriteKeptAtExit()
{
    // On failure the entries are dropped for good and the timer is stopped, so nothing is written
    // after the warning.
    if (m_kept.isEmpty() || WriteKept(kProfileWaitMs))
        return;
    m_retry.stop();
    m_kept.clear();
    const std::string text = "The settings file <" + ProfileFile().toStdString() +
                             "> is locked by another program: this run's recent files, user folder and window "
                             "position are not saved.";
    ZEL_REPORT(-1, text);
    Platform().prompt->Show(text, PromptButtons::Ok, PromptIcon::Warning);
}

std::string CProfileStore::UserFolder() const
{
    return Value(Profile(), kUserPathKey).toString().toStdString();
}

void CProfileStore::SetUserFolder(const std::string& folder)
{
    Store({{kUserPathKey, QString::fromStdString(folder)}});
}

std::vector<std::string> CProfileStore::RecentFiles() const
{
    const QSettings profile = Profile();
    std::vector<std::string> files;
    // Empty slots are skipped, so a gap in the numbering closes up in the returned list.
    for (int n = 1; n <= kRecentFileCount; ++n) {
        const QString file = Value(profile, RecentFileKey(n)).toString();
        if (!file.isEmpty())
            files.push_back(file.toStdString());
    }
    return files;
}

void CProfileStore::AddRecentFile(const std::string& path)
{
    // Moves the path to the front without duplicates: [a, b, c] plus b gives [b, a, c].
    // StoreRecentFiles drops entries beyond kRecentFileCount.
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
    return Value(Profile(), kGeometryKey).toByteArray();
}

void CProfileStore::SetWindowGeometry(const QByteArray& geometry)
{
    Store({{kGeometryKey, geometry}});
}

void CProfileStore::StoreRecentFiles(const std::vector<std::string>& files)
{
    QMap<QString, QVariant> entries;
    // Every slot is written; with 2 files and 4 slots, slots 3 and 4 get invalid values and are
    // removed.
    for (int n = 1; n <= kRecentFileCount; ++n) {
        const std::size_t at = static_cast<std::size_t>(n - 1);
        entries.insert(RecentFileKey(n), at < files.size() ? QVariant(QString::fromStdString(files[at])) : QVariant());
    }
    Store(entries);
}

StartSwitches SwitchesOf(const std::vector<std::string>& arguments)
{
    // Matching is case-sensitive and looks for the text anywhere in the joined line, so any
    // argument that contains "/Service" sets the switch.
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
    // Plain concatenation: programDirectory must end with a separator. The installed location is
    // used only when nothing exists beside the program and the installed file does.
    const std::string beside = programDirectory + relativePath;
    const std::string installed =
        (std::filesystem::path(programDirectory) / ZELCAN_DATA_FROM_PROGRAM / relativePath).lexically_normal().string();
    return !FileExists(beside) && FileExists(installed) ? installed : beside;
}

// The user folder and device path must be set before BuildPaths, because it derives the options
// file path; options are read only when a user folder is known afterwards.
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

void WriteStartLine(const std::string& writer)
{
    ZEL_REPORT(0, "\nProgram Start - " + VersionText() + " - " + RevisionText() + " - " + writer);
}

void WriteStopLine(const std::string& writer)
{
    ZEL_REPORT(0, writer.empty() ? std::string("Programm Stop") : "Programm Stop - " + writer);
}
