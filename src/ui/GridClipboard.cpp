/*
 * Converts grid cells to and from tab-separated clipboard text. FromText gives back what ToText
 * wrote as long as no cell holds a tab, a line end or surrounding quotes.
 */
#include "GridClipboard.h"

namespace {

QString Unquoted(const QString& cell)
{
    // Example: "a""b" (with its outer quotes) becomes a"b, because the outer quotes are dropped
    // and doubled quotes are halved. A lone quote character is kept as it is.
    if (cell.size() >= 2 && cell.startsWith('"') && cell.endsWith('"'))
        return cell.mid(1, cell.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return cell;
}

} // namespace

QString GridClipboard::ToText(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows)
        text += row.join('\t') + '\n';
    return text;
}

QList<QStringList> GridClipboard::FromText(const QString& text)
{
    // The text is copied first because replace works in place and the parameter is const.
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> rows;
    for (const QString& line : lines) {
        QStringList cells;
        for (const QString& cell : line.split('\t'))
            cells << Unquoted(cell);
        rows << cells;
    }
    return rows;
}

bool GridClipboard::HoldsCells(const QString& text)
{
    return text.contains('\t') || text.contains('\n') || text.contains('\r');
}
