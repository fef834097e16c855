/*
 * Tests RefusalMessage, which condenses a list of refused values into one message. The first line
 * counts all refusals. Then each column and reason pair, in the order first met, gets one line
 * listing its rows, with consecutive rows joined into runs such as 3-4. A refusal without a row
 * names only the column and the reason, and one without a column names only the reason. Both the
 * rows per line and the number of lines are capped, so the message fits on a screen.
 */
#include "RefusalMessage.h"

#include <gtest/gtest.h>

namespace {

// The same refusal on rows first..last.
QList<GridRefusal> OnRows(int first, int last, const QString& column, const QString& reason)
{
    QList<GridRefusal> refusals;
    for (int row = first; row <= last; ++row)
        refusals.append({QString::number(row), column, reason});
    return refusals;
}

} // namespace

TEST(RefusalMessage, GroupsByColumnAndReasonAndStaysAScreenful)
{
    // A whole-grid paste one column off: the unit's "V" in every Can-ID cell.
    QList<GridRefusal> manyReasons;
    // Sixty distinct reasons make sixty groups. The message lists the first 20 and ends with "…
    // and 40 more", which makes 22 lines with the count line.
    for (int row = 1; row <= 60; ++row)
        manyReasons.append({QString::number(row), "Can-ID", QString::number(4000 + row) + " above 2047"});
    QList<GridRefusal> scattered;
    // The odd rows 1 to 39 give twenty rows with no runs. Twelve are listed, and the other eight
    // are only counted.
    for (int row = 1; row <= 40; row += 2)
        scattered.append({QString::number(row), "Desc-", "longer than 40 characters"});

    struct Case {
        const char* name;
        QList<GridRefusal> refusals;
        QString message;
    } const cases[] = {
        {"one", {{"5", "Can-ID", "4000 above 2047"}}, "1 value refused:\nCan-ID 4000 above 2047: row 5"},
        {"identical values once, consecutive rows as a run",
         OnRows(1, 96, "Can-ID", "V not a number"),
         "96 values refused:\nCan-ID V not a number: rows 1-96"},
        {"one line per column and reason, in the order met",
         OnRows(3, 4, "Can-Offset", "17 not offered") + OnRows(1, 1, "Unit", "read-only")
             + OnRows(6, 6, "Can-Offset", "17 not offered") + OnRows(7, 8, {}, "outside the grid"),
         "6 values refused:\nCan-Offset 17 not offered: rows 3-4, 6\nUnit read-only: row 1\n"
         "outside the grid: rows 7-8"},
        {"a field named by its row heading alone",
         {{{}, "CanBaudrate", "123 not offered"}},
         "1 value refused:\nCanBaudrate 123 not offered"},
        {"many rows on one line are cut", scattered,
         "20 values refused:\nDesc- longer than 40 characters: rows 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, "
         "… (8 more)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalMessage(c.refusals).toStdString(), c.message.toStdString());
    }

    const QStringList lines = RefusalMessage(manyReasons).split('\n');
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.first(), "60 values refused:");
    EXPECT_EQ(lines[20], "Can-ID 4020 above 2047: row 20");
    EXPECT_EQ(lines.last(), "… and 40 more");
}
