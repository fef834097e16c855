// The desktop program as a user meets it: start-up, the document's questions, the main view's
// Connect/Read/Write cycle on the simulated module, the autostart and the device grid.
#include "AppFixture.h"
#include "MainFrm.h"
#include "PrivateProfile.h"
#include "QtPrompt.h"
#include "SimBusProcess.h"
#include "ZelStartup.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QStatusBar>
#include <QTreeWidget>

#include <csignal>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's prompt texts, compared character for character against what the prompt fake
// recorded. The exit-save and the new/open-save questions differ only in letter case, so each must
// match the program's own text exactly, or the comparisons that use it fail.
const char* const kExitQuestion = "You are sure to exit the program ?";
const char* const kExitSaveQuestion = "Configuration is Changed! Save in File ?";
const char* const kNewSaveQuestion = "Configuration is changed! Save in file ?";

// Gathers the first-column texts of an item's direct children, in tree order; grandchildren are
// not visited. The item must not be null: callers pass what Root found, so they depend on that
// root existing in the tree.
QStringList Children(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int n = 0; n < item->childCount(); ++n)
        texts << item->child(n)->text(0);
    return texts;
}

// findItems without Qt::MatchRecursive searches only top-level items, so this finds a root such as
// "User Configurations" by its exact text. It returns the first match, or nullptr when no root has
// that text.
QTreeWidgetItem* Root(const CZelConfigView& view, const QString& text)
{
    const QList<QTreeWidgetItem*> found = view.Tree()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The lock file beside the per-user settings, its folder made.
QString SettingsLockPath()
{
    // The QSettings object is built only to learn the file its native user-scope store uses under
    // the company and application keys. The lock path is that name plus ".lock", where the tests
    // below put an empty file, a FIFO, a folder or a held lock.
    const QString lock =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, kApplicationTitle).fileName()
        + QStringLiteral(".lock");
    // mkpath also returns true when the folder already exists. Making it here lets a fresh
    // settings location take the file, FIFO or folder the caller creates at the returned path.
    QDir().mkpath(QFileInfo(lock).absolutePath());
    return lock;
}

// Another running program that holds a lock file until it is released.
class CLockHolder {
public:
    // Two pipes link the parent and the forked child. The child sends one byte on "ready" saying
    // whether it got the lock. It then waits on "release" until the parent closes its end. If
    // either pipe cannot be made, no child is forked and Holds stays false.
    explicit CLockHolder(const QString& path)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        // The lock is taken in a separate process, so the lock file names a live process other
        // than the one running the program under test. If fork fails, the parent still closes the
        // write end of "ready", its read below gets end of file, and Holds reports false.
        m_process = ::fork();
        if (m_process == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            QLockFile lock(path);
            // tryLock(0) does not wait: the child reports 1 only when it got the lock at once, and
            // 0 when someone else already holds it.
            const char locked = lock.tryLock(0) ? 1 : 0;
            // Held until the other end of the pipe is closed.
            const bool told = ::write(ready[1], &locked, 1) == 1;
            char released = 0;
            // read returns 0 only after every write end of "release" is closed. The child closed
            // its own copy above, so the parent's close in Release ends this loop. No byte is ever
            // sent, so the loop body stays empty.
            while (told && ::read(release[0], &released, 1) > 0) {
            }
            lock.unlock();
            // _exit leaves without running the atexit handlers and static destructors that the
            // forked copy of the test process carries.
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent keeps only the write end of "release". Closing it is the one signal that
        // makes the child unlock and exit.
        m_release = release[1];
        char locked = 0;
        // The constructor blocks until the child has tried the lock, so once it returns the lock
        // is known to be held or not. A short or failed read counts as not held.
        m_holds = ::read(ready[0], &locked, 1) == 1 && locked == 1;
        ::close(ready[0]);
    }
    // The destructor releases, so the child never outlives the test that made it, even when a
    // QVERIFY returns early.
    ~CLockHolder() { Release(); }
    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

    bool Holds() const { return m_holds; }
    // Release may be called more than once. The first call closes the pipe and reaps the child;
    // later calls, including the destructor's, find m_release at -1 and do nothing.
    void Release()
    {
        if (m_release < 0)
            return;
        ::close(m_release);
        // Waiting for the child after the close means Release returns only once the child has
        // unlocked and exited. The lock is then free for the program under test.
        m_release = -1;
        ::waitpid(m_process, nullptr, 0);
    }

private:
    // Process id of the child that holds the lock; -1 until fork has run.
    pid_t m_process = -1;
    // The parent's write end of the release pipe; -1 before setup and after Release.
    int m_release = -1;
    // The child's report: true only when it took the lock without waiting.
    bool m_holds = false;
};

} // namespace

// Each slot builds its own CAppFixture and lets it go when the slot ends. Answers to prompts and
// file dialogs are queued on that fixture before the action that asks for them, and they are
// consumed in the order the boxes appear.
class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartAsksForTheUserFolderOnceTheWindowShows()
    {
        CAppFixture fixture;
        // The folder answer is queued before the start. It is used by the folder request the test
        // then waits for.
        fixture.dialogs.answers.push_back(fixture.folder.path().toStdString());
        // InitInstance is called directly instead of Start. The next line requires that the folder
        // request has not been made by the time it returns.
        QVERIFY(fixture.MakeApp().InitInstance());
        QVERIFY(fixture.dialogs.requests.empty());
        // QTRY_COMPARE runs the event loop until the request arrives or its timeout passes. The
        // request is expected only after the window is shown, which the flag checked below
        // confirms.
        QTRY_COMPARE(fixture.dialogs.requests.size(), std::size_t(1));
        QCOMPARE(fixture.dialogs.requests.front(), std::string("folder: Select User Folder..."));
        QVERIFY(fixture.dialogs.windowShownAtFolderRequest);

        // With the user folder chosen, the options and log files are expected inside it, under the
        // names given here.
        QCOMPARE(ProgOptions().GetOptionsFilePath(), fixture.PathIn("ZelCanConfig.OPT"));
        QCOMPARE(CProfileStore().UserFolder(), fixture.folder.path().toStdString());
        // The start line could not go anywhere before the folder existed: the new log begins with it.
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.LOG")).find("Program Start - ZELCANCONFIG") != std::string::npos);
        // The options file gets its [OPTION] section only at exit, so the check reads the file
        // after ExitInstance.
        fixture.app->ExitInstance();
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.OPT")).find("[OPTION]") != std::string::npos);
    }

    void optionsAreReadAtStartAndWrittenAtExit()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        // The options file is written before the start with DecPlaces=5. The value 5 read after
        // the start shows the file was read.
        std::ofstream(fixture.PathIn("ZelCanConfig.OPT")) << "[OPTION]\r\nDecPlaces=5\r\nErrorValue=-1.5\r\n";
        QVERIFY(fixture.Start());
        QCOMPARE(ProgOptions().GetDecPlaces(), 5u);
        QVERIFY(fixture.dialogs.requests.empty());
        // Changed to 7 after the start, so 7 found in the file after exit can only come from
        // ExitInstance writing the options, not from the 5 written before.
        ProgOptions().SetDecPlaces(7);
        fixture.app->ExitInstance();
        CPrivateProfile written;
        QVERIFY(written.Load(fixture.PathIn("ZelCanConfig.OPT")));
        QCOMPARE(written.GetString("OPTION", "DecPlaces", ""), std::string("7"));
        // The log's start line must name the version in this exact form.
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.LOG")).find("Program Start - ZELCANCONFIG - Version 1.3")
                != std::string::npos);
    }

    void startUpGoesOnWhenOptionsAndReportFileArePipes()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string options = fixture.PathIn("ZelCanConfig.OPT");
        const std::string report = fixture.PathIn("ZelCanConfig.LOG");
        // Named pipes stand at both file paths before the start. Opening a FIFO to read blocks
        // until a writer appears, so Start returning at all is part of the check.
        QCOMPARE(::mkfifo(options.c_str(), 0600), 0);
        QCOMPARE(::mkfifo(report.c_str(), 0600), 0);
        QVERIFY(fixture.Start());
        // Each is told once, in a warning box.
        const std::vector<std::string>& shown = fixture.prompt.Shown();
        // Each notice must be shown exactly once. The first find locates it, and a second find
        // from the next element must reach the end.
        for (const std::string& notice :
             {"Options file <" + options + "> cannot be read: it is a FIFO (named pipe). The default options are used.",
              "Report file <" + report + "> cannot be written: it is a FIFO (named pipe)"}) {
            const auto at = std::find(shown.begin(), shown.end(), notice);
            QVERIFY2(at != shown.end() && std::find(at + 1, shown.end(), notice) == shown.end(), notice.c_str());
            // Icons is indexed in step with Shown, so the offset found in Shown picks the icon of
            // that same box.
            QVERIFY(fixture.prompt.Icons()[at - shown.begin()] == PromptIcon::Warning);
        }
        // 2 is the decimal-place count the test expects from the default options, since the FIFO
        // could not be read.
        QCOMPARE(ProgOptions().GetDecPlaces(), 2u);
    }

    void aSecondInstanceIsRefusedAndAStaleLockIsNot()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        {
            // A guard held in this scope stands for a running first instance. It must itself find
            // no other instance before the program's own start is tried.
            CInstanceGuard running;
            QVERIFY(!running.AnotherInstanceRuns());
            // While that guard is held, InitInstance must fail. The box must name the guard's lock
            // file, and no main frame or log file may be left behind.
            QVERIFY(!fixture.MakeApp().InitInstance());
            QCOMPARE(LastShown(fixture.prompt),
                     "ZELCONFIG - Anwendung kann nur einmal gestartet werden - Abbruch Zweite Instanz!\n\nLock file: "
                         + CInstanceGuard::DefaultPath().toStdString());
            QCOMPARE(fixture.app->MainFrame(), nullptr);
            QVERIFY(!QFile::exists(QString::fromStdString(fixture.PathIn("ZelCanConfig.LOG"))));
        }
        // A run that crashed leaves its lock file behind.
        const pid_t child = fork();
        if (child == 0) {
            CInstanceGuard crashed;
            _exit(crashed.AnotherInstanceRuns() ? 1 : 0);
        }
        int status = -1;
        waitpid(child, &status, 0);
        QCOMPARE(WEXITSTATUS(status), 0);
        // The left-over file still exists, yet the next Start must succeed.
        QVERIFY(QFile::exists(CInstanceGuard::DefaultPath()));
        QVERIFY(fixture.Start());
    }

    void aLockThatNoInstanceHoldsIsTakenOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("garbled") << QStringLiteral("garbled");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("pipe") << QStringLiteral("pipe");
    }
    // Each row puts something at the instance lock's path that no running instance holds. Start
    // must take each of them over and leave a main frame.
    void aLockThatNoInstanceHoldsIsTakenOver()
    {
        QFETCH(QString, kind);
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string lock = CInstanceGuard::DefaultPath().toStdString();
        QDir().mkpath(QFileInfo(CInstanceGuard::DefaultPath()).absolutePath());
        // "folder" puts a directory with a file in it at the lock path, and "pipe" puts a FIFO
        // there. The other rows write a regular file that is empty or holds non-lock content; the
        // "unreadable" row also sets mode 0 on it.
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(QString::fromStdString(lock)));
            std::ofstream(lock + "/kept") << "something";
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(lock.c_str(), 0600), 0);
        } else {
            // The "garbled" and "unreadable" rows share this content: some bytes that do not form
            // a lock file.
            std::ofstream(lock) << (kind == QLatin1String("empty") ? "" : "\x01\x02 not a lock\n");
            if (kind == QLatin1String("unreadable"))
                QCOMPARE(::chmod(lock.c_str(), 0), 0);
        }
        QVERIFY(fixture.Start());
        QVERIFY(fixture.app->MainFrame() != nullptr);
        // A folder in the lock's place is expected to be renamed to the lock path plus ".moved-",
        // this process's id and "-1", with its contents kept.
        if (kind == QLatin1String("folder"))
            QCOMPARE(ReadFile(lock + ".moved-" + std::to_string(::getpid()) + "-1/kept"), std::string("something"));
        // The lock now belongs to this run: another start is refused.
        QVERIFY(CInstanceGuard().AnotherInstanceRuns());
    }

    // A kill at the wrong moment may leave an empty lock beside the per-user settings; the start
    // takes it over instead of waiting half a minute for it before it records the recent file.
    void aZeroByteSettingsLockDoesNotHoldTheStart()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        const QString lock = SettingsLockPath();
        // An ofstream that is opened and flushed at once leaves a zero-byte file at the settings
        // lock path.
        std::ofstream(lock.toStdString()).flush();
        QVERIFY(QFileInfo(lock).exists());

        QElapsedTimer started;
        started.start();
        // The configuration named at start is expected to end up first in the recent files, which
        // means writing the per-user settings behind that lock.
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        // A hang guard, not a speed target: a lock waited for takes more than thirty seconds.
        QVERIFY2(started.elapsed() < 10000, qPrintable(QString::number(started.elapsed())));
        // A fresh CProfileStore reads the stored settings, so the entry must have reached the
        // settings file and not only memory.
        const std::vector<std::string> recent = CProfileStore().RecentFiles();
        QVERIFY(!recent.empty());
        QCOMPARE(recent.front(), path);
    }

    // A FIFO in the settings lock's place would block every reader of the lock for ever; it and a
    // folder there are named, moved aside, and the settings work as before.
    void aSettingsLockThatIsNoFileIsToldAndMovedAside_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("folder") << false;
    }
    // Each row blocks the settings lock path with something that is not a file. Start must finish
    // quickly, show the main window, tell the user, and still record the recent file.
    void aSettingsLockThatIsNoFileIsToldAndMovedAside()
    {
        QFETCH(bool, fifo);
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        const std::string lock = SettingsLockPath().toStdString();
        // mkfifo and QDir::mkdir both fail when something already stands at the path, so this
        // QVERIFY also confirms the lock path was free.
        QVERIFY(fifo ? ::mkfifo(lock.c_str(), 0600) == 0 : QDir().mkdir(QString::fromStdString(lock)));

        QElapsedTimer started;
        started.start();
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        // A hang guard, not a speed target: a FIFO read from blocks for ever.
        QVERIFY2(started.elapsed() < 10000, qPrintable(QString::number(started.elapsed())));
        QVERIFY(fixture.app->MainFrame() != nullptr && fixture.app->MainFrame()->isVisible());
        // Only the start of the message is fixed; the moved-aside name goes on after ".moved-".
        // Hence the check below is a prefix match, rfind(told, 0) == 0.
        const std::string told = "The settings lock <" + lock + "> is " + (fifo ? "a FIFO" : "a folder")
                               + ", not a file: moved aside to <" + lock + ".moved-";
        QVERIFY2(LastShown(fixture.prompt).rfind(told, 0) == 0, LastShown(fixture.prompt).c_str());
        // The recent files hold exactly the one path, read back through a fresh CProfileStore.
        QCOMPARE(CProfileStore().RecentFiles(), std::vector<std::string>{path});
    }

    // Another running program holding the settings lock keeps the recent-file entry waiting, not
    // the start: it is written once the lock frees, or the user is told at exit that it was not.
    void aSettingsLockHeldElsewhereDoesNotHoldTheStart_data()
    {
        QTest::addColumn<bool>("freedWhileRunning");
        QTest::newRow("freed while running") << true;
        QTest::newRow("held to the end") << false;
    }
    void aSettingsLockHeldElsewhereDoesNotHoldTheStart()
    {
        QFETCH(bool, freedWhileRunning);
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        // The lock is held by the forked child, so for the program under test it belongs to
        // another running process.
        CLockHolder holder(SettingsLockPath());
        QVERIFY(holder.Holds());

        QElapsedTimer started;
        started.start();
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        // A hang guard, not a speed target: a lock waited for is never given up.
        QVERIFY2(started.elapsed() < 10000, qPrintable(QString::number(started.elapsed())));
        // The entry is not in the stored settings yet. It waits in the document's profile in
        // memory, and the log notes why.
        QVERIFY(CProfileStore().RecentFiles().empty());
        QCOMPARE(fixture.app->Document()->Profile().RecentFiles(), std::vector<std::string>{path});
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.LOG")).find("Settings file locked by another program")
                != std::string::npos);

        // chopped(5) removes ".lock", so the message names the settings file itself rather than
        // its lock.
        const std::string told = "The settings file <" +
                                 SettingsLockPath().chopped(5).toStdString() +
                                 "> is locked by another program: this run's recent files, user folder and "
                                 "window position are not saved.";
        // Once the holder releases, the waiting entry must reach the stored settings within 10 s
        // with no further action, and exit then shows no box at all.
        if (freedWhileRunning) {
            holder.Release();
            QTRY_COMPARE_WITH_TIMEOUT(CProfileStore().RecentFiles(), std::vector<std::string>{path}, 10000);
            fixture.app->ExitInstance();
            QCOMPARE(fixture.prompt.Shown(), std::vector<std::string>{});
        } else {
            // Exit comes while the lock is still held, so the single box is the "not saved" text.
            // Releasing afterwards and finding no recent files shows the entry was never written.
            fixture.app->ExitInstance();
            QCOMPARE(fixture.prompt.Shown(), std::vector<std::string>{told});
            holder.Release();
            QVERIFY(CProfileStore().RecentFiles().empty());
        }
    }

    void aStartWithoutAVendorLibraryShowsNoBox_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("needed");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("box");
        QTest::newRow("Vector") << QByteArray("ZELCAN_VECTOR_LIB") << "libvxlapi.so" << "Vector_CANCASEXL_1_1"
                                << "Kvaser_Virtual_1_1" << "Vector XL library not installed" << "XL API"
                                << "Dynamic XL Driver Library - not found (%1)";
        QTest::newRow("Kvaser") << QByteArray("ZELCAN_KVASER_LIB") << "libcanlib.so.1" << "Kvaser_Virtual_1_1"
                                << "Vector_CANCASEXL_1_1" << "Kvaser CANlib library not installed" << "CANlib"
                                << "Kvaser CANlib Driver Library - not found (%1)";
    }
    void aStartWithoutAVendorLibraryShowsNoBox()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, file);
        QFETCH(QString, needed);
        QFETCH(QString, other);
        QFETCH(QString, line);
        QFETCH(QString, title);
        QFETCH(QString, box);
        CAppFixture fixture;
        fixture.UseUserFolder();
        // Writes a configuration, then loads it, puts its first device on the given channel and
        // saves it back. It returns the path.
        const auto configurationOn = [&fixture](const char* name, const QString& channel) {
            const std::string path = fixture.WriteConfiguration(name, name);
            CZelDevices devices;
            devices.Load(path, CZelDevice::kUserKind, true);
            devices.GetAt(1)->SetCanChannel(channel.toStdString());
            devices.Save(path, true, CZelDevices::OtherKeys::Drop);
            return path;
        };
        const std::string otherVendor = configurationOn("other.cfg", other);
        const std::string neededVendor = configurationOn("needed.cfg", needed);
        // The variable's value is read before it is changed, and the next qputenv after Start sets
        // it back to that value.
        const QByteArray library = qgetenv(variable.constData());
        const std::string missing = fixture.PathIn(qPrintable(file));
        // The variable names a file inside the user folder that was never created, so the vendor
        // library cannot be loaded from it.
        qputenv(variable.constData(), QByteArray::fromStdString(missing));
        const bool started = fixture.Start({QString::fromStdString(otherVendor)});
        qputenv(variable.constData(), library);
        QVERIFY(started);
        // A configuration on the other vendor's channel must start without any box. The missing
        // library appears only as a line in the interface list and in the log with its path.
        QCOMPARE(fixture.prompt.Shown(), std::vector<std::string>{});
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        QVERIFY(Children(Root(view, QStringLiteral("CAN Interface List"))).contains(line));
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.LOG")).find(line.toStdString() + " - " + missing) !=
                std::string::npos);

        // Needed now: a configuration that names a channel of that vendor is opened, then connected.
        const std::string text = box.arg(QString::fromStdString(missing)).toStdString();
        // Opening a configuration whose device uses the missing vendor's channel must show exactly
        // one box, with the row's title and the "not found" text naming the path.
        QVERIFY(fixture.app->Document()->OpenDocumentFile(neededVendor));
        QCOMPARE(fixture.prompt.Titles(), std::vector<std::string>{title.toStdString()});
        QCOMPARE(LastShown(fixture.prompt), text);
        view.OnConnect();
        const std::string failure = LastShown(fixture.prompt);
        const std::string expected = "Connection Failure: \n\nCAN Channel <" + needed.toStdString() +
                                     "> Is Not Available\n\n" + text;
        QVERIFY2(failure.rfind(expected, 0) == 0, failure.c_str());
    }

    void newAndOpenAskBeforeUnsavedChangesAreReplaced_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("devicesAfter");
        QTest::addColumn<bool>("saved");
        QTest::newRow("New, Cancel keeps all") << false << int(PromptAnswer::Cancel) << 2 << false;
        QTest::newRow("New, No empties without saving") << false << int(PromptAnswer::No) << 0 << false;
        QTest::newRow("New, Yes saves then empties") << false << int(PromptAnswer::Yes) << 0 << true;
        QTest::newRow("Open, Cancel keeps all") << true << int(PromptAnswer::Cancel) << 2 << false;
        QTest::newRow("Open, No replaces without saving") << true << int(PromptAnswer::No) << 1 << false;
        QTest::newRow("Open, Yes saves then replaces") << true << int(PromptAnswer::Yes) << 1 << true;
    }
    void newAndOpenAskBeforeUnsavedChangesAreReplaced()
    {
        QFETCH(bool, open);
        QFETCH(int, answer);
        QFETCH(int, devicesAfter);
        QFETCH(bool, saved);
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string current = fixture.WriteConfiguration("current.cfg", "current");
        const std::string other = fixture.WriteConfiguration("other.cfg", "other");
        QVERIFY(fixture.Start({QString::fromStdString(current)}));
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        // A second device makes the configuration differ from its file, so both New and Open must
        // ask before replacing it.
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_2"));
        QCOMPARE(fixture.Configuration().Count(), 2u);

        fixture.prompt.QueueAnswer(static_cast<PromptAnswer>(answer));
        CZelConfigDoc& document = *fixture.app->Document();
        // Both FileNew and OpenDocumentFile return false only on Cancel. New leaves 0 devices, and
        // Open leaves the one device of other.cfg.
        const bool done = open ? document.OpenDocumentFile(other) : document.FileNew();
        QCOMPARE(done, answer != int(PromptAnswer::Cancel));
        // New and Open ask the same question, with the same text.
        QCOMPARE(LastShown(fixture.prompt), std::string(kNewSaveQuestion));
        QCOMPARE(fixture.Configuration().Count(), uint32_t(devicesAfter));
        CZelDevices reread;
        // The file written by WriteConfiguration holds one device. Reading it back finds 2 only
        // when Yes saved the changed configuration first.
        QCOMPARE(reread.Load(current, CZelDevice::kUserKind, true), 0);
        QCOMPARE(reread.Count(), saved ? 2u : 1u);
        // After a completed action the document names the opened file, or no file at all after
        // New.
        if (done)
            QCOMPARE(document.PathName(), open ? other : std::string());
    }

    void aConfigurationThatFailsToLoadIsToldAndNeverOverwritten()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.PathIn("broken.cfg");
        // A configuration that ends after a device section holding only a name. The program is
        // expected to fail loading it.
        const std::string broken = "[SYSTEM]\r\nNumDevices=1\r\n[DEVICE_1]\r\nName=half\r\n";
        std::ofstream(path, std::ios::binary) << broken;
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        QVERIFY(LastShown(fixture.prompt).rfind("Error loading the configuration file <" + path + "> - Error: ", 0) == 0);
        // No path is kept for the failed file, so FileSave below must open the Save As dialog
        // instead of writing over it.
        QCOMPARE(fixture.app->Document()->PathName(), std::string());
        fixture.app->Document()->FileSave();
        // The last dialog request is Save As, and the broken file keeps its bytes unchanged.
        QCOMPARE(fixture.dialogs.requests.back(), std::string("save: Save As"));
        QCOMPARE(ReadFile(path), broken);
    }

    // The file named at start is gone: told, and the window opens with an empty configuration.
    void aMissingConfigurationNamedAtStartIsToldAndTheWindowOpens()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.PathIn("gone.cfg");
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        QVERIFY(QTest::qWaitForWindowExposed(fixture.app->MainFrame()));
        QCOMPARE(LastShown(fixture.prompt), "Configuration file <" + path + "> Not Found!");
        QCOMPARE(fixture.app->Document()->PathName(), std::string());
        QCOMPARE(fixture.Configuration().Count(), 0u);
    }

    void exitAsksFirstAndSavesOnlyWhenChanged()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        CMainFrame& frame = *fixture.app->MainFrame();

        // No to the exit question: close is refused before any save question, and no stop line
        // reaches the log.
        fixture.prompt.QueueAnswer(PromptAnswer::No);
        QVERIFY(!frame.close());
        QCOMPARE(LastShown(fixture.prompt), std::string(kExitQuestion));
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.LOG")).find("Programm Stop") == std::string::npos);

        fixture.ActiveDevice().SetDesc("changed");
        // With a changed description, Yes to the exit question and Cancel to the save question
        // still refuse the close. The last box shown must be the save question.
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        fixture.prompt.QueueAnswer(PromptAnswer::Cancel);
        QVERIFY(!frame.close());
        QCOMPARE(LastShown(fixture.prompt), std::string(kExitSaveQuestion));

        // Yes to both questions: the window closes, the file holds the new description, and the
        // stop line is logged.
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        QVERIFY(frame.close());
        QVERIFY(ReadFile(path).find("Desc=changed") != std::string::npos);
        QVERIFY(ReadFile(fixture.PathIn("ZelCanConfig.LOG")).find("Programm Stop") != std::string::npos);
    }

    void aFailedSaveKeepsTheOldFileAndTellsWhy()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        const std::string before = ReadFile(path);
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        fixture.ActiveDevice().SetDesc("changed");

        // Files may grow no larger than the old one: the new content cannot be written.
        std::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored above, so a write past the limit fails with EFBIG ("File too large")
        // instead of ending the test process.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // 64 bytes caps how large any file this process writes may grow. The old limit is restored
        // right after FileSave, before the checks read any file.
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        // The save must fail, keep the old file byte for byte, and name both the file and the
        // system error in its box.
        const bool saved = fixture.app->Document()->FileSave();
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!saved);
        QCOMPARE(ReadFile(path), before);
        const std::string shown = LastShown(fixture.prompt);
        QVERIFY2(shown.find("Error at saving the configuration file <" + path + "> - Error: ") == 0, shown.c_str());
        QVERIFY2(shown.find("File too large") != std::string::npos, shown.c_str());
        // The configuration stays marked as changed after a failed save, so a later exit would
        // still ask to save it.
        QVERIFY(fixture.Configuration().ConfigurationChanged() != 0);
    }

    void connectReadAndWriteOnTheSimulatedModule()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        // These status texts are compared exactly as the view shows them. Before a Connect, Read
        // is disabled.
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        QVERIFY(!view.ReadButton()->isEnabled());
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));

        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        QVERIFY(view.ReadButton()->isEnabled() && view.WriteButton()->isEnabled());
        QVERIFY(view.PollingEnabled());
        const QStringList hardware = Children(Root(view, QStringLiteral("ZEL Hardware Info")));
        // After Connect the hardware root has 13 lines. The first one shows the CCP address 100,
        // the station the simulated module is found by elsewhere in this file.
        QCOMPARE(hardware.size(), 13);
        QCOMPARE(hardware.first(), QStringLiteral("CCP Adress = 100 (Hex 0x64)"));
        QCOMPARE(Children(Root(view, QStringLiteral("ZEL Connect Info"))).size(), 3);

        // Read first asks whether to save the new, unsaved device. No lets it read without saving.
        fixture.prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
        QTest::mouseClick(view.ReadButton(), Qt::LeftButton);
        QCOMPARE(LastShown(fixture.prompt), std::string("Configuration was changed! Save ?"));
        QCOMPARE(view.DataText(), QStringLiteral("Data Reading OK"));
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameter OK"));

        fixture.ActiveDevice().SetDesc("written");
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        QCOMPARE(view.DataText(), QStringLiteral("Daten Writing OK"));
        const QStringList summary = Children(Root(view, QStringLiteral("User Configurations"))->child(0));
        QVERIFY(summary.contains(QStringLiteral("Comment = written")));
    }

    void connectReadAndWriteOverASocketCanInterfaceWithLiveValuesUntilTheBusGoes()
    {
        QTemporaryDir net;
        CSimBusProcess bus(ZELCAN_SIMBUS, net.path().toStdString(), net.filePath("sim.state").toStdString());
        QVERIFY(bus.Serving());
        // The variable points at the bus folder only while the fixture is being built, then gets
        // back its earlier value. Only this fixture's SocketCAN driver sees this bus.
        const QByteArray otherTests = qgetenv("ZELCAN_SOCKETCAN_SIM");
        qputenv("ZELCAN_SOCKETCAN_SIM", net.path().toUtf8());
        CAppFixture fixture; // its SocketCAN driver looks below the folder
        qputenv("ZELCAN_SOCKETCAN_SIM", otherTests);
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const QString channel = QStringLiteral("SocketCAN_can0");
        QVERIFY(Children(Root(view, QStringLiteral("CAN Interface List"))).contains(channel));
        AddModelOn(view, channel);
        // Row kCanChannel, column 0 is the device's channel cell. Its options list must offer the
        // SocketCAN channel, and its shown value must be that channel.
        const QModelIndex channelCell = view.DeviceGrid()->index(CZelGridDevice::kCanChannel, 0);
        QVERIFY(channelCell.data(CGridModel::kOptionsRole).toStringList().contains(channel));
        QCOMPARE(channelCell.data().toString(), channel);

        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        fixture.prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
        QTest::mouseClick(view.ReadButton(), Qt::LeftButton);
        QCOMPARE(view.DataText(), QStringLiteral("Data Reading OK"));
        fixture.ActiveDevice().SetDesc("over SocketCAN");
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        QCOMPARE(view.DataText(), QStringLiteral("Daten Writing OK"));
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameter OK"));

        // The module's measurement frames reach the signals grid on the view's ticks.
        CGridColumnSetup& setup = view.SignalsSetup();
        // The state column's grid position, for row 0 of the signals grid. Find's result minus one
        // is the index that Column takes.
        const QModelIndex state = view.SignalsGrid()->index(0, setup.Column(setup.Find(SignalColumn::kState) - 1).position);
        // Up to 20 ticks, 30 ms apart, stop early once the state cell holds a value above zero.
        for (int tick = 0; tick < 20 && state.data().toInt() == 0; ++tick) {
            QTest::qWait(30);
            view.OnTimer();
        }
        QVERIFY2(state.data().toInt() > 0, qPrintable(state.data().toString()));

        // The bus goes away under the live reading: the status lines start over at once.
        bus.Stop();
        // The loss of the bus must show within five ticks. The status lines then fall back to
        // their unconnected texts at once.
        for (int tick = 0; tick < 5 && view.ConnectionText() != QStringLiteral("No Conection"); ++tick)
            view.OnTimer();
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        QCOMPARE(view.ParameterText(), QStringLiteral("--"));
        QCOMPARE(view.DataText(), QString());
        CMainFrame& frame = *fixture.app->MainFrame();
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QStringLiteral("SocketCAN can0 has disappeared: check the adapter and its cable"));

        // The next Connect says what is missing; the status bar puts the box's lines on one.
        fixture.prompt.QueueAnswer(PromptAnswer::Ok);
        // The failure box is answered with Ok, queued above. The status bar then shows the
        // failure's lines joined into one.
        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QCOMPARE(view.ConnectionText(), QStringLiteral("CCP Connection Error"));
        QCOMPARE(frame.statusBar()->currentMessage(),
                 QStringLiteral("Connection Failure: SocketCAN can0 is not present: connect the adapter and check it "
                                "with: ip link show can0"));
    }

    void aSlowModuleShowsWorkAndATransferCanBeCancelled()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        ZelSimFaults slow;
        // A 40 ms delay on each reply keeps the Connect running long enough for the 100 ms
        // single-shot below to fire inside it.
        slow.replyDelayMs = 40;
        CAppFixture::World().FindModule(0, 100)->SetFaults(slow);

        // A notification posted during the transfer (here one that refills the tree) waits for its end.
        bool inTransfer = false;
        // The flag follows the view's transfer signals, so the rowsInserted handler can record
        // whether any tree fill happened during a transfer.
        connect(&view, &CZelConfigView::TransferStarted, &view, [&inTransfer] { inTransfer = true; });
        connect(&view, &CZelConfigView::TransferFinished, &view, [&inTransfer] { inTransfer = false; });
        int treeFills = 0;
        bool filledDuringTransfer = false;
        connect(view.Tree()->model(), &QAbstractItemModel::rowsInserted, &view, [&] {
            ++treeFills;
            filledDuringTransfer = filledDuringTransfer || inTransfer;
        });

        // Seen from inside the Connect, once the window had its first repaint.
        QString statusDuringConnect;
        bool waitCursor = false;
        bool postedInTransfer = false;
        // The single-shot runs from the event loop that the Connect keeps turning. It therefore
        // sees the status bar, the cursor and the flag in the middle of the transfer.
        QTimer::singleShot(100, &frame, [&] {
            statusDuringConnect = frame.statusBar()->currentMessage();
            waitCursor = QApplication::overrideCursor() != nullptr
                && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            postedInTransfer = inTransfer;
            // A tree refresh posted during the transfer must not fill the tree then. QTRY_VERIFY
            // below waits for it to run after the transfer ends.
            view.PostNotification(CZelConfigView::kRefreshTree, 0);
        });
        view.OnConnect();
        QCOMPARE(statusDuringConnect, QStringLiteral("Connecting..."));
        QVERIFY(waitCursor);
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        QVERIFY(postedInTransfer);
        QVERIFY(!filledDuringTransfer);
        const int fillsAfterConnect = treeFills;
        QTRY_VERIFY(treeFills > fillsAfterConnect);

        // Escape during a Write, the Cancel button during a Read.
        const std::size_t shownBefore = fixture.prompt.Shown().size();
        // Escape is pressed 300 ms into the Write. Exactly one new box must follow, the parameters
        // are shown as different, and the module must be left out of its session.
        QTimer::singleShot(300, &frame, [&frame] { QTest::keyClick(&frame, Qt::Key_Escape); });
        view.OnWrite();
        QCOMPARE(fixture.prompt.Shown().size(), shownBefore + 1);
        QCOMPARE(LastShown(fixture.prompt),
                 std::string("Write cancelled - the module may hold a partial configuration. Write again before "
                             "using it."));
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameters are Different"));
        QVERIFY(!CAppFixture::World().FindModule(0, 100)->InSession());

        // No answers the save question that Read asks first. The Cancel button must then be
        // visible 300 ms in, and clicking it ends the Read with the configuration kept.
        fixture.prompt.QueueAnswer(PromptAnswer::No);
        QTimer::singleShot(300, &frame, [&frame] {
            QVERIFY(frame.CancelButton()->isVisible());
            QTest::mouseClick(frame.CancelButton(), Qt::LeftButton);
        });
        view.OnRead();
        QCOMPARE(LastShown(fixture.prompt), std::string("Read cancelled - the configuration is unchanged."));
        QVERIFY(!frame.CancelButton()->isVisible());
        QVERIFY(!CAppFixture::World().FindModule(0, 100)->InSession());
    }

    void theFirstConnectUsesTheIdentifiersOfTheOpenedFile()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("other-ids.cfg", "other ids");
        {
            CZelDevices devices;
            devices.Load(path, CZelDevice::kUserKind, true);
            // Both the file and the only simulated module use identifiers 1536 and 1537, the other
            // modules being removed. The first Connect succeeds only if it uses the file's
            // identifiers rather than the defaults.
            devices.Ccp().SetCroId(1536);
            devices.Ccp().SetDtoId(1537);
            devices.Save(path, true, CZelDevices::OtherKeys::Drop);
        }
        ZelSimModuleSetup setup;
        setup.croId = 1536;
        setup.dtoId = 1537;
        CAppFixture::World().RemoveModules();
        QVERIFY(CAppFixture::World().AddModule(0, setup) != nullptr);
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        view.OnConnect();
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
    }

    void device300Of300IsSelectedFromTheTreeAndConnects()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("many.cfg", "first");
        {
            CZelDevices devices;
            devices.Load(path, CZelDevice::kUserKind, true);
            // Device 1 is copied until there are 300. Only the last gets its own description and
            // the simulated channel, so a connect on any other device would not reach the module.
            while (devices.Count() < 300)
                devices.Add(devices.GetAt(1), CZelDevice::kUserKind);
            devices.GetAt(300)->SetDesc("the last");
            devices.GetAt(300)->SetCanChannel("Kvaser_Virtual_1_1");
            devices.Save(path, true, CZelDevices::OtherKeys::Drop);
        }
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        QTreeWidgetItem* users = view.Tree()->topLevelItem(0);
        QCOMPARE(users->childCount(), 300);
        // Tree children count from 0 and configuration numbers from 1, so child 299 selects device
        // 300. The selection must still be 300 after the Connect.
        view.Tree()->setCurrentItem(users->child(299));
        QCOMPARE(fixture.Configuration().SelectedNumber(), 300u);
        QCOMPARE(fixture.Configuration().Selected()->Desc(), std::string("the last"));
        view.OnConnect();
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        QCOMPARE(fixture.Configuration().SelectedNumber(), 300u);
    }

    // As a user does it: the window's own timer feeds the live values, the other device is chosen
    // in the tree, and Connect is clicked a moment later. The module meanwhile sends its
    // measurement frames to a channel that is off the bus; none of them may crowd out the reply.
    void aSecondDeviceOnTheSameChannelConnectsAtTheFirstTry()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        // ZEL-AI8 and ZEL-AI16 on the simulated module's channel; the first is connected and live.
        for (int model : {0, 1}) {
            // The handler is installed before the dialog opens. It picks list row 0, then row 1,
            // and accepts, so the two passes add two different models.
            OnNextModalDialog([model](QWidget* dialog) {
                dialog->findChild<QListWidget*>()->setCurrentRow(model);
                qobject_cast<QDialog*>(dialog)->accept();
            });
            view.OnAddHardwareDevice();
            // The added device is the selected one, in the tree and in the grids.
            QCOMPARE(fixture.Configuration().SelectedNumber(), fixture.Configuration().Count());
            QTreeWidgetItem* users = view.Tree()->topLevelItem(0);
            QCOMPARE(view.Tree()->currentItem(), users->child(users->childCount() - 1));
            CZelGridDevice& grid = *view.DeviceGrid();
            // Setting the cell with kDropListRole puts the device on the simulated channel, as a
            // choice in the drop list would.
            grid.setData(grid.index(CZelGridDevice::kCanChannel, 0), QStringLiteral("Kvaser_Virtual_1_1"),
                         CGridModel::kDropListRole);
        }
        QTreeWidgetItem* users = view.Tree()->topLevelItem(0);
        QCOMPARE(users->childCount(), 2);
        view.Tree()->setCurrentItem(users->child(0));
        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        // QTRY waits until the first device has decoded frames, so measurement traffic is flowing
        // before the selection changes.
        QTRY_VERIFY(fixture.Configuration().Selected()->DecodedFrames() > 0);

        const std::size_t shownBefore = fixture.prompt.Shown().size();
        view.Tree()->setCurrentItem(users->child(1));
        // Choosing the other device shows it unconnected, even though it shares the channel.
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        // One second of measurement frames builds up on the channel before the Connect. The
        // Connect must still succeed without any box and leave "Ready" in the status bar.
        QTest::qWait(1000);
        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QVERIFY2(fixture.prompt.Shown().size() == shownBefore, LastShown(fixture.prompt).c_str());
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));

        // Back on the first: it is not connected any more, and says so.
        view.Tree()->setCurrentItem(users->child(0));
        // The first device, chosen again, reports no connection and has Read disabled.
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        QVERIFY(!view.ReadButton()->isEnabled());
    }

    // While the failure's box is open the window already tells the outcome, and the device
    // chosen next shows its own (disconnected) state.
    void aFailedConnectShowsWhyAndKeepsPollingOff()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        // The last added device is the selected one, so Connect uses Kvaser_Virtual_1_2, where
        // this test expects no module to answer.
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_2"));
        QString barBehindTheBox;
        QString connectionBehindTheBox;
        // The callback runs as the failure box appears. It records what the window shows behind
        // the box.
        fixture.prompt.WhenShown([&] {
            barBehindTheBox = frame.statusBar()->currentMessage();
            connectionBehindTheBox = view.ConnectionText();
        });
        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QCOMPARE(view.ConnectionText(), QStringLiteral("CCP Connection Error"));
        QCOMPARE(connectionBehindTheBox, QStringLiteral("CCP Connection Error"));
        QVERIFY2(barBehindTheBox.startsWith(QStringLiteral("Connection Failure: Error CCP Connect")),
                 qPrintable(barBehindTheBox));
        QCOMPARE(frame.statusBar()->currentMessage(), barBehindTheBox);
        QVERIFY(!view.PollingEnabled());
        QVERIFY(!view.ReadButton()->isEnabled());
        const std::string shown = LastShown(fixture.prompt);
        // The prefix "Connection Failure: \n\n" is 22 characters, so a size above 24 requires a
        // reason of at least three characters after it.
        QVERIFY2(shown.rfind("Connection Failure: \n\n", 0) == 0 && shown.size() > 24, shown.c_str());
        // Five ticks after the failure must not turn polling back on.
        for (int tick = 0; tick < 5; ++tick)
            view.OnTimer();
        QVERIFY(!view.PollingEnabled());

        // Choosing the first device shows its own unconnected state, not the failure of the second
        // one.
        view.Tree()->setCurrentItem(view.Tree()->topLevelItem(0)->child(0));
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        QCOMPARE(view.ParameterText(), QStringLiteral("--"));
    }

    void messageBoxesEndWithoutBlankLines()
    {
        CQtPrompt prompt;
        QString shown;
        // The handler reads the message box's text and accepts it, so Show returns without a user.
        OnNextModalDialog([&shown](QWidget* box) {
            shown = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
        // The trailing blank lines must be cut off, while the blank line inside the message is
        // kept.
        prompt.Show("Connection Failure: \n\nError CCP Connect - Timeout Reading from Device\n\n", PromptButtons::Ok,
                    PromptIcon::Error);
        QCOMPARE(shown, QStringLiteral("Connection Failure: \n\nError CCP Connect - Timeout Reading from Device"));
    }

    void autostartStopsAfterAFailedConnect()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "silent module");
        // "/Autostart" comes before the configuration path on the command line.
        QVERIFY(fixture.Start({QStringLiteral("/Autostart"), QString::fromStdString(path)}));
        ZelSimFaults silent;
        silent.noReplies = true;
        CAppFixture::World().FindModule(0, 100)->SetFaults(silent);
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const std::size_t shownBefore = fixture.prompt.Shown().size();
        // 30 ticks cover both the tick-11 Connect and the tick-22 Read of the next test. The
        // Connect must fail, autostart must stop, and no Read may run.
        for (int tick = 1; tick <= 30; ++tick)
            view.OnTimer();
        QCOMPARE(view.ConnectionText(), QStringLiteral("CCP Connection Error"));
        QVERIFY(!view.AutostartActive());
        QCOMPARE(view.DataText(), QString());
        // One box for the failed Connect, none for a Read that must not run.
        QCOMPARE(fixture.prompt.Shown().size(), shownBefore + 1);
        // Exactly one box is shown, and it is the failed Connect's.
        QVERIFY(LastShown(fixture.prompt).rfind("Connection Failure: \n\n", 0) == 0);
    }

    void autostartConnectsOnTheEleventhTickAndReadsOnTheTwentySecond()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "before the read");
        QVERIFY(fixture.Start({QStringLiteral("/Autostart"), QString::fromStdString(path)}));
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        QVERIFY(view.AutostartActive());
        // Ticks 1 to 10 leave the device unconnected; tick 11 connects.
        for (int tick = 1; tick <= 10; ++tick)
            view.OnTimer();
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        view.OnTimer();
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        // Ticks 12 to 21 read nothing, and tick 22 reads. The data text stays empty until then.
        for (int tick = 12; tick <= 21; ++tick)
            view.OnTimer();
        QCOMPARE(view.DataText(), QString());
        view.OnTimer();
        QCOMPARE(view.DataText(), QStringLiteral("Data Reading OK"));
        const std::string moduleDesc = fixture.ActiveDevice().Desc();
        // The description read from the module replaces the one written to the file. The save at
        // exit must then store the module's value.
        QVERIFY(moduleDesc != "before the read");

        // Yes to the exit question and Yes to the save question, in that order. The last two boxes
        // shown must be those two questions.
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The Exit action's shortcut is typed into the active window, so exit goes through the
        // keyboard path.
        QTest::keySequence(&frame, frame.FindAction(QStringLiteral("Exit"))->shortcut());
        QTRY_VERIFY(!frame.isVisible());
        const std::vector<std::string>& shown = fixture.prompt.Shown();
        QCOMPARE(shown[shown.size() - 2], std::string(kExitQuestion));
        QCOMPARE(shown.back(), std::string(kExitSaveQuestion));
        CZelDevices saved;
        QCOMPARE(saved.Load(path, CZelDevice::kUserKind, true), 0);
        QCOMPARE(saved.GetAt(1)->Desc(), moduleDesc);
    }

    void deviceGridShowsAndEditsTheSelectedDevice()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        CZelGridDevice& grid = *view.DeviceGrid();
        const auto cell = [&grid](int row) { return grid.index(row, 0); };

        fixture.ActiveDevice().SetCanBaudrate(250000);
        QCOMPARE(cell(CZelGridDevice::kBaudrate).data().toString(), QStringLiteral("250kBaud"));
        // A baud rate of 250000 is shown as "250kBaud", but that text is not among the drop-list
        // options.
        QVERIFY(!cell(CZelGridDevice::kBaudrate).data(CGridModel::kOptionsRole).toStringList().contains("250kBaud"));
        QVERIFY(grid.setData(cell(CZelGridDevice::kBaudrate), QStringLiteral("125kBaud"), CGridModel::kDropListRole));
        QCOMPARE(fixture.ActiveDevice().CanBaudrate(), 125000u);
        // QTRY is used because the restart notice may appear only after the event loop runs.
        QTRY_COMPARE(LastShown(fixture.prompt),
                     std::string("Attention! Restart ZEL Device after changing the CAN Baudrate ! (Power Off/On)"));

        QVERIFY(grid.setData(cell(CZelGridDevice::kDtoId), QStringLiteral("0x7E1"), Qt::EditRole));
        QCOMPARE(fixture.Configuration().Ccp().GetDtoId(), 0x7E1u); // hexadecimal is taken, as everywhere
        // The trailing space in "1700 " is accepted. The Connect Info line then shows 1700 with
        // its hex form 0x6A4.
        QVERIFY(grid.setData(cell(CZelGridDevice::kCroId), QStringLiteral("1700 "), Qt::EditRole));
        QCOMPARE(fixture.Configuration().Ccp().GetCroId(), 1700u);
        QTRY_COMPARE(Children(Root(view, QStringLiteral("ZEL Connect Info"))).value(1),
                     QStringLiteral("CCP CRO-ID = 1700 (Hex 0x6A4)"));

        // Typed through the real view: the editor takes no more than 20 characters.
        CGridView& table = *view.DeviceGridView();
        // The editor is opened through the real table view, so its own length limit applies.
        table.setCurrentIndex(cell(CZelGridDevice::kDescription));
        table.edit(cell(CZelGridDevice::kDescription));
        auto* editor = table.findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->clear();
        // 25 letters are typed; the description keeps only the first 20.
        QTest::keyClicks(editor, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(fixture.ActiveDevice().Desc(), std::string("abcdefghijklmnopqrst"));

        // Choosing the channel the device already has leaves its running channel alone.
        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QVERIFY(fixture.ActiveDevice().Channel() != nullptr);
        // Picking the same channel again must keep the running channel object, still started.
        QVERIFY(grid.setData(cell(CZelGridDevice::kCanChannel), QStringLiteral("Kvaser_Virtual_1_1"),
                             CGridModel::kDropListRole));
        QVERIFY(fixture.ActiveDevice().Channel() != nullptr && fixture.ActiveDevice().Channel()->IsStarted());
    }

    void treeMenuAddsAndDeletesUserConfigurations()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_2"));
        const QStringList users = Children(Root(view, QStringLiteral("User Configurations")));
        QCOMPARE(users.size(), 2);
        // The two devices are copies of the same model, so their tree entries read the same.
        QCOMPARE(users[0], users[1]);

        view.Tree()->setCurrentItem(Root(view, QStringLiteral("User Configurations"))->child(1));
        QCOMPARE(fixture.Configuration().SelectedNumber(), 2u);
        // No to the delete question keeps both devices; Yes deletes the selected second one.
        fixture.prompt.QueueAnswer(PromptAnswer::No);
        view.OnDeleteCurrentConfiguration();
        QCOMPARE(fixture.Configuration().Count(), 2u);
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        view.OnDeleteCurrentConfiguration();
        QCOMPARE(fixture.Configuration().Count(), 1u);
        // The refreshed tree kept the chosen device active: the other one is left.
        QCOMPARE(fixture.Configuration().GetAt(1)->CanChannel(), std::string("Kvaser_Virtual_1_1"));
        // After the delete, device 1 is the one on Kvaser_Virtual_1_1, and the question shown
        // contains "will be deleted. Sure ? ".
        QVERIFY(LastShown(fixture.prompt).find("will be deleted. Sure ? ") != std::string::npos);

        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        view.OnDeleteAllConfigurations();
        QCOMPARE(fixture.Configuration().Count(), 0u);
        // With no devices left, the device grid has no columns. A further delete only shows the
        // "No Active Configuration Found!" message.
        QCOMPARE(view.DeviceGrid()->columnCount(), 0);
        view.OnDeleteCurrentConfiguration();
        QCOMPARE(LastShown(fixture.prompt), std::string("No Active Configuration Found!"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot of MainWindowTest in
// order.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
