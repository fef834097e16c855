#pragma once

#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;

// The window's widget that had the focus before a menu took it. The menu bar keeps the focus
// after Escape or a mouse click ends its keyboard mode, and a grid would then stay deaf to its
// arrow keys: once no menu is open any more, the focus goes back.
class CMenuFocus : public QObject {
    Q_OBJECT
public:
    explicit CMenuFocus(QMainWindow& window);
    // Once the menu bar has all its menus.
    void WatchMenus();

    // The last widget outside the menus that had the focus, or null.
    QWidget* LastFocus() const { return m_last; }
    static bool IsMenu(const QWidget* widget);

Q_SIGNALS:
    // The focus went to another widget of the window (menus do not count).
    void Followed(QWidget* widget);

private:
    void FocusChanged(QWidget* now);
    void GiveBackIfNoMenuOpen();

    QMainWindow& m_window;
    QPointer<QWidget> m_last;
};
