#pragma once

#include "ZelModuleCompare.h"

#include <QDialog>

#include <vector>

class CCompareGrid;
class CGridView;
class QLabel;
class QPushButton;

// "Compare with Module": what differs between the configuration and the module, with the
// Read and Write that settle it. Closes with kReadFromModule or kWriteToModule when the user
// chose one; the caller runs the ordinary Read or Write.
class CDlgCompare : public QDialog {
    Q_OBJECT
public:
    enum Choice { kReadFromModule = 2, kWriteToModule = 3 };

    explicit CDlgCompare(std::vector<ZelDifference> differences, QWidget* parent = nullptr);

    QString Summary() const;
    CCompareGrid* Grid() const { return m_grid; }
    CGridView* View() const { return m_view; }
    // Copies the selected rows, or all of them when none is selected.
    void CopyRows();

private:
    CCompareGrid* m_grid;
    CGridView* m_view;
    QLabel* m_summary;
};
