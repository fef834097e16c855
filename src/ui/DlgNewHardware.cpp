/*
 * Offers the hardware models of a CZelDevices collection as a list and reports which one the user
 * confirmed. List row r stands for model r + 1, because the collection is numbered from 1. accept
 * turns the selected row back into that number, and Choose returns it together with whether the
 * dialog was accepted. OK is enabled only while a row is selected.
 */
#include "DlgNewHardware.h"

#include "Mnemonics.h"
#include "ZelDevices.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDlgNewHardware::CDlgNewHardware(const CZelDevices& models, QWidget* parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setWindowTitle("Add Hardware Device");
    m_list->setObjectName("hardwareList");
    // Models are numbered from 1 to Count, so the loop starts at 1; with a Count of 0 the list
    // stays empty.
    for (uint32_t n = 1; n <= models.Count(); ++n)
        m_list->addItem(QString::fromStdString(models.GetAt(n)->Name()));

    auto* group = new QGroupBox("&Existing Hardware", this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(buttons);

    // The first model is chosen already, so Enter adds it; without a choice there is nothing to add.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_list, &QListWidget::itemSelectionChanged, ok,
            [this, ok] { ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    m_list->setCurrentRow(0);
    // This is set by hand as well because with an empty list setCurrentRow(0) selects nothing and
    // emits no selection change, yet OK must still start disabled.
    ok->setEnabled(!m_list->selectedItems().isEmpty());
    m_list->setFocus();

    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgNewHardware::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgNewHardware::reject);
    // A double click confirms the same way OK does.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CDlgNewHardware::accept);
    MarkDialogButtons(*buttons);
    resize(320, 300);
}

CHardwareChoice CDlgNewHardware::Choose(const CZelDevices& models, QWidget* parent)
{
    CDlgNewHardware dialog(models, parent);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // A cancelled dialog reports model 0, whatever row was selected.
    return {confirmed, confirmed ? dialog.ChosenModel() : 0};
}

void CDlgNewHardware::accept()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // Row 2 maps to model 3; with nothing selected the result is 0, a number no model carries.
    m_chosenModel = selected.isEmpty() ? 0 : static_cast<uint32_t>(m_list->row(selected.front())) + 1;
    QDialog::accept();
}
