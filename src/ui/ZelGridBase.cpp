/*
 * Implements the model, delegate and view that every grid shares. The model turns per-cell virtual
 * hooks into Qt roles and flags. It checks typed, chosen and pasted text through Refusal before
 * handing it to EditFinish, DropListChoice or SetChecked inside RunEdit, and it reports refusals
 * by signal. The delegate opens a line edit or a drop list for each cell, and its event filter
 * keeps a line edit open while the model refuses its text. The view sizes columns and row headings
 * from the model, keeps the current cell across resets, and moves marked cells to and from the
 * clipboard. While m_locked is set the model shows nothing, so each reset must pass through Lock
 * or BeginRebuild/EndRebuild.
 */
#include "ZelGridBase.h"

#include "ConfigUndo.h"
#include "GridClipboard.h"
#include "Mnemonics.h"
#include "Platform.h"
#include "RefusalMessage.h"
#include "ZelValueRules.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTimer>

#include <algorithm>

int CGridModel::rowCount(const QModelIndex& parent) const
{
    // A locked model reports zero rows, so views never call into a data model that may be gone; a
    // valid parent also gets zero because the table is flat.
    return parent.isValid() || m_locked ? 0 : Rows();
}

int CGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_locked ? 0 : Columns();
}

QVariant CGridModel::data(const QModelIndex& index, int role) const
{
    if (m_locked || !index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Check-box cells carry no text, only a check state, so the view draws just the box.
        return CellKind(row, column) == GridCellKind::CheckBox ? QVariant() : QVariant(CellText(row, column));
    case Qt::CheckStateRole:
        if (CellKind(row, column) != GridCellKind::CheckBox)
            return {};
        return CellChecked(row, column) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: {
        const QString hint = Hint(row, column);
        // An empty hint gives no tooltip at all, not an empty one.
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Alignment(row, column));
    // These custom roles let the delegate learn a cell's options and length limit without knowing
    // the model's type.
    case kOptionsRole:
        return Options(row, column);
    case kMaxLengthRole:
        return MaxLength(row, column);
    default:
        return {};
    }
}

bool CGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (m_locked || !index.isValid())
        return false;
    const int row = index.row();
    const int column = index.column();
    // Check-state changes skip Refusal: their value is a Qt::CheckState number such as 2, which
    // would fail the "0"/"1" test that Refusal applies to check boxes.
    const bool typed = role == Qt::EditRole || role == kDropListRole;
    if (const QString reason = typed ? Refusal(row, column, value.toString()) : QString(); !reason.isEmpty()) {
        // The refused cell is remembered so that a later accepted value in it, or a cancelled
        // edit, can withdraw the message. Example: an 8-character limit and 10 typed characters
        // emit "row 3 Name longer than 8 characters".
        m_refusedCell = index;
        Q_EMIT EditRefused(CellLabel(row, column) + ' ' + reason);
        return false;
    }
    bool accepted = false;
    // The lambda both applies the edit and names it for the undo stack; accepted is captured by
    // reference so the result outlives RunEdit.
    RunEdit([&] {
        if (role == Qt::EditRole)
            accepted = EditFinish(row, column, value.toString());
        else if (role == kDropListRole)
            accepted = DropListChoice(row, column, value.toString());
        else if (role == Qt::CheckStateRole)
            accepted = SetChecked(row, column, value.toInt() == Qt::Checked);
        return QStringLiteral("Edit ") + CellLabel(row, column);
    });
    // Only an accepted value in the very cell that was refused withdraws the refusal; an edit of
    // another cell leaves the message standing.
    if (accepted && m_refusedCell == index)
        WithdrawRefusal();
    if (accepted)
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return accepted;
}

Qt::ItemFlags CGridModel::flags(const QModelIndex& index) const
{
    if (m_locked || !index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is enabled and selectable, so read-only cells can still be marked and
    // copied.
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (CellKind(index.row(), index.column())) {
    case GridCellKind::Text:
    case GridCellKind::DropList:
        return base | Qt::ItemIsEditable;
    case GridCellKind::CheckBox:
        return base | Qt::ItemIsUserCheckable;
    case GridCellKind::ReadOnly:
        break;
    }
    return base;
}

QVariant CGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Headings are asked for even while locked; only their tooltips are held back then.
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? ColumnHeading(section) : RowHeading(section);
    if (role == Qt::ToolTipRole && !m_locked) {
        // Vertical headings always take the base class's menu hint through the qualified call,
        // which bypasses any override of ColumnHint; horizontal headings take the override.
        const QString hint = orientation == Qt::Horizontal ? ColumnHint(section) : CGridModel::ColumnHint(section);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    return {};
}

QString CGridModel::ColumnHint(int) const
{
    // A grid that has menu items advertises the menu in every column heading's tooltip unless a
    // subclass returns something else.
    return MenuItems().isEmpty() ? QString() : QStringLiteral("Right mouse button opens menu");
}

void CGridModel::Lock()
{
    beginResetModel();
    m_locked = true;
    // Forget runs inside the reset bracket. When views query again at endResetModel they see the
    // lock and zero rows, so nothing reads the references that were just dropped.
    Forget();
    endResetModel();
}

void CGridModel::BeginRebuild()
{
    beginResetModel();
    // The lock stays on until EndRebuild, so any view queried in between sees an empty grid while
    // the data model changes.
    m_locked = true;
}

void CGridModel::EndRebuild()
{
    // Unlocking must come before endResetModel, because views read the counts at the end of the
    // reset and would otherwise see zero rows.
    m_locked = false;
    endResetModel();
}

void CGridModel::RefreshAll()
{
    // In an empty grid index(-1, …) would be invalid, so no dataChanged is sent then.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // qMax keeps the header range from ending at -1 when there are no columns.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void CGridModel::RefreshColumn(int column)
{
    // Out-of-range columns and empty grids send nothing; the role list tells views that only the
    // display text changed.
    if (rowCount() > 0 && column >= 0 && column < columnCount())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

void CGridModel::WithdrawRefusal()
{
    // Nothing is emitted when no refusal is outstanding, so listeners hear of each refusal's
    // withdrawal at most once.
    if (!m_refusedCell.isValid())
        return;
    m_refusedCell = QPersistentModelIndex();
    Q_EMIT RefusalWithdrawn();
}

QString CGridModel::Refusal(int row, int column, const QString& text) const
{
    // The default check goes by cell kind. A drop list offering "On" and "Off" refuses "Maybe" as
    // "Maybe not offered". A check box takes only "0" or "1". A text cell with MaxLength 8 refuses
    // 10 characters, and a MaxLength of 0 or less allows any length.
    switch (CellKind(row, column)) {
    case GridCellKind::ReadOnly:
        return QStringLiteral("read-only");
    case GridCellKind::DropList:
        return Options(row, column).contains(text) ? QString() : text + QStringLiteral(" not offered");
    case GridCellKind::CheckBox:
        return text == QLatin1String("0") || text == QLatin1String("1") ? QString() : text + QStringLiteral(" not 0 or 1");
    case GridCellKind::Text:
        break;
    }
    const int length = MaxLength(row, column);
    return length > 0 && text.size() > length ? QStringLiteral("longer than %1 characters").arg(length) : QString();
}

QString CGridModel::RuleRefusal(ZelField field, const QString& text)
{
    // Bridges QString to the std::string rule check; the leading :: picks the free function rather
    // than this class's Refusal member.
    return QString::fromStdString(::Refusal(field, text.toStdString()));
}

QString CGridModel::RowLabel(int row) const
{
    const QString heading = RowHeading(row);
    // Example: row index 4 with no heading is labelled "5".
    return heading.isEmpty() ? QString::number(row + 1) : heading;
}

QString CGridModel::CellLabel(int row, int column) const
{
    // Example: row index 4 without a heading, in a column headed "Name", gives "row 5 Name".
    return QStringLiteral("row %1 %2").arg(RowLabel(row), ColumnHeading(column));
}

bool CGridModel::PasteValue(int row, int column, const QString& text)
{
    const QModelIndex cell = index(row, column);
    // A check box takes "1" as checked and any other text as unchecked, since Refusal has already
    // limited it to "0" or "1"; drop lists go in as a choice and everything else as if typed.
    switch (CellKind(row, column)) {
    case GridCellKind::CheckBox:
        return setData(cell, text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    case GridCellKind::DropList:
        return setData(cell, text, kDropListRole);
    default:
        return setData(cell, text, Qt::EditRole);
    }
}

QString CGridModel::PasteCell(int row, int column, const QString& text)
{
    // Checking here first lets a refused paste report its plain reason without setData emitting
    // EditRefused for each cell.
    if (QString reason = Refusal(row, column, text); !reason.isEmpty())
        return reason;
    // A value that passes the checks but that the subclass still rejects is reported as "<text>
    // not accepted".
    if (!PasteValue(row, column, text))
        return text + QStringLiteral(" not accepted");
    Q_EMIT dataChanged(index(row, column), index(row, column));
    return {};
}

void CGridModel::RunEdit(const std::function<QString()>& change)
{
    // Without an undo stack the change still runs, but it is not recorded and its returned name is
    // dropped.
    if (m_undo != nullptr)
        m_undo->Edit(change);
    else
        change();
}

QList<QStringList> CGridModel::CellTexts(const QModelIndexList& marked) const
{
    if (m_locked || marked.isEmpty())
        return {};
    // The bounds start from the grid's extent and -1, so the first marked cell sets all four.
    // Example: cells (2,1) and (4,3) give a 3-by-3 block in which only two texts are filled.
    int top = rowCount(), left = columnCount(), bottom = -1, right = -1;
    for (const QModelIndex& cell : marked) {
        top = qMin(top, cell.row());
        bottom = qMax(bottom, cell.row());
        left = qMin(left, cell.column());
        right = qMax(right, cell.column());
    }
    // Every slot starts as an empty string, so unmarked cells inside the rectangle copy as empty.
    QList<QStringList> rows(bottom - top + 1, QStringList(right - left + 1, QString()));
    for (const QModelIndex& cell : marked)
        rows[cell.row() - top][cell.column() - left] = CellText(cell.row(), cell.column());
    return rows;
}

QList<GridRefusal> CGridModel::PasteTexts(const QModelIndex& from, const QList<QStringList>& rows)
{
    QList<GridRefusal> refused;
    if (m_locked || !from.isValid())
        return refused;
    // Refused cells do not stop the paste; the step's name counts only accepted cells. Example: 6
    // texts with 2 refused are named "Paste into 4 cells".
    RunEdit([&] {
        int accepted = 0;
        for (int i = 0; i < rows.size(); ++i) {
            for (int j = 0; j < rows[i].size(); ++j) {
                const int row = from.row() + i;
                const int column = from.column() + j;
                // Cells past the grid's edge are reported by row number alone, with no column,
                // instead of being dropped silently.
                if (row >= rowCount() || column >= columnCount())
                    refused.append({QString::number(row + 1), {}, QStringLiteral("outside the grid")});
                else if (QString reason = PasteCell(row, column, rows[i][j]); !reason.isEmpty())
                    refused.append(RefusalAt(row, column, reason));
                else
                    ++accepted;
            }
        }
        return accepted == 1 ? QStringLiteral("Paste into 1 cell") : QStringLiteral("Paste into %1 cells").arg(accepted);
    });
    return refused;
}

bool CGridModel::AnyClearable(const QModelIndexList& marked) const
{
    // A locked grid has nothing clearable.
    return !m_locked && std::any_of(marked.begin(), marked.end(), [this](const QModelIndex& cell) {
        return Clearable(cell.row(), cell.column());
    });
}

int CGridModel::ClearCells(const QModelIndexList& marked)
{
    int cleared = 0;
    if (m_locked)
        return cleared;
    RunEdit([&] {
        // Sorting makes the clearing order independent of how the cells were selected.
        for (const QModelIndex& cell : InGridOrder(marked)) {
            // A cell counts as cleared only if it is Clearable, the empty text passes Refusal and
            // the subclass accepts it; other marked cells are skipped without a message.
            if (Clearable(cell.row(), cell.column()) && PasteCell(cell.row(), cell.column(), {}).isEmpty())
                ++cleared;
        }
        return cleared == 1 ? QStringLiteral("Cut 1 cell") : QStringLiteral("Cut %1 cells").arg(cleared);
    });
    return cleared;
}

QModelIndexList CGridModel::InGridOrder(QModelIndexList cells)
{
    // The list is taken by value, so only the copy is sorted and the caller's selection keeps its
    // order.
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    return cells;
}

QWidget* CGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // A non-empty option list from the model chooses the editor: a drop list if there are options,
    // a line edit otherwise.
    const QStringList options = index.data(CGridModel::kOptionsRole).toStringList();
    QWidget* editor = nullptr;
    if (!options.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(options);
        // The list shows every option at once, with no scrolling.
        combo->setMaxVisibleItems(options.size());
        // activated fires on every user choice, even the entry already shown, so picking commits
        // and closes at once; const_cast is needed because createEditor is const but the signals
        // are not.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            Q_EMIT const_cast<CGridDelegate*>(this)->commitData(combo);
            Q_EMIT const_cast<CGridDelegate*>(this)->closeEditor(combo);
        });
        // A drop list opens at once, as a drop-list cell does.
        QTimer::singleShot(0, combo, &QComboBox::showPopup);
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        // The model's length limit also caps what can be typed, so an overlong text is rare before
        // Refusal sees it.
        if (const int length = index.data(CGridModel::kMaxLengthRole).toInt(); length > 0)
            line->setMaxLength(length);
        line->setFrame(false);
        editor = line;
    }
    // Each open editor is mapped to its cell so CommitText can find the cell from the editor
    // alone; the entry goes when the editor is destroyed.
    m_editing.insert(editor, index);
    connect(editor, &QObject::destroyed, this, [this, editor] { m_editing.remove(editor); });
    return editor;
}

void CGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    // The list opens on the cell's value, on its first entry for an empty cell, and on none
    // for a value it does not offer.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(text.isEmpty() ? 0 : combo->findText(text));
    else if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
        line->setText(text); // a refresh never overwrites what the user typed
}

void CGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A list left on no entry (findText gave -1) writes nothing, so the cell keeps its value.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), CGridModel::kDropListRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The text goes through setData, so Refusal and EditFinish decide whether it is taken.
        model->setData(index, line->text(), Qt::EditRole);
    }
}

bool CGridDelegate::CommitText(QWidget* editor)
{
    // An unknown editor gives an invalid index; that, like any editor that is not a line edit,
    // counts as committed so the caller closes it as usual.
    const QPersistentModelIndex index = m_editing.value(editor);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!index.isValid() || line == nullptr)
        return true;
    // Writing straight to the model returns the refusal result to the filter; const_cast is needed
    // because a persistent index yields only a const model.
    return const_cast<QAbstractItemModel*>(index.model())->setData(index, line->text(), Qt::EditRole);
}

bool CGridDelegate::IsCellsPaste(QEvent* event)
{
    // Both event types must match: the override decides whether the key reaches the editor at all,
    // and the press does the paste.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    // Plain text on the clipboard is left to the line edit's own paste.
    return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)
           && GridClipboard::HoldsCells(QGuiApplication::clipboard()->text());
}

bool CGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // Only line edits get the commit-or-stay handling; drop lists go to the base filter.
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor == nullptr)
        return QStyledItemDelegate::eventFilter(object, event);
    if (IsCellsPaste(event)) {
        // Accepting the override keeps the window's Paste shortcut away: the key comes here.
        if (event->type() == QEvent::KeyPress)
            if (auto* grid = qobject_cast<CGridView*>(parent()))
                grid->PasteCells();
        // Both events are swallowed, but only the press calls PasteCells, so the paste runs once
        // per key.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return, Enter, Tab and Backtab all try to commit; every other key, Escape included, goes
        // to the base filter.
        const bool finishes = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
                              || key == Qt::Key_Backtab;
        if (!finishes)
            return QStyledItemDelegate::eventFilter(object, event);
        // A refused text keeps the editor open; Escape still cancels it.
        if (CommitText(editor)) {
            // Tab moves the editor to the next cell, Backtab to the previous one, and Enter just
            // closes it.
            const auto hint = key == Qt::Key_Tab ? EditNextItem : key == Qt::Key_Backtab ? EditPreviousItem : NoHint;
            Q_EMIT closeEditor(editor, hint);
        }
        // The key is consumed even when the commit was refused, so the base filter cannot close
        // the editor and lose the typed text.
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

CGridView::CGridView(QWidget* parent) : QTableView(parent)
{
    // The view is the delegate's parent, which lets the delegate's event filter find the view to
    // call PasteCells.
    setItemDelegate(new CGridDelegate(this));
    // AnyKeyPressed lets typing on a cell start its edit directly.
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    // Tab leaves the grid for the window's next control; arrows move between cells.
    setTabKeyNavigation(false);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    setFont(font);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row heights keep each row at the default size, which FullHeight relies on.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kHeadingHeight);
    horizontalHeader()->setDefaultSectionSize(100);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    // The first QAbstractButton child is taken as the table's corner button; its painting is
    // replaced so it can show CornerText.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    ShowFocusInSelection(*this);
    // Every header resize is forwarded; ReportColumnWidth drops the ones the program makes itself.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { ReportColumnWidth(column, width); });
}

void CGridView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // Slots run in connection order, so on reset the widths are applied first, then the current
    // cell is restored, and only then is MarkingChanged emitted.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &CGridView::RememberCurrentCell);
    connect(model, &QAbstractItemModel::modelReset, this, &CGridView::ApplyColumnWidths);
    connect(model, &QAbstractItemModel::modelReset, this, &CGridView::RestoreCurrentCell);
    connect(model, &QAbstractItemModel::modelReset, this, &CGridView::MarkingChanged);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { FitGrowingColumns(from.column(), to.column(), true); });
    // QTableView::setModel makes a new selection model, so its signals can be connected only after
    // that call.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CGridView::MarkingChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &CGridView::MarkingChanged);
    ApplyColumnWidths();
}

void CGridView::SetRowHeadingWidth(int width)
{
    m_rowHeadingWidth = width;
    FitRowHeadings();
}

void CGridView::FitRowHeadings()
{
    // At least the set width, and wide enough for the corner and the longest heading in the grid's font.
    if (m_rowHeadingWidth <= 0 || model() == nullptr)
        return;
    int widest = 0;
    if (const CGridModel* grid = GridModel())
        widest = fontMetrics().horizontalAdvance(grid->CornerText());
    for (int row = 0; row < model()->rowCount(); ++row)
        widest = qMax(widest, fontMetrics().horizontalAdvance(model()->headerData(row, Qt::Vertical).toString()));
    // Example: a set width of 40, a longest heading of 60 px and an average character of 7 px give
    // max(40, 60 + 14) = 74.
    verticalHeader()->setFixedWidth(qMax(m_rowHeadingWidth, widest + 2 * fontMetrics().averageCharWidth()));
    if (m_minimumDataWidth > 0)
        setMinimumWidth(verticalHeader()->width() + m_minimumDataWidth + 2 * frameWidth());
}

void CGridView::SetMinimumDataWidth(int width)
{
    m_minimumDataWidth = width;
    FitRowHeadings();
}

int CGridView::FullHeight(int rows) const
{
    // Example: a 28 px heading, 10 rows of 25 and a 1 px frame give 28 + 250 + 2 = 280.
    return horizontalHeader()->height() + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}

int CGridView::FittedWidth(int column) const
{
    // The margin pads only the sample, since Qt's own size hints already include padding.
    const int margin = 2 * fontMetrics().averageCharWidth();
    return std::max({sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column),
                     fontMetrics().horizontalAdvance(GridModel()->ColumnSample(column)) + margin});
}

void CGridView::FitGrowingColumns(int first, int last, bool growOnly)
{
    CGridModel* grid = GridModel();
    if (grid == nullptr || grid->rowCount() == 0)
        return;
    // The flag is set while resizing so that ReportColumnWidth does not pass the program's own
    // widths back as user changes.
    m_applyingWidths = true;
    for (int column = std::max(first, 0); column <= std::min(last, grid->columnCount() - 1); ++column) {
        if (!grid->ColumnGrows(column))
            continue;
        const int width = FittedWidth(column);
        // With growOnly a column only widens; without it the column is set to its fitted width,
        // even a narrower one.
        if (!growOnly || width > columnWidth(column))
            horizontalHeader()->resizeSection(column, width);
    }
    m_applyingWidths = false;
}

void CGridView::ApplyColumnWidths()
{
    CGridModel* grid = GridModel();
    // Without a grid model only the row headings are fitted.
    if (grid == nullptr) {
        FitRowHeadings();
        return;
    }
    m_applyingWidths = true;
    for (int column = 0; column < grid->columnCount(); ++column) {
        // A width of 0 keeps the view's default for that column.
        if (const int width = grid->ColumnWidth(column); width > 0)
            horizontalHeader()->resizeSection(column, width);
    }
    if (const int width = grid->RowHeadingWidth(); width > 0)
        m_rowHeadingWidth = width;
    FitRowHeadings();
    // The flag is cleared before FitGrowingColumns, which sets and clears it itself.
    m_applyingWidths = false;
    // After the stored widths are applied, growing columns are refitted exactly, narrowing too.
    FitGrowingColumns(0, grid->columnCount() - 1, false);
}

void CGridView::RememberCurrentCell()
{
    const QModelIndex current = currentIndex();
    // The place is kept as (column, row); (-1, -1) means there was no current cell.
    m_currentBeforeRebuild = current.isValid() ? QPoint(current.column(), current.row()) : QPoint(-1, -1);
}

void CGridView::RestoreCurrentCell()
{
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    // Nothing is restored in an empty grid, or when there was no current cell and the view lacks
    // focus; with focus, clamping turns (-1, -1) into cell (0,0).
    if (rows == 0 || columns == 0 || (m_currentBeforeRebuild.x() < 0 && !hasFocus()))
        return;
    // Clamping keeps a place after the grid shrank. Example: row 12 before the rebuild and 8 rows
    // after gives row 7.
    const int row = std::clamp(m_currentBeforeRebuild.y(), 0, rows - 1);
    const int column = std::clamp(m_currentBeforeRebuild.x(), 0, columns - 1);
    // NoUpdate moves the current cell without changing the selection.
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
}

void CGridView::ReportColumnWidth(int column, int width)
{
    if (!m_applyingWidths && GridModel() != nullptr)
        GridModel()->ColumnResized(column, width);
}

CGridModel* CGridView::GridModel() const
{
    // qobject_cast gives null for any other model, which is why callers check for it.
    return qobject_cast<CGridModel*>(model());
}

QModelIndexList CGridView::MarkedCells() const
{
    // Falls back to the current cell, so copy and paste work on a cell that has the focus but is
    // not selected.
    QModelIndexList marked = selectionModel() != nullptr ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (marked.isEmpty() && currentIndex().isValid())
        marked << currentIndex();
    return marked;
}

bool CGridView::CanCopy() const
{
    return GridModel() != nullptr && !MarkedCells().isEmpty();
}

bool CGridView::CanCut() const
{
    return CanCopy() && GridModel()->AnyClearable(MarkedCells());
}

bool CGridView::CanPaste() const
{
    // Pasting needs a grid with at least one cell and some text on the clipboard.
    return GridModel() != nullptr && model()->rowCount() > 0 && model()->columnCount() > 0
           && !QGuiApplication::clipboard()->text().isEmpty();
}

void CGridView::CopyCells()
{
    if (CanCopy())
        QGuiApplication::clipboard()->setText(GridClipboard::ToText(GridModel()->CellTexts(MarkedCells())));
}

void CGridView::CutCells()
{
    if (!CanCopy())
        return;
    // Copying comes first, so the clipboard holds every marked text, including those of cells that
    // cannot be cleared.
    CopyCells();
    GridModel()->ClearCells(MarkedCells());
}

void CGridView::PasteCells()
{
    if (!CanPaste())
        return;
    const QString text = QGuiApplication::clipboard()->text();
    // With an editor open on the current cell, plain text goes into the editor; cell text closes
    // it with RevertModelCache, which through this view's closeEditor also withdraws any pending
    // refusal.
    if (QWidget* editor = indexWidget(currentIndex())) {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (line != nullptr && !GridClipboard::HoldsCells(text)) {
            line->paste();
            return;
        }
        // The pasted cells replace what the editor held.
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    // Refusals are gathered across the whole paste and shown in one warning, not one per cell.
    const QList<GridRefusal> refused = GridModel()->PasteTexts(PasteStart(), GridClipboard::FromText(text));
    if (!refused.isEmpty())
        Platform().prompt->Show(RefusalMessage(refused).toStdString(), PromptButtons::Ok, PromptIcon::Warning);
}

QModelIndex CGridView::PasteStart() const
{
    // The top-left cell of the marked block, as a spreadsheet pastes.
    const QModelIndexList marked = MarkedCells();
    // With nothing marked and no current cell the paste starts at (0,0).
    if (marked.isEmpty())
        return model()->index(0, 0);
    // Starts from the first marked cell and takes the smallest row and column separately, so the
    // corner is right whatever the selection's order or shape.
    int top = marked.first().row();
    int left = marked.first().column();
    for (const QModelIndex& cell : marked) {
        top = qMin(top, cell.row());
        left = qMin(left, cell.column());
    }
    return model()->index(top, left);
}

void CGridView::FillContextMenu(QMenu& menu) const
{
    const QList<GridMenuItem> items = GridModel() != nullptr ? GridModel()->MenuItems() : QList<GridMenuItem>();
    // The texts are collected on their own so WithMnemonics can assign letters across the whole
    // menu at once.
    QStringList texts;
    for (const GridMenuItem& item : items)
        texts << item.text;
    texts = WithMnemonics(texts);
    for (int n = 0; n < items.size(); ++n) {
        if (items[n].command == 0)
            menu.addSeparator();
        else
            menu.addAction(texts[n])->setData(items[n].command);
    }
}

void CGridView::contextMenuEvent(QContextMenuEvent* event)
{
    CGridModel* grid = GridModel();
    // A grid without menu items shows no menu, and the event is not passed on.
    if (grid == nullptr || grid->MenuItems().isEmpty())
        return;
    // A click outside the marked cells makes the clicked cell current, as in a spreadsheet.
    const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (at.isValid() && !selectionModel()->isSelected(at))
        setCurrentIndex(at);
    QMenu menu(this);
    FillContextMenu(menu);
    // menu.exec returns null when the menu is dismissed; the current cell and the selection are
    // read only after it closes.
    if (const QAction* chosen = menu.exec(event->globalPos()))
        grid->CellsCommand(chosen->data().toInt(), currentIndex(), selectionModel()->selectedIndexes());
}

void CGridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Focus by keyboard needs a cell for the keys to act on. Focus by mouse leaves that to the
    // click: a current cell set here would scroll the grid under the pointer, and the click would
    // land on another cell than the one aimed at.
    if (event->reason() == Qt::MouseFocusReason)
        return;
    // NoUpdate makes (0,0) current without selecting it.
    if (!currentIndex().isValid() && model() != nullptr && model()->rowCount() > 0 && model()->columnCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void CGridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The style marks the current cell faintly at best: a frame in the selection colour shows
    // where the keys act while the grid has the focus.
    if (!hasFocus() || !currentIndex().isValid() || state() == EditingState)
        return;
    // The frame is drawn after the base paint so it lies on top; it is skipped while editing,
    // since the editor already marks the cell.
    QPainter painter(viewport());
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kCurrentFrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The one-pixel inset keeps the two-pixel pen inside the cell's rectangle.
    painter.drawRect(visualRect(currentIndex()).adjusted(1, 1, -1, -1));
}

void CGridView::keyPressEvent(QKeyEvent* event)
{
    // Handled here so the whole marked block is copied and the key goes no further.
    if (event->matches(QKeySequence::Copy)) {
        CopyCells();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && qobject_cast<QDialog*>(window()) != nullptr) {
        // In a dialog Enter presses the default button, as everywhere else in it; F2 edits.
        event->ignore();
        return;
    }
    if (enter && state() != EditingState) {
        // As in a spreadsheet: Enter edits the current cell, or goes down a row from one that cannot be edited.
        if (!edit(currentIndex(), EditKeyPressed, event)) {
            const QModelIndex below = currentIndex().sibling(currentIndex().row() + 1, currentIndex().column());
            if (below.isValid())
                setCurrentIndex(below);
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool CGridView::eventFilter(QObject* object, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(object);
    // The corner is painted here only while a grid model is set; otherwise the default paint runs.
    if (corner != nullptr && event->type() == QEvent::Paint && GridModel() != nullptr) {
        PaintCorner(corner);
        // Returning true stops the button's own paint from drawing over the header.
        return true;
    }
    return QTableView::eventFilter(object, event);
}

void CGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base class closes the editor first, then the refusal is withdrawn.
    QTableView::closeEditor(editor, hint);
    // RevertModelCache comes from Escape and from a paste over an open editor; both leave any
    // earlier refusal out of date.
    if (hint == QAbstractItemDelegate::RevertModelCache && GridModel() != nullptr)
        GridModel()->WithdrawRefusal();
}

void CGridView::PaintCorner(QWidget* corner) const
{
    QStyleOptionHeader option;
    // Draws a standard header section over the whole corner button with the grid's corner text
    // centred, so the corner looks like one more heading.
    option.initFrom(corner);
    option.rect = corner->rect();
    option.text = GridModel()->CornerText();
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.orientation = Qt::Horizontal;
    QPainter painter(corner);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
}

void ShowFocusInSelection(QAbstractItemView& view)
{
    QPalette palette = view.palette();
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // The inactive highlight becomes a shade of the window colour, darker(112) when the base
    // colour is light and darker(80), which lightens, when it is dark. Example: a base lightness
    // of 240 is above 128, so darker(112) is used.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, window.darker(base.lightness() > 128 ? 112 : 80));
    // Selected text in an unfocused view takes the active text colour, so it stays readable on the
    // muted shade.
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::Text));
    view.setPalette(palette);
}
