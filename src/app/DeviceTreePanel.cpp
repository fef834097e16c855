/*
 * Shows the user configuration, the hardware models, the CAN interfaces and the module's info
 * lines in a QTreeWidget with five roots. Reset creates the roots and keeps them in m_roots,
 * indexed by kind minus one. Refresh then empties every root and refills it: the core writes
 * through CTreeSink, which turns each Insert into a tree item tagged with its data. Before
 * refilling, Refresh records the open branches by their texts and reopens them afterwards, then
 * selects the active device's item. A current item that is a device entry under User
 * Configurations selects that device in the configuration and emits DeviceSelected.
 */
#include "DeviceTreePanel.h"

#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "ZelDevices.h"
#include "ZelGridBase.h"

#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Each value is one more than its root's index in m_roots, so kHardwareInfo (5) is kept in
// m_roots[4].
enum TreeKind : uint32_t { kUserConfigurations = 1, kInterfaces = 2, kModels = 3, kConnectInfo = 4, kHardwareInfo = 5 };

constexpr int kTagRole = Qt::UserRole;
// A null item reads as tag 0, so a tree with no current item goes through the same tag checks as
// any other.
uint32_t TagOfItem(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, kTagRole).toUInt() : 0;
}

} // namespace

// The tree as the core's tree sink: items are the tree's own, tags their data.
class CDeviceTreePanel::CTreeSink : public ITreeSink {
public:
    // A handle is the item pointer itself. Insert and Data cast it back, so a handle is valid only
    // while its item lives, and Refresh deletes every child item.
    static TreeItem Handle(QTreeWidgetItem* item) { return reinterpret_cast<TreeItem>(item); }

    TreeItem Insert(TreeItem parent, const std::string& text, uint32_t data) override
    {
        // The new item is appended as the last child of the item the parent handle names. Its tag
        // is stored under kTagRole in column 0, the only column.
        auto* item = new QTreeWidgetItem(reinterpret_cast<QTreeWidgetItem*>(parent),
                                         QStringList{QString::fromStdString(text)});
        item->setData(0, kTagRole, data);
        return Handle(item);
    }
    uint32_t Data(TreeItem item) const override { return TagOfItem(reinterpret_cast<QTreeWidgetItem*>(item)); }
};

CDeviceTreePanel::CDeviceTreePanel(CZelDevices& configuration, const CZelDevices& models, QWidget* parent)
    : QObject(parent),
      m_configuration(configuration),
      m_models(models),
      m_tree(new QTreeWidget(parent)),
      m_sink(std::make_unique<CTreeSink>())
{
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    // Narrower on a small screen, where the grids need the room more.
    m_tree->setMinimumWidth(180);
    m_tree->setMaximumWidth(260);
    // The column takes the width of its widest line and does not stretch, so a long line widens
    // the column instead of being cut.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    // Refresh blocks this signal while it rebuilds the tree, so SelectItemOfActiveDevice calls the
    // slot itself.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CDeviceTreePanel::OnSelectionChanged);
    ShowFocusInSelection(*m_tree);
    AddHelpText();
    BuildMenu();
}

CDeviceTreePanel::~CDeviceTreePanel() = default;

void CDeviceTreePanel::AddHelpText()
{
    m_tree->setWhatsThis(QStringLiteral(
        "The user configurations, the CAN interfaces, the hardware models and what the connected module "
        "reported. Click a device under User Configurations to make it the active device; the right mouse "
        "button adds or deletes devices."));
}

void CDeviceTreePanel::BuildMenu()
{
    // The menu's actions only emit the panel's request signals; whoever is connected to those
    // signals does the adding and deleting.
    m_menu = new QMenu(QStringLiteral("tree"), m_tree->parentWidget());
    const auto add = [this](const QString& text, const QString& prompt, void (CDeviceTreePanel::*request)()) {
        QAction* action = m_menu->addAction(text, this, request);
        action->setStatusTip(prompt);
    };
    add(QStringLiteral("&Add Hardware Device"), QStringLiteral("Add new entry at end of list"),
        &CDeviceTreePanel::AddDeviceRequested);
    add(QStringLiteral("Aktuelle Benutzer-Konfiguration &löschen"), QStringLiteral("Remove active entry from list"),
        &CDeviceTreePanel::DeleteCurrentRequested);
    add(QStringLiteral("Alle Benutzer-&Konfigurationen löschen"), QStringLiteral("Remove all entries from list"),
        &CDeviceTreePanel::DeleteAllRequested);
}

void CDeviceTreePanel::OpenMenuAt(const QPoint& at)
{
    const QRect tree(m_tree->mapToGlobal(QPoint(0, 0)), m_tree->size());
    // The point is global, so the tree's rectangle is mapped to global coordinates first. Only the
    // right and bottom edges are compared.
    if (at.x() < tree.right() && at.y() < tree.bottom())
        m_menu->exec(at);
}

void CDeviceTreePanel::Reset()
{
    m_tree->clear();
    // This list sets the display order (Hardware Info above Connect Info). m_roots is indexed by
    // kind, so lookups do not depend on this order.
    const std::pair<TreeKind, const char*> roots[] = {
        {kUserConfigurations, "User Configurations"}, {kInterfaces, "CAN Interface List"},
        {kModels, "ZEL Devices List"},                {kHardwareInfo, "ZEL Hardware Info"},
        {kConnectInfo, "ZEL Connect Info"},
    };
    for (const auto& [kind, text] : roots) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList{QString::fromUtf8(text)});
        item->setData(0, kTagRole, TreeTag::Make(kind));
        m_roots[kind - 1] = item;
    }
}

void CDeviceTreePanel::Refresh()
{
    // Before the first Reset there are no roots to fill, and Refresh does nothing.
    if (m_roots[0] == nullptr)
        return;
    // The blocker lasts to the end of Refresh, so deleting or setting the current item cannot
    // reach OnSelectionChanged half-way through.
    const QSignalBlocker blocker(m_tree);
    // Taken before the children are deleted, because the new items start collapsed.
    const QSet<QStringList> expanded = ExpandedBranches();
    for (QTreeWidgetItem* root : m_roots)
        qDeleteAll(root->takeChildren());
    const auto handle = [](TreeKind kind, QTreeWidgetItem* const* roots) { return CTreeSink::Handle(roots[kind - 1]); };
    m_configuration.FillSummary(m_sink.get(), handle(kUserConfigurations, m_roots));
    m_models.FillSummary(m_sink.get(), handle(kModels, m_roots));
    CanList().FillInterfaceList(m_sink.get(), handle(kInterfaces, m_roots));
    FillInfoLines(m_roots[kHardwareInfo - 1], HardwareInfoLines(m_configuration.Ccp().ServiceBlock()));
    // Connect info is filled only while a device is selected; the hardware info lines above are
    // filled in every case.
    if (m_configuration.Selected() != nullptr)
        FillInfoLines(m_roots[kConnectInfo - 1], ConnectInfoLines(m_configuration.Ccp()));
    // These two roots always open; every other branch opens only if it was open before the refill.
    m_roots[kUserConfigurations - 1]->setExpanded(true);
    m_roots[kConnectInfo - 1]->setExpanded(true);
    ExpandBranches(expanded);
    SelectItemOfActiveDevice();
}

QStringList CDeviceTreePanel::BranchPath(const QTreeWidgetItem* item)
{
    QStringList path;
    // An item "A" under "User Configurations" gives the path ["User Configurations", "A"].
    for (; item != nullptr; item = item->parent())
        path.prepend(item->text(0));
    return path;
}

QSet<QStringList> CDeviceTreePanel::ExpandedBranches() const
{
    QSet<QStringList> expanded;
    for (QTreeWidgetItemIterator item(m_tree); *item != nullptr; ++item) {
        // Leaves are skipped, since only items with children have a branch to keep open.
        if ((*item)->isExpanded() && (*item)->childCount() > 0)
            expanded.insert(BranchPath(*item));
    }
    return expanded;
}

void CDeviceTreePanel::ExpandBranches(const QSet<QStringList>& expanded)
{
    // Items are named by their texts from the root down: a refilled branch finds its old state.
    for (QTreeWidgetItemIterator item(m_tree); *item != nullptr; ++item) {
        // Siblings with the same text share one path, so all of them reopen together.
        if (expanded.contains(BranchPath(*item)))
            (*item)->setExpanded(true);
    }
}

void CDeviceTreePanel::FillInfoLines(QTreeWidgetItem* root, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        m_sink->Insert(CTreeSink::Handle(root), line, TagOfItem(root));
}

void CDeviceTreePanel::SelectItemOfActiveDevice()
{
    // The active device keeps its item selected; without one the first device becomes active.
    QTreeWidgetItem* users = m_roots[kUserConfigurations - 1];
    // Used when no entry's number matches: the first device, or the root itself when there are no
    // devices.
    QTreeWidgetItem* item = users->childCount() > 0 ? users->child(0) : users;
    const uint32_t selected = m_configuration.SelectedNumber();
    for (int n = 0; n < users->childCount(); ++n) {
        // When several entries carry the selected number, the last one wins.
        if (TreeTag::Number(TagOfItem(users->child(n))) == selected)
            item = users->child(n);
    }
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    // Called directly because Refresh keeps the tree's signals blocked. Through it, a fallback to
    // the first device also makes that device the active one.
    OnSelectionChanged();
}

void CDeviceTreePanel::OnSelectionChanged()
{
    const uint32_t tag = TagOfItem(m_tree->currentItem());
    // Roots, info lines and every branch other than User Configurations are ignored.
    if (TreeTag::Branch(tag) != kUserConfigurations || TreeTag::Item(tag) != TreeTag::kEntry)
        return;
    m_configuration.Select(TreeTag::Number(tag));
    Q_EMIT DeviceSelected();
}
