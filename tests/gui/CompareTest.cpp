// Comparing the configuration with the module in the desktop program, the all-or-nothing Read and
// the parameter status after a Write, on the simulated module.
#include "AppFixture.h"
#include "CompareGrid.h"
#include "DeviceState.h"
#include "DlgCompare.h"
#include "MainFrm.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

namespace {

// The simulated module is looked up on channel 0 with station address 100. Module() dereferences
// the lookup without a check.
constexpr int kModuleChannel = 0;
constexpr uint16_t kStation = 100;

ZelSimModule& Module()
{
    return *CAppFixture::World().FindModule(kModuleChannel, kStation);
}

// CCP replies the module sends during the operation (its data frames left out).
uint32_t RepliesOf(const std::function<void()>& operation)
{
    // The log is cleared first so that only frames sent during this operation are counted.
    CAppFixture::World().ClearFrameLog();
    operation();
    uint32_t replies = 0;
    for (const ZelSimLogEntry& entry : CAppFixture::World().FrameLog())
        replies += entry.origin == ZelSimOrigin::Module && entry.frame.id == Module().Setup().dtoId ? 1 : 0;
    return replies;
}

// Matches descendant push buttons by their exact text, including any '&' mnemonic. qFatal ends the
// run, so no call returns without a button.
QPushButton* Button(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    qFatal("no button %s", qPrintable(text));
}

// Each row's display texts are joined with " | ". An empty cell still adds its separator, as in
// "Signal 2 | Comment | oil | ".
QStringList RowTexts(const CCompareGrid& grid)
{
    QStringList rows;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells << grid.index(row, column).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The program on a saved configuration of hardware model 1, connected to the module.
class CConnectedProgram {
public:
    // started is true only when Start succeeded and the connect step then shows "Connection OK".
    // Every test checks it before using the program.
    CConnectedProgram()
    {
        fixture.UseUserFolder();
        const std::string path = fixture.WriteConfiguration("bench.cfg", "bench");
        started = fixture.Start({QString::fromStdString(path)});
        if (started) {
            view().OnConnect();
            started = view().ConnectionText() == QStringLiteral("Connection OK");
        }
    }

    CMainFrame& frame() { return *fixture.app->MainFrame(); }
    CZelConfigView& view() { return *frame().View(); }

    CAppFixture fixture;
    bool started = false;
};

} // namespace

class CompareTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theCommandIsThereWhileConnected()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start({QString::fromStdString(fixture.WriteConfiguration("bench.cfg", "bench"))}));
        CMainFrame& frame = *fixture.app->MainFrame();
        QAction* compare = frame.FindAction(QStringLiteral("Compare with Module"));
        QVERIFY(compare != nullptr);
        QVERIFY(!compare->isEnabled() && !frame.View()->CompareButton()->isEnabled());
        frame.View()->OnConnect();
        QVERIFY(compare->isEnabled() && frame.View()->CompareButton()->isEnabled());
    }

    void aWriteShowsParameterOkAtOnceAndTheDialogListsWhatWasEditedSince()
    {
        CConnectedProgram program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameters are Different"));
        // A Write first brings the parameter line to "Parameter OK", which is the baseline for the
        // edits made after it.
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        QCOMPARE(view.DataText(), QStringLiteral("Daten Writing OK"));
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameter OK"));

        program.fixture.ActiveDevice().SetDesc("edited");
        program.fixture.ActiveDevice().Signals().GetAt(2)->SetComment("oil");
        program.fixture.ActiveDevice().Signals().GetAt(5)->SetOn(0);
        QStringList rows;
        QString summary;
        QString copied;
        // The handler is registered before the click because the dialog is modal and runs inside
        // the click.
        OnNextModalDialog([&](QWidget* shown) {
            auto* dialog = qobject_cast<CDlgCompare*>(shown);
            summary = dialog->Summary();
            // Sorting by field puts Comment, Description and On in alphabetical order.
            // selectRow(1) then picks the description row, which is the only row the copy holds
            // after its header line.
            dialog->Grid()->sort(CCompareGrid::kField, Qt::AscendingOrder);
            rows = RowTexts(*dialog->Grid());
            dialog->View()->selectRow(1);
            dialog->CopyRows();
            copied = QApplication::clipboard()->text();
            Button(dialog, QStringLiteral("&Write to Module"))->click();
        });
        QTest::mouseClick(view.CompareButton(), Qt::LeftButton);
        QCOMPARE(summary, QStringLiteral("1 difference in the configuration block, 2 in 2 signals"));
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("Signal 2 | Comment | oil | "),
                           QStringLiteral("Configuration block | Description | edited | bench"),
                           QStringLiteral("Signal 5 | On | Off | On"),
                       }));
        QCOMPARE(copied, QStringLiteral("Where\tField\tConfiguration\tModule\nConfiguration block\tDescription\tedited\tbench\n"));
        // The dialog's Write is the ordinary one.
        QCOMPARE(view.DataText(), QStringLiteral("Daten Writing OK"));
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameter OK"));

        // After the dialog's Write, a second compare is expected to find nothing, and reject
        // simply closes the dialog.
        OnNextModalDialog([&](QWidget* shown) {
            auto* dialog = qobject_cast<CDlgCompare*>(shown);
            summary = dialog->Summary();
            rows = RowTexts(*dialog->Grid());
            dialog->reject();
        });
        program.frame().FindAction(QStringLiteral("Compare with Module"))->trigger();
        QCOMPARE(summary, QStringLiteral("No differences: the module holds this configuration."));
        QVERIFY(rows.isEmpty());
    }

    void theParameterLineSaysWhatTheLastCompareFound()
    {
        CConnectedProgram program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        QCOMPARE(view.ParameterText(), QStringLiteral("Parameter OK"));

        const std::string written = program.fixture.ActiveDevice().Desc();
        // Setting Desc to "edited" and then back to the written value must turn the parameter line
        // to different and then back to OK.
        for (const std::string& desc : {std::string("edited"), written}) {
            program.fixture.ActiveDevice().SetDesc(desc);
            OnNextModalDialog([](QWidget* shown) { qobject_cast<QDialog*>(shown)->reject(); });
            QTest::mouseClick(view.CompareButton(), Qt::LeftButton);
            QCOMPARE(view.ParameterText(), desc == written ? QStringLiteral("Parameter OK")
                                                           : QStringLiteral("Parameters are Different"));
        }
    }

    void theBusLoadQuestionComesBeforeTheTransferAndADeclineSaysSo()
    {
        CConnectedProgram program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        CScriptedPrompt& prompt = program.fixture.prompt;
        // 15700 Hz makes the bus load need confirmation, which the next line checks before relying
        // on it.
        program.fixture.ActiveDevice().SetFrequencyHz(15700);
        QVERIFY(program.fixture.ActiveDevice().BusLoadNeedsConfirmation());
        // How many questions had been asked when each transfer (progress bar and Cancel) began.
        std::vector<std::size_t> askedAtTransferStart;
        // Each transfer start records how many questions had been shown by then, so the test can
        // check that the question came first.
        QObject::connect(&view, &CZelConfigView::TransferStarted,
                         [&] { askedAtTransferStart.push_back(prompt.Shown().size()); });
        const std::string question = "CAN Bus Load > 100% ! Continue Writing ?";

        prompt.QueueAnswer(PromptAnswer::No);
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        QCOMPARE(LastShown(prompt), question);
        QVERIFY(askedAtTransferStart.empty());
        QCOMPARE(view.DataText(), QStringLiteral("Write declined"));

        const std::size_t asked = prompt.Shown().size();
        prompt.QueueAnswer(PromptAnswer::Yes);
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        // After Yes, exactly one transfer starts, with only the bus-load question added before it
        // and no further question after it.
        QCOMPARE(askedAtTransferStart, std::vector<std::size_t>{asked + 1});
        QCOMPARE(prompt.Shown().size(), asked + 1);
        QCOMPARE(view.DataText(), QStringLiteral("Daten Writing OK"));
    }

    void theDialogsReadTakesTheModulesConfiguration()
    {
        CConnectedProgram program;
        QVERIFY(program.started);
        QTest::mouseClick(program.view().WriteButton(), Qt::LeftButton);
        program.fixture.ActiveDevice().Signals().GetAt(1)->SetComment("mine");
        OnNextModalDialog([](QWidget* dialog) { Button(dialog, QStringLiteral("&Read from Module"))->click(); });
        // No answers the save question that a Read asks after the edit.
        program.fixture.prompt.QueueAnswer(PromptAnswer::No); // not saved before the read
        program.view().OnCompare();
        QCOMPARE(LastShown(program.fixture.prompt), std::string("Configuration was changed! Save ?"));
        QCOMPARE(program.view().DataText(), QStringLiteral("Data Reading OK"));
        // The module holds the written configuration, where signal 1 has no comment, so reading it
        // replaces "mine" with an empty comment.
        QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(1)->Comment(), std::string());
    }

    // A module falling silent anywhere in a Read, from CONNECT to the module checksum after the records.
    void aFailedReadLeavesTheConfigurationAsItWas()
    {
        CConnectedProgram program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        QTest::mouseClick(view.WriteButton(), Qt::LeftButton);
        uint16_t checksum = 0;
        const uint32_t checksumReplies = RepliesOf([&] { program.fixture.Session().ReadModuleChecksum(&checksum); });
        // A Read's records, without the frame and task checksums only a compare asks for.
        const uint32_t imageReplies = RepliesOf([&] { program.fixture.ActiveDevice().ReadModule(); }) - checksumReplies;
        program.fixture.ActiveDevice().SetDesc("edited");
        program.fixture.ActiveDevice().Signals().GetAt(8)->SetComment("last");
        const DeviceState before = StateOf(program.fixture.ActiveDevice());
        const int changedBefore = program.fixture.Configuration().ConfigurationChanged();

        // Example: with 40 Read replies and 3 checksum replies, imageReplies is 37 and the drop
        // points are 1, 18, 36 and 39. These cover the start, the middle, the last record and the
        // last checksum reply.
        for (const uint32_t drop : {1u, imageReplies / 2, imageReplies - 1, imageReplies + checksumReplies - 1}) {
            ZelSimFaults faults;
            faults.silentFrom = drop;
            Module().SetFaults(faults);
            // A No is queued for each Read because the edits make each one ask the save question.
            program.fixture.prompt.QueueAnswer(PromptAnswer::No);
            QTest::mouseClick(view.ReadButton(), Qt::LeftButton);
            QVERIFY2(view.DataText().startsWith(QStringLiteral("Error! Data Read")), qPrintable(view.DataText()));
            // The message gives the drop point at which the configuration changed.
            QVERIFY2(StateOf(program.fixture.ActiveDevice()) == before, qPrintable(QString::number(drop)));
            QCOMPARE(program.fixture.Configuration().ConfigurationChanged(), changedBefore);
            QCOMPARE(program.fixture.ActiveDevice().Desc(), std::string("edited"));
        }
    }
};

QTEST_MAIN(CompareTest)
#include "CompareTest.moc"
