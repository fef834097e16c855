#pragma once

#include <QDialog>

class CGridCanId;
class CGridColumnSetup;
class CGridTaskList;
class CGridView;
class CZelDevice;
class QLineEdit;

// "ZELCAN Tasklist": what the device will transmit, its CAN frames and its task entries.
class CDlgTaskList : public QDialog {
    Q_OBJECT
public:
    // Recalculates the device's task list and shows it; the setups receive the user's column widths.
    CDlgTaskList(CZelDevice* device, CGridColumnSetup* canIdSetup, CGridColumnSetup* taskListSetup,
                 QWidget* parent = nullptr);

    CGridView* CanIdView() const { return m_canIdView; }
    CGridView* TaskListView() const { return m_taskListView; }
    QString CanIdCount() const;
    QString TaskCount() const;

private:
    void ShowCounts();

    CZelDevice* m_device;
    CGridCanId* m_canIdGrid;
    CGridTaskList* m_taskListGrid;
    CGridView* m_canIdView;
    CGridView* m_taskListView;
    QLineEdit* m_canIdCount;
    QLineEdit* m_taskCount;
};
