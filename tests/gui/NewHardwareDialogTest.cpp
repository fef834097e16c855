/*
 * Tests the hardware-model picker dialog. Each test builds a CModelList, hands its device
 * collection to CDlgNewHardware, and then drives the dialog through its list (HardwareList) or its
 * button box, which is found by type. The assertions expect model numbers to count from 1 in list
 * order, so row 0 gives 1, and 0 means nothing was chosen. Choose runs its own modal loop, so the
 * last test queues its clicks on a zero-delay timer, and that timer fires once the dialog is the
 * active modal widget.
 */
#include "NewHardwareDialogTest.h"

#include "DlgNewHardware.h"
#include "TestPlatform.h"
#include "ZelDevices.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Three names, so rows 0 to 2 are expected to map to model numbers 1 to 3.
const QStringList kModelNames{"ZEL-AD8", "ZEL-TC4", "ZEL-DIO16"};

// Hardware models named as given, in this order.
class CModelList {
public:
    explicit CModelList(const QStringList& names)
    {
        // Each name is added as a model of kind kModelKind, and the index that Add returns names
        // it, so entries keep the order of the names. An empty list leaves the collection empty.
        for (const QString& name : names)
            models.GetAt(models.Add(nullptr, CZelDevice::kModelKind))->SetName(name.toStdString());
    }

    // Members are built in the order they are declared, so the platform exists before the device
    // collection and is destroyed after it.
    CTestPlatform platform;
    CZelDevices models;
};

QStringList Entries(const QListWidget& list)
{
    QStringList names;
    // Texts are collected in row order, so comparing the result against kModelNames checks order
    // as well as content.
    for (int row = 0; row < list.count(); ++row)
        names << list.item(row)->text();
    return names;
}

void ClickOk(const QDialog& dialog)
{
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

void NewHardwareDialogTest::listsModelNamesInOrder()
{
    CModelList list(kModelNames);
    CDlgNewHardware dialog(list.models);

    QCOMPARE(dialog.windowTitle(), QString("Add Hardware Device"));
    QCOMPARE(Entries(*dialog.HardwareList()), kModelNames);
}

void NewHardwareDialogTest::okGivesSelectedModel_data()
{
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<uint>("expectedModel");

    // Row -1 leaves the selection untouched, so this row expects the dialog to preselect the first
    // entry when it opens, giving model 1.
    QTest::newRow("first, chosen at opening") << -1 << 1u;
    QTest::newRow("first") << 0 << 1u;
    QTest::newRow("last") << 2 << 3u;
}

void NewHardwareDialogTest::okGivesSelectedModel()
{
    QFETCH(int, selectedRow);
    QFETCH(uint, expectedModel);
    CModelList list(kModelNames);
    CDlgNewHardware dialog(list.models);
    dialog.show();
    // Waiting for the window to be exposed lets the later clicks reach a widget that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (selectedRow >= 0)
        dialog.HardwareList()->setCurrentRow(selectedRow);

    ClickOk(dialog);

    QCOMPARE(dialog.result(), QDialog::Accepted);
    QCOMPARE(dialog.ChosenModel(), expectedModel);
}

void NewHardwareDialogTest::doubleClickConfirmsEntry()
{
    CModelList list(kModelNames);
    CDlgNewHardware dialog(list.models);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* entries = dialog.HardwareList();
    // Centre of row 1 in viewport coordinates, where list-view mouse events have to be sent.
    const QPoint second = entries->visualItemRect(entries->item(1)).center();

    // The single click selects row 1 before the double click. The test then expects the dialog
    // closed and accepted with model 2.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, second);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), QDialog::Accepted);
    QCOMPARE(dialog.ChosenModel(), 2u);
}

void NewHardwareDialogTest::okIsDisabledWithNothingSelected()
{
    CModelList list(kModelNames);
    CDlgNewHardware dialog(list.models);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // OK starts enabled because of the preselection, turns off when the selection is cleared, and
    // turns back on when row 2 is selected.
    QVERIFY(ok->isEnabled());

    dialog.HardwareList()->clearSelection();
    QVERIFY(!ok->isEnabled());
    dialog.HardwareList()->setCurrentRow(2);
    QVERIFY(ok->isEnabled());
}

void NewHardwareDialogTest::emptyModelListGivesNothing()
{
    CModelList list({});
    CDlgNewHardware dialog(list.models);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.HardwareList()->count(), 0);
    QVERIFY(!dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    // Clicking a disabled button does nothing, so the dialog stays visible and no model is chosen.
    ClickOk(dialog);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.ChosenModel(), 0u);
}

void NewHardwareDialogTest::chooseReturnsResultAndModel_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<uint>("expectedModel");

    QTest::newRow("OK") << true << 2u;
    QTest::newRow("Cancel") << false << 0u;
}

void NewHardwareDialogTest::chooseReturnsResultAndModel()
{
    QFETCH(bool, confirm);
    QFETCH(uint, expectedModel);
    CModelList list(kModelNames);
    // The lambda captures confirm by value and runs after Choose has opened its modal dialog. Row
    // 1 is selected in both cases, so only the button decides the result.
    QTimer::singleShot(0, [confirm] {
        auto* dialog = qobject_cast<CDlgNewHardware*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->HardwareList()->setCurrentRow(1);
        if (confirm)
            ClickOk(*dialog);
        else
            dialog->reject();
    });

    // Choose blocks until the lambda closes the dialog. Cancel is expected to give 0 even though
    // row 1 is selected.
    const CHardwareChoice choice = CDlgNewHardware::Choose(list.models);

    QCOMPARE(choice.confirmed, confirm);
    QCOMPARE(choice.modelNumber, expectedModel);
}
