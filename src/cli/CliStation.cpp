#include "CliStation.h"

#include "CanDrivers.h"
#include "CcpMaster.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "CliInterrupt.h"
#include "CliJson.h"
#include "CliStationLog.h"
#include "Platform.h"
#include "ReportFile.h"
#include "TextFormat.h"
#include "WriteAgreement.h"
#include "ZelDevice.h"
#include "ZelModuleCompare.h"
#include "ZelStartup.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>

#include <unistd.h>

namespace {

constexpr uint32_t kProbeIntervalMs = 500;
constexpr uint32_t kProbeTimeoutMs = 100;
constexpr uint32_t kInterruptCheckMs = 50;
constexpr uint32_t kMissedProbesForRemoval = 2;
constexpr const char* kStartedResult = "station started";

// Answers every message box with its safe default and shows nothing, notices neither.
class CSilentPrompt : public IPrompt, public INoticeSink {
public:
    PromptAnswer Show(const std::string&, PromptButtons buttons, PromptIcon) override
    {
        if (buttons == PromptButtons::Ok)
            return PromptAnswer::Ok;
        return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
    void Notice(NoticeLevel, const std::string&) override {}
};

// While a station waits it asks the fixture twice a second; a silent fixture is no failure,
// so nothing of it reaches the operator or the report log.
class CQuietScope {
public:
    CQuietScope() : m_platform(Platform())
    {
        m_platform.prompt = &m_prompt;
        m_platform.notices = &m_prompt;
        m_platformScope.emplace(m_platform);
        m_reportScope.emplace(m_report);
    }

private:
    CSilentPrompt m_prompt;
    CPlatform m_platform;
    CReportFile m_report; // without a path it writes nothing
    std::optional<ProgramWide<CPlatform>::Scope> m_platformScope;
    std::optional<ProgramWide<CReportFile>::Scope> m_reportScope;
};

// The write's questions (bus load, overlapping signals) were answered once when the station
// started; each module's write gets those answers without asking again.
class CAnsweredPrompt : public IPrompt {
public:
    explicit CAnsweredPrompt(IPrompt& next) : m_next(next) {}

    // Asks the question now; Yes holds for every later write.
    bool Ask(const std::string& question)
    {
        if (m_next.Show(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return false;
        m_yes.push_back(question);
        return true;
    }

    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override
    {
        if (std::find(m_yes.begin(), m_yes.end(), text) != m_yes.end())
            return PromptAnswer::Yes;
        return m_next.Show(text, buttons, icon);
    }

private:
    IPrompt& m_next;
    std::vector<std::string> m_yes;
};

std::string UtcNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc {};
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string HostName()
{
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

enum class Presence { Answers, Silent, NoChannel };

// What became of one module.
struct StationRecord {
    std::string result;
    // How a failed module failed; done otherwise.
    ZelResult failure;
    bool identified = false;
    uint16_t before = 0;
    uint16_t after = 0;
    bool afterKnown = false;
    double seconds = 0.0;
};

class CStation {
public:
    CStation(const CliArguments& args, CZelDevice& device, const ZelModuleLink& link, std::ostream& out,
             std::ostream& err)
        : m_args(args), m_device(device), m_link(link), m_out(out), m_err(err),
          m_answered(*Platform().prompt)
    {
    }

    CliExit Run()
    {
        // Before anything is opened: a SIGTERM from the first moment on still ends with the summary.
        CInterruptScope interrupt;
        if (const CliExit prepared = Prepare(); prepared != CliExit::Success)
            return prepared;
        CliExit result = CliExit::Success;
        while (!Done() && WaitForModule()) {
            if (!HandleModule()) {
                result = CliExit::File;
                break;
            }
            WaitForRemoval();
        }
        if (m_device.Channel() != nullptr)
            m_device.CloseChannel();
        m_out << Format("Written: %u  Already: %u  Failed: %u\n", m_written, m_already, m_failed) << std::flush;
        if (result != CliExit::Success)
            return result;
        return m_failed > 0 ? CliExit::CheckFailed : CliExit::Success;
    }

private:
    CliExit Prepare()
    {
        m_device.Recalculate();
        // Every module would fail alike.
        if (m_device.TaskListResult() < 0) {
            const std::string reason = Format("Task list cannot be built (Error %d) - the station writes no module",
                                              m_device.TaskListResult());
            return Fail(CliExit::File, m_device.Text() + reason);
        }
        for (const std::string& question : m_device.WriteQuestions()) {
            if (!m_answered.Ask(question))
                return CliExit::Declined;
        }
        m_device.ComputeConfigurationChecksum();
        if (!m_args.log.empty()) {
            // A log that cannot take a line stops the station before it programs any module.
            std::string failed = m_log.Open(m_args.log);
            if (failed.empty())
                failed = m_log.Append(CliJson::Line(StartEntry()));
            if (!failed.empty())
                return Fail(CliExit::File, failed);
        }
        OpenCanDrivers();
        if (const ZelResult opened = m_device.OpenChannel(m_link.channels); !opened.Ok())
            return Fail(CliExit::Connection, "Connection Failure: \n\n" + opened.cause);
        return CliExit::Success;
    }

    bool Done() const
    {
        return CInterruptScope::Interrupted() || (m_args.count > 0 && m_handled >= m_args.count);
    }

    // Sleeps in short slices so that Ctrl+C is seen soon.
    static void Pause(uint32_t milliseconds)
    {
        IClock& clock = *Platform().clock;
        while (milliseconds > 0 && !CInterruptScope::Interrupted()) {
            const uint32_t slice = std::min(milliseconds, kInterruptCheckMs);
            clock.Sleep(slice);
            milliseconds -= slice;
        }
    }

    // Whether anything answers CONNECT at the module's station address; the session is ended
    // again at once, nothing is read.
    Presence Probe()
    {
        const CQuietScope quiet;
        if (!m_device.OpenChannel(m_link.channels).Ok())
            return Presence::NoChannel;
        const CCcpSettings& settings = m_link.ccp;
        CCcpMaster master(m_device.Channel(), settings.GetDtoId(), settings.GetCroId());
        if (master.Connect(settings.GetStationAddress(), kProbeTimeoutMs) != 1)
            return Presence::Silent;
        master.Disconnect(false);
        return Presence::Answers;
    }

    // Tells the operator once what the station waits for, and again after the channel came back.
    void Tell(Presence presence)
    {
        if (presence == m_told)
            return;
        m_told = presence;
        if (presence == Presence::NoChannel)
            m_err << "CAN channel <" << m_device.CanChannel() << "> is not available - waiting for it...\n"
                  << std::flush;
        else
            m_out << "Waiting for a module on " << m_device.CanChannel() << "...\n" << std::flush;
    }

    // One probe every interval, however long the probe itself took.
    Presence ProbeInTurn()
    {
        IClock& clock = *Platform().clock;
        const uint32_t start = clock.Milliseconds();
        if (m_probed)
            Pause(kProbeIntervalMs - std::min(kProbeIntervalMs, start - m_lastProbe));
        m_probed = true;
        m_lastProbe = clock.Milliseconds();
        return Probe();
    }

    bool WaitForModule()
    {
        while (!CInterruptScope::Interrupted()) {
            const Presence presence = ProbeInTurn();
            if (presence == Presence::Answers)
                return !CInterruptScope::Interrupted();
            Tell(presence);
        }
        return false;
    }

    // One lost reply is no removal: the module is gone after kMissedProbesForRemoval silent
    // probes in a row.
    void WaitForRemoval()
    {
        m_told = Presence::Answers;
        uint32_t missed = 0;
        while (!Done() && missed < kMissedProbesForRemoval)
            missed = ProbeInTurn() == Presence::Answers ? 0 : missed + 1;
    }

    // False when the result cannot be logged: the station must not program another module.
    bool HandleModule()
    {
        const uint32_t start = Platform().clock->Milliseconds();
        StationRecord record = Program();
        record.seconds = (Platform().clock->Milliseconds() - start) / 1000.0;
        ++m_handled;
        ++(record.result == "written" ? m_written : record.result == "already" ? m_already : m_failed);
        if (m_log.IsOpen()) {
            if (const std::string failed = m_log.Append(CliJson::Line(LogEntry(record))); !failed.empty()) {
                m_err << failed << "\nThe station stops: the last module (" << OperatorLine(record)
                      << ") is not logged.\n";
                return false;
            }
        }
        m_out << OperatorLine(record) << '\n' << std::flush;
        return true;
    }

    StationRecord Program()
    {
        StationRecord record;
        m_link.ccp.ServiceBlock().Clear();
        if (const ZelResult connected = m_device.Connect(m_link); !connected.Ok())
            return Failed(record, connected);
        record.identified = true;
        record.before = m_device.ModuleChecksum();
        if (record.before == m_device.ConfigurationChecksum() && !m_args.force) {
            // The checksum leaves out the CAN frames and task entries: a write cut short after the
            // signals would pass it. Only a compare of every record makes a module "already".
            std::vector<ZelDifference> differences;
            if (const ZelResult compared = m_device.CompareWithModule(differences); !compared.Ok())
                return Failed(record, compared);
            if (differences.empty()) {
                record.after = record.before;
                record.afterKnown = true;
                record.result = "already";
                return record;
            }
        }
        const ProgramWide<CPlatform>::Scope answered(WithAnsweredPrompt());
        if (!UserAgreesToWrite(m_device, *Platform().prompt))
            return Failed(record, ZelResult::Failure(ZelOutcome::Declined, 0,
                                                     "write declined: CAN bus load above 100 %"));
        if (const ZelResult written = m_device.WriteModule(); !written.Ok())
            return Failed(record, written);
        return Verify(record);
    }

    CPlatform& WithAnsweredPrompt()
    {
        m_answeredPlatform = Platform();
        m_answeredPlatform.prompt = &m_answered;
        return m_answeredPlatform;
    }

    // The module checksum read once more after the write decides.
    StationRecord& Verify(StationRecord& record)
    {
        ZelResult read = m_link.session.ReadModuleChecksum(&record.after, CCcpZelCan::FailureBox::Quiet);
        if (!read.Ok()) {
            read.cause = "module checksum cannot be read after the write: " + read.cause;
            return Failed(record, read);
        }
        record.afterKnown = true;
        const uint16_t expected = m_device.ConfigurationChecksum();
        if (record.after != expected)
            return Failed(record,
                          ZelResult::Failure(ZelOutcome::Failed, -1,
                                             Format("module checksum 0x%04X after the write differs from the "
                                                    "configuration's 0x%04X",
                                                    record.after, expected)));
        record.result = "written";
        return record;
    }

    static StationRecord& Failed(StationRecord& record, const ZelResult& result)
    {
        record.result = "failed";
        record.failure = result;
        if (CliJson::OneLine(result.cause).empty())
            record.failure.cause = "unknown failure";
        return record;
    }

    // The log's first line of a run: which configuration and channel, by which program.
    QJsonObject StartEntry() const
    {
        StationRecord start;
        start.result = kStartedResult;
        QJsonObject entry = LogEntry(start);
        entry["version"] = CliJson::Text(VersionText() + " " + RevisionText());
        return entry;
    }

    QJsonObject LogEntry(const StationRecord& record) const
    {
        QJsonObject entry = CliJson::Place(m_args, m_device);
        entry["time"] = CliJson::Text(UtcNow());
        entry["station"] = CliJson::Text(HostName());
        entry["configuration_checksum"] = m_device.ConfigurationChecksum();
        entry["module_checksum_before"] = record.identified ? QJsonValue(record.before) : QJsonValue();
        entry["module_checksum_after"] = record.afterKnown ? QJsonValue(record.after) : QJsonValue();
        entry["result"] = CliJson::Text(record.result);
        CliJson::AddOutcome(entry, record.failure);
        entry["seconds"] = record.seconds;
        if (record.identified)
            CliJson::AddModuleIdentity(entry, m_link.ccp.ServiceBlock());
        else
            CliJson::AddUnknownIdentity(entry);
        return entry;
    }

    // "4711  K3P  written  OK  1.2 s" or "4712  K3P  FAILED: cause".
    std::string OperatorLine(const StationRecord& record) const
    {
        using B = ServiceParameterBlock;
        const ServiceParameterBlock& block = m_link.ccp.ServiceBlock();
        const std::string serial = record.identified ? std::to_string(block.Get<uint32_t>(B::SerialNumber)) : "?";
        const std::string type = record.identified ? block.GetText(B::DeviceType, B::kDeviceTypeWidth) : "?";
        if (record.result == "failed")
            return serial + "  " + type + "  FAILED: " + CliJson::OneLine(record.failure.cause);
        return serial + "  " + type + "  " + record.result + "  OK  " + Format("%.1f s", record.seconds);
    }

    CliExit Fail(CliExit code, const std::string& text)
    {
        m_err << text;
        if (!text.empty() && text.back() != '\n')
            m_err << '\n';
        return code;
    }

    const CliArguments& m_args;
    CZelDevice& m_device;
    ZelModuleLink m_link;
    std::ostream& m_out;
    std::ostream& m_err;
    CStationLog m_log;
    CAnsweredPrompt m_answered;
    CPlatform m_answeredPlatform;
    Presence m_told = Presence::Answers;
    bool m_probed = false;
    uint32_t m_lastProbe = 0;
    uint32_t m_handled = 0;
    uint32_t m_written = 0;
    uint32_t m_already = 0;
    uint32_t m_failed = 0;
};

} // namespace

CliExit RunStation(const CliArguments& args, CZelDevice& device, const ZelModuleLink& link, std::ostream& out,
                   std::ostream& err)
{
    return CStation(args, device, link, out, err).Run();
}
