// Undo and redo in the real main window, and the system clipboard between the grids and a
// spreadsheet.
#include "AppFixture.h"
#include "MainFrm.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelDeviceRecords.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// The only question expected when closing an unchanged configuration.
constexpr const char* kExitQuestion = "You are sure to exit the program ?";

int PositionOf(CZelConfigView& view, uint32_t id)
{
    // Find returns a 1-based column number, or 0 when the identifier is not in the setup; that
    // case gives -1, and index then returns an invalid cell.
    const int number = view.SignalsSetup().Find(id);
    return number > 0 ? view.SignalsSetup().Column(number - 1).position : -1;
}

QModelIndex SignalCell(CZelConfigView& view, int row, uint32_t id)
{
    return view.SignalsGrid()->index(row, PositionOf(view, id));
}

// The focus in the signals grid, as after a click into it: the Edit commands act on that grid.
void FocusSignalsGrid(CMainFrame& frame)
{
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.View()->SignalsGridView()->setFocus();
    // Lets the focus change be delivered before the caller acts on the Edit commands.
    QCoreApplication::processEvents();
}

void PressUndo(CMainFrame& frame)
{
    // The key sequence goes to the focused widget, falling back to the frame when nothing has
    // focus.
    QTest::keySequence(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &frame,
                       QKeySequence::Undo);
}

// Device > "Auto Numerate CAN ID" with this start identifier typed and OK pressed.
void AutoNumerate(CMainFrame& frame, const QString& startId)
{
    // Registered before the trigger, because the action opens the dialog modally and would block
    // until it closes.
    OnNextModalDialog([startId](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->setText(startId);
        qobject_cast<QDialog*>(dialog)->accept();
    });
    frame.FindAction(QStringLiteral("Auto Numerate CAN ID"))->trigger();
}

std::vector<uint32_t> CanIds(const CZelDevice& device)
{
    std::vector<uint32_t> ids;
    // Signals are numbered from 1 to Count().
    for (uint32_t n = 1; n <= device.Signals().Count(); ++n)
        ids.push_back(device.Signals().GetAt(n)->CanId());
    return ids;
}

} // namespace

class EditingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Copy must be disabled while the tree has focus and enabled with a marked block in the grid.
    // The block spans rows 1 and 2, which are signals 2 and 3, from Name to Desc. It must copy as
    // one line per row, cells joined by tabs.
    void copyOfAMarkedBlockGivesTabSeparatedText()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start({QString::fromStdString(fixture.WriteConfiguration("bench.cfg", "bench"))}));
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        CZelSignals& signalList = fixture.ActiveDevice().Signals();
        signalList.GetAt(2)->SetInfo("Temp");
        signalList.GetAt(3)->SetInfo("Druck");
        FocusSignalsGrid(frame);
        // Focus moves to the tree to show Copy disabled there, then back to the grid for the copy
        // itself.
        view.Tree()->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(!frame.FindAction(QStringLiteral("Copy"))->isEnabled());
        FocusSignalsGrid(frame);

        QItemSelectionModel& marking = *view.SignalsGridView()->selectionModel();
        marking.select(QItemSelection(SignalCell(view, 1, SignalColumn::kName), SignalCell(view, 2, SignalColumn::kDesc)),
                       QItemSelectionModel::ClearAndSelect);
        QVERIFY(frame.FindAction(QStringLiteral("Copy"))->isEnabled());
        frame.FindAction(QStringLiteral("Copy"))->trigger();
        const QString expected = QString::fromStdString(signalList.GetAt(2)->Name() + "\tTemp\n" +
                                                        signalList.GetAt(3)->Name() + "\tDruck\n");
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // Names are read-only in the standard setup: Cut leaves them and empties the rest.
        QVERIFY(frame.FindAction(QStringLiteral("Cut"))->isEnabled());
        frame.FindAction(QStringLiteral("Cut"))->trigger();
        QCOMPARE(signalList.GetAt(2)->Info(), std::string());
        QVERIFY(!signalList.GetAt(3)->Name().empty());
        // Cut copies first, so the clipboard holds the same text even though the names stayed.
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    void pastingAColumnOfNamesFromASpreadsheet()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start({QString::fromStdString(fixture.WriteConfiguration("bench.cfg", "bench"))}));
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        // Names are read-only by default, so the column is made editable and the grid takes the
        // new setup before pasting.
        view.SignalsSetup().SetReadOnly(SignalColumn::kName, false);
        view.SignalsGrid()->ApplyColumnSetup();
        const CZelSignals& signalList = fixture.ActiveDevice().Signals();
        const std::string firstName = signalList.GetAt(1)->Name();
        FocusSignalsGrid(frame);
        view.SignalsGridView()->setCurrentIndex(SignalCell(view, 1, SignalColumn::kName));
        // Five CRLF-terminated lines from row 1 must fill rows 1 to 5, which are signals 2 to 6.
        // The final line break must add no sixth row, and signal 1 stays as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("Oil\r\nWater\r\nAir\r\nFuel\r\nExhaust\r\n"));

        QVERIFY(frame.FindAction(QStringLiteral("Paste"))->isEnabled());
        frame.FindAction(QStringLiteral("Paste"))->trigger();
        const char* names[] = {"Oil", "Water", "Air", "Fuel", "Exhaust"};
        for (uint32_t n = 0; n < 5; ++n)
            QCOMPARE(signalList.GetAt(n + 2)->Name(), std::string(names[n]));
        QCOMPARE(signalList.GetAt(1)->Name(), firstName);
        QCOMPARE(view.SignalsGrid()->data(SignalCell(view, 5, SignalColumn::kName), Qt::DisplayRole).toString(),
                 QStringLiteral("Exhaust"));
        // The undo entry counts the cells pasted, and its action text carries the & accelerator
        // marker.
        QCOMPARE(frame.FindAction(QStringLiteral("Undo Paste into 5 cells"))->text(),
                 QStringLiteral("&Undo Paste into 5 cells"));
        QCOMPARE(LastShown(fixture.prompt), std::string());
    }

    void undoAfterEnumerateCanIdsRestoresTheOldIdentifiers()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start({QString::fromStdString(fixture.WriteConfiguration("bench.cfg", "bench"))}));
        CMainFrame& frame = *fixture.app->MainFrame();
        const std::vector<uint32_t> before = CanIds(fixture.ActiveDevice());
        QVERIFY(!frame.isWindowModified());
        // Numbering from 1200 gives the first signal 1200 and marks the window modified. A single
        // Undo must restore all the old identifiers and the unmodified state.
        AutoNumerate(frame, QStringLiteral("1200"));
        QCOMPARE(fixture.ActiveDevice().Signals().GetAt(1)->CanId(), 1200u);
        QVERIFY(frame.isWindowModified());

        FocusSignalsGrid(frame);
        PressUndo(frame);
        QCOMPARE(CanIds(fixture.ActiveDevice()), before);
        QCOMPARE(frame.View()->SignalsGrid()->data(frame.View()->SignalsGrid()->index(0, PositionOf(*frame.View(), SignalColumn::kCanId)),
                                                   Qt::DisplayRole)
                     .toString(),
                 QString::number(before.front()));
        // Back at the saved state: no marker, and closing asks only whether to exit.
        QVERIFY(!frame.isWindowModified());
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        QVERIFY(frame.close());
        QCOMPARE(LastShown(fixture.prompt), std::string(kExitQuestion));
    }

    // Past 2047 the module would send extended frames that nothing decodes.
    void autoNumerateThatWouldPassTheHighestIdentifierIsRefusedWithTheCount()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start({QString::fromStdString(fixture.WriteConfiguration("bench.cfg", "bench"))}));
        CMainFrame& frame = *fixture.app->MainFrame();
        const std::vector<uint32_t> before = CanIds(fixture.ActiveDevice());
        QCOMPARE(before.size(), std::size_t(8));
        // Start 2047 would need identifiers up to 2048, one past 2047, so the message names 2046
        // as the highest start. Nothing may change, and the window stays unmodified.
        AutoNumerate(frame, QStringLiteral("2047"));
        QCOMPARE(LastShown(fixture.prompt), std::string("Start ID 2047 refused: 8 channels need 2 CAN IDs (2047 to 2048), "
                                                        "the highest is 2047.\nStart at 2046 or lower."));
        QCOMPARE(CanIds(fixture.ActiveDevice()), before);
        QVERIFY(!frame.isWindowModified());
    }

    // Builds four undoable steps: a device is added, then a channel, a description and an
    // identifier 1500 are set. A snapshot is taken, then the test connects and reads. Undo must
    // restore the snapshot without bus traffic, and Redo must restore the read values.
    void undoAfterReadRestoresThePreviousConfiguration()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = *frame.View();
        OnNextModalDialog([](QWidget* dialog) {
            // Row 0 of the model list is chosen in the add-hardware dialog.
            dialog->findChild<QListWidget*>()->setCurrentRow(0);
            qobject_cast<QDialog*>(dialog)->accept();
        });
        view.OnAddHardwareDevice();
        QTreeWidgetItem* users = view.Tree()->topLevelItem(0);
        view.Tree()->setCurrentItem(users->child(0));
        CZelGridDevice& deviceGrid = *view.DeviceGrid();
        deviceGrid.setData(deviceGrid.index(CZelGridDevice::kCanChannel, 0), QStringLiteral("Kvaser_Virtual_1_1"),
                           CGridModel::kDropListRole);
        deviceGrid.setData(deviceGrid.index(CZelGridDevice::kDescription, 0), QStringLiteral("mine"), Qt::EditRole);
        view.SignalsGrid()->setData(SignalCell(view, 0, SignalColumn::kCanId), QStringLiteral("1500"), Qt::EditRole);
        const ZelDeviceRecords before = ZelDeviceRecords::Of(fixture.ActiveDevice(), fixture.Configuration().Ccp());
        QTest::mouseClick(view.ConnectButton(), Qt::LeftButton);
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));

        // The question Read asks is answered No.
        fixture.prompt.QueueAnswer(PromptAnswer::No);
        QTest::mouseClick(view.ReadButton(), Qt::LeftButton);
        QCOMPARE(view.DataText(), QStringLiteral("Data Reading OK"));
        QVERIFY(!(ZelDeviceRecords::Of(fixture.ActiveDevice(), fixture.Configuration().Ccp()) == before));
        const ZelDeviceRecords read = ZelDeviceRecords::Of(fixture.ActiveDevice(), fixture.Configuration().Ccp());

        // A cleared log lets the undo prove it sent no frames.
        CAppFixture::World().ClearFrameLog();
        QAction* undo = frame.FindAction(QStringLiteral("Undo Read from Module"));
        QVERIFY(undo != nullptr);
        undo->trigger();
        QVERIFY(ZelDeviceRecords::Of(fixture.ActiveDevice(), fixture.Configuration().Ccp()) == before);
        QCOMPARE(deviceGrid.data(deviceGrid.index(CZelGridDevice::kDescription, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("mine"));
        QVERIFY(CAppFixture::World().FrameLog().empty());
        frame.FindAction(QStringLiteral("Redo Read from Module"))->trigger();
        // Redo reapplies the read values from the undo stack without reading again.
        QVERIFY(ZelDeviceRecords::Of(fixture.ActiveDevice(), fixture.Configuration().Ccp()) == read);
        // The four steps before: add, channel, description, identifier.
        QCOMPARE(fixture.app->Document()->Undo().Stack().count(), 5);
    }
};

QTEST_MAIN(EditingTest)
#include "EditingTest.moc"
