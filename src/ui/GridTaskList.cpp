/*
 * Grid model for the task entries of the list that the base class holds: one row per entry, with
 * each cell a number read from the entry according to the column's id.
 */
#include "GridTaskList.h"

#include "GridTools.h"
#include "ZelTaskList.h"

CGridTaskList::CGridTaskList(CGridColumnSetup* setup, QObject* parent) : CTaskListGrid(setup, "GridTaskList", parent)
{
}

int CGridTaskList::Rows() const
{
    return TaskList() != nullptr ? static_cast<int>(TaskList()->EntryCount()) : 0;
}

QString CGridTaskList::CellText(int row, int column) const
{
    const CZelTaskList* list = TaskList();
    // Row 0 shows entry 1, since entries are numbered from 1. A missing list, a negative row or a
    // missing entry gives an empty cell.
    const CZelTask* task = list != nullptr && row >= 0 ? list->GetEntry(static_cast<uint32_t>(row) + 1) : nullptr;
    if (task == nullptr)
        return {};
    using namespace TaskColumn;
    // A column id with none of the cases below gives empty cells.
    switch (IdOf(column)) {
    case kWordIndex:
        return QString::number(task->WordIndex());
    case kDataBytes:
        return QString::number(task->DataBytes());
    case kAdress:
        return QString::number(task->Address());
    case kMode:
        return QString::number(task->Mode());
    case kCanIndex:
        return QString::number(task->CanIndex());
    case kCanId:
        return QString::number(task->CanId());
    case kCanOffset:
        return QString::number(task->CanOffset());
    case kCanTransmit:
        return QString::number(task->CanTransmit());
    default:
        return {};
    }
}
