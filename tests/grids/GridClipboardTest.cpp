/*
 * Checks that spreadsheet clipboard text becomes rows of cells: tabs split cells, LF or CRLF ends
 * a row, quoted cells undo doubled quotes, and empty text gives no rows.
 */
#include "GridClipboard.h"

#include <gtest/gtest.h>

TEST(GridClipboard, TextRoundTripsWithSpreadsheets)
{
    struct Case {
        QString text;
        QList<QStringList> rows;
    } const cases[] = {
        {"a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"T1\nT2\nT3", {{"T1"}, {"T2"}, {"T3"}}},
        {"\"x \"\"y\"\"\"\t\n", {{"x \"y\"", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(GridClipboard::FromText(c.text), c.rows);
    }
    EXPECT_EQ(GridClipboard::ToText({{"a", ""}, {"", "d"}}), "a\t\n\td\n");
}
