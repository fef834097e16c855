#pragma once

#include "CcpZelCan.h"
#include "CliArguments.h"
#include "CliExitCode.h"
#include "ZelDevices.h"

#include <QJsonObject>

#include <memory>
#include <ostream>

class CCliProgress;

// One run of a command: the configuration it loads, the device it works on, the CCP session it
// reaches the module through and the texts it shows. Results go to out, errors to err.
class CCliCommands {
public:
    CCliCommands(const CliArguments& args, std::ostream& out, std::ostream& err);
    ~CCliCommands();

    CliExit Run();

private:
    // The loaded configuration's CCP settings with the program's channel list and the run's session.
    ZelModuleLink Link();
    CliExit Channels();
    CliExit Show();
    CliExit Dbc();
    CliExit Identify();
    CliExit Read();
    CliExit Write();
    CliExit Monitor();
    CliExit Compare();
    CliExit Station();

    // Loads the configuration and selects the device given on the command line.
    CliExit LoadConfiguration();
    CliExit SelectDevice();
    CliExit Connect();
    // The device's Connect with the command line's CCP settings in force.
    ZelResult ConnectDevice();
    CliExit SaveConfiguration(const std::string& path);
    void PrintParameterState();
    ZelResult WriteUnlessInterrupted();
    QJsonObject WriteJson(uint16_t before, const ZelResult& written, double seconds) const;
    void CloseChannel();
    CliExit Fail(CliExit code, const std::string& text);

    const CliArguments& m_args;
    std::ostream& m_out;
    std::ostream& m_err;
    CZelDevices m_configuration;
    CZelDevice* m_device = nullptr;
    // With --channel the module is reached through a copy of the device, so the override
    // never reaches the configuration that read saves.
    CZelDevices m_runCopy;
    CZelDevice* m_runDevice = nullptr;
    std::unique_ptr<CCliProgress> m_progress;
    // Ends before the devices whose channel it may still use and the progress it tells.
    CCcpZelCan m_session;
};
