// The program as a keyboard user meets it: keys for every command, one underlined letter per
// item, the Edit menu and the grids' keys around menus, a focus that shows, drop lists, status
// messages, column widths, live statistics and the live plot's details.
#include "AppFixture.h"
#include "CompareGrid.h"
#include "MainFrm.h"
#include "PathDialog.h"
#include "PlotWindow.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelGridBase.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <clocale>
#include <cstdlib>

namespace {

// Every text's underlined letter; a text without exactly one, or a letter two texts share, is a fault.
QStringList LetterFaults(const QString& place, const QStringList& texts)
{
    QStringList faults;
    // Maps each lower-cased letter to the text that claimed it, so "&Save" and "&set" clash.
    QHash<QChar, QString> taken;
    for (const QString& text : texts) {
        QList<QChar> letters;
        // Stopping one short of the end ignores a trailing '&' that marks nothing.
        for (int i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&'))
                continue;
            // "&&" is a literal ampersand; the following ++i skips the character after any '&', so
            // "A && &B" yields only b.
            if (text[i + 1] != QLatin1Char('&'))
                letters << text[i + 1].toLower();
            ++i;
        }
        // A text with no marked letter or with several takes no letter and is only reported.
        if (letters.size() != 1) {
            faults << QStringLiteral("%1: \"%2\" has %3 underlined letters").arg(place, text).arg(letters.size());
            continue;
        }
        if (taken.contains(letters.front()))
            faults << QStringLiteral("%1: %2 in \"%3\" and \"%4\"").arg(place, letters.front(), taken[letters.front()], text);
        // Insert replaces, so a later clash names the text that most recently held the letter.
        taken.insert(letters.front(), text);
    }
    return faults;
}

QStringList MenuTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        // Separators and hidden items are skipped because no letter can reach them.
        if (!action->isSeparator() && action->isVisible())
            texts << action->text();
    }
    return texts;
}

// What a window offers to the Alt key: buttons and boxes (OK, Cancel and Close too), labels of
// fields the Tab key reaches and marked group titles.
QStringList WindowTexts(const QWidget& window)
{
    QStringList texts;
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // Hidden buttons, buttons Tab cannot reach and tool buttons are left out; isVisibleTo also
        // works for a window not yet shown.
        if (!button->isVisibleTo(&window) || !(button->focusPolicy() & Qt::TabFocus)
            || qobject_cast<const QToolButton*>(button) != nullptr)
            continue;
        texts << button->text();
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // A label's letter moves the focus to its buddy, so it counts only when that buddy is
        // reachable by Tab.
        if (label->isVisibleTo(&window) && label->buddy() != nullptr && (label->buddy()->focusPolicy() & Qt::TabFocus))
            texts << label->text();
    }
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
        // Group titles count only when they carry a mark; unmarked titles are not reported.
        if (group->isVisibleTo(&window) && group->title().contains(QLatin1Char('&')))
            texts << group->title();
    }
    return texts;
}

// A dialog opens with the focus on one of its controls, and the control shows it.
QStringList FocusFaults(const QString& place, QWidget& dialog)
{
    dialog.activateWindow();
    // Without an active window no control can own the keyboard focus, so the remaining checks
    // would mean nothing.
    if (!QTest::qWaitForWindowActive(&dialog))
        return {place + QStringLiteral(": not active")};
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || focused->window() != &dialog)
        return {place + QStringLiteral(": no control has the focus")};
    // A default button wears its frame with or without the focus (the About box's only button).
    if (const auto* button = qobject_cast<QPushButton*>(focused); button != nullptr && button->isDefault())
        return {};
    // Grabs the control with and without the focus; identical images mean nothing on screen shows
    // where the focus is.
    const QImage shown = focused->grab().toImage();
    focused->clearFocus();
    const QImage unfocused = focused->grab().toImage();
    // Gives the focus back, so the dialog is left as it was found.
    focused->setFocus();
    if (shown == unfocused)
        return {QStringLiteral("%1: the focused %2 shows no focus frame").arg(place, focused->metaObject()->className())};
    return {};
}

// The window's own items and the context menu of each grid in it.
QStringList WindowFaults(const QString& place, const QWidget& window)
{
    QStringList faults = LetterFaults(place, WindowTexts(window));
    for (const CGridView* grid : window.findChildren<CGridView*>()) {
        // Each grid fills a fresh menu, whose letters are checked apart from the window's since
        // the menu takes its own keys.
        QMenu menu;
        grid->FillContextMenu(menu);
        faults << LetterFaults(place + QStringLiteral(" grid menu"), MenuTexts(menu));
    }
    return faults;
}

QModelIndex SignalCell(CZelConfigView& view, int row, uint32_t id)
{
    // The column must be in the signals setup; Find's one-based number is turned into the grid
    // column through its position.
    const int number = view.SignalsSetup().Find(id);
    return view.SignalsGrid()->index(row, view.SignalsSetup().Column(number - 1).position);
}

void ActivateFrame(CMainFrame& frame)
{
    frame.activateWindow();
    // A failing check here only leaves this helper; the caller's later checks then fail instead.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
}

// A key as the user presses it: into an open menu, else into the widget with the focus.
void Press(CMainFrame& frame, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* target = QApplication::focusWidget();
    // An open menu takes the key unless the focus is already in it, as with a real keyboard.
    if (popup != nullptr && (target == nullptr || (target != popup && !popup->isAncestorOf(target))))
        target = popup;
    // With nothing focused the key goes to the frame.
    QTest::keyClick(target != nullptr ? target : &frame, static_cast<Qt::Key>(key), modifiers);
    // Lets menus close and focus changes happen before the caller checks them.
    QCoreApplication::processEvents();
}

QMenu* MenuOfBar(CMainFrame& frame, const QString& title)
{
    for (QAction* action : frame.menuBar()->actions()) {
        // The title must match exactly, ampersand included; no match gives nullptr.
        if (action->menu() != nullptr && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

void ClickMenuTitle(CMainFrame& frame, const QString& title)
{
    QMenuBar& bar = *frame.menuBar();
    // The title must exist, since the menu is dereferenced without a check.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.actionGeometry(MenuOfBar(frame, title)->menuAction()).center());
    QCoreApplication::processEvents();
}

// The colour at the middle of the left edge of the cell, where the current cell's frame runs.
QColor LeftEdgeOf(CGridView& grid, const QModelIndex& cell)
{
    const QRect rect = grid.visualRect(cell);
    // One pixel inside the left edge, where the current cell's frame is drawn.
    return grid.viewport()->grab().toImage().pixelColor(rect.left() + 1, rect.center().y());
}

// The style may shade a selection slightly.
bool Near(const QColor& a, const QColor& b)
{
    // Sums the differences of the three channels; (10, 5, 8) gives 23 and passes, 24 fails.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
}

bool ShowsCurrentCellFrame(CGridView& grid)
{
    // The frame must be in the exact active highlight colour, with no tolerance, and only while
    // the grid has the focus.
    return grid.hasFocus() && grid.currentIndex().isValid()
           && LeftEdgeOf(grid, grid.currentIndex()) == grid.palette().color(QPalette::Active, QPalette::Highlight);
}

// The view's live ticks over about the time, with the events they cause.
void Ticks(CZelConfigView& view, int count)
{
    for (int tick = 0; tick < count; ++tick) {
        // About 30 ms of real time per tick, then the timer handler is called directly; 20 ticks
        // is about 0.6 s.
        QTest::qWait(30);
        view.OnTimer();
    }
    QCoreApplication::processEvents();
}

// The program with one device on the simulated module's channel, connected and read.
struct CConnected {
    CConnected(const QStringList& arguments = {})
    {
        // The user folder has to be chosen before Start.
        fixture.UseUserFolder();
        started = fixture.Start(arguments);
        // On a failed start nothing else is set up; each test checks started first.
        if (!started)
            return;
        AddModelOn(view(), QStringLiteral("Kvaser_Virtual_1_1"));
        view().OnConnect();
        // The answer is queued before OnRead, which asks whether to save the new device.
        fixture.prompt.QueueAnswer(PromptAnswer::No); // the new device is not saved before the read
        view().OnRead();
    }
    CMainFrame& frame() { return *fixture.app->MainFrame(); }
    CZelConfigView& view() { return *frame().View(); }
    // The window active and the signals grid with the focus on that cell, as after a click.
    CGridView& FocusSignalsCell(int row, uint32_t id)
    {
        // Active window first, so the grid can get the keyboard focus.
        ActivateFrame(frame());
        CGridView& grid = *view().SignalsGridView();
        grid.setFocus();
        // Setting the current index after the focus mirrors a click on the cell.
        grid.setCurrentIndex(SignalCell(view(), row, id));
        return grid;
    }

    CAppFixture fixture;
    bool started = false;
};

} // namespace

class KeyboardUserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void redoAndSaveAsHaveTheirKeysWhateverTheTheme()
    {
        CConnected program;
        QVERIFY(program.started);
        CMainFrame& frame = program.frame();
        ActivateFrame(frame);
        QAction* redo = nullptr;
        // Found by its text's start because the undo stack renames the item after each command.
        for (QAction* action : MenuOfBar(frame, QStringLiteral("&Edit"))->actions()) {
            if (action->text().startsWith(QLatin1String("&Redo")))
                redo = action;
        }
        QVERIFY(redo != nullptr);
        // The menu shows both keys, also after the undo stack renamed the item.
        QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        // Ctrl+Y is the main key; Ctrl+Shift+Z must be among the item's keys too.
        QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
        const QString keys = QStringLiteral("\tCtrl+Y, Ctrl+Shift+Z");
        // The item's text lists both keys after a tab, which is what the menu shows.
        QVERIFY2(redo->text().contains(keys), qPrintable(redo->text()));
        // Other than the module's, so that the read changes the device and undo can take it back.
        program.fixture.ActiveDevice().Signals().GetAt(1)->SetComment("bench");
        // The answer for the save prompt the read raises.
        program.fixture.prompt.QueueAnswer(PromptAnswer::No); // not saved before the read
        program.view().OnRead();
        QCOMPARE(program.view().DataText(), QStringLiteral("Data Reading OK"));
        QAction* undoRead = program.frame().FindAction(QStringLiteral("Undo Read from Module"));
        QVERIFY(undoRead != nullptr);
        undoRead->trigger();
        // After undoing the read, redo is renamed after it and still lists both keys.
        QVERIFY2(redo->text().startsWith(QStringLiteral("&Redo Read")) && redo->text().contains(keys),
                 qPrintable(redo->text()));
        QCOMPARE(frame.FindAction(QStringLiteral("Save As..."))->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

        CZelConfigView& view = program.view();
        view.SignalsGridView()->setFocus();
        // Grid rows are zero-based and signals one-based: row 0 is signal 1.
        const QModelIndex desc = SignalCell(view, 0, SignalColumn::kDesc);
        for (const QKeySequence& redoKey : {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
            QVERIFY(view.SignalsGrid()->setData(desc, QStringLiteral("Pump"), Qt::EditRole));
            // The keys go to whichever widget has the focus, here the signals grid.
            QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
            QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(1)->Info(), std::string());
            QTest::keySequence(QApplication::focusWidget(), redoKey);
            QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(1)->Info(), std::string("Pump"));
            // Undoing again leaves the same start for the next redo key.
            QTest::keySequence(QApplication::focusWidget(), QKeySequence::Undo);
        }
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        // The scripted dialogs record the request, so nothing real opens.
        QCOMPARE(program.fixture.dialogs.requests.back(), std::string("save: Save As"));
    }

    void everyMenuDialogAndThePlotGiveEachItemItsOwnLetter()
    {
        CConnected program({QStringLiteral("/Service")});
        QVERIFY(program.started);
        CMainFrame& frame = program.frame();
        CZelConfigView& view = program.view();
        QStringList faults;

        // The menu bar's titles and the main window's buttons share the Alt key.
        QStringList titles;
        for (const QAction* action : frame.menuBar()->actions())
            titles << action->text();
        // Menu titles and the main window's buttons answer the same Alt key, so their letters are
        // checked as one set.
        faults << LetterFaults(QStringLiteral("main window"), titles + WindowTexts(view));
        for (const QAction* action : frame.menuBar()->actions())
            faults << LetterFaults(action->text(), MenuTexts(*action->menu()));
        for (const QMenu* menu : view.findChildren<QMenu*>()) {
            // The tree's context menu is found by its title "tree".
            if (menu->title() == QLatin1String("tree"))
                faults << LetterFaults(QStringLiteral("tree menu"), MenuTexts(*menu));
        }
        // Adds the letters of the context menus of the grids in the main window.
        faults << WindowFaults(QStringLiteral("main window"), view);

        const QStringList commands{
            QStringLiteral("Add Hardware Device"), QStringLiteral("Send CAN Message"),
            QStringLiteral("Device Service"),      QStringLiteral("Program Options"),
            QStringLiteral("Auto Numerate CAN ID"), QStringLiteral("Setup Signals List"),
            QStringLiteral("Setup CAN-ID List"),   QStringLiteral("Setup Task List"),
            QStringLiteral("Task List"),           QStringLiteral("Info about ZelConfig..."),
            QStringLiteral("Compare with Module"),
        };
        for (const QString& command : commands) {
            bool opened = false;
            // Each dialog is checked while open, then rejected so that trigger returns.
            OnNextModalDialog([&](QWidget* dialog) {
                opened = true;
                faults << WindowFaults(dialog->windowTitle(), *dialog);
                faults << FocusFaults(dialog->windowTitle(), *dialog);
                qobject_cast<QDialog*>(dialog)->reject();
            });
            frame.FindAction(command)->trigger();
            // Fails with the command's name when it opened no modal dialog.
            QVERIFY2(opened, qPrintable(command));
        }
        // Built and checked without being shown; the visibility test in WindowTexts still applies.
        CPathDialog folders(QStringLiteral("Select User Folder..."),
                            QStringLiteral("ZELConfig User Folder (Needs Write Access) -\nfor storing Program Options "
                                           "and User Configurations"),
                            program.fixture.folder.path().toStdString(), &frame);
        faults << WindowFaults(folders.windowTitle(), folders);

        // A plot of signals 1 and 2.
        CPlotWindow* plot = view.OpenLivePlot({1, 2});
        QVERIFY(plot != nullptr);
        faults << WindowFaults(QStringLiteral("plot"), *plot);
        plot->PauseButton()->click();
        program.fixture.dialogs.answers.push_back(program.fixture.PathIn("walk.csv"));
        // The queued path answers the record button's save dialog; pausing and recording change
        // the plot's buttons, so their letters are checked again.
        plot->RecordButton()->click();
        QVERIFY(plot->Recording());
        faults << WindowFaults(QStringLiteral("plot paused and recording"), *plot);
        plot->close();

        // All faults are gathered and reported in one message, one per line.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void enterInADialogsTablePressesTheDefaultButton()
    {
        CConnected program;
        QVERIFY(program.started);
        int result = -1;
        OnNextModalDialog([&result](QWidget* shown) {
            auto* dialog = qobject_cast<QDialog*>(shown);
            // Stores the dialog's result when it closes.
            QObject::connect(dialog, &QDialog::finished, [&result](int code) { result = code; });
            // Return is pressed only when a grid has the dialog's focus.
            if (auto* grid = qobject_cast<CGridView*>(dialog->focusWidget()))
                QTest::keyClick(grid, Qt::Key_Return);
            // Still open means Return did nothing; rejecting keeps the test from hanging and makes
            // the check below fail.
            if (dialog->isVisible())
                dialog->reject();
        });
        program.frame().FindAction(QStringLiteral("Setup Signals List"))->trigger();
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void editMenuActsOnTheGridThatHadTheFocusAndTheGridKeepsItsKeys()
    {
        CConnected program;
        QVERIFY(program.started);
        CMainFrame& frame = program.frame();
        CZelConfigView& view = program.view();
        CGridView& grid = program.FocusSignalsCell(1, SignalColumn::kDesc);
        const QModelIndex desc = grid.currentIndex();
        // A block from row 1's description to row 2's comment, so Cut and Copy have a selection.
        grid.selectionModel()->select(QItemSelection(desc, SignalCell(view, 2, SignalColumn::kComment)),
                                      QItemSelectionModel::ClearAndSelect);
        QMenu& edit = *MenuOfBar(frame, QStringLiteral("&Edit"));
        const auto gridCommandsEnabled = [&frame] {
            for (const char* text : {"Cut", "Copy", "Paste", "Select All"}) {
                if (!frame.FindAction(QString::fromLatin1(text))->isEnabled())
                    return false;
            }
            return true;
        };
        // Something on the clipboard, so Paste can be enabled.
        QApplication::clipboard()->setText(QStringLiteral("Pasted"));

        // Alt+E, then Escape; then the same menu opened with the mouse and closed with Escape:
        // the menu bar kept the focus after that, and the grid's keys went nowhere.
        Press(frame, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(edit.isVisible());
        QVERIFY(gridCommandsEnabled());
        Press(frame, Qt::Key_Escape);
        QVERIFY(!edit.isVisible());
        ClickMenuTitle(frame, QStringLiteral("&Edit"));
        QTRY_VERIFY(edit.isVisible());
        QVERIFY(gridCommandsEnabled());
        Press(frame, Qt::Key_Escape);
        // After Escape the focus is back in the grid and not on the menu bar.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid));

        Press(frame, Qt::Key_Down);
        // Down moved the current cell from row 1 to row 2.
        QCOMPARE(grid.currentIndex(), SignalCell(view, 2, SignalColumn::kDesc));
        Press(frame, Qt::Key_V, Qt::ControlModifier);
        // Row 2 is signal 3; the paste went into its description.
        QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(3)->Info(), std::string("Pasted"));

        // A command chosen in the menu by its letter also leaves the keys with the grid.
        ClickMenuTitle(frame, QStringLiteral("&Edit"));
        QTRY_VERIFY(edit.isVisible());
        // A in the open Edit menu chooses Select All and closes the menu.
        Press(frame, Qt::Key_A);
        QVERIFY(!edit.isVisible());
        // Every cell of the grid is selected.
        QCOMPARE(grid.selectionModel()->selectedIndexes().size(),
                 grid.model()->rowCount() * grid.model()->columnCount());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid));
        Press(frame, Qt::Key_Up);
        // The grid still takes the arrow keys: Up goes back to row 1.
        QCOMPARE(grid.currentIndex(), SignalCell(view, 1, SignalColumn::kDesc));

        // Another widget with the focus: nothing to copy from.
        view.Tree()->setFocus();
        Press(frame, Qt::Key_E, Qt::AltModifier);
        QTRY_VERIFY(edit.isVisible());
        // With the tree focused Copy is disabled.
        QVERIFY(!frame.FindAction(QStringLiteral("Copy"))->isEnabled());
        Press(frame, Qt::Key_Escape);
        // Escape gives the focus back to the tree.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view.Tree()));
    }

    void theFocusShowsInEveryGridAndTheTree()
    {
        CConnected program;
        QVERIFY(program.started);
        CMainFrame& frame = program.frame();
        CZelConfigView& view = program.view();
        ActivateFrame(frame);
        CGridView& grid = *view.SignalsGridView();

        // Tab into each grid: a current cell, framed; Down from the first row goes to the second.
        for (CGridView* shown : {view.DeviceGridView(), &grid}) {
            // No current cell, so Tab into the grid has to set one.
            shown->selectionModel()->clearCurrentIndex();
            // The widget before each grid in the Tab order: the tree before the device grid, the
            // compare button before the signals grid.
            QWidget* before = shown == &grid ? static_cast<QWidget*>(view.CompareButton()) : view.Tree();
            before->setFocus();
            Press(frame, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shown));
            QVERIFY(ShowsCurrentCellFrame(*shown));
            QCOMPARE(shown->currentIndex().row(), 0);
            Press(frame, Qt::Key_Down);
            QCOMPARE(shown->currentIndex().row(), 1);
        }

        // Read and Undo rebuild the grid: the current cell stays where it was.
        const QModelIndex desc = SignalCell(view, 3, SignalColumn::kDesc);
        grid.setCurrentIndex(desc);
        program.fixture.prompt.QueueAnswer(PromptAnswer::No);
        // Reading rebuilds the grid; the current cell has to survive it.
        view.OnRead();
        grid.setFocus();
        QCOMPARE(grid.currentIndex(), desc);
        QVERIFY(ShowsCurrentCellFrame(grid));
        QVERIFY(view.SignalsGrid()->setData(desc, QStringLiteral("Inlet"), Qt::EditRole));
        QTest::keySequence(&grid, QKeySequence::Undo);
        // Undo cleared the description of row 3, which is signal 4.
        QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(4)->Info(), std::string());
        QCOMPARE(grid.currentIndex(), desc);
        QVERIFY(ShowsCurrentCellFrame(grid));
        Press(frame, Qt::Key_Down);
        // Down still moves from the kept cell, row 3 to row 4.
        QCOMPARE(grid.currentIndex(), SignalCell(view, 4, SignalColumn::kDesc));

        // The tree's selected item in the selection colour only while the tree has the focus.
        QTreeWidget& tree = *view.Tree();
        const auto selectionColour = [&tree] {
            const QRect rect = tree.visualItemRect(tree.currentItem());
            // Two pixels in from the item's right edge, where the selection background shows and
            // not text.
            return tree.viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.center().y());
        };
        const QColor active = tree.palette().color(QPalette::Active, QPalette::Highlight);
        tree.setFocus();
        QVERIFY2(Near(selectionColour(), active), qPrintable(selectionColour().name()));
        grid.setFocus();
        // With the grid focused the tree's selection is no longer near the active highlight
        // colour.
        QVERIFY2(!Near(selectionColour(), active), qPrintable(selectionColour().name()));
    }

    void dropListsOpenOnTheCellsValue()
    {
        CConnected program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        ActivateFrame(program.frame());
        CZelGridDevice& devices = *view.DeviceGrid();
        // The second channel is chosen, so the value is not the list's first entry.
        devices.setData(devices.index(CZelGridDevice::kCanChannel, 0), QStringLiteral("Kvaser_Virtual_1_2"),
                        CGridModel::kDropListRole);
        const QModelIndex offset = SignalCell(view, 0, SignalColumn::kCanOffset);
        QVERIFY(view.SignalsGrid()->setData(offset, QStringLiteral("32"), CGridModel::kDropListRole));

        for (const auto& [grid, cell] : {std::pair{view.DeviceGridView(), devices.index(CZelGridDevice::kCanChannel, 0)},
                                         std::pair{view.SignalsGridView(), offset}}) {
            grid->setFocus();
            grid->setCurrentIndex(cell);
            // F2 opens the cell's drop list editor inside the grid's viewport.
            Press(program.frame(), Qt::Key_F2);
            auto* list = grid->viewport()->findChild<QComboBox*>();
            QVERIFY(list != nullptr);
            QTRY_VERIFY(list->view()->isVisible());
            const int value = list->findText(cell.data().toString());
            // Above zero so the check cannot pass on the list's default first row.
            QVERIFY(value > 0);
            QCOMPARE(list->view()->currentIndex().row(), value);
            QVERIFY(list->view()->selectionModel()->isSelected(list->view()->currentIndex()));
            Press(program.frame(), Qt::Key_Down);
            // Down moves one row from the cell's value.
            QCOMPARE(list->view()->currentIndex().row(), value + 1);
            Press(program.frame(), Qt::Key_Escape);
            // The first Escape closes the list's popup, the second the editor.
            Press(program.frame(), Qt::Key_Escape);
        }
    }

    void aRefusalsMessageGoesWhenTheCellTakesAValue()
    {
        CConnected program;
        QVERIFY(program.started);
        CMainFrame& frame = program.frame();
        CGridView& grid = program.FocusSignalsCell(1, SignalColumn::kCanId);
        Press(frame, Qt::Key_F2);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("9999"));
        QTest::keyClick(editor, Qt::Key_Return);
        // 9999 is refused; the message counts rows from 1 and names 2047 as the limit, and the
        // editor stays open.
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("row 2 Can-ID 9999 above 2047"));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("200"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(2)->CanId(), 200u);
        // Once 200 is taken the signal holds it and the message goes back to "Ready".
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));

        // Escape leaves the cell as it was, and the message goes too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Press(frame, Qt::Key_F2);
        editor = grid.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor != nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("4000"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("row 2 Can-ID 4000 above 2047"));
        // Escape drops the refused 4000: 200 stays and the message goes.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(2)->CanId(), 200u);
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
    }

    void columnsAtTheProgramsWidthGrowWithTheirTexts()
    {
        CConnected program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        CGridView& grid = *view.SignalsGridView();
        const QModelIndex desc = SignalCell(view, 0, SignalColumn::kDesc);
        const QModelIndex state = SignalCell(view, 0, SignalColumn::kState);
        const QString text = QStringLiteral("Pump pressure at the outlet");
        QVERIFY(view.SignalsGrid()->setData(desc, text, Qt::EditRole));
        QCoreApplication::processEvents();
        // The fitted column is wider than its text; the state column is wider than seven digits.
        QVERIFY(grid.columnWidth(desc.column()) > grid.fontMetrics().horizontalAdvance(text));
        QVERIFY(grid.columnWidth(state.column()) > grid.fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
        // The fitted widths are the program's: the column setup keeps its own.
        CGridColumnSetup& setup = view.SignalsSetup();
        // Fitting does not change the setup, which keeps its width of 150.
        QCOMPARE(setup.Column(setup.Find(SignalColumn::kDesc) - 1).width, 150);

        // A width the user set stays, whatever the texts.
        grid.horizontalHeader()->resizeSection(desc.column(), 60);
        // A width set from the header is written into the setup.
        QCOMPARE(setup.Column(setup.Find(SignalColumn::kDesc) - 1).width, 60);
        QVERIFY(view.SignalsGrid()->setData(desc, QStringLiteral("Outlet pump pressure, first stage A"), Qt::EditRole));
        view.UpdateViews(CZelConfigView::kAll);
        QCoreApplication::processEvents();
        // Even after longer text and a full update the user's 60 stays.
        QCOMPARE(grid.columnWidth(desc.column()), 60);
    }

    void descriptionEditsKeepTheLiveStatisticsAndCanIdEditsRestartThem()
    {
        CConnected program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        // Twenty ticks let the first signal count frames.
        Ticks(view, 20);
        const CZelSignal& first = *program.fixture.ActiveDevice().Signals().GetAt(1);
        const uint32_t counted = first.FrameCounter();
        QVERIFY(counted > 0);

        for (uint32_t id : {SignalColumn::kDesc, SignalColumn::kComment}) {
            QVERIFY(view.SignalsGrid()->setData(SignalCell(view, 0, id), QStringLiteral("kept"), Qt::EditRole));
            QCoreApplication::processEvents();
            // At least the earlier count, as the counter may grow but must not restart.
            QVERIFY(program.fixture.ActiveDevice().Signals().GetAt(1)->FrameCounter() >= counted);
        }
        QVERIFY(view.SignalsGrid()->setData(SignalCell(view, 0, SignalColumn::kCanId), QStringLiteral("300"),
                                            Qt::EditRole));
        QCoreApplication::processEvents();
        // A new CAN identifier restarts the count at zero.
        QCOMPARE(program.fixture.ActiveDevice().Signals().GetAt(1)->FrameCounter(), 0u);
    }

    void theLegendShowsRecentValuesWithTheGridsDecimalPlaces()
    {
        CSampleStore store;
        for (int n = 0; n <= 200; ++n) {
            // Samples every 0.5 s from 0 to 100 s; signal 1 ends at 1/3 + 200.
            const double seconds = n * 0.5;
            std::vector<LiveValue> values{{1, 1.0 / 3.0 + n}};
            // Signal 2 has values only up to 5 s, 95 s before the last sample.
            if (seconds <= 5.0)
                values.push_back({2, 7.0});
            store.OnFrame(seconds, values);
        }
        CPlotWidget plot(store, {{1, QStringLiteral("Pump"), QStringLiteral("bar"), 0, 0, {}},
                                 {2, QStringLiteral("Valve"), QStringLiteral("%"), 0, 0, {}}});
        plot.SetWindowSeconds(10.0);
        plot.SetDecimals(2);
        // 200.333... with two decimals shows as 200.33.
        QCOMPARE(plot.LegendText(0), QStringLiteral("200.33"));
        // Nothing for 95 s: no value passes for a current one.
        QCOMPARE(plot.LegendText(1), QStringLiteral("--"));
        plot.SetWindowSeconds(300.0);
        // A 300 s window reaches the 7.0 at 5 s, shown as 7.00.
        QCOMPARE(plot.LegendText(1), QStringLiteral("7.00"));
    }

    void recordStartsInTheUserFolderSaysWhatItWroteAndEscapeCloses()
    {
        CConnected program;
        QVERIFY(program.started);
        CZelConfigView& view = program.view();
        // QPointer turns null when the window is deleted, which the Escape check relies on.
        QPointer<CPlotWindow> plot = view.OpenLivePlot({1, 2});
        QVERIFY(plot != nullptr);
        CScriptedDialogs& dialogs = program.fixture.dialogs;
        const std::string path = program.fixture.PathIn("run.csv");
        dialogs.answers.push_back(path);
        plot->RecordButton()->click();
        // The save dialog proposed recording.csv in the user folder; the queued answer chose
        // run.csv.
        QCOMPARE(dialogs.savePaths.back(), program.fixture.PathIn("recording.csv"));
        // Ticks give the recording rows to write.
        Ticks(view, 10);
        plot->RecordButton()->click();
        QVERIFY(!plot->Recording());
        QVERIFY2(plot->RecordingText().startsWith(QStringLiteral("Recorded ")), qPrintable(plot->RecordingText()));
        // The message ends with the path that was written.
        QVERIFY(plot->RecordingText().endsWith(QStringLiteral(" rows to ") + QString::fromStdString(path)));

        plot->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(plot));
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : plot.data(),
                        Qt::Key_Escape);
        // Escape closed the window and it was deleted.
        QTRY_VERIFY(plot.isNull());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Set after the QApplication is made, since Qt can set the C locale from the environment when
    // it starts; C library number conversions then use a dot.
    std::setlocale(LC_NUMERIC, "C");
    KeyboardUserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeyboardUserTest.moc"
