#pragma once

#include <QObject>

// Picking a hardware model from the "Add Hardware Device" list.
class NewHardwareDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsModelNamesInOrder();
    void okGivesSelectedModel_data();
    void okGivesSelectedModel();
    void doubleClickConfirmsEntry();
    void okIsDisabledWithNothingSelected();
    void emptyModelListGivesNothing();
    void chooseReturnsResultAndModel_data();
    void chooseReturnsResultAndModel();
};
