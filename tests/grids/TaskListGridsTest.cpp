/*
 * Builds a device with three signals on two CAN identifiers and checks what the CAN-ID grid and
 * the task-list grid show for it. It also checks how hiding a column and rebuilding change them,
 * and that a missing device or an empty signal list gives no rows. The fixture gives each grid its
 * column setup by pointer, so a later ApplyColumnSetup sees changes made to that setup.
 */
#include "GridCanId.h"
#include "GridTaskList.h"
#include "GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TaskListGridsTest : public ::testing::Test, public CGridFixture {
protected:
    TaskListGridsTest() : canIdGrid(&canIdSetup), taskGrid(&taskListSetup)
    {
        // Two signals on 0x120 at bits 0 and 16, one on 0x100 at bit 0.
        AddSignal("A", 0x120, 0).SetSlot(4);
        AddSignal("B", 0x120, 16);
        AddSignal("C", 0x100, 0).SetScaleMode(1);
        // Recalculate runs before the grids get the device, so the frames and tasks they read
        // already reflect the three signals.
        Device().Recalculate();
        canIdGrid.SetDevice(&Device());
        taskGrid.SetDevice(&Device());
    }

    static QString Text(const CGridModel& grid, int row, int column)
    {
        return grid.data(grid.index(row, column), Qt::DisplayRole).toString();
    }
    // Each row's cells are joined by spaces and the rows by '|', e.g. "256 2|288 4" for the ID and
    // byte columns.
    QString Rows(const CGridModel& grid) const
    {
        QStringList rows;
        for (int row = 0; row < grid.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < grid.columnCount(); ++column)
                cells << Text(grid, row, column);
            rows << cells.join(' ');
        }
        return rows.join('|');
    }

    CGridCanId canIdGrid;
    CGridTaskList taskGrid;
};

TEST_F(TaskListGridsTest, FramesAndTasksInSetupOrder)
{
    EXPECT_EQ(canIdGrid.CornerText(), "ID");
    EXPECT_EQ(taskGrid.CornerText(), "Task");
    EXPECT_EQ(canIdGrid.rowCount(), 2);
    // IDs show in decimal, and 0x100 (256) comes first although its signal was added last; 0x120
    // holds the signals at bits 0 and 16 and is expected to show 4 bytes.
    EXPECT_EQ(Text(canIdGrid, 0, 0), "256");
    EXPECT_EQ(Text(canIdGrid, 0, 1), "2");
    EXPECT_EQ(Text(canIdGrid, 1, 0), "288");
    EXPECT_EQ(Text(canIdGrid, 1, 1), "4");
    EXPECT_TRUE(Text(canIdGrid, 0, 2).startsWith("MSB - 00000000"));
    EXPECT_TRUE(Text(canIdGrid, 0, 2).endsWith("11111111 11111111 - LSB"));
    // Word-Index, Data-Bytes, Adress, Mode, Can-Index, CAN-ID, CAN-Offset, CAN-Transmit.
    EXPECT_EQ(Rows(taskGrid), "5 2 4 0 2 288 0 0|1 2 0 0 2 288 16 0|1 2 0 1 1 256 0 1");
    EXPECT_EQ(taskGrid.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Mode");
    EXPECT_FALSE(taskGrid.flags(taskGrid.index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(TaskListGridsTest, HidingDataKeepsIdAndBytes)
{
    canIdSetup.SetShown(CanIdColumn::kData, false);
    canIdGrid.ApplyColumnSetup();
    EXPECT_EQ(canIdGrid.columnCount(), 2);
    EXPECT_EQ(Rows(canIdGrid), "256 2|288 4");
}

TEST_F(TaskListGridsTest, UpdateGridShowsTheChangedList)
{
    // SignalAt(2) is C, so moving it to 0x130 leaves 288 and 304 as the rows once the update
    // command rebuilds the grid.
    SignalAt(2).SetCanId(0x130);
    Device().Recalculate();
    canIdGrid.MenuCommand(CTaskListGrid::kUpdateGrid, {});
    EXPECT_EQ(Text(canIdGrid, 0, 0), "288");
    EXPECT_EQ(Text(canIdGrid, 1, 0), "304");
}

TEST_F(TaskListGridsTest, NoDeviceOrNoSignalsGiveEmptyGrids)
{
    canIdGrid.SetDevice(nullptr);
    EXPECT_EQ(canIdGrid.rowCount(), 0);
    Device().Signals().Clear();
    Device().Recalculate();
    taskGrid.Rebuild();
    EXPECT_EQ(taskGrid.rowCount(), 0);
}

} // namespace
