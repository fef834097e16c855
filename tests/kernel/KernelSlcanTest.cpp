// Bit rates on a CAN device with real bit timing: a serial-line adapter (slcan) played by the test
// on a pseudo terminal. The kernel sends the adapter its commands ("C", "S<n>", "O", each answered
// with "\r") and frames as "tIIIL<data>\r" both ways; the test carries the frames to and from the
// simulated module on vcan0.
#include "KernelRig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/can.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <regex>
#include <thread>

namespace {

constexpr int kSerialLineCan = 17; // N_SLCAN
constexpr canid_t kReplyId = 2017;

// The adapter's side of the terminal: answers commands, turns frames into vcan0 frames and back.
class CSerialAdapter {
public:
    CSerialAdapter()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slave = open(ptsname(m_master), O_RDWR | O_NOCTTY);
        termios raw{};
        tcgetattr(m_slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_slave, TCSANOW, &raw);
        int discipline = kSerialLineCan;
        char name[IFNAMSIZ] = {};
        if (ioctl(m_slave, TIOCSETD, &discipline) != 0 || ioctl(m_slave, SIOCGIFNAME, name) != 0)
            return;
        m_interface = name;
        m_bus = socket(PF_CAN, SOCK_RAW, CAN_RAW);
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = static_cast<int>(if_nametoindex("vcan0"));
        bind(m_bus, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CSerialAdapter()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_slave, m_master, m_bus})
            if (fd >= 0)
                close(fd);
    }

    // The interface the kernel made of the terminal (can0, ...); empty when that failed.
    const std::string& Interface() const { return m_interface; }
    // The commands received since the last call, separated by blanks ("C S6 O").
    std::string TakeCommands()
    {
        std::lock_guard lock(m_mutex);
        std::string commands;
        commands.swap(m_commands);
        return commands;
    }

private:
    void Serve()
    {
        std::string line;
        while (!m_stop) {
            pollfd waiting[] = {{m_master, POLLIN, 0}, {m_bus, POLLIN, 0}};
            if (poll(waiting, 2, 20) <= 0)
                continue;
            char bytes[256];
            const ssize_t size = (waiting[0].revents & POLLIN) != 0 ? read(m_master, bytes, sizeof bytes) : 0;
            for (ssize_t i = 0; i < size; ++i) {
                if (bytes[i] != '\r') {
                    line += bytes[i];
                    continue;
                }
                TakeLine(line);
                line.clear();
            }
            // Only the module's replies: its measurement frames would only load the terminal.
            can_frame frame{};
            if ((waiting[1].revents & POLLIN) != 0 && read(m_bus, &frame, sizeof frame) == sizeof frame &&
                frame.can_id == kReplyId)
                SendToKernel(frame);
        }
    }

    void TakeLine(const std::string& line)
    {
        if (line.size() >= 5 && line[0] == 't') {
            can_frame frame{};
            frame.can_id = static_cast<canid_t>(std::stoul(line.substr(1, 3), nullptr, 16));
            frame.len = static_cast<uint8_t>(std::min(line[4] - '0', 8));
            for (int i = 0; i < frame.len && 5 + 2 * i + 2 <= static_cast<int>(line.size()); ++i)
                frame.data[i] = static_cast<uint8_t>(std::stoul(line.substr(5 + 2 * i, 2), nullptr, 16));
            write(m_bus, &frame, sizeof frame);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_commands += (m_commands.empty() ? "" : " ") + line;
        }
        write(m_master, "\r", 1);
    }

    void SendToKernel(const can_frame& frame)
    {
        char text[32];
        int length = std::snprintf(text, sizeof text, "t%03X%d", frame.can_id & CAN_SFF_MASK, frame.len);
        for (int i = 0; i < frame.len; ++i)
            length += std::snprintf(text + length, sizeof text - length, "%02X", frame.data[i]);
        text[length++] = '\r';
        write(m_master, text, length);
    }

    int m_master = -1;
    int m_slave = -1;
    int m_bus = -1;
    std::string m_interface;
    std::mutex m_mutex;
    std::string m_commands;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct SlcanCase {
    const char* name;
    uint32_t startedAt; // 0: the interface is down
    bool unprivileged;
    uint32_t deviceRate;
    int exitCode;
    const char* commands; // the last commands the adapter hears from the program; "": no bit rate
    const char* message;  // a regular expression for the program's output; IF stands for the interface
};

const SlcanCase kCases[] = {
    {"DownAsRootIsSetAndStarted", 0, false, 500000, 0, "C S6 O", "Connection OK"},
    {"OtherRateAsRootIsStoppedSetAndStarted", 250000, false, 500000, 0, "C C S6 O", "Connection OK"},
    {"DownUnprivilegedNamesTheCommand", 0, true, 500000, 4, "",
     "Connection Failure: \n\nSocketCAN IF is down, the device needs 500000 bit/s: sudo ip link set IF up type can "
     "bitrate 500000"},
    {"OtherRateUnprivilegedNamesTheCommands", 250000, true, 500000, 4, "",
     "Connection Failure: \n\nSocketCAN IF runs at 250000 bit/s, the device needs 500000: sudo ip link set IF down; "
     "sudo ip link set IF up type can bitrate 500000"},
    {"ARateTheAdapterLacksNamesTheRatesItOffers", 0, false, 83333, 4, "",
     "SocketCAN IF does not offer the 83333 bit/s the device needs; it offers 10000, 20000, 50000, 100000, 125000, "
     "250000, 500000, 800000, 1000000 bit/s"},
};

class KernelSlcanTest : public ::testing::TestWithParam<SlcanCase> {};

TEST_P(KernelSlcanTest, TheProgramSetsTheRateOrSaysHow)
{
    const SlcanCase& c = GetParam();
    RestoreVcan0();
    CKernelRig rig;
    ASSERT_TRUE(rig.StartModule("vcan0"));
    CSerialAdapter adapter;
    const std::string name = adapter.Interface();
    ASSERT_FALSE(name.empty()) << "no slcan interface: " << std::strerror(errno);
    if (c.startedAt != 0) {
        ASSERT_EQ(Shell("ip link set " + name + " up type can bitrate " + std::to_string(c.startedAt)), 0);
    }
    adapter.TakeCommands();

    const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const ProgramRun run = rig.RunCli({"identify", rig.Configuration("SocketCAN_" + name, c.deviceRate), "--device", "1"},
                                      c.unprivileged ? nobody : std::vector<std::string>{});

    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    // Only the commands at the end are the program's: the start at another rate may still finish before.
    const std::string commands = adapter.TakeCommands();
    if (*c.commands == '\0') {
        EXPECT_EQ(commands.find('S'), std::string::npos) << commands;
    } else {
        EXPECT_TRUE(commands.ends_with(c.commands)) << commands;
    }
    const std::string expected = std::regex_replace(c.message, std::regex("IF"), name);
    EXPECT_NE((run.out + run.err).find(expected), std::string::npos) << run.out << run.err;
    if (c.exitCode == 0) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelSlcanTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SlcanCase>& info) { return info.param.name; });

} // namespace
