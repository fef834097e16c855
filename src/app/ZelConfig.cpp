/*
 * Runs the program from start to end: it refuses a second instance through a lock file, reads the
 * switches and paths, opens the CAN drivers, loads the hardware models and opens the first
 * document before showing the main window. The instance guard is a member built with the
 * application, so the lock is taken before InitInstance runs and held until the application object
 * ends. InitInstance must come before ExitInstance, which closes every open device channel before
 * the session and the drivers go. Problems with the device file are gathered into one warning box,
 * cut to a fixed number of lines.
 */
#include "ZelConfig.h"

#include "CanDrivers.h"
#include "CcpZelCan.h"
#include "DialogFocusFrame.h"
#include "FileTools.h"
#include "MainFrm.h"
#include "Platform.h"
#include "ProgIniFile.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelDevices.h"

#include "ReportFile.h"
#include "ScreenFit.h"
#include "TextFormat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// DefaultPath builds the lock file's name from this text plus ".lock".
constexpr const char* kMutexName = "ZelConfig-{6E29D4A0-XCC7-3914-R28B-AF57062D914E}";

// A message lists no more broken hardware models than this.
constexpr std::size_t kMaxToldModels = 10;

// Index 0 is the program's own path and is skipped; an empty or one-entry list gives an empty
// vector.
std::vector<std::string> ArgumentsAfterProgram(const QStringList& arguments)
{
    std::vector<std::string> result;
    for (qsizetype n = 1; n < arguments.size(); ++n)
        result.push_back(arguments[n].toStdString());
    return result;
}

void Tell(const std::string& text)
{
    Platform().prompt->Show(text, PromptButtons::Ok, PromptIcon::Warning);
}

// The first lines of a text, and how many more there are.
std::string FirstLines(const std::string& text, std::size_t count)
{
    std::string shown;
    std::size_t lines = 0;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // find returns npos on the last line; the min turns it into the text's end, so the
        // substring stops there. Example: "a\nb\nc" with count 2 gives "a\nb\n... and 1 more".
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        if (lines++ < count)
            shown += (shown.empty() ? "" : "\n") + text.substr(begin, end - begin);
        // Jumping past the newline ends the loop after the last line, so a trailing newline adds
        // no empty line and an empty text gives an empty result.
        begin = end + 1;
    }
    if (lines > count)
        shown += Format("\n... and %zu more", lines - count);
    return shown;
}

// Loads the hardware models; what keeps any of them from being offered is told in one message.
void LoadHardwareModels(CZelDevices& models)
{
    const std::string& path = ProgOptions().GetDeviceFilePath();
    if (path.empty() || !FileExists(path)) {
        Tell(Format("ZEL Devicefile <%s> Not Found!", path.c_str()));
        return;
    }
    // A zero result means every model loaded, and nothing is told.
    if (models.LoadModels(path) == 0)
        return;
    const std::string problems = FirstLines(models.Take(), kMaxToldModels);
    // With no model left the file is unusable as a whole; otherwise only the listed models are
    // missing from the offer.
    Tell(models.Count() == 0
             ? Format("ZEL Devicefile <%s> cannot be used: %s\nNo hardware models are offered.", path.c_str(),
                      problems.c_str())
             : Format("ZEL Devicefile <%s>: these hardware models are broken and not offered:\n%s", path.c_str(),
                      problems.c_str()));
}

} // namespace

CInstanceGuard::CInstanceGuard(const QString& path) : m_path(path), m_lock(path)
{
    // Held for the whole run: never stale by age, only when its process is gone.
    m_lock.setStaleLockTime(0);
    // What stays in the way cannot even be looked at safely (a pipe blocks the reader).
    if (!MoveAsideUnlessFile()) {
        // m_heldElsewhere stays false here, so the program still runs, just without a lock.
        ZEL_REPORT(-1, "Lock file cannot be made, something else is in its place: " + m_path.toStdString());
        return;
    }
    // A timeout of 0 tries once and returns at once instead of waiting for another instance.
    bool locked = m_lock.tryLock(0);
    // Only a lock that some process appears to hold is checked; other errors (such as no
    // permission) go straight on to the report below.
    if (!locked && m_lock.error() == QLockFile::LockFailedError && LockIsBroken()) {
        ZEL_REPORT(0, "Broken lock file taken over: " + m_path.toStdString());
        QFile::remove(m_path);
        // The second try decides; if another start took the file in between, it fails with
        // LockFailedError and counts as held elsewhere.
        locked = m_lock.tryLock(0);
    }
    m_heldElsewhere = !locked && m_lock.error() == QLockFile::LockFailedError;
    // A lock that cannot be made at all (a read-only folder) must not keep the program from running.
    if (!locked && !m_heldElsewhere)
        ZEL_REPORT(-1, "Lock file cannot be made: " + m_path.toStdString());
}

bool CInstanceGuard::MoveAsideUnlessFile() const
{
    const std::string path = m_path.toStdString();
    struct stat info {};
    // lstat does not follow a symbolic link, so a link counts as a non-file and is moved aside;
    // nothing at the path, or a plain file, needs no move.
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return true;
    return !MoveAside(path).empty();
}

bool CInstanceGuard::LockIsBroken()
{
    return LockFileIsAbandoned(m_path);
}

QString CInstanceGuard::DefaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the temporary folder is used instead.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + QString::fromLatin1(kMutexName) + QStringLiteral(".lock");
}

CZelConfigApp::CZelConfigApp(QStringList arguments) : m_arguments(std::move(arguments)) {}

CZelConfigApp::~CZelConfigApp() = default;

bool CZelConfigApp::InitInstance()
{
    // The guard already tried its lock while the application was being built; this only reads the
    // outcome.
    if (m_guard.AnotherInstanceRuns()) {
        Platform().prompt->Show("ZELCONFIG - Anwendung kann nur einmal gestartet werden - Abbruch Zweite Instanz!\n\n"
                                    "Lock file: " + m_guard.Path().toStdString(),
                                PromptButtons::Ok, PromptIcon::Error);
        return false;
    }
    const std::vector<std::string> recent = m_profile.RecentFiles();
    // The most recent file is kept for the first new document, which opens it when it still
    // exists.
    m_lastDocument = recent.empty() ? std::string() : recent.front();
    m_programDirectory = ::ProgramDirectory(m_arguments.value(0).toStdString());
    const StartSwitches switches = SwitchesOf(ArgumentsAfterProgram(m_arguments));
    CProgIniFile& options = ProgOptions();
    options.SetServiceMode(switches.service);
    options.SetAutostart(switches.autostart);
    m_pdfManualPath = DataFilePath(m_programDirectory, std::string(kApplicationTitle) + ".PDF");
    EstablishPaths(m_programDirectory, m_profile.UserFolder());

    // The document comes first because the main frame is built on it.
    m_document = std::make_unique<CZelConfigDoc>(m_profile, m_lastDocument);
    m_frame = std::make_unique<CMainFrame>(*m_document, m_profile, m_models, m_session);
    qApp->installEventFilter(new CScreenFit(m_frame.get()));
    qApp->installEventFilter(new CDialogFocusFrame(m_frame.get()));
    m_frame->View()->SetManualPath(m_pdfManualPath);
    // Drivers and models must be ready before the first document opens, since the document's
    // devices name channels and models.
    StartWork();
    const std::string configuration = ConfigurationArgument();
    // OpenAtStart always returns true, so only a refused or failed FileNew ends the start here.
    const bool opened = configuration.empty() ? m_document->FileNew() : m_document->OpenAtStart(configuration);
    if (!opened)
        return false;
    m_frame->ShowAtStart();
    return true;
}

std::string CZelConfigApp::ConfigurationArgument() const
{
    for (const std::string& argument : ArgumentsAfterProgram(m_arguments)) {
        // Only these two exact, case-sensitive spellings count as switches. Example: "/Service
        // a.cfg b.cfg" gives "a.cfg".
        if (argument != "/Service" && argument != "/Autostart")
            return argument;
    }
    return {};
}

void CZelConfigApp::StartWork()
{
    if (ProgOptions().GetUserFolder().empty())
        m_frame->View()->PostNotification(CZelConfigView::kCommand, CZelConfigView::kSelectUserFolderCommand);
    OpenCanDrivers();
    WriteStartLine();
    LoadHardwareModels(m_models);
}

void CZelConfigApp::ExitInstance()
{
    CZelDevices& configuration = m_document->Configuration();
    // Devices are numbered from 1 to Count(); only those with an open channel are closed.
    for (uint32_t n = 1; n <= configuration.Count(); ++n) {
        if (CZelDevice* device = configuration.GetAt(n); device->Channel() != nullptr)
            device->CloseChannel();
    }
    // The session and then the drivers go only after every device's channel is closed.
    m_session.Release();
    CloseCanDrivers();
    CProgIniFile& options = ProgOptions();
    options.WriteOptions(options.GetOptionsFilePath());
    m_profile.WriteKeptAtExit();
}
