/*
 * Turns a list of refusals into one message. Grouped gathers them by column heading plus reason,
 * in the order each group first appears, with each row label once and a count of the values.
 * GroupLine makes one line of each group, with the rows merged into runs by JoinedRuns and cut
 * after 12 places. RefusalMessage puts a count line first, lists groups up to maxLines and sums
 * the values of the groups it leaves out.
 */
#include "RefusalMessage.h"

#include <QStringList>

#include <algorithm>

namespace {

// A line shows at most 12 places; the rest become "… (n more)".
constexpr int kMaxPlacesPerLine = 12;

struct RefusalGroup {
    QString what;
    QStringList rows; // each once
    // Counts every refusal of the group, those without a row or with a repeated row too, so it can
    // exceed the number of rows.
    qsizetype values = 0;
};

// Runs of consecutive row numbers as "3-7"; labels that are not numbers as they are.
QStringList JoinedRuns(const QStringList& rows)
{
    QStringList places;
    for (int i = 0; i < rows.size();) {
        bool isNumber = false;
        const int first = rows[i].toInt(&isNumber);
        int j = i + 1;
        // The run goes on while each next label is the first number plus its distance:
        // "3","4","5","9" gives "3-5" and "9". Unsorted labels only join where they happen to
        // follow each other.
        while (isNumber && j < rows.size() && rows[j] == QString::number(first + (j - i)))
            ++j;
        places << (j - i > 1 ? QStringLiteral("%1-%2").arg(rows[i], rows[j - 1]) : rows[i]);
        i = j;
    }
    return places;
}

QString GroupLine(const RefusalGroup& group)
{
    QStringList places = JoinedRuns(group.rows);
    if (places.size() > kMaxPlacesPerLine) {
        const qsizetype left = places.size() - kMaxPlacesPerLine;
        places = places.mid(0, kMaxPlacesPerLine);
        places << QStringLiteral("… (%1 more)").arg(left);
    }
    // A group whose refusals all lack a row label is shown as its heading and reason alone.
    if (places.isEmpty())
        return group.what;
    // "row" or "rows" by the number of distinct rows, not of places, so one run "3-5" reads
    // "rows".
    const QString rows = group.rows.size() == 1 ? QStringLiteral("row ") : QStringLiteral("rows ");
    return group.what + QStringLiteral(": ") + rows + places.join(QStringLiteral(", "));
}

QList<RefusalGroup> Grouped(const QList<GridRefusal>& refusals)
{
    QList<RefusalGroup> groups;
    for (const GridRefusal& refusal : refusals) {
        // With no column heading the reason stands alone.
        const QString what = refusal.column.isEmpty() ? refusal.reason : refusal.column + ' ' + refusal.reason;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&what](const RefusalGroup& g) { return g.what == what; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {what, {}, 0});
        if (!refusal.row.isEmpty() && !group->rows.contains(refusal.row))
            group->rows << refusal.row;
        ++group->values;
    }
    return groups;
}

} // namespace

QString RefusalMessage(const QList<GridRefusal>& refusals, int maxLines)
{
    const QList<RefusalGroup> groups = Grouped(refusals);
    QStringList lines;
    lines << (refusals.size() == 1 ? QStringLiteral("1 value refused:")
                                   : QStringLiteral("%1 values refused:").arg(refusals.size()));
    qsizetype unlisted = 0;
    for (const RefusalGroup& group : groups) {
        // The count line is counted too, so with maxLines 20 exactly 20 group lines can be listed.
        if (lines.size() > maxLines)
            unlisted += group.values;
        else
            lines << GroupLine(group);
    }
    if (unlisted > 0)
        lines << QStringLiteral("… and %1 more").arg(unlisted);
    return lines.join('\n');
}
