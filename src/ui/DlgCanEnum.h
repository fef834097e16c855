#pragma once

#include "ProgramWide.h"

#include <QDialog>

class QLineEdit;

// The first CAN identifier of the next numbering; kept for the whole run.
struct CCanEnumStart {
    int value = 100;
};
inline int& CanEnumStartId() { return ProgramWide<CCanEnumStart>::Get().value; }

// "Auto Enumerate CAN IDs": asks for the start identifier of a numbering.
class CDlgCanEnum : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCanEnum(QWidget* parent = nullptr);

    // Shows the program-wide start identifier; OK writes the entered value back. True on OK.
    static bool Ask(QWidget* parent);

    QLineEdit* StartIdEdit() const { return m_startId; }

private:
    QLineEdit* m_startId;
};
