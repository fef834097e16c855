/*
 * Drives the signals grid of the running program's main view with mouse, keyboard and clipboard
 * while CAppFixture simulates the module. CProgramRun owns the fixture and one program start;
 * tests reach the view, the device configuration and the scripted prompt through it, and Restart
 * ends and restarts the program on the same folders so stored options can be read back. A cell is
 * found by signal column id through the grid's column setup, not by a fixed column. Grid rows
 * count from 0 while the device's signal list counts from 1, so row 2 is checked as
 * Signals().GetAt(3).
 */
#include "SignalsGridViewTest.h"

#include "AppFixture.h"
#include "CcpSettings.h"
#include "DlgGridSetup.h"
#include "GridTools.h"
#include "MainFrm.h"
#include "Platform.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "ZelConfig.h"
#include "ZelConfigView.h"
#include "ZelDevices.h"
#include "ZelGridBase.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"
#include "ZelTaskList.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The program on the simulated module, with a user folder of its own.
class CProgramRun {
public:
    // UseUserFolder comes before Start, so the program runs on that folder from its first start.
    CProgramRun()
    {
        m_fixture.UseUserFolder();
        Start();
    }

    // The view belongs to the current program start; after Restart references to the old view must
    // not be used, which is why the restart test keeps its first view inside a block.
    CZelConfigView& View() { return *m_fixture.app->MainFrame()->View(); }
    CAppFixture& Fixture() { return m_fixture; }
    CScriptedPrompt& Prompt() { return m_fixture.prompt; }

    // Ends the program (the options file is written) and starts it again on the same folders.
    void Restart()
    {
        // ExitInstance runs before the app object is destroyed, so the program ends normally
        // before the next Start.
        m_fixture.app->ExitInstance();
        m_fixture.app.reset();
        // CanList() is reached without the app object, so it is emptied by hand before the next
        // start.
        CanList().Clear();
        Start();
    }

    // A user configuration of the first hardware model on the simulated channel, connected and read.
    CZelDevice& ConnectedDevice()
    {
        // Assumes an empty configuration, so the added device is number 1; model numbering also
        // starts at 1.
        m_fixture.Configuration().Add(m_fixture.Models().GetAt(1), CZelDevice::kUserKind);
        CZelDevice& device = *m_fixture.Configuration().GetAt(1);
        device.SetCanChannel("Kvaser_Virtual_1_1");
        // The views are updated before connecting so the new device is shown and selected for
        // OnConnect and OnRead.
        View().UpdateViews(CZelConfigView::kAll);
        View().OnConnect();
        // Queued before OnRead because the read asks its question before anything is read.
        m_fixture.prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
        View().OnRead();
        return device;
    }

private:
    // QVERIFY records a failed start and returns only from Start; the constructor or Restart
    // carries on.
    void Start() { QVERIFY(m_fixture.Start()); }

    CAppFixture m_fixture;
};

// Find gives a 1-based number, or 0 when the id is not in the setup; e.g. 5 reads
// Column(4).position, and an absent id gives -1 and so an invalid index from SignalCell.
int ColumnOf(CZelConfigView& view, uint32_t id)
{
    CGridColumnSetup& setup = view.SignalsSetup();
    const int number = setup.Find(id);
    return number > 0 ? setup.Column(number - 1).position : -1;
}

QModelIndex SignalCell(CZelConfigView& view, int row, uint32_t id)
{
    return view.SignalsGrid()->index(row, ColumnOf(view, id));
}

// Opens the in-place editor of a cell the way a user does, by double-clicking it.
QLineEdit* OpenEditor(CGridView& view, const QModelIndex& cell)
{
    // Scrolled first so the centre lies inside the viewport; the single click makes the cell
    // current before the double-click opens the editor. Returns null when no editor opened.
    view.scrollTo(cell);
    const QPoint centre = view.visualRect(cell).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    return view.viewport()->findChild<QLineEdit*>();
}

// Drags the right border of a column heading to give the column a new width.
void DragColumnBorder(QHeaderView& header, int column, int width)
{
    // The border is the last pixel of the section: a section starting at 200 with width 80 has its
    // border at 279, and a width of 150 puts the target at 349.
    const int border = header.sectionViewportPosition(column) + header.sectionSize(column) - 1;
    const int y = header.height() / 2;
    // Events are sent straight to the header's viewport, so each is handled before send returns.
    const auto send = [&header, y](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, header.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(header.viewport(), &event);
    };
    const int target = header.sectionViewportPosition(column) + width - 1;
    send(QEvent::MouseButtonPress, border, Qt::LeftButton);
    // A move to the midpoint first, so the header sees a drag and not a jump.
    send(QEvent::MouseMove, (border + target) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::NoButton);
}

// The texts of one column, from the first row on.
QStringList ColumnTexts(CZelConfigView& view, uint32_t id, int rows)
{
    QStringList texts;
    for (int row = 0; row < rows; ++row)
        texts << SignalCell(view, row, id).data().toString();
    return texts;
}

// A new device of the first hardware model, shown in the grids.
CZelDevice& AddedDevice(CProgramRun& run)
{
    // Uses the number Add returns, so this works whatever devices exist already.
    CZelDevices& configuration = run.Fixture().Configuration();
    const uint32_t number = configuration.Add(run.Fixture().Models().GetAt(1), CZelDevice::kUserKind);
    CZelDevice& device = *configuration.GetAt(number);
    run.View().UpdateViews(CZelConfigView::kAll);
    return device;
}

} // namespace

void SignalsGridViewTest::EditThroughTheViewNotifiesTheMainView()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    CZelDevice& device = AddedDevice(run);
    // Counts model resets of the device grid: only a CAN identifier edit may rebuild it.
    QSignalSpy deviceGridRebuilds(view.DeviceGrid(), &QAbstractItemModel::modelReset);

    // Code 1: a new CAN identifier rebuilds the device grid.
    QLineEdit* editor = OpenEditor(*view.SignalsGridView(), SignalCell(view, 2, SignalColumn::kCanId));
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "300");
    QTest::keyClick(editor, Qt::Key_Return);
    // Row 2 of the grid is signal 3 of the device.
    QCOMPARE(device.Signals().GetAt(3)->CanId(), 300u);
    // Awaited, since the rebuild may come after the editor commits.
    QTRY_COMPARE(deviceGridRebuilds.count(), 1);

    // Code 4: any other change renumbers the user configuration.
    device.SetIndex(7);
    editor = OpenEditor(*view.SignalsGridView(), SignalCell(view, 0, SignalColumn::kDesc));
    QVERIFY(editor != nullptr);
    QTest::keyClicks(editor, "Inlet");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(device.Signals().GetAt(1)->Info(), std::string("Inlet"));
    QTRY_COMPARE(device.Index(), 1u);
    // Still one reset: the description edit renumbers but does not rebuild the device grid.
    QCOMPARE(deviceGridRebuilds.count(), 1);
}

void SignalsGridViewTest::DoubleClickEditsTheCellClickedInAnUnfocusedScrolledGrid()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    CZelDevice& device = AddedDevice(run);
    CGridView& grid = *view.SignalsGridView();
    // A description column as wide as the grid: the Can-ID column starts beyond the right edge.
    grid.horizontalHeader()->resizeSection(ColumnOf(view, SignalColumn::kDesc), grid.viewport()->width());
    // Confirms the Can-ID column lies entirely to the right of the visible area before the test
    // starts.
    QVERIFY(grid.columnViewportPosition(ColumnOf(view, SignalColumn::kCanId)) >= grid.viewport()->width());

    // The user scrolls sideways with the focus in the tree, then double-clicks a Can-ID.
    view.Tree()->setFocus();
    // Clearing the current index makes the click below a change of current cell, in a grid without
    // focus.
    grid.selectionModel()->clearCurrentIndex();
    QVERIFY(!grid.hasFocus());
    const QModelIndex canId = SignalCell(view, 2, SignalColumn::kCanId);
    grid.scrollTo(canId);
    const int scrolled = grid.horizontalScrollBar()->value();
    // The grid must really have scrolled sideways, otherwise the test would not cover the scrolled
    // case.
    QVERIFY(scrolled > 0);
    const QPoint centre = grid.visualRect(canId).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(grid.currentIndex(), canId);
    // The click must neither move the scroll position nor pick a different cell, or the
    // double-click would land elsewhere.
    QCOMPARE(grid.horizontalScrollBar()->value(), scrolled);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centre);
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "300");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(device.Signals().GetAt(3)->CanId(), 300u);
}

void SignalsGridViewTest::DraggedColumnWidthSurvivesARestart()
{
    CProgramRun run;
    {
        CZelConfigView& view = run.View();
        const int unit = ColumnOf(view, SignalColumn::kUnit);
        QHeaderView& header = *view.SignalsGridView()->horizontalHeader();
        // 80 is the Unit column's width at the start with a fresh user folder.
        QCOMPARE(header.sectionSize(unit), 80);
        DragColumnBorder(header, unit, 150);
        QCOMPARE(header.sectionSize(unit), 150);
        // The drag must reach the column setup too, since that is what gets written to the options
        // file.
        QCOMPARE(view.SignalsSetup().Column(view.SignalsSetup().Find(SignalColumn::kUnit) - 1).width, 150);
    }
    // Taken while the first start is running; the file is written when Restart ends the program.
    const std::string optionsPath = ProgOptions().GetOptionsFilePath();
    run.Restart();
    QFile options(QString::fromStdString(optionsPath));
    QVERIFY(options.open(QIODevice::ReadOnly));
    // The options file must hold the Unit column's entry with the dragged width 150 among its
    // values.
    QVERIFY(options.readAll().contains("Item-4=6, 150, 1, Unit"));
    options.close();

    CZelConfigView& view = run.View();
    const int unit = ColumnOf(view, SignalColumn::kUnit);
    // The column is looked up again in the new view, whose setup was read from the options file.
    QCOMPARE(view.SignalsGridView()->horizontalHeader()->sectionSize(unit), 150);
}

void SignalsGridViewTest::OpenEditorSurvivesLiveTicks()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    // A connected, read device, so OnTimer brings live values into the result and state cells.
    CZelDevice& device = run.ConnectedDevice();
    CGridView& grid = *view.SignalsGridView();
    const QModelIndex result = SignalCell(view, 0, SignalColumn::kResult);
    const QModelIndex state = SignalCell(view, 0, SignalColumn::kState);

    QLineEdit* editor = OpenEditor(grid, SignalCell(view, 1, SignalColumn::kDesc));
    QVERIFY(editor != nullptr);
    // The QPointer becomes null if a refresh deletes the editor, which the check below would
    // catch.
    const QPointer<QLineEdit> alive(editor);
    // Exactly one marked cell, which must be the same after the ticks.
    const QModelIndexList marked = grid.selectionModel()->selectedIndexes();
    QCOMPARE(marked.size(), 1);
    QTest::keyClicks(editor, "Half typed");
    // Result and state texts joined as one snapshot, compared after the ticks to show that values
    // arrived.
    const QString firstCount = result.data().toString() + state.data().toString();
    // Twenty ticks of 30 ms each, with OnTimer called directly and pending events handled after
    // each.
    for (int tick = 0; tick < 20; ++tick) {
        QTest::qWait(30);
        view.OnTimer();
        QCoreApplication::processEvents();
    }
    // The module's values arrived while the editor stayed open with the typed text.
    QVERIFY(state.data().toInt() > 0);
    QVERIFY(result.data().toString() + state.data().toString() != firstCount);
    QVERIFY(!alive.isNull() && editor->isVisible());
    QCOMPARE(grid.viewport()->findChild<QLineEdit*>(), editor);
    QCOMPARE(editor->text(), QStringLiteral("Half typed"));
    QCOMPARE(grid.currentIndex(), SignalCell(view, 1, SignalColumn::kDesc));
    QCOMPARE(grid.selectionModel()->selectedIndexes(), marked);
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits the typed text to row 1, i.e. signal 2.
    QCOMPARE(device.Signals().GetAt(2)->Info(), std::string("Half typed"));
}

void SignalsGridViewTest::PasteIntoAnOpenEditorGoesToTheGrid_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("comments");
    QTest::addColumn<QString>("secondCanId");
    // Each line fills one row of the comment column; a tab moves to the next column to the right,
    // expected to be Can-ID; a final line end adds no empty row, so row 1 keeps its empty comment.
    QTest::newRow("lines") << "Inlet\nOutlet\n" << QStringList{"Inlet", "Outlet"} << "";
    QTest::newRow("tab-separated cells") << "Inlet\t300" << QStringList{"Inlet", ""} << "300";
    QTest::newRow("one cell with its line end") << "Inlet\n" << QStringList{"Inlet", ""} << "";
}

// Ctrl+V while a cell's editor is open: cells go into the grid as a whole, never as one text
// with its tabs and line ends into the open cell.
void SignalsGridViewTest::PasteIntoAnOpenEditorGoesToTheGrid()
{
    QFETCH(QString, clipboard);
    QFETCH(QStringList, comments);
    QFETCH(QString, secondCanId);
    CProgramRun run;
    CZelConfigView& view = run.View();
    CZelDevice& device = AddedDevice(run);
    // Kept to show that rows without a tab-separated second cell leave Can-ID untouched.
    const QString canIdBefore = SignalCell(view, 0, SignalColumn::kCanId).data().toString();
    QLineEdit* editor = OpenEditor(*view.SignalsGridView(), SignalCell(view, 0, SignalColumn::kComment));
    QVERIFY(editor != nullptr);
    // Typed text that the paste must replace: no expected comment contains it.
    QTest::keyClicks(editor, "typed");
    QGuiApplication::clipboard()->setText(clipboard);

    QTest::keySequence(editor, QKeySequence::Paste);

    QCOMPARE(ColumnTexts(view, SignalColumn::kComment, 2), comments);
    QCOMPARE(SignalCell(view, 0, SignalColumn::kCanId).data().toString(),
             secondCanId.isEmpty() ? canIdBefore : secondCanId);
    // After the paste the editor must be gone or hidden, so its text is not committed over the
    // pasted cell.
    QTRY_VERIFY(view.SignalsGridView()->viewport()->findChild<QLineEdit*>() == nullptr
                || !view.SignalsGridView()->viewport()->findChild<QLineEdit*>()->isVisible());
    // Row 0 is signal 1, and the paste must reach the device as well as the grid.
    QCOMPARE(device.Signals().GetAt(1)->Comment(), comments.first().toStdString());
    // A paste within the grid's limits must not show any message.
    QVERIFY(run.Prompt().Shown().empty());
}

void SignalsGridViewTest::PasteOverAMarkedBlockStartsAtItsTopLeft()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    AddedDevice(run);
    CGridView& grid = *view.SignalsGridView();
    grid.setFocus();
    // Marked from row 1 down to row 3, as a drag leaves it: the current cell is the last one.
    grid.selectionModel()->setCurrentIndex(SignalCell(view, 2, SignalColumn::kDesc), QItemSelectionModel::NoUpdate);
    const QItemSelection rows(SignalCell(view, 0, SignalColumn::kDesc), SignalCell(view, 2, SignalColumn::kDesc));
    grid.selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    QGuiApplication::clipboard()->setText(QStringLiteral("Oil\nWater\n"));

    grid.PasteCells();

    // Two lines fill rows 0 and 1 from the top of the block; rows 2 and 3 keep their empty texts,
    // so the clipboard is not repeated to fill the block.
    QCOMPARE(ColumnTexts(view, SignalColumn::kDesc, 4), QStringList({"Oil", "Water", "", ""}));
}

void SignalsGridViewTest::PasteRefusalsAreGroupedInOneMessage()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    const CZelDevice& device = AddedDevice(run);
    const int rows = static_cast<int>(device.Signals().Count());
    QVERIFY(rows >= 3);
    CGridView& grid = *view.SignalsGridView();
    grid.setFocus();
    grid.setCurrentIndex(SignalCell(view, 0, SignalColumn::kCanId));
    // One value too high in every Can-ID cell, two more lines than the grid has rows.
    QGuiApplication::clipboard()->setText(QStringLiteral("4000\n").repeated(rows + 2));

    grid.PasteCells();

    QCOMPARE(QString::fromStdString(LastShown(run.Prompt())),
             QStringLiteral("%1 values refused:\nCan-ID 4000 above 2047: rows 1-%2\noutside the grid: rows %3-%4")
                 .arg(rows + 2)
                 .arg(rows)
                 .arg(rows + 1)
                 .arg(rows + 2));
}

void SignalsGridViewTest::NothingReceivedShowsADashUntilTheFirstFrame()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    CZelDevice& device = run.ConnectedDevice();
    const auto values = [&view] {
        return QStringList{SignalCell(view, 0, SignalColumn::kResult).data().toString(),
                           SignalCell(view, 0, SignalColumn::kMin).data().toString(),
                           SignalCell(view, 0, SignalColumn::kMax).data().toString()};
    };
    // The device forgets what it received and the grid is refreshed, so the result, minimum and
    // maximum show a dash.
    device.Signals().ForgetReceived();
    view.SignalsGrid()->RefreshValues();
    QCOMPARE(values(), QStringList({"-", "-", "-"}));
    // Up to 40 ticks of 30 ms, stopping as soon as all three cells have a value.
    for (int tick = 0; tick < 40 && values().contains(QStringLiteral("-")); ++tick) {
        QTest::qWait(30);
        view.OnTimer();
    }
    QVERIFY(!values().contains(QStringLiteral("-")));

    // Another device made active, then this one again: what it showed before is gone.
    AddedDevice(run);
    // The first top-level item holds the user devices in configuration order, so child 1 is device
    // 2.
    QTreeWidgetItem* users = view.Tree()->topLevelItem(0);
    view.Tree()->setCurrentItem(users->child(1));
    QCOMPARE(run.Fixture().Configuration().SelectedNumber(), 2u);
    // Making another device active clears the shown values, for the new device and again when
    // switching back.
    QCOMPARE(values(), QStringList({"-", "-", "-"}));
    view.Tree()->setCurrentItem(users->child(0));
    QCOMPARE(run.Fixture().Configuration().SelectedNumber(), 1u);
    QCOMPARE(values(), QStringList({"-", "-", "-"}));
}

void SignalsGridViewTest::OverlappingSignalsAreShownAndWriteAsks()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    CZelDevice& device = run.ConnectedDevice();
    // Places the signals automatically, so they start apart and no overlap is shown.
    AutoPlaceAll(device.Signals(), 100);
    view.UpdateViews(CZelConfigView::kAll);
    const auto* status = view.findChild<QLabel*>(QStringLiteral("signalsStatus"));
    QVERIFY(status != nullptr);
    QVERIFY(!status->isVisibleTo(&view));
    const QString canIdOfFirst = SignalCell(view, 0, SignalColumn::kCanId).data().toString();
    const QString offsetOfFirst = SignalCell(view, 0, SignalColumn::kCanOffset).data().toString();
    const QString canIdOfThird = SignalCell(view, 2, SignalColumn::kCanId).data().toString();
    const QString offsetOfThird = SignalCell(view, 2, SignalColumn::kCanOffset).data().toString();

    // Gives the third signal the first one's Can-ID and offset; the offset goes through the drop
    // list role, as the cell is chosen from a list.
    QVERIFY(view.SignalsGrid()->setData(SignalCell(view, 2, SignalColumn::kCanId), canIdOfFirst, Qt::EditRole));
    QVERIFY(view.SignalsGrid()->setData(SignalCell(view, 2, SignalColumn::kCanOffset), offsetOfFirst,
                                        CGridModel::kDropListRole));
    // Channels are the 1-based signal numbers, so rows 0 and 2 read as channels 1 and 3.
    const QString overlap = QStringLiteral("Overlapping signals: CAN-ID %1 (channels 1, 3)").arg(canIdOfFirst);
    QTRY_COMPARE(status->text(), overlap);
    QVERIFY(status->isVisibleTo(&view));
    // The handler runs for the next modal dialog: the task list must carry the same warning, and
    // rejecting it lets OnTaskList return.
    OnNextModalDialog([&overlap](QWidget* dialog) {
        const auto* warning = dialog->findChild<QLabel*>(QStringLiteral("overlapWarning"));
        QVERIFY(warning != nullptr);
        QCOMPARE(warning->text(), overlap);
        qobject_cast<QDialog*>(dialog)->reject();
    });
    view.OnTaskList();

    const ZelSimModule& module = *CAppFixture::World().FindModule(0, 100);
    // The module's checksum before the write, to prove that nothing was written after the refusal.
    const uint16_t stored = module.Checksum();
    // Asked before the transfer begins: no progress bar or Cancel behind the question.
    int transfersStarted = 0;
    // Counts transfer starts: the question must come before any transfer.
    QObject::connect(&view, &CZelConfigView::TransferStarted, [&transfersStarted] { ++transfersStarted; });
    run.Prompt().QueueAnswer(PromptAnswer::No);
    view.OnWrite();
    QCOMPARE(QString::fromStdString(LastShown(run.Prompt())),
             overlap + QStringLiteral("\nTheir values cannot be decoded. Continue Writing ?"));
    QCOMPARE(module.Checksum(), stored);
    QCOMPARE(transfersStarted, 0);
    QCOMPARE(view.DataText(), QStringLiteral("Write declined"));

    // Apart again: nothing asked, nothing shown.
    QVERIFY(view.SignalsGrid()->setData(SignalCell(view, 2, SignalColumn::kCanId), canIdOfThird, Qt::EditRole));
    QVERIFY(view.SignalsGrid()->setData(SignalCell(view, 2, SignalColumn::kCanOffset), offsetOfThird,
                                        CGridModel::kDropListRole));
    QTRY_VERIFY(!status->isVisibleTo(&view));
}

// Grid Setup's "Width" is the width the user sees, also of a column that grew with its content.
void SignalsGridViewTest::GridSetupShowsTheWidthsOnScreen()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    run.ConnectedDevice();
    const QModelIndex desc = SignalCell(view, 0, SignalColumn::kDesc);
    // A long description makes the column grow wider than the width stored in its setup.
    QVERIFY(view.SignalsGrid()->setData(desc, QStringLiteral("Pump pressure at the outlet"), Qt::EditRole));
    const CGridColumnSetup& setup = *view.SignalsGrid()->ColumnSetup();
    const int row = setup.Find(SignalColumn::kDesc) - 1;
    const QHeaderView& header = *view.SignalsGridView()->horizontalHeader();
    // Awaited, since the column may resize after the edit.
    QTRY_VERIFY(header.sectionSize(desc.column()) > setup.Column(row).width);

    QString width;
    // The Width column is found by its heading, not by position; the dialog row equals the setup
    // row.
    OnNextModalDialog([&width, row](QWidget* dialog) {
        auto* setupDialog = qobject_cast<CDlgGridSetup*>(dialog);
        QVERIFY(setupDialog != nullptr);
        const QAbstractItemModel& grid = *setupDialog->GridView()->model();
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (grid.headerData(column, Qt::Horizontal).toString() == QStringLiteral("Width"))
                width = grid.index(row, column).data().toString();
        }
        setupDialog->reject();
    });
    view.OnSetupSignalsList();
    // The dialog must show the on-screen width, not the smaller width kept in the setup.
    QCOMPARE(width, QString::number(header.sectionSize(desc.column())));
}
