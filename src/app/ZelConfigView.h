#pragma once

#include "GridPrint.h"
#include "GridTools.h"
#include "DeviceTreePanel.h"
#include "ModuleCommands.h"
#include "StatusPanel.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CCcpZelCan;
class CGridView;
class CLiveFeed;
class CLiveSignals;
class CPlotWindow;
class CZelDevice;
class CZelDevices;
class CZelConfigDoc;
class CZelGridDevice;
class CZelGridSignals;
class QLabel;
class QTimer;

// The main view: it lays out the device tree, the device and signals grids and the status panel,
// wires them to the module commands and the live feed, drives them with the 100 ms tick, and
// opens the dialogs of the menu commands. It shows the document's configuration, adds devices
// from the hardware models and reaches the module through the session.
class CZelConfigView : public QWidget {
    Q_OBJECT
public:
    // View notification codes (message 1026).
    enum Notification {
        kRefreshDeviceGrid = 1,
        kRefreshSignalsGrid = 2,
        kUpdateAllViews = 3,
        kRenumber = 4,
        kCommand = 5,
        kBaudrateChanged = 8,
        kRefreshTree = 9
    };
    // UpdateViews mask bits.
    enum ViewMask { kTree = 1, kDeviceGrid = 4, kSignalsGrid = 8, kDocumentViews = 16, kAll = 255 };
    // Command numbers that a notification may carry.
    static constexpr int kSelectUserFolderCommand = 32783;
    static constexpr int kResetMinMaxCommand = 32785;
    static constexpr int kTimerMs = 100;
    static constexpr uint32_t kTicksPerStatusCheck = CModuleCommands::kTicksPerStatusCheck;

    CZelConfigView(CZelConfigDoc& document, const CZelDevices& models, CCcpZelCan& session, QWidget* parent = nullptr);
    ~CZelConfigView() override;

    // After every new or opened document.
    void OnInitialUpdate();
    void OnConnect() { m_commands->Connect(); }
    void OnRead() { m_commands->Read(); }
    void OnWrite() { m_commands->Write(); }
    // Reads the module into a copy and shows what differs; the dialog may start a Read or Write.
    void OnCompare() { m_commands->Compare(); }
    // One 100 ms tick.
    void OnTimer();
    void UpdateViews(int mask);
    void RefreshTree();
    void UpdateStatus() { m_statusPanel->Update(); }
    // Posts a view notification; it is handled once control returns to the event loop.
    void PostNotification(int code, int argument);
    // Before the devices of the configuration are deleted.
    void LockGrids();

    void OnAddHardwareDevice();
    void OnDeleteCurrentConfiguration();
    void OnDeleteAllConfigurations();
    void OnSelectUserFolder();
    void OnResetMinMaxChannels();
    void OnAutoNumerateCanIds();
    void OnProgramOptions();
    void OnDeviceService();
    void OnSendCanMessage();
    void OnWriteDbcFile();
    void OnShowReportFile();
    void OnDeleteReportFile();
    void OnShowPdfManual();
    void OnPrint();

    void SetManualPath(const std::string& path) { m_manualPath = path; }
    void OnSetupSignalsList();
    void OnSetupCanIdList();
    void OnSetupTaskList();
    void OnTaskList();
    // "Live Plot": the switched-on signals of the active device, or the given ones.
    void OnLivePlot();
    CPlotWindow* OpenLivePlot(const std::vector<uint32_t>& signalNumbers);
    CLiveSignals& LiveSignals();

    QTreeWidget* Tree() const { return m_treePanel->Tree(); }
    CGridView* DeviceGridView() const { return m_deviceGridView; }
    CZelGridDevice* DeviceGrid() const { return m_deviceGrid; }
    CGridView* SignalsGridView() const { return m_signalsGridView; }
    CZelGridSignals* SignalsGrid() const { return m_signalsGrid; }
    CGridColumnSetup& SignalsSetup() { return m_signalsSetup; }
    CGridColumnSetup& CanIdSetup() { return m_canIdSetup; }
    CGridColumnSetup& TaskListSetup() { return m_taskListSetup; }
    QString ConnectionText() const { return m_statusPanel->ConnectionText(); }
    QString ParameterText() const { return m_statusPanel->ParameterText(); }
    QString DataText() const { return m_statusPanel->DataText(); }
    QString ModuleText() const { return m_statusPanel->ModuleText(); }
    QPushButton* ConnectButton() const { return m_statusPanel->ConnectButton(); }
    QPushButton* ReadButton() const { return m_statusPanel->ReadButton(); }
    QPushButton* WriteButton() const { return m_statusPanel->WriteButton(); }
    QPushButton* CompareButton() const { return m_statusPanel->CompareButton(); }
    // "Compare with Module" for the Device menu, enabled while connected like the button.
    QAction* CompareAction() const { return m_statusPanel->CompareAction(); }
    bool PollingEnabled() const { return m_commands->PollingEnabled(); }
    // Stops a running transfer between two exchanges (Escape and the Cancel button).
    void CancelTransfer() { m_commands->CancelTransfer(); }
    // Marks a control that stays usable while a transfer blocks all other input.
    static void AllowDuringTransfer(QWidget* control) { CModuleCommands::AllowDuringTransfer(control); }
    // The window repaints at least this often during a transfer.
    static constexpr int kRepaintMs = CModuleCommands::kRepaintMs;
    bool AutostartActive() const { return m_commands->AutostartActive(); }

Q_SIGNALS:
    void StatusText(const QString& text);
    void TransferStarted();
    void TransferProgress(uint32_t done, uint32_t total);
    void TransferFinished();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void BuildDeviceGrid();
    QWidget* BuildSignalsGroup();
    void WirePanels();
    // Hands the document's undo stack to the grids and follows it.
    void WireDocument();
    // The line under the signals grid that names overlapping signals; hidden while there are none.
    QLabel* NewOverlapStatus(QWidget* parent);
    // The texts "What's This" shows for the grids.
    void AddHelpTexts();
    void OnNotification(int code, int argument);
    void PostHeldNotifications();
    void OnDeviceSelected();
    void OnViewsOutdated(bool gridsToo);
    void RefreshGrids();
    // The grids the print shows, in order.
    QList<PrintedGrid> PrintedGrids() const;
    void DefineGridSetups();

    CZelConfigDoc& m_document;
    CZelDevices& m_configuration;
    const CZelDevices& m_models;
    CCcpZelCan& m_session;
    std::string m_manualPath;
    CDeviceTreePanel* m_treePanel = nullptr;
    CStatusPanel* m_statusPanel = nullptr;
    CModuleCommands* m_commands = nullptr;
    CGridView* m_deviceGridView = nullptr;
    CZelGridDevice* m_deviceGrid = nullptr;
    CGridView* m_signalsGridView = nullptr;
    CZelGridSignals* m_signalsGrid = nullptr;
    // Registered with the options object, which writes them at exit.
    CGridColumnSetup m_signalsSetup;
    CGridColumnSetup m_canIdSetup;
    CGridColumnSetup m_taskListSetup;
    bool m_gridSetupsDefined = false;
    std::unique_ptr<CLiveFeed> m_liveFeed;
    QTimer* m_timer = nullptr;
    // A tick that arrives while another runs (a message box of the autostart) does nothing.
    bool m_busy = false;
    // Notifications posted during a transfer: code and argument, posted again when it ends.
    std::vector<std::pair<int, int>> m_heldNotifications;
};
