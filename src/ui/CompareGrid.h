#pragma once

#include "ZelGridBase.h"
#include "ZelModuleCompare.h"

#include <vector>

// The differences between the configuration and the module, one row each: Where, Field,
// Configuration, Module. Sortable by any column; "Where" sorts the block first, then by signal number.
class CCompareGrid : public CGridModel {
    Q_OBJECT
public:
    enum Column { kWhere, kField, kConfiguration, kModule, kColumnCount };
    static constexpr int kCopyCommand = 1;

    explicit CCompareGrid(QObject* parent = nullptr);

    void SetDifferences(std::vector<ZelDifference> differences);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The headings and the given rows, tab-separated, one line each: what a spreadsheet takes.
    QString RowsText(const QList<int>& rows) const;

    QList<GridMenuItem> MenuItems() const override;
    void CellsCommand(int command, const QModelIndex& current, const QModelIndexList& marked) override;
    int ColumnWidth(int column) const override;

protected:
    int Rows() const override;
    int Columns() const override { return kColumnCount; }
    void Forget() override;
    QString CellText(int row, int column) const override;
    QString ColumnHeading(int column) const override;
    QString RowHeading(int row) const override;

private:
    // Each difference with its place in the list the compare gave, which breaks ties.
    struct Row {
        ZelDifference difference;
        int order;
    };
    std::vector<Row> m_rows;
};
