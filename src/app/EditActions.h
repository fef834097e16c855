#pragma once

#include <QObject>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>

class CGridView;
class QAction;
class QMenu;
class QUndoStack;
class QWidget;

// The Edit commands: undo and redo of the configuration's changes, and the system clipboard and
// Select All for the grid that has the focus (or had it last, while a menu or button is used).
class CEditActions : public QObject {
    Q_OBJECT
public:
    CEditActions(QUndoStack& stack, QWidget* window);

    void AddTo(QMenu* menu) const;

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
