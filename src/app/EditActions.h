#pragma once

#include <QObject>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>

class CGridView;
class CMenuFocus;
class QAction;
class QMenu;
class QUndoStack;
class QWidget;

// The Edit commands: undo and redo of the configuration's changes, and the system clipboard and
// Select All for the grid that has the focus, or had it before a menu opened (by key or mouse).
class CEditActions : public QObject {
    Q_OBJECT
public:
    CEditActions(QUndoStack& stack, CMenuFocus& focus, QWidget* window);

    void AddTo(QMenu* menu) const;
    // These keys and the theme's for the command, each once; the menu shows the first. Themes
    // differ: a plain X session gives Redo only Ctrl+Shift+Z and Save As no key at all.
    static QList<QKeySequence> KeysOf(const QList<QKeySequence>& own, QKeySequence::StandardKey standard);

    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* selectAll = nullptr;

private:
    QAction* AddGridCommand(const QString& text, const QIcon& icon, QKeySequence::StandardKey key,
                            const QString& prompt, void (CGridView::*command)());
    void FollowFocus(QWidget* now);
    void UpdateEnabled();

    QWidget* m_window;
    QPointer<CGridView> m_grid;
};
