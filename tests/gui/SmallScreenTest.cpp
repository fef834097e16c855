// The program on a 1024x768 screen: every window opens within it and stays usable there.
#include "AppFixture.h"
#include "MainFrm.h"
#include "PlotWindow.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelStartup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// The screen area without the space the system reserves, so windows are judged against what the
// user can actually use.
QRect Available(const QWidget& window)
{
    return window.screen()->availableGeometry();
}

// Why the window does not fit, or "" when it does.
QString OutsideOf(const QWidget& window)
{
    const QRect available = Available(window);
    if (available.contains(window.frameGeometry()) && window.minimumSizeHint().width() <= available.width())
        return {};
    QString text;
    QDebug(&text) << window.windowTitle() << "frame" << window.frameGeometry() << "minimum" << window.minimumSizeHint()
                  << "screen" << available;
    return text;
}

struct CSmallScreenRun {
    // Started with "/Service": every dialog is on the menus.
    CSmallScreenRun()
    {
        fixture.UseUserFolder();
        // Failure to start is kept in started rather than checked here, and each test checks it
        // first.
        started = fixture.Start({QStringLiteral("/Service")});
    }
    CMainFrame& frame() { return *fixture.app->MainFrame(); }
    CZelConfigView& view() { return *frame().View(); }
    // A device on the simulated module's channel, connected and read.
    void Connect()
    {
        AddModelOn(view(), QStringLiteral("Kvaser_Virtual_1_1"));
        view().OnConnect();
        fixture.prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
        view().OnRead();
    }

    CAppFixture fixture;
    bool started = false;
};

} // namespace

class SmallScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test assumes this exact screen size, so the run must provide a 1024x768 screen.
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1024, 768)); }

    void mainWindowRestoresWithinTheScreenAndShowsFiveSignalRowsAtItsSmallest()
    {
        CSmallScreenRun run;
        QVERIFY(run.started);
        CMainFrame& frame = run.frame();
        // The main window starts maximized; restored, it must still fit.
        QVERIFY(frame.isMaximized());
        frame.showNormal();
        QTRY_VERIFY(!frame.isMaximized());
        QVERIFY2(OutsideOf(frame).isEmpty(), qPrintable(OutsideOf(frame)));

        run.Connect();
        // At its smallest size the main window must still show five signal rows of default height.
        frame.resize(frame.minimumSizeHint());
        QTRY_COMPARE(frame.size(), frame.minimumSizeHint());
        const CGridView& grid = *run.view().SignalsGridView();
        QVERIFY2(grid.viewport()->height() >= 5 * grid.verticalHeader()->defaultSectionSize(),
                 qPrintable(QStringLiteral("%1 pixels for the rows").arg(grid.viewport()->height())));
    }

    void savedWindowReopensRestoredWithinTheScreen_data()
    {
        QTest::addColumn<QRect>("left");
        QTest::addColumn<QSize>("reopened");
        // A window left nearly screen-sized keeps its size; one left on a larger screen reopens no
        // larger than this screen.
        QTest::newRow("nearly the whole screen") << QRect(1, 1, 1022, 720) << QSize(1022, 720);
        QTest::newRow("from a larger screen") << QRect(300, 200, 1500, 950) << QSize(1024, 768);
    }
    void savedWindowReopensRestoredWithinTheScreen()
    {
        QFETCH(QRect, left);
        QFETCH(QSize, reopened);
        const std::unique_ptr<CAppFixture> fixture = ReopenedAfterClosingAt(left);
        QVERIFY(fixture != nullptr);
        CMainFrame& frame = *fixture->app->MainFrame();
        QVERIFY(!frame.isMaximized());
        QVERIFY(frame.size().width() <= reopened.width() && frame.size().height() <= reopened.height());
        QVERIFY2(OutsideOf(frame).isEmpty(), qPrintable(OutsideOf(frame)));
    }

    void livePlotWhileRecordingStaysWithinTheScreen()
    {
        CSmallScreenRun run;
        QVERIFY(run.started);
        run.Connect();
        CPlotWindow* plot = run.view().OpenLivePlot({1, 2});
        QVERIFY(plot != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        // Long file names: the status line names both recordings.
        const QString folder = QString(60, QLatin1Char('d'));
        QVERIFY(QDir(run.fixture.folder.path()).mkpath(folder));
        const std::string base = run.fixture.PathIn(folder.toUtf8().constData()) + "/";
        // The two file dialog answers are used in order: the signal file for Record, then the raw
        // frames file for raw recording.
        run.fixture.dialogs.answers.push_back(base + "a-recording-of-the-bench-module-signals.csv");
        run.fixture.dialogs.answers.push_back(base + "a-recording-of-the-bench-module-frames.log");
        plot->RecordButton()->click();
        plot->RecordRawButton()->click();
        QVERIFY(plot->Recording());
        QVERIFY(plot->RecordingText().contains(QStringLiteral("Raw frames to ")));
        // Lets the recording run briefly before the size is checked.
        QTest::qWait(100);
        QVERIFY2(OutsideOf(*plot).isEmpty(), qPrintable(OutsideOf(*plot)));
        // A second click on Record ends the recording, which changes the status text.
        plot->RecordButton()->click();
        QVERIFY(plot->RecordingText().contains(QStringLiteral("Recorded ")));
        QVERIFY2(OutsideOf(*plot).isEmpty(), qPrintable(OutsideOf(*plot)));
        plot->close();
    }

    void everyDialogOpensWithinTheScreen_data()
    {
        QTest::addColumn<QString>("command");
        // Menu texts with their & mnemonics, since FindAction looks commands up by their menu
        // text.
        for (const char* command : {"&Program Options", "Setup &Signals List", "Setup CAN-&ID List", "Setup &Task List",
                                    "Device &Service", "&Task List", "Send &CAN Message", "Inf&o about ZelConfig..."})
            QTest::newRow(command) << QString::fromLatin1(command);
    }
    void everyDialogOpensWithinTheScreen()
    {
        QFETCH(QString, command);
        CSmallScreenRun run;
        QVERIFY(run.started);
        run.Connect();
        // Stays "no dialog" if no modal dialog opened, so the test also fails then.
        QString outside = QStringLiteral("no dialog");
        OnNextModalDialog([&outside](QWidget* dialog) {
            outside = OutsideOf(*dialog);
            qobject_cast<QDialog*>(dialog)->reject();
        });
        QAction* action = run.frame().FindAction(command);
        QVERIFY(action != nullptr);
        action->trigger();
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
    }
};

QTEST_MAIN(SmallScreenTest)
#include "SmallScreenTest.moc"
