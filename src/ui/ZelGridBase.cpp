#include "ZelGridBase.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QContextMenuEvent>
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
        return CellKind(row, column) == GridCellKind::CheckBox ? QVariant() : QVariant(CellText(row, column));
    case Qt::CheckStateRole:
        if (CellKind(row, column) != GridCellKind::CheckBox)
            return {};
        return CellChecked(row, column) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: {
        const QString hint = Hint(row, column);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Alignment(row, column));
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
    bool accepted = false;
    if (role == Qt::EditRole)
        accepted = EditFinish(row, column, value.toString());
    else if (role == kDropListRole)
        accepted = DropListChoice(row, column, value.toString());
    else if (role == Qt::CheckStateRole)
        accepted = SetChecked(row, column, value.toInt() == Qt::Checked);
    if (accepted)
        Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return accepted;
}

Qt::ItemFlags CGridModel::flags(const QModelIndex& index) const
{
    if (m_locked || !index.isValid())
        return Qt::NoItemFlags;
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
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? ColumnHeading(section) : RowHeading(section);
    if (role == Qt::ToolTipRole && !m_locked) {
        const QString hint = orientation == Qt::Horizontal ? ColumnHint(section) : CGridModel::ColumnHint(section);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    return {};
}

QString CGridModel::ColumnHint(int) const
{
    return MenuItems().isEmpty() ? QString() : QStringLiteral("Right mouse button opens menu");
}

void CGridModel::Lock()
{
    beginResetModel();
    m_locked = true;
    Forget();
    endResetModel();
}

void CGridModel::BeginRebuild()
{
    beginResetModel();
    m_locked = true;
}

void CGridModel::EndRebuild()
{
    m_locked = false;
    endResetModel();
}

void CGridModel::RefreshAll()
{
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
}

void CGridModel::RefreshColumn(int column)
{
    if (rowCount() > 0 && column >= 0 && column < columnCount())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

QModelIndexList CGridModel::InGridOrder(QModelIndexList cells)
{
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    return cells;
}

QWidget* CGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QStringList options = index.data(CGridModel::kOptionsRole).toStringList();
    QWidget* editor = nullptr;
    if (!options.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(options);
        combo->setMaxVisibleItems(options.size());
        connect(combo, &QComboBox::activated, this, [this, combo] {
            Q_EMIT const_cast<CGridDelegate*>(this)->commitData(combo);
            Q_EMIT const_cast<CGridDelegate*>(this)->closeEditor(combo);
        });
        // A drop list opens at once, as a drop-list cell does.
        QTimer::singleShot(0, combo, &QComboBox::showPopup);
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        if (const int length = index.data(CGridModel::kMaxLengthRole).toInt(); length > 0)
            line->setMaxLength(length);
        line->setFrame(false);
        editor = line;
    }
    m_editing.insert(editor, index);
    connect(editor, &QObject::destroyed, this, [this, editor] { m_editing.remove(editor); });
    return editor;
}

void CGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findText(text)); // -1 for a value the list does not offer
    else if (auto* line = qobject_cast<QLineEdit*>(editor); line && !line->isModified())
        line->setText(text); // a refresh never overwrites what the user typed
}

void CGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), CGridModel::kDropListRole);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
    }
}

bool CGridDelegate::CommitText(QWidget* editor)
{
    const QPersistentModelIndex index = m_editing.value(editor);
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!index.isValid() || line == nullptr)
        return true;
    return const_cast<QAbstractItemModel*>(index.model())->setData(index, line->text(), Qt::EditRole);
}

bool CGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor == nullptr)
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool finishes = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
                              || key == Qt::Key_Backtab;
        if (!finishes)
            return QStyledItemDelegate::eventFilter(object, event);
        // A refused text keeps the editor open; Escape still cancels it.
        if (CommitText(editor)) {
            const auto hint = key == Qt::Key_Tab ? EditNextItem : key == Qt::Key_Backtab ? EditPreviousItem : NoHint;
            Q_EMIT closeEditor(editor, hint);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

CGridView::CGridView(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new CGridDelegate(this));
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    setFont(font);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kHeadingHeight);
    horizontalHeader()->setDefaultSectionSize(100);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { ReportColumnWidth(column, width); });
}

void CGridView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &CGridView::ApplyColumnWidths);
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
    verticalHeader()->setFixedWidth(qMax(m_rowHeadingWidth, widest + 2 * fontMetrics().averageCharWidth()));
}

int CGridView::FullHeight(int rows) const
{
    return horizontalHeader()->height() + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}

void CGridView::ApplyColumnWidths()
{
    CGridModel* grid = GridModel();
    if (grid == nullptr) {
        FitRowHeadings();
        return;
    }
    m_applyingWidths = true;
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (const int width = grid->ColumnWidth(column); width > 0)
            horizontalHeader()->resizeSection(column, width);
    }
    if (const int width = grid->RowHeadingWidth(); width > 0)
        m_rowHeadingWidth = width;
    FitRowHeadings();
    m_applyingWidths = false;
}

void CGridView::ReportColumnWidth(int column, int width)
{
    if (!m_applyingWidths && GridModel() != nullptr)
        GridModel()->ColumnResized(column, width);
}

CGridModel* CGridView::GridModel() const
{
    return qobject_cast<CGridModel*>(model());
}

void CGridView::contextMenuEvent(QContextMenuEvent* event)
{
    CGridModel* grid = GridModel();
    if (grid == nullptr || grid->MenuItems().isEmpty())
        return;
    // A click outside the marked cells makes the clicked cell current, as in a spreadsheet.
    const QModelIndex at = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (at.isValid() && !selectionModel()->isSelected(at))
        setCurrentIndex(at);
    QMenu menu(this);
    for (const GridMenuItem& item : grid->MenuItems()) {
        if (item.command == 0)
            menu.addSeparator();
        else
            menu.addAction(item.text)->setData(item.command);
    }
    if (const QAction* chosen = menu.exec(event->globalPos()))
        grid->CellsCommand(chosen->data().toInt(), currentIndex(), selectionModel()->selectedIndexes());
}

bool CGridView::eventFilter(QObject* object, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(object);
    if (corner != nullptr && event->type() == QEvent::Paint && GridModel() != nullptr) {
        PaintCorner(corner);
        return true;
    }
    return QTableView::eventFilter(object, event);
}

void CGridView::PaintCorner(QWidget* corner) const
{
    QStyleOptionHeader option;
    option.initFrom(corner);
    option.rect = corner->rect();
    option.text = GridModel()->CornerText();
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.orientation = Qt::Horizontal;
    QPainter painter(corner);
    corner->style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
}
