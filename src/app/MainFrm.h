#pragma once

#include <QMainWindow>

class CCcpZelCan;
class CEditActions;
class CMenuFocus;
class CProfileStore;
class CZelConfigDoc;
class CZelConfigView;
class CZelDevices;
class QAction;
class QMenu;
class QProgressBar;
class QPushButton;

// The main window: menus, toolbar and status bar around the main view, which it hands the
// document, the hardware models and the CCP session.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CZelConfigDoc& document, CProfileStore& profile, const CZelDevices& models, CCcpZelCan& session,
               QWidget* parent = nullptr);

    CZelConfigView* View() const { return m_view; }
    // Where and how large the last run left the window; maximized at the first start.
    void ShowAtStart();
    void SetStatusText(const QString& text);
    // The menu item with that text (its '&' markers and shortcut text left out), or null.
    QAction* FindAction(const QString& text) const;
    QProgressBar* TransferProgress() const { return m_progress; }
    QPushButton* CancelButton() const { return m_cancel; }
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildViewMenu();
    void BuildOptionsMenu();
    void BuildDeviceMenu();
    void BuildHelpMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void UpdateRecentFiles();
    // A menu item with its status-bar prompt; a null handler leaves it disabled.
    QAction* AddCommand(QMenu* menu, const QString& text, const QString& prompt, void (CZelConfigView::*handler)());

    CZelConfigDoc& m_document;
    CProfileStore& m_profile;
    CZelConfigView* m_view;
    QAction* m_new = nullptr;
    QAction* m_open = nullptr;
    QAction* m_save = nullptr;
    QAction* m_about = nullptr;
    CMenuFocus* m_menuFocus = nullptr;
    CEditActions* m_edit = nullptr;
    QList<QAction*> m_recentFiles;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_geometryRestored = false;
};
