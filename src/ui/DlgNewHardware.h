#pragma once

#include <QDialog>

#include <cstdint>

class CZelDevices;
class QListWidget;

// The user's pick of a hardware model: whether the dialog was confirmed and the model's number.
struct CHardwareChoice {
    bool confirmed = false;
    uint32_t modelNumber = 0; // 1-based; 0 when nothing was selected
};

// "Add Hardware Device": lists the names of the hardware models to pick one from.
class CDlgNewHardware : public QDialog {
    Q_OBJECT
public:
    explicit CDlgNewHardware(const CZelDevices& models, QWidget* parent = nullptr);

    // Shows the dialog modally and returns what the user chose.
    static CHardwareChoice Choose(const CZelDevices& models, QWidget* parent = nullptr);

    // 1-based number of the model confirmed with OK; 0 when none was selected.
    uint32_t ChosenModel() const { return m_chosenModel; }
    QListWidget* HardwareList() const { return m_list; }

    void accept() override;

private:
    QListWidget* m_list;
    uint32_t m_chosenModel = 0;
};
