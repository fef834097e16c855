// The station's own time per module: from placing a module in the fixture to the first record
// the station writes into it, split at the moment the module first answers. Runs the real
// zelcanconfig-cli station against the simulated module on a SocketCAN stand-in interface
// served in this process; each module is placed at a random moment of the station's probing.
// Target: under 0.5 s from placed to write started.
#include "SimBusServer.h"
#include "SimLockedWorld.h"
#include "SimWorld.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Also passed to the station as --count and bounds the placing loop, so the station is expected to
// exit after this many modules.
constexpr int kModules = 12;
// Only printed with the results; no run fails for missing it.
constexpr double kTargetSeconds = 0.5;
// Tool frames whose first data byte equals this count as probing; one seen again after a module is
// removed shows the station probes anew.
constexpr uint8_t kConnect = 0x01;
// A tool frame whose first data byte equals this is taken as the start of writing a module.
constexpr uint8_t kDnload = 0x03;

// One device whose CanChannel is SocketCAN_can0, the interface the in-process server serves as
// can0; main writes it to bench.cfg for the station.
const char* const kConfiguration =
    "[SYSTEM]\nNumDevices=1\nCCPAdress=100\nCROId=1639\nDTOId=2017\n"
    "[DEVICE_1]\nName=Bench\nDesc=station bench\nCanChannel=SocketCAN_can0\nFrameSize=32\nGroupSize=32\n"
    "GroupRepeat=1\nDataReduction=0\nFrequencyHz=100\nCanBaudrate=500000\nNumSignals=3\n"
    "SIGNAL_1=U1, V, 0.000000, 10.000000, 1, 16, 0, 0\nSIGNAL_USER_1=1, , 288, 0\n"
    "SIGNAL_2=U2, V, -5.000000, 5.000000, 1, 16, 1, 1\nSIGNAL_USER_2=1, , 288, 16\n"
    "SIGNAL_3=T, degC, 0.000000, 100.000000, 1, 16, 2, 0\nSIGNAL_USER_3=1, , 289, 0\n";

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Works on a copy of the frame log, so a frame the server thread adds afterwards is seen on the
// next poll.
bool Seen(ZelSimWorld& world, bool (*match)(const ZelSimLogEntry&))
{
    const auto frames = world.FrameLog();
    return std::any_of(frames.begin(), frames.end(), match);
}

// Any frame from the module counts as its first answer.
bool Answer(const ZelSimLogEntry& entry)
{
    return entry.origin == ZelSimOrigin::Module;
}

bool WriteStart(const ZelSimLogEntry& entry)
{
    return entry.origin == ZelSimOrigin::Tool && entry.frame.data[0] == kDnload;
}

bool Probe(const ZelSimLogEntry& entry)
{
    return entry.origin == ZelSimOrigin::Tool && entry.frame.data[0] == kConnect;
}

// Polls every millisecond until the condition holds (at most 10 s); the time it held.
template <class Condition>
Clock::time_point WaitFor(Condition condition)
{
    // After 10 s the current time is returned even though the condition never held, so a stuck
    // station shows up as a time near 10 s and callers cannot tell it from success.
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(10);
    while (!condition() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Clock::now();
}

// Counts newline characters; a file that does not exist yet reads as empty and gives 0.
std::size_t Lines(const std::string& path)
{
    std::ifstream file(path);
    return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(file), {}, '\n'));
}

pid_t StartStation(const std::filesystem::path& folder)
{
    // The record log station.jsonl is what main counts lines of to see that a module was finished.
    std::vector<std::string> texts = {ZELCAN_CLI, "station", (folder / "bench.cfg").string(), "--device", "1",
                                      "--log", (folder / "station.jsonl").string(), "--count",
                                      std::to_string(kModules)};
    // These five variables are the child's whole environment; both vendor library variables point
    // at folder/none.so, which this bench never creates.
    std::vector<std::string> environment = {"HOME=" + (folder / "home").string(),
                                            "ZELCAN_SOCKETCAN_SIM=" + (folder / "net").string(),
                                            "ZELCAN_SIM_STATE=" + (folder / "cli.state").string(),
                                            "ZELCAN_KVASER_LIB=" + (folder / "none.so").string(),
                                            "ZELCAN_VECTOR_LIB=" + (folder / "none.so").string()};
    // The pointers lead into the strings of texts and environment, which stay alive until
    // posix_spawn has returned.
    std::vector<char*> args, env;
    for (auto& text : texts)
        args.push_back(text.data());
    args.push_back(nullptr);
    for (auto& text : environment)
        env.push_back(text.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The station's output goes to files in the folder instead of the bench's own console.
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so ZELCAN_CLI must be a usable path; it is also argv[0].
    const int started = posix_spawn(&pid, ZELCAN_CLI, &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // 0 stands for not started; main then skips the loop and reports failure.
    return started == 0 ? pid : 0;
}

// Takes the values by copy, so sorting leaves the caller's order alone; for 12 values the median
// is element 6, the upper middle, and an empty vector is never passed because main checks total
// first and all three vectors grow together.
void Report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-32s median %.3f s  max %.3f s\n", what, values[values.size() / 2], values.back());
}

} // namespace

int main()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelcan-station-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "home");
    std::ofstream(folder / "bench.cfg") << kConfiguration;
    ::setenv("ZELCAN_SIM_STATE", (folder / "module.state").c_str(), 1);
    CSimWorld::Instance().Reset();

    // The station reaches this interface through ZELCAN_SOCKETCAN_SIM, which names the same net
    // folder.
    CSimBusServer server((folder / "net").string(), "can0", 0);
    // Any non-empty text is a failure; 500000 equals the device's CanBaudrate.
    if (const std::string failure = server.Create(500000); !failure.empty()) {
        std::fprintf(stderr, "station_bench: %s\n", failure.c_str());
        return 1;
    }
    // The server thread runs before the station is spawned, so the interface exists when the
    // station opens it.
    server.StartThread();
    // The wrapper is built with the server's mutex and is what the polling conditions read
    // through.
    CSimLockedWorld world(CSimWorld::Instance(), server.Mutex());
    // The station starts with an empty fixture and so begins by probing.
    world.RemoveModules();

    const pid_t station = StartStation(folder);
    // The fixed seed gives the same delays on every run, each from 0 to 500 ms inclusive.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> phase(0, 500);
    std::vector<double> toAnswer, toWrite, total;
    for (int module = 0; module < kModules && station != 0; ++module) {
        // The delay puts each placement at a different point of the station's probing cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        {
            // The raw world is changed here, so the server's mutex is taken by hand.
            std::lock_guard lock(server.Mutex());
            // Deleting the state file and clearing the log make each module start fresh and leave
            // only its own frames for Seen.
            std::filesystem::remove(folder / "module.state");
            CSimWorld::Instance().ClearFrameLog();
            ZelSimModuleSetup setup;
            // Serial numbers run from 1000 to 1011.
            setup.serialNumber = 1000 + module;
            CSimWorld::Instance().AddModule(0, setup);
        }
        // Taken after the lock is released, when the module is in place.
        const Clock::time_point placed = Clock::now();
        const Clock::time_point answered = WaitFor([&] { return Seen(world, Answer); });
        // Waits only once the answer was seen, so writing is never earlier than answered.
        const Clock::time_point writing = WaitFor([&] { return Seen(world, WriteStart); });
        toAnswer.push_back(Seconds(answered - placed));
        toWrite.push_back(Seconds(writing - answered));
        // Equal to the sum of the two parts pushed before it.
        total.push_back(Seconds(writing - placed));
        // Module 0 waits for at least 1 line, module 1 for 2, and so on: the station has logged
        // this module's record.
        WaitFor([&] { return Lines((folder / "station.jsonl").string()) > static_cast<std::size_t>(module); });
        world.RemoveModules();
        // The log is cleared before the wait below so an older probe frame cannot end it early.
        world.ClearFrameLog();
        WaitFor([&] { return Seen(world, Probe); });
    }
    // Stays 0 when the station never started, and total is then empty.
    int status = 0;
    if (station != 0)
        ::waitpid(station, &status, 0);
    std::error_code ignored;
    // Fails on no data, on an exit by signal or on a non-zero exit code.
    if (total.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "station_bench: the station did not program every module\n");
        std::filesystem::remove_all(folder, ignored);
        return 1;
    }
    std::printf("%d modules, each placed at a random moment of the half-second probing\n", kModules);
    Report("placed -> first answer", toAnswer);
    Report("first answer -> write started", toWrite);
    Report("placed -> write started", total);
    std::printf("target: placed -> write started under %.1f s\n", kTargetSeconds);
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
