#pragma once

#include "Platform.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class CZelDevices;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The tree on the left of the main view: the user configurations, the CAN interfaces, the
// hardware models and what the connected module reported. Clicking a device under "User
// Configurations" makes it the active device; the tree's menu adds or deletes devices.
class CDeviceTreePanel : public QObject {
    Q_OBJECT
public:
    // The tree lists the configuration and the hardware models, and selects in the configuration.
    CDeviceTreePanel(CZelDevices& configuration, const CZelDevices& models, QWidget* parent);
    ~CDeviceTreePanel() override;

    QTreeWidget* Tree() const { return m_tree; }
    // An empty tree with its five roots, after every new or opened document.
    void Reset();
    // Refills every root, keeps the open branches and selects the active device's item.
    void Refresh();
    // The tree's menu, for a right click left of the tree's right edge and above its bottom edge.
    void OpenMenuAt(const QPoint& at);

Q_SIGNALS:
    // A device of the user configuration was selected in the tree; it is now the active device.
    void DeviceSelected();
    void AddDeviceRequested();
    void DeleteCurrentRequested();
    void DeleteAllRequested();

private:
    class CTreeSink;

    void BuildMenu();
    void AddHelpText();
    void FillInfoLines(QTreeWidgetItem* root, const std::vector<std::string>& lines);
    void SelectItemOfActiveDevice();
    void OnSelectionChanged();
    // The tree's open branches, by the texts from the root down, kept across a refill.
    static QStringList BranchPath(const QTreeWidgetItem* item);
    QSet<QStringList> ExpandedBranches() const;
    void ExpandBranches(const QSet<QStringList>& expanded);

    CZelDevices& m_configuration;
    const CZelDevices& m_models;
    QTreeWidget* m_tree = nullptr;
    std::unique_ptr<CTreeSink> m_sink;
    QMenu* m_menu = nullptr;
    QTreeWidgetItem* m_roots[5] = {};
};
