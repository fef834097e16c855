#pragma once

#include <QMainWindow>

class QTreeWidget;

// The program's main window: device tree on the left, grids to come.
class CMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainWindow(QWidget* parent = nullptr);

    QTreeWidget* DeviceTree() const { return m_tree; }

private:
    QTreeWidget* m_tree;
};
