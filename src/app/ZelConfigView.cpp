#include "ZelConfigView.h"

#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "DlgCanMessage.h"
#include "DlgCompare.h"
#include "DlgGridSetup.h"
#include "DlgNewHardware.h"
#include "DlgOptions.h"
#include "DlgService.h"
#include "DlgTaskList.h"
#include "FileTools.h"
#include "GridPrint.h"
#include "LiveSignals.h"
#include "PathDialog.h"
#include "PlatformDialogs.h"
#include "PlotWindow.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "ZelConfigDoc.h"
#include "ZelDevices.h"
#include "ZelGridDevice.h"
#include "ZelGridSignals.h"
#include "ZelStartup.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QSet>
#include <QVBoxLayout>
#include <QPrinter>
#include <QTextDocument>

#include <filesystem>
#include <functional>
#include <numeric>

namespace {

enum TreeKind : uint32_t { kUserConfigurations = 1, kInterfaces = 2, kModels = 3, kConnectInfo = 4, kHardwareInfo = 5 };

constexpr int kTagRole = Qt::UserRole;
constexpr uint32_t kDeviceIndex = 1;

constexpr uint32_t TagOf(uint32_t kind, uint32_t index = 0, uint32_t number = 0)
{
    return kind * 65536 + index * 256 + number;
}
constexpr uint32_t KindOf(uint32_t tag) { return (tag / 65536) % 256; }
constexpr uint32_t IndexOf(uint32_t tag) { return (tag / 256) % 256; }
constexpr uint32_t NumberOf(uint32_t tag) { return tag % 256; }

uint32_t TagOfItem(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, kTagRole).toUInt() : 0;
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

void ShowMessage(const std::string& text)
{
    Platform().prompt->Show(text, PromptButtons::Ok, PromptIcon::Warning);
}

bool AskYesNo(const std::string& text)
{
    return Platform().prompt->Show(text, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
}

constexpr const char* kTransferControl = "zelTransferControl";

// Keeps every user input away from the window while a transfer runs; a message box that the
// transfer itself opens still takes its answer, and Escape or a transfer control stops it.
class CInputBlocker : public QObject {
public:
    explicit CInputBlocker(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!object->isWidgetType() || !IsInput(event->type()))
            return false;
        const QWidget* modal = QApplication::activeModalWidget();
        const auto* widget = static_cast<const QWidget*>(object);
        if (modal != nullptr)
            return !(modal == widget || modal->isAncestorOf(widget));
        if (widget->property(kTransferControl).toBool())
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_cancel();
        return true;
    }

private:
    std::function<void()> m_cancel;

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

// The view's tree as the core's tree sink: items are the tree's own, tags their data.
class CZelConfigView::CTreeSink : public ITreeSink {
public:
    static TreeItem Handle(QTreeWidgetItem* item) { return reinterpret_cast<TreeItem>(item); }

    TreeItem Insert(TreeItem parent, const std::string& text, uint32_t data) override
    {
        auto* item = new QTreeWidgetItem(reinterpret_cast<QTreeWidgetItem*>(parent), QStringList{Text(text)});
        item->setData(0, kTagRole, data);
        return Handle(item);
    }
    uint32_t Data(TreeItem item) const override { return TagOfItem(reinterpret_cast<QTreeWidgetItem*>(item)); }
};

// One blocking transfer: wait cursor, no user input, record progress that repaints the window.
class CZelConfigView::CTransferScope {
public:
    explicit CTransferScope(CZelConfigView& view) : m_view(view), m_blocker([&view] { view.CancelTransfer(); })
    {
        m_view.m_transferRunning = true;
        m_view.m_cancelRequested = false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(&m_blocker);
        CcpSession().SetRecordProgress([&view](uint32_t done, uint32_t total) {
            Q_EMIT view.TransferProgress(done, total);
            QCoreApplication::processEvents();
        });
        // A slow module takes tens of milliseconds per reply: the window repaints between them.
        m_sinceRepaint.start();
        CcpSession().SetExchangeCheck([this] {
            if (m_sinceRepaint.elapsed() >= kRepaintMs) {
                QCoreApplication::processEvents();
                m_sinceRepaint.restart();
            }
            return !m_view.m_cancelRequested;
        });
        Q_EMIT m_view.TransferStarted();
        QCoreApplication::processEvents();
    }
    ~CTransferScope()
    {
        CcpSession().SetRecordProgress({});
        CcpSession().SetExchangeCheck({});
        qApp->removeEventFilter(&m_blocker);
        QApplication::restoreOverrideCursor();
        m_view.m_transferRunning = false;
        Q_EMIT m_view.TransferFinished();
    }
    CTransferScope(const CTransferScope&) = delete;
    CTransferScope& operator=(const CTransferScope&) = delete;

private:
    CZelConfigView& m_view;
    CInputBlocker m_blocker;
    QElapsedTimer m_sinceRepaint;
};

CZelConfigView::CZelConfigView(QWidget* parent)
    : QWidget(parent), m_live(std::make_unique<CLiveSignals>()), m_treeSink(std::make_unique<CTreeSink>()),
      m_timer(new QTimer(this))
{
    BuildForm();
    AddHelpTexts();
    BuildTreeMenu();
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &CZelConfigView::OnTimer);
}

CZelConfigView::~CZelConfigView()
{
    // The plot windows read the live samples: they go before them.
    qDeleteAll(findChildren<CPlotWindow*>(Qt::FindDirectChildrenOnly));
    if (m_gridSetupsDefined)
        ProgOptions().SetGridSetups(nullptr, nullptr, nullptr);
}

void CZelConfigView::SetDocument(CZelConfigDoc* document)
{
    m_document = document;
    CConfigUndo& undo = document->Undo();
    m_deviceGrid->SetUndo(&undo);
    m_signalsGrid->SetUndo(&undo);
    connect(&undo, &CConfigUndo::DevicesAboutToChange, this, &CZelConfigView::LockGrids);
    connect(&undo, &CConfigUndo::Restored, this, [this] { UpdateViews(kAll); });
    // A refused edit keeps its editor open; the status bar says why.
    for (CGridModel* grid : {static_cast<CGridModel*>(m_deviceGrid), static_cast<CGridModel*>(m_signalsGrid)})
        connect(grid, &CGridModel::EditRefused, this, &CZelConfigView::StatusText);
}

void CZelConfigView::BuildForm()
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setFixedWidth(260);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CZelConfigView::OnTreeSelectionChanged);

    m_deviceGrid = new CZelGridDevice(this);
    m_deviceGridView = new CGridView(this);
    m_deviceGridView->setModel(m_deviceGrid);
    m_deviceGridView->SetRowHeadingWidth(CZelGridDevice::kHeadingWidth);
    m_deviceGridView->horizontalHeader()->setDefaultSectionSize(CZelGridDevice::kDataWidth);
    m_deviceGridView->horizontalHeader()->setStretchLastSection(true);
    m_deviceGridView->setMinimumWidth(CZelGridDevice::kHeadingWidth + CZelGridDevice::kDataWidth);
    m_deviceGridView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deviceGridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_deviceGrid, &CGridModel::Notify, this, &CZelConfigView::PostNotification);

    auto* setup = new QGroupBox(QStringLiteral("Setup"), this);
    auto* setupLayout = new QHBoxLayout(setup);
    setupLayout->addWidget(m_deviceGridView, 1);
    setupLayout->addWidget(BuildStatusColumn());
    setup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* signals = new QGroupBox(QStringLiteral("Signals"), this);
    m_signalsGrid = new CZelGridSignals(&m_signalsSetup, this);
    m_signalsGridView = new CGridView(signals);
    m_signalsGridView->setModel(m_signalsGrid);
    connect(m_signalsGrid, &CGridModel::Notify, this, &CZelConfigView::PostNotification);
    connect(m_signalsGrid, &CZelGridSignals::LivePlotRequested, this, &CZelConfigView::OpenLivePlot);
    auto* signalsLayout = new QVBoxLayout(signals);
    signalsLayout->setContentsMargins(4, 4, 4, 4);
    signalsLayout->addWidget(m_signalsGridView);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_tree, 0, 0, 2, 1);
    layout->addWidget(setup, 0, 1);
    layout->addWidget(signals, 1, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    // Tab and Shift+Tab go round the window's controls in reading order; the grids keep only
    // the arrow keys for their cells.
    QWidget* const order[] = {m_tree, m_deviceGridView, m_connect, m_read, m_write, m_compare, m_signalsGridView};
    for (std::size_t n = 1; n < std::size(order); ++n)
        setTabOrder(order[n - 1], order[n]);
}

QWidget* CZelConfigView::BuildStatusColumn()
{
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto statusLine = [column] {
        auto* line = new QLineEdit(column);
        line->setReadOnly(true);
        line->setFocusPolicy(Qt::NoFocus);
        line->setMinimumWidth(230);
        return line;
    };
    m_connect = new QPushButton(QStringLiteral("&Connect"), column);
    m_connect->setMinimumHeight(34);
    m_connectionLine = statusLine();
    m_parameterLine = statusLine();
    m_read = new QPushButton(QStringLiteral("&Read"), column);
    m_write = new QPushButton(QStringLiteral("&Write"), column);
    m_dataLine = statusLine();
    m_moduleLabel = new QLabel(QStringLiteral("Receive Data..."), column);
    auto* transfers = new QHBoxLayout;
    transfers->addWidget(m_read);
    transfers->addWidget(m_write);
    layout->addWidget(m_connect);
    layout->addWidget(m_connectionLine);
    layout->addLayout(BuildParameterRow(column));
    layout->addSpacing(8);
    layout->addLayout(transfers);
    layout->addWidget(m_dataLine);
    layout->addWidget(m_moduleLabel);
    layout->addStretch(1);
    connect(m_connect, &QPushButton::clicked, this, &CZelConfigView::OnConnect);
    connect(m_read, &QPushButton::clicked, this, &CZelConfigView::OnRead);
    connect(m_write, &QPushButton::clicked, this, &CZelConfigView::OnWrite);
    return column;
}

// The parameter status with the way to find out what lies behind it.
QLayout* CZelConfigView::BuildParameterRow(QWidget* column)
{
    const QString compareTip = QStringLiteral("Show what differs between the configuration and the module");
    m_compare = new QPushButton(QStringLiteral("Co&mpare..."), column);
    m_compare->setToolTip(compareTip);
    m_compareAction = new QAction(QStringLiteral("Compare with &Module"), this);
    m_compareAction->setStatusTip(compareTip);
    connect(m_compare, &QPushButton::clicked, this, &CZelConfigView::OnCompare);
    connect(m_compareAction, &QAction::triggered, this, &CZelConfigView::OnCompare);
    auto* row = new QHBoxLayout;
    row->addWidget(m_parameterLine, 1);
    row->addWidget(m_compare);
    return row;
}

void CZelConfigView::AddHelpTexts()
{
    m_tree->setWhatsThis(QStringLiteral(
        "The user configurations, the CAN interfaces, the hardware models and what the connected module "
        "reported. Click a device under User Configurations to make it the active device; the right mouse "
        "button adds or deletes devices."));
    m_deviceGridView->setWhatsThis(QStringLiteral(
        "The active device: description, CAN channel, bit rate, byte order, data rate and bus load, and "
        "the CCP settings. F2 or Enter edits a cell; drop lists open on their first key."));
    m_signalsGridView->setWhatsThis(QStringLiteral(
        "The signals of the active device, one row each: switch them on, name them, place them on CAN "
        "identifiers. While connected, Result, State, Min and Max show the live values. The right mouse "
        "button offers copying, numbering and the live plot."));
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

void CZelConfigView::BuildTreeMenu()
{
    m_treeMenu = new QMenu(QStringLiteral("tree"), this);
    const auto add = [this](const QString& text, const QString& prompt, void (CZelConfigView::*handler)()) {
        QAction* action = m_treeMenu->addAction(text, this, handler);
        action->setStatusTip(prompt);
    };
    add(QStringLiteral("&Add Hardware Device"), QStringLiteral("Add new entry at end of list"),
        &CZelConfigView::OnAddHardwareDevice);
    add(QStringLiteral("Aktuelle Benutzer-Konfiguration &löschen"), QStringLiteral("Remove active entry from list"),
        &CZelConfigView::OnDeleteCurrentConfiguration);
    add(QStringLiteral("Alle Benutzer-&Konfigurationen löschen"), QStringLiteral("Remove all entries from list"),
        &CZelConfigView::OnDeleteAllConfigurations);
}

void CZelConfigView::OnInitialUpdate()
{
    m_tree->clear();
    InsertRoots();
    DefineGridSetups();
    m_signalsGrid->ApplyColumnSetup();
    ClearStatus(nullptr);
    m_pollTick = 0;
    m_timer->start();
    m_pollingEnabled = true;
    m_pollingAllowed = true;
    m_connect->setEnabled(true);
    UpdateViews(kAll);
    m_autostartTick = 0;
    m_autostartStep = 1;
    if (ProgOptions().GetAutostart())
        m_autostartActive = true;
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
    for (CGridColumnSetup* setup : {&m_signalsSetup, &m_canIdSetup, &m_taskListSetup})
        setup->LoadColumns(options.GetOptionsFilePath());
    m_gridSetupsDefined = true;
}

void CZelConfigView::InsertRoots()
{
    const std::pair<TreeKind, const char*> roots[] = {
        {kUserConfigurations, "User Configurations"}, {kInterfaces, "CAN Interface List"},
        {kModels, "ZEL Devices List"},                {kHardwareInfo, "ZEL Hardware Info"},
        {kConnectInfo, "ZEL Connect Info"},
    };
    for (const auto& [kind, text] : roots) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList{QString::fromUtf8(text)});
        item->setData(0, kTagRole, TagOf(kind));
        m_roots[kind - 1] = item;
    }
}

void CZelConfigView::RefreshTree()
{
    if (m_roots[0] == nullptr)
        return;
    const QSignalBlocker blocker(m_tree);
    const QSet<QStringList> expanded = ExpandedBranches();
    for (QTreeWidgetItem* root : m_roots)
        qDeleteAll(root->takeChildren());
    const auto handle = [](TreeKind kind, QTreeWidgetItem* const* roots) { return CTreeSink::Handle(roots[kind - 1]); };
    UserConfiguration().FillSummary(m_treeSink.get(), handle(kUserConfigurations, m_roots));
    HardwareModels().FillSummary(m_treeSink.get(), handle(kModels, m_roots));
    CanList().FillInterfaceList(m_treeSink.get(), handle(kInterfaces, m_roots));
    FillInfoLines(m_roots[kHardwareInfo - 1], HardwareInfoLines(CcpSettings().ServiceBlock()));
    if (UserConfiguration().Selected() != nullptr)
        FillInfoLines(m_roots[kConnectInfo - 1], ConnectInfoLines(CcpSettings()));
    m_roots[kUserConfigurations - 1]->setExpanded(true);
    m_roots[kConnectInfo - 1]->setExpanded(true);
    ExpandBranches(expanded);
    SelectTreeItemOfActiveDevice();
}

QStringList CZelConfigView::BranchPath(const QTreeWidgetItem* item)
{
    QStringList path;
    for (; item != nullptr; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

QSet<QStringList> CZelConfigView::ExpandedBranches() const
{
    QSet<QStringList> expanded;
    for (QTreeWidgetItemIterator item(m_tree); *item != nullptr; ++item) {
        if ((*item)->isExpanded() && (*item)->childCount() > 0)
            expanded.insert(BranchPath(*item));
    }
    return expanded;
}

void CZelConfigView::ExpandBranches(const QSet<QStringList>& expanded)
{
    // Items are named by their texts from the root down: a refilled branch finds its old state.
    for (QTreeWidgetItemIterator item(m_tree); *item != nullptr; ++item) {
        if (expanded.contains(BranchPath(*item)))
            (*item)->setExpanded(true);
    }
}

void CZelConfigView::FillInfoLines(QTreeWidgetItem* root, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        m_treeSink->Insert(CTreeSink::Handle(root), line, TagOfItem(root));
}

void CZelConfigView::SelectTreeItemOfActiveDevice()
{
    // The active device keeps its item selected; without one the first device becomes active.
    QTreeWidgetItem* users = m_roots[kUserConfigurations - 1];
    QTreeWidgetItem* item = users->childCount() > 0 ? users->child(0) : users;
    const uint32_t selected = UserConfiguration().SelectedNumber();
    for (int n = 0; n < users->childCount(); ++n) {
        if (NumberOf(TagOfItem(users->child(n))) == selected)
            item = users->child(n);
    }
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    OnTreeSelectionChanged();
}

void CZelConfigView::OnTreeSelectionChanged()
{
    const uint32_t tag = TagOfItem(m_tree->currentItem());
    if (KindOf(tag) != kUserConfigurations || IndexOf(tag) != kDeviceIndex)
        return;
    UserConfiguration().Select(NumberOf(tag));
    ForgetStatusOfOtherDevice();
    RefreshGrids();
}

void CZelConfigView::RefreshGrids()
{
    m_deviceGrid->Rebuild();
    m_signalsGrid->Rebuild();
    FitDefaultSignalsColumns();
}

void CZelConfigView::FitDefaultSignalsColumns()
{
    // Once, with signals to measure: a column at the program's default width has not been sized
    // by the user and takes the width of its contents, so that the live values up to "Max" are
    // in sight on a common screen. The widths are kept for later runs like dragged ones.
    if (m_signalsColumnsFitted || m_signalsGrid->rowCount() == 0)
        return;
    m_signalsColumnsFitted = true;
    CGridColumnSetup defaults;
    DefineSignalsSetup(defaults);
    const QString liveSample = QStringLiteral("-00000.%1").arg(QString(int(ProgOptions().GetDecPlaces()), '0'));
    for (int column = 0; column < m_signalsGrid->columnCount(); ++column) {
        const uint32_t id = m_signalsSetup.IdAt(column);
        const int own = m_signalsSetup.Find(id);
        const int standard = defaults.Find(id);
        if (own <= 0 || standard <= 0 || m_signalsSetup.Column(own - 1).width != defaults.Column(standard - 1).width)
            continue;
        const bool live = id == SignalColumn::kResult || id == SignalColumn::kMin || id == SignalColumn::kMax;
        m_signalsGridView->FitColumn(column, live ? liveSample : QString());
    }
}

void CZelConfigView::showEvent(QShowEvent* event)
{
    // The device grid shows all its rows: its height is known once its font and header are.
    m_deviceGridView->setFixedHeight(m_deviceGridView->FullHeight(CZelGridDevice::kRowCount));
    QWidget::showEvent(event);
}

void CZelConfigView::UpdateViews(int mask)
{
    if (mask & kTree)
        RefreshTree();
    if (mask & kDeviceGrid)
        m_deviceGrid->Rebuild();
    if (mask & kSignalsGrid) {
        m_signalsGrid->Rebuild();
        FitDefaultSignalsColumns();
    }
    if (mask & kDocumentViews)
        update();
}

void CZelConfigView::LockGrids()
{
    m_deviceGrid->Lock();
    m_signalsGrid->Lock();
}

void CZelConfigView::UpdateStatus()
{
    m_read->setEnabled(false);
    m_write->setEnabled(false);
    m_compare->setEnabled(false);
    m_compareAction->setEnabled(false);
    QString parameter = QStringLiteral("--");
    QString connection = QStringLiteral("No Conection");
    QString data;
    if (m_connectionState == 1) {
        connection = QStringLiteral("Connection OK");
        m_read->setEnabled(true);
        m_write->setEnabled(true);
        m_compare->setEnabled(true);
        m_compareAction->setEnabled(true);
        parameter = m_parametersEqual ? QStringLiteral("Parameter OK") : QStringLiteral("Parameters are Different");
    } else if (m_connectionState != 0) {
        connection = QStringLiteral("CCP Connection Error");
        Q_EMIT StatusText(Text(m_lastErrorText));
    }
    m_connectionLine->setText(connection);
    m_parameterLine->setText(parameter);
    m_moduleLabel->setText(QStringLiteral("--"));
    if (m_dataState == 1) {
        data = m_lastWasWrite ? QStringLiteral("Daten Writing OK") : QStringLiteral("Data Reading OK");
    } else if (m_dataState != 0) {
        data = (m_lastWasWrite ? QStringLiteral("Error! Data Write %1") : QStringLiteral("Error! Data Read %1"))
                   .arg(m_dataState);
        Q_EMIT StatusText(Text(m_lastErrorText));
    }
    m_dataLine->setText(data);
}

void CZelConfigView::ForgetStatusOfOtherDevice()
{
    const CZelDevice* device = UserConfiguration().Selected();
    const bool channelLost = m_connectionState == 1 && (device == nullptr || device->Channel() == nullptr);
    if (device != m_statusDevice || channelLost)
        ClearStatus(device);
}

void CZelConfigView::ClearStatus(const CZelDevice* device)
{
    m_statusDevice = device;
    m_connectionState = 0;
    m_dataState = 0;
    m_parametersEqual = false;
    m_lastErrorText.clear();
    UpdateStatus();
}

void CZelConfigView::ForgetLostConnection(const CZelDevice& device)
{
    const std::string lost = device.LostChannelText();
    if (m_connectionState != 1 || lost.empty())
        return;
    ClearStatus(&device);
    Q_EMIT StatusText(Text(lost));
}

QString CZelConfigView::ConnectionText() const { return m_connectionLine->text(); }
QString CZelConfigView::ParameterText() const { return m_parameterLine->text(); }
QString CZelConfigView::DataText() const { return m_dataLine->text(); }
QString CZelConfigView::ModuleText() const { return m_moduleLabel->text(); }

void CZelConfigView::OnConnect()
{
    CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr)
        return;
    m_pollingEnabled = false;
    m_statusDevice = device;
    Q_EMIT StatusText(QStringLiteral("Connecting..."));
    {
        CTransferScope transfer(*this);
        m_connectionState = device->Connect();
    }
    if (m_connectionState >= 0)
        Q_EMIT StatusText(QStringLiteral("Ready"));
    if (m_connectionState >= 0) {
        m_parametersEqual = device->ParametersEqual();
        m_pollingEnabled = true;
    } else {
        m_lastErrorText = "Connection Failure: \n\n" + device->Text();
        ShowMessage(m_lastErrorText);
        m_parametersEqual = false;
    }
    UpdateStatus();
    RefreshTree();
}

void CZelConfigView::OnRead()
{
    CZelDevices& configuration = UserConfiguration();
    if (configuration.ConfigurationChanged() != 0) {
        const PromptAnswer answer = Platform().prompt->Show("Configuration was changed! Save ?",
                                                            PromptButtons::YesNoCancel, PromptIcon::Question);
        if (answer == PromptAnswer::Cancel)
            return;
        if (answer == PromptAnswer::Yes && m_document != nullptr && !m_document->SaveForQuestion())
            return;
    }
    if (CZelDevice* device = configuration.Selected())
        TransferData(*device, false);
}

void CZelConfigView::OnWrite()
{
    if (CZelDevice* device = UserConfiguration().Selected())
        TransferData(*device, true);
}

void CZelConfigView::TransferData(CZelDevice& device, bool write)
{
    m_pollingEnabled = false;
    m_lastWasWrite = write;
    {
        CTransferScope transfer(*this);
        if (write) {
            m_dataState = device.WriteModule();
        } else {
            // A read replaces the configuration: undo brings back what was there before it.
            m_document->Undo().Edit([this, &device] {
                m_dataState = device.ReadModule();
                return QStringLiteral("Read from Module");
            });
        }
    }
    if (m_dataState < 0)
        m_lastErrorText = device.Text();
    // Both read the module's checksum again afterwards, a failed Write too where the module still answers.
    m_parametersEqual = device.ParametersEqual();
    if (m_dataState < 0 && CcpSession().Cancelled())
        TellCancelled(write);
    UserConfiguration().Renumber();
    UpdateStatus();
    RefreshTree();
    UpdateViews(kDeviceGrid | kSignalsGrid);
    m_pollingEnabled = true;
}

void CZelConfigView::OnCompare()
{
    CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr)
        return;
    std::vector<ZelDifference> differences;
    const bool polling = m_pollingEnabled;
    m_pollingEnabled = false;
    int compared = 0;
    {
        CTransferScope transfer(*this);
        compared = device->CompareWithModule(differences);
    }
    m_pollingEnabled = polling;
    if (compared < 0) {
        Q_EMIT StatusText(Text(device->Text()));
        return;
    }
    CDlgCompare dialog(std::move(differences), window());
    const int choice = dialog.exec();
    if (choice == CDlgCompare::kReadFromModule)
        OnRead();
    else if (choice == CDlgCompare::kWriteToModule)
        OnWrite();
}

void CZelConfigView::CancelTransfer()
{
    if (m_transferRunning)
        m_cancelRequested = true;
}

void CZelConfigView::AllowDuringTransfer(QWidget* control)
{
    control->setProperty(kTransferControl, true);
}

void CZelConfigView::TellCancelled(bool write)
{
    if (!write) {
        ShowMessage("Read cancelled - the configuration is unchanged.");
        return;
    }
    // What the module stored up to the stop is unknown: the comparison must not claim equality.
    m_parametersEqual = false;
    ShowMessage("Write cancelled - the module may hold a partial configuration. Write again before using it.");
}

void CZelConfigView::OnTimer()
{
    // A tick that arrives while a transfer or another tick runs does nothing at all.
    if (m_busy || m_transferRunning)
        return;
    m_busy = true;
    ForgetStatusOfOtherDevice();
    if (m_autostartActive)
        RunAutostartStep();
    m_pollTick = (m_pollTick + 1) % kTicksPerStatusCheck;
    const bool statusTick = m_pollTick == 0;
    CZelDevice* device = UserConfiguration().Selected();
    if (m_pollingAllowed && m_pollingEnabled && !CcpSession().IsConnected() && device != nullptr) {
        m_live->Follow(device);
        if (device->Receive() == 1)
            m_signalsGrid->RefreshValues();
        ForgetLostConnection(*device);
        CheckParametersEveryTenSeconds(statusTick);
    }
    m_busy = false;
}

void CZelConfigView::RunAutostartStep()
{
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
        OnConnect();
        m_autostartStep = 3;
        // A Read after a failed Connect could only fail again with a second box.
        if (m_connectionState < 0)
            m_autostartStep = 0;
        break;
    case 4:
        OnRead();
        m_autostartStep = 5;
        break;
    default:
        m_autostartTick = 0;
        m_autostartStep = 0;
        m_autostartActive = false;
        break;
    }
}

void CZelConfigView::CheckParametersEveryTenSeconds(bool statusTick)
{
    if (!statusTick)
        return;
    CZelDevice* device = UserConfiguration().Selected();
    if (device->IsModified()) {
        device->ComputeConfigurationChecksum();
        device->CompareChecksums();
        m_parametersEqual = device->ParametersEqual();
    }
    UpdateStatus();
}

void CZelConfigView::PostNotification(int code, int argument)
{
    QMetaObject::invokeMethod(this, [this, code, argument] { OnNotification(code, argument); }, Qt::QueuedConnection);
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
        UserConfiguration().Renumber();
        break;
    case kCommand:
        if (argument == kSelectUserFolderCommand)
            OnSelectUserFolder();
        else if (argument == kResetMinMaxCommand)
            OnResetMinMaxChannels();
        break;
    case kBaudrateChanged:
        if (argument == 1)
            ShowMessage("Attention! Restart ZEL Device after changing the CAN Baudrate ! (Power Off/On)");
        break;
    case kRefreshTree:
        RefreshTree();
        break;
    default:
        break;
    }
}

void CZelConfigView::contextMenuEvent(QContextMenuEvent* event)
{
    const QRect tree(m_tree->mapToGlobal(QPoint(0, 0)), m_tree->size());
    const QPoint at = event->globalPos();
    if (at.x() < tree.right() && at.y() < tree.bottom())
        m_treeMenu->exec(at);
}

void CZelConfigView::OnAddHardwareDevice()
{
    const CHardwareChoice choice = CDlgNewHardware::Choose(HardwareModels(), this);
    if (!choice.confirmed || choice.modelNumber == 0)
        return;
    if (const CZelDevice* model = HardwareModels().GetAt(choice.modelNumber)) {
        m_document->Undo().AddDevice(*model);
        ZEL_REPORT(0, "New User Configuration was added: " + model->Name());
    }
    UpdateViews(kAll);
}

void CZelConfigView::OnDeleteCurrentConfiguration()
{
    CZelDevices& configuration = UserConfiguration();
    CZelDevice* device = configuration.Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    if (AskYesNo(Format("User Configuration: <%s> will be deleted. Sure ? ", device->Name().c_str()))) {
        const std::string name = device->Name();
        m_document->Undo().RemoveDevices({configuration.SelectedNumber()}, QStringLiteral("Delete User Configuration"));
        ZEL_REPORT(0, "User Configuration: <" + name + "> was deleted");
    }
    UpdateViews(kAll);
}

void CZelConfigView::OnDeleteAllConfigurations()
{
    if (AskYesNo("All Configurations will be deleted. Sure ? ")) {
        std::vector<uint32_t> all(UserConfiguration().Count());
        std::iota(all.begin(), all.end(), 1U);
        m_document->Undo().RemoveDevices(all, QStringLiteral("Delete All User Configurations"));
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
    if (!folder || !FileExists(*folder))
        return;
    options.SetUserFolder(*folder);
    options.BuildPaths();
    CProfileStore().SetUserFolder(*folder);
}

void CZelConfigView::OnResetMinMaxChannels()
{
    CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    device->Signals().ResetMinMax();
    m_signalsGrid->RefreshValues();
}

void CZelConfigView::OnSetupSignalsList()
{
    if (CDlgGridSetup::Edit(m_signalsSetup, QStringLiteral("Grid Signals"), this) == 1)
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
    CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr)
        return;
    CDlgTaskList dialog(device, &m_canIdSetup, &m_taskListSetup, this);
    dialog.exec();
}

void CZelConfigView::OnLivePlot()
{
    CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr)
        return;
    std::vector<uint32_t> numbers;
    for (uint32_t n = 1; n <= device->Signals().Count(); ++n) {
        if (device->Signals().GetAt(n)->On() != 0)
            numbers.push_back(n);
    }
    OpenLivePlot(numbers);
}

CPlotWindow* CZelConfigView::OpenLivePlot(const std::vector<uint32_t>& signalNumbers)
{
    CZelDevice* device = UserConfiguration().Selected();
    std::vector<PlotSignal> plotted;
    for (uint32_t number : signalNumbers) {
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
    auto* window = new CPlotWindow(*m_live, QString::fromStdString(device->Name()), std::move(plotted), this);
    window->show();
    return window;
}

void CZelConfigView::OnAutoNumerateCanIds()
{
    // The menu's promise ("Opens a dialog to enumerate the CAN-IDs"): the grid's numbering of all channels.
    if (UserConfiguration().Selected() == nullptr) {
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
    if (UserConfiguration().Selected() == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    CDlgService(this).exec();
    UpdateViews(kAll);
}

void CZelConfigView::OnSendCanMessage()
{
    CDlgCanMessage(this).exec();
}

void CZelConfigView::OnWriteDbcFile()
{
    CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    const std::optional<std::string> path = PlatformDialogs().SaveFile(
        this, "Write CAN DBC File...", ProgOptions().GetUserFolder(), "Dbc Files (*.dbc);;all files (*)", "dbc");
    if (!path)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int written = device->ExportDbc(*path);
    QApplication::restoreOverrideCursor();
    // A file that was not written must not look written.
    if (written != 0)
        ShowMessage("Error writing the CAN DBC file <" + *path + ">");
}

void CZelConfigView::OnShowReportFile()
{
    if (const std::string* path = ExistingReportFile())
        OpenOrTellWhyNot(*path);
}

void CZelConfigView::OpenOrTellWhyNot(const std::string& path)
{
    std::string reason;
    if (OpenWithDesktop(path, reason) != 0)
        ShowMessage(Format("Cannot open <%s>: %s", path.c_str(), reason.c_str()));
}

void CZelConfigView::OnDeleteReportFile()
{
    const std::string* existing = ExistingReportFile();
    if (existing == nullptr)
        return;
    const std::string& path = *existing;
    if (!AskYesNo(Format("Delete Reportfile <%s> ?", path.c_str())))
        return;
    std::error_code error;
    if (!std::filesystem::remove(path, error))
        ZEL_REPORT(error.value(), "Error Deleting Report File");
}

const std::string* CZelConfigView::ExistingReportFile()
{
    const std::string& path = ProgOptions().GetReportFilePath();
    if (path.empty() || !FileExists(path)) {
        ShowMessage(Format("Reportfile <%s> doesnt exist!", path.c_str()));
        return nullptr;
    }
    return &path;
}

void CZelConfigView::OnShowPdfManual()
{
    if (m_manualPath.empty() || !FileExists(m_manualPath)) {
        ShowMessage(Format("Program Manual <%s> Not Found!", m_manualPath.c_str()));
        return;
    }
    OpenOrTellWhyNot(m_manualPath);
}

void CZelConfigView::OnPrint()
{
    const CZelDevice* device = UserConfiguration().Selected();
    if (device == nullptr) {
        ShowMessage("No Active Configuration Found!");
        return;
    }
    QPrinter printer;
    if (!PlatformDialogs().SetUpPrinter(this, printer))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString heading = Text(device->Name() + " - " + device->Desc());
    QTextDocument document;
    document.setHtml(PrintedGridsHtml(heading, PrintedGrids()));
    document.print(&printer);
    QApplication::restoreOverrideCursor();
}

QList<PrintedGrid> CZelConfigView::PrintedGrids() const
{
    return {{QStringLiteral("Device"), m_deviceGrid}, {QStringLiteral("Signals"), m_signalsGrid}};
}
