#include "SignalsGridViewTest.h"

#include "AppFixture.h"
#include "CcpSettings.h"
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

#include <QHeaderView>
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
    CProgramRun()
    {
        m_fixture.UseUserFolder();
        Start();
    }

    CZelConfigView& View() { return *m_fixture.app->MainFrame()->View(); }

    // Ends the program (the options file is written) and starts it again on the same folders.
    void Restart()
    {
        m_fixture.app->ExitInstance();
        m_fixture.app.reset();
        CanList().Clear();
        Start();
    }

    // A user configuration of the first hardware model on the simulated channel, connected and read.
    CZelDevice& ConnectedDevice()
    {
        UserConfiguration().Add(HardwareModels().GetAt(1), CZelDevice::kUserKind);
        CZelDevice& device = *UserConfiguration().GetAt(1);
        device.SetCanChannel("Kvaser_Virtual_1_1");
        View().UpdateViews(CZelConfigView::kAll);
        View().OnConnect();
        m_fixture.prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
        View().OnRead();
        return device;
    }

private:
    void Start() { QVERIFY(m_fixture.Start()); }

    CAppFixture m_fixture;
};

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
    view.scrollTo(cell);
    const QPoint centre = view.visualRect(cell).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    return view.viewport()->findChild<QLineEdit*>();
}

// Drags the right border of a column heading to give the column a new width.
void DragColumnBorder(QHeaderView& header, int column, int width)
{
    const int border = header.sectionViewportPosition(column) + header.sectionSize(column) - 1;
    const int y = header.height() / 2;
    const auto send = [&header, y](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, header.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(header.viewport(), &event);
    };
    const int target = header.sectionViewportPosition(column) + width - 1;
    send(QEvent::MouseButtonPress, border, Qt::LeftButton);
    send(QEvent::MouseMove, (border + target) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, target, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, target, Qt::NoButton);
}

} // namespace

void SignalsGridViewTest::EditThroughTheViewNotifiesTheMainView()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    UserConfiguration().Add(HardwareModels().GetAt(1), CZelDevice::kUserKind);
    view.UpdateViews(CZelConfigView::kAll);
    CZelDevice& device = *UserConfiguration().GetAt(1);
    QSignalSpy deviceGridRebuilds(view.DeviceGrid(), &QAbstractItemModel::modelReset);

    // Code 1: a new CAN identifier rebuilds the device grid.
    QLineEdit* editor = OpenEditor(*view.SignalsGridView(), SignalCell(view, 2, SignalColumn::kCanId));
    QVERIFY(editor != nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "300");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(device.Signals().GetAt(3)->CanId(), 300u);
    QTRY_COMPARE(deviceGridRebuilds.count(), 1);

    // Code 4: any other change renumbers the user configuration.
    device.SetIndex(7);
    editor = OpenEditor(*view.SignalsGridView(), SignalCell(view, 0, SignalColumn::kDesc));
    QVERIFY(editor != nullptr);
    QTest::keyClicks(editor, "Inlet");
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(device.Signals().GetAt(1)->Info(), std::string("Inlet"));
    QTRY_COMPARE(device.Index(), 1u);
    QCOMPARE(deviceGridRebuilds.count(), 1);
}

void SignalsGridViewTest::DoubleClickEditsTheCellClickedInAnUnfocusedScrolledGrid()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    UserConfiguration().Add(HardwareModels().GetAt(1), CZelDevice::kUserKind);
    view.UpdateViews(CZelConfigView::kAll);
    CZelDevice& device = *UserConfiguration().GetAt(1);
    CGridView& grid = *view.SignalsGridView();
    // A description column as wide as the grid: the Can-ID column starts beyond the right edge.
    grid.horizontalHeader()->resizeSection(ColumnOf(view, SignalColumn::kDesc), grid.viewport()->width());
    QVERIFY(grid.columnViewportPosition(ColumnOf(view, SignalColumn::kCanId)) >= grid.viewport()->width());

    // The user scrolls sideways with the focus in the tree, then double-clicks a Can-ID.
    view.Tree()->setFocus();
    grid.selectionModel()->clearCurrentIndex();
    QVERIFY(!grid.hasFocus());
    const QModelIndex canId = SignalCell(view, 2, SignalColumn::kCanId);
    grid.scrollTo(canId);
    const int scrolled = grid.horizontalScrollBar()->value();
    QVERIFY(scrolled > 0);
    const QPoint centre = grid.visualRect(canId).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(grid.currentIndex(), canId);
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
        QCOMPARE(header.sectionSize(unit), 80);
        DragColumnBorder(header, unit, 150);
        QCOMPARE(header.sectionSize(unit), 150);
        QCOMPARE(view.SignalsSetup().Column(view.SignalsSetup().Find(SignalColumn::kUnit) - 1).width, 150);
    }
    const std::string optionsPath = ProgOptions().GetOptionsFilePath();
    run.Restart();
    QFile options(QString::fromStdString(optionsPath));
    QVERIFY(options.open(QIODevice::ReadOnly));
    QVERIFY(options.readAll().contains("Item-4=6, 150, 1, Unit"));
    options.close();

    CZelConfigView& view = run.View();
    const int unit = ColumnOf(view, SignalColumn::kUnit);
    QCOMPARE(view.SignalsGridView()->horizontalHeader()->sectionSize(unit), 150);
}

void SignalsGridViewTest::OpenEditorSurvivesLiveTicks()
{
    CProgramRun run;
    CZelConfigView& view = run.View();
    CZelDevice& device = run.ConnectedDevice();
    CGridView& grid = *view.SignalsGridView();
    const QModelIndex result = SignalCell(view, 0, SignalColumn::kResult);
    const QModelIndex state = SignalCell(view, 0, SignalColumn::kState);

    QLineEdit* editor = OpenEditor(grid, SignalCell(view, 1, SignalColumn::kDesc));
    QVERIFY(editor != nullptr);
    const QPointer<QLineEdit> alive(editor);
    const QModelIndexList marked = grid.selectionModel()->selectedIndexes();
    QCOMPARE(marked.size(), 1);
    QTest::keyClicks(editor, "Half typed");
    const QString firstCount = result.data().toString() + state.data().toString();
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
    QCOMPARE(device.Signals().GetAt(2)->Info(), std::string("Half typed"));
}
