/*
 * Lists the signals of the selected device as a grid, one row per signal and one column per entry
 * of a column setup, with `IdOf` telling which signal property a column shows. Row r shows signal
 * number r + 1 of the device. Typed text is checked by `Refusal`, then stored by `EditFinish`,
 * `DropListChoice`, `SetChecked` or `PasteValue`, each of which emits `Notify`. The menu runs bulk
 * commands through `CellsCommand` inside `RunEdit`: copy into the `m_copy` buffer and paste from
 * it, numbering of names, and CAN-ID placement after a start-ID prompt. After each bulk command
 * the grid refreshes and sends a notice. `RefreshValues` redraws only the live value columns.
 */
#include "ZelGridSignals.h"

#include "DlgCanEnum.h"
#include "GridTools.h"
#include "Platform.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ZelDevices.h"
#include "ZelValueRules.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr const char* kSourceModule = "ZelGridSignals";
// The offsets offered in the CAN offset drop list.
const QStringList kOffsetOptions = {QStringLiteral("0"), QStringLiteral("16"), QStringLiteral("32"),
                                    QStringLiteral("48")};

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

SignalView CurrentView()
{
    const CProgIniFile& options = ProgOptions();
    // Format and decimal places are read from the program options on each call, so a change shows
    // at the next redraw.
    return {static_cast<int>(options.GetResultViewFormat()), options.GetDecPlaces()};
}

int ReportFailure(int code, const char* message)
{
    // `__LINE__` is this line, so every report from this file carries the same line number next to
    // the module name.
    return Report(code, message, __LINE__, kSourceModule);
}

// Why a numbering of that many channels may not start there; empty when it fits. An identifier
// past the standard range would be sent as an extended frame that nothing decodes.
std::string StartIdRefusal(int startId, uint32_t channels)
{
    // Example: start 100 needing 5 identifiers gives a last of 104, refused only if that exceeds
    // `kMaxCanId`; the message then suggests `kMaxCanId - 4`.
    const uint32_t needed = AutoPlaceIdentifiers(channels);
    const uint32_t last = static_cast<uint32_t>(startId) + needed - 1;
    // When no identifiers are needed any start is accepted.
    if (needed == 0 || last <= CZelGridSignals::kMaxCanId)
        return {};
    return Format("Start ID %d refused: %u channels need %u CAN IDs (%d to %u), the highest is %u.\n"
                  "Start at %u or lower.",
                  startId, channels, needed, startId, last, CZelGridSignals::kMaxCanId,
                  CZelGridSignals::kMaxCanId - needed + 1);
}

} // namespace

CZelGridSignals::CZelGridSignals(CZelDevices& configuration, CGridColumnSetup* setup, QObject* parent)
    : CSetupGridModel(setup, kSourceModule, parent),
      m_configuration(configuration),
      m_askStartId([] { return CDlgCanEnum::Ask(QApplication::activeWindow()); })
{
}

void CZelGridSignals::Rebuild()
{
    BeginRebuild();
    m_device = nullptr;
    if (m_configuration.SelectedNumber() != 0) {
        m_device = m_configuration.Selected();
        if (m_device == nullptr)
            ReportFailure(-1, "Signals grid: the selected device does not exist");
    }
    // A device with no configured columns is reported but the grid is still rebuilt.
    if (m_device != nullptr && Columns() == 0)
        ReportFailure(-4, "Signals grid: no columns");
    EndRebuild();
}

int CZelGridSignals::Rows() const
{
    return m_device != nullptr ? static_cast<int>(m_device->Signals().Count()) : 0;
}

CZelSignal* CZelGridSignals::SignalAt(int row) const
{
    // Rows count from 0 and signals from 1, so row 0 fetches signal 1; negative rows give null.
    return m_device != nullptr && row >= 0 ? m_device->Signals().GetAt(static_cast<uint32_t>(row) + 1) : nullptr;
}

void CZelGridSignals::RefreshValues()
{
    // Nothing refreshes while locked or without a setup; `Find` returns a 1-based number, 0 when
    // the column is absent, so only shown live columns are redrawn.
    if (Locked() || ColumnSetup() == nullptr)
        return;
    for (uint32_t id : {SignalColumn::kResult, SignalColumn::kState, SignalColumn::kMin, SignalColumn::kMax}) {
        if (const int number = ColumnSetup()->Find(id); number > 0)
            RefreshColumn(ColumnSetup()->Column(number - 1).position);
    }
}

QString CZelGridSignals::CellText(int row, int column) const
{
    CZelSignal* signal = SignalAt(row);
    if (signal == nullptr)
        return {};
    using namespace SignalColumn;
    switch (IdOf(column)) {
    case kOn:
        // Any nonzero flag shows as "1".
        return signal->On() != 0 ? QStringLiteral("1") : QStringLiteral("0");
    case kName:
        return Text(signal->Name());
    case kDesc:
        return Text(signal->Info());
    case kCanId:
        return QString::number(signal->CanId());
    case kCanOffset:
        return QString::number(signal->CanOffset());
    case kUnit:
        return Text(signal->Unit());
    case kResult:
        return Text(signal->CurrentText(CurrentView()));
    case kRange:
        // `%g` trims trailing zeros, e.g. a range from 0 to 100 in V shows "0 ... 100 [V]".
        return QString::asprintf("%g ... %g [%s]", signal->From(), signal->To(), signal->Unit().c_str());
    case kBitlength:
        return QString::number(signal->DataLength());
    case kComment:
        return Text(signal->Comment());
    case kState:
        return Text(signal->CountText());
    case kMin:
        return Text(signal->MinText(CurrentView()));
    case kMax:
        return Text(signal->MaxText(CurrentView()));
    case kAdress:
        return QString::number(signal->Slot());
    default:
        return {};
    }
}

GridCellKind CZelGridSignals::CellKind(int, int column) const
{
    // A read-only column wins over the column kind, so even the on flag becomes read-only there.
    if (ReadOnly(column))
        return GridCellKind::ReadOnly;
    switch (IdOf(column)) {
    case SignalColumn::kOn:
        return GridCellKind::CheckBox;
    case SignalColumn::kCanOffset:
        return GridCellKind::DropList;
    default:
        return GridCellKind::Text;
    }
}

QStringList CZelGridSignals::Options(int, int column) const
{
    // A read-only offset column gets no options.
    return IdOf(column) == SignalColumn::kCanOffset && !ReadOnly(column) ? kOffsetOptions : QStringList();
}

int CZelGridSignals::MaxLength(int, int column) const
{
    switch (IdOf(column)) {
    case SignalColumn::kName:
        return kNameLength;
    case SignalColumn::kDesc:
    case SignalColumn::kComment:
        return kInfoLength;
    default:
        return 0;
    }
}

QString CZelGridSignals::Hint(int, int column) const
{
    using namespace SignalColumn;
    switch (IdOf(column)) {
    case kOn:
        return QStringLiteral("Channel On/Off");
    case kName:
        return QStringLiteral("Channel Name");
    case kDesc:
        return QStringLiteral("Additional Channel Info");
    case kCanOffset:
        return QStringLiteral("CAN Ofset");
    case kUnit:
        return QStringLiteral("Physical Unit");
    case kResult:
        return QStringLiteral("Scaled Result");
    case kRange:
        return QStringLiteral("Result range From..To");
    case kComment:
        return QStringLiteral("Channel Comment");
    default:
        return QStringLiteral("Right mouse button opens menu");
    }
}

bool CZelGridSignals::EditFinish(int row, int column, const QString& text)
{
    CZelSignal* signal = SignalAt(row);
    if (signal == nullptr || ReadOnly(column))
        return false;
    const std::string value = text.toStdString();
    // Only the description, comment and CAN ID are stored by typing; names arrive through
    // `PasteValue`, and other columns return false.
    switch (IdOf(column)) {
    case SignalColumn::kDesc:
        signal->SetInfo(value);
        break;
    case SignalColumn::kComment:
        signal->SetComment(value);
        break;
    case SignalColumn::kCanId: {
        const ZelChecked<int64_t> canId = CheckWhole(ZelField::CanId, value);
        // A CAN ID failing its rule leaves the signal unchanged.
        if (!canId.Ok())
            return false;
        signal->SetCanId(static_cast<uint32_t>(canId.value));
        // A CAN ID change returns here with its own notice instead of the `Notify(4, 0)` the other
        // edits send.
        Q_EMIT Notify(1, 0);
        return true;
    }
    default:
        return false;
    }
    Q_EMIT Notify(4, 0);
    return true;
}

bool CZelGridSignals::DropListChoice(int row, int column, const QString& text)
{
    CZelSignal* signal = SignalAt(row);
    if (signal == nullptr || IdOf(column) != SignalColumn::kCanOffset || ReadOnly(column))
        return false;
    signal->SetCanOffsetText(text.toStdString());
    Q_EMIT Notify(4, 0);
    return true;
}

bool CZelGridSignals::CellChecked(int row, int) const
{
    const CZelSignal* signal = SignalAt(row);
    return signal != nullptr && signal->On() != 0;
}

bool CZelGridSignals::SetChecked(int row, int column, bool on)
{
    CZelSignal* signal = SignalAt(row);
    if (signal == nullptr || IdOf(column) != SignalColumn::kOn || ReadOnly(column))
        return false;
    signal->SetOn(on ? 1 : 0);
    // The task list, the frames and the bus load depend on which signals are on.
    m_device->Recalculate();
    Q_EMIT Notify(4, 0);
    return true;
}

QString CZelGridSignals::Refusal(int row, int column, const QString& text) const
{
    // A typed value's own rule, which counts a text in the bytes the record holds, not characters.
    if (const std::optional<ZelField> field = FieldOf(column); field && CellKind(row, column) == GridCellKind::Text)
        return RuleRefusal(*field, text);
    // The base check runs only for columns without a field, or when the cell is not a text cell.
    if (QString reason = CSetupGridModel::Refusal(row, column, text); !reason.isEmpty())
        return reason;
    // An offset whose signal would end beyond the frame could not be sent.
    const CZelSignal* signal = SignalAt(row);
    if (IdOf(column) == SignalColumn::kCanOffset && signal != nullptr) {
        // The offset is checked against the signal's data length only when the text parses as a
        // whole number; otherwise this step adds no refusal.
        if (const std::optional<int64_t> offset = ParseWholeNumber(text.toStdString()))
            return QString::fromStdString(CanOffsetRefusal(*offset, signal->DataLength()));
    }
    return {};
}

std::optional<ZelField> CZelGridSignals::FieldOf(int column) const
{
    switch (IdOf(column)) {
    case SignalColumn::kName:
        return ZelField::SignalName;
    case SignalColumn::kDesc:
        return ZelField::Info;
    case SignalColumn::kComment:
        return ZelField::Comment;
    case SignalColumn::kCanId:
        return ZelField::CanId;
    default:
        return std::nullopt;
    }
}

bool CZelGridSignals::Clearable(int, int column) const
{
    switch (IdOf(column)) {
    case SignalColumn::kName:
    case SignalColumn::kDesc:
    case SignalColumn::kComment:
        // Name, description and comment may be cleared only while their column is writable.
        return !ReadOnly(column);
    default:
        return false;
    }
}

bool CZelGridSignals::PasteValue(int row, int column, const QString& text)
{
    // Names are never typed, only pasted, as the grid's own Paste does.
    if (IdOf(column) != SignalColumn::kName)
        return CSetupGridModel::PasteValue(row, column, text);
    // A missing signal or read-only column refuses the paste.
    CZelSignal* signal = SignalAt(row);
    if (signal == nullptr || ReadOnly(column))
        return false;
    signal->SetName(text.toStdString());
    Q_EMIT Notify(4, 0);
    return true;
}

int CZelGridSignals::DefaultWidth(uint32_t id) const
{
    // Built once on first call: the comma expression runs `DefineSignalsSetup` and yields true, so
    // later calls reuse the same setup; an absent id gives width 0.
    static CGridColumnSetup defaults;
    static const bool defined = (DefineSignalsSetup(defaults), true);
    const int number = defined ? defaults.Find(id) : 0;
    return number > 0 ? defaults.Column(number - 1).width : 0;
}

QString CZelGridSignals::ColumnSample(int column) const
{
    switch (IdOf(column)) {
    case SignalColumn::kState:
        return QStringLiteral("0000000");
    case SignalColumn::kResult:
    case SignalColumn::kMin:
    case SignalColumn::kMax:
        // Sample text sized for the widest value, e.g. with 3 decimal places "-00000.000".
        return QStringLiteral("-00000.%1").arg(QString(static_cast<int>(ProgOptions().GetDecPlaces()), QLatin1Char('0')));
    default:
        return {};
    }
}

QList<GridMenuItem> CZelGridSignals::MenuItems() const
{
    // Without a device there is nothing the menu could act on.
    if (m_device == nullptr)
        return {};
    return {
        {kCopy, QStringLiteral("Copy")},
        {kPaste, QStringLiteral("Paste")},
        {0, {}},
        {kCopyToColumn, QStringLiteral("Copy actual cell to all cells of this column")},
        {kNumberCells, QStringLiteral("Number marked cells from 1")},
        {0, {}},
        {kResetMinMax, QStringLiteral("Reset Min/Max Values")},
        {kLivePlot, QStringLiteral("Live Plot")},
        {0, {}},
        {kNumberCanIdsMarked, QStringLiteral("Number CAN IDs (Marked Channels)")},
        {kNumberCanIdsAll, QStringLiteral("Number CAN IDs (All Channels)")},
        {0, {}},
        {kUpdateGrid, QStringLiteral("Update Grid")},
    };
}

void CZelGridSignals::CellsCommand(int command, const QModelIndex& current, const QModelIndexList& marked)
{
    if (Locked())
        return;
    switch (command) {
    case kCopy:
        // A failed copy returns without refreshing or sending a notice.
        if (!Copy(current))
            return;
        break;
    case kPaste:
        RunEdit([&] {
            Paste(marked);
            return QStringLiteral("Paste");
        });
        break;
    case kCopyToColumn:
        RunEdit([&] {
            if (Copy(current))
                Paste(WholeColumn(current.column()));
            return QStringLiteral("Copy actual cell to all cells of this column");
        });
        break;
    case kNumberCells:
        RunEdit([&] {
            NumberCells(marked);
            return QStringLiteral("Number marked cells from 1");
        });
        break;
    case kNumberCanIdsMarked:
    case kNumberCanIdsAll: {
        // The position of the CAN ID column, or -1 when the setup lacks it, which makes
        // `WholeColumn` return no cells.
        const int column = ColumnSetup() != nullptr && ColumnSetup()->Find(SignalColumn::kCanId) > 0
                               ? ColumnSetup()->Column(ColumnSetup()->Find(SignalColumn::kCanId) - 1).position
                               : -1;
        RunEdit([&] {
            NumberCanIds(command == kNumberCanIdsAll ? WholeColumn(column) : marked);
            return QStringLiteral("Number CAN IDs");
        });
        break;
    }
    case kResetMinMax:
        // The same as the main view's "Reset Min/Max Channels" for the active device.
        Q_EMIT Notify(5, kResetMinMaxChannelsCommand);
        break;
    case kUpdateGrid:
        Rebuild();
        break;
    case kLivePlot:
        // With nothing marked, the current cell chooses the signal; the request returns without a
        // refresh or notice.
        Q_EMIT LivePlotRequested(MarkedSignals(marked.isEmpty() ? QModelIndexList{current} : marked));
        return;
    default:
        return;
    }
    // Every command reaching here, Update Grid and Reset Min/Max included, refreshes all cells and
    // sends the same notice.
    RefreshAll();
    Q_EMIT Notify(4, 0);
}

std::vector<uint32_t> CZelGridSignals::MarkedSignals(const QModelIndexList& cells) const
{
    std::vector<uint32_t> numbers;
    for (const QModelIndex& cell : cells) {
        const CZelSignal* signal = cell.isValid() ? SignalAt(cell.row()) : nullptr;
        // Duplicates are dropped and the numbers sorted, e.g. cells whose signals are numbered 5,
        // 2, 5 give {2, 5}.
        if (signal != nullptr && std::find(numbers.begin(), numbers.end(), signal->Number()) == numbers.end())
            numbers.push_back(signal->Number());
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool CZelGridSignals::Copy(const QModelIndex& current)
{
    // Cells outside the current row or column count are refused, leaving the buffer as it was.
    if (!current.isValid() || current.row() >= rowCount() || current.column() >= columnCount())
        return false;
    // The buffer keeps text, column and row; `Paste` writes only into cells of the same column.
    m_copy = {CellText(current.row(), current.column()), current.column(), current.row()};
    return true;
}

QModelIndexList CZelGridSignals::WholeColumn(int column) const
{
    QModelIndexList cells;
    if (column < 0 || column >= columnCount())
        return cells;
    for (int row = 0; row < rowCount(); ++row)
        cells << index(row, column);
    return cells;
}

QModelIndexList CZelGridSignals::Changeable(const QModelIndexList& cells) const
{
    // An empty grid is reported and no cell is changed.
    if (rowCount() == 0 || columnCount() == 0) {
        ReportFailure(-1, "Signals grid: no cells to change");
        return {};
    }
    QModelIndexList result;
    // Cells are taken in the order `InGridOrder` returns; only cells of this model, in writable
    // columns and with a signal, are kept.
    for (const QModelIndex& cell : InGridOrder(cells)) {
        if (cell.model() == this && !ReadOnly(cell.column()) && SignalAt(cell.row()) != nullptr)
            result << cell;
    }
    return result;
}

void CZelGridSignals::Paste(const QModelIndexList& cells)
{
    const std::string text = m_copy.text.toStdString();
    for (const QModelIndex& cell : Changeable(cells)) {
        // Cells outside the copied column are skipped; within it, only name, description and
        // offset are written.
        if (cell.column() != m_copy.column)
            continue;
        CZelSignal* signal = SignalAt(cell.row());
        switch (IdOf(cell.column())) {
        case SignalColumn::kName:
            signal->SetName(text);
            break;
        case SignalColumn::kDesc:
            signal->SetInfo(text);
            break;
        case SignalColumn::kCanOffset:
            signal->SetCanOffsetText(text);
            break;
        default:
            break;
        }
    }
}

void CZelGridSignals::NumberCells(const QModelIndexList& cells)
{
    // The counter advances only for name or description cells, e.g. two marked names "Temp" become
    // "Temp1" and "Temp2"; the number is appended, not substituted.
    int counter = 1;
    for (const QModelIndex& cell : Changeable(cells)) {
        CZelSignal* signal = SignalAt(cell.row());
        const std::string number = std::to_string(counter);
        switch (IdOf(cell.column())) {
        case SignalColumn::kName:
            signal->SetName(signal->Name() + number);
            break;
        case SignalColumn::kDesc:
            signal->SetInfo(signal->Info() + number);
            break;
        default:
            continue;
        }
        ++counter;
    }
}

void CZelGridSignals::NumberCanIds(const QModelIndexList& cells)
{
    // Nothing happens without a prompt or when the prompt returns false.
    if (!m_askStartId || !m_askStartId())
        return;
    QModelIndexList canIdCells;
    for (const QModelIndex& cell : Changeable(cells)) {
        if (IdOf(cell.column()) == SignalColumn::kCanId)
            canIdCells << cell;
    }
    // A reference to the stored start ID, clamped in place so the stored value stays within 1 to
    // `kMaxStartId`, e.g. 0 becomes 1.
    int& startId = CanEnumStartId();
    startId = std::clamp(startId, 1, kMaxStartId);
    // The whole numbering is refused before any signal changes, so no CAN ID is partly renumbered.
    if (const std::string refusal = StartIdRefusal(startId, static_cast<uint32_t>(canIdCells.size()));
        !refusal.empty()) {
        Platform().prompt->Show(refusal, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    // `canId`, `offset` and `first` go to each `AutoPlace` call in turn, with `first` true only
    // for the first cell.
    auto canId = static_cast<uint32_t>(startId);
    uint32_t offset = 0;
    bool first = true;
    for (const QModelIndex& cell : canIdCells) {
        AutoPlace(*SignalAt(cell.row()), canId, offset, first);
        first = false;
    }
    // The notice is sent only when at least one CAN ID cell was placed.
    if (!canIdCells.isEmpty())
        Q_EMIT Notify(1, 0);
}
