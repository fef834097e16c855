/*
 * Shows the compare result as a bold summary line over a sortable grid of differences. Its buttons
 * copy rows, or end the dialog with a request to read from or write to the module. With no
 * differences the grid is hidden, Copy is off and the dialog is narrower. The row count is taken
 * before the list moves into the grid.
 */
#include "DlgCompare.h"

#include "Mnemonics.h"
#include "CompareGrid.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CDlgCompare::CDlgCompare(std::vector<ZelDifference> differences, QWidget* parent)
    : QDialog(parent), m_grid(new CCompareGrid(this)), m_view(new CGridView(this)), m_summary(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Compare with Module"));
    const bool equal = differences.empty();
    m_summary->setText(equal ? QStringLiteral("No differences: the module holds this configuration.")
                             : QString::fromStdString(DifferenceSummary(differences)));
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);

    const int rows = static_cast<int>(differences.size());
    m_grid->SetDifferences(std::move(differences));
    m_view->setModel(m_grid);
    m_view->setSortingEnabled(true);
    // Because sorting is already on, setting the indicator sorts the grid by Where, ascending, at
    // once.
    m_view->horizontalHeader()->setSortIndicator(CCompareGrid::kWhere, Qt::AscendingOrder);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setVisible(!equal);
    auto* copy = new QAction(QStringLiteral("Copy"), m_view);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C copies only while the grid has the focus.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &CDlgCompare::CopyRows);
    m_view->addAction(copy);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    QPushButton* copyButton = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copyButton->setEnabled(!equal);
    QPushButton* read = buttons->addButton(QStringLiteral("&Read from Module"), QDialogButtonBox::ActionRole);
    QPushButton* write = buttons->addButton(QStringLiteral("&Write to Module"), QDialogButtonBox::ActionRole);
    read->setToolTip(QStringLiteral("Replaces this device's configuration with the module's"));
    write->setToolTip(QStringLiteral("Stores this device's configuration in the module"));
    connect(copyButton, &QPushButton::clicked, this, &CDlgCompare::CopyRows);
    // These end the dialog with their own result codes, which the caller reads as the dialog's
    // result.
    connect(read, &QPushButton::clicked, this, [this] { done(kReadFromModule); });
    connect(write, &QPushButton::clicked, this, [this] { done(kWriteToModule); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    // Up to a dozen rows without scrolling; more scroll.
    constexpr int kRowsShown = 12;
    // Example: 30 differences still give a grid tall enough for 12 rows, while 3 give room for 3.
    m_view->setMinimumHeight(m_view->FullHeight(std::min(rows, kRowsShown)));
    MarkDialogButtons(*buttons);
    resize(equal ? 520 : 900, minimumSizeHint().height());
}

QString CDlgCompare::Summary() const
{
    return m_summary->text();
}

void CDlgCompare::CopyRows()
{
    // The grid's copy command gets the current cell and every selected cell; with whole rows
    // selected, that is each cell of each selected row.
    m_grid->CellsCommand(CCompareGrid::kCopyCommand, m_view->currentIndex(),
                         m_view->selectionModel()->selectedIndexes());
}
