#pragma once

#include "SetupGridModel.h"

// The grid of the "Grid Setup" dialog: one row per defined column of the setup being edited,
// with its label, on/off check box, width and position; only "On" can be changed.
class CGridSetup : public CSetupGridModel {
    Q_OBJECT
public:
    enum Column : uint32_t { kOn = 1, kLabel = 2, kWidth = 3, kPosition = 4 };
    enum Command { kUpdateGrid = 5000, kCopyCell = 5007, kPasteCell = 5008, kCopyToColumn = 5009 };

    // Its own columns (see DefineColumns) and the setup it edits; neither is owned.
    CGridSetup(CGridColumnSetup* columns, CGridColumnSetup* edited, QObject* parent = nullptr);
    static void DefineColumns(CGridColumnSetup& columns);
    // "Width" shows these (by column id) where the edited grid is on screen.
    void ShowWidths(std::map<uint32_t, int> widths) { m_shownWidths = std::move(widths); }

    void Rebuild();
    QList<GridMenuItem> MenuItems() const override;
    void CellsCommand(int command, const QModelIndex& current, const QModelIndexList& marked) override;

protected:
    int Rows() const override;
    void Forget() override {}
    void ReadRows() override { Rebuild(); }
    QString CellText(int row, int column) const override;
    GridCellKind CellKind(int row, int column) const override;
    QString ColumnHint(int column) const override;
    bool CellChecked(int row, int column) const override;
    bool SetChecked(int row, int column, bool on) override;

private:
    // False (and nothing changed) for a locked column that would be hidden.
    bool SwitchColumn(int row, bool on);
    void PasteInto(const QModelIndexList& cells);
    static void ShowLocked();

    CGridColumnSetup* m_edited;
    GridCopyBuffer m_copy;
    std::map<uint32_t, int> m_shownWidths;
};
