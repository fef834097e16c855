#pragma once

#include "CanDrivers.h"
#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "NoticeBoxes.h"
#include "PlatformDialogs.h"
#include "ProgIniFile.h"
#include "ReportFile.h"
#include "TestPlatform.h"
#include "ZelConfig.h"
#include "ZelDevices.h"
#include "ZelSimWorld.h"

#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// File and folder choosers answered from a script; each request is recorded.
class CScriptedDialogs : public IPlatformDialogs {
public:
    std::optional<std::string> OpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override;
    std::optional<std::string> SaveFile(QWidget*, const std::string&, const std::string&, const std::string&,
                                        const std::string&) override;
    std::optional<std::string> ChooseFolder(QWidget*, const std::string& caption, const std::string&,
                                            const std::string&) override;
    // Prints into this PDF file; cancels without one.
    bool SetUpPrinter(QWidget*, QPrinter& printer) override;

    std::string printFile;

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> requests;
    // The path each save chooser was opened with.
    std::vector<std::string> savePaths;
    // Whether a top-level window was showing when the folder chooser was asked for.
    bool windowShownAtFolderRequest = false;

private:
    std::optional<std::string> Next(const std::string& request);
};

// The program's world for one test: its own program-wide objects, scripted prompts and
// choosers, a user folder, and the simulated module reset to its demo content. The program it
// starts holds its own configuration, hardware models and CCP session.
class CAppFixture {
public:
    CAppFixture();
    ~CAppFixture();
    CAppFixture(const CAppFixture&) = delete;
    CAppFixture& operator=(const CAppFixture&) = delete;

    // The desktop program with the given arguments after its own path; started when InitInstance is called.
    CZelConfigApp& MakeApp(const QStringList& arguments = {});
    // Starts the program and checks that its window shows.
    bool Start(const QStringList& arguments = {});
    void UseUserFolder();
    std::string PathIn(const char* name) const;
    // A configuration of the first hardware model on the simulated module's channel.
    std::string WriteConfiguration(const char* name, const std::string& desc);

    static ZelSimWorld& World();

    // The started program's configuration, hardware models and session.
    CZelDevices& Configuration();
    const CZelDevices& Models() const;
    CCcpZelCan& Session();
    // The selected device of the configuration; the test has made sure there is one.
    CZelDevice& ActiveDevice();

    CScriptedPrompt prompt;
    CRecordingProcessStarter processes;
    CScriptedDialogs dialogs;
    QTemporaryDir folder;
    std::unique_ptr<CZelConfigApp> app;

private:
    // The core's notices shown as the desktop program shows them: boxes of the scripted prompt.
    CNoticeBoxes m_notices{prompt};
    CPlatform m_platform;
    CDialogSeams m_dialogSeams;
    CReportFile m_report;
    CProgIniFile m_options;
    CCanList m_list;
    CCanDrivers m_drivers;
    ProgramWide<CPlatform>::Scope m_platformScope{m_platform};
    ProgramWide<CDialogSeams>::Scope m_dialogScope{m_dialogSeams};
    ProgramWide<CReportFile>::Scope m_reportScope{m_report};
    ProgramWide<CProgIniFile>::Scope m_optionsScope{m_options};
    ProgramWide<CCanList>::Scope m_listScope{m_list};
    ProgramWide<CCanDrivers>::Scope m_driversScope{m_drivers};
};

class CZelConfigView;

// Adds hardware model 1 to the user configuration, clicks it in the tree and puts it on the given
// channel, as a user does with the tree menu and the device grid.
void AddModelOn(CZelConfigView& view, const QString& channel);

// Runs the action on the next modal dialog once it is open (for dialogs the program opens itself).
void OnNextModalDialog(std::function<void(QWidget*)> action);

// The program started again after a run that closed its main window restored at that place and
// size; null when either run failed.
std::unique_ptr<CAppFixture> ReopenedAfterClosingAt(const QRect& geometry);

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// The last text the prompt showed ("" before the first).
std::string LastShown(const CScriptedPrompt& prompt);
