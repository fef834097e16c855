#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>

#include "RefusalMessage.h"

#include <cstdint>
#include <functional>

class CConfigUndo;
class QMenu;
enum class ZelField : uint8_t;

// What every grid of the program shares: cell texts produced on demand from the data model,
// edits that the grid may refuse (the editor then stays open), drop lists and check boxes,
// hints, a context menu, and locking while the devices it shows are deleted.

enum class GridCellKind { ReadOnly, Text, DropList, CheckBox };

struct GridMenuItem {
    int command = 0; // 0: a separator
    QString text;
};

// The text a grid's "Copy" took, with the cell it came from.
struct GridCopyBuffer {
    QString text;
    int column = -1;
    int row = -1;
};

class CGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kOptionsRole = Qt::UserRole + 1;   // the drop list's entries
    static constexpr int kMaxLengthRole = Qt::UserRole + 2; // characters an edit may hold; 0 any
    static constexpr int kDropListRole = Qt::UserRole + 3;  // setData role of a drop-list choice

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const final;
    int columnCount(const QModelIndex& parent = {}) const final;
    QVariant data(const QModelIndex& index, int role) const final;
    bool setData(const QModelIndex& index, const QVariant& value, int role) final;
    Qt::ItemFlags flags(const QModelIndex& index) const final;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const final;

    // The grid stops reading the data model until it is rebuilt.
    void Lock();
    bool Locked() const { return m_locked; }

    // Changes go through this undo stack when one is set.
    void SetUndo(CConfigUndo* undo) { m_undo = undo; }
    // The texts of the rectangle around the marked cells, row by row; unmarked cells in it are empty.
    QList<QStringList> CellTexts(const QModelIndexList& marked) const;
    // Rows of texts into the grid from a cell across and down, each through the same checks as
    // typing, all as one undo step; each value refused, with its cell and why.
    QList<GridRefusal> PasteTexts(const QModelIndex& from, const QList<QStringList>& rows);
    // Empties those marked cells that may be empty, as one undo step; how many it emptied.
    int ClearCells(const QModelIndexList& marked);
    bool AnyClearable(const QModelIndexList& marked) const;

    virtual QString CornerText() const { return {}; }
    virtual QList<GridMenuItem> MenuItems() const { return {}; }
    virtual void MenuCommand([[maybe_unused]] int command, [[maybe_unused]] const QModelIndex& at) {}
    // A menu command with the current cell and the marked cells (the view's selection).
    virtual void CellsCommand(int command, const QModelIndex& current, [[maybe_unused]] const QModelIndexList& marked)
    {
        MenuCommand(command, current);
    }

    // Column widths the grid keeps itself (0: the view's default) and the user's changes to them.
    virtual int ColumnWidth([[maybe_unused]] int column) const { return 0; }
    virtual void ColumnResized([[maybe_unused]] int column, [[maybe_unused]] int width) {}
    virtual int RowHeadingWidth() const { return 0; }
    // A column the program sized (never the user) grows with its texts; it shows the sample
    // text whole at least ("0000000" for a counter).
    virtual bool ColumnGrows([[maybe_unused]] int column) const { return false; }
    virtual QString ColumnSample([[maybe_unused]] int column) const { return {}; }
    // The edit that was refused ended without a value (Escape): the refusal is out of date.
    void WithdrawRefusal();

Q_SIGNALS:
    // A view notification for the grid's owner: a code and an argument.
    void Notify(int code, int argument);
    // A typed or chosen value was refused, and why ("row 5 Can-ID 4000 above 2047").
    void EditRefused(const QString& text);
    // The cell of the last refusal took a value, or its edit was cancelled: what was said about
    // it is out of date.
    void RefusalWithdrawn();

protected:
    // Wraps a rebuild: the views forget every cell, the grid reads the data model again after it.
    void BeginRebuild();
    void EndRebuild();
    void RefreshAll();
    // Only the texts of one column changed: an editor open elsewhere is left alone.
    void RefreshColumn(int column);
    // Marked cells row by row from the top, left to right in each row.
    static QModelIndexList InGridOrder(QModelIndexList cells);

    virtual int Rows() const = 0;
    virtual int Columns() const = 0;
    // Drops every reference into the data model (called when locked).
    virtual void Forget() = 0;
    virtual QString CellText(int row, int column) const = 0;
    virtual QString ColumnHeading([[maybe_unused]] int column) const { return {}; }
    virtual QString RowHeading([[maybe_unused]] int row) const { return {}; }
    virtual QString ColumnHint([[maybe_unused]] int column) const;
    virtual GridCellKind CellKind([[maybe_unused]] int row, [[maybe_unused]] int column) const
    {
        return GridCellKind::ReadOnly;
    }
    virtual QStringList Options([[maybe_unused]] int row, [[maybe_unused]] int column) const { return {}; }
    virtual int MaxLength([[maybe_unused]] int row, [[maybe_unused]] int column) const { return 0; }
    virtual QString Hint([[maybe_unused]] int row, [[maybe_unused]] int column) const { return {}; }
    virtual Qt::Alignment Alignment([[maybe_unused]] int row, [[maybe_unused]] int column) const
    {
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
    // An in-place edit ends: true accepts it, false keeps the editor open.
    virtual bool EditFinish([[maybe_unused]] int row, [[maybe_unused]] int column, [[maybe_unused]] const QString& text)
    {
        return false;
    }
    virtual bool DropListChoice([[maybe_unused]] int row, [[maybe_unused]] int column,
                                [[maybe_unused]] const QString& text)
    {
        return false;
    }
    virtual bool CellChecked([[maybe_unused]] int row, [[maybe_unused]] int column) const { return false; }
    virtual bool SetChecked([[maybe_unused]] int row, [[maybe_unused]] int column, [[maybe_unused]] bool on)
    {
        return false;
    }
    // Why a text may not go into a cell ("4000 above 2047"); empty when it may.
    virtual QString Refusal(int row, int column, const QString& text) const;
    // The model's rule for a field, as a grid says it; empty when the text may be the value.
    static QString RuleRefusal(ZelField field, const QString& text);
    // How a refused value's cell is named: "row 5 Can-ID".
    virtual QString CellLabel(int row, int column) const;
    // The row's heading, or its number from 1.
    QString RowLabel(int row) const;
    // A refused value as a paste's message groups it: by column and reason, listing the rows.
    virtual GridRefusal RefusalAt(int row, int column, const QString& reason) const
    {
        return {RowLabel(row), ColumnHeading(column), reason};
    }
    virtual bool Clearable([[maybe_unused]] int row, [[maybe_unused]] int column) const { return false; }
    // A pasted text, already checked, into its cell: as typed, chosen or ticked; false when refused.
    virtual bool PasteValue(int row, int column, const QString& text);
    // Runs a change of the configuration (it returns the change's name), as one undo step when
    // the grid has an undo stack.
    void RunEdit(const std::function<QString()>& change);

private:
    // Empty when the text went in, else why not.
    QString PasteCell(int row, int column, const QString& text);

    bool m_locked = true;
    CConfigUndo* m_undo = nullptr;
    QPersistentModelIndex m_refusedCell;
};

// Line edits that may be refused and drop lists that commit on the first choice.
class CGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Hands the line edit's text to the grid; false when the grid refused it.
    bool CommitText(QWidget* editor);
    // The paste key while the clipboard holds cells: those go to the grid, not into the editor.
    static bool IsCellsPaste(QEvent* event);

    mutable QHash<QWidget*, QPersistentModelIndex> m_editing;
};

// The table view every grid is shown in.
class CGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kHeadingHeight = 28;
    static constexpr int kCurrentFrameWidth = 2;

    explicit CGridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // At least this width, and wide enough for the longest row heading after every rebuild.
    void SetRowHeadingWidth(int width);
    // At least this much room for the data beside the row headings, however wide they are.
    void SetMinimumDataWidth(int width);
    // The height that shows that many rows without scrolling.
    int FullHeight(int rows) const;
    // The grid's menu items, each with its own underlined letter.
    void FillContextMenu(QMenu& menu) const;

Q_SIGNALS:
    // The marked cells, the current cell or the grid's rows changed.
    void MarkingChanged();

public:

    // The system clipboard: the marked cells out as tab-separated text, such text in from the
    // top-left marked cell; refused values are shown in one message after the paste.
    bool CanCopy() const;
    bool CanCut() const;
    bool CanPaste() const;
    void CopyCells();
    void CutCells();
    void PasteCells();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A grid that gets the focus without a current cell takes the first one.
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Ctrl+C copies the marked block, also where no Edit menu is (the grids of a dialog).
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    // An edit left with Escape takes back what was said about a refused text.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void FitRowHeadings();
    CGridModel* GridModel() const;
    // The marked cells, or the current one when none is marked.
    QModelIndexList MarkedCells() const;
    QModelIndex PasteStart() const;
    void PaintCorner(QWidget* corner) const;
    // Widths from the grid after every rebuild; only the user's drags go back to it.
    void ApplyColumnWidths();
    void ReportColumnWidth(int column, int width);
    // Columns the program sized, as wide as their heading, sample and texts in sight; fresh
    // after a rebuild, only wider while the texts change.
    void FitGrowingColumns(int first, int last, bool growOnly);
    int FittedWidth(int column) const;
    // A rebuild keeps the place of the current cell (Read, Undo and Redo rebuild the grids).
    void RememberCurrentCell();
    void RestoreCurrentCell();

    int m_rowHeadingWidth = 0;
    int m_minimumDataWidth = 0;
    bool m_applyingWidths = false;
    QPoint m_currentBeforeRebuild{-1, -1};
};

// The selection of a view that has not the focus drawn in muted colours, so that the view
// with the focus stands out.
void ShowFocusInSelection(QAbstractItemView& view);
