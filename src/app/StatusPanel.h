#pragma once

#include <QString>
#include <QWidget>

#include "ZelResult.h"

#include <optional>

class CZelDevice;
class QAction;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

// What the status lines say: the last Connect and the last Read or Write, for one device.
struct ModuleStatus {
    // The device the status lines speak of; only compared, never used.
    const CZelDevice* device = nullptr;
    // The last Connect and the last Read or Write; none since the lines started over.
    std::optional<ZelResult> connection;
    std::optional<ZelResult> transfer;
    bool lastWasWrite = false;
    bool parametersEqual = false;

    bool Connected() const { return connection.has_value() && connection->Ok(); }
};

// The column beside the device grid: the Connect, Read, Write and Compare buttons with the four
// status lines, and the rules by which the lines show the module status or forget it.
class CStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit CStatusPanel(QWidget* parent);

    // The module commands write their results here, then call Update().
    ModuleStatus& Status() { return m_status; }
    const ModuleStatus& Status() const { return m_status; }
    // Shows the status; the buttons that need a connection follow it.
    void Update();
    // The status lines speak of one device's open channel: another device selected, or its
    // channel closed (a new configuration, another CAN channel), brings back the not-connected texts.
    void ForgetOtherDevice(const CZelDevice* selected);
    void Clear(const CZelDevice* device);
    // After a live read that found the interface down or gone: the lines start over and the
    // status bar says why.
    void ForgetLostConnection(const CZelDevice& device);

    // The status bar's text for a Connect that failed.
    static QString ConnectionFailureText(const ZelResult& connection);
    QString ConnectionText() const;
    QString ParameterText() const;
    QString DataText() const;
    QString ModuleText() const;
    QPushButton* ConnectButton() const { return m_connect; }
    QPushButton* ReadButton() const { return m_read; }
    QPushButton* WriteButton() const { return m_write; }
    QPushButton* CompareButton() const { return m_compare; }
    // "Compare with Module" for the Device menu, enabled while connected like the button.
    QAction* CompareAction() const { return m_compareAction; }

Q_SIGNALS:
    void StatusText(const QString& text);

private:
    void BuildColumn();
    QLayout* BuildParameterRow();
    void AddHelpTexts();
    void EnableConnectedCommands(bool connected);
    // The data line after the last Read or Write.
    QString TransferText() const;

    ModuleStatus m_status;
    QPushButton* m_connect = nullptr;
    QPushButton* m_read = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_compare = nullptr;
    QAction* m_compareAction = nullptr;
    QLineEdit* m_connectionLine = nullptr;
    QLineEdit* m_parameterLine = nullptr;
    QLineEdit* m_dataLine = nullptr;
    QLabel* m_moduleLabel = nullptr;
};
