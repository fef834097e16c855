/*
 * Shows a device's computed CAN frames and task entries in two grids, with their row counts. The
 * constructor recalculates the device first. It then connects both models' reset signal to
 * ShowCounts before SetDevice is called, so any reset from SetDevice on updates the counts. A null
 * device is allowed: nothing is recalculated, the overlap warning is skipped and the grids receive
 * a null device.
 */
#include "DlgTaskList.h"

#include "Mnemonics.h"
#include "ShownOnlyEdit.h"

#include "GridCanId.h"
#include "GridTaskList.h"
#include "ScreenFit.h"
#include "ZelDevice.h"
#include "ZelOverlaps.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* CountEdit(QWidget* parent)
{
    QLineEdit* edit = NewShownOnlyEdit(parent);
    // The fields hold short numbers, so a fixed maximum width keeps the form from stretching them
    // across the dialog.
    edit->setMaximumWidth(80);
    return edit;
}

} // namespace

CDlgTaskList::CDlgTaskList(CZelDevice* device, CGridColumnSetup* canIdSetup, CGridColumnSetup* taskListSetup,
                           QWidget* parent)
    : QDialog(parent),
      m_device(device),
      m_canIdGrid(new CGridCanId(canIdSetup, this)),
      m_taskListGrid(new CGridTaskList(taskListSetup, this)),
      m_canIdView(new CGridView(this)),
      m_taskListView(new CGridView(this)),
      m_canIdCount(CountEdit(this)),
      m_taskCount(CountEdit(this))
{
    setWindowTitle(QStringLiteral("ZELCAN Tasklist"));
    if (m_device != nullptr)
        m_device->Recalculate();
    m_canIdView->setModel(m_canIdGrid);
    m_taskListView->setModel(m_taskListGrid);
    // This is connected before SetDevice, so a reset that SetDevice triggers already fills the
    // counts.
    for (CGridModel* grid : {static_cast<CGridModel*>(m_canIdGrid), static_cast<CGridModel*>(m_taskListGrid)})
        connect(grid, &QAbstractItemModel::modelReset, this, &CDlgTaskList::ShowCounts);
    m_canIdGrid->SetDevice(m_device);
    m_taskListGrid->SetDevice(m_device);

    auto* counts = new QFormLayout;
    counts->addRow(QStringLiteral("Number of CAN IDs"), m_canIdCount);
    counts->addRow(QStringLiteral("Number of Task Elements"), m_taskCount);
    auto* canIdLabel = new QLabel(QStringLiteral("&CAN-ID List"), this);
    // The buddy makes the label's shortcut letter move the focus into its grid.
    canIdLabel->setBuddy(m_canIdView);
    auto* taskLabel = new QLabel(QStringLiteral("&Task List"), this);
    taskLabel->setBuddy(m_taskListView);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counts);
    // Frames that carry two signals on the same bits: neither decodes.
    if (const std::string overlaps = m_device != nullptr ? OverlapText(m_device->Signals()) : std::string();
        !overlaps.empty()) {
        auto* warning = new QLabel(QString::fromStdString(overlaps), this);
        warning->setObjectName(QStringLiteral("overlapWarning"));
        warning->setWordWrap(true);
        layout->addWidget(warning);
    }
    layout->addWidget(canIdLabel);
    layout->addWidget(m_canIdView, 1);
    layout->addWidget(taskLabel);
    // Stretch factors 1 and 2 give the task list twice the extra height given to the CAN-ID list.
    layout->addWidget(m_taskListView, 2);
    layout->addWidget(buttons);
    MarkDialogButtons(*buttons);
    resize(CScreenFit::Within(*this, QSize(1040, 680)));
}

void CDlgTaskList::ShowCounts()
{
    // rowCount() with no parent gives each model's top-level row count.
    m_canIdCount->setText(QString::number(m_canIdGrid->rowCount()));
    m_taskCount->setText(QString::number(m_taskListGrid->rowCount()));
}

QString CDlgTaskList::CanIdCount() const
{
    return m_canIdCount->text();
}

QString CDlgTaskList::TaskCount() const
{
    return m_taskCount->text();
}
