/*
 * Lets the user edit one grid's column setup on a working copy. The constructor copies the
 * caller's setup into m_copy, builds a CGridSetup model over the column definitions and that copy,
 * and shows it in a CGridView. Only accept writes m_copy back into the referenced setup, so Cancel
 * or closing the window leaves the caller's setup as it was. Edit wraps the modal run and turns
 * its result into 1 or 0.
 */
#include "DlgGridSetup.h"

#include "Mnemonics.h"
#include "ShownOnlyEdit.h"

#include "GridSetup.h"
#include "ZelGridBase.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgGridSetup::CDlgGridSetup(CGridColumnSetup& setup, const QString& name, QWidget* parent,
                             std::map<uint32_t, int> shownWidths)
    : QDialog(parent), m_setup(setup)
{
    setWindowTitle(QStringLiteral("Grid Setup"));
    // All edits go to m_copy; m_setup, the caller's object, is touched again only in accept.
    m_copy.CopyFrom(setup);
    m_copy.Renumber();
    // m_columns is filled here, before the model below is given its address.
    CGridSetup::DefineColumns(m_columns);

    // An empty name shows a fixed placeholder text instead of a blank field.
    QLineEdit* nameEdit = NewShownOnlyEdit(name.isEmpty() ? QStringLiteral("Unbekannt") : name, this);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Name"), nameEdit);

    m_grid = new CGridSetup(&m_columns, &m_copy, this);
    // The on-screen widths go in before Rebuild runs; the map is empty when the caller passed
    // none.
    m_grid->ShowWidths(std::move(shownWidths));
    m_view = new CGridView(this);
    m_view->setModel(m_grid);
    m_grid->Rebuild();
    auto* frame = new QGroupBox(this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_view);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame, 1);
    layout->addWidget(buttons);
    MarkDialogButtons(*buttons);
    resize(460, 520);
    m_view->setFocus();
}

int CDlgGridSetup::Edit(CGridColumnSetup& setup, const QString& name, QWidget* parent,
                        std::map<uint32_t, int> shownWidths)
{
    CDlgGridSetup dialog(setup, name, parent, std::move(shownWidths));
    // Only an OK close maps to 1; Cancel, Escape or closing the window all give 0.
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

void CDlgGridSetup::accept()
{
    // The copy goes back before the dialog closes, so the caller's setup already holds the edits
    // when exec returns Accepted.
    m_setup.CopyFrom(m_copy);
    QDialog::accept();
}
