#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <string>
#include <vector>

class QSettings;

// The start-up shared by the desktop program and the command-line companion: the per-user
// profile, the switches, the paths derived from the user folder and the options file.

constexpr const char* kCompanyKey = "KALVOR";
constexpr const char* kApplicationTitle = "ZelCanConfig";

// "ZELCANCONFIG - Version 1.3" and "Revision 9 (23.10.2012)".
std::string VersionText();
std::string RevisionText();

// Whether the lock file is one that no running process holds: empty, garbled or unreadable, and
// not locked by a process that made it. A lock that names its process is left to QLockFile,
// which takes it over once that process is gone.
bool LockFileIsAbandoned(const QString& path);

// Renames what is at path to "<path>.moved-<pid>-<n>": the new name, or empty when it cannot be moved.
std::string MoveAside(const std::string& path);

// The per-user profile store: the user folder and the recent-file list. A write that finds the
// profile locked by another running process does not hold the caller: it is kept (and read back
// from here) and written from the event loop once the lock frees.
class CProfileStore {
public:
    static constexpr int kRecentFileCount = 4;

    CProfileStore();

    std::string UserFolder() const;
    void SetUserFolder(const std::string& folder);
    // Most recent first, at most kRecentFileCount entries.
    std::vector<std::string> RecentFiles() const;
    // Puts the path at the top of the list, dropping an older entry of the same path.
    void AddRecentFile(const std::string& path);
    void RemoveRecentFile(const std::string& path);
    // Where the main window was, as Qt saves it.
    QByteArray WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);
    // Writes what is still kept, waiting a second at most; tells the user once when it cannot.
    void WriteKeptAtExit();

private:
    // What is kept, else what the profile holds.
    QVariant Value(const QSettings& profile, const QString& key) const;
    // Written together; an invalid value removes its key.
    void Store(const QMap<QString, QVariant>& entries);
    bool WriteKept(int waitMs);
    void StoreRecentFiles(const std::vector<std::string>& files);

    QMap<QString, QVariant> m_kept;
    QTimer m_retry;
};

struct StartSwitches {
    bool service = false;
    bool autostart = false;
};

// The switches count wherever they stand among the arguments, also inside a file name;
// the program's own path is not searched, so a folder named "Service" switches nothing on.
StartSwitches SwitchesOf(const std::vector<std::string>& arguments);

// A data file (hardware models, manual) by its path relative to the program directory: beside
// the program, as the build folder has it, else in the installed data folder of the program's
// prefix. When neither exists the path beside the program is named.
std::string DataFilePath(const std::string& programDirectory, const std::string& relativePath);

// User folder, title, hardware models file path, report and options file paths, and the
// options read from the user folder when there is one.
void EstablishPaths(const std::string& programDirectory, const std::string& userFolder);

// The message for a configuration file that cannot be loaded, with the reason.
std::string LoadFailureMessage(const std::string& path, const std::string& reason);

// "\nProgram Start - <version> - <revision> - " and "Programm Stop" in the report log; another
// program than the desktop one that shares the log adds its name: "... - <writer>", "Programm Stop - <writer>".
void WriteStartLine(const std::string& writer = {});
void WriteStopLine(const std::string& writer = {});
