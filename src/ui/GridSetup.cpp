/*
 * Table model for choosing which columns another grid shows. Each row reads one column entry of
 * the edited setup. Only the On check box can be changed, either by SetChecked or by pasting, and
 * both paths go through SwitchColumn, which refuses to hide a locked column and renumbers
 * afterwards. Menu commands copy a cell into m_copy or paste it back, then rebuild the grid.
 */
#include "GridSetup.h"

#include "GridTools.h"
#include "Platform.h"

namespace {

constexpr const char* kSourceModule = "GridSetup";

} // namespace

CGridSetup::CGridSetup(CGridColumnSetup* columns, CGridColumnSetup* edited, QObject* parent)
    : CSetupGridModel(columns, kSourceModule, parent), m_edited(edited)
{
}

void CGridSetup::DefineColumns(CGridColumnSetup& columns)
{
    columns.SetGridName("GRID_SETUP");
    columns.AddColumn(CGridColumnSetup::kRowHeading, 1, "Column", 0, true);
    columns.AddColumn(CGridColumnSetup::kDataColumn, kLabel, "Label", 120, true);
    columns.AddColumn(CGridColumnSetup::kDataColumn, kOn, "On", 50, false);
    columns.AddColumn(CGridColumnSetup::kDataColumn, kWidth, "Width", 80, true);
    columns.AddColumn(CGridColumnSetup::kDataColumn, kPosition, "Position", 80, true);
}

void CGridSetup::Rebuild()
{
    BeginRebuild();
    EndRebuild();
}

int CGridSetup::Rows() const
{
    return m_edited != nullptr ? static_cast<int>(m_edited->Count()) : 0;
}

QString CGridSetup::CellText(int row, int column) const
{
    if (m_edited == nullptr || row < 0 || row >= Rows())
        return {};
    const GridColumnInfo& info = m_edited->Column(row);
    switch (IdOf(column)) {
    case kOn:
        return QString::number(info.shown);
    case kLabel:
        return QString::fromStdString(info.label);
    case kWidth: {
        // Shows the on-screen width given through ShowWidths when there is one for this column id,
        // otherwise the stored width. Example: stored 80 with shown widths {7: 95} for id 7 gives
        // "95".
        const auto shown = m_shownWidths.find(info.id);
        return QString::number(shown != m_shownWidths.end() ? shown->second : info.width);
    }
    case kPosition:
        return QString::number(info.position);
    default:
        return {};
    }
}

GridCellKind CGridSetup::CellKind(int, int column) const
{
    // Only the On column gets a check box, and only when it is not read-only. Label, Width and
    // Position are always read-only.
    return IdOf(column) == kOn && !ReadOnly(column) ? GridCellKind::CheckBox : GridCellKind::ReadOnly;
}

QString CGridSetup::ColumnHint(int column) const
{
    return IdOf(column) == kOn ? QStringLiteral("Spalte Ein/Aus") : QStringLiteral("Rechte Maustaste öffnet Menü");
}

bool CGridSetup::CellChecked(int row, int) const
{
    return m_edited != nullptr && row >= 0 && row < Rows() && m_edited->Column(row).shown != 0;
}

bool CGridSetup::SetChecked(int row, int column, bool on)
{
    if (IdOf(column) != kOn)
        return false;
    // A refusal is shown to the user, and returning false leaves the box as it was.
    if (!SwitchColumn(row, on)) {
        ShowLocked();
        return false;
    }
    // The positions of the columns after it change too.
    RefreshAll();
    return true;
}

bool CGridSetup::SwitchColumn(int row, bool on)
{
    // Rows out of range count as done, not refused, so they never raise the locked message.
    if (m_edited == nullptr || row < 0 || row >= Rows())
        return true;
    GridColumnInfo& info = m_edited->Column(row);
    // Showing a locked column is allowed; only hiding it is refused.
    if (info.locked != 0 && !on)
        return false;
    info.shown = on ? 1 : 0;
    // Renumber runs before the grid is refreshed, so Position already reflects the switch.
    m_edited->Renumber();
    return true;
}

void CGridSetup::ShowLocked()
{
    Platform().prompt->Show("Disable für Spalte gesperrt!", PromptButtons::Ok, PromptIcon::Warning);
}

QList<GridMenuItem> CGridSetup::MenuItems() const
{
    return {
        {kCopyCell, QStringLiteral("Copy Cell")},
        {kPasteCell, QStringLiteral("Paste Cell")},
        {0, {}},
        {kCopyToColumn, QStringLiteral("Copy aktive cell to all cells of this column")},
        {0, {}},
        {kUpdateGrid, QStringLiteral("Update Grid")},
    };
}

void CGridSetup::CellsCommand(int command, const QModelIndex& current, const QModelIndexList& marked)
{
    // A valid index cannot be negative, so checking the upper bounds is enough here.
    const bool inside = current.isValid() && current.row() < rowCount() && current.column() < columnCount();
    switch (command) {
    case kCopyCell:
        if (inside)
            m_copy = {CellText(current.row(), current.column()), current.column(), current.row()};
        break;
    case kPasteCell:
        PasteInto(marked);
        break;
    case kCopyToColumn:
        // Copies the current cell and pastes it into every row of its column. On the On column
        // this switches every column on or off, except that locked columns stay shown.
        if (!inside)
            break;
        m_copy = {CellText(current.row(), current.column()), current.column(), current.row()};
        {
            QModelIndexList column;
            for (int row = 0; row < rowCount(); ++row)
                column << index(row, current.column());
            PasteInto(column);
        }
        break;
    case kUpdateGrid:
        break;
    default:
        // Unknown commands return without rebuilding. Every known command rebuilds, Update Grid
        // included, which does nothing else.
        return;
    }
    Rebuild();
}

void CGridSetup::PasteInto(const QModelIndexList& cells)
{
    // Only "On" can be changed here; a refusal is told once for the whole paste.
    bool refused = false;
    for (const QModelIndex& cell : InGridOrder(cells)) {
        // Cells outside the copied column are skipped, so copying a Label and pasting onto On
        // changes nothing. Pasted text "1" switches the column on and "0" switches it off.
        if (cell.column() == m_copy.column && IdOf(cell.column()) == kOn && !ReadOnly(cell.column()))
            refused |= !SwitchColumn(cell.row(), m_copy.text.toInt() != 0);
    }
    if (refused)
        ShowLocked();
}
