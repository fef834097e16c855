/*
 * Sets the keyboard-focus-change attribute on each dialog window as it is shown, then passes every
 * event on unchanged.
 */
#include "DialogFocusFrame.h"

#include <QEvent>
#include <QWidget>

bool CDialogFocusFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Dialog)
            widget->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    return QObject::eventFilter(watched, event);
}
