#pragma once

#include "GridTools.h"

#include <QDialog>

#include <map>

class CGridSetup;
class CGridView;

// "Grid Setup": switches the columns of one grid on and off on a copy of its setup;
// OK takes the copy over, Cancel drops it.
class CDlgGridSetup : public QDialog {
    Q_OBJECT
public:
    // shownWidths: the widths the grid's columns have on screen, by column id (none when the
    // grid is not shown).
    CDlgGridSetup(CGridColumnSetup& setup, const QString& name, QWidget* parent = nullptr,
                  std::map<uint32_t, int> shownWidths = {});

    // 1 when the user confirmed (the setup then holds the changes), else 0.
    static int Edit(CGridColumnSetup& setup, const QString& name, QWidget* parent,
                    std::map<uint32_t, int> shownWidths = {});

    CGridView* GridView() const { return m_view; }
    CGridSetup* Grid() const { return m_grid; }

    void accept() override;

private:
    CGridColumnSetup& m_setup;
    CGridColumnSetup m_copy;
    CGridColumnSetup m_columns;
    CGridSetup* m_grid = nullptr;
    CGridView* m_view = nullptr;
};
