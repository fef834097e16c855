// The monitor's raw log against the can-utils on the kernel's vcan0: the same frames with the same
// kernel stamps as candump -L, replayed unchanged by canplayer -I, and a flood beyond the socket's
// queue accounted for frame by frame.
#include "KernelRig.h"

#include <gtest/gtest.h>

#include <linux/can.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The device's signals: U1 and U2 on 0x120, T on 0x121.
constexpr canid_t kFirstId = 0x120;
constexpr canid_t kSecondId = 0x121;
constexpr int kRate = 8000;
constexpr int kPaced = 2 * kRate;
constexpr int kFlood = 40000;

// The i-th frame of a sequence: the two identifiers by turns, values that change with every frame.
can_frame NthFrame(int i)
{
    can_frame frame{};
    frame.can_id = i % 2 == 0 ? kFirstId : kSecondId;
    frame.len = 8;
    const auto value = static_cast<uint16_t>(i * 7);
    const auto other = static_cast<uint16_t>(~value);
    const uint8_t bytes[8] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                              static_cast<uint8_t>(other >> 8), static_cast<uint8_t>(other),
                              static_cast<uint8_t>(i), 0, 0, 0};
    std::copy(std::begin(bytes), std::end(bytes), frame.data);
    return frame;
}

// A node of the test's own on vcan0.
class CSender {
public:
    CSender()
    {
        m_fd = socket(PF_CAN, SOCK_RAW, CAN_RAW);
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = static_cast<int>(if_nametoindex("vcan0"));
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~CSender()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Ready() const { return m_fd >= 0; }

    // Sends the frames, at the rate per second (0: as fast as the device takes them); how many went.
    int Send(int count, int perSecond)
    {
        const auto start = std::chrono::steady_clock::now();
        int sent = 0;
        while (sent < count) {
            const auto due = perSecond == 0 ? count
                                            : static_cast<int>(std::min<long long>(
                                                  count, (std::chrono::steady_clock::now() - start) / 1us *
                                                                 perSecond / 1000000 + 1));
            for (; sent < due; ++sent) {
                const can_frame frame = NthFrame(sent);
                // A full transmit queue is waited out: every frame goes.
                while (write(m_fd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
                    if (errno != ENOBUFS && errno != EAGAIN)
                        return sent;
                    std::this_thread::sleep_for(100us);
                }
            }
            if (perSecond != 0)
                std::this_thread::sleep_for(500us);
        }
        return sent;
    }

private:
    int m_fd = -1;
};

struct LogLine {
    long long microseconds = 0;
    std::string interfaceName;
    std::string frame;
};

std::vector<LogLine> ReadLog(const std::string& path)
{
    std::vector<LogLine> lines;
    std::ifstream in(path);
    static const std::regex line(R"(\((\d+)\.(\d{6})\) (\S+) (\S+))");
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (!std::regex_match(text, match, line))
            continue;
        lines.push_back({std::stoll(match[1]) * 1000000 + std::stoll(match[2]), match[3], match[4]});
    }
    return lines;
}

std::size_t LineCount(const std::string& path)
{
    std::ifstream in(path);
    std::size_t count = 0;
    for (std::string text; std::getline(in, text);)
        ++count;
    return count;
}

// Waits until the file holds the lines (candump writes them when it ends).
bool WaitForLines(const std::string& path, std::size_t lines)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (LineCount(path) < lines) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Ends a monitor once its log has stopped growing (it reads whatever the socket still holds,
// then the interrupt makes it print its summary): an emulated kernel on a busy machine can take
// far longer than any fixed run time to deliver a flood.
void InterruptWhenTheLogRests(pid_t monitor, const std::string& log)
{
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::size_t lines = LineCount(log);
    for (int still = 0; still < 10 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(200ms);
        const std::size_t now = LineCount(log);
        still = now == lines ? still + 1 : 0;
        lines = now;
    }
    kill(monitor, SIGINT);
}

// The monitor's summary table: one line per signal with its frames, last, min and max value.
std::string Table(const std::string& out)
{
    return out.substr(0, out.find("Dropped frames"));
}

long FramesOf(const std::string& out, const std::string& signal)
{
    std::smatch match;
    const std::regex row("(^|\n)" + signal + "\t[^\t]*\t(\\d+)\t");
    return std::regex_search(out, match, row) ? std::stol(match[2]) : -1;
}

long long DroppedOf(const std::string& out)
{
    std::smatch match;
    return std::regex_search(out, match, std::regex("Dropped frames: (\\d+)")) ? std::stoll(match[1]) : 0;
}

class KernelLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RestoreVcan0();
        ASSERT_TRUE(sender.Ready());
        config = rig.Configuration("SocketCAN_vcan0");
    }

    // The monitor, once it receives from vcan0 (its start takes seconds in an emulated kernel); it
    // runs until InterruptWhenTheLogRests ends it.
    pid_t StartMonitor(const std::string& log)
    {
        const int before = Receivers("vcan0");
        const pid_t monitor = rig.StartCli({"monitor", config, "--device", "1", "--seconds", "600", "--log", log});
        return WaitForReceivers("vcan0", before + 1) ? monitor : 0;
    }

    CKernelRig rig;
    CSender sender;
    std::string config;
};

TEST_F(KernelLogTest, OurLogHoldsCandumpsFramesAndStampsAndCanplayerReplaysItToTheSameValues)
{
    const std::string ours = rig.Path("ours.log");
    const std::string candump = rig.Path("candump.log");
    const int before = Receivers("vcan0");
    ASSERT_EQ(Shell("timeout 120 candump -L -r 8388608 -n " + std::to_string(kPaced) + " vcan0 >" + candump + " 2>&1 &"), 0);
    ASSERT_TRUE(WaitForReceivers("vcan0", before + 1));
    const auto started = std::chrono::steady_clock::now();
    const pid_t monitor = StartMonitor(ours);
    ASSERT_NE(monitor, 0);
    ASSERT_EQ(sender.Send(kPaced, kRate), kPaced);
    InterruptWhenTheLogRests(monitor, ours);
    const ProgramRun run = rig.Finish(monitor, started);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(WaitForLines(candump, kPaced)) << LineCount(candump) << " lines from candump; the monitor: " << run.out;

    const std::vector<LogLine> logged = ReadLog(ours);
    const std::vector<LogLine> dumped = ReadLog(candump);
    ASSERT_EQ(logged.size(), static_cast<std::size_t>(kPaced)) << run.out;
    ASSERT_EQ(dumped.size(), logged.size());
    long long furthest = 0;
    std::size_t equalNeighbours = 0;
    for (std::size_t n = 0; n < logged.size(); ++n) {
        ASSERT_EQ(logged[n].interfaceName, "vcan0");
        ASSERT_EQ(logged[n].frame, dumped[n].frame) << n;
        furthest = std::max(furthest, std::llabs(logged[n].microseconds - dumped[n].microseconds));
        equalNeighbours += n > 0 && logged[n].microseconds == logged[n - 1].microseconds ? 1 : 0;
    }
    EXPECT_LE(furthest, 1000) << "microseconds between our stamp and candump's";
    EXPECT_LE(equalNeighbours * 100, logged.size()) << equalNeighbours << " equal neighbours";
    std::cout << "furthest " << furthest << " us from candump, " << equalNeighbours << " equal neighbours of "
              << logged.size() << '\n';

    // The log as it is, interface name included, replayed on the bus: the same values again.
    const std::string replayed = rig.Path("replayed.log");
    const auto replayStarted = std::chrono::steady_clock::now();
    const pid_t second = StartMonitor(replayed);
    ASSERT_NE(second, 0);
    ASSERT_EQ(Shell("canplayer -I " + ours), 0);
    InterruptWhenTheLogRests(second, replayed);
    const ProgramRun replay = rig.Finish(second, replayStarted);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(Table(replay.out), Table(run.out));
    const std::vector<LogLine> again = ReadLog(replayed);
    ASSERT_EQ(again.size(), logged.size());
    for (std::size_t n = 0; n < again.size(); ++n)
        ASSERT_EQ(again[n].frame, logged[n].frame) << n;
}

// The monitor held still while the flood comes: the socket's queue overflows, and the kernel
// tells how many frames it dropped with the next frame, sent once the monitor reads again.
TEST_F(KernelLogTest, AFloodBeyondTheQueueIsDecodedOrCountedAsDroppedFrameByFrame)
{
    const auto started = std::chrono::steady_clock::now();
    const std::string log = rig.Path("flood.log");
    const pid_t monitor = StartMonitor(log);
    ASSERT_NE(monitor, 0);
    ASSERT_EQ(kill(monitor, SIGSTOP), 0);
    const int flood = sender.Send(kFlood, 0);
    ASSERT_EQ(kill(monitor, SIGCONT), 0);
    std::this_thread::sleep_for(1s);
    const int sent = flood + sender.Send(1, 0);
    ASSERT_EQ(sent, kFlood + 1);
    InterruptWhenTheLogRests(monitor, log);
    const ProgramRun run = rig.Finish(monitor, started);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const long first = FramesOf(run.out, "U1");
    const long second = FramesOf(run.out, "T");
    ASSERT_GE(first, 0) << run.out;
    ASSERT_GE(second, 0) << run.out;
    const long long dropped = DroppedOf(run.out);
    EXPECT_GT(dropped, 0) << "the flood went beyond the queue: " << run.out;
    EXPECT_EQ(first + second + dropped, sent) << run.out;
    EXPECT_EQ(run.out.find("at least"), std::string::npos) << "the kernel counts every frame: " << run.out;
    EXPECT_EQ(LineCount(log), static_cast<std::size_t>(first + second));
    std::cout << run.out;
}

} // namespace
