/*
 * Checks that every kind of edit in the signal and device grids, and adding or deleting devices,
 * is one undo step with the expected text. It also checks that undo and redo restore the whole
 * configuration exactly. Exactness is judged by text prints: Fingerprint writes a device's held
 * bytes and derived values, and ConfigurationPrint adds the device count, the selection and the
 * CCP settings. Other tests check paste and typing against the value rules, including what is
 * refused and why, and which rectangle of cells is copied. The fixture stores the configuration
 * and marks the undo stack clean, so undoing back to the start must report no change.
 */
#include "ConfigUndo.h"
#include "DlgCanEnum.h"
#include "GridTestSupport.h"
#include "RuleCases.h"
#include "ZelText.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using namespace SignalColumn;

// Writes each of the N bytes as a number followed by a comma, then '|' to close the image; the int
// cast keeps bytes from printing as characters.
template <std::size_t N>
void Bytes(std::ostringstream& out, const ByteImage<N>& image)
{
    for (std::size_t i = 0; i < N; ++i)
        out << static_cast<int>(image.Data()[i]) << ',';
    out << '|';
}

// Everything a device holds or derives from what it holds, as one comparable text.
std::string Fingerprint(const CZelDevice& device)
{
    std::ostringstream out;
    const CZelDevice::Settings settings = device.HeldSettings();
    Bytes(out, settings.name);
    Bytes(out, settings.canChannel);
    Bytes(out, settings.block);
    out << settings.frequencyHz << ' ' << device.BusLoad() << ' ' << device.FrameFrequency() << '\n';
    // Signals, frames and entries are numbered from 1, so each loop runs up to its count
    // inclusive.
    for (uint32_t n = 1; n <= device.Signals().Count(); ++n) {
        const CZelSignal& signal = *device.Signals().GetAt(n);
        Bytes(out, signal.Record());
        out << signal.Offset() << ' ' << signal.Factor() << ' ' << signal.ByteIndex() << ' '
            << int(signal.BitIndex()) << ' ' << signal.IsUnsigned() << '\n';
    }
    // A device without a task list prints no task part.
    if (const CZelTaskList* tasks = device.TaskList()) {
        out << tasks->BitsPerCycle() << '\n';
        for (uint32_t n = 1; n <= tasks->FrameCount(); ++n)
            Bytes(out, tasks->GetFrame(n)->Record());
        for (uint32_t n = 1; n <= tasks->EntryCount(); ++n)
            Bytes(out, static_cast<const ByteImage<17>&>(*tasks->GetEntry(n)));
    }
    // Only identifiers with a nonzero count are written, as id:count pairs.
    for (uint32_t id = 1; id < CZelCanIdTable::kIdentifiers; ++id) {
        if (const int count = device.CanIdTable().Count(id); count > 0)
            out << id << ':' << count << ' ';
    }
    return out.str();
}

// Each refusal of a paste as "row 5 Can-ID 4000 above 2047".
QStringList Texts(const QList<GridRefusal>& refusals)
{
    QStringList texts;
    for (const GridRefusal& refusal : refusals) {
        // A refusal without a column names the row alone, as in "row 7 outside the grid".
        const QString cell = refusal.column.isEmpty() ? "row " + refusal.row : "row " + refusal.row + ' ' + refusal.column;
        texts << cell + ' ' + refusal.reason;
    }
    return texts;
}

// The whole user configuration with the CCP settings and the selection.
std::string ConfigurationPrint(const CZelDevices& configuration)
{
    const CCcpSettings& ccp = configuration.Ccp();
    std::ostringstream out;
    // The count, the selected number and the CCP station address, CRO-ID and DTO-ID come first, so
    // undoing a device addition or a CCP reset is caught even when no device print changes.
    out << configuration.Count() << ' ' << configuration.SelectedNumber() << ' ' << ccp.GetStationAddress() << ' '
        << ccp.GetCroId() << ' ' << ccp.GetDtoId() << '\n';
    for (uint32_t n = 1; n <= configuration.Count(); ++n)
        out << Fingerprint(*configuration.GetAt(n)) << '\n';
    return out.str();
}

class UndoTest : public ::testing::Test, public CGridFixture {
public:
    UndoTest()
    {
        // Six signals, all on CAN ID 100 at bit 0, each with the info "info " plus its name; the
        // paste tests rely on all six IDs being 100 and on the grid having six rows.
        for (const char* name : {"AI1", "AI2", "AI3", "AI4", "AI5", "AI6"})
            AddSignal(name, 100, 0).SetInfo(std::string("info ") + name);
        ccp.SetDtoId(1234);
        Device().SetName("ZEL-6");
        Device().SetCanBaudrate(500000);
        signalsGrid.SetUndo(&undo);
        deviceGrid.SetUndo(&undo);
        // Answers the start-ID question of CAN-ID numbering without a dialog: start at 300 and go
        // on.
        signalsGrid.SetStartIdQuestion([] {
            CanEnumStartId() = 300;
            return true;
        });
        signalsGrid.ApplyColumnSetup();
        signalsGrid.Rebuild();
        deviceGrid.Rebuild();
        // Storing the configuration and checksum and marking the stack clean makes this state the
        // saved one, which ConfigurationChanged() and isClean() are measured against after undo.
        configuration.StoreAll();
        ccp.StoreChecksum();
        undo.Stack().setClean();
    }

    // Finds the column by its id through the column setup, so tests need not know where a column
    // sits.
    QModelIndex Cell(int row, uint32_t id) const { return signalsGrid.index(row, PositionOf(signalsSetup, id)); }
    QModelIndexList Column(uint32_t id) const
    {
        QModelIndexList cells;
        for (int row = 0; row < signalsGrid.rowCount(); ++row)
            cells << Cell(row, id);
        return cells;
    }
    QModelIndex DeviceRow(int row) const { return deviceGrid.index(row, 0); }

    // Runs an edit and checks that undo and redo give exactly the configuration before and after it.
    void ExpectUndoRedo(const std::function<void()>& edit, const QString& undoText)
    {
        const std::string before = ConfigurationPrint(configuration);
        edit();
        const std::string after = ConfigurationPrint(configuration);
        ASSERT_NE(before, after);
        ASSERT_EQ(undo.Stack().count(), 1);
        EXPECT_EQ(undo.Stack().undoText(), undoText);
        undo.Stack().undo();
        EXPECT_EQ(ConfigurationPrint(configuration), before);
        // Undo must also bring the change count back to zero, since the fixture's starting state
        // is the stored one.
        EXPECT_EQ(configuration.ConfigurationChanged(), 0u);
        undo.Stack().redo();
        EXPECT_EQ(ConfigurationPrint(configuration), after);
        undo.Stack().undo();
        EXPECT_EQ(ConfigurationPrint(configuration), before);
    }

    CConfigUndo undo{configuration};
    CCanEnumStart startId;
    // Installs startId as the program-wide CCanEnumStart for the fixture's lifetime.
    ProgramWide<CCanEnumStart>::Scope startIdScope{startId};
    CZelGridSignals signalsGrid{configuration, &signalsSetup};
    CZelGridDevice deviceGrid{configuration};
};

TEST_F(UndoTest, EveryKindOfGridEditIsUndoneAndRedoneExactly)
{
    struct Case {
        const char* what;
        std::function<void(UndoTest&)> edit;
        QString text;
    };
    // Undo texts count rows from 1: Cell(1, kDesc) gives "Edit row 2 Desc-". "Paste into 4 cells"
    // is two pasted rows of two texts each, starting at Comment.
    const Case cases[] = {
        {"typed Desc", [](UndoTest& t) { t.signalsGrid.setData(t.Cell(1, kDesc), "Pressure", Qt::EditRole); },
         "Edit row 2 Desc-"},
        {"typed Can-ID", [](UndoTest& t) { t.signalsGrid.setData(t.Cell(2, kCanId), "700", Qt::EditRole); },
         "Edit row 3 Can-ID"},
        {"check box", [](UndoTest& t) { t.signalsGrid.setData(t.Cell(0, kOn), Qt::Unchecked, Qt::CheckStateRole); },
         "Edit row 1 On"},
        {"offset drop list",
         [](UndoTest& t) { t.signalsGrid.setData(t.Cell(3, kCanOffset), "48", CGridModel::kDropListRole); },
         "Edit row 4 Can-Offset"},
        {"grid's own paste",
         [](UndoTest& t) {
             // Copying row 1's Desc and pasting it into rows 3 and 5 must be one step named
             // "Paste".
             t.signalsGrid.CellsCommand(CZelGridSignals::kCopy, t.Cell(0, kDesc), {});
             t.signalsGrid.CellsCommand(CZelGridSignals::kPaste, {}, {t.Cell(2, kDesc), t.Cell(4, kDesc)});
         },
         "Paste"},
        {"copy to column",
         [](UndoTest& t) { t.signalsGrid.CellsCommand(CZelGridSignals::kCopyToColumn, t.Cell(1, kDesc), {}); },
         "Copy actual cell to all cells of this column"},
        {"numbering",
         [](UndoTest& t) { t.signalsGrid.CellsCommand(CZelGridSignals::kNumberCells, {}, t.Column(kDesc)); },
         "Number marked cells from 1"},
        {"CAN-ID numbering",
         [](UndoTest& t) { t.signalsGrid.CellsCommand(CZelGridSignals::kNumberCanIdsAll, {}, {}); },
         "Number CAN IDs"},
        {"clipboard paste",
         [](UndoTest& t) { t.signalsGrid.PasteTexts(t.Cell(0, kComment), {{"a", "800"}, {"b", "801"}}); },
         "Paste into 4 cells"},
        {"cut",
         [](UndoTest& t) {
             t.signalsGrid.ClearCells({t.Cell(0, kOn), t.Cell(0, kDesc), t.Cell(1, kDesc), t.Cell(1, kCanId)});
         },
         "Cut 2 cells"},
        {"device description",
         [](UndoTest& t) { t.deviceGrid.setData(t.DeviceRow(CZelGridDevice::kDescription), "Rig 4", Qt::EditRole); },
         "Edit Description"},
        {"bit rate",
         [](UndoTest& t) {
             t.deviceGrid.setData(t.DeviceRow(CZelGridDevice::kBaudrate), "125kBaud", CGridModel::kDropListRole);
         },
         "Edit CAN Baudrate [Baud]"},
        {"data reduction",
         [](UndoTest& t) {
             t.deviceGrid.setData(t.DeviceRow(CZelGridDevice::kReduction), "Send 1 of 4", CGridModel::kDropListRole);
         },
         "Edit CAN Data Refresh Reduction"},
        {"CRO identifier",
         [](UndoTest& t) { t.deviceGrid.setData(t.DeviceRow(CZelGridDevice::kCroId), "1700", Qt::EditRole); },
         "Edit CCP CRO-ID"},
        {"reset of CCP defaults",
         [](UndoTest& t) { t.deviceGrid.MenuCommand(CZelGridDevice::kResetCcpDefaults, {}); },
         "Reset CCP Parameters to Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectUndoRedo([&] { c.edit(*this); }, c.text);
        // Clearing the stack keeps each case's check at exactly one step.
        undo.Stack().clear();
    }
}

TEST_F(UndoTest, DevicesAddedAndDeletedComeBackExactly)
{
    CZelDevices models;
    // Device() is added as a hardware model in a separate list and as a second user device whose
    // first signal moves to CAN ID 900, so the two user devices print differently; StoreAll then
    // makes this two-device state the saved one.
    CZelDevice& model = *models.GetAt(models.Add(&Device(), CZelDevice::kModelKind));
    configuration.Add(&Device(), CZelDevice::kUserKind);
    configuration.GetAt(2)->Signals().GetAt(1)->SetCanId(900);
    configuration.Select(2);
    configuration.StoreAll();
    struct Case {
        const char* what;
        std::function<void()> edit;
        QString text;
    };
    const Case cases[] = {
        {"add", [&] { undo.AddDevice(model); }, "Add Hardware Device"},
        {"delete current", [&] { undo.RemoveDevices({1}, "Delete User Configuration"); }, "Delete User Configuration"},
        {"delete all", [&] { undo.RemoveDevices({1, 2}, "Delete All User Configurations"); },
         "Delete All User Configurations"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectUndoRedo(c.edit, c.text);
        undo.Stack().clear();
    }
}

TEST_F(UndoTest, CleanStateFollowsUndoBackToTheSavedConfiguration)
{
    // An edit that changes nothing is no step.
    signalsGrid.setData(Cell(0, kDesc), "info AI1", Qt::EditRole);
    EXPECT_EQ(undo.Stack().count(), 0);
    signalsGrid.setData(Cell(0, kDesc), "first", Qt::EditRole);
    signalsGrid.setData(Cell(0, kDesc), "second", Qt::EditRole);
    EXPECT_FALSE(undo.Stack().isClean());
    undo.Stack().undo();
    // After one undo the stack still holds the "first" edit, which differs from the saved state.
    EXPECT_FALSE(undo.Stack().isClean());
    undo.Stack().undo();
    // The second undo reaches the index marked clean in the fixture.
    EXPECT_TRUE(undo.Stack().isClean());
    EXPECT_EQ(configuration.ConfigurationChanged(), 0u);
    undo.Stack().redo();
    EXPECT_FALSE(undo.Stack().isClean());
    EXPECT_NE(configuration.ConfigurationChanged(), 0u);
}

TEST_F(UndoTest, PasteAppliesWhatPassesAndNamesEachRefusal)
{
    // Comment, Can-ID, Can-Offset and the read-only Result column.
    const QStringList refused = Texts(
        signalsGrid.PasteTexts(Cell(0, kComment), {{"c1", "4000", "16"}, {"c2", "101", "17"}, {"c3", "102", "32", "X"}}));
    // Refusals come in row order, each with its reason; a row's other cells are still applied, as
    // row 1's comment and offset show.
    EXPECT_EQ(refused, QStringList({"row 1 Can-ID 4000 above 2047", "row 2 Can-Offset 17 not offered",
                                    "row 3 Result read-only"}));
    EXPECT_EQ(SignalAt(0).Comment(), "c1");
    EXPECT_EQ(SignalAt(0).CanId(), 100u);
    EXPECT_EQ(SignalAt(0).CanOffset(), 16);
    EXPECT_EQ(SignalAt(1).CanId(), 101u);
    EXPECT_EQ(SignalAt(1).CanOffset(), 0);
    EXPECT_EQ(SignalAt(2).CanOffset(), 32);
    // Ten cells were offered, three in each of rows 1 and 2 and four in row 3; the three refused
    // ones are skipped, leaving "Paste into 7 cells" as one step.
    EXPECT_EQ(undo.Stack().count(), 1);
    EXPECT_EQ(undo.Stack().undoText(), "Paste into 7 cells");
}

TEST_F(UndoTest, PasteChecksFieldLimitsAndTheGridsEdge)
{
    // The text is one character over the limit; the refusal counts UTF-8 bytes, 41 here.
    const QString longText(CZelGridSignals::kInfoLength + 1, 'x');
    // Pasting three rows at row 5 reaches row 7, but the grid has six rows, so only row 6 ("ok")
    // is applied.
    const QStringList refused = Texts(signalsGrid.PasteTexts(Cell(4, kDesc), {{longText}, {"ok"}, {"beyond"}}));
    EXPECT_EQ(refused, QStringList({"row 5 Desc- longer than 40 bytes (it has 41 in UTF-8)", "row 7 outside the grid"}));
    EXPECT_EQ(SignalAt(5).Info(), "ok");
    // Typing goes through the same check: the editor stays open and the reason is told.
    QString told;
    QObject::connect(&signalsGrid, &CGridModel::EditRefused, [&told](const QString& text) { told = text; });
    // A refused typed value makes setData return false and emits EditRefused with the same text a
    // paste refusal gives.
    EXPECT_FALSE(signalsGrid.setData(Cell(0, kCanId), "4000", Qt::EditRole));
    EXPECT_EQ(SignalAt(0).CanId(), 100u);
    EXPECT_EQ(told, "row 1 Can-ID 4000 above 2047");
}

TEST_F(UndoTest, CopiedCellsAreTheRectangleAroundTheMarkedOnes)
{
    signalsGrid.setData(Cell(1, kDesc), "P", Qt::EditRole);
    // The marked cells span 0-based rows 1 and 2 and the On through Desc columns. Cells inside
    // that rectangle that were not marked come back as "", so with the columns On, Name, Desc the
    // rows read {"1", "", "P"} and {"", "AI3", ""}.
    const QList<QStringList> texts = signalsGrid.CellTexts({Cell(1, kOn), Cell(1, kDesc), Cell(2, kName)});
    EXPECT_EQ(texts, QList<QStringList>({{"1", "", "P"}, {"", "AI3", ""}}));
}

// Typing and pasting a value ask the model's rules and refuse with the rule's own words; what
// is taken reads back as the number or text it is.
TEST_F(UndoTest, TypedAndPastedValuesFollowTheValueRules)
{
    struct Place {
        ZelField field;
        CGridModel* grid;
        QModelIndex cell;
        QString label;
    };
    // Each place pairs a field's rule with the cell that edits it and the label its refusals start
    // with.
    const Place places[] = {
        {ZelField::CanId, &signalsGrid, Cell(0, kCanId), "row 1 Can-ID"},
        {ZelField::Info, &signalsGrid, Cell(0, kDesc), "row 1 Desc-"},
        {ZelField::Comment, &signalsGrid, Cell(0, kComment), "row 1 Comment"},
        {ZelField::Desc, &deviceGrid, DeviceRow(CZelGridDevice::kDescription), "Description"},
        {ZelField::StationAddress, &deviceGrid, DeviceRow(CZelGridDevice::kStationAddress), "CCP Adresse"},
        {ZelField::CroId, &deviceGrid, DeviceRow(CZelGridDevice::kCroId), "CCP CRO-ID"},
        {ZelField::DtoId, &deviceGrid, DeviceRow(CZelGridDevice::kDtoId), "CCP DTO-ID"},
    };
    QString told;
    for (CGridModel* grid : {static_cast<CGridModel*>(&signalsGrid), static_cast<CGridModel*>(&deviceGrid)})
        QObject::connect(grid, &CGridModel::EditRefused, [&told](const QString& text) { told = text; });
    for (const Place& place : places) {
        for (const RuleCase& c : RuleCasesOf(place.field)) {
            const QString text = QString::fromStdString(c.text);
            const std::string what = place.label.toStdString() + " <" + c.text + ">";
            // Printed before the paste, so a refused case must leave the configuration untouched
            // by both the paste and the typing.
            const std::string before = ConfigurationPrint(configuration);
            const QList<GridRefusal> pasted = place.grid->PasteTexts(place.cell, {{text}});
            // Cleared after pasting, so told can only come from typing.
            told.clear();
            const bool typed = place.grid->setData(place.cell, text, Qt::EditRole);
            // A case with a refusal must be refused by both paths in the rule's own words, the
            // typed one prefixed by the place's label.
            if (!c.refusal.empty()) {
                const QString refusal = place.label + ' ' + QString::fromStdString(c.refusal);
                ASSERT_EQ(pasted.size(), 1) << what;
                EXPECT_EQ(pasted.front().reason, QString::fromStdString(c.refusal)) << what;
                EXPECT_FALSE(typed) << what;
                EXPECT_EQ(told, refusal) << what;
                EXPECT_EQ(ConfigurationPrint(configuration), before) << what;
                continue;
            }
            EXPECT_TRUE(pasted.isEmpty()) << what;
            EXPECT_TRUE(typed) << what;
            const std::string shown = place.grid->data(place.cell, Qt::DisplayRole).toString().toStdString();
            // Accepted text shows trimmed of blanks; accepted numbers show as the value CheckWhole
            // parses, so the shown text is the parsed number rather than what was typed.
            if (RuleOf(place.field).form == ZelForm::Text)
                EXPECT_EQ(shown, std::string(TrimBlanks(c.text))) << what;
            else
                EXPECT_EQ(shown, std::to_string(CheckWhole(place.field, c.text).value)) << what;
        }
    }
}

// A whole-grid copy pasted one column off puts comments into the Can-ID cells: each is refused
// by name and reason, and no identifier changes.
TEST_F(UndoTest, APasteOneColumnOffIsRefusedForTheCanIdCells)
{
    for (int row = 0; row < signalsGrid.rowCount(); ++row)
        signalsGrid.setData(Cell(row, kComment), QStringLiteral("V%1").arg(row + 1), Qt::EditRole);
    // Copying Comment and Can-ID gives a rectangle whose first column holds the comments; pasting
    // it at Can-ID puts each "Vn" into a Can-ID cell.
    const QList<QStringList> copied = signalsGrid.CellTexts(Column(kComment) + Column(kCanId));
    // All six signals keep the fixture's ID 100.
    const std::vector<uint32_t> identifiers = {100, 100, 100, 100, 100, 100};

    const QStringList refused = Texts(signalsGrid.PasteTexts(Cell(0, kCanId), copied));

    for (int row = 0; row < signalsGrid.rowCount(); ++row) {
        EXPECT_TRUE(refused.contains(QStringLiteral("row %1 Can-ID V%1 is not a number").arg(row + 1))) << row;
        EXPECT_EQ(SignalAt(row).CanId(), identifiers[static_cast<std::size_t>(row)]);
    }
}

TEST_F(UndoTest, ADescOfFortyUmlautsIsRefusedWithTheLimitInBytes)
{
    // Forty characters fit the limit of 40 by count, but each takes two bytes in UTF-8, 80 in all,
    // so the byte limit refuses them; twenty of them (40 bytes) pass.
    const QString umlauts(40, QChar(0xE4));
    QString told;
    QObject::connect(&signalsGrid, &CGridModel::EditRefused, [&told](const QString& text) { told = text; });

    EXPECT_FALSE(signalsGrid.setData(Cell(0, kDesc), umlauts, Qt::EditRole));

    EXPECT_EQ(told, "row 1 Desc- longer than 40 bytes (it has 80 in UTF-8)");
    EXPECT_EQ(SignalAt(0).Info(), "info AI1");
    EXPECT_TRUE(signalsGrid.setData(Cell(0, kDesc), umlauts.left(20), Qt::EditRole));
    EXPECT_EQ(QString::fromStdString(SignalAt(0).Info()), umlauts.left(20));
}

} // namespace
