#include "ModuleCommands.h"

#include "CanList.h"
#include "CcpZelCan.h"
#include "DlgCompare.h"
#include "PlotWindow.h"
#include "StatusPanel.h"
#include "ViewPrompts.h"
#include "WriteAgreement.h"
#include "ZelConfigDoc.h"
#include "ZelDevices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace {

constexpr const char* kTransferControl = "zelTransferControl";

// Keeps every user input away from the window while a transfer runs; a message box that the
// transfer itself opens still takes its answer, and Escape or a transfer control stops it.
class CInputBlocker : public QObject {
public:
    explicit CInputBlocker(std::function<void()> cancel)
        : m_cancel(std::move(cancel)), m_modalAtStart(QApplication::activeModalWidget())
    {
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!object->isWidgetType() || !IsInput(event->type()))
            return false;
        const QWidget* modal = QApplication::activeModalWidget();
        const auto* widget = static_cast<const QWidget*>(object);
        // A dialog that started the transfer waits for it like the main window.
        if (modal != nullptr && modal != m_modalAtStart)
            return !(modal == widget || modal->isAncestorOf(widget));
        if (widget->property(kTransferControl).toBool())
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_cancel();
        return true;
    }

private:
    std::function<void()> m_cancel;
    const QWidget* m_modalAtStart;

    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// One blocking transfer: wait cursor, no user input, record progress that repaints the window.
// The plot windows' ticks, which may ask something, wait until it ends.
class CModuleCommands::CTransferScope {
public:
    explicit CTransferScope(CModuleCommands& commands)
        : m_commands(commands), m_blocker([&commands] { commands.CancelTransfer(); })
    {
        m_commands.m_transferRunning = true;
        m_commands.m_cancelRequested = false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(&m_blocker);
        commands.m_session.SetRecordProgress([&commands](uint32_t done, uint32_t total) {
            Q_EMIT commands.TransferProgress(done, total);
            QCoreApplication::processEvents();
        });
        // A slow module takes tens of milliseconds per reply: the window repaints between them.
        m_sinceRepaint.start();
        commands.m_session.SetExchangeCheck([this] {
            if (m_sinceRepaint.elapsed() >= kRepaintMs) {
                QCoreApplication::processEvents();
                m_sinceRepaint.restart();
            }
            return !m_commands.m_cancelRequested;
        });
        for (CPlotWindow* plot : commands.m_dialogParent->findChildren<CPlotWindow*>(Qt::FindDirectChildrenOnly)) {
            plot->HoldTicks();
            m_heldPlots.append(plot);
        }
        Q_EMIT m_commands.TransferStarted();
        QCoreApplication::processEvents();
    }
    ~CTransferScope()
    {
        for (const QPointer<CPlotWindow>& plot : m_heldPlots) {
            if (plot != nullptr)
                plot->ResumeTicks();
        }
        m_commands.m_session.SetRecordProgress({});
        m_commands.m_session.SetExchangeCheck({});
        qApp->removeEventFilter(&m_blocker);
        QApplication::restoreOverrideCursor();
        m_commands.m_transferRunning = false;
        Q_EMIT m_commands.TransferFinished();
    }
    CTransferScope(const CTransferScope&) = delete;
    CTransferScope& operator=(const CTransferScope&) = delete;

private:
    CModuleCommands& m_commands;
    CInputBlocker m_blocker;
    QElapsedTimer m_sinceRepaint;
    QList<QPointer<CPlotWindow>> m_heldPlots;
};

CModuleCommands::CModuleCommands(CZelConfigDoc& document, CCcpZelCan& session, CStatusPanel& status,
                                 QWidget* dialogParent)
    : QObject(dialogParent), m_document(document), m_session(session), m_status(status), m_dialogParent(dialogParent)
{
}

CZelDevices& CModuleCommands::Configuration()
{
    return m_document.Configuration();
}

ZelModuleLink CModuleCommands::Link()
{
    return {CanList(), m_session, Configuration().Ccp()};
}

void CModuleCommands::Connect()
{
    CZelDevice* device = Configuration().Selected();
    if (device == nullptr)
        return;
    ModuleStatus& status = m_status.Status();
    m_pollingEnabled = false;
    status.device = device;
    Q_EMIT StatusText(QStringLiteral("Connecting..."));
    {
        CTransferScope transfer(*this);
        status.connection = device->Connect(Link());
    }
    const bool connected = status.Connected();
    if (connected) {
        Q_EMIT StatusText(QStringLiteral("Ready"));
        status.parametersEqual = device->ParametersEqual();
        m_pollingEnabled = true;
    } else {
        status.parametersEqual = false;
    }
    // The status lines and the status bar tell the outcome before its box asks for attention:
    // "Connecting..." must not stay behind the box.
    m_status.Update();
    Q_EMIT ViewsOutdated(false);
    if (!connected)
        ShowMessage(CStatusPanel::ConnectionFailureText(*status.connection).toStdString());
}

void CModuleCommands::Read()
{
    CZelDevices& configuration = Configuration();
    if (configuration.ConfigurationChanged() != 0) {
        const PromptAnswer answer = Platform().prompt->Show("Configuration was changed! Save ?",
                                                            PromptButtons::YesNoCancel, PromptIcon::Question);
        if (answer == PromptAnswer::Cancel)
            return;
        if (answer == PromptAnswer::Yes && !m_document.SaveForQuestion())
            return;
    }
    if (CZelDevice* device = configuration.Selected())
        TransferData(*device, false);
}

void CModuleCommands::Write()
{
    if (CZelDevice* device = Configuration().Selected())
        TransferData(*device, true);
}

void CModuleCommands::TransferData(CZelDevice& device, bool write)
{
    ModuleStatus& status = m_status.Status();
    status.lastWasWrite = write;
    // The write's questions come before the transfer: no progress bar or Cancel behind them.
    if (write && !UserAgreesToWrite(device, *Platform().prompt)) {
        status.transfer = ZelResult::Failure(ZelOutcome::Declined, 0, {});
        m_status.Update();
        return;
    }
    m_pollingEnabled = false;
    {
        CTransferScope transfer(*this);
        if (write) {
            status.transfer = device.WriteModule();
        } else {
            // A read replaces the configuration: undo brings back what was there before it.
            m_document.Undo().Edit([&status, &device] {
                status.transfer = device.ReadModule();
                return QStringLiteral("Read from Module");
            });
        }
    }
    const ZelResult& result = *status.transfer;
    // Both read the module's checksum again afterwards, a failed Write too where the module still answers.
    status.parametersEqual = device.ParametersEqual();
    if (result.Cancelled())
        TellCancelled(write);
    Configuration().Renumber();
    m_status.Update();
    // A write that only the module's checksum confirmed says so.
    if (result.Ok() && !result.note.empty())
        Q_EMIT StatusText(QString::fromStdString(result.note));
    Q_EMIT ViewsOutdated(true);
    m_pollingEnabled = true;
}

void CModuleCommands::RunInTransfer(const std::function<void()>& transfer)
{
    CTransferScope scope(*this);
    transfer();
}

void CModuleCommands::Compare()
{
    CZelDevice* device = Configuration().Selected();
    if (device == nullptr)
        return;
    std::vector<ZelDifference> differences;
    const bool polling = m_pollingEnabled;
    m_pollingEnabled = false;
    ZelResult compared;
    {
        CTransferScope transfer(*this);
        compared = device->CompareWithModule(differences);
    }
    m_pollingEnabled = polling;
    if (!compared.Ok()) {
        Q_EMIT StatusText(QString::fromStdString(compared.cause));
        return;
    }
    // The parameter line tells what this comparison found, not what the last checksum said.
    if (ModuleStatus& status = m_status.Status(); status.device == device && status.Connected()) {
        status.parametersEqual = differences.empty();
        m_status.Update();
    }
    CDlgCompare dialog(std::move(differences), m_dialogParent->window());
    const int choice = dialog.exec();
    if (choice == CDlgCompare::kReadFromModule)
        Read();
    else if (choice == CDlgCompare::kWriteToModule)
        Write();
}

void CModuleCommands::CancelTransfer()
{
    if (m_transferRunning)
        m_cancelRequested = true;
}

void CModuleCommands::AllowDuringTransfer(QWidget* control)
{
    control->setProperty(kTransferControl, true);
}

void CModuleCommands::TellCancelled(bool write)
{
    if (!write) {
        ShowMessage("Read cancelled - the configuration is unchanged.");
        return;
    }
    // What the module stored up to the stop is unknown: the comparison must not claim equality.
    m_status.Status().parametersEqual = false;
    ShowMessage("Write cancelled - the module may hold a partial configuration. Write again before using it.");
}

void CModuleCommands::StartPolling()
{
    m_pollTick = 0;
    m_pollingEnabled = true;
    m_pollingAllowed = true;
}

bool CModuleCommands::CountTick()
{
    m_pollTick = (m_pollTick + 1) % kTicksPerStatusCheck;
    return m_pollTick == 0;
}

void CModuleCommands::CheckParametersEveryTenSeconds(bool statusTick)
{
    if (!statusTick)
        return;
    CZelDevice* device = Configuration().Selected();
    if (device->IsModified()) {
        device->ComputeConfigurationChecksum();
        device->CompareChecksums();
        m_status.Status().parametersEqual = device->ParametersEqual();
    }
    m_status.Update();
}

void CModuleCommands::ArmAutostart(bool active)
{
    m_autostartTick = 0;
    m_autostartStep = 1;
    if (active)
        m_autostartActive = true;
}

void CModuleCommands::RunAutostartStep()
{
    if (!m_autostartActive)
        return;
    constexpr uint32_t kWaitTicks = 10;
    switch (m_autostartStep) {
    case 1:
    case 3:
        if (++m_autostartTick >= kWaitTicks) {
            m_autostartTick = 0;
            ++m_autostartStep;
        }
        break;
    case 2:
        Connect();
        m_autostartStep = 3;
        // A Read after a failed Connect could only fail again with a second box.
        if (!m_status.Status().Connected())
            m_autostartStep = 0;
        break;
    case 4:
        Read();
        m_autostartStep = 5;
        break;
    default:
        m_autostartTick = 0;
        m_autostartStep = 0;
        m_autostartActive = false;
        break;
    }
}
