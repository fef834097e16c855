/*
 * A grid model bound to one device that is rebuilt as a whole when the device is set, when rows
 * are read, or when its one menu command runs.
 */
#include "TaskListGrid.h"

#include "ZelDevice.h"

void CTaskListGrid::SetDevice(CZelDevice* device)
{
    m_device = device;
    Rebuild();
}

void CTaskListGrid::Rebuild()
{
    // The empty bracket still resets every view, which then asks for rows and cells anew.
    BeginRebuild();
    EndRebuild();
}

const CZelTaskList* CTaskListGrid::TaskList() const
{
    return m_device != nullptr ? m_device->TaskList() : nullptr;
}

QList<GridMenuItem> CTaskListGrid::MenuItems() const
{
    return {{kUpdateGrid, QStringLiteral("Update Grid")}};
}

void CTaskListGrid::MenuCommand(int command, const QModelIndex&)
{
    if (command == kUpdateGrid)
        Rebuild();
}
