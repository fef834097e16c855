/*
 * Builds the main window's content and routes its commands: the device tree on the left, the Setup
 * group with the device grid and the status panel, and the Signals group with its grid and an
 * overlap warning. Buttons, the tree panel and the module commands reach the view through Qt
 * signals, while the grids report edits to the document's undo stack and send notifications.
 * Notifications are always queued, and those delivered while a transfer runs are held and replayed
 * once it finishes. A timer started at each initial update drives the status rules, the autostart
 * and the live feed. The grid column setups are defined once per run and registered with the
 * options, and the destructor withdraws them.
 */
#include "ZelConfigView.h"

#include "CcpZelCan.h"
#include "DlgCanMessage.h"
#include "DlgGridSetup.h"
#include "DlgNewHardware.h"
#include "DlgOptions.h"
#include "DlgService.h"
#include "DlgTaskList.h"
#include "FileCommands.h"
#include "FileTools.h"
#include "GridPrint.h"
#include "LiveFeed.h"
#include "PathDialog.h"
#include "PlatformDialogs.h"
#include "PlotWindow.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ViewPrompts.h"
#include "ZelConfigDoc.h"
#include "ZelDevices.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"
#include "ZelOverlaps.h"
#include "ZelStartup.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <numeric>

namespace {

constexpr double kPrintPointSize = 7.5;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CZelConfigView::CZelConfigView(CZelConfigDoc& document, const CZelDevices& models, CCcpZelCan& session,
                               QWidget* parent)
    : QWidget(parent),
      m_document(document),
      m_configuration(document.Configuration()),
      m_models(models),
      m_session(session),
      m_treePanel(new CDeviceTreePanel(m_configuration, models, this)),
      m_statusPanel(new CStatusPanel(this)),
      m_commands(new CModuleCommands(document, session, *m_statusPanel, this)),
      m_timer(new QTimer(this))
{
    // BuildForm must run first: it creates the grids that the help texts, the wiring and the live
    // feed use.
    BuildForm();
    AddHelpTexts();
    WirePanels();
    WireDocument();
    // The live feed needs the signals grid, which exists only after BuildForm.
    m_liveFeed = std::make_unique<CLiveFeed>(*m_signalsGrid, m_configuration);
    // The timer is only set up here; OnInitialUpdate starts it.
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &CZelConfigView::OnTimer);
}

CZelConfigView::~CZelConfigView()
{
    // The plot windows read the live samples: they go before them.
    qDeleteAll(findChildren<CPlotWindow*>(Qt::FindDirectChildrenOnly));
    // The options hold pointers to this view's setups; they are cleared before those members are
    // destroyed.
    if (m_gridSetupsDefined)
        ProgOptions().SetGridSetups(nullptr, nullptr, nullptr);
}

void CZelConfigView::WireDocument()
{
    CConfigUndo& undo = m_document.Undo();
    m_deviceGrid->SetUndo(&undo);
    m_signalsGrid->SetUndo(&undo);
    // Before the undo stack changes the device list, both grids are locked so they do not read
    // devices that are being replaced.
    connect(&undo, &CConfigUndo::DevicesAboutToChange, this, &CZelConfigView::LockGrids);
    connect(&undo, &CConfigUndo::Restored, this, [this] { UpdateViews(kAll); });
    // A refused edit keeps its editor open; the status bar says why.
    for (CGridModel* grid : {static_cast<CGridModel*>(m_deviceGrid), static_cast<CGridModel*>(m_signalsGrid)}) {
        connect(grid, &CGridModel::EditRefused, this, &CZelConfigView::StatusText);
        // Withdrawing a refusal clears the status bar by sending an empty text.
        connect(grid, &CGridModel::RefusalWithdrawn, this, [this] { Q_EMIT StatusText(QString()); });
    }
}

void CZelConfigView::BuildForm()
{
    BuildDeviceGrid();
    auto* setup = new QGroupBox(QStringLiteral("Setup"), this);
    auto* setupLayout = new QHBoxLayout(setup);
    setupLayout->addWidget(m_deviceGridView, 1);
    setupLayout->addWidget(m_statusPanel);
    // The Setup group keeps its height, and the Signals row (row 1 stretches) takes every extra
    // pixel.
    setup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    QTreeWidget* tree = m_treePanel->Tree();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    // The tree spans both rows in column 0.
    layout->addWidget(tree, 0, 0, 2, 1);
    layout->addWidget(setup, 0, 1);
    layout->addWidget(BuildSignalsGroup(), 1, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    // Tab and Shift+Tab go round the window's controls in reading order; the grids keep only
    // the arrow keys for their cells.
    QWidget* const order[] = {tree,
                              m_deviceGridView,
                              m_statusPanel->ConnectButton(),
                              m_statusPanel->ReadButton(),
                              m_statusPanel->WriteButton(),
                              m_statusPanel->CompareButton(),
                              m_signalsGridView};
    // Each pair links one control to the next, starting at the second entry; seven controls make
    // six links.
    for (std::size_t n = 1; n < std::size(order); ++n)
        setTabOrder(order[n - 1], order[n]);
}

void CZelConfigView::BuildDeviceGrid()
{
    m_deviceGrid = new CZelGridDevice(m_configuration, this);
    m_deviceGridView = new CGridView(this);
    m_deviceGridView->setModel(m_deviceGrid);
    m_deviceGridView->SetRowHeadingWidth(CZelGridDevice::kHeadingWidth);
    m_deviceGridView->horizontalHeader()->setDefaultSectionSize(CZelGridDevice::kDataWidth);
    m_deviceGridView->horizontalHeader()->setStretchLastSection(true);
    // Room for a channel name such as "Kvaser_Virtual_1_1" whatever the font makes of the headings.
    m_deviceGridView->SetMinimumDataWidth(m_deviceGridView->fontMetrics().horizontalAdvance(QStringLiteral("Kvaser_Virtual_1_1 "))
                                          + 2 * m_deviceGridView->fontMetrics().averageCharWidth());
    // No scroll bars: showEvent sets a fixed height that shows every row.
    m_deviceGridView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deviceGridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Grid notifications go through PostNotification, so they are queued and held during
    // transfers.
    connect(m_deviceGrid, &CGridModel::Notify, this, &CZelConfigView::PostNotification);
}

QWidget* CZelConfigView::BuildSignalsGroup()
{
    auto* signals = new QGroupBox(QStringLiteral("Signals"), this);
    m_signalsGrid = new CZelGridSignals(m_configuration, &m_signalsSetup, this);
    m_signalsGridView = new CGridView(signals);
    m_signalsGridView->setModel(m_signalsGrid);
    connect(m_signalsGrid, &CGridModel::Notify, this, &CZelConfigView::PostNotification);
    // A live plot requested from the grid's menu goes the same way as the menu command, through
    // OpenLivePlot.
    connect(m_signalsGrid, &CZelGridSignals::LivePlotRequested, this, &CZelConfigView::OpenLivePlot);
    auto* signalsLayout = new QVBoxLayout(signals);
    signalsLayout->setContentsMargins(4, 4, 4, 4);
    signalsLayout->addWidget(m_signalsGridView);
    // Five rows of signals whatever the window's size.
    constexpr int kRowsAtLeast = 5;
    // The minimum height is five full rows plus room for a horizontal scroll bar.
    m_signalsGridView->setMinimumHeight(m_signalsGridView->FullHeight(kRowsAtLeast)
                                        + m_signalsGridView->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    signalsLayout->addWidget(NewOverlapStatus(signals));
    return signals;
}

QLabel* CZelConfigView::NewOverlapStatus(QWidget* parent)
{
    // Under the grid, where the placement is edited: signals that share bits never decode.
    auto* status = new QLabel(parent);
    status->setObjectName(QStringLiteral("signalsStatus"));
    status->setWordWrap(true);
    status->setVisible(false);
    // The label is hidden whenever the text is empty, so it takes no room when no signals overlap
    // or no device is selected.
    const auto show = [this, status] {
        const CZelDevice* device = m_configuration.Selected();
        const QString text = device != nullptr ? QString::fromStdString(OverlapText(device->Signals())) : QString();
        status->setText(text);
        status->setVisible(!text.isEmpty());
    };
    // The label is the connection's context, so these updates end when the label is destroyed.
    connect(m_signalsGrid, &QAbstractItemModel::modelReset, status, show);
    connect(m_signalsGrid, &QAbstractItemModel::dataChanged, status, show);
    return status;
}

void CZelConfigView::AddHelpTexts()
{
    m_deviceGridView->setWhatsThis(QStringLiteral(
        "The active device: description, CAN channel, bit rate, byte order, data rate and bus load, and "
        "the CCP settings. F2 or Enter edits a cell; drop lists open on their first key."));
    m_signalsGridView->setWhatsThis(QStringLiteral(
        "The signals of the active device, one row each: switch them on, name them, place them on CAN "
        "identifiers. While connected, Result, State, Min and Max show the live values. The right mouse "
        "button offers copying, numbering and the live plot."));
}

// Who calls whom: the buttons and the tree reach the view's commands; the module commands and
// the status panel report back through signals the view re-emits or answers with a refresh.
void CZelConfigView::WirePanels()
{
    connect(m_statusPanel->ConnectButton(), &QPushButton::clicked, this, &CZelConfigView::OnConnect);
    connect(m_statusPanel->ReadButton(), &QPushButton::clicked, this, &CZelConfigView::OnRead);
    connect(m_statusPanel->WriteButton(), &QPushButton::clicked, this, &CZelConfigView::OnWrite);
    connect(m_statusPanel->CompareButton(), &QPushButton::clicked, this, &CZelConfigView::OnCompare);
    connect(m_statusPanel->CompareAction(), &QAction::triggered, this, &CZelConfigView::OnCompare);
    connect(m_statusPanel, &CStatusPanel::StatusText, this, &CZelConfigView::StatusText);

    connect(m_treePanel, &CDeviceTreePanel::DeviceSelected, this, &CZelConfigView::OnDeviceSelected);
    connect(m_treePanel, &CDeviceTreePanel::AddDeviceRequested, this, &CZelConfigView::OnAddHardwareDevice);
    connect(m_treePanel, &CDeviceTreePanel::DeleteCurrentRequested, this,
            &CZelConfigView::OnDeleteCurrentConfiguration);
    connect(m_treePanel, &CDeviceTreePanel::DeleteAllRequested, this, &CZelConfigView::OnDeleteAllConfigurations);

    connect(m_commands, &CModuleCommands::StatusText, this, &CZelConfigView::StatusText);
    connect(m_commands, &CModuleCommands::TransferStarted, this, &CZelConfigView::TransferStarted);
    connect(m_commands, &CModuleCommands::TransferProgress, this, &CZelConfigView::TransferProgress);
    connect(m_commands, &CModuleCommands::TransferFinished, this, &CZelConfigView::TransferFinished);
    connect(m_commands, &CModuleCommands::TransferFinished, this, &CZelConfigView::PostHeldNotifications);
    connect(m_commands, &CModuleCommands::ViewsOutdated, this, &CZelConfigView::OnViewsOutdated);
}

void CZelConfigView::OnInitialUpdate()
{
    // Runs at each new or opened document, so the tree and the status lines start over for it.
    m_treePanel->Reset();
    // The setups must be defined and loaded before the signals grid applies its columns.
    DefineGridSetups();
    m_signalsGrid->ApplyColumnSetup();
    // No device is given, so the status lines return to their not-connected texts.
    m_statusPanel->Clear(nullptr);
    // Polling is turned on before the timer whose ticks use it.
    m_commands->StartPolling();
    m_timer->start();
    m_statusPanel->ConnectButton()->setEnabled(true);
    UpdateViews(kAll);
    // The autostart is armed last, after the views show the new document; the timer's ticks then
    // run its steps.
    m_commands->ArmAutostart(ProgOptions().GetAutostart());
}

void CZelConfigView::DefineGridSetups()
{
    // Once per run: a later document keeps what the user changed in this session.
    if (m_gridSetupsDefined)
        return;
    DefineSignalsSetup(m_signalsSetup);
    DefineCanIdSetup(m_canIdSetup);
    DefineTaskListSetup(m_taskListSetup);
    CProgIniFile& options = ProgOptions();
    options.SetGridSetups(&m_signalsSetup, &m_canIdSetup, &m_taskListSetup);
    // The setups are registered first, then each loads its columns from the options file.
    for (CGridColumnSetup* setup : {&m_signalsSetup, &m_canIdSetup, &m_taskListSetup})
        setup->LoadColumns(options.GetOptionsFilePath());
    m_gridSetupsDefined = true;
}

void CZelConfigView::RefreshTree()
{
    m_treePanel->Refresh();
}

CLiveSignals& CZelConfigView::LiveSignals()
{
    return m_liveFeed->Signals();
}

void CZelConfigView::OnDeviceSelected()
{
    // The status lines forget a device that is no longer the selected one before the grids show
    // the new one.
    m_statusPanel->ForgetOtherDevice(m_configuration.Selected());
    RefreshGrids();
}

void CZelConfigView::RefreshGrids()
{
    m_deviceGrid->Rebuild();
    m_signalsGrid->Rebuild();
}

void CZelConfigView::showEvent(QShowEvent* event)
{
    // The device grid shows all its rows: its height is known once its font and header are.
    m_deviceGridView->setFixedHeight(m_deviceGridView->FullHeight(CZelGridDevice::kRowCount));
    QWidget::showEvent(event);
}

void CZelConfigView::UpdateViews(int mask)
{
    // Each bit of the mask refreshes one part; kAll is used wherever everything must follow the
    // configuration.
    if (mask & kTree)
        RefreshTree();
    if (mask & kDeviceGrid)
        m_deviceGrid->Rebuild();
    if (mask & kSignalsGrid)
        m_signalsGrid->Rebuild();
    if (mask & kDocumentViews)
        update();
}

void CZelConfigView::LockGrids()
{
    m_deviceGrid->Lock();
    m_signalsGrid->Lock();
}

void CZelConfigView::OnViewsOutdated(bool gridsToo)
{
    RefreshTree();
    // The tree is always refreshed; the grids only when the caller says their content changed.
    if (gridsToo)
        UpdateViews(kDeviceGrid | kSignalsGrid);
}

// The tick: the status rules, the autostart, then the live feed and the parameter check of the
// active device while no transfer holds its channel.
void CZelConfigView::OnTimer()
{
    // A tick that arrives while a transfer or another tick runs does nothing at all.
    if (m_busy || m_commands->TransferRunning())
        return;
    m_busy = true;
    // The status rules run before the selected device is read again below.
    m_statusPanel->ForgetOtherDevice(m_configuration.Selected());
    m_commands->RunAutostartStep();
    // The result of CountTick decides, further down, whether this tick also checks the parameters.
    const bool statusTick = m_commands->CountTick();
    CZelDevice* device = m_configuration.Selected();
    // The live feed, the lost-connection check and the parameter check run only with polling on, a
    // device selected and the session not reporting a connection.
    if (m_commands->PollingOn() && !m_session.IsConnected() && device != nullptr) {
        m_liveFeed->Tick(*device);
        m_statusPanel->ForgetLostConnection(*device);
        m_commands->CheckParametersEveryTenSeconds(statusTick);
    }
    // Cleared at the end of every tick that got past the guard, so the next one can run.
    m_busy = false;
}

void CZelConfigView::PostNotification(int code, int argument)
{
    // Notifications that arrive during a transfer may change the configuration or open a window:
    // they wait for its end.
    QMetaObject::invokeMethod(
        this,
        [this, code, argument] {
            // Whether to hold is decided when the queued call is delivered, not when it was
            // posted.
            if (m_commands->TransferRunning())
                m_heldNotifications.emplace_back(code, argument);
            else
                OnNotification(code, argument);
        },
        Qt::QueuedConnection);
}

void CZelConfigView::PostHeldNotifications()
{
    // The list is emptied before replay, so a notification held again lands in a fresh list; each
    // one is queued again in its original order.
    for (const auto& [code, argument] : std::exchange(m_heldNotifications, {}))
        PostNotification(code, argument);
}

void CZelConfigView::OnNotification(int code, int argument)
{
    switch (code) {
    case kRefreshDeviceGrid:
        m_deviceGrid->Rebuild();
        break;
    case kRefreshSignalsGrid:
        m_signalsGrid->Rebuild();
        break;
    case kUpdateAllViews:
        update();
        break;
    case kRenumber:
        m_configuration.Renumber();
        break;
    case kCommand:
        // Any other command argument is ignored.
        if (argument == kSelectUserFolderCommand)
            OnSelectUserFolder();
        else if (argument == kResetMinMaxCommand)
            OnResetMinMaxChannels();
        break;
    case kBaudrateChanged:
        // Only argument 1 brings the restart warning.
        if (argument == 1)
            ShowMessage("Attention! Restart ZEL Device after changing the CAN Baudrate ! (Power Off/On)");
        break;
    case kRefreshTree:
        RefreshTree();
        break;
    // Unknown codes are ignored.
    default:
        break;
    }
}

void CZelConfigView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click anywhere in the view opens the tree panel's menu at the mouse position.
    m_treePanel->OpenMenuAt(event->globalPos());
}

void CZelConfigView::OnAddHardwareDevice()
{
    const CHardwareChoice choice = CDlgNewHardware::Choose(m_models, this);
    // A model number of 0 means no model was chosen.
    if (!choice.confirmed || choice.modelNumber == 0)
        return;
    // A number with no model behind it adds nothing, but the views are still refreshed below.
    if (const CZelDevice* model = m_models.GetAt(choice.modelNumber)) {
        m_document.Undo().AddDevice(*model);
        // The new device is the one the user goes on with.
        m_configuration.Select(m_configuration.Count());
        ZEL_REPORT(0, "New User Configuration was added: " + model->Name());
    }
    UpdateViews(kAll);
}

void CZelConfigView::OnDeleteCurrentConfiguration()
{
    CZelDevice* device = m_configuration.Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    if (AskYesNo(Format("User Configuration: <%s> will be deleted. Sure ? ", device->Name().c_str()))) {
        // The name is copied before the removal, so the report does not read from the removed
        // device.
        const std::string name = device->Name();
        m_document.Undo().RemoveDevices({m_configuration.SelectedNumber()},
                                        QStringLiteral("Delete User Configuration"));
        ZEL_REPORT(0, "User Configuration: <" + name + "> was deleted");
    }
    UpdateViews(kAll);
}

void CZelConfigView::OnDeleteAllConfigurations()
{
    if (AskYesNo("All Configurations will be deleted. Sure ? ")) {
        // iota numbers the devices from 1. Example: three devices give {1, 2, 3}; an empty
        // configuration gives an empty list.
        std::vector<uint32_t> all(m_configuration.Count());
        std::iota(all.begin(), all.end(), 1U);
        m_document.Undo().RemoveDevices(all, QStringLiteral("Delete All User Configurations"));
        ZEL_REPORT(0, "All User Configurations were deleted");
    }
    UpdateViews(kAll);
}

void CZelConfigView::OnSelectUserFolder()
{
    CProgIniFile& options = ProgOptions();
    const std::optional<std::string> folder = PlatformDialogs().ChooseFolder(
        this, "Select User Folder...",
        "ZELConfig User Folder (Needs Write Access) -\nfor storing Program Options and User Configurations",
        CPathDialog::StartFolder(options.GetUserFolder()));
    // A cancelled dialog or a folder that does not exist leaves the options as they are.
    if (!folder || !FileExists(*folder))
        return;
    // The first run's start line had no log to go to: the new log begins with it.
    const bool firstLog = ReportLog().Path().empty();
    options.SetUserFolder(*folder);
    // The paths are built from the new folder before the start line is written to the new log.
    options.BuildPaths();
    if (firstLog)
        WriteStartLine();
    // The profile gets the folder too, so both stores agree.
    m_document.Profile().SetUserFolder(*folder);
}

void CZelConfigView::OnResetMinMaxChannels()
{
    CZelDevice* device = m_configuration.Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    device->Signals().ResetMinMax();
    // Only the shown values are refreshed; the grid keeps its rows.
    m_signalsGrid->RefreshValues();
}

void CZelConfigView::OnSetupSignalsList()
{
    // The dialog gets the widths the columns have on screen; only a result of 1 applies the edited
    // setup.
    if (CDlgGridSetup::Edit(m_signalsSetup, QStringLiteral("Grid Signals"), this,
                            m_signalsGrid->ShownWidths(*m_signalsGridView->horizontalHeader()))
        == 1)
        m_signalsGrid->ApplyColumnSetup();
}

void CZelConfigView::OnSetupCanIdList()
{
    CDlgGridSetup::Edit(m_canIdSetup, QStringLiteral("Grid CAN-ID"), this);
}

void CZelConfigView::OnSetupTaskList()
{
    CDlgGridSetup::Edit(m_taskListSetup, QStringLiteral("Grid Tasklist"), this);
}

void CZelConfigView::OnTaskList()
{
    CZelDevice* device = m_configuration.Selected();
    // Without a selected device this returns without a message.
    if (device == nullptr)
        return;
    CDlgTaskList dialog(device, &m_canIdSetup, &m_taskListSetup, this);
    dialog.exec();
}

void CZelConfigView::OnLivePlot()
{
    CZelDevice* device = m_configuration.Selected();
    if (device == nullptr)
        return;
    std::vector<uint32_t> numbers;
    // Signal numbers start at 1. Example: signals 1 and 3 switched on give {1, 3}; none switched
    // on leads to the message in OpenLivePlot.
    for (uint32_t n = 1; n <= device->Signals().Count(); ++n) {
        if (device->Signals().GetAt(n)->On() != 0)
            numbers.push_back(n);
    }
    OpenLivePlot(numbers);
}

CPlotWindow* CZelConfigView::OpenLivePlot(const std::vector<uint32_t>& signalNumbers)
{
    CZelDevice* device = m_configuration.Selected();
    std::vector<PlotSignal> plotted;
    for (uint32_t number : signalNumbers) {
        // Numbers that match no signal, or any number while no device is selected, are skipped.
        const CZelSignal* signal = device != nullptr ? device->Signals().GetAt(number) : nullptr;
        if (signal != nullptr)
            plotted.push_back({number, QString::fromStdString(signal->Name()), QString::fromStdString(signal->Unit()),
                               signal->From(), signal->To(), {}});
    }
    if (plotted.empty()) {
        Platform().prompt->Show("No channel to plot: switch channels on or mark their rows", PromptButtons::Ok,
                                PromptIcon::Information);
        return nullptr;
    }
    // device is not null here: a missing device leaves the list empty and returns above. The
    // window is the view's child, so the destructor deletes it before the live samples go.
    auto* window = new CPlotWindow(LiveSignals(), QString::fromStdString(device->Name()), std::move(plotted), this);
    window->show();
    return window;
}

void CZelConfigView::OnAutoNumerateCanIds()
{
    // The menu's promise ("Opens a dialog to enumerate the CAN-IDs"): the grid's numbering of all channels.
    if (m_configuration.Selected() == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    m_signalsGrid->CellsCommand(CZelGridSignals::kNumberCanIdsAll, {}, {});
}

void CZelConfigView::OnProgramOptions()
{
    if (CDlgOptions::Edit(this))
        UpdateViews(kSignalsGrid);
}

void CZelConfigView::OnDeviceService()
{
    if (m_configuration.Selected() == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    // The dialog's module work is handed to the module commands' RunInTransfer.
    const auto runTransfer = [this](const std::function<void()>& transfer) { m_commands->RunInTransfer(transfer); };
    CDlgService(m_configuration.Ccp().ServiceBlock(), m_session, this, runTransfer).exec();
    // The service dialog may change the configuration, so every view is refreshed after it closes.
    UpdateViews(kAll);
}

void CZelConfigView::OnSendCanMessage()
{
    CDlgCanMessage(m_session, this).exec();
}

void CZelConfigView::OnWriteDbcFile()
{
    CZelDevice* device = m_configuration.Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    const std::optional<std::string> path = PlatformDialogs().SaveFile(
        this, "Write CAN DBC File...", ProgOptions().GetUserFolder(), "Dbc Files (*.dbc);;all files (*)", "dbc");
    if (!path)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The module station address from the CCP settings goes into the file along with the device's
    // signals.
    const int written = device->ExportDbc(*path, m_configuration.Ccp().ModuleStationAddress());
    // The wait cursor is restored before any message, so the box does not show a busy cursor.
    QApplication::restoreOverrideCursor();
    // A file that was not written must not look written.
    if (written != 0)
        ShowMessage("Error writing the CAN DBC file <" + *path + ">");
}

void CZelConfigView::OnShowReportFile()
{
    ShowReportFile();
}

void CZelConfigView::OnDeleteReportFile()
{
    DeleteReportFile();
}

void CZelConfigView::OnShowPdfManual()
{
    ShowManual(m_manualPath);
}

void CZelConfigView::OnPrint()
{
    const CZelDevice* device = m_configuration.Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    QPrinter printer;
    // The grids are wide: across the page unless the user chooses otherwise.
    printer.setPageOrientation(QPageLayout::Landscape);
    // A cancelled printer setup prints nothing.
    if (!PlatformDialogs().SetUpPrinter(this, printer))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString heading = Text(device->Name() + " - " + device->Desc());
    QTextDocument document;
    // Cells wrap between words only, so no word or number is split; a small type lets the
    // columns take the width of their contents.
    QTextOption wrapping = document.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
    QFont font = document.defaultFont();
    font.setPointSizeF(kPrintPointSize);
    document.setDefaultFont(font);
    // The HTML is built from PrintedGrids under the device's name and description heading, then
    // printed with the small font and word wrapping set above.
    document.setHtml(PrintedGridsHtml(heading, PrintedGrids()));
    document.print(&printer);
    QApplication::restoreOverrideCursor();
}

QList<PrintedGrid> CZelConfigView::PrintedGrids() const
{
    // The order here is the order on paper: the device grid first, then the signals.
    return {{QStringLiteral("Device"), m_deviceGrid}, {QStringLiteral("Signals"), m_signalsGrid}};
}
