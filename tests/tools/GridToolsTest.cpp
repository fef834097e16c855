/*
 * Tests CGridColumnSetup: a grid's row heading and up to 100 data columns, with locked and shown
 * flags, widths and positions. The setup is saved to and loaded from an options-file section named
 * after the grid. The fixture gives each test a fresh platform and a temporary folder with one
 * options file path, which WriteOptions fills. Setters take column ids, Column takes a 0-based
 * index, and Find and the FindBy lookups answer a 1-based index, with 0 for a column not found.
 */
#include "GridTools.h"
#include "ReportFile.h"
#include "TempFolder.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

namespace {

class GridToolsTest : public ::testing::Test {
protected:
    // Three columns, the first locked, all shown.
    static CGridColumnSetup ThreeColumns()
    {
        // Ids 1, 2 and 9 land at indexes 0, 1 and 2. Renumber comes last, so positions are
        // assigned after the locked flag is set.
        CGridColumnSetup setup;
        setup.SetGridName("GRID_TEST");
        setup.AddColumn(CGridColumnSetup::kDataColumn, 1, "On", 50, false);
        setup.AddColumn(CGridColumnSetup::kDataColumn, 2, "Name", 120, true);
        setup.AddColumn(CGridColumnSetup::kDataColumn, 9, "Bitlength", 80, true);
        setup.SetLocked(1, true);
        setup.Renumber();
        return setup;
    }

    std::string WriteOptions(const std::string& content)
    {
        CTempFolder::WriteFile(m_path, content);
        return m_path;
    }

    CTestPlatform m_platform;
    CTempFolder m_folder;
    // Built from m_folder, which is declared just before, so the folder exists when the path is
    // made.
    std::string m_path = m_folder.Path("ZelCanConfig.OPT");
};

TEST_F(GridToolsTest, AddColumnFillsRecordsAndTheRowHeading)
{
    CGridColumnSetup setup;
    EXPECT_EQ(setup.AddColumn(CGridColumnSetup::kRowHeading, 1, "Channel", 0, true), 0);
    // The label is cut to its first 19 characters, and the negative width leaves the default 50.
    // The row heading is not counted, so Count is 1.
    EXPECT_EQ(setup.AddColumn(CGridColumnSetup::kDataColumn, 3, "A label longer than nineteen", -5, false), 0);
    EXPECT_EQ(setup.Count(), 1u);
    EXPECT_EQ(setup.Heading().label, "Channel");
    EXPECT_EQ(setup.Heading().width, 50); // no width given: the default stays
    EXPECT_EQ(setup.Heading().position, 100);
    const GridColumnInfo& column = setup.Column(0);
    EXPECT_EQ(column.label, "A label longer than");
    EXPECT_EQ(column.width, 50);
    EXPECT_EQ(column.shown, 1);
    EXPECT_EQ(column.readOnly, 0);
    EXPECT_EQ(column.id, 3u);
    // Outside the defined records the guard answers with the row heading.
    EXPECT_EQ(&setup.Column(-1), &setup.Heading());
    EXPECT_EQ(&setup.Column(1), &setup.Heading());
}

TEST_F(GridToolsTest, TheHundredAndFirstColumnIsRefused)
{
    CGridColumnSetup setup;
    for (uint32_t id = 1; id <= 100; ++id)
        ASSERT_EQ(setup.AddColumn(CGridColumnSetup::kDataColumn, id, "C", 60, true), 0);
    // The 101st add returns -1 and leaves the count at 100; Find of id 101 then gives 0.
    EXPECT_EQ(setup.AddColumn(CGridColumnSetup::kDataColumn, 101, "Extra", 70, true), -1);
    EXPECT_EQ(setup.Count(), 100u);
    EXPECT_EQ(setup.Find(101), 0);
    EXPECT_EQ(setup.Renumber(), 100u);
}

TEST_F(GridToolsTest, LockedColumnsStayShown)
{
    CGridColumnSetup setup = ThreeColumns();
    // Id 1 is locked, so hiding it has no effect; id 2 is hidden.
    setup.SetShown(1, false);
    setup.SetShown(2, false);
    EXPECT_EQ(setup.Column(0).shown, 1);
    EXPECT_EQ(setup.Column(1).shown, 0);
    // A hidden column is no longer found by id.
    EXPECT_EQ(setup.Find(2), 0);
    // Like Find, SetWidth does not reach a hidden column, so its width stays 120.
    setup.SetWidth(2, 300);
    EXPECT_EQ(setup.Column(1).width, 120);
}

TEST_F(GridToolsTest, HidingAColumnRenumbersTheOnesAfterIt)
{
    CGridColumnSetup setup = ThreeColumns();
    // With id 2 hidden, Renumber counts 2 shown columns and id 9 moves to position 1. IdAt(2)
    // gives 0 because there are only two positions. The lookups answer index 3 for id 9, 0 for the
    // hidden "Name" and -1 for an empty label.
    setup.SetShown(2, false);
    EXPECT_EQ(setup.Renumber(), 2u);
    EXPECT_EQ(setup.ShownCount(), 2u);
    EXPECT_EQ(setup.Column(2).position, 1);
    EXPECT_EQ(setup.IdAt(0), 1u);
    EXPECT_EQ(setup.IdAt(1), 9u);
    EXPECT_EQ(setup.IdAt(2), 0u);
    EXPECT_EQ(setup.FindByPosition(1), 3);
    EXPECT_EQ(setup.FindByLabel("Bitlength"), 3);
    EXPECT_EQ(setup.FindByLabel("Name"), 0);
    EXPECT_EQ(setup.FindByLabel(""), -1);
}

TEST_F(GridToolsTest, CopyTakesRecordsAndCounts)
{
    const CGridColumnSetup source = ThreeColumns();
    CGridColumnSetup copy;
    copy.SetGridName("OTHER");
    // CopyFrom takes the column records and counts but keeps the target's own grid name.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Count(), 3u);
    EXPECT_EQ(copy.ShownCount(), 3u);
    EXPECT_EQ(copy.Column(2).label, "Bitlength");
    EXPECT_EQ(copy.Column(0).locked, 1);
    EXPECT_EQ(copy.GridName(), "OTHER");
}

TEST_F(GridToolsTest, SaveWritesOneItemPerDefinedColumn)
{
    CGridColumnSetup setup = ThreeColumns();
    // The hidden id 9 is still written, with shown 0. Each item is "id, width, shown, label" under
    // the grid's section, which is added after the existing sections with CRLF line ends.
    setup.SetShown(9, false);
    WriteOptions("[OPTION]\r\nDiagnose=0\r\n");
    ASSERT_EQ(setup.SaveColumns(m_path), 0);
    EXPECT_EQ(CTempFolder::ReadFile(m_path), "[OPTION]\r\nDiagnose=0\r\n[GRID_TEST]\r\n"
                                             "Item-1=1, 50, 1, On\r\nItem-2=2, 120, 1, Name\r\n"
                                             "Item-3=9, 80, 0, Bitlength\r\n");
}

TEST_F(GridToolsTest, LoadRestoresWidthsAndShownFlagsButNotLabels)
{
    struct Case {
        const char* items;
        int nameWidth;
        uint8_t nameShown;
        int bitWidth;
        uint8_t bitShown;
        const char* bitLabel;
    };
    // Each case starts from ThreeColumns, so a column its items do not name keeps width 120 or 80
    // and stays shown.
    const Case cases[] = {
        // Item 3 hides id 9 and sets its width; its label is not taken.
        {"Item-1=1, 50, 1, On\nItem-2=2, 120, 1, Name\nItem-3=9, 200, 0, Anything\n", 120, 1, 200, 0, "Bitlength"},
        // A width of 0 is ignored; lines with fewer tokens are skipped.
        {"Item-2=2, 0, 1, Name\nItem-3=9, 90, 0\n", 120, 1, 80, 1, "Bitlength"},
        // Items refer to columns by id, not by their place.
        {"Item-1=2, 150, 0, Name\nItem-2=1, 70, 0, On\n", 150, 0, 80, 1, "Bitlength"},
        // A locked column ignores the shown flag but takes the width.
        {"Item-1=1, 66, 0, On\n", 120, 1, 80, 1, "Bitlength"},
    };
    for (const Case& c : cases) {
        CGridColumnSetup setup = ThreeColumns();
        ASSERT_EQ(setup.LoadColumns(WriteOptions(std::string("[GRID_TEST]\n") + c.items)), 0);
        EXPECT_EQ(setup.Column(1).width, c.nameWidth) << c.items;
        EXPECT_EQ(setup.Column(1).shown, c.nameShown) << c.items;
        EXPECT_EQ(setup.Column(2).width, c.bitWidth) << c.items;
        EXPECT_EQ(setup.Column(2).shown, c.bitShown) << c.items;
        EXPECT_EQ(setup.Column(2).label, c.bitLabel) << c.items;
        EXPECT_EQ(setup.Column(0).shown, 1) << c.items;
    }
}

TEST_F(GridToolsTest, LoadWithoutTheSectionOrFileKeepsTheDefaults)
{
    CGridColumnSetup setup = ThreeColumns();
    // A file without this grid's section returns 0 and changes nothing. A missing file gives -2
    // and an empty path -1. A setup without a grid name gives -3 for both load and save.
    EXPECT_EQ(setup.LoadColumns(WriteOptions("[OPTION]\nDiagnose=1\n[GRID_OTHER]\nItem-1=1, 99, 0, On\n")), 0);
    EXPECT_EQ(setup.LoadColumns(m_folder.Path("missing.OPT")), -2);
    EXPECT_EQ(setup.LoadColumns(""), -1);
    CGridColumnSetup unnamed;
    EXPECT_EQ(unnamed.LoadColumns(m_path), -3);
    EXPECT_EQ(unnamed.SaveColumns(m_path), -3);
    EXPECT_EQ(setup.SaveColumns(""), -1);
    EXPECT_EQ(setup.Column(0).width, 50);
    EXPECT_EQ(setup.Column(1).width, 120);
    EXPECT_EQ(setup.Column(2).shown, 1);
}

TEST_F(GridToolsTest, SavedSetupLoadsBackIntoTheDefaults)
{
    CGridColumnSetup changed;
    // Saving and then loading into fresh defaults carries the width 227 and the hidden flag, so
    // Renumber drops from 14 shown columns to 13.
    DefineSignalsSetup(changed);
    changed.SetWidth(SignalColumn::kDesc, 150 + 77);
    changed.SetShown(SignalColumn::kAdress, false);
    ASSERT_EQ(changed.SaveColumns(m_path), 0);

    CGridColumnSetup restored;
    DefineSignalsSetup(restored);
    ASSERT_EQ(restored.LoadColumns(m_path), 0);
    // Find is 1-based, so one is subtracted to get the index Column takes.
    EXPECT_EQ(restored.Column(restored.Find(SignalColumn::kDesc) - 1).width, 227);
    EXPECT_EQ(restored.Find(SignalColumn::kAdress), 0);
    EXPECT_EQ(restored.Renumber(), 13u);
}

TEST_F(GridToolsTest, DefaultSetupsOfTheThreeGrids)
{
    CGridColumnSetup signalsSetup, canIdSetup, taskSetup;
    DefineSignalsSetup(signalsSetup);
    DefineCanIdSetup(canIdSetup);
    DefineTaskListSetup(taskSetup);
    EXPECT_EQ(signalsSetup.GridName(), "GRID_SIGNALS");
    EXPECT_EQ(canIdSetup.GridName(), "GRID_CANID");
    EXPECT_EQ(taskSetup.GridName(), "GRID_TASKLIST");
    EXPECT_EQ(signalsSetup.Heading().label, "Channel");
    EXPECT_EQ(canIdSetup.Heading().label, "ID");
    EXPECT_EQ(taskSetup.Heading().label, "Task");
    EXPECT_EQ(signalsSetup.Renumber(), 14u);
    EXPECT_EQ(canIdSetup.Renumber(), 3u);
    EXPECT_EQ(taskSetup.Renumber(), 8u);
    // Positions do not follow ids: in the signals grid, ids 4, 5 and 7 come after id 10, and in
    // the task list, id 8 sits at position 3.
    const uint32_t signalOrder[] = {1, 2, 3, 6, 8, 9, 10, 4, 5, 7, 11, 12, 13, 14};
    for (int position = 0; position < 14; ++position)
        EXPECT_EQ(signalsSetup.IdAt(position), signalOrder[position]) << position;
    const uint32_t taskOrder[] = {1, 2, 3, 8, 4, 5, 6, 7};
    for (int position = 0; position < 8; ++position)
        EXPECT_EQ(taskSetup.IdAt(position), taskOrder[position]) << position;
    // Both flags are checked for every column by id. Only ids 1, 2, 4 and 5 are locked, and only
    // ids 1, 3, 4, 5 and 10 are editable; every other column is read-only.
    for (int index = 0; index < 14; ++index) {
        const GridColumnInfo& column = signalsSetup.Column(index);
        const bool locked = column.id == 1 || column.id == 2 || column.id == 4 || column.id == 5;
        EXPECT_EQ(column.locked, locked ? 1 : 0) << column.label;
        const bool editable = column.id == 1 || column.id == 3 || column.id == 10 || column.id == 4 || column.id == 5;
        EXPECT_EQ(column.readOnly, editable ? 0 : 1) << column.label;
    }
    EXPECT_EQ(canIdSetup.Column(2).width, 760);
    EXPECT_EQ(taskSetup.Column(3).label, "Mode");
    EXPECT_EQ(taskSetup.Column(3).width, 80);
}

} // namespace
