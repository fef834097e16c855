#include "MenuFocus.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

CMenuFocus::CMenuFocus(QMainWindow& window) : QObject(&window), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void CMenuFocus::WatchMenus()
{
    for (QMenu* menu : m_window.menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // Another menu of the bar may open right after (arrow keys, a click on the next title):
        // look once the events of the closing have run.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, &CMenuFocus::GiveBackIfNoMenuOpen);
        });
    }
}

bool CMenuFocus::IsMenu(const QWidget* widget)
{
    return qobject_cast<const QMenuBar*>(widget) != nullptr || qobject_cast<const QMenu*>(widget) != nullptr;
}

void CMenuFocus::FocusChanged(QWidget* now)
{
    if (now == nullptr || now->window() != &m_window || IsMenu(now) || now == m_last)
        return;
    m_last = now;
    Q_EMIT Followed(now);
}

void CMenuFocus::GiveBackIfNoMenuOpen()
{
    if (QApplication::activePopupWidget() != nullptr || QApplication::focusWidget() != m_window.menuBar())
        return;
    if (m_last != nullptr && m_last->isVisible() && m_last->isEnabled())
        m_last->setFocus(Qt::MenuBarFocusReason);
    else
        m_window.menuBar()->clearFocus();
}
