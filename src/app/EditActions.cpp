/*
 * Builds the Edit commands and keeps them enabled to match the grid in focus. Undo and redo come
 * from the undo stack. Cut, Copy, Paste and Select All call a method of m_grid, the grid that
 * CMenuFocus last reported through Followed. Enabled states are worked out again when the focus
 * moves, when the grid's marking changes, when the clipboard changes and after each grid command.
 * Every action is also added to the window, so its keys work while no menu is open.
 */
#include "EditActions.h"

#include "DrawnIcons.h"
#include "MenuFocus.h"
#include "ZelGridBase.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QStyle>
#include <QUndoStack>

namespace {

// The grid a widget belongs to: the grid itself, its viewport or an editor open in it.
CGridView* GridOf(QWidget* widget)
{
    // Walking up the parents lets an editor open in a cell, or the grid's viewport, find its grid.
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (auto* grid = qobject_cast<CGridView*>(widget))
            return grid;
    }
    return nullptr;
}

} // namespace

CEditActions::CEditActions(QUndoStack& stack, CMenuFocus& focus, QWidget* window) : QObject(window), m_window(window)
{
    const auto standard = [window](const char* themeIcon, QAction* action, QKeySequence::StandardKey key,
                                   QStyle::StandardPixmap fallback, const QString& prompt) {
        // The theme's icon when it has one, otherwise the style's standard pixmap.
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon), window->style()->standardIcon(fallback)));
        action->setShortcut(key);
        action->setStatusTip(prompt);
        // Adding the action to the window makes its shortcut work while the menu is closed.
        window->addAction(action);
        return action;
    };
    undo = standard("edit-undo", stack.createUndoAction(this, QStringLiteral("&Undo")), QKeySequence::Undo,
                    QStyle::SP_ArrowBack, QStringLiteral("Undo the last change of the configuration"));
    redo = standard("edit-redo", stack.createRedoAction(this, QStringLiteral("&Redo")), QKeySequence::Redo,
                    QStyle::SP_ArrowForward, QStringLiteral("Redo the change undone last"));
    // Ctrl+Y comes first, so menus show it; Ctrl+Shift+Z and the theme's Redo keys follow, each
    // only once.
    redo->setShortcuts(KeysOf({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                              QKeySequence::Redo));
    // A menu shows only an action's first key: the text names them all, again after each rename
    // by the stack (its own renaming runs first, being connected first).
    const auto nameKeys = [action = redo] {
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        // Only the part before the tab is kept, so renaming again does not pile up keys. For
        // example, "&Redo\tCtrl+Y" becomes "&Redo\tCtrl+Y, Ctrl+Shift+Z" once more.
        action->setText(action->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') + keys.join(QStringLiteral(", ")));
    };
    // The stack set the text when it created the action, without the key list, so the keys are
    // named once now.
    nameKeys();
    connect(&stack, &QUndoStack::redoTextChanged, redo, nameKeys);
    cut = AddGridCommand(QStringLiteral("Cu&t"), ThemeIconOr("edit-cut", DrawnIcon::Cut), QKeySequence::Cut,
                         QStringLiteral("Copy the marked cells to the clipboard and empty them"), &CGridView::CutCells);
    copy = AddGridCommand(QStringLiteral("&Copy"), ThemeIconOr("edit-copy", DrawnIcon::Copy), QKeySequence::Copy,
                          QStringLiteral("Copy the marked cells to the clipboard"), &CGridView::CopyCells);
    paste = AddGridCommand(QStringLiteral("&Paste"), ThemeIconOr("edit-paste", DrawnIcon::Paste), QKeySequence::Paste,
                           QStringLiteral("Paste the clipboard into the grid from the top-left marked cell"),
                           &CGridView::PasteCells);
    selectAll = AddGridCommand(QStringLiteral("Select &All"), QIcon::fromTheme(QStringLiteral("edit-select-all")), QKeySequence::SelectAll,
                               QStringLiteral("Mark every cell of the grid"), &CGridView::selectAll);
    connect(&focus, &CMenuFocus::Followed, this, &CEditActions::FollowFocus);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CEditActions::UpdateEnabled);
    UpdateEnabled();
}

QAction* CEditActions::AddGridCommand(const QString& text, const QIcon& icon, QKeySequence::StandardKey key,
                                      const QString& prompt, void (CGridView::*command)())
{
    auto* action = new QAction(icon, text, this);
    action->setShortcut(key);
    action->setStatusTip(prompt);
    // m_grid is a QPointer, so a destroyed grid reads as null and the command is skipped.
    // UpdateEnabled still runs, because Cut or Paste can change what is possible next.
    connect(action, &QAction::triggered, this, [this, command] {
        if (m_grid != nullptr)
            (m_grid->*command)();
        UpdateEnabled();
    });
    m_window->addAction(action);
    return action;
}

QList<QKeySequence> CEditActions::KeysOf(const QList<QKeySequence>& own, QKeySequence::StandardKey standard)
{
    QList<QKeySequence> keys = own;
    // For example, own {Ctrl+Y, Ctrl+Shift+Z} and theme bindings {Ctrl+Shift+Z} give {Ctrl+Y,
    // Ctrl+Shift+Z}.
    for (const QKeySequence& key : QKeySequence::keyBindings(standard)) {
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

void CEditActions::AddTo(QMenu* menu) const
{
    menu->addAction(undo);
    menu->addAction(redo);
    menu->addSeparator();
    menu->addAction(cut);
    menu->addAction(copy);
    menu->addAction(paste);
    menu->addSeparator();
    menu->addAction(selectAll);
}

void CEditActions::FollowFocus(QWidget* now)
{
    CGridView* grid = GridOf(now);
    // Returning early for the same grid keeps MarkingChanged from being connected twice.
    if (grid == m_grid)
        return;
    if (m_grid != nullptr)
        m_grid->disconnect(this);
    m_grid = grid;
    if (grid != nullptr) {
        connect(grid, &CGridView::MarkingChanged, this, &CEditActions::UpdateEnabled);
    }
    UpdateEnabled();
}

void CEditActions::UpdateEnabled()
{
    // Without a grid, a model or any row, the four grid commands are all off. Undo and redo are
    // left to the stack.
    const bool hasCells = m_grid != nullptr && m_grid->model() != nullptr && m_grid->model()->rowCount() > 0;
    const bool canCopy = hasCells && m_grid->CanCopy();
    copy->setEnabled(canCopy);
    cut->setEnabled(canCopy && m_grid->CanCut());
    paste->setEnabled(hasCells && m_grid->CanPaste());
    selectAll->setEnabled(hasCells);
}
