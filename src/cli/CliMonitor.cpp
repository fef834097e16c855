/*
 * Runs the monitor command. It opens the device's channel without a CCP session and passes each
 * live frame through a fan-out to running statistics and, when asked, to CSV and raw recorders. It
 * polls until a signal arrives or --seconds has passed, then prints a table or a JSON summary and
 * checks the statistics against --check and --expect. CMonitor owns every sink it hands to the
 * device, and Run clears the device's sink pointer on every path that set it.
 */
#include "CliMonitor.h"

#include "CanDrivers.h"
#include "CanList.h"
#include "CanutilsRecorder.h"
#include "CliInterrupt.h"
#include "CliJson.h"
#include "CsvRecorder.h"
#include "Platform.h"
#include "TextFormat.h"
#include "ZelDevice.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <map>

#include <unistd.h>

namespace {

// Frames, last, minimum and maximum value of every signal, by signal number.
class CLiveStatistics : public ILiveFrameSink {
public:
    // min, max and last mean something only while frames is above zero; a signal never seen keeps
    // all zeros, which the summaries show as "-" or null.
    struct Entry {
        uint64_t frames = 0;
        double last = 0.0;
        double min = 0.0;
        double max = 0.0;
    };

    void OnFrame(double, std::span<const LiveValue> values) override
    {
        for (const LiveValue& value : values) {
            Entry& entry = m_entries[value.signal];
            // The first value seeds min and max, so a signal whose values stay above zero never
            // reports a minimum of 0.
            entry.min = entry.frames == 0 ? value.value : std::min(entry.min, value.value);
            entry.max = entry.frames == 0 ? value.value : std::max(entry.max, value.value);
            entry.last = value.value;
            ++entry.frames;
        }
    }
    // A signal with no entry yields an empty Entry with zero frames instead of inserting one,
    // which keeps the lookup const.
    Entry Of(uint32_t signal) const
    {
        const auto found = m_entries.find(signal);
        return found == m_entries.end() ? Entry{} : found->second;
    }

private:
    std::map<uint32_t, Entry> m_entries;
};

// %.6g keeps six significant digits: 3.14159265 prints "3.14159" and 0.0000001 prints "1e-07".
std::string Value(double value)
{
    return Format("%.6g", value);
}

class CMonitor {
public:
    CMonitor(const CliArguments& args, CZelDevice& device, std::ostream& out, std::ostream& err)
        : m_args(args), m_device(device), m_out(out), m_err(err)
    {
    }

    CliExit Run()
    {
        // Unknown --expect names are refused before any driver opens, so a misspelt name ends with
        // a usage error rather than a failed check after a whole run.
        for (const CliExpect& expect : m_args.expects) {
            if (SignalsNamed(expect.name).empty())
                return Fail(CliExit::Usage, "--expect: device <" + m_device.Name() + "> has no signal <" + expect.name + ">");
        }
        OpenCanDrivers();
        CliExit result = Watch();
        // Taken here, before the channel closes, so that both summaries report the same counts.
        const DroppedCount dropped = Dropped();
        // Cleared before the channel closes, so the device keeps no pointer into this object once
        // Run returns.
        m_device.SetLiveSink(nullptr);
        if (m_device.Channel() != nullptr)
            m_device.CloseChannel();
        CloseCanDrivers();
        // A failed connection or recorder open has already printed its reason through Fail and
        // gets no summary.
        if (result != CliExit::Success)
            return result;
        const std::vector<std::string> failures = CheckFailures();
        if (m_args.json)
            m_out << CliJson::Document(SummaryJson(failures, dropped));
        else
            PrintSummaryAndCheck(failures, dropped);
        // A recording that failed mid-run still shows the summary but turns success into File;
        // CheckFailed is chosen only when nothing else failed.
        if (m_recordingFailed)
            result = CliExit::File;
        return result == CliExit::Success && !failures.empty() ? CliExit::CheckFailed : result;
    }

private:
    CliExit Watch()
    {
        if (const ZelResult opened = m_device.OpenChannel(CanList()); !opened.Ok())
            return Fail(CliExit::Connection, "Connection Failure: \n\n" + opened.cause);
        m_sinks.Add(&m_statistics);
        if (!m_args.csv.empty()) {
            // A result below 1 is a failed open, and the recorder's Text holds the reason.
            if (m_recorder.Open(m_args.csv, Columns()) < 1)
                return Fail(CliExit::File, m_recorder.Text());
            m_sinks.Add(&m_recorder);
        }
        if (!m_args.log.empty()) {
            if (m_rawRecorder.Open(m_args.log, m_device.LogInterfaceName()) < 1)
                return Fail(CliExit::File, m_rawRecorder.Text());
            m_sinks.Add(&m_rawRecorder);
        }
        m_device.SetLiveSink(&m_sinks);
        // The handlers hold only while polling: Ctrl+C during setup acts as usual, and the old
        // handlers are back before the summary prints.
        CInterruptScope interrupt;
        IClock& clock = *Platform().clock;
        // The clock's 32-bit milliseconds wrap after 49 days: the steps between polls add up
        // to a count that does not, for any --seconds.
        uint32_t last = clock.Milliseconds();
        uint64_t elapsed = 0;
        // A --seconds of zero or less gives a limit that the break below never uses, so only a
        // signal ends the loop.
        const double limit = m_args.seconds * 1000.0;
        // The running table goes only to a terminal and never into --json output, where it would
        // break the document.
        const bool terminal = ::isatty(STDOUT_FILENO) == 1 && !m_args.json;
        uint64_t shownSecond = 0;
        while (!CInterruptScope::Interrupted()) {
            // A negative count from the receive call means the channel can no longer be read.
            if (m_device.ReceiveWaiting(kFramesPerPoll) < 0)
                return Fail(CliExit::Connection, "CAN channel <" + m_device.CanChannel() + "> cannot be read");
            // Flushing on every poll means a write failure is seen within one poll, and its sink
            // is dropped.
            FlushRecording();
            const uint32_t now = clock.Milliseconds();
            // Unsigned subtraction gives the true step across a wrap: with last 0xFFFFFFF0 and now
            // 0x10, 0x20 ms are added.
            elapsed += now - last;
            last = now;
            if (limit > 0.0 && static_cast<double>(elapsed) >= limit)
                break;
            // This fires once per whole second: at 2350 ms it shows "2 s" and the table, then
            // waits until elapsed reaches 3000 ms.
            if (terminal && elapsed / 1000 > shownSecond) {
                shownSecond = elapsed / 1000;
                m_out << Format("%llu s\n", static_cast<unsigned long long>(shownSecond));
                PrintSummary(Dropped());
            }
            clock.Sleep(kPollMs);
        }
        // Close reports the final write's status, and a failure there also marks the recording as
        // failed.
        for (CLineRecorder* recorder : Recorders())
            Told(*recorder, recorder->Close());
        return CliExit::Success;
    }

    std::array<CLineRecorder*, 2> Recorders() { return {&m_recorder, &m_rawRecorder}; }

    void FlushRecording()
    {
        for (CLineRecorder* recorder : Recorders())
            Told(*recorder, recorder->Flush());
    }

    // A failed recording (now or while frames arrived) stops with its text; the exit status tells.
    void Told(CLineRecorder& recorder, int flushed)
    {
        // A non-negative result is success.
        if (flushed >= 0)
            return;
        m_err << recorder.Text();
        // Removing the sink stops further frames from reaching the failed recorder while the
        // monitor keeps running; Run later turns the exit status into File.
        m_sinks.Remove(&recorder);
        m_recordingFailed = true;
    }

    std::vector<CCsvRecorder::Column> Columns() const
    {
        std::vector<CCsvRecorder::Column> columns;
        // Only switched-on signals get a column, in the signal list's order.
        for (const CZelSignal* signal : SwitchedOn())
            columns.push_back({signal->Number(), CCsvRecorder::Heading(signal->Name(), signal->Unit())});
        return columns;
    }

    std::vector<const CZelSignal*> SwitchedOn() const
    {
        std::vector<const CZelSignal*> on;
        const CZelSignals& list = m_device.Signals();
        // The signal list is indexed from 1 through Count.
        for (uint32_t n = 1; n <= list.Count(); ++n) {
            if (list.GetAt(n)->On() != 0)
                on.push_back(list.GetAt(n));
        }
        return on;
    }

    // Several signals can share a name, and --expect checks every one of them.
    std::vector<const CZelSignal*> SignalsNamed(const std::string& name) const
    {
        std::vector<const CZelSignal*> named;
        const CZelSignals& list = m_device.Signals();
        for (uint32_t n = 1; n <= list.Count(); ++n) {
            if (list.GetAt(n)->Name() == name)
                named.push_back(list.GetAt(n));
        }
        return named;
    }

    // The dropped frames as the device counts them while its channel is open.
    struct DroppedCount {
        uint64_t frames = 0;
        uint64_t overruns = 0;
        std::string text;
    };
    DroppedCount Dropped() const
    {
        return {m_device.DroppedFrames(), m_device.DroppedOverruns(), m_device.DroppedText("")};
    }

    // Zero dropped frames print nothing.
    void PrintSummary(const DroppedCount& dropped)
    {
        m_out << "Signal\tUnit\tFrames\tLast\tMin\tMax\n";
        for (const CZelSignal* signal : SwitchedOn()) {
            const CLiveStatistics::Entry entry = m_statistics.Of(signal->Number());
            m_out << signal->Name() << '\t' << signal->Unit() << '\t' << entry.frames;
            // A signal without frames shows "-" because its Entry holds zeros, not measured
            // values.
            if (entry.frames > 0)
                m_out << '\t' << Value(entry.last) << '\t' << Value(entry.min) << '\t' << Value(entry.max) << '\n';
            else
                m_out << "\t-\t-\t-\n";
        }
        if (dropped.frames > 0)
            m_out << "Dropped frames: " << dropped.text << '\n';
        m_out.flush();
    }

    // Either --check or any --expect turns on the check lines and the JSON check object.
    bool Checking() const { return m_args.check || !m_args.expects.empty(); }

    // Each failing signal named with its reason; empty when every check holds.
    std::vector<std::string> CheckFailures() const
    {
        std::vector<std::string> failures;
        if (m_args.check) {
            for (const CZelSignal* signal : SwitchedOn()) {
                // --check only asks that each switched-on signal delivered at least one frame;
                // values are not judged here.
                if (m_statistics.Of(signal->Number()).frames == 0)
                    failures.push_back(signal->Name() + ": no frame received");
            }
        }
        for (const CliExpect& expect : m_args.expects) {
            for (const CZelSignal* signal : SignalsNamed(expect.name))
                CheckRange(*signal, expect, failures);
        }
        // Sorting followed by unique removes identical messages, such as those from the same
        // --expect given twice; the list comes out in text order, not signal order.
        std::sort(failures.begin(), failures.end());
        failures.erase(std::unique(failures.begin(), failures.end()), failures.end());
        return failures;
    }

    void PrintSummaryAndCheck(const std::vector<std::string>& failures, const DroppedCount& dropped)
    {
        PrintSummary(dropped);
        if (!Checking())
            return;
        for (const std::string& failure : failures)
            m_out << "Check failed: " << failure << '\n';
        if (failures.empty())
            m_out << "Check OK\n";
    }

    QJsonObject SummaryJson(const std::vector<std::string>& failures, const DroppedCount& dropped) const
    {
        QJsonArray signalList;
        for (const CZelSignal* signal : SwitchedOn()) {
            const CLiveStatistics::Entry entry = m_statistics.Of(signal->Number());
            // A signal without frames writes null for last, min and max rather than the zeros in
            // its Entry.
            const bool any = entry.frames > 0;
            signalList.append(QJsonObject{{"signal", static_cast<qint64>(signal->Number())},
                                          {"name", CliJson::Text(signal->Name())},
                                          {"unit", CliJson::Text(signal->Unit())},
                                          {"frames", static_cast<qint64>(entry.frames)},
                                          {"last", any ? QJsonValue(entry.last) : QJsonValue()},
                                          {"min", any ? QJsonValue(entry.min) : QJsonValue()},
                                          {"max", any ? QJsonValue(entry.max) : QJsonValue()}});
        }
        QJsonObject json = CliJson::Place(m_args, m_device);
        json["signals"] = signalList;
        json["dropped_frames"] = static_cast<qint64>(dropped.frames);
        json["dropped_overruns"] = static_cast<qint64>(dropped.overruns);
        // The check object appears only when a check was asked for, so a script can tell "not
        // checked" from "ok": false.
        if (Checking()) {
            QJsonArray failureList;
            for (const std::string& failure : failures)
                failureList.append(CliJson::Text(failure));
            json["check"] = QJsonObject{{"ok", failures.empty()}, {"failures", failureList}};
        }
        return json;
    }

    void CheckRange(const CZelSignal& signal, const CliExpect& expect, std::vector<std::string>& failures) const
    {
        const CLiveStatistics::Entry entry = m_statistics.Of(signal.Number());
        // Both bounds pass through %.6g, so low 0.5 and high 10 read "0.5..10".
        const std::string range = Value(expect.low) + ".." + Value(expect.high);
        // The bounds themselves pass: with low 0 and high 10, values seen from 0 to 10 hold, and
        // only a minimum below low or a maximum above high fails.
        if (entry.frames == 0)
            failures.push_back(signal.Name() + ": no frame received to check against " + range);
        else if (entry.min < expect.low || entry.max > expect.high)
            failures.push_back(signal.Name() + ": values " + Value(entry.min) + ".." + Value(entry.max) + " outside "
                               + range);
    }

    CliExit Fail(CliExit code, const std::string& text)
    {
        m_err << text;
        // A text that already ends in a newline gets no second one.
        if (!text.empty() && text.back() != '\n')
            m_err << '\n';
        return code;
    }

    static constexpr uint32_t kFramesPerPoll = 100000;
    // The 10 ms sleep sets how often the loop sees the time limit and the interrupt flag.
    static constexpr uint32_t kPollMs = 10;

    const CliArguments& m_args;
    CZelDevice& m_device;
    std::ostream& m_out;
    std::ostream& m_err;
    CLiveStatistics m_statistics;
    CCsvRecorder m_recorder;
    CCanutilsRecorder m_rawRecorder;
    // Holds pointers to the statistics and recorders above, all members of this same object.
    CLiveFanOut m_sinks;
    bool m_recordingFailed = false;
};

} // namespace

CliExit RunMonitor(const CliArguments& args, CZelDevice& device, std::ostream& out, std::ostream& err)
{
    // The monitor lives only for this call, which is why Run must detach the live sink before
    // returning.
    return CMonitor(args, device, out, err).Run();
}
