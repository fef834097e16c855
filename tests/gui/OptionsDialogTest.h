#pragma once

#include <QObject>

// "Program Options": what it shows and what OK and Cancel leave in the program options.
class OptionsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheOptionsFilesAndVersion();
    void okTakesTheFieldsAndCancelKeepsThem_data();
    void okTakesTheFieldsAndCancelKeepsThem();
    void aFieldWithoutANumberKeepsTheDialogOpen();
};
