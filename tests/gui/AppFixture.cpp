/*
 * Implements the GUI test fixture: file and folder choosers answered from a queue of scripted
 * answers, with every request recorded. CAppFixture puts its own platform, dialogs, report,
 * options, CAN list and drivers in place program-wide, and clears the stored profile and resets
 * the simulated module before a test starts the program. Its destructor shuts the program down
 * before the drivers close. Free helpers drive modal dialogs through the event loop, reopen the
 * program with a saved window geometry and read files.
 */
#include "AppFixture.h"

#include "MainFrm.h"
#include "ZelConfigDoc.h"
#include "ZelConfigView.h"
#include "ZelGridDevice.h"
#include "ZelStartup.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPrinter>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <stdexcept>

// Records the request first, so even unanswered requests are seen; with no answers left it returns
// nullopt, as a queued nullopt would.
std::optional<std::string> CScriptedDialogs::Next(const std::string& request)
{
    requests.push_back(request);
    if (answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<std::string> CScriptedDialogs::OpenFile(QWidget*, const std::string& title, const std::string&,
                                                      const std::string&)
{
    return Next("open: " + title);
}

std::optional<std::string> CScriptedDialogs::SaveFile(QWidget*, const std::string& title, const std::string& path,
                                                      const std::string&, const std::string&)
{
    savePaths.push_back(path);
    return Next("save: " + title);
}

std::optional<std::string> CScriptedDialogs::ChooseFolder(QWidget*, const std::string& caption, const std::string&,
                                                          const std::string&)
{
    // The flag is OR-ed, so once any folder request found a visible top-level window it stays
    // true.
    for (const QWidget* window : QApplication::topLevelWidgets())
        windowShownAtFolderRequest = windowShownAtFolderRequest || window->isVisible();
    return Next("folder: " + caption);
}

bool CScriptedDialogs::SetUpPrinter(QWidget*, QPrinter& printer)
{
    requests.push_back("print");
    if (printFile.empty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(printFile));
    return true;
}

CAppFixture::CAppFixture()
{
    // The fixture's prompt, notices and process starter become the platform's, so the program's
    // questions and process starts go to the scripted and recording objects.
    m_platform.prompt = &prompt;
    m_platform.notices = &m_notices;
    m_platform.processes = &processes;
    m_dialogSeams.dialogs = &dialogs;
    // Every test starts from an empty profile and the module's demo content.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, kApplicationTitle).clear();
    std::remove(std::getenv("ZELCAN_SIM_STATE"));
    World().Reset();
}

CAppFixture::~CAppFixture()
{
    // ExitInstance runs only when the program has a main frame; the program is destroyed before
    // the CAN drivers close.
    if (app && app->MainFrame() != nullptr)
        app->ExitInstance();
    app.reset();
    CloseCanDrivers();
}

ZelSimWorld& CAppFixture::World()
{
    // Opened once per process through the static and reused by every fixture; a failed dlopen
    // throws with dlerror's text.
    static void* library = dlopen(std::getenv("ZELCAN_KVASER_LIB"), RTLD_NOW);
    if (library == nullptr)
        throw std::runtime_error(dlerror());
    auto entry = reinterpret_cast<ZelSimWorldEntry>(dlsym(library, kZelSimWorldEntryName));
    return *entry();
}

CZelDevices& CAppFixture::Configuration()
{
    return app->Document()->Configuration();
}

const CZelDevices& CAppFixture::Models() const
{
    return app->HardwareModels();
}

CCcpZelCan& CAppFixture::Session()
{
    return app->Session();
}

CZelDevice& CAppFixture::ActiveDevice()
{
    return *Configuration().Selected();
}

CZelConfigApp& CAppFixture::MakeApp(const QStringList& arguments)
{
    app = std::make_unique<CZelConfigApp>(QStringList{QStringLiteral(ZELCAN_PROGRAM)} + arguments);
    return *app;
}

bool CAppFixture::Start(const QStringList& arguments)
{
    // The window wait runs only when InitInstance succeeded.
    return MakeApp(arguments).InitInstance() && QTest::qWaitForWindowExposed(app->MainFrame());
}

void CAppFixture::UseUserFolder()
{
    CProfileStore().SetUserFolder(folder.path().toStdString());
}

std::string CAppFixture::PathIn(const char* name) const
{
    return folder.filePath(QString::fromUtf8(name)).toStdString();
}

std::string CAppFixture::WriteConfiguration(const char* name, const std::string& desc)
{
    CZelDevices models;
    models.Load(std::string(ZELCAN_DEVICE_FILE), CZelDevice::kModelKind, false);
    CZelDevices configuration;
    configuration.Add(models.GetAt(1), CZelDevice::kUserKind);
    configuration.GetAt(1)->SetDesc(desc);
    configuration.GetAt(1)->SetCanChannel("Kvaser_Virtual_1_1");
    const std::string path = PathIn(name);
    configuration.Save(path, true, CZelDevices::OtherKeys::Drop);
    return path;
}

void AddModelOn(CZelConfigView& view, const QString& channel)
{
    // Queued before the command because the add dialog is opened inside OnAddHardwareDevice; row 0
    // picks the first hardware model.
    OnNextModalDialog([](QWidget* dialog) {
        auto* list = dialog->findChild<QListWidget*>();
        list->setCurrentRow(0);
        qobject_cast<QDialog*>(dialog)->accept();
    });
    view.OnAddHardwareDevice();
    // The added device is the last child of the first top-level tree item, the user configuration.
    QTreeWidgetItem* users = view.Tree()->topLevelItem(0);
    view.Tree()->setCurrentItem(users->child(users->childCount() - 1));
    CZelGridDevice& grid = *view.DeviceGrid();
    grid.setData(grid.index(CZelGridDevice::kCanChannel, 0), channel, CGridModel::kDropListRole);
}

void OnNextModalDialog(std::function<void(QWidget*)> action)
{
    // A zero timer runs on the next event-loop pass; until a modal widget is active, it queues
    // itself again.
    QTimer::singleShot(0, qApp, [action] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            action(dialog);
        else
            OnNextModalDialog(action);
    });
}

std::unique_ptr<CAppFixture> ReopenedAfterClosingAt(const QRect& geometry)
{
    QByteArray saved;
    {
        // The first run lives in this block, so its program is shut down and the profile written
        // before the second run begins.
        CAppFixture fixture;
        fixture.UseUserFolder();
        if (!fixture.Start())
            return nullptr;
        CMainFrame& frame = *fixture.app->MainFrame();
        // showNormal comes first so the geometry applies to an unmaximized window.
        frame.showNormal();
        frame.setGeometry(geometry);
        // Answers Yes to a question the close may ask.
        fixture.prompt.QueueAnswer(PromptAnswer::Yes);
        if (!frame.close())
            return nullptr;
        saved = CProfileStore().WindowGeometry();
    }
    auto fixture = std::make_unique<CAppFixture>();
    fixture->UseUserFolder();
    // Written after the second fixture is constructed, because its constructor clears the stored
    // profile.
    CProfileStore().SetWindowGeometry(saved);
    return fixture->Start() ? std::move(fixture) : nullptr;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string LastShown(const CScriptedPrompt& prompt)
{
    return prompt.Shown().empty() ? std::string() : prompt.Shown().back();
}
