/*
 * The main window around CZelConfigView. It builds the menus, the toolbar and the status bar; file
 * commands call the document, and most others call the view. The window title, the modified flag
 * and the recent-file entries follow the document's signals. The status bar takes one-line texts
 * from the view and shows progress and Cancel while the view reports a transfer. Geometry is
 * restored when the window is built, which decides how ShowAtStart shows it, and saved only when a
 * close is accepted.
 */
#include "MainFrm.h"

#include "DrawnIcons.h"
#include "EditActions.h"
#include "MenuFocus.h"
#include "Mnemonics.h"

#include "ProgIniFile.h"
#include "ScreenFit.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

QString Plain(QString text)
{
    // Removes every '&' and whatever follows a tab, so "Save &As...\tCtrl+Shift+S" compares as
    // "Save As...".
    return text.remove('&').section('\t', 0, 0);
}

// "Info about ZelConfig": the program icon, what it does and its version.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Info about ZelConfig"));
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("programIcon"));
        icon->setPixmap(DrawnIconOf(DrawnIcon::Program).pixmap(48, 48));
        auto* texts = new QVBoxLayout;
        texts->addWidget(new QLabel(QString::fromStdString(VersionText()), this));
        texts->addWidget(new QLabel(QString::fromStdString(RevisionText()), this));
        texts->addWidget(new QLabel(QStringLiteral("Configuration of ZEL Hardware via CAN and CCP\n\n"
                                                   "Supports VECTOR, KVASER and SocketCAN CAN Interfaces"),
                                    this));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        auto* top = new QHBoxLayout;
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addLayout(texts, 1);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(buttons);
        MarkDialogButtons(*buttons);
    }
};

} // namespace

CMainFrame::CMainFrame(CZelConfigDoc& document, CProfileStore& profile, const CZelDevices& models,
                       CCcpZelCan& session, QWidget* parent)
    : QMainWindow(parent),
      m_document(document),
      m_profile(profile),
      m_view(new CZelConfigView(document, models, session, this)),
      m_menuFocus(new CMenuFocus(*this))
{
    setCentralWidget(m_view);
    setWindowIcon(DrawnIconOf(DrawnIcon::Program));
    // The document gets its view and dialog parent before any menu can trigger one of its
    // commands.
    document.SetView(m_view);
    document.SetDialogParent(this);
    BuildFileMenu();
    BuildEditMenu();
    BuildViewMenu();
    BuildOptionsMenu();
    BuildDeviceMenu();
    BuildHelpMenu();
    BuildToolBar();
    BuildStatusBar();
    m_menuFocus->WatchMenus();
    connect(&document, &CZelConfigDoc::TitleChanged, this, &QWidget::setWindowTitle);
    // The modified flag is the inverse of the undo stack's clean state, so undoing back to the
    // saved state clears it.
    connect(&document.Undo().Stack(), &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(&document, &CZelConfigDoc::RecentFilesChanged, this, &CMainFrame::UpdateRecentFiles);
    connect(m_view, &CZelConfigView::StatusText, this, &CMainFrame::SetStatusText);
    setWindowTitle(document.Title());
    // The size the window takes when it leaves the maximized state of the first start: within a small screen.
    resize(CScreenFit::Within(*this, QSize(1180, 760)));
    // The result decides in ShowAtStart between show() and showMaximized().
    m_geometryRestored = restoreGeometry(m_profile.WindowGeometry());
    UpdateRecentFiles();
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, const QString& prompt,
                                void (CZelConfigView::*handler)())
{
    QAction* action = menu->addAction(text);
    action->setStatusTip(prompt);
    // A command without a handler stays in the menu but disabled.
    if (handler != nullptr)
        connect(action, &QAction::triggered, m_view, handler);
    else
        action->setEnabled(false);
    return action;
}

void CMainFrame::BuildFileMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    const auto add = [this, file](const QString& text, QStyle::StandardPixmap icon, QKeySequence::StandardKey key,
                                  const QString& prompt, bool (CZelConfigDoc::*handler)()) {
        QAction* action = file->addAction(style()->standardIcon(icon), text);
        action->setShortcuts(key);
        action->setStatusTip(prompt);
        // The handler's bool result is ignored. The document is the context object, so the
        // connection ends with it.
        connect(action, &QAction::triggered, &m_document, [this, handler] { (m_document.*handler)(); });
        return action;
    };
    m_new = add(QStringLiteral("&New"), QStyle::SP_FileIcon, QKeySequence::New, QStringLiteral("Create a new configuration"),
                &CZelConfigDoc::FileNew);
    m_open = add(QStringLiteral("&Open..."), QStyle::SP_DialogOpenButton, QKeySequence::Open,
                 QStringLiteral("Open an existing configuration"), &CZelConfigDoc::FileOpen);
    m_save = add(QStringLiteral("&Save"), QStyle::SP_DialogSaveButton, QKeySequence::Save,
                 QStringLiteral("Save the active configuration"), &CZelConfigDoc::FileSave);
    QAction* saveAs = add(QStringLiteral("Save &As..."), QStyle::SP_DialogSaveButton, QKeySequence::SaveAs,
                          QStringLiteral("Save the active configuration with a new name"), &CZelConfigDoc::FileSaveAs);
    // Save As has no icon, and its keys are Ctrl+Shift+S followed by the theme's Save As keys.
    saveAs->setIcon({});
    saveAs->setShortcuts(CEditActions::KeysOf({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, QKeySequence::SaveAs));
    // Like Exit's, the keys work while the menu is closed.
    addAction(saveAs);
    file->addSeparator();
    // The recent-file slots are created once, hidden or shown later by UpdateRecentFiles.
    for (int n = 0; n < CProfileStore::kRecentFileCount; ++n) {
        QAction* recent = file->addAction(QString());
        recent->setStatusTip(QStringLiteral("Open this configuration"));
        connect(recent, &QAction::triggered, this,
                [this, recent] { m_document.OpenDocumentFile(recent->data().toString().toStdString()); });
        m_recentFiles << recent;
    }
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("&Exit"), this, &QWidget::close);
    exit->setShortcuts(QKeySequence::Quit);
    // Platforms that leave quitting to the window manager have no Quit keys: use the usual one.
    if (exit->shortcuts().isEmpty())
        exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The window owns the shortcut too, so it works while the menu is closed.
    addAction(exit);
    exit->setStatusTip(QStringLiteral("Quit the application; prompts to save the configuration"));
}

void CMainFrame::BuildEditMenu()
{
    m_edit = new CEditActions(m_document.Undo().Stack(), *m_menuFocus, this);
    m_edit->AddTo(menuBar()->addMenu(QStringLiteral("&Edit")));
}

void CMainFrame::UpdateRecentFiles()
{
    const std::vector<std::string> files = m_profile.RecentFiles();
    for (int n = 0; n < m_recentFiles.size(); ++n) {
        QAction* action = m_recentFiles[n];
        // With two files, slots 0 and 1 are shown and every later slot is hidden. A slot's text is
        // "&1 name" with the file name only; the full path goes into its data.
        const bool used = static_cast<std::size_t>(n) < files.size();
        action->setVisible(used);
        if (used) {
            const QString path = QString::fromStdString(files[static_cast<std::size_t>(n)]);
            action->setText(QStringLiteral("&%1 %2").arg(n + 1).arg(QFileInfo(path).fileName()));
            action->setData(path);
        }
    }
}

void CMainFrame::BuildViewMenu()
{
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // The toolbar's own toggle is added once the toolbar exists.
    QAction* statusBarShown = view->addAction(QStringLiteral("&Status Bar"));
    statusBarShown->setCheckable(true);
    statusBarShown->setChecked(true);
    statusBarShown->setStatusTip(QStringLiteral("Show or hide the status bar"));
    connect(statusBarShown, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
}

void CMainFrame::BuildOptionsMenu()
{
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    const QString gridPrompt = QStringLiteral("Opens a dialog to edit the grid columns");
    AddCommand(options, QStringLiteral("&Program Options"), QStringLiteral("Opens a dialog to show the Program Options"),
               &CZelConfigView::OnProgramOptions);
    AddCommand(options, QStringLiteral("Setup &Signals List"), gridPrompt, &CZelConfigView::OnSetupSignalsList);
    AddCommand(options, QStringLiteral("Setup CAN-&ID List"), gridPrompt, &CZelConfigView::OnSetupCanIdList);
    AddCommand(options, QStringLiteral("Setup &Task List"), gridPrompt, &CZelConfigView::OnSetupTaskList);
    AddCommand(options, QStringLiteral("Select &User Folder"), QStringLiteral("Opens a dialog to setup the User folder"),
               &CZelConfigView::OnSelectUserFolder);
}

void CMainFrame::BuildDeviceMenu()
{
    QMenu* device = menuBar()->addMenu(QStringLiteral("&Device"));
    AddCommand(device, QStringLiteral("Auto &Numerate CAN ID"),
               QStringLiteral("Opens a dialog to enumerate the CAN-IDs and the CAN-Ofset"),
               &CZelConfigView::OnAutoNumerateCanIds);
    AddCommand(device, QStringLiteral("&Write CAN-db File"), QStringLiteral("Save the active Configuration in a CAN-db File"),
               &CZelConfigView::OnWriteDbcFile);
    // Service functions are for the technician who started the program with "/Service".
    AddCommand(device, QStringLiteral("Device &Service"), QStringLiteral("Opens a dialog for Service functions"),
               &CZelConfigView::OnDeviceService)
        ->setEnabled(ProgOptions().GetServiceMode());
    // The compare action is owned and connected by the view; the menu only shows it.
    device->addAction(m_view->CompareAction());
    AddCommand(device, QStringLiteral("&Task List"), QStringLiteral("Shows the CAN-ID-List and the tasklist"),
               &CZelConfigView::OnTaskList);
    AddCommand(device, QStringLiteral("&Reset Min/Max Channels"), QStringLiteral("Reset Min/Max"),
               &CZelConfigView::OnResetMinMaxChannels);
    AddCommand(device, QStringLiteral("&Live Plot"), QStringLiteral("Plots the live values of the switched-on channels"),
               &CZelConfigView::OnLivePlot);
    AddCommand(device, QStringLiteral("Send &CAN Message"), QStringLiteral("Send CAN Message"),
               &CZelConfigView::OnSendCanMessage);
}

void CMainFrame::BuildHelpMenu()
{
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    // Help Topics and Show PDF Manual both call OnShowPdfManual; only Help Topics gets the help
    // key.
    AddCommand(help, QStringLiteral("&Help Topics"), QStringLiteral("List Help topics"), &CZelConfigView::OnShowPdfManual)
        ->setShortcut(QKeySequence::HelpContents);
    m_about = help->addAction(QStringLiteral("Inf&o about ZelConfig..."), this, &CMainFrame::ShowAbout);
    m_about->setStatusTip(QStringLiteral("Display program information, version number and copyright"));
    m_about->setIcon(QIcon::fromTheme(QStringLiteral("help-about"), style()->standardIcon(QStyle::SP_MessageBoxInformation)));
    help->addSeparator();
    AddCommand(help, QStringLiteral("Show &Report File"), QStringLiteral("Opens the Reportfile in Editor"),
               &CZelConfigView::OnShowReportFile);
    AddCommand(help, QStringLiteral("&Delete Report File"), QStringLiteral("Delete Logfile from User folder"),
               &CZelConfigView::OnDeleteReportFile);
    AddCommand(help, QStringLiteral("Show &PDF Manual"), QStringLiteral("Opens the Program Manual as PDF"),
               &CZelConfigView::OnShowPdfManual);
}

void CMainFrame::BuildToolBar()
{
    QToolBar* tools = addToolBar(QStringLiteral("Toolbar"));
    tools->setObjectName(QStringLiteral("toolbar"));
    tools->addAction(m_new);
    tools->addAction(m_open);
    tools->addAction(m_save);
    tools->addSeparator();
    tools->addAction(m_edit->cut);
    tools->addAction(m_edit->copy);
    tools->addAction(m_edit->paste);
    tools->addSeparator();
    tools->addAction(m_edit->undo);
    tools->addAction(m_edit->redo);
    tools->addSeparator();
    QAction* print = tools->addAction(ThemeIconOr("document-print", DrawnIcon::Print), QStringLiteral("&Print"));
    print->setShortcut(QKeySequence::Print);
    print->setStatusTip(QStringLiteral("Print the active configuration"));
    connect(print, &QAction::triggered, m_view, &CZelConfigView::OnPrint);
    addAction(print);
    tools->addSeparator();
    tools->addAction(m_about);
    QAction* whatsThis = QWhatsThis::createAction(this);
    whatsThis->setStatusTip(QStringLiteral("Click a part of the window to see what it is for"));
    tools->addAction(whatsThis);
    QAction* toggle = tools->toggleViewAction();
    toggle->setText(QStringLiteral("&Toolbar"));
    toggle->setStatusTip(QStringLiteral("Show or hide the toolbar"));
    // Found by the object name set in BuildViewMenu, so that menu must be built before the
    // toolbar.
    QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("viewMenu"));
    // Inserted before Status Bar; for an empty menu, value(0) gives null and the toggle is
    // appended.
    view->insertAction(view->actions().value(0), toggle);
}

void CMainFrame::BuildStatusBar()
{
    m_progress = new QProgressBar(this);
    m_progress->setMaximumWidth(220);
    m_progress->setVisible(false);
    statusBar()->addPermanentWidget(m_progress);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Stop the transfer after the current exchange (Esc)"));
    m_cancel->setVisible(false);
    // The Cancel button must stay usable while a transfer blocks the rest of the view.
    CZelConfigView::AllowDuringTransfer(m_cancel);
    statusBar()->addPermanentWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, m_view, &CZelConfigView::CancelTransfer);
    statusBar()->showMessage(QStringLiteral("Ready"));
    // A menu's or button's prompt ends with an empty message: the idle bar says "Ready".
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty())
            statusBar()->showMessage(QStringLiteral("Ready"));
    });
    connect(m_view, &CZelConfigView::TransferStarted, this, [this] {
        // A range of 0 to 0 shows a busy bar until the first TransferProgress gives a real total.
        m_progress->setRange(0, 0);
        m_progress->setVisible(true);
        m_cancel->setVisible(true);
    });
    connect(m_view, &CZelConfigView::TransferProgress, this, [this](uint32_t done, uint32_t total) {
        // The total becomes the maximum, and the text counts records, e.g. "Records 3 of 40".
        m_progress->setRange(0, static_cast<int>(total));
        m_progress->setValue(static_cast<int>(done));
        m_progress->setFormat(QStringLiteral("Records %1 of %2").arg(done).arg(total));
    });
    connect(m_view, &CZelConfigView::TransferFinished, this, [this] {
        m_progress->setVisible(false);
        m_cancel->setVisible(false);
    });
}

void CMainFrame::ShowAtStart()
{
    // A first start, with nothing to restore, opens maximized.
    if (m_geometryRestored)
        show();
    else
        showMaximized();
}

namespace {

QString StatusLine(const QString& text)
{
    // The status bar shows one line: the texts of a multi-line message stand apart by " - ",
    // a heading that ends with a colon is followed by a blank.
    QString line;
    // For example, "Error:\nfile missing\n\nretry" becomes "Error: file missing - retry".
    for (const QString& part : text.split(QLatin1Char('\n'))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!line.isEmpty())
            line += line.endsWith(QLatin1Char(':')) ? QStringLiteral(" ") : QStringLiteral(" - ");
        line += trimmed;
    }
    return line;
}

} // namespace

void CMainFrame::SetStatusText(const QString& text)
{
    statusBar()->showMessage(StatusLine(text));
}

QAction* CMainFrame::FindAction(const QString& text) const
{
    // Searches every action below the window, menu actions included, and returns the first whose
    // plain text matches. Mnemonics and keys do not count, so "&Save" finds "Save".
    for (QAction* action : findChildren<QAction*>()) {
        if (Plain(action->text()) == Plain(text))
            return action;
    }
    return nullptr;
}

void CMainFrame::ShowAbout()
{
    // A modal dialog on the stack, destroyed when exec returns.
    CAboutDlg(this).exec();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // When the document refuses to close, the window stays open and its geometry is not saved.
    if (!m_document.CanCloseFrame()) {
        event->ignore();
        return;
    }
    m_profile.SetWindowGeometry(saveGeometry());
    event->accept();
}
