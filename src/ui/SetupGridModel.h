#pragma once

#include "ZelGridBase.h"

#include <map>

class QHeaderView;

class CGridColumnSetup;
struct GridColumnInfo;

// A grid whose columns come from a column setup: headings, widths, read-only flags and the
// row-heading column by the setup, cell contents by column id; the user's column widths go
// back into the setup.
class CSetupGridModel : public CGridModel {
    Q_OBJECT
public:
    // The setup is not owned; a grid without one shows no columns.
    explicit CSetupGridModel(CGridColumnSetup* setup, const char* sourceModule, QObject* parent = nullptr);

    CGridColumnSetup* ColumnSetup() const { return m_setup; }
    // Takes the setup's columns again (after the user changed it).
    void ApplyColumnSetup();

    QString CornerText() const override;
    int ColumnWidth(int column) const override;
    void ColumnResized(int column, int width) override;
    int RowHeadingWidth() const override;
    // Still at the program's width: the user never sized it.
    bool ColumnGrows(int column) const override;
    // The widths the shown columns have on screen, by column id: a column at the program's width
    // grows with its content, so its width in the setup is not the one the user sees.
    std::map<uint32_t, int> ShownWidths(const QHeaderView& header) const;

protected:
    int Columns() const override;
    QString ColumnHeading(int column) const override;
    QString RowHeading(int row) const override { return QString::number(row + 1); }
    Qt::Alignment Alignment(int, int) const override { return Qt::AlignCenter; }
    // The id of the column at that grid position, 0 for none.
    uint32_t IdOf(int column) const;
    bool ReadOnly(int column) const;
    // Rebuilds the grid after the rows' source changed.
    virtual void ReadRows() = 0;
    // The width the program gives the column with that id; 0 when the grid's columns never grow.
    virtual int DefaultWidth([[maybe_unused]] uint32_t id) const { return 0; }

private:
    const GridColumnInfo* Info(int column) const;

    CGridColumnSetup* m_setup;
};
