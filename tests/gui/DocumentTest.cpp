// Nothing the user typed is lost: texts reach the configuration file, a save that fails stops what
// asked for it, and a configuration without anything of the user's asks nothing.
#include "AppFixture.h"
#include "GridTools.h"
#include "MainFrm.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridSignals.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

// The save question from New or Open, and the one from Read. A configuration with nothing of the
// user's must raise neither.
const char* const kNewSaveQuestion = "Configuration is changed! Save in file ?";
const char* const kReadSaveQuestion = "Configuration was changed! Save ?";

QModelIndex SignalCell(CZelConfigView& view, int row, uint32_t id)
{
    // Find gives a 1-based column number, hence the - 1 before taking the view position.
    CGridColumnSetup& setup = view.SignalsSetup();
    return view.SignalsGrid()->index(row, setup.Column(setup.Find(id) - 1).position);
}

// Types into a cell as a user does: the first key starts the edit, Return ends it.
void TypeInto(CGridView& grid, const QModelIndex& cell, const QString& text)
{
    grid.setFocus();
    grid.setCurrentIndex(cell);
    // One key click per character, each sent to whichever widget has focus. After the first key,
    // that widget is the editor the grid opened.
    for (const QChar character : text)
        QTest::keyClicks(QApplication::focusWidget(), QString(character));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The output of the command-line companion; its exit code into exitCode.
QString CliOutput(const QStringList& arguments, int& exitCode)
{
    // Blocks until the companion exits or waitForFinished's default timeout passes. Only standard
    // output is returned, decoded as UTF-8.
    QProcess cli;
    cli.start(QStringLiteral(ZELCAN_CLI), arguments);
    cli.waitForFinished();
    exitCode = cli.exitCode();
    return QString::fromUtf8(cli.readAllStandardOutput());
}

} // namespace

class DocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Row 1 of the grid is signal 2, since GetAt counts from 1. The text, with a comma and a
    // space, has to survive four steps: the model, a save, a New and a reopen. The command-line
    // companion must then print it as Info.
    void descTextSurvivesSaveAndReopen()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        const QString typed = QStringLiteral("Kopf, links");
        TypeInto(*view.SignalsGridView(), SignalCell(view, 1, SignalColumn::kDesc), typed);
        QCOMPARE(QString::fromStdString(fixture.ActiveDevice().Signals().GetAt(2)->Info()), typed);

        CZelConfigDoc& document = *fixture.app->Document();
        QVERIFY(document.FileSave());
        QVERIFY(document.FileNew());
        QVERIFY(document.OpenDocumentFile(path));
        QCOMPARE(SignalCell(view, 1, SignalColumn::kDesc).data().toString(), typed);

        int exitCode = -1;
        const QString shown = CliOutput({QStringLiteral("show"), QString::fromStdString(path)}, exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(shown.contains(QStringLiteral("Info=") + typed), qPrintable(shown));
    }

    void aFailedSaveAfterYesKeepsTheConfiguration_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("yesAnswers"); // Exit asks whether to exit first
        QTest::newRow("New") << "New" << 1;
        QTest::newRow("Open") << "Open" << 1;
        QTest::newRow("Read") << "Read" << 1;
        QTest::newRow("Exit") << "Exit" << 2;
    }
    // For each action the configuration is changed and its file's folder is removed. The save
    // question gets Yes and the save fails. The action must then stop, keeping the window, the
    // device, the typed description, the path and the changed flag, and Read must not have read
    // anything.
    void aFailedSaveAfterYesKeepsTheConfiguration()
    {
        QFETCH(QString, action);
        QFETCH(int, yesAnswers);
        CAppFixture fixture;
        fixture.UseUserFolder();
        QDir(fixture.folder.path()).mkpath(QStringLiteral("gone"));
        const std::string path = fixture.WriteConfiguration("gone/bench.cfg", "bench");
        const std::string other = fixture.WriteConfiguration("other.cfg", "other");
        QVERIFY(fixture.Start({QString::fromStdString(path)}));
        fixture.ActiveDevice().SetDesc("typed");
        // The file's folder disappears, so the save cannot write it.
        QVERIFY(QDir(fixture.folder.filePath(QStringLiteral("gone"))).removeRecursively());

        // Exit asks two questions and the rest ask one, so each row queues exactly the Yes answers
        // its action needs.
        for (int n = 0; n < yesAnswers; ++n)
            fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigDoc& document = *fixture.app->Document();
        if (action == QLatin1String("New"))
            QVERIFY(!document.FileNew());
        else if (action == QLatin1String("Open"))
            QVERIFY(!document.OpenDocumentFile(other));
        else if (action == QLatin1String("Read"))
            frame.View()->OnRead();
        else
            QVERIFY(!frame.close());

        const std::string shown = LastShown(fixture.prompt);
        // The message must start with the failing path and "Error: "; the reason that follows is
        // not checked.
        QVERIFY2(shown.rfind("Error at saving the configuration file <" + path + "> - Error: ", 0) == 0, shown.c_str());
        QVERIFY(frame.isVisible());
        QCOMPARE(fixture.Configuration().Count(), 1u);
        QCOMPARE(fixture.ActiveDevice().Desc(), std::string("typed"));
        QCOMPARE(document.PathName(), path);
        QVERIFY(fixture.Configuration().ConfigurationChanged() != 0);
        QCOMPARE(frame.View()->DataText(), QString());
    }

    void aConfigurationWithNothingOfTheUsersAsksNothing_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("New then New") << "New";
        QTest::newRow("New then Open") << "Open";
        QTest::newRow("New then the autostart's Connect and Read") << "Autostart";
    }
    // After New, the configuration holds nothing of the user's. A second New, an Open, or the
    // autostart's Connect and Read must then not ask either save question.
    void aConfigurationWithNothingOfTheUsersAsksNothing()
    {
        QFETCH(QString, after);
        CAppFixture fixture;
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        // "/Autostart" makes the view run its autostart sequence on timer ticks after the file is
        // opened.
        QVERIFY(fixture.Start({QStringLiteral("/Autostart"), QString::fromStdString(path)}));
        CZelConfigDoc& document = *fixture.app->Document();
        CZelConfigView& view = *fixture.app->MainFrame()->View();
        QVERIFY(document.FileNew());
        // Only prompts shown after this point are checked, so any questions raised during start-up
        // are not counted.
        const std::size_t shownBefore = fixture.prompt.Shown().size();

        if (after == QLatin1String("New")) {
            QVERIFY(document.FileNew());
        } else if (after == QLatin1String("Open")) {
            QVERIFY(document.OpenDocumentFile(path));
        } else {
            QVERIFY(view.AutostartActive());
            // Thirty manual ticks drive the autostart through Connect and Read until it reports
            // itself finished.
            for (int tick = 1; tick <= 30; ++tick)
                view.OnTimer();
            QVERIFY(!view.AutostartActive());
        }
        QStringList shown;
        for (std::size_t n = shownBefore; n < fixture.prompt.Shown().size(); ++n)
            shown << QString::fromStdString(fixture.prompt.Shown()[n]);
        QVERIFY2(!shown.contains(QString::fromLatin1(kNewSaveQuestion)), qPrintable(shown.join(u'|')));
        QVERIFY2(!shown.contains(QString::fromLatin1(kReadSaveQuestion)), qPrintable(shown.join(u'|')));
    }
};

QTEST_MAIN(DocumentTest)
#include "DocumentTest.moc"
