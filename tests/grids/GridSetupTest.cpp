/*
 * Tests CGridSetup, the grid whose rows are the columns of another grid's setup, each showing that
 * column's label, width, position and a shown check box. The fixture builds the setup grid's own
 * columns into columns and a three-column setup into edited, then applies it, so row n shows
 * column n of edited. Checking and pasting change edited directly, and positions are renumbered
 * over the shown columns only.
 */
#include "GridSetup.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

class GridSetupTest : public ::testing::Test, public CGridFixture {
protected:
    GridSetupTest() : grid(&columns, &edited)
    {
        CGridSetup::DefineColumns(columns);
        edited.AddColumn(CGridColumnSetup::kDataColumn, 1, "On", 50, false);
        edited.AddColumn(CGridColumnSetup::kDataColumn, 2, "Name", 120, true);
        edited.AddColumn(CGridColumnSetup::kDataColumn, 3, "Desc-", 150, false);
        // This locks the first column, On, whose check box then refuses to be cleared, as row 0
        // shows below.
        edited.SetLocked(1, true);
        // Renumber gives the three shown columns the positions 0, 1 and 2 before the grid reads
        // them.
        edited.Renumber();
        grid.ApplyColumnSetup();
    }

    QModelIndex Cell(int row, uint32_t id) const { return grid.index(row, PositionOf(columns, id)); }
    QString Text(int row, uint32_t id) const { return grid.data(Cell(row, id), Qt::DisplayRole).toString(); }
    bool Check(int row, bool on)
    {
        return grid.setData(Cell(row, CGridSetup::kOn), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    CGridColumnSetup columns;
    CGridColumnSetup edited;
    CGridSetup grid;
};

TEST_F(GridSetupTest, OneRowPerColumnWithLabelWidthAndPosition)
{
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.CornerText(), "Column");
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Label");
    EXPECT_EQ(Text(2, CGridSetup::kLabel), "Desc-");
    EXPECT_EQ(Text(2, CGridSetup::kWidth), "150");
    EXPECT_EQ(Text(2, CGridSetup::kPosition), "2");
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString(), "Spalte Ein/Aus");
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), "Rechte Maustaste öffnet Menü");
    EXPECT_FALSE(grid.flags(Cell(0, CGridSetup::kWidth)) & Qt::ItemIsEditable);
}

TEST_F(GridSetupTest, HidingRenumbersAndLockedColumnsRefuse)
{
    EXPECT_TRUE(Check(1, false));
    EXPECT_EQ(edited.Column(1).shown, 0);
    // With Name hidden, Desc- moves from position 2 to 1.
    EXPECT_EQ(Text(2, CGridSetup::kPosition), "1");
    EXPECT_EQ(edited.ShownCount(), 2u);

    // The locked row refuses, stays shown and is told once through the prompt.
    EXPECT_FALSE(Check(0, false));
    EXPECT_EQ(edited.Column(0).shown, 1);
    ASSERT_EQ(platform.prompt.Shown().size(), 1u);
    EXPECT_EQ(platform.prompt.Shown()[0], "Disable für Spalte gesperrt!");
}

TEST_F(GridSetupTest, PasteSwitchesMarkedColumnsAndTellsARefusalOnce)
{
    EXPECT_TRUE(Check(2, false));
    grid.CellsCommand(CGridSetup::kCopyCell, Cell(2, CGridSetup::kOn), {});
    // Only the marked On cell takes the copied "off" value. The marked Label cell is in another
    // column and keeps "Name".
    grid.CellsCommand(CGridSetup::kPasteCell, Cell(1, CGridSetup::kOn),
                      {Cell(1, CGridSetup::kOn), Cell(1, CGridSetup::kLabel)});
    EXPECT_EQ(edited.Column(1).shown, 0);
    EXPECT_EQ(edited.Column(1).label, "Name");
    // Copying "off" to the whole column hides all but the locked column, with one message.
    grid.CellsCommand(CGridSetup::kCopyToColumn, Cell(2, CGridSetup::kOn), {});
    EXPECT_EQ(edited.Column(0).shown, 1);
    EXPECT_EQ(edited.Renumber(), 1u);
    EXPECT_EQ(platform.prompt.Shown().size(), 1u);
}

} // namespace
