// The menu commands that reach files and programs outside: the DBC file, the report file, the
// manual and the print.
#include "AppFixture.h"
#include "MainFrm.h"
#include "PlatformDialogs.h"
#include "ZelConfigView.h"
#include "ZelSignals.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

// Runs the external pdftotext with "-" as output, so the text arrives on standard output.
// waitForFinished uses Qt's default timeout of 30 seconds. If the tool is missing or fails, an
// empty string comes back and the checks that follow fail.
QString PdfText(const std::string& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QString::fromStdString(path), QStringLiteral("-")});
    pdftotext.waitForFinished();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

class CommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writes the DBC file for the open configuration from the desktop program, then compares it
    // byte for byte with the command-line program's output for device 1.
    void theDbcFileIsTheCommandLineCompanionsFile()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string configuration = fixture.WriteConfiguration("bench.cfg", "bench");
        QVERIFY(fixture.Start({QString::fromStdString(configuration)}));
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const std::string path = fixture.PathIn("desktop.dbc");
        // The answer is queued before the command so that the save dialog returns this path.
        // requests records each dialog's kind and title.
        fixture.dialogs.answers.push_back(path);
        view.OnWriteDbcFile();
        QCOMPARE(fixture.dialogs.requests.back(), std::string("save: Write CAN DBC File..."));

        const std::string cliPath = fixture.PathIn("cli.dbc");
        QProcess cli;
        // The ZELCAN_CLI macro names the command-line program that the test runs.
        cli.start(QStringLiteral(ZELCAN_CLI), {QStringLiteral("dbc"), QString::fromStdString(configuration),
                                              QStringLiteral("--device"), QStringLiteral("1"), QStringLiteral("--output"),
                                              QString::fromStdString(cliPath)});
        QVERIFY(cli.waitForFinished());
        QCOMPARE(cli.exitCode(), 0);
        // Without the not-empty check, two empty files would also compare equal.
        QVERIFY(!ReadFile(path).empty());
        QCOMPARE(ReadFile(path), ReadFile(cliPath));

        // The second write goes to a folder that does not exist, so only the error message is
        // expected.
        fixture.dialogs.answers.push_back(fixture.PathIn("no-such-folder/x.dbc"));
        view.OnWriteDbcFile();
        QCOMPARE(LastShown(fixture.prompt), "Error writing the CAN DBC file <" + fixture.PathIn("no-such-folder/x.dbc") + ">");
    }

    // The rows expect "/Service" as an argument to enable the command, and "Service" inside a file
    // path to enable it too. A lower-case "service" in a file name does not enable it.
    void deviceServiceIsOfferedOnlyWithTheServiceSwitch_data()
    {
        QTest::addColumn<QString>("switchArgument");
        QTest::addColumn<QString>("configuration");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no switch") << QString() << "bench.cfg" << false;
        QTest::newRow("/Service") << "/Service" << "bench.cfg" << true;
        QTest::newRow("lower case in a file name") << QString() << "service.cfg" << false;
        QTest::newRow("inside a file name") << QString() << "Service/bench.cfg" << true;
    }
    void deviceServiceIsOfferedOnlyWithTheServiceSwitch()
    {
        QFETCH(QString, switchArgument);
        QFETCH(QString, configuration);
        QFETCH(bool, enabled);
        CAppFixture fixture;
        fixture.UseUserFolder();
        // The Service folder is made so that the last row's configuration can be written inside
        // it.
        QDir(fixture.folder.path()).mkpath(QStringLiteral("Service"));
        QStringList arguments{QString::fromStdString(fixture.WriteConfiguration(qPrintable(configuration), "bench"))};
        // prepend puts the switch before the file path in the argument list.
        if (!switchArgument.isEmpty())
            arguments.prepend(switchArgument);
        QVERIFY(fixture.Start(arguments));
        QAction* service = fixture.app->MainFrame()->FindAction(QStringLiteral("Device Service"));
        QCOMPARE(service->isEnabled(), enabled);
    }

    void autoNumerateNumbersTheCanIdsOfAllChannelsFromTheChosenStart()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string configuration = fixture.WriteConfiguration("bench.cfg", "bench");
        QVERIFY(fixture.Start({QString::fromStdString(configuration)}));
        // The handler is registered before trigger() because the modal dialog runs inside
        // trigger(). It enters 200 as the start and accepts.
        OnNextModalDialog([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText(QStringLiteral("200"));
            qobject_cast<QDialog*>(dialog)->accept();
        });
        fixture.app->MainFrame()->FindAction(QStringLiteral("Auto Numerate CAN ID"))->trigger();
        const CZelSignals& signalList = fixture.ActiveDevice().Signals();
        // The expected numbering gives signals 1 and 5 the identifiers 200 and 201, and places
        // signal 4 at offset 48 within its identifier.
        QCOMPARE(signalList.GetAt(1)->CanId(), 200u);
        QCOMPARE(signalList.GetAt(4)->CanOffset(), uint16_t(48));
        QCOMPARE(signalList.GetAt(5)->CanId(), 201u);
    }

    void reportFileIsShownAndDeletedWhenItExists()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const std::string report = fixture.PathIn("ZelCanConfig.LOG");
        // The report file is expected to exist right after start-up.
        QVERIFY(QFile::exists(QString::fromStdString(report)));

        view.OnShowReportFile();
        // processes.started records each command line instead of running it. The report is
        // expected to open with xdg-open and its path.
        QCOMPARE(fixture.processes.started.back(), (std::vector<std::string>{"xdg-open", report}));
        // With No, the file must stay. Only the second call, answered Yes, deletes it.
        fixture.prompt.QueueAnswer(PromptAnswer::No);
        view.OnDeleteReportFile();
        QCOMPARE(LastShown(fixture.prompt), "Delete Reportfile <" + report + "> ?");
        QVERIFY(QFile::exists(QString::fromStdString(report)));
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        view.OnDeleteReportFile();
        QVERIFY(!QFile::exists(QString::fromStdString(report)));

        // The launch count is taken here so that the check after a failed show proves nothing was
        // launched.
        const std::size_t started = fixture.processes.started.size();
        view.OnShowReportFile();
        QCOMPARE(LastShown(fixture.prompt), "Reportfile <" + report + "> doesnt exist!");
        QCOMPARE(fixture.processes.started.size(), started);
    }

    void theManualOpensInTheViewerOrSaysItIsMissing()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const std::string manual = fixture.PathIn("ZelCanConfig.PDF");
        // The manual path does not exist yet, so the first show reports it as not found. Writing a
        // PDF header then creates it.
        view.SetManualPath(manual);
        view.OnShowPdfManual();
        QCOMPARE(LastShown(fixture.prompt), "Program Manual <" + manual + "> Not Found!");
        std::ofstream(manual) << "%PDF-1.4";
        view.OnShowPdfManual();
        QCOMPARE(fixture.processes.started.back(), (std::vector<std::string>{"xdg-open", manual}));
    }

    void aFileNothingCanOpenIsNamedWithTheReason_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("desktopOpener");
        QTest::newRow("manual, no xdg-open") << true << false;
        QTest::newRow("report file, no xdg-open") << false << false;
        // The program's own opener; offscreen, Qt has no desktop to open files in.
        QTest::newRow("manual, QDesktopServices") << true << true;
    }
    void aFileNothingCanOpenIsNamedWithTheReason()
    {
        QFETCH(bool, manual);
        QFETCH(bool, desktopOpener);
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const std::string path = fixture.PathIn(manual ? "ZelCanConfig.PDF" : "ZelCanConfig.LOG");
        // ios::app keeps the report file that start-up already wrote and only appends to it. For
        // the manual, it creates a new file.
        std::ofstream(path, std::ios::app) << "%PDF-1.4";
        view.SetManualPath(path);
        fixture.processes.result = ENOENT; // no xdg-open on this machine
        // When desktopOpener is set, the program-wide opener points at this local object for the
        // rest of the test.
        CQtFileOpener qtOpener;
        if (desktopOpener)
            ProgramWide<CPlatform>::Get().opener = &qtOpener;

        manual ? view.OnShowPdfManual() : view.OnShowReportFile();
        const std::string shown = LastShown(fixture.prompt);
        if (desktopOpener) {
            // "Cannot open <" and ">: " add 16 characters around the path. Requiring a size above
            // path.size() + 20 therefore asks for a reason of at least 5 characters.
            QVERIFY2(shown.rfind("Cannot open <" + path + ">: ", 0) == 0 && shown.size() > path.size() + 20, shown.c_str());
            // With the desktop opener set, no xdg-open launch is recorded.
            QVERIFY(fixture.processes.started.empty());
        } else {
            QCOMPARE(shown, "Cannot open <" + path + ">: xdg-open is not installed (package xdg-utils)");
        }
    }

    void printWritesTheActiveConfiguration()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string configuration = fixture.WriteConfiguration("bench.cfg", "printed bench");
        QVERIFY(fixture.Start({QString::fromStdString(configuration)}));
        CMainFrame& frame = *fixture.app->MainFrame();
        // Setting printFile makes the print dialog answer with this file, which PdfText then reads
        // back.
        fixture.dialogs.printFile = fixture.PathIn("print.pdf");
        frame.FindAction(QStringLiteral("Print"))->trigger();
        const QString text = PdfText(fixture.dialogs.printFile);
        QVERIFY2(text.contains(QStringLiteral("printed bench")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Kvaser_Virtual_1_1")));
        QVERIFY(text.contains(QStringLiteral("CAN Baudrate [Baud]")));
        // Signals are indexed from 1 to Count(), so every signal name must appear in the printed
        // text.
        for (uint32_t n = 1; n <= fixture.ActiveDevice().Signals().Count(); ++n)
            QVERIFY(text.contains(QString::fromStdString(fixture.ActiveDevice().Signals().GetAt(n)->Name())));
        // Every word and number of the grids is printed whole, none broken across lines.
        const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The text is split on whitespace, so a word broken or hyphenated across lines becomes
        // several tokens and no longer matches whole.
        for (const QString& whole : {QStringLiteral("Bitlength"), QStringLiteral("Comment"), QStringLiteral("Adress"),
                                     QStringLiteral("1570.0"), QStringLiteral("Kvaser_Virtual_1_1")})
            QVERIFY2(words.contains(whole), qPrintable(whole + QStringLiteral(" broken in:\n") + text));
    }
};

QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
