#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Cells as spreadsheets exchange them on the clipboard: a tab between cells, a line end
// after each row.
namespace GridClipboard {

QString ToText(const QList<QStringList>& rows);
// Tab- or line-separated text; a trailing line end adds no row, "\r\n" counts as one line end,
// and a cell a spreadsheet put in quotes loses them.
QList<QStringList> FromText(const QString& text);
// Text with a tab or a line end holds cells for the grid, never text for one cell's editor.
bool HoldsCells(const QString& text);

} // namespace GridClipboard
