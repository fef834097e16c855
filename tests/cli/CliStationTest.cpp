#include "CliProcess.h"
#include "SimBusServer.h"
#include "SimLockedWorld.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Python's json module on every module's line of the station log: per line the fields ("serial
// result before after error" unless named), or "BAD <line>" for a line it cannot read; the lines
// that start a run are left out.
std::string PythonLogLines(const std::string& path,
                           const std::string& fields = "e['serial'], e['result'], e['module_checksum_before'],"
                                                       " e['module_checksum_after'], e['error']")
{
    const std::string command = "/usr/bin/python3 -c \"import json,sys\n"
                                "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                "    try:\n"
                                "        e = json.loads(line)\n"
                                "    except ValueError:\n"
                                "        print('BAD', line.strip()); continue\n"
                                "    if e['result'] == 'station started': continue\n"
                                "    print(" + fields + ")\" '" + path + "'";
    return CommandOutput(command);
}

// Lines of modules: those ended, less the lines that start a run.
std::size_t LineCount(const std::string& path)
{
    const std::string text = ReadFile(path);
    std::size_t starts = 0;
    for (std::size_t at = text.find("\"station started\""); at != std::string::npos;
         at = text.find("\"station started\"", at + 1))
        ++starts;
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - starts;
}

bool IsCommand(const ZelSimLogEntry& entry, uint8_t command)
{
    return entry.origin == ZelSimOrigin::Tool && entry.frame.data[0] == command;
}

constexpr uint8_t kConnect = 0x01;
constexpr uint8_t kSetMta = 0x02;
constexpr uint8_t kDnload = 0x03;
constexpr uint8_t kDnload6 = 0x23;

// A production fixture: the station reaches the simulated bus as the SocketCAN interface can0,
// served in this process, whose module the test places and takes out.
class StationTest : public CliProcessTest {
protected:
    StationTest() { log = Path("station.jsonl"); }

    void SetUp() override { ASSERT_TRUE(Serve()); }

    // The interface comes (back); the fixture is empty.
    bool Serve()
    {
        server = std::make_unique<CSimBusServer>(Path("net"), "can0", 0);
        if (!server->Create(500000).empty())
            return false;
        server->StartThread();
        world = std::make_unique<CSimLockedWorld>(CSimWorld::Instance(), server->Mutex());
        world->RemoveModules();
        return true;
    }

    // The adapter is unplugged.
    void Unplug()
    {
        world.reset();
        server.reset();
    }

    std::vector<std::string> StationArgs(const std::vector<std::string>& extra) const
    {
        std::vector<std::string> args = {"station",   config,           "--device", "1",
                                         "--channel", "SocketCAN_can0", "--log",    log};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // A module that has stored nothing yet, with its serial number, or (fresh false) the one the
    // state file remembers.
    ZelSimModule* Place(uint32_t serial, bool fresh = true)
    {
        {
            std::lock_guard lock(server->Mutex());
            if (fresh)
                std::filesystem::remove(CSimWorld::Instance().StatePath());
            ZelSimModuleSetup setup;
            setup.serialNumber = serial;
            CSimWorld::Instance().ClearFrameLog();
            CSimWorld::Instance().AddModule(0, setup);
        }
        return world->FindModule(0, ZelSimModuleSetup{}.station);
    }

    void TakeOutNow() { world->RemoveModules(); }

    // Takes the module out and waits until the station asked in vain often enough to count it
    // removed (two probes in a row, one more for a probe under way), so the next module placed is
    // a new one to it.
    void TakeOut()
    {
        TakeOutNow();
        world->ClearFrameLog();
        EXPECT_TRUE(WaitFor([&] { return SentCount(kConnect) >= 3; }));
    }

    // Whether the tool sent a DNLOAD into a record (block, signal, CAN frame or task entry) since the
    // frame log was cleared; a load request's DNLOAD into the header is none.
    bool WroteRecords() const
    {
        uint8_t extension = 0;
        for (const ZelSimLogEntry& entry : world->FrameLog()) {
            if (IsCommand(entry, kSetMta))
                extension = entry.frame.data[3];
            else if ((IsCommand(entry, kDnload) || IsCommand(entry, kDnload6)) && extension >= 2 && extension <= 5)
                return true;
        }
        return false;
    }

    std::size_t SentCount(uint8_t command) const
    {
        const auto frames = world->FrameLog();
        return static_cast<std::size_t>(
            std::count_if(frames.begin(), frames.end(), [&](const auto& entry) { return IsCommand(entry, command); }));
    }

    // Whether the tool sent a command frame of the kind since the frame log was cleared.
    bool Sent(uint8_t command) const
    {
        const auto frames = world->FrameLog();
        return std::any_of(frames.begin(), frames.end(), [&](const auto& entry) { return IsCommand(entry, command); });
    }

    template <class Condition>
    static bool WaitFor(Condition condition)
    {
        for (int tries = 0; tries < 1500; ++tries) {
            if (condition())
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    bool WaitForLines(std::size_t count) const
    {
        return WaitFor([&] { return LineCount(log) >= count; });
    }

    bool WaitForOutput(const std::string& text) const
    {
        return WaitFor([&] { return ReadFile(Path("stdout")).find(text) != std::string::npos; });
    }

    std::unique_ptr<CSimBusServer> server;
    std::unique_ptr<CSimLockedWorld> world;
    std::string log;
};

// Two fresh modules are written and logged; one that comes back with the configuration is
// logged "already" and receives no record.
TEST_F(StationTest, WritesNewModulesAndSkipsOneThatHoldsTheConfiguration)
{
    const pid_t pid = Start(StationArgs({"--count", "3"}));
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitForOutput("Waiting for a module"));
    Place(4711);
    ASSERT_TRUE(WaitForLines(1));
    TakeOut();
    Place(4712);
    ASSERT_TRUE(WaitForLines(2));
    const uint16_t stored = world->FindModule(0, 100)->Checksum();
    TakeOut();
    Place(0, false);
    ASSERT_TRUE(WaitForLines(3));
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 0) << result.err;

    EXPECT_FALSE(WroteRecords()) << "the module that held the configuration was written";

    const uint16_t configuration = Loaded(config).ComputeConfigurationChecksum();
    EXPECT_EQ(stored, configuration);
    const std::string sum = std::to_string(configuration);
    const std::string lines = PythonLogLines(log);
    ASSERT_EQ(lines.substr(0, 5), "4711 ") << lines;
    const std::size_t second = lines.find("\n4712 written ");
    ASSERT_NE(second, std::string::npos) << lines;
    EXPECT_EQ(lines.substr(lines.find("\n", second + 1) + 1), "4712 already " + sum + " " + sum + " \n") << lines;
    EXPECT_NE(lines.find(" written "), std::string::npos);
    EXPECT_NE(lines.find(" " + sum + " \n"), std::string::npos)
        << "written modules end with the configuration's checksum";

    EXPECT_NE(result.out.find("Waiting for a module on SocketCAN_can0...\n4711  K3P  written  OK  "), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\n4712  K3P  already  OK  "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(result.out.rfind("Written")), "Written: 2  Already: 1  Failed: 0\n");

    // The run's first line names what the modules receive, over which channel, from which program.
    const std::string first = ReadFile(log).substr(0, ReadFile(log).find('\n'));
    for (const std::string& field : std::vector<std::string>{"\"result\":\"station started\"", "\"channel\":\"SocketCAN_can0\"",
                                    "\"version\":\"ZELCANCONFIG - Version 1.3 Revision 9 (23.10.2012)\"",
                                    "\"config\":\"" + config + "\"", "\"serial\":null"})
        EXPECT_NE(first.find(field), std::string::npos) << field << "\n" << first;
}

// A module that refuses the write, one that cannot be identified and one pulled in the middle of
// its write are logged with their causes; the station goes on with the next module.
TEST_F(StationTest, LogsFailedModulesWithTheirCauseAndGoesOnWithTheNext)
{
    const pid_t pid = Start(StationArgs({"--count", "4"}));
    ASSERT_NE(pid, 0);
    ZelSimFaults refusing;
    refusing.refuseStore = true;
    Place(4713)->SetFaults(refusing);
    ASSERT_TRUE(WaitForLines(1));
    TakeOut();
    ZelSimFaults stranger;
    stranger.idText = "OTHER";
    Place(4714)->SetFaults(stranger);
    ASSERT_TRUE(WaitForLines(2));
    TakeOut();
    // Silent from a reply well inside the write (identification and checksum take about 35).
    ZelSimFaults pulled;
    pulled.silentFrom = 60;
    Place(4716)->SetFaults(pulled);
    ASSERT_TRUE(WaitForLines(3));
    TakeOut();
    Place(4715);
    ASSERT_TRUE(WaitForLines(4));
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 1) << result.err;

    const std::string lines = PythonLogLines(log);
    EXPECT_EQ(lines.rfind("4713 failed ", 0), 0u) << lines;
    EXPECT_NE(lines.find(" None Modul doesnt accept Write\nNone failed None None another module answered: ID text OTHER\n"),
              std::string::npos)
        << "a refused write has no checksum after it, an unknown module no identity\n" << lines;
    const std::size_t pulledLine = lines.find("\n4716 failed ");
    ASSERT_NE(pulledLine, std::string::npos) << lines;
    EXPECT_NE(lines.substr(pulledLine, lines.find('\n', pulledLine + 1) - pulledLine).find("the module stopped answering"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("\n4715 written "), std::string::npos) << lines;
    // A refusal is told apart from a module that stopped answering.
    const std::string steps = PythonLogLines(log, "e['serial'], e['failed_step'], e['reply_lost'], e['ccp_return_code']");
    EXPECT_EQ(steps.rfind("4713 Modul doesnt accept Write False None\nNone CONNECT False None\n4716 ", 0), 0u) << steps;
    const std::size_t pulledSteps = steps.find("\n4716 ");
    EXPECT_NE(steps.substr(pulledSteps, steps.find('\n', pulledSteps + 1) - pulledSteps).find(" True None"),
              std::string::npos)
        << steps;
    // Between the modules the station may tell again that it waits.
    EXPECT_EQ(result.out.rfind("4713  K3P  FAILED: Modul doesnt accept Write\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\n?  ?  FAILED: another module answered: ID text OTHER\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.substr(result.out.rfind("Written")), "Written: 1  Already: 0  Failed: 3\n");
}

// A module whose checksum shows the configuration while a write cut short left its task list
// incomplete is written again, never logged "already".
TEST_F(StationTest, AModuleWithATaskListCutShortIsWrittenNotAlready)
{
    const pid_t first = Start(StationArgs({"--count", "1"}));
    Place(4719);
    ASSERT_EQ(Finish(first).exitCode, 0);
    ZelSimModuleMemory torn = world->FindModule(0, 100)->Stored();
    for (std::size_t k = 2; k < ZelSimModuleMemory::kMaxTasks; ++k)
        torn.tasks[k].fill(0);
    world->FindModule(0, 100)->Preload(torn);
    world->ClearFrameLog();

    const pid_t again = Start(StationArgs({"--count", "1"}));
    const CliResult result = Finish(again);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("4719  K3P  written  OK"), std::string::npos) << result.out;
    EXPECT_TRUE(WroteRecords());
    const std::string lines = PythonLogLines(log);
    EXPECT_EQ(lines.find(" already "), std::string::npos) << lines;
    const CZelTask& third = *Loaded(config).TaskList()->GetEntry(3);
    EXPECT_TRUE(std::equal(third.Data(), third.Data() + 17, world->FindModule(0, 100)->Stored().tasks[2].begin()))
        << "the task entries are complete again";
}

// SIGTERM during a write stops it before its next record: the module is named partial, exit 5.
TEST_F(StationTest, AnInterruptedWriteSaysTheModuleHoldsAPartialConfiguration)
{
    ZelSimFaults slow;
    slow.replyDelayMs = 5;
    Place(4721)->SetFaults(slow);
    const pid_t pid = Start({"write", config, "--device", "1", "--channel", "SocketCAN_can0"});
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return WroteRecords(); }));
    ::kill(pid, SIGTERM);
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 5) << result.out << result.err;
    EXPECT_NE(result.err.find("the module holds a partial configuration; write it again"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("Writing OK"), std::string::npos) << result.out;
    EXPECT_NE(world->FindModule(0, 100)->Checksum(), Loaded(config).ComputeConfigurationChecksum());
}

// --force writes also a module that holds the configuration already.
TEST_F(StationTest, ForceWritesAModuleThatHoldsTheConfiguration)
{
    const pid_t first = Start(StationArgs({"--count", "1"}));
    Place(4718);
    EXPECT_EQ(Finish(first).exitCode, 0);
    TakeOutNow();
    const pid_t forced = Start(StationArgs({"--count", "1", "--force"}));
    Place(0, false);
    const CliResult result = Finish(forced);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("4718  K3P  written  OK"), std::string::npos) << result.out;
    EXPECT_TRUE(Sent(kDnload));
}

// Ctrl+C ends a waiting station at once, and a station holding a module after that module.
TEST_F(StationTest, InterruptEndsTheStationWithTheSummary)
{
    const pid_t waiting = Start(StationArgs({}));
    ASSERT_NE(waiting, 0);
    ASSERT_TRUE(WaitForOutput("Waiting for a module"));
    ::kill(waiting, SIGINT);
    const CliResult idle = Finish(waiting);
    EXPECT_EQ(idle.exitCode, 0) << idle.err;
    EXPECT_EQ(idle.out, "Waiting for a module on SocketCAN_can0...\nWritten: 0  Already: 0  Failed: 0\n");

    // Interrupted while it writes, the station finishes and logs the module first.
    const pid_t pid = Start(StationArgs({}));
    ASSERT_NE(pid, 0);
    ZelSimFaults slow;
    slow.replyDelayMs = 5;
    Place(4715)->SetFaults(slow);
    ASSERT_TRUE(WaitFor([&] { return Sent(kDnload); }));
    ::kill(pid, SIGINT);
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.substr(result.out.rfind("Written")), "Written: 1  Already: 0  Failed: 0\n");
    EXPECT_EQ(PythonLogLines(log).rfind("4715 written ", 0), 0u);
    EXPECT_EQ(world->FindModule(0, 100)->Checksum(), Loaded(config).ComputeConfigurationChecksum());
}

// An adapter unplugged while the station waits is told once; the station goes on when it is back.
TEST_F(StationTest, AChannelThatGoesAwayIsToldOnceAndWaitedFor)
{
    const pid_t pid = Start(StationArgs({"--count", "1"}));
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(WaitForOutput("Waiting for a module"));
    Unplug();
    ASSERT_TRUE(WaitFor([&] { return ReadFile(Path("stderr")).find("is not available") != std::string::npos; }));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Serve());
    Place(4716);
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string gone = "CAN channel <SocketCAN_can0> is not available - waiting for it...\n";
    EXPECT_EQ(result.err, gone);
    EXPECT_NE(result.out.find("\n4716  K3P  written  OK  "), std::string::npos) << result.out;
}

// Nothing is programmed that cannot be logged, and a station that cannot start says why.
TEST_F(StationTest, RefusesToStartWithoutLogChannelOrUsableArguments)
{
    Place(4717);
    WriteFile(Path("busy.cfg"), Configuration("SocketCAN_can0", "busy", "100000"));
    std::string twelveBits = Configuration("SocketCAN_can0");
    twelveBits.replace(twelveBits.find("1, 16, 1, 1"), 11, "1, 12, 1, 1");
    WriteFile(Path("twelve.cfg"), twelveBits);
    std::string overlapping = Configuration("SocketCAN_can0");
    overlapping.replace(overlapping.find("SIGNAL_USER_3=1, , 289, 0"), 25, "SIGNAL_USER_3=1, , 288, 16");
    WriteFile(Path("overlapping.cfg"), overlapping);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {StationArgs({"--log", Path("missing/station.jsonl")}), 3,
         "Station log <" + Path("missing/station.jsonl") + "> cannot be written: No such file or directory"},
        {StationArgs({"--log", Path("home")}), 3, "cannot be written"},
        {{"station", config, "--device", "1", "--channel", "SocketCAN_can7"}, 4,
         "Connection Failure: \n\nCAN Channel <SocketCAN_can7> Is Not Available"},
        {StationArgs({"--count", "0"}), 2, "invalid number of modules <0> for --count (1 or more)"},
        {{"station", config, "--log", log}, 2, "missing --device for station"},
        {StationArgs({"--json"}), 2, "option --json does not apply to station"},
        {{"station", Path("busy.cfg"), "--device", "1", "--channel", "SocketCAN_can0"}, 6,
         "CAN Bus Load > 100% ! Continue Writing ?\nNo (give --yes to answer Yes)"},
        {{"station", Path("overlapping.cfg"), "--device", "1", "--channel", "SocketCAN_can0"}, 6,
         "Overlapping signals: CAN-ID 288 (channels 2-3)\nTheir values cannot be decoded. Continue Writing ?\n"
         "No (give --yes to answer Yes)"},
        {{"station", Path("twelve.cfg"), "--device", "1", "--channel", "SocketCAN_can0"}, 3,
         "Datalength invalid\nTask list cannot be built (Error -5) - the station writes no module"},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    const auto frames = world->FrameLog();
    EXPECT_TRUE(frames.empty()) << frames.size() << " frames sent by stations that should not have started";
}

// Stations on fixtures of their own append to one log: every line stays whole. Each station
// here has the simulated module of its own Kvaser stand-in.
TEST_F(StationTest, StationsShareOneLogLineByLine)
{
    constexpr int kStations = 3;
    std::vector<pid_t> stations;
    for (int n = 0; n < kStations; ++n)
        stations.push_back(Start({"station", config, "--device", "1", "--log", log, "--count", "1", "--force"},
                                 std::to_string(n)));
    for (int n = 0; n < kStations; ++n) {
        const CliResult result = Finish(stations[n], std::to_string(n));
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    const std::string lines = PythonLogLines(log);
    EXPECT_EQ(lines.find("BAD"), std::string::npos) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), kStations) << lines;
    EXPECT_EQ(lines.find(" failed "), std::string::npos) << lines;
}

} // namespace
