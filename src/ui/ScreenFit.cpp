/*
 * Within caps a wanted size at the screen's available area less the window frame. Fit applies that
 * to a window, not below its minimum size, and then moves its frame inside the area. The event
 * filter runs Fit on each top-level window or dialog as it is shown. Without a screen the area is
 * empty and both leave the window alone.
 */
#include "ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The window frame's share; before the first show the window manager has not told it yet.
QSize FrameExtra(const QWidget& window)
{
    return window.frameGeometry().size() - window.geometry().size();
}

QRect AvailableArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

int ClampedStart(int start, int length, int areaStart, int areaLength)
{
    // For example a frame at 1800, 400 wide, on an area 0..1920 moves to 1520; a frame wider than
    // the area starts at the area's start, keeping its top-left visible.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QSize CScreenFit::Within(const QWidget& window, QSize wanted)
{
    const QRect area = AvailableArea(window);
    if (area.isEmpty())
        return wanted;
    return wanted.boundedTo(area.size() - FrameExtra(window));
}

void CScreenFit::Fit(QWidget& window)
{
    const QRect area = AvailableArea(window);
    // Maximized and full-screen windows are left as they are.
    if (area.isEmpty() || window.isMaximized() || window.isFullScreen())
        return;
    // The minimum size can keep the window larger than the area; the clamp below then puts its
    // top-left at the area's corner.
    const QSize size = Within(window, window.size()).expandedTo(window.minimumSize());
    if (size != window.size())
        window.resize(size);
    // Read after the resize, so the clamp uses the new size.
    const QRect frame = window.frameGeometry();
    const QPoint inside(ClampedStart(frame.x(), frame.width(), area.x(), area.width()),
                        ClampedStart(frame.y(), frame.height(), area.y(), area.height()));
    if (inside != frame.topLeft())
        window.move(inside);
}

bool CScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
            Fit(*widget);
    }
    // The event is never consumed; it goes on to the window.
    return QObject::eventFilter(watched, event);
}
