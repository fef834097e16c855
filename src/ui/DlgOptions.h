#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Program Options": edits the display options of the program options, shows the program's
// files and folders, its version and the screen size.
class CDlgOptions : public QDialog {
    Q_OBJECT
public:
    explicit CDlgOptions(QWidget* parent = nullptr);

    // Shows the dialog modally; true when OK changed how signal values are shown (format,
    // decimal places or error value), so that the signals grid is to be redrawn.
    static bool Edit(QWidget* parent = nullptr);

    // Takes the fields into the program options and closes; a field without a number keeps it open.
    void accept() override;
    bool DisplayChanged() const { return m_displayChanged; }

private:
    QComboBox* m_format;
    QLineEdit* m_decPlaces;
    QLineEdit* m_errorValue;
    QCheckBox* m_deleteBeforeSaving;
    bool m_displayChanged = false;
};
