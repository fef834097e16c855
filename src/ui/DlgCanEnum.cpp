/*
 * Asks for the start identifier in a modal dialog and writes it to the program-wide value only
 * when the dialog closes with OK.
 */
#include "DlgCanEnum.h"

#include "Mnemonics.h"

#include <QDialogButtonBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgCanEnum::CDlgCanEnum(QWidget* parent) : QDialog(parent), m_startId(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Auto Enumerate CAN IDs"));
    // The validator limits the text to whole numbers from 0 to 999999.
    m_startId->setValidator(new QIntValidator(0, 999999, m_startId));
    m_startId->setText(QString::number(CanEnumStartId()));
    // Selected so that typing replaces the shown value.
    m_startId->selectAll();
    auto* label = new QLabel(QStringLiteral("Count Up CAN IDs from &Start ID"), this);
    label->setBuddy(m_startId);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_startId);
    layout->addWidget(buttons);
    setMinimumWidth(300);
    MarkDialogButtons(*buttons);
    m_startId->setFocus();
}

bool CDlgCanEnum::Ask(QWidget* parent)
{
    CDlgCanEnum dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Empty text converts to 0.
    CanEnumStartId() = dialog.m_startId->text().toInt();
    return true;
}
