/*
 * Carries out one command-line run. Run dispatches by command name. Every command except channels
 * first loads the configuration and, when a device number was given, selects that device. The
 * commands that talk to the module then connect through the run's CCP session with the command
 * line's station address and identifiers in force, transfer with progress on a terminal, and close
 * the channel and drivers. Failures go to the error stream through Fail with a CliExit code. Read
 * saves the configuration after a complete read, and write asks for agreement and stops on an
 * interrupt.
 */
#include "CliCommands.h"

#include "CanDrivers.h"
#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "CliCompareReport.h"
#include "CliDeviceReport.h"
#include "CliDiff.h"
#include "CliInterrupt.h"
#include "CliJson.h"
#include "CliMonitor.h"
#include "CliPrompt.h"
#include "CliStation.h"
#include "TextFormat.h"
#include "FileTools.h"
#include "ProgIniFile.h"
#include "WriteAgreement.h"
#include "ZelStartup.h"

#include <cstdio>
#include <filesystem>

// Records done of records total on one line of standard error, while it is a terminal.
class CCliProgress {
public:
    // Progress is shown only when standard error is a terminal; otherwise Attach installs no
    // callback and the output stays free of carriage returns.
    explicit CCliProgress(std::ostream& err) : m_err(err), m_shown(::isatty(STDERR_FILENO) == 1) {}
    // Finishing on destruction ends a progress line still open when the run returns.
    ~CCliProgress() { Finish(); }

    void Attach(CCcpZelCan& session)
    {
        if (m_shown)
            session.SetRecordProgress([this](uint32_t done, uint32_t total) { Show(done, total); });
    }
    void Finish()
    {
        // The newline follows only shown progress, so text written after "\r..." starts on its own
        // line.
        if (m_pending)
            m_err << '\n' << std::flush;
        m_pending = false;
    }

private:
    void Show(uint32_t done, uint32_t total)
    {
        // The leading "\r" returns to the line's start, so each update overwrites the last one.
        m_err << Format("\rRecords %u of %u", done, total) << std::flush;
        m_pending = true;
    }

    std::ostream& m_err;
    bool m_shown;
    bool m_pending = false;
};

// The configuration's CCP station address and identifiers, replaced by those of the command line
// while a device connects: the session keeps what it was given, and what read saves stays the file's.
class CCliCcpOverride {
public:
    CCliCcpOverride(const CliArguments& args, CCcpSettings& settings)
        : m_settings(settings), m_address(settings.GetStationAddress()), m_croId(settings.GetCroId()),
          m_dtoId(settings.GetDtoId())
    {
        // The original values are kept first, and an option not given is replaced by its own
        // original, so only the given overrides change.
        settings.SetStationAddress(args.stationAddress.value_or(m_address));
        settings.SetCroId(args.croId.value_or(m_croId));
        settings.SetDtoId(args.dtoId.value_or(m_dtoId));
    }
    ~CCliCcpOverride()
    {
        // Restoring keeps the settings as the file holds them once the scope ends, which is what
        // read later saves.
        m_settings.SetStationAddress(m_address);
        m_settings.SetCroId(m_croId);
        m_settings.SetDtoId(m_dtoId);
    }
    CCliCcpOverride(const CCliCcpOverride&) = delete;
    CCliCcpOverride& operator=(const CCliCcpOverride&) = delete;

private:
    CCcpSettings& m_settings;
    uint16_t m_address;
    uint32_t m_croId;
    uint32_t m_dtoId;
};

namespace {

std::string WithNewline(std::string text)
{
    // The newline is added only when missing, and an empty text stays empty.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

} // namespace

CCliCommands::CCliCommands(const CliArguments& args, std::ostream& out, std::ostream& err)
    : m_args(args), m_out(out), m_err(err), m_progress(std::make_unique<CCliProgress>(err))
{
}

CCliCommands::~CCliCommands() = default;

CliExit CCliCommands::Run()
{
    const std::string& command = m_args.command;
    if (command == "channels")
        return Channels();
    if (command == "show")
        return Show();
    if (command == "dbc")
        return Dbc();
    if (command == "identify")
        return Identify();
    if (command == "read")
        return Read();
    if (command == "monitor")
        return Monitor();
    if (command == "compare")
        return Compare();
    if (command == "station")
        return Station();
    if (command == "diff")
        return RunDiff(m_args, m_out, m_err);
    // Of the commands in the argument parser's table, write is the only one not matched above.
    return Write();
}

CliExit CCliCommands::Fail(CliExit code, const std::string& text)
{
    // The progress line is ended first so the message starts on a line of its own.
    m_progress->Finish();
    const auto* prompt = dynamic_cast<const CCliPrompt*>(Platform().prompt);
    m_err << WithNewline(prompt != nullptr ? prompt->Untold(text) : text);
    return code;
}

CliExit CCliCommands::Channels()
{
    // The driver result matters only when no channel is listed, so a driver that failed to open
    // still gives Success if other channels were found.
    const int opened = OpenCanDrivers();
    CCanList& list = CanList();
    for (int n = 1; n <= list.Count(); ++n) {
        std::string name;
        list.NameAt(n, &name);
        const CanChannelInfo& info = list.FindChannel(name.c_str())->Info();
        m_out << Format("%s\t%s\t%u\t%u\t%u\n", name.c_str(), info.hardwareTypeName, info.cardNumber,
                        info.channelNumber, info.serialNumber);
    }
    CloseCanDrivers();
    // The exit code is Connection only when opening the drivers failed and no channel is listed.
    return opened < 0 && list.Count() == 0 ? CliExit::Connection : CliExit::Success;
}

CliExit CCliCommands::LoadConfiguration()
{
    const std::string& path = m_args.configPath;
    if (!FileExists(path))
        return Fail(CliExit::File, "Configuration file <" + path + "> Not Found!");
    // Any non-zero result from Load is a failure, reported with the configuration's first text.
    if (m_configuration.Load(path, CZelDevice::kUserKind, true) != 0)
        return Fail(CliExit::File, LoadFailureMessage(path, m_configuration.FirstText()));
    ProgOptions().SetConfigurationPath(path);
    // Devices are numbered from 1; 0 means none was given (only "show" allows that).
    return m_args.device != 0 ? SelectDevice() : CliExit::Success;
}

CliExit CCliCommands::SelectDevice()
{
    m_device = m_configuration.GetAt(m_args.device);
    if (m_device == nullptr)
        return Fail(CliExit::Usage, Format("Device %u not found: the configuration <%s> holds %u device(s)",
                                           m_args.device, m_args.configPath.c_str(), m_configuration.Count()));
    m_configuration.Select(m_args.device);
    m_runDevice = m_device;
    // With --channel, the device is copied into m_runCopy as its device 1, and only that copy gets
    // the new channel.
    if (!m_args.channel.empty()) {
        m_runCopy.Add(m_device, CZelDevice::kUserKind);
        m_runDevice = m_runCopy.GetAt(1);
        m_runDevice->SetCanChannel(m_args.channel);
    }
    return CliExit::Success;
}

CliExit CCliCommands::Show()
{
    if (const CliExit loaded = LoadConfiguration(); loaded != CliExit::Success)
        return loaded;
    m_out << (m_args.json ? DevicesJson(m_configuration, m_args.device) : DevicesText(m_configuration, m_args.device));
    return CliExit::Success;
}

CliExit CCliCommands::Dbc()
{
    if (const CliExit loaded = LoadConfiguration(); loaded != CliExit::Success)
        return loaded;
    // Dbc works on m_device because it takes no --channel, so it has no run copy; it requires
    // --device, so m_device is set.
    const uint16_t station = m_configuration.Ccp().ModuleStationAddress();
    if (std::string reason; m_device->ExportDbc(m_args.output, station, &reason) != 0)
        return Fail(CliExit::File, "Error writing the CAN DBC file <" + m_args.output + ">"
                                       + (reason.empty() ? std::string() : ": " + reason));
    m_out << "CAN DBC file <" << m_args.output << "> written\n";
    return CliExit::Success;
}

CliExit CCliCommands::Connect()
{
    if (const CliExit loaded = LoadConfiguration(); loaded != CliExit::Success)
        return loaded;
    // The driver result is not checked here. A missing driver shows up as the connect failure.
    OpenCanDrivers();
    // A JSON document is all that standard output holds.
    const bool statusLines = !m_args.json;
    if (const ZelResult connected = ConnectDevice(); !connected.Ok()) {
        if (statusLines)
            m_out << "CCP Connection Error\n";
        return Fail(CliExit::Connection, "Connection Failure: \n\n" + connected.cause);
    }
    if (statusLines)
        m_out << "Connection OK\n";
    return CliExit::Success;
}

ZelModuleLink CCliCommands::Link()
{
    return {CanList(), m_session, m_configuration.Ccp()};
}

ZelResult CCliCommands::ConnectDevice()
{
    // The override lasts only for this connect call and is restored when ConnectDevice returns.
    const CCliCcpOverride ccp(m_args, m_configuration.Ccp());
    return m_runDevice->Connect(Link());
}

void CCliCommands::PrintParameterState()
{
    m_out << (m_runDevice->ParametersEqual() ? "Parameter OK\n" : "Parameters are Different\n");
}

void CCliCommands::CloseChannel()
{
    if (m_runDevice != nullptr && m_runDevice->Channel() != nullptr)
        m_runDevice->CloseChannel();
    // The drivers are closed even when no channel was opened.
    CloseCanDrivers();
}

CliExit CCliCommands::Identify()
{
    const CliExit connected = Connect();
    if (connected == CliExit::Success && m_args.json) {
        m_out << CliJson::Document(CliJson::Connected(m_args, *m_runDevice, m_configuration.Ccp().ServiceBlock()));
    } else if (connected == CliExit::Success) {
        m_out << Format("Module Checksum = %u (Hex 0x%04X)\n", m_runDevice->ModuleChecksum(),
                        m_runDevice->ModuleChecksum());
        m_out << Format("Configuration Checksum = %u (Hex 0x%04X)\n", m_runDevice->ConfigurationChecksum(),
                        m_runDevice->ConfigurationChecksum());
        PrintParameterState();
        for (const std::string& line : HardwareInfoLines(m_configuration.Ccp().ServiceBlock()))
            m_out << line << '\n';
    }
    // The channel is closed after both success and failure of the connect.
    CloseChannel();
    return connected;
}

CliExit CCliCommands::Read()
{
    CliExit result = Connect();
    if (result == CliExit::Success) {
        m_progress->Attach(m_session);
        const ZelResult read = m_runDevice->ReadModule();
        m_progress->Finish();
        if (!read.Ok()) {
            // A failed read returns before the save, so the configuration file keeps its contents.
            result = Fail(TransferExit(read), Format("Error! Data Read %d\n", read.State()) + read.cause);
        } else if (!m_args.json) {
            m_out << "Data Reading OK\n";
            PrintParameterState();
        }
    }
    CloseChannel();
    if (result != CliExit::Success)
        return result;
    // With --channel, the module was read into the run copy, so its settings are copied back into
    // the configuration's own device before saving.
    if (m_runDevice != m_device)
        m_device->CopySettingsFrom(*m_runDevice);
    m_configuration.Renumber();
    // Without --output, the configuration file that was loaded is overwritten.
    const std::string path = m_args.output.empty() ? m_args.configPath : m_args.output;
    result = SaveConfiguration(path);
    if (result == CliExit::Success && m_args.json) {
        QJsonObject json = CliJson::Connected(m_args, *m_runDevice, m_configuration.Ccp().ServiceBlock());
        json["saved_to"] = CliJson::Text(std::filesystem::absolute(path).string());
        m_out << CliJson::Document(json);
    }
    return result;
}

CliExit CCliCommands::Write()
{
    CliExit result = Connect();
    if (result == CliExit::Success) {
        m_progress->Attach(m_session);
        // The checksum known from the connect, taken before writing, for the JSON report.
        const uint16_t before = m_runDevice->ModuleChecksum();
        const uint32_t start = Platform().clock->Milliseconds();
        const ZelResult written = WriteUnlessInterrupted();
        const double seconds = (Platform().clock->Milliseconds() - start) / 1000.0;
        m_progress->Finish();
        // A declined write prints no error; only its exit code is returned.
        if (written.outcome == ZelOutcome::Declined)
            result = TransferExit(written);
        else if (!written.Ok())
            result = Fail(TransferExit(written), Format("Error! Data Write %d\n", written.State()) + written.cause);
        else if (!m_args.json)
            m_out << "Daten Writing OK\n" << WithNewline(written.note);
        // The JSON document is printed for written, declined and failed writes alike.
        if (m_args.json)
            m_out << CliJson::Document(WriteJson(before, written, seconds));
    }
    CloseChannel();
    return result;
}

// Ctrl+C and SIGTERM stop the write before its next record; the module is told to the user as
// holding a partial configuration, never as written.
ZelResult CCliCommands::WriteUnlessInterrupted()
{
    // Agreement is asked before the interrupt scope is installed, so a decline returns Declined
    // without writing.
    if (!UserAgreesToWrite(*m_runDevice, *Platform().prompt))
        return ZelResult::Failure(ZelOutcome::Declined, 0, {});
    const CInterruptScope interrupt;
    // The stop request is cleared after the write so later transfers on the session are not
    // stopped by it.
    m_session.SetStopRequest([] { return CInterruptScope::Interrupted(); });
    ZelResult written = m_runDevice->WriteModule();
    m_session.SetStopRequest({});
    return written;
}

// The module checksum after the write is given only when it was read and matched.
QJsonObject CCliCommands::WriteJson(uint16_t before, const ZelResult& written, double seconds) const
{
    QJsonObject json = CliJson::Connected(m_args, *m_runDevice, m_configuration.Ccp().ServiceBlock());
    json.remove("module_checksum");
    json["module_checksum_before"] = before;
    const bool matched = m_runDevice->ParametersEqual();
    // Null unless ParametersEqual holds after the write.
    json["module_checksum_after"] = matched ? QJsonValue(m_runDevice->ModuleChecksum()) : QJsonValue();
    json["result"] = written.Ok() ? "written" : written.outcome == ZelOutcome::Declined ? "declined" : "failed";
    CliJson::AddOutcome(json, written);
    json["seconds"] = seconds;
    return json;
}

CliExit CCliCommands::Station()
{
    if (const CliExit loaded = LoadConfiguration(); loaded != CliExit::Success)
        return loaded;
    // Unlike ConnectDevice, the override stays in force for the whole station run.
    const CCliCcpOverride ccp(m_args, m_configuration.Ccp());
    const CliExit result = RunStation(m_args, *m_runDevice, Link(), m_out, m_err);
    CloseCanDrivers();
    return result;
}

CliExit CCliCommands::Monitor()
{
    if (const CliExit loaded = LoadConfiguration(); loaded != CliExit::Success)
        return loaded;
    return RunMonitor(m_args, *m_runDevice, m_out, m_err);
}

CliExit CCliCommands::Compare()
{
    CliExit result = Connect();
    if (result == CliExit::Success) {
        m_progress->Attach(m_session);
        std::vector<ZelDifference> differences;
        const ZelResult compared = m_runDevice->CompareWithModule(differences);
        m_progress->Finish();
        if (!compared.Ok()) {
            result = Fail(TransferExit(compared), Format("Error! Compare %d\n", compared.State()) + compared.cause);
        } else {
            m_out << (m_args.json ? DifferencesJson(differences) : DifferencesText(differences));
            // Any difference makes the exit code Differs, even though the compare itself
            // succeeded.
            result = differences.empty() ? CliExit::Success : CliExit::Differs;
        }
    }
    CloseChannel();
    return result;
}

// The file holds exactly the configuration, like the desktop program's save, and is replaced as
// a whole, so it is never half written.
CliExit CCliCommands::SaveConfiguration(const std::string& path)
{
    // Save reports success only as 1; any other value is shown as the error number.
    const int saved = m_configuration.Save(path, true, CZelDevices::OtherKeys::Drop);
    if (saved != 1)
        return Fail(CliExit::File,
                    Format("Error at saving the configuration file <%s> - Error: %d\n", path.c_str(), saved)
                        + m_configuration.Take());
    if (!m_args.json)
        m_out << "Configuration saved to <" << path << ">\n";
    return CliExit::Success;
}
