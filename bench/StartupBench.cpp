// Cold start of the desktop program to its first shown main window, with the hardware models and
// a configuration of 10 devices loaded, on the stand-in CAN libraries; prints the time in ms.
#include "MainFrm.h"
#include "Platform.h"
#include "ZelConfigDoc.h"
#include "ZelConfig.h"
#include "ZelDevices.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Devices written into the configuration the program opens.
constexpr uint32_t kDevices = 10;

using Clock = std::chrono::steady_clock;

// Answers Ok to prompts that offer only Ok and No to every other, so no dialog waits for a user
// during startup.
class CSilentPrompt : public IPrompt {
public:
    PromptAnswer Show(const std::string&, PromptButtons buttons, PromptIcon) override
    {
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
};

// Loads the hardware models and adds kDevices devices made from them in turn: with 3 models the
// devices come from models 1, 2, 3, 1, and so on; returns the saved file's path.
std::string WriteConfiguration(const QTemporaryDir& folder)
{
    CZelDevices models;
    models.Load(ZELCAN_DEVICE_FILE, CZelDevice::kModelKind, false);
    CZelDevices configuration;
    for (uint32_t n = 0; n < kDevices; ++n)
        configuration.Add(models.GetAt(1 + n % models.Count()), CZelDevice::kUserKind);
    const std::string path = folder.filePath("ten.cfg").toStdString();
    configuration.Save(path, true);
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    // Taken before the environment and configuration are set up; that part is printed apart and
    // not counted.
    const Clock::time_point start = Clock::now();
    QTemporaryDir home;
    // Overwrite 0 keeps a platform or library path the caller already set; the home, configuration
    // and runtime folders are always pointed at the temporary folder.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    setenv("ZELCAN_KVASER_LIB", ZELCAN_CANLIB_SIM, 0);
    setenv("ZELCAN_VECTOR_LIB", ZELCAN_VXLAPI_SIM, 0);
    setenv("ZELCAN_SIM_STATE", home.filePath("sim.state").toLocal8Bit().constData(), 1);
    const std::string configuration = WriteConfiguration(home);

    // The counted time begins here, so it includes Qt's own start-up.
    const Clock::time_point started = Clock::now();
    QApplication qtApplication(argc, argv);
    CSilentPrompt prompt;
    CPlatform platform;
    platform.prompt = &prompt;
    ProgramWide<CPlatform>::Scope platformScope(platform);
    // The program's user settings are kept in the temporary folder as well.
    CProfileStore().SetUserFolder(home.path().toStdString());
    CZelConfigApp application(QStringList{ZELCAN_PROGRAM, QString::fromStdString(configuration)});
    // Start-up counts as done only once the main window is actually exposed; a failed start or a
    // window that never shows ends with 1.
    if (!application.InitInstance() || !QTest::qWaitForWindowExposed(application.MainFrame()))
        return 1;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::printf("cold start to the shown main window (%u devices, %u hardware models): %.1f ms\n",
                application.Document()->Configuration().Count(), application.HardwareModels().Count(), ms);
    std::printf("of which writing the configuration beforehand: %.1f ms (not counted)\n",
                std::chrono::duration<double, std::milli>(started - start).count());
    // The program is shut down before main returns.
    application.ExitInstance();
    return 0;
}
