#pragma once

#include "TaskListGrid.h"

// The task entries of the device's task list, one row per switched-on signal.
class CGridTaskList : public CTaskListGrid {
    Q_OBJECT
public:
    explicit CGridTaskList(CGridColumnSetup* setup, QObject* parent = nullptr);

protected:
    int Rows() const override;
    QString CellText(int row, int column) const override;
};
