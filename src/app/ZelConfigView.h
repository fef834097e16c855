#pragma once

#include "GridPrint.h"
#include "GridTools.h"
#include "Platform.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class CGridView;
class CLiveSignals;
class CPlotWindow;
class CZelDevice;
class CZelConfigDoc;
class CZelGridDevice;
class CZelGridSignals;
class QAction;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The main view: the device tree, the device and signals grids, the Connect/Read/Write cycle
// with its status lines, and the 100 ms timer that polls live values and runs the autostart.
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
    static constexpr uint32_t kTicksPerStatusCheck = 100;

    explicit CZelConfigView(QWidget* parent = nullptr);
    ~CZelConfigView() override;

    // Also hands the document's undo stack to the grids.
    void SetDocument(CZelConfigDoc* document);

    // After every new or opened document.
    void OnInitialUpdate();
    void OnConnect();
    void OnRead();
    void OnWrite();
    // Reads the module into a copy and shows what differs; the dialog may start a Read or Write.
    void OnCompare();
    // One 100 ms tick.
    void OnTimer();
    void UpdateViews(int mask);
    void RefreshTree();
    void UpdateStatus();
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
    CLiveSignals& LiveSignals() { return *m_live; }

    QTreeWidget* Tree() const { return m_tree; }
    CGridView* DeviceGridView() const { return m_deviceGridView; }
    CZelGridDevice* DeviceGrid() const { return m_deviceGrid; }
    CGridView* SignalsGridView() const { return m_signalsGridView; }
    CZelGridSignals* SignalsGrid() const { return m_signalsGrid; }
    CGridColumnSetup& SignalsSetup() { return m_signalsSetup; }
    CGridColumnSetup& CanIdSetup() { return m_canIdSetup; }
    CGridColumnSetup& TaskListSetup() { return m_taskListSetup; }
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
    bool PollingEnabled() const { return m_pollingEnabled; }
    // Stops a running transfer between two exchanges (Escape and the Cancel button).
    void CancelTransfer();
    // Marks a control that stays usable while a transfer blocks all other input.
    static void AllowDuringTransfer(QWidget* control);
    // The window repaints at least this often during a transfer.
    static constexpr int kRepaintMs = 50;
    bool AutostartActive() const { return m_autostartActive; }

Q_SIGNALS:
    void StatusText(const QString& text);
    void TransferStarted();
    void TransferProgress(uint32_t done, uint32_t total);
    void TransferFinished();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class CTreeSink;
    class CTransferScope;

    void BuildForm();
    QWidget* BuildStatusColumn();
    QLayout* BuildParameterRow(QWidget* column);
    // The texts "What's This" shows for the parts of the view.
    void AddHelpTexts();
    void BuildTreeMenu();
    void InsertRoots();
    void FillInfoLines(QTreeWidgetItem* root, const std::vector<std::string>& lines);
    void SelectTreeItemOfActiveDevice();
    void OnTreeSelectionChanged();
    void OnNotification(int code, int argument);
    // Read or Write of the active device with everything the status lines and the tree need after it.
    void TransferData(CZelDevice& device, bool write);
    void TellCancelled(bool write);
    // The status lines speak of one device's open channel: another device selected, or its
    // channel closed (a new configuration, another CAN channel), brings back the not-connected texts.
    void ForgetStatusOfOtherDevice();
    void ClearStatus(const CZelDevice* device);
    // After a live read that found the interface down or gone: the status lines start over
    // and the status bar says why.
    void ForgetLostConnection(const CZelDevice& device);
    void RunAutostartStep();
    void CheckParametersEveryTenSeconds(bool statusTick);
    void RefreshGrids();
    void FitDefaultSignalsColumns();
    // The tree's open branches, by the texts from the root down, kept across a refill.
    static QStringList BranchPath(const QTreeWidgetItem* item);
    QSet<QStringList> ExpandedBranches() const;
    void ExpandBranches(const QSet<QStringList>& expanded);
    // The report file's path, or null (with the message shown) when there is none.
    static const std::string* ExistingReportFile();
    // Opens the file in the desktop's program for it; a message names the file and why when none can.
    static void OpenOrTellWhyNot(const std::string& path);
    // The grids the print shows, in order.
    QList<PrintedGrid> PrintedGrids() const;
    void DefineGridSetups();

    CZelConfigDoc* m_document = nullptr;
    std::unique_ptr<CLiveSignals> m_live;
    std::string m_manualPath;
    QTreeWidget* m_tree = nullptr;
    std::unique_ptr<CTreeSink> m_treeSink;
    CGridView* m_deviceGridView = nullptr;
    CZelGridDevice* m_deviceGrid = nullptr;
    CGridView* m_signalsGridView = nullptr;
    CZelGridSignals* m_signalsGrid = nullptr;
    // Registered with the options object, which writes them at exit.
    CGridColumnSetup m_signalsSetup;
    CGridColumnSetup m_canIdSetup;
    CGridColumnSetup m_taskListSetup;
    bool m_gridSetupsDefined = false;
    bool m_signalsColumnsFitted = false;
    QPushButton* m_connect = nullptr;
    QPushButton* m_read = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_compare = nullptr;
    QAction* m_compareAction = nullptr;
    QLineEdit* m_connectionLine = nullptr;
    QLineEdit* m_parameterLine = nullptr;
    QLineEdit* m_dataLine = nullptr;
    QLabel* m_moduleLabel = nullptr;
    QMenu* m_treeMenu = nullptr;
    QTimer* m_timer = nullptr;
    QTreeWidgetItem* m_roots[5] = {};

    bool m_autostartActive = false;
    uint32_t m_autostartTick = 0;
    uint32_t m_autostartStep = 1;
    bool m_busy = false;
    bool m_transferRunning = false;
    int m_connectionState = 0;
    // The device the status lines speak of; only compared, never used.
    const CZelDevice* m_statusDevice = nullptr;
    int m_dataState = 0;
    bool m_lastWasWrite = false;
    bool m_parametersEqual = false;
    std::string m_lastErrorText;
    bool m_cancelRequested = false;
    uint32_t m_pollTick = 0;
    bool m_pollingEnabled = false;
    bool m_pollingAllowed = false;
};
