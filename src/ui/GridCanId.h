#pragma once

#include "TaskListGrid.h"

// The CAN frames of the device's task list: identifier, data length and content picture.
class CGridCanId : public CTaskListGrid {
    Q_OBJECT
public:
    explicit CGridCanId(CGridColumnSetup* setup, QObject* parent = nullptr);

protected:
    int Rows() const override;
    QString CellText(int row, int column) const override;
};
