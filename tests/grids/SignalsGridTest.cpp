/*
 * Tests CZelGridSignals, the grid of the selected device's signals. Its columns come from a
 * CGridColumnSetup. Cells read and write the signal through the column id, so hiding a column
 * shifts positions but not contents. Cell commands copy, paste, number text cells and number CAN
 * IDs. CAN-ID numbering asks for a start identifier through a question that the fixture replaces,
 * then packs the 16-bit signals four to an identifier at offsets 0, 16, 32 and 48. Changes are
 * reported through Notify, which CNotifications records.
 */
#include "DlgCanEnum.h"
#include "GridTestSupport.h"
#include "ZelGridSignals.h"

#include <gtest/gtest.h>

namespace {

using namespace SignalColumn;

class SignalsGridTest : public ::testing::Test, public CGridFixture {
protected:
    SignalsGridTest() : grid(configuration, &signalsSetup), notifications(&grid)
    {
        // The question stands in for the dialog. It counts each call and returns false for a
        // cancel. Otherwise it stores enteredStartId through CanEnumStartId(), which the grid then
        // reads.
        grid.SetStartIdQuestion([this] {
            ++questions;
            if (!answerOk)
                return false;
            CanEnumStartId() = enteredStartId;
            return true;
        });
    }

    void Show() { grid.ApplyColumnSetup(); }
    QModelIndex Cell(int row, uint32_t id) const { return grid.index(row, PositionOf(signalsSetup, id)); }
    QString Text(int row, uint32_t id) const { return grid.data(Cell(row, id), Qt::DisplayRole).toString(); }
    bool Edit(int row, uint32_t id, const QString& text) { return grid.setData(Cell(row, id), text, Qt::EditRole); }
    void Command(int command, const QModelIndex& current, const QModelIndexList& marked = {})
    {
        grid.CellsCommand(command, current, marked);
    }
    QModelIndexList Column(uint32_t id, std::initializer_list<int> rows) const
    {
        QModelIndexList cells;
        for (int row : rows)
            cells << Cell(row, id);
        return cells;
    }

    // Members are built in declaration order, so the start-ID scope exists before the grid is
    // constructed and ends only after it is destroyed. The notifications are connected to a grid
    // that is already built.
    CCanEnumStart startId;
    ProgramWide<CCanEnumStart>::Scope startIdScope{startId};
    CZelGridSignals grid;
    CNotifications notifications;
    int questions = 0;
    bool answerOk = true;
    int enteredStartId = 100;
};

TEST_F(SignalsGridTest, ColumnsAndRowsComeFromTheSetupAndTheDevice)
{
    AddSignal("AI1");
    AddSignal("AI2");
    Show();
    EXPECT_EQ(grid.rowCount(), 2);
    // The setup defines 14 columns. Desc- sits at position 2 with width 150, and the row headings
    // count from 1.
    EXPECT_EQ(grid.columnCount(), 14);
    EXPECT_EQ(grid.CornerText(), "Channel");
    EXPECT_EQ(grid.RowHeadingWidth(), 50);
    EXPECT_EQ(grid.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), "2");
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Desc-");
    EXPECT_EQ(grid.ColumnWidth(2), 150);

    // A hidden column goes; the cells keep their contents by id.
    signalsSetup.SetShown(kDesc, false);
    grid.ApplyColumnSetup();
    EXPECT_EQ(grid.columnCount(), 13);
    EXPECT_EQ(grid.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Unit");
    EXPECT_EQ(Text(1, kName), "AI2");

    // Without a selected device the grid has no rows.
    configuration.Clear();
    grid.Rebuild();
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST_F(SignalsGridTest, CellTexts)
{
    CZelSignal& signal = AddSignal("Temp", 300, 16);
    signal.SetUnit("degC");
    signal.SetFrom(0);
    signal.SetTo(100);
    signal.SetSlot(7);
    signal.SetInfo("Inlet");
    signal.SetComment("left side");
    AddSignal("Off").SetOn(0);
    Show();
    struct Case {
        int row;
        uint32_t id;
        const char* text;
    };
    // The live columns of the switched-off signal show "--". The range cell joins from, to and the
    // unit.
    const Case cases[] = {
        {0, kName, "Temp"},        {0, kDesc, "Inlet"},   {0, kCanId, "300"},     {0, kCanOffset, "16"},
        {0, kUnit, "degC"},        {0, kRange, "0 ... 100 [degC]"},                {0, kBitlength, "16"},
        {0, kComment, "left side"}, {0, kState, "0"},     {0, kAdress, "7"},      {1, kResult, "--"},
        {1, kState, "--"},         {1, kMin, "--"},       {1, kMax, "--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.row, c.id), c.text) << c.row << " " << c.id;
    EXPECT_EQ(grid.data(Cell(0, kOn), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.data(Cell(1, kOn), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid.data(Cell(0, kDesc), Qt::ToolTipRole).toString(), "Additional Channel Info");
    EXPECT_EQ(grid.data(Cell(0, kCanOffset), Qt::ToolTipRole).toString(), "CAN Ofset");
    EXPECT_EQ(grid.data(Cell(0, kCanId), Qt::ToolTipRole).toString(), "Right mouse button opens menu");
}

TEST_F(SignalsGridTest, InPlaceEditsAndTheirLimits)
{
    CZelSignal& signal = AddSignal("AI1");
    Show();
    EXPECT_TRUE(Edit(0, kDesc, "Inlet"));
    EXPECT_TRUE(Edit(0, kComment, "note"));
    EXPECT_FALSE(Edit(0, kCanId, "321abc")); // a number only when the whole text is one
    EXPECT_TRUE(Edit(0, kCanId, "321"));
    EXPECT_EQ(signal.Info(), "Inlet");
    EXPECT_EQ(signal.Comment(), "note");
    EXPECT_EQ(signal.CanId(), 321u);
    // Each accepted edit is notified, the two text edits with code 4 and the CAN-ID edit with code
    // 1. The refused edit sends nothing.
    EXPECT_EQ(notifications.received, (std::vector<std::pair<int, int>>{{4, 0}, {4, 0}, {1, 0}}));

    // Read-only columns are not editable, and an edit there is refused.
    EXPECT_FALSE(grid.flags(Cell(0, kName)) & Qt::ItemIsEditable);
    EXPECT_FALSE(Edit(0, kName, "X"));
    EXPECT_EQ(signal.Name(), "AI1");
    EXPECT_TRUE(grid.flags(Cell(0, kOn)) & Qt::ItemIsUserCheckable);

    EXPECT_EQ(grid.data(Cell(0, kDesc), CGridModel::kMaxLengthRole).toInt(), 40);
    EXPECT_EQ(grid.data(Cell(0, kComment), CGridModel::kMaxLengthRole).toInt(), 40);
    // Offsets are offered as a drop list of the four 16-bit slots of an eight-byte frame, and a
    // choice is set through kDropListRole.
    EXPECT_EQ(grid.data(Cell(0, kCanOffset), CGridModel::kOptionsRole).toStringList(),
              (QStringList{"0", "16", "32", "48"}));
    EXPECT_TRUE(grid.setData(Cell(0, kCanOffset), "32", CGridModel::kDropListRole));
    EXPECT_EQ(signal.CanOffset(), 32u);

    // Switching a signal off turns its live cells into "--".
    EXPECT_TRUE(grid.setData(Cell(0, kOn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(signal.On(), 0);
    for (uint32_t id : {kState, kMin, kMax})
        EXPECT_EQ(Text(0, id), "--");
}

TEST_F(SignalsGridTest, CopyAndPasteStayInTheirColumn)
{
    AddSignal("AI1").SetInfo("Temp");
    AddSignal("AI2");
    AddSignal("AI3");
    Show();
    // No cells are marked, so the current Desc- cell of row 0 is what gets copied.
    Command(CZelGridSignals::kCopy, Cell(0, kDesc));
    // Pasting into another column changes nothing.
    Command(CZelGridSignals::kPaste, Cell(1, kComment), Column(kComment, {1}) + Column(kCanOffset, {1}));
    EXPECT_EQ(SignalAt(1).Comment(), "");
    EXPECT_EQ(SignalAt(1).CanOffset(), 0u);
    // Only the marked Desc- cell of row 2 takes the value; row 1 stays empty.
    Command(CZelGridSignals::kPaste, Cell(2, kDesc), Column(kDesc, {2}));
    EXPECT_EQ(SignalAt(1).Info(), "");
    EXPECT_EQ(SignalAt(2).Info(), "Temp");

    // Copy to the whole column, here a drop-list column.
    SignalAt(1).SetCanOffset(48);
    // The current cell's value, 48, is written to every row of its column, and the change is
    // notified with code 4.
    Command(CZelGridSignals::kCopyToColumn, Cell(1, kCanOffset));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(SignalAt(row).CanOffset(), 48u) << row;
    EXPECT_EQ(notifications.received.back(), std::make_pair(4, 0));
}

TEST_F(SignalsGridTest, NumberMarkedCells)
{
    AddSignal("A").SetInfo("T");
    AddSignal("B").SetInfo("P");
    AddSignal("C").SetInfo(std::string(40, 'x'));
    Show();
    // Read-only Name cells are left alone and do not count.
    Command(CZelGridSignals::kNumberCells, Cell(0, kDesc),
            Column(kDesc, {1, 0, 2}) + Column(kName, {0, 1}));
    // Numbers follow row order, not marking order, so row 0 gets 1 appended and row 1 gets 2. Row
    // 2, already at the 40-character limit, is left as it is.
    EXPECT_EQ(SignalAt(0).Info(), "T1");
    EXPECT_EQ(SignalAt(1).Info(), "P2");
    EXPECT_EQ(SignalAt(2).Info(), std::string(40, 'x'));
    EXPECT_EQ(SignalAt(0).Name(), "A");
}

TEST_F(SignalsGridTest, NumberCanIdsOfMarkedChannels)
{
    for (int n = 1; n <= 7; ++n)
        AddSignal("AI" + std::to_string(n), 500, 0);
    Show();
    enteredStartId = 100;
    // Rows 0 to 5 are marked out of order but numbered by row, four signals to an identifier. Rows
    // 0 to 3 get 100 at offsets 0, 16, 32 and 48, and rows 4 and 5 get 101. Unmarked row 6 keeps
    // 500.
    Command(CZelGridSignals::kNumberCanIdsMarked, Cell(0, kCanId), Column(kCanId, {5, 0, 1, 2, 3, 4}));
    const std::pair<uint32_t, uint16_t> expected[] = {{100, 0}, {100, 16}, {100, 32}, {100, 48}, {101, 0}, {101, 16}};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(std::make_pair(SignalAt(row).CanId(), SignalAt(row).CanOffset()), expected[row]) << row;
    EXPECT_EQ(SignalAt(6).CanId(), 500u);
    EXPECT_EQ(notifications.received.front(), std::make_pair(1, 0));
}

TEST_F(SignalsGridTest, StartIdentifierIsLimitedAndRemembered)
{
    AddSignal("AI1", 500);
    AddSignal("AI2", 500);
    Show();
    struct Case {
        int entered;
        uint32_t used;
    };
    // An entry of 0 is raised to 1, while 2047 and 700 are used as entered. Both signals fit in
    // one identifier, so the second lands at offset 16, and the used value is stored back as the
    // next start.
    for (const Case& c : {Case{0, 1}, Case{2047, 2047}, Case{700, 700}}) {
        enteredStartId = c.entered;
        Command(CZelGridSignals::kNumberCanIdsAll, Cell(0, kCanId));
        EXPECT_EQ(SignalAt(0).CanId(), c.used) << c.entered;
        EXPECT_EQ(SignalAt(1).CanOffset(), 16u) << c.entered;
        EXPECT_EQ(CanEnumStartId(), static_cast<int>(c.used)) << c.entered;
    }
    // Cancel leaves everything as it is.
    answerOk = false;
    SignalAt(0).SetCanId(42);
    Command(CZelGridSignals::kNumberCanIdsAll, Cell(0, kCanId));
    EXPECT_EQ(SignalAt(0).CanId(), 42u);
    // The three runs and the cancelled one each asked once, four questions in all.
    EXPECT_EQ(questions, 4);
}

// Past 2047 a frame is sent with an extended identifier that nothing decodes.
TEST_F(SignalsGridTest, NumberingThatWouldPassTheHighestIdentifierIsRefusedWithTheCount)
{
    for (int n = 1; n <= 5; ++n)
        AddSignal("AI" + std::to_string(n), 500, 16);
    Show();
    struct Case {
        int entered;
        const char* told;
    } const cases[] = {
        {2047, "Start ID 2047 refused: 5 channels need 2 CAN IDs (2047 to 2048), the highest is 2047.\n"
               "Start at 2046 or lower."},
        {5000, "Start ID 2048 refused: 5 channels need 2 CAN IDs (2048 to 2049), the highest is 2047.\n"
               "Start at 2046 or lower."},
    };
    // Five signals need two identifiers, so a start at 2047 would need 2048. An entry of 5000 is
    // brought down to 2048 and refused the same way. The message names the highest usable start,
    // 2046, and no row changes.
    for (const Case& c : cases) {
        enteredStartId = c.entered;
        Command(CZelGridSignals::kNumberCanIdsAll, Cell(0, kCanId));
        ASSERT_FALSE(platform.prompt.Shown().empty()) << c.entered;
        EXPECT_EQ(platform.prompt.Shown().back(), c.told);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(std::make_pair(SignalAt(row).CanId(), SignalAt(row).CanOffset()), std::make_pair(500u, uint16_t(16)))
                << c.entered << " row " << row;
    }
    // The last start that fits.
    enteredStartId = 2046;
    // From 2046, rows 0 to 3 share 2046, and row 4 takes 2047 at offset 0.
    Command(CZelGridSignals::kNumberCanIdsAll, Cell(0, kCanId));
    EXPECT_EQ(SignalAt(3).CanId(), 2046u);
    EXPECT_EQ(std::make_pair(SignalAt(4).CanId(), SignalAt(4).CanOffset()), std::make_pair(2047u, uint16_t(0)));
}

TEST_F(SignalsGridTest, ResetMinMaxValuesRunsTheViewsResetCommand)
{
    AddSignal("AI1");
    Show();
    Command(CZelGridSignals::kResetMinMax, Cell(0, kResult));
    ASSERT_EQ(notifications.received.size(), 2u);
    // The reset goes to the view as code 5 with the command as its argument, followed by a code 4
    // notice.
    EXPECT_EQ(notifications.received[0], std::make_pair(5, CZelGridSignals::kResetMinMaxChannelsCommand));
    EXPECT_EQ(notifications.received[1], std::make_pair(4, 0));
}

TEST_F(SignalsGridTest, LiveRefreshSignalsOnlyTheLiveColumns)
{
    AddSignal("AI1");
    AddSignal("AI2");
    Show();
    std::vector<int> columns;
    int resets = 0;
    QObject::connect(&grid, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
        EXPECT_EQ(from.column(), to.column());
        EXPECT_EQ(from.row(), 0);
        EXPECT_EQ(to.row(), 1);
        columns.push_back(from.column());
    });
    QObject::connect(&grid, &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
    // RefreshValues sends one dataChanged per shown live column, spanning all rows, in the order
    // Result, State, Min, Max, and never resets the model.
    grid.RefreshValues();
    std::vector<int> expected;
    for (uint32_t id : {kResult, kState, kMin, kMax})
        expected.push_back(PositionOf(signalsSetup, id));
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(resets, 0);

    // A hidden live column is left out.
    columns.clear();
    signalsSetup.SetShown(kMin, false);
    grid.ApplyColumnSetup();
    grid.RefreshValues();
    EXPECT_EQ(columns.size(), 3u);
}

TEST_F(SignalsGridTest, ResizedColumnGoesIntoTheSetup)
{
    AddSignal("AI1");
    Show();
    // ColumnResized stores the new width in that column's setup entry, and the grid then reports
    // it.
    grid.ColumnResized(PositionOf(signalsSetup, kComment), 222);
    EXPECT_EQ(signalsSetup.Column(signalsSetup.Find(kComment) - 1).width, 222);
    EXPECT_EQ(grid.ColumnWidth(PositionOf(signalsSetup, kComment)), 222);
}

TEST_F(SignalsGridTest, WithoutASetupTheGridHasNoColumns)
{
    AddSignal("AI1");
    CZelGridSignals bare(configuration, nullptr);
    // Without a setup the constructor writes a report line that names the missing column info and
    // the class.
    EXPECT_NE(platform.report.Line().find("Spalteninfo nicht gesetzt"), std::string::npos);
    EXPECT_NE(platform.report.Line().find("ZelGridSignals"), std::string::npos);
    bare.Rebuild();
    EXPECT_EQ(bare.columnCount(), 0);
}

} // namespace
