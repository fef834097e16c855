/*
 * Builds the side column of the active device's status: the Connect button, the connection line,
 * the parameter line with Compare, Read and Write, the result line and a module label. Callers
 * such as the module commands fill the ModuleStatus held in m_status and then call Update, which
 * turns it into the read-only lines, enables the commands that need a connection and sends failure
 * causes out as StatusText. ForgetOtherDevice and ForgetLostConnection reset that state through
 * Clear when the selection changes or the channel goes away.
 */
#include "StatusPanel.h"

#include "ZelDevices.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CStatusPanel::CStatusPanel(QWidget* parent) : QWidget(parent)
{
    // AddHelpTexts sets texts on widgets that BuildColumn and its parameter row create, so it must
    // run second.
    BuildColumn();
    AddHelpTexts();
}

void CStatusPanel::BuildColumn()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto statusLine = [this] {
        auto* line = new QLineEdit(this);
        // The lines only display: without focus they are skipped by Tab and never hold it between
        // the buttons.
        line->setReadOnly(true);
        line->setFocusPolicy(Qt::NoFocus);
        line->setMinimumWidth(200);
        return line;
    };
    m_connect = new QPushButton(QStringLiteral("&Connect"), this);
    m_connect->setMinimumHeight(34);
    m_connectionLine = statusLine();
    m_parameterLine = statusLine();
    m_read = new QPushButton(QStringLiteral("&Read"), this);
    m_write = new QPushButton(QStringLiteral("&Write"), this);
    m_dataLine = statusLine();
    m_moduleLabel = new QLabel(QStringLiteral("Receive Data..."), this);
    auto* transfers = new QHBoxLayout;
    transfers->addWidget(m_read);
    transfers->addWidget(m_write);
    layout->addWidget(m_connect);
    layout->addWidget(m_connectionLine);
    // BuildParameterRow places m_parameterLine, so that line must already exist here, and it also
    // creates m_compare.
    layout->addLayout(BuildParameterRow());
    layout->addSpacing(8);
    layout->addLayout(transfers);
    layout->addWidget(m_dataLine);
    layout->addWidget(m_moduleLabel);
    layout->addStretch(1);
}

// The parameter status with the way to find out what lies behind it.
QLayout* CStatusPanel::BuildParameterRow()
{
    const QString compareTip = QStringLiteral("Show what differs between the configuration and the module");
    m_compare = new QPushButton(QStringLiteral("Co&mpare..."), this);
    m_compare->setToolTip(compareTip);
    m_compareAction = new QAction(QStringLiteral("Compare with &Module"), this);
    // The menu action shares the button's tip, and EnableConnectedCommands switches both together.
    m_compareAction->setStatusTip(compareTip);
    auto* row = new QHBoxLayout;
    row->addWidget(m_parameterLine, 1);
    row->addWidget(m_compare);
    return row;
}

void CStatusPanel::AddHelpTexts()
{
    m_connect->setWhatsThis(QStringLiteral("Opens the active device's CAN channel and connects to its module over CCP."));
    m_read->setWhatsThis(QStringLiteral("Reads the module's configuration into the active device."));
    m_write->setWhatsThis(QStringLiteral("Writes the active device's configuration into the module."));
    m_compare->setWhatsThis(QStringLiteral("Shows what differs between the active device and the module."));
    const QString status = QStringLiteral(
        "The status of the active device: the connection, whether its parameters equal the module's, "
        "and the result of the last Read or Write.");
    for (QWidget* line : {static_cast<QWidget*>(m_connectionLine), static_cast<QWidget*>(m_parameterLine),
                          static_cast<QWidget*>(m_dataLine), static_cast<QWidget*>(m_moduleLabel)})
        line->setWhatsThis(status);
}

void CStatusPanel::EnableConnectedCommands(bool connected)
{
    m_read->setEnabled(connected);
    m_write->setEnabled(connected);
    m_compare->setEnabled(connected);
    m_compareAction->setEnabled(connected);
}

void CStatusPanel::Update()
{
    // Everything starts disabled and only the connected branch enables it again, so any other
    // state leaves Read, Write and Compare off.
    EnableConnectedCommands(false);
    QString parameter = QStringLiteral("--");
    QString connection = QStringLiteral("No Conection");
    if (m_status.Connected()) {
        connection = QStringLiteral("Connection OK");
        EnableConnectedCommands(true);
        parameter =
            m_status.parametersEqual ? QStringLiteral("Parameter OK") : QStringLiteral("Parameters are Different");
    } else if (m_status.connection.has_value()) {
        connection = QStringLiteral("CCP Connection Error");
        Q_EMIT StatusText(ConnectionFailureText(*m_status.connection));
    }
    m_connectionLine->setText(connection);
    m_parameterLine->setText(parameter);
    m_moduleLabel->setText(QStringLiteral("--"));
    m_dataLine->setText(TransferText());
    // A declined write is the user's own choice, so only other failures send their cause on.
    if (const std::optional<ZelResult>& transfer = m_status.transfer;
        transfer.has_value() && !transfer->Ok() && transfer->outcome != ZelOutcome::Declined)
        Q_EMIT StatusText(QString::fromStdString(transfer->cause));
}

QString CStatusPanel::ConnectionFailureText(const ZelResult& connection)
{
    // The cause follows a blank line, so a message box shows it as a paragraph of its own.
    return QString::fromStdString("Connection Failure: \n\n" + connection.cause);
}

QString CStatusPanel::TransferText() const
{
    // Before any Read or Write, and after Clear, the result line stays empty.
    if (!m_status.transfer.has_value())
        return {};
    const ZelResult& transfer = *m_status.transfer;
    const bool write = m_status.lastWasWrite;
    if (transfer.Ok())
        return write ? QStringLiteral("Daten Writing OK") : QStringLiteral("Data Reading OK");
    if (transfer.outcome == ZelOutcome::Declined)
        return QStringLiteral("Write declined");
    // For a failed read the line shows the read error text with the number from State() filled in.
    return (write ? QStringLiteral("Error! Data Write %1") : QStringLiteral("Error! Data Read %1")).arg(transfer.State());
}

void CStatusPanel::ForgetOtherDevice(const CZelDevice* selected)
{
    // For example, if the same device is still selected and connected but its Channel() is now
    // null, the state is cleared. A different selection, including null, always clears it.
    const bool channelLost = m_status.Connected() && (selected == nullptr || selected->Channel() == nullptr);
    if (selected != m_status.device || channelLost)
        Clear(selected);
}

void CStatusPanel::Clear(const CZelDevice* device)
{
    m_status.device = device;
    m_status.connection.reset();
    m_status.transfer.reset();
    // After these resets Update emits no StatusText, because there is neither a connection result
    // nor a transfer to report.
    m_status.parametersEqual = false;
    Update();
}

void CStatusPanel::ForgetLostConnection(const CZelDevice& device)
{
    const std::string lost = device.LostChannelText();
    // Clearing only happens when a connection existed and the device names a lost channel. A
    // non-empty text with no connection changes nothing.
    if (!m_status.Connected() || lost.empty())
        return;
    Clear(&device);
    // The lost-channel text is emitted after Clear's Update, so it is the last status text sent.
    Q_EMIT StatusText(QString::fromStdString(lost));
}

QString CStatusPanel::ConnectionText() const { return m_connectionLine->text(); }
QString CStatusPanel::ParameterText() const { return m_parameterLine->text(); }
QString CStatusPanel::DataText() const { return m_dataLine->text(); }
QString CStatusPanel::ModuleText() const { return m_moduleLabel->text(); }
