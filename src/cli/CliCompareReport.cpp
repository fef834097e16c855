/*
 * Presents differences between two sides as an aligned text table or a JSON document. The column
 * headings and JSON keys of the two compared sides come from DifferenceSides, and the summary line
 * comes from DifferenceSummary.
 */
#include "CliCompareReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>

namespace {

using Cells = std::array<QString, 4>;

Cells CellsOf(const ZelDifference& difference)
{
    return {QString::fromStdString(difference.where), QString::fromStdString(difference.field),
            QString::fromStdString(difference.configuration), QString::fromStdString(difference.module)};
}

} // namespace

std::string DifferencesTable(const std::vector<ZelDifference>& differences, const DifferenceSides& sides)
{
    // With no differences there is no table, so DifferencesText holds only the summary line.
    if (differences.empty())
        return {};
    std::vector<Cells> rows{{"Where", "Field", sides.heading[0], sides.heading[1]}};
    for (const ZelDifference& difference : differences)
        rows.push_back(CellsOf(difference));
    // Each column is as wide as its longest cell, heading included.
    std::array<qsizetype, 4> widths{};
    for (const Cells& row : rows) {
        for (std::size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    QString text;
    for (const Cells& row : rows) {
        QString line;
        for (std::size_t column = 0; column < widths.size(); ++column)
            line += row[column].leftJustified(widths[column] + 2);
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text.toStdString();
}

QJsonArray DifferenceList(const std::vector<ZelDifference>& differences, const DifferenceSides& sides)
{
    QJsonArray list;
    for (const ZelDifference& difference : differences) {
        const Cells cells = CellsOf(difference);
        // The record's signal number goes in as an int next to the same four cells the table
        // shows.
        list.append(QJsonObject{{"signal", static_cast<int>(difference.signal)},
                                {"where", cells[0]},
                                {"field", cells[1]},
                                {sides.key[0], cells[2]},
                                {sides.key[1], cells[3]}});
    }
    return list;
}

std::string DifferencesText(const std::vector<ZelDifference>& differences)
{
    return DifferencesTable(differences, DifferenceSides{}) + DifferenceSummary(differences) + "\n";
}

std::string DifferencesJson(const std::vector<ZelDifference>& differences)
{
    // equal is true exactly when the list is empty, so it never disagrees with differences.
    const QJsonObject root{{"equal", differences.empty()},
                           {"summary", QString::fromStdString(DifferenceSummary(differences))},
                           {"differences", DifferenceList(differences, DifferenceSides{})}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}
