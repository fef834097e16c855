#pragma once

#include <QDialog>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CCcpZelCan;
class QCheckBox;
class QLineEdit;
class QPushButton;
class ServiceParameterBlock;
enum class ZelField : uint8_t;

// "Service Functions": shows and edits the copy of the module's service parameter block held
// with the CCP settings, and writes it into the module's EEPROM through the session of the
// connected device.
class CDlgService : public QDialog {
    Q_OBJECT
public:
    // Runs a module transfer the way the main window runs its own (wait cursor, input held, Escape stops it).
    using TransferRunner = std::function<void(const std::function<void()>& transfer)>;

    CDlgService(ServiceParameterBlock& block, CCcpZelCan& session, QWidget* parent = nullptr,
                TransferRunner runTransfer = {});

    // Takes the fields into the block copy and closes; a field without a number keeps it open.
    void accept() override;

private:
    // A number field and where its low bytes go in the block.
    struct NumberField {
        QLineEdit* edit;
        std::size_t offset;
        std::size_t bytes;
        uint32_t defaultValue;
        ZelField field;
        QString name; // as a refusal names it
    };
    struct CheckField {
        QCheckBox* box;
        std::size_t offset;
    };

    QLineEdit* AddNumber(const QString& objectName, const NumberField& field);
    QWidget* NewPortGroup(const QString& title, std::size_t port);
    void ShowBlock();
    void ShowDate();
    void ShowDefaults();
    bool TakeFields();
    void WriteEprom();

    ServiceParameterBlock& m_block;
    CCcpZelCan& m_session;
    QLineEdit* m_firmware;
    QLineEdit* m_hardware;
    QLineEdit* m_date;
    QLineEdit* m_deviceType;
    std::vector<NumberField> m_numbers;
    std::vector<CheckField> m_checks;
    TransferRunner m_runTransfer;
    QPushButton* m_write = nullptr;
};
