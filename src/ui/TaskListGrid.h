#pragma once

#include "SetupGridModel.h"

class CZelDevice;
class CZelTaskList;

// A read-only view of one part of a device's task list; the list is read anew for every cell,
// since each recalculation of the device replaces it.
class CTaskListGrid : public CSetupGridModel {
    Q_OBJECT
public:
    static constexpr int kUpdateGrid = 5000;

    using CSetupGridModel::CSetupGridModel;

    // The device whose task list is shown; none shows no rows.
    void SetDevice(CZelDevice* device);
    void Rebuild();

    QList<GridMenuItem> MenuItems() const override;
    void MenuCommand(int command, const QModelIndex& at) override;

protected:
    void Forget() override { m_device = nullptr; }
    void ReadRows() override { Rebuild(); }
    const CZelTaskList* TaskList() const;

private:
    CZelDevice* m_device = nullptr;
};
