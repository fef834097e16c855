/*
 * Builds print HTML straight from the grids' item models. After a heading, each non-null model
 * becomes a titled table: its first row holds the horizontal headers and the first cell of every
 * row holds that row's vertical header.
 */
#include "GridPrint.h"

#include <QAbstractItemModel>

namespace {

QString Cell(const char* tag, const QString& text)
{
    // Escaping makes "<" or "&" in a cell print literally instead of being read as markup.
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), text.toHtmlEscaped());
}

QString CellText(const QModelIndex& index)
{
    // Any cell with a check state prints as 1 or 0 instead of its display text. A partially
    // checked box also prints 0.
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid())
        return check.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    return index.data(Qt::DisplayRole).toString();
}

QString Table(const QAbstractItemModel& model)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    // This is the empty corner cell above the column of row headings.
    html += Cell("th", QString());
    for (int column = 0; column < model.columnCount(); ++column)
        html += Cell("th", model.headerData(column, Qt::Horizontal).toString());
    html += QStringLiteral("</tr>");
    for (int row = 0; row < model.rowCount(); ++row) {
        html += QStringLiteral("<tr>") + Cell("th", model.headerData(row, Qt::Vertical).toString());
        for (int column = 0; column < model.columnCount(); ++column)
            html += Cell("td", CellText(model.index(row, column)));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

} // namespace

QString PrintedGridsHtml(const QString& heading, const QList<PrintedGrid>& grids)
{
    QString html = QStringLiteral("<html><body>") + Cell("h2", heading);
    for (const PrintedGrid& grid : grids) {
        if (grid.model == nullptr)
            continue;
        html += Cell("h3", grid.title) + Table(*grid.model);
    }
    return html + QStringLiteral("</body></html>");
}
