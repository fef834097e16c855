/*
 * Paints a small set of toolbar icons with QPainter instead of loading image files. DrawnIconOf
 * creates a transparent 64 by 64 pixmap, turns on antialiasing and dispatches on the DrawnIcon
 * value to one drawing routine. Every routine works in that 0 to 64 coordinate space and shares
 * the blue and gold colours and a round-capped pen helper. ThemeIconOr prefers the desktop theme's
 * icon of the given name and falls back to the drawn one.
 */
#include "DrawnIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every coordinate below assumes this side length; a different size would need the painter scaled
// to match.
constexpr int kSide = 64;
const QColor kBlue(0x1f, 0x4e, 0x79);
const QColor kGold(0xf2, 0xc1, 0x4e);

QPen Pen(const QColor& color, qreal width)
{
    // Round caps and joins keep the thick strokes from ending in hard corners at this small size.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A module on its bus: the blue square, three frames on the two gold lines, and the Z.
void DrawProgram(QPainter& painter)
{
    // The base square has no outline, so its rounded edge is only the fill.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    painter.setPen(Pen(kGold, 3));
    painter.drawLine(QLineF(10, 46, 54, 46));
    painter.drawLine(QLineF(10, 52, 54, 52));
    painter.setPen(Pen(kGold, 2));
    for (const qreal x : {20.0, 32.0, 44.0})
        painter.drawLine(QLineF(x, 46, x, 40));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const qreal x : {15.0, 27.0, 39.0})
        painter.drawRoundedRect(QRectF(x, 33, 10, 7), 1, 1);
    // The path has three segments: a top bar, a diagonal from the top right to the bottom left,
    // and a bottom bar.
    QPainterPath zed;
    zed.moveTo(20, 11);
    zed.lineTo(44, 11);
    zed.lineTo(20, 27);
    zed.lineTo(44, 27);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Pen(Qt::white, 4.5));
    painter.drawPath(zed);
}

void DrawCut(QPainter& painter)
{
    painter.setPen(Pen(kBlue, 5));
    painter.drawLine(QLineF(20, 6, 42, 42));
    painter.drawLine(QLineF(44, 6, 22, 42));
    // The brush is never set here, and each icon gets a fresh painter whose default is no brush,
    // so the circles are drawn as outlines.
    painter.drawEllipse(QPointF(18, 50), 8, 8);
    painter.drawEllipse(QPointF(46, 50), 8, 8);
}

void DrawSheet(QPainter& painter, const QRectF& sheet)
{
    painter.setPen(Pen(kBlue, 4));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    // Lines run every 8 units, starting 10 below the top and stopping before 6 above the bottom: a
    // 40-high sheet at y 6 gets lines at 16, 24 and 32.
    for (qreal y = sheet.top() + 10; y < sheet.bottom() - 6; y += 8)
        painter.drawLine(QLineF(sheet.left() + 7, y, sheet.right() - 7, y));
}

void DrawCopy(QPainter& painter)
{
    DrawSheet(painter, QRectF(8, 6, 32, 40));
    // The second sheet is drawn after the first, so it covers the first sheet's lower right part.
    DrawSheet(painter, QRectF(24, 18, 32, 40));
}

void DrawPaste(QPainter& painter)
{
    painter.setPen(Pen(kBlue, 4));
    painter.setBrush(kGold);
    painter.drawRoundedRect(QRectF(8, 10, 40, 48), 4, 4);
    painter.setBrush(kBlue);
    painter.drawRect(QRectF(20, 5, 16, 9));
    // The sheet is painted last, so it lies over the board's right edge.
    DrawSheet(painter, QRectF(28, 24, 30, 36));
}

void DrawPrint(QPainter& painter)
{
    DrawSheet(painter, QRectF(18, 4, 28, 24));
    painter.setPen(Pen(kBlue, 4));
    painter.setBrush(QColor(0xd0, 0xd8, 0xe0));
    painter.drawRoundedRect(QRectF(6, 26, 52, 22), 4, 4);
    // The lower sheet is drawn after the body, so it covers the body's bottom part.
    DrawSheet(painter, QRectF(18, 40, 28, 20));
}

} // namespace

QIcon DrawnIconOf(DrawnIcon kind)
{
    QPixmap pixmap(kSide, kSide);
    // The pixmap is filled with transparency because a new QPixmap's contents are undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case DrawnIcon::Program:
        DrawProgram(painter);
        break;
    case DrawnIcon::Cut:
        DrawCut(painter);
        break;
    case DrawnIcon::Copy:
        DrawCopy(painter);
        break;
    case DrawnIcon::Paste:
        DrawPaste(painter);
        break;
    case DrawnIcon::Print:
        DrawPrint(painter);
        break;
    }
    // The painter is ended before the pixmap is turned into the icon, so every stroke is finished
    // by then.
    painter.end();
    return QIcon(pixmap);
}

QIcon ThemeIconOr(const char* themeName, DrawnIcon fallback)
{
    const QString name = QString::fromLatin1(themeName);
    // The name is read as Latin-1; when the current theme has no icon of that name, the drawn icon
    // is used.
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : DrawnIconOf(fallback);
}
