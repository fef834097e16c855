/*
 * Fits a column setup to the grid model: a grid position maps to a setup column through
 * FindByPosition, which gives a 1-based number or 0 for none. Every per-column query goes through
 * Info, so a missing setup or position yields an empty heading, zero width, id 0 and read-only.
 * Widths the user drags go back into the setup by column id. Renumber runs at construction and
 * each time the setup is applied again, before the rows are read.
 */
#include "SetupGridModel.h"

#include "GridTools.h"
#include "ReportFile.h"

#include <QHeaderView>

CSetupGridModel::CSetupGridModel(CGridColumnSetup* setup, const char* sourceModule, QObject* parent)
    : CGridModel(parent), m_setup(setup)
{
    // A missing setup is reported with the source module's name, and the model then has no
    // columns.
    if (m_setup == nullptr)
        Report(-1, "Spalteninfo nicht gesetzt", __LINE__, sourceModule);
    else
        m_setup->Renumber();
}

void CSetupGridModel::ApplyColumnSetup()
{
    if (m_setup != nullptr)
        m_setup->Renumber();
    ReadRows();
}

const GridColumnInfo* CSetupGridModel::Info(int column) const
{
    if (m_setup == nullptr)
        return nullptr;
    const int number = m_setup->FindByPosition(column);
    // Numbers are 1-based, so column n of the setup is at index n - 1; 0 means no column at that
    // position.
    return number > 0 ? &m_setup->Column(number - 1) : nullptr;
}

uint32_t CSetupGridModel::IdOf(int column) const
{
    const GridColumnInfo* info = Info(column);
    return info != nullptr ? info->id : 0;
}

bool CSetupGridModel::ReadOnly(int column) const
{
    const GridColumnInfo* info = Info(column);
    // No column counts as read-only, so such a cell cannot be edited.
    return info == nullptr || info->readOnly != 0;
}

int CSetupGridModel::Columns() const
{
    return m_setup != nullptr ? static_cast<int>(m_setup->ShownCount()) : 0;
}

QString CSetupGridModel::ColumnHeading(int column) const
{
    const GridColumnInfo* info = Info(column);
    return info != nullptr ? QString::fromStdString(info->label) : QString();
}

QString CSetupGridModel::CornerText() const
{
    return m_setup != nullptr ? QString::fromStdString(m_setup->Heading().label) : QString();
}

int CSetupGridModel::ColumnWidth(int column) const
{
    const GridColumnInfo* info = Info(column);
    return info != nullptr ? info->width : 0;
}

void CSetupGridModel::ColumnResized(int column, int width)
{
    // Stored by id, so the width stays with the column when positions change.
    if (m_setup != nullptr)
        m_setup->SetWidth(IdOf(column), width);
}

int CSetupGridModel::RowHeadingWidth() const
{
    return m_setup != nullptr ? m_setup->Heading().width : 0;
}

bool CSetupGridModel::ColumnGrows(int column) const
{
    const GridColumnInfo* info = Info(column);
    // With the base DefaultWidth of 0 only a column whose stored width is 0 grows.
    return info != nullptr && info->width == DefaultWidth(info->id);
}

std::map<uint32_t, int> CSetupGridModel::ShownWidths(const QHeaderView& header) const
{
    std::map<uint32_t, int> widths;
    for (int column = 0; column < Columns(); ++column) {
        // Positions without a column id are left out of the map.
        if (const uint32_t id = IdOf(column); id != 0)
            widths[id] = header.sectionSize(column);
    }
    return widths;
}
