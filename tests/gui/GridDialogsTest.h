#pragma once

#include <QObject>

// The column setup, task list and CAN-ID numbering dialogs.
class GridDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void GridSetupOkTakesTheChangesCancelDropsThem();
    void TaskListShowsCountsAndFollowsUpdates();
    void CanEnumShowsAndKeepsTheStartIdentifier();
};
