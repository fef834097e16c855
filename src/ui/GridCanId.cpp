/*
 * Grid model for the CAN frames of the task list that the base class holds: one row per frame,
 * with each cell read from its frame when asked.
 */
#include "GridCanId.h"

#include "GridTools.h"
#include "ZelTaskList.h"

CGridCanId::CGridCanId(CGridColumnSetup* setup, QObject* parent) : CTaskListGrid(setup, "GridCanId", parent) {}

int CGridCanId::Rows() const
{
    return TaskList() != nullptr ? static_cast<int>(TaskList()->FrameCount()) : 0;
}

QString CGridCanId::CellText(int row, int column) const
{
    const CZelTaskList* list = TaskList();
    // Rows start at 0 but frames are numbered from 1, so row 0 shows frame 1. A missing list, a
    // negative row or a missing frame gives an empty cell.
    const CZelCanFrame* frame = list != nullptr && row >= 0 ? list->GetFrame(static_cast<uint32_t>(row) + 1) : nullptr;
    if (frame == nullptr)
        return {};
    switch (IdOf(column)) {
    case CanIdColumn::kId:
        return QString::number(frame->CanId());
    case CanIdColumn::kBytes:
        return QString::number(frame->Dlc());
    case CanIdColumn::kData:
        return QString::fromStdString(list->PictureText(static_cast<uint32_t>(row) + 1));
    default:
        return {};
    }
}
