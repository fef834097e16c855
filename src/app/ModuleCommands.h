#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class CCcpZelCan;
class CStatusPanel;
class CZelConfigDoc;
class CZelDevice;
class CZelDevices;
struct ZelModuleLink;
class QWidget;

// Connect, Read, Write and Compare on the active device of the document's configuration through
// the session, each a blocking transfer, with the autostart sequence and the ten-second parameter
// check that the view's tick drives. The results go to the status panel; the tree and the grids
// are refreshed by whoever listens to ViewsOutdated.
class CModuleCommands : public QObject {
    Q_OBJECT
public:
    static constexpr uint32_t kTicksPerStatusCheck = 100;
    // The window repaints at least this often during a transfer.
    static constexpr int kRepaintMs = 50;

    // The dialogs open over the window of dialogParent.
    CModuleCommands(CZelConfigDoc& document, CCcpZelCan& session, CStatusPanel& status, QWidget* dialogParent);

    void Connect();
    void Read();
    void Write();
    // Reads the module into a copy and shows what differs; the dialog may start a Read or Write.
    void Compare();
    // Stops a running transfer between two exchanges (Escape and the Cancel button).
    void CancelTransfer();
    // Marks a control that stays usable while a transfer blocks all other input.
    static void AllowDuringTransfer(QWidget* control);
    bool TransferRunning() const { return m_transferRunning; }
    // Runs another module exchange (the service dialog's) in the same blocking transfer scope.
    void RunInTransfer(const std::function<void()>& transfer);

    // After every new or opened document: the tick polls again and counts afresh.
    void StartPolling();
    bool PollingEnabled() const { return m_pollingEnabled; }
    // Whether the tick may read the active device's channel now.
    bool PollingOn() const { return m_pollingAllowed && m_pollingEnabled; }
    // Counts one tick; true on every hundredth, the ten-second tick.
    bool CountTick();
    void CheckParametersEveryTenSeconds(bool statusTick);

    // After every new or opened document: the sequence starts over, and runs when active.
    void ArmAutostart(bool active);
    void RunAutostartStep();
    bool AutostartActive() const { return m_autostartActive; }

Q_SIGNALS:
    void StatusText(const QString& text);
    void TransferStarted();
    void TransferProgress(uint32_t done, uint32_t total);
    void TransferFinished();
    // The tree, and after a Read or Write the grids too, no longer show the device as it is.
    void ViewsOutdated(bool gridsToo);

private:
    class CTransferScope;

    CZelDevices& Configuration();
    // The channel list, the session and the configuration's CCP settings.
    ZelModuleLink Link();
    // Read or Write of the active device with everything the status lines and the tree need after it.
    void TransferData(CZelDevice& device, bool write);
    void TellCancelled(bool write);

    CZelConfigDoc& m_document;
    CCcpZelCan& m_session;
    CStatusPanel& m_status;
    QWidget* m_dialogParent;
    bool m_transferRunning = false;
    bool m_cancelRequested = false;
    bool m_autostartActive = false;
    uint32_t m_autostartTick = 0;
    uint32_t m_autostartStep = 1;
    uint32_t m_pollTick = 0;
    bool m_pollingEnabled = false;
    bool m_pollingAllowed = false;
};
