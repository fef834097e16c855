// What a user meets first on a 1600x1000 screen: the keyboard, the first window and status
// lines that speak only of a device that is connected.
#include "AppFixture.h"
#include "DlgCanMessage.h"
#include "DlgService.h"
#include "DrawnIcons.h"
#include "MainFrm.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"
#include "ZelStartup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Assumes the fixture has started, since it dereferences the main frame's view without checking
// it.
CZelConfigView& ViewOf(const CAppFixture& fixture)
{
    return *fixture.app->MainFrame()->View();
}

// Walks from the item up to the root and prepends each text, so an item "b" under the top-level
// "a" gives {"a", "b"}.
QStringList PathOf(const QTreeWidgetItem* item)
{
    QStringList path;
    for (; item != nullptr; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

// The const_cast is needed because QTreeWidgetItemIterator takes a non-const tree; only expanded
// items with children are listed, because expanding a leaf shows nothing.
QList<QStringList> ExpandedPaths(const QTreeWidget& tree)
{
    QList<QStringList> expanded;
    for (QTreeWidgetItemIterator item(const_cast<QTreeWidget*>(&tree)); *item != nullptr; ++item) {
        if ((*item)->isExpanded() && (*item)->childCount() > 0)
            expanded << PathOf(*item);
    }
    return expanded;
}

// Whether the signals grid shows every column up to "Max" whole, without scrolling.
bool ShowsColumnsUpToMax(CZelConfigView& view)
{
    const CGridView& grid = *view.SignalsGridView();
    CGridColumnSetup& setup = view.SignalsSetup();
    // Find's result is one above the index that Column takes, hence the -1; position is the view
    // column that is measured.
    const int max = setup.Column(setup.Find(SignalColumn::kMax) - 1).position;
    // True only when the grid is not scrolled sideways and the right edge of the Max column lies
    // inside the viewport.
    return grid.horizontalScrollBar()->value() == 0
        && grid.columnViewportPosition(max) + grid.columnWidth(max) <= grid.viewport()->width();
}

// The widget that has the focus once the dialog is the active window, as the window manager makes it.
QWidget* FocusOnceActive(QWidget* dialog)
{
    // The focus widget inside a dialog is only known once it is active, so the dialog is activated
    // and waited for; returns null if it never becomes active or the focus lies outside it.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        return nullptr;
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && dialog->isAncestorOf(focus) ? focus : nullptr;
}

} // namespace

class WindowConventionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three ways in which the current device loses the connection that the status lines describe.
    void statusLinesForgetAConnectionTheDeviceNoLongerHas_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("another device selected") << QStringLiteral("select");
        QTest::newRow("File New") << QStringLiteral("new");
        QTest::newRow("channel closed by another CAN channel") << QStringLiteral("channel");
    }
    void statusLinesForgetAConnectionTheDeviceNoLongerHas()
    {
        QFETCH(QString, action);
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = ViewOf(fixture);
        // Two devices on different virtual channels, so the channel row can move the current
        // device onto the other one's channel.
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_2"));
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        view.OnConnect();
        fixture.prompt.QueueAnswer(PromptAnswer::No); // the new devices are not saved before the read
        view.OnRead();
        QCOMPARE(view.ConnectionText(), QStringLiteral("Connection OK"));
        QCOMPARE(view.DataText(), QStringLiteral("Data Reading OK"));

        if (action == QLatin1String("select")) {
            // Makes the first child of the first top-level item current, which changes the device
            // the lines speak of.
            view.Tree()->setCurrentItem(view.Tree()->topLevelItem(0)->child(0));
        } else if (action == QLatin1String("new")) {
            // No answers the save question that File New asks about the unsaved devices.
            fixture.prompt.QueueAnswer(PromptAnswer::No);
            QVERIFY(fixture.app->Document()->FileNew());
        } else {
            CZelGridDevice& grid = *view.DeviceGrid();
            grid.setData(grid.index(CZelGridDevice::kCanChannel, 0), QStringLiteral("Kvaser_Virtual_1_2"),
                         CGridModel::kDropListRole);
            // OnTimer is called directly, so the channel change is noticed without waiting for the
            // timer.
            view.OnTimer();
        }

        // The same unconnected texts as in the panel test; only Connect stays enabled.
        QCOMPARE(view.ConnectionText(), QStringLiteral("No Conection"));
        QCOMPARE(view.ParameterText(), QStringLiteral("--"));
        QCOMPARE(view.DataText(), QString());
        QVERIFY(!view.ReadButton()->isEnabled());
        QVERIFY(!view.WriteButton()->isEnabled());
        QVERIFY(!view.CompareButton()->isEnabled());
        QVERIFY(view.ConnectButton()->isEnabled());
    }

    void firstStartFillsTheScreenAndShowsTheSignalsUpToMax()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        QVERIFY(frame.isMaximized());
        // The message shows the actual size, e.g. "1440x860", when the frame is smaller than
        // 1500x900.
        QVERIFY2(frame.width() >= 1500 && frame.height() >= 900,
                 qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
        CZelConfigView& view = ViewOf(fixture);
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        // QTRY keeps polling, since the column widths settle only after the layout has processed
        // its events.
        QTRY_VERIFY(ShowsColumnsUpToMax(view));
        // The device grid is exactly as tall as all its rows, so it never needs a vertical scroll
        // bar.
        QCOMPARE(view.DeviceGridView()->height(), view.DeviceGridView()->FullHeight(CZelGridDevice::kRowCount));
    }

    void laterStartsRestoreTheSavedWindow()
    {
        // Only the size is compared with the saved rectangle, not its position.
        const std::unique_ptr<CAppFixture> fixture = ReopenedAfterClosingAt(QRect(120, 90, 1100, 720));
        QVERIFY(fixture != nullptr);
        CMainFrame& frame = *fixture->app->MainFrame();
        QVERIFY(!frame.isMaximized());
        QCOMPARE(frame.size(), QSize(1100, 720));
    }

    void treeKeepsItsOpenBranchesAndTheSelectedDeviceInSight_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Connect") << QStringLiteral("connect");
        QTest::newRow("Read") << QStringLiteral("read");
        QTest::newRow("Add") << QStringLiteral("add");
        QTest::newRow("Delete") << QStringLiteral("delete");
    }
    void treeKeepsItsOpenBranchesAndTheSelectedDeviceInSight()
    {
        QFETCH(QString, action);
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CZelConfigView& view = ViewOf(fixture);
        // Three devices make the expanded tree tall enough to scroll, which QTRY waits for before
        // it scrolls to the bottom.
        for (int n = 0; n < 3; ++n)
            AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        QTreeWidget& tree = *view.Tree();
        tree.expandAll();
        QTreeWidgetItem* users = tree.topLevelItem(0);
        tree.setCurrentItem(users->child(2));
        QTRY_VERIFY(tree.verticalScrollBar()->maximum() > 0);
        tree.scrollToBottom();
        // Branches are recorded by their text paths, so they still compare equal if the tree
        // rebuilds its items.
        const QList<QStringList> before = ExpandedPaths(tree);

        // Read needs a connection, so the read row connects first and then answers No to the save
        // prompt.
        if (action == QLatin1String("connect") || action == QLatin1String("read"))
            view.OnConnect();
        if (action == QLatin1String("read")) {
            fixture.prompt.QueueAnswer(PromptAnswer::No);
            view.OnRead();
        }
        if (action == QLatin1String("add")) {
            // The callback runs on the next modal dialog: it selects the first model in the list
            // and accepts.
            OnNextModalDialog([](QWidget* dialog) {
                dialog->findChild<QListWidget*>()->setCurrentRow(0);
                qobject_cast<QDialog*>(dialog)->accept();
            });
            view.OnAddHardwareDevice();
        }
        if (action == QLatin1String("delete")) {
            // Yes confirms the deletion prompt.
            fixture.prompt.QueueAnswer(PromptAnswer::Yes);
            view.OnDeleteCurrentConfiguration();
        }

        const QList<QStringList> after = ExpandedPaths(tree);
        for (const QStringList& path : before) {
            // The deleted device's branch is gone; every other open branch is open still.
            if (action != QLatin1String("delete") || path.size() < 2 || path[1] != users->child(0)->text(0))
                QVERIFY2(after.contains(path), qPrintable(path.join(QStringLiteral(" / "))));
        }
        QTreeWidgetItem* current = tree.currentItem();
        // The current item must still be a device under the first top-level item and lie wholly
        // inside the viewport.
        QVERIFY(current != nullptr && current->parent() == users);
        const QRect shown = tree.visualItemRect(current);
        QVERIFY2(shown.top() >= 0 && shown.bottom() < tree.viewport()->height(), qPrintable(current->text(0)));
    }

    void tabGoesRoundTheWindowAndLeavesEachGrid()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = ViewOf(fixture);
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        view.OnConnect();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The expected Tab order; Tab from the signals grid must leave it instead of moving
        // between cells.
        const QList<QWidget*> order{view.Tree(), view.DeviceGridView(), view.ConnectButton(), view.ReadButton(),
                                    view.WriteButton(), view.CompareButton(), view.SignalsGridView()};
        view.Tree()->setFocus();
        for (int n = 1; n < order.size(); ++n) {
            // The key goes to whatever holds the focus, as a real key press would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[n]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != view.SignalsGridView());
        view.SignalsGridView()->setFocus();
        // Shift+Backtab walks the same list backwards, from the second to last entry down to the
        // tree.
        for (int n = order.size() - 2; n >= 0; --n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[n]);
        }
    }

    void arrowsEnterAndF2MoveAndEditInTheGrid()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        CZelConfigView& view = ViewOf(fixture);
        AddModelOn(view, QStringLiteral("Kvaser_Virtual_1_1"));
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CGridView& grid = *view.SignalsGridView();
        CGridColumnSetup& setup = view.SignalsSetup();
        // The name and desc columns are located the same way as Max, with Find's result one above
        // Column's index.
        const int name = setup.Column(setup.Find(SignalColumn::kName) - 1).position;
        const int desc = setup.Column(setup.Find(SignalColumn::kDesc) - 1).position;
        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, name));

        // Enter on a cell that cannot be edited goes down; the arrows move across.
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.currentIndex(), grid.model()->index(1, name));
        QTest::keyClick(&grid, Qt::Key_Right);
        QCOMPARE(grid.currentIndex().column(), name + 1);
        grid.setCurrentIndex(grid.model()->index(1, desc));
        // An open editor shows up as a QLineEdit inside the grid that holds the focus.
        const auto editing = [&grid] {
            QWidget* focus = QApplication::focusWidget();
            return qobject_cast<QLineEdit*>(focus) != nullptr && grid.isAncestorOf(focus);
        };
        // Both F2 and Return must open the editor on the editable desc cell; the key's own name is
        // typed over the selected text, so the cell shows "F2" after the first pass and "Return"
        // after the second.
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
            QTest::keyClick(&grid, key);
            QVERIFY2(editing(), qPrintable(QKeySequence(key).toString()));
            const QString typed = QKeySequence(key).toString();
            qobject_cast<QLineEdit*>(QApplication::focusWidget())->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!editing());
            QCOMPARE(grid.model()->index(1, desc).data().toString(), typed);
        }
        // The main window is still shown after the Return presses in the grid.
        QVERIFY(frame.isVisible());
    }

    void everyDialogOpensOnItsFirstFieldAndClosesWithEscape_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("firstField"); // object name or class name of the focus widget
        QTest::newRow("Add Hardware Device") << QStringLiteral("Add Hardware Device") << QStringLiteral("hardwareList");
        QTest::newRow("Send CAN Message") << QStringLiteral("Send CAN Message") << QStringLiteral("canId");
        QTest::newRow("Device Service") << QStringLiteral("Device Service") << QStringLiteral("deviceType");
        QTest::newRow("Program Options") << QStringLiteral("Program Options") << QStringLiteral("format");
        // A class name is used where the focus widget has no object name.
        QTest::newRow("Auto Numerate CAN ID") << QStringLiteral("Auto Numerate CAN ID") << QStringLiteral("QLineEdit");
        QTest::newRow("Setup Signals List") << QStringLiteral("Setup Signals List") << QStringLiteral("CGridView");
        QTest::newRow("Task List") << QStringLiteral("Task List") << QStringLiteral("CGridView");
        QTest::newRow("About") << QStringLiteral("Info about ZelConfig...") << QStringLiteral("QPushButton");
        QTest::newRow("Compare with Module") << QStringLiteral("Compare with Module") << QStringLiteral("CGridView");
    }
    void everyDialogOpensOnItsFirstFieldAndClosesWithEscape()
    {
        QFETCH(QString, command);
        QFETCH(QString, firstField);
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start({QStringLiteral("/Service")}));
        AddModelOn(ViewOf(fixture), QStringLiteral("Kvaser_Virtual_1_1"));
        // Other than the module's, so that the compare has rows to show.
        fixture.ActiveDevice().Signals().GetAt(1)->SetComment("bench");
        ViewOf(fixture).OnConnect();
        QString focused;
        QString title;
        // Records the dialog's title and the widget focused once it is active, then presses Escape
        // there, or on the dialog itself if nothing inside it has the focus.
        OnNextModalDialog([&focused, &title](QWidget* dialog) {
            title = dialog->windowTitle();
            QWidget* focus = FocusOnceActive(dialog);
            focused = focus == nullptr ? QString()
                      : focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                      : focus->objectName();
            QTest::keyClick(focus != nullptr ? focus : dialog, Qt::Key_Escape);
        });
        QAction* action = fixture.app->MainFrame()->FindAction(command);
        QVERIFY(action != nullptr);
        action->trigger();
        // An empty title means the callback never ran, so no modal dialog opened.
        QVERIFY2(!title.isEmpty(), "no dialog opened");
        QCOMPARE(focused, firstField);
        // No modal widget remains, so Escape closed the dialog.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void addHardwareDeviceAddsTheFirstModelWithEnter()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        OnNextModalDialog([](QWidget* dialog) {
            QWidget* focus = FocusOnceActive(dialog);
            // Return in the freshly opened list accepts it with the first model selected.
            QTest::keyClick(focus != nullptr ? focus : dialog, Qt::Key_Return);
        });
        ViewOf(fixture).OnAddHardwareDevice();
        // GetAt is indexed from 1 here, so GetAt(1) is the single added device, named after the
        // first model.
        QCOMPARE(fixture.Configuration().Count(), 1u);
        QCOMPARE(fixture.Configuration().GetAt(1)->Name(), fixture.Models().GetAt(1)->Name());
    }

    void dialogsShowTheirFieldsAsTheyAre()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CDlgCanMessage send(fixture.Session(), fixture.app->MainFrame());
        send.show();
        QVERIFY(QTest::qWaitForWindowExposed(&send));
        // Compact: no wider than its fields need, the CAN-ID field narrower than a default edit.
        QCOMPARE(send.size(), send.sizeHint());
        QVERIFY(send.findChild<QLineEdit*>(QStringLiteral("canId"))->width() < QLineEdit().sizeHint().width());

        // The service dialog is never shown; only its fields' read-only state and palettes are
        // checked.
        CDlgService service(fixture.Configuration().Ccp().ServiceBlock(), fixture.Session(), fixture.app->MainFrame());
        const QLineEdit& firmware = *service.findChild<QLineEdit*>(QStringLiteral("firmwareVersion"));
        const QLineEdit& deviceType = *service.findChild<QLineEdit*>(QStringLiteral("deviceType"));
        QVERIFY(firmware.isReadOnly());
        // The read-only field is painted with the window colour as its base, while the editable
        // one keeps a base of its own.
        QCOMPARE(firmware.palette().color(QPalette::Base), firmware.palette().color(QPalette::Window));
        QVERIFY(deviceType.palette().color(QPalette::Base) != deviceType.palette().color(QPalette::Window));
    }

    void toolbarButtonsHaveIconsTipsAndPromptsAndTheIdleBarSaysReady()
    {
        CAppFixture fixture;
        fixture.UseUserFolder();
        QVERIFY(fixture.Start());
        CMainFrame& frame = *fixture.app->MainFrame();
        const QToolBar& tools = *frame.findChild<QToolBar*>();
        for (QAction* action : tools.actions()) {
            if (action->isSeparator())
                continue;
            // Separators are skipped, and the '&' mnemonic is removed only to name the action in a
            // failure message.
            const QString name = action->text().remove(QLatin1Char('&'));
            QVERIFY2(!action->icon().isNull(), qPrintable(name));
            QVERIFY2(!action->toolTip().isEmpty(), qPrintable(name));
            QVERIFY2(!action->statusTip().isEmpty(), qPrintable(name));
        }
        CZelConfigView& view = ViewOf(fixture);
        for (const QWidget* part : {static_cast<QWidget*>(view.Tree()), static_cast<QWidget*>(view.DeviceGridView()),
                                    static_cast<QWidget*>(view.SignalsGridView()),
                                    static_cast<QWidget*>(view.ConnectButton())})
            QVERIFY(!part->whatsThis().isEmpty());

        // Status tips are sent as events directly; a tip with empty text brings the bar back to
        // "Ready".
        QStatusTipEvent prompt(QStringLiteral("Create a new configuration"));
        QApplication::sendEvent(&frame, &prompt);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Create a new configuration"));
        QStatusTipEvent promptEnds{QString()};
        QApplication::sendEvent(&frame, &promptEnds);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));

        // The About dialog's icon must equal the drawn program icon at 48x48; reject closes the
        // dialog so ShowAbout returns.
        OnNextModalDialog([](QWidget* about) {
            const auto* icon = about->findChild<QLabel*>(QStringLiteral("programIcon"));
            QVERIFY(icon != nullptr && !icon->pixmap().isNull());
            QCOMPARE(icon->pixmap().toImage(), DrawnIconOf(DrawnIcon::Program).pixmap(48, 48).toImage());
            qobject_cast<QDialog*>(about)->reject();
        });
        frame.ShowAbout();
        // The main window uses the same drawn icon.
        QCOMPARE(frame.windowIcon().pixmap(48, 48).toImage(), DrawnIconOf(DrawnIcon::Program).pixmap(48, 48).toImage());
    }
};

QTEST_MAIN(WindowConventionsTest)
#include "WindowConventionsTest.moc"
