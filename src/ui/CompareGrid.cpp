/*
 * A table model listing ZelDifference entries in four columns: where, field, configuration and
 * module. SetDifferences replaces all rows between BeginRebuild and EndRebuild and gives each row
 * its position in the given list, which sort uses to break ties. sort reorders rows between the
 * layout signals, and the copy command puts the chosen rows, under a heading line, on the
 * clipboard as tab-separated text.
 */
#include "CompareGrid.h"

#include <QApplication>
#include <QClipboard>

#include <algorithm>

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Any column other than kWhere, kField and kConfiguration gives the module text.
const std::string& Cell(const ZelDifference& difference, int column)
{
    switch (column) {
    case CCompareGrid::kWhere:
        return difference.where;
    case CCompareGrid::kField:
        return difference.field;
    case CCompareGrid::kConfiguration:
        return difference.configuration;
    default:
        return difference.module;
    }
}

} // namespace

CCompareGrid::CCompareGrid(QObject* parent) : CGridModel(parent)
{
    BeginRebuild();
    EndRebuild();
}

void CCompareGrid::SetDifferences(std::vector<ZelDifference> differences)
{
    BeginRebuild();
    m_rows.clear();
    for (ZelDifference& difference : differences)
        m_rows.push_back({std::move(difference), static_cast<int>(m_rows.size())});
    EndRebuild();
}

void CCompareGrid::sort(int column, Qt::SortOrder order)
{
    const auto before = [column](const Row& a, const Row& b) {
        // The Where column sorts by the signal member, not by the shown text; equal signals fall
        // back to the list position.
        if (column == kWhere && a.difference.signal != b.difference.signal)
            return a.difference.signal < b.difference.signal;
        if (column != kWhere) {
            // Texts are compared by the user's locale, as QString::localeAwareCompare does.
            const int byText = Text(Cell(a.difference, column)).localeAwareCompare(Text(Cell(b.difference, column)));
            if (byText != 0)
                return byText < 0;
        }
        return a.order < b.order;
    };
    // The layout signals let attached views keep up with the moved rows without a full reset.
    Q_EMIT layoutAboutToBeChanged();
    if (order == Qt::AscendingOrder)
        std::sort(m_rows.begin(), m_rows.end(), before);
    else
        std::sort(m_rows.begin(), m_rows.end(), [&before](const Row& a, const Row& b) { return before(b, a); });
    Q_EMIT layoutChanged();
}

QString CCompareGrid::RowsText(const QList<int>& rows) const
{
    QStringList lines;
    QStringList headings;
    for (int column = 0; column < kColumnCount; ++column)
        headings << ColumnHeading(column);
    lines << headings.join(QLatin1Char('\t'));
    for (const int row : rows) {
        QStringList cells;
        for (int column = 0; column < kColumnCount; ++column)
            cells << CellText(row, column);
        lines << cells.join(QLatin1Char('\t'));
    }
    // The first line holds the headings and every line ends in a newline: two rows give three
    // lines.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QList<GridMenuItem> CCompareGrid::MenuItems() const
{
    return {{kCopyCommand, QStringLiteral("Copy")}};
}

// Copies the rows of the marked cells, or every row when nothing is marked.
void CCompareGrid::CellsCommand(int command, const QModelIndex&, const QModelIndexList& marked)
{
    if (command != kCopyCommand)
        return;
    QList<int> rows;
    for (const QModelIndex& cell : marked)
        rows << cell.row();
    if (rows.isEmpty()) {
        for (int row = 0; row < Rows(); ++row)
            rows << row;
    }
    // Several marked cells in one row copy that row once, and rows come out in display order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QApplication::clipboard()->setText(RowsText(rows));
}

int CCompareGrid::ColumnWidth(int column) const
{
    return column == kField ? 190 : column == kWhere ? 150 : 230;
}

int CCompareGrid::Rows() const
{
    return static_cast<int>(m_rows.size());
}

void CCompareGrid::Forget()
{
    m_rows.clear();
}

QString CCompareGrid::CellText(int row, int column) const
{
    // row must lie in 0 to Rows() - 1; it is not checked here.
    return Text(Cell(m_rows[static_cast<std::size_t>(row)].difference, column));
}

QString CCompareGrid::ColumnHeading(int column) const
{
    static const char* const headings[] = {"Where", "Field", "Configuration", "Module"};
    // column must lie in 0 to 3, the four headings.
    return QString::fromLatin1(headings[column]);
}

QString CCompareGrid::RowHeading(int row) const
{
    // Row headings count from 1.
    return QString::number(row + 1);
}
