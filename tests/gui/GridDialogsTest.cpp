/*
 * Drives three dialogs in tests: the column setup dialog, the task list dialog and the dialog that
 * asks for the first CAN identifier to number from. The setup test unchecks a row's "On" box with
 * the mouse and checks that Cancel leaves the setup as it was while OK removes the column and
 * shifts the positions after it. The task list test fills a device with signals, reads the shown
 * counts, refreshes both grids through their "Update Grid" menu command and copies the identifier
 * list with the keyboard. The numbering test answers the modal dialog from a zero-delay timer,
 * because Ask only returns once the dialog has closed.
 */
#include "GridDialogsTest.h"

#include "CcpSettings.h"
#include "DlgCanEnum.h"
#include "DlgGridSetup.h"
#include "DlgTaskList.h"
#include "GridSetup.h"
#include "GridTaskList.h"
#include "ZelDevices.h"
#include "ZelGridBase.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

int PositionOf(const CGridColumnSetup& setup, uint32_t id)
{
    // Find gives a one-based number; anything not above zero counts as absent, so the helper
    // returns -1 instead of indexing the setup.
    const int number = setup.Find(id);
    return number > 0 ? setup.Column(number - 1).position : -1;
}

// Unchecks the "On" box of a row of the dialog's grid with the mouse.
void UncheckRow(CDlgGridSetup& dialog, int row)
{
    CGridView& view = *dialog.GridView();
    const QModelIndex cell = view.model()->index(row, 1);
    // Makes sure column 1 is the "On" column before clicking, so a changed column order fails here
    // and does not uncheck some other cell.
    QCOMPARE(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("On"));
    // The check box's rectangle is asked from the style the way it draws that cell, so the click
    // lands on the box and not on the cell's text.
    QStyleOptionViewItem option;
    option.rect = view.visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    // Confirms the model took the click; a failing check here only leaves this helper, and the
    // test then goes on.
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

} // namespace

void GridDialogsTest::GridSetupOkTakesTheChangesCancelDropsThem()
{
    CGridColumnSetup setup;
    DefineSignalsSetup(setup);
    // Zero-based row of the description column in the dialog's grid, which lists the setup's
    // columns in the order Find numbers them.
    const int descRow = setup.Find(SignalColumn::kDesc) - 1;
    {
        // Scoped so the rejected dialog is destroyed before the setup is checked; an empty name
        // shows as "Unbekannt".
        CDlgGridSetup dialog(setup, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.findChild<QLineEdit*>()->text() == QStringLiteral("Unbekannt"));
        UncheckRow(dialog, descRow);
        dialog.reject();
    }
    // Cancel dropped the unchecked box: the description column still has its old number.
    QCOMPARE(setup.Find(SignalColumn::kDesc), descRow + 1);

    CDlgGridSetup dialog(setup, QStringLiteral("Grid Signals"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.findChild<QLineEdit*>()->text(), QStringLiteral("Grid Signals"));
    UncheckRow(dialog, descRow);
    dialog.accept();
    // After OK the unchecked column is no longer found.
    QCOMPARE(setup.Find(SignalColumn::kDesc), 0);
    // Renumber returns 13, and with the description gone the unit column's position becomes 2.
    QCOMPARE(setup.Renumber(), 13u);
    QCOMPARE(PositionOf(setup, SignalColumn::kUnit), 2);
}

void GridDialogsTest::TaskListShowsCountsAndFollowsUpdates()
{
    CZelDevice device(1, CZelDevice::kUserKind);
    CGridColumnSetup canIdSetup, taskListSetup;
    DefineCanIdSetup(canIdSetup);
    DefineTaskListSetup(taskListSetup);
    {
        // A device without signals shows "0" for both counts.
        CDlgTaskList empty(&device, &canIdSetup, &taskListSetup);
        QCOMPARE(empty.CanIdCount(), QStringLiteral("0"));
        QCOMPARE(empty.TaskCount(), QStringLiteral("0"));
    }
    for (uint32_t canId : {0x120u, 0x120u, 0x100u}) {
        CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
        signal.SetOn(1);
        signal.SetCanId(canId);
        // Only the second signal added (Count() is 2) gets offset 16, so the two 0x120 signals
        // differ: offsets 0, 16 and 0 for 0x120, 0x120 and 0x100.
        signal.SetCanOffset(canId == 0x120u && device.Signals().Count() == 2 ? 16 : 0);
    }
    CDlgTaskList dialog(&device, &canIdSetup, &taskListSetup);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Two distinct identifiers, 0x100 and 0x120, carry three tasks.
    QCOMPARE(dialog.CanIdCount(), QStringLiteral("2"));
    QCOMPARE(dialog.TaskCount(), QStringLiteral("3"));
    // Identifiers show in decimal: 0x120 is 288.
    QCOMPARE(dialog.CanIdView()->model()->index(1, 0).data().toString(), QStringLiteral("288"));

    // A changed task list shows after "Update Grid" without closing the dialog.
    device.Signals().GetAt(3)->SetCanId(0x130);
    // Both models need the command: the task list and the identifier grid are refreshed
    // separately.
    auto* tasks = static_cast<CGridTaskList*>(dialog.TaskListView()->model());
    tasks->MenuCommand(CGridTaskList::kUpdateGrid, {});
    static_cast<CTaskListGrid*>(dialog.CanIdView()->model())->MenuCommand(CTaskListGrid::kUpdateGrid, {});
    // The third signal moved from 0x100 to 0x130, so the identifiers are now 288 and 304, with 304
    // in row 1; the task count stays 3.
    QCOMPARE(dialog.CanIdView()->model()->index(1, 0).data().toString(), QStringLiteral("304"));
    QCOMPARE(dialog.TaskCount(), QStringLiteral("3"));

    // Ctrl+A and Ctrl+C copy the whole list for a spreadsheet, one line per identifier.
    dialog.CanIdView()->setFocus();
    // The keys go to the identifier grid itself, as after a click in it.
    QTest::keySequence(dialog.CanIdView(), QKeySequence::SelectAll);
    QTest::keySequence(dialog.CanIdView(), QKeySequence::Copy);
    // SkipEmptyParts keeps a trailing newline from counting as a line.
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    // One line per identifier and no header line.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[1].section('\t', 0, 0), QStringLiteral("304"));
    // Every column is copied: one tab between each pair of fields.
    QCOMPARE(lines[1].count('\t'), dialog.CanIdView()->model()->columnCount() - 1);
}

void GridDialogsTest::CanEnumShowsAndKeepsTheStartIdentifier()
{
    CCanEnumStart start;
    // The scope makes the local start object the one CanEnumStartId reads while the test runs, so
    // the shown value starts from that object's state.
    ProgramWide<CCanEnumStart>::Scope startScope(start);
    // What the dialog showed; the answering code never stops early, so the dialog always closes.
    struct Seen {
        QString title;
        QString text;
        bool editHasFocus = false;
    } seen;
    // The timer fires from the event loop Ask runs while the dialog is modal, so the dialog is the
    // active modal widget by then.
    const auto answer = [&seen](const QString& typed, bool ok) {
        QTimer::singleShot(0, [&seen, typed, ok] {
            auto* dialog = qobject_cast<CDlgCanEnum*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // Records the title, shown text and focus before anything is typed.
            seen = {dialog->windowTitle(), dialog->StartIdEdit()->text(),
                    dialog->focusWidget() == dialog->StartIdEdit()};
            // Selecting all first makes the typed text replace the shown value.
            dialog->StartIdEdit()->selectAll();
            QTest::keyClicks(dialog->StartIdEdit(), typed);
            // Return accepts the dialog and Escape rejects it.
            QTest::keyClick(dialog->StartIdEdit(), ok ? Qt::Key_Return : Qt::Key_Escape);
        });
    };
    answer(QStringLiteral("5000"), true);
    QVERIFY(CDlgCanEnum::Ask(nullptr));
    QCOMPARE(seen.title, QStringLiteral("Auto Enumerate CAN IDs"));
    QVERIFY(seen.editHasFocus);
    // The dialog opened showing 100 and, once accepted, stored 5000.
    QCOMPARE(seen.text, QStringLiteral("100"));
    QCOMPARE(CanEnumStartId(), 5000);
    answer(QStringLiteral("7"), false);
    QVERIFY(!CDlgCanEnum::Ask(nullptr));
    // The second dialog opened with the kept 5000; after Escape the typed 7 is dropped.
    QCOMPARE(seen.text, QStringLiteral("5000"));
    QCOMPARE(CanEnumStartId(), 5000);
}
