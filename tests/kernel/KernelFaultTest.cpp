// Faults on the kernel's vcan0 while the command-line program talks to the simulated module: each
// ends within a bounded time with the failed step and its cause on stderr.
#include "KernelRig.h"

#include <gtest/gtest.h>

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

namespace {

constexpr canid_t kCommandId = 1639;
constexpr uint8_t kDnload6 = 0x23;

// Waits on vcan0 for the first DNLOAD_6 of the program: its write has begun.
bool WriteHasBegun()
{
    const int fd = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(if_nametoindex("vcan0"));
    const can_filter commands{kCommandId, CAN_SFF_MASK | CAN_EFF_FLAG | CAN_RTR_FLAG};
    setsockopt(fd, SOL_CAN_RAW, CAN_RAW_FILTER, &commands, sizeof commands);
    bool begun = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (can_frame frame{}; begun && frame.data[0] != kDnload6;) {
        pollfd waiting{fd, POLLIN, 0};
        begun = std::chrono::steady_clock::now() < deadline && poll(&waiting, 1, 1000) >= 0 &&
                ((waiting.revents & POLLIN) == 0 || read(fd, &frame, sizeof frame) == sizeof frame);
    }
    close(fd);
    return begun;
}

} // namespace

namespace {

using namespace std::chrono_literals;

struct FaultCase {
    const char* name;
    std::vector<std::string> moduleOptions;
    const char* before; // shell command before the program starts
    const char* during; // shell command while it runs
    const char* command;
    int exitCode;
    const char* message; // a regular expression stderr must contain
};

// Replies come late enough that a write lasts well over a second.
const std::vector<std::string> kSlowModule = {"--reply-delay=5"};

const FaultCase kCases[] = {
    {"DownDuringAWrite", kSlowModule, "", "ip link set vcan0 down", "write", 5,
     R"(failed \(Ext=[0-9]+ Adr=[0-9]+\) - SocketCAN vcan0 went down during the transfer: check it with: ip -details link show vcan0)"},
    {"DeletedDuringAWrite", kSlowModule, "", "ip link del vcan0", "write", 5,
     R"(failed \(Ext=[0-9]+ Adr=[0-9]+\) - SocketCAN vcan0 has disappeared during the transfer: check the adapter and its cable)"},
    {"ModuleNeverAnswers", {"--no-replies"}, "", "", "identify", 4,
     R"(Connection Failure: \n\nError CCP Connect - Timeout Reading from Device)"},
    {"TransmitQueueStaysFull", {}, "tc qdisc add dev vcan0 root plug limit 5 && tc qdisc change dev vcan0 root plug block",
     "", "identify", 4,
     R"(Error CCP Connect - Write Error - SocketCAN vcan0: the transmit queue stays full - no node acknowledges the frames \(module unpowered, wrong bit rate or missing termination\?\))"},
};

class KernelFaultTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override { RestoreVcan0(); }
    void TearDown() override { RestoreVcan0(); }
};

TEST_P(KernelFaultTest, EndsInBoundedTimeWithTheStepAndItsCause)
{
    const FaultCase& c = GetParam();
    CKernelRig rig;
    ASSERT_TRUE(rig.StartModule("vcan0", c.moduleOptions));
    const std::string config = rig.Configuration("SocketCAN_vcan0");
    if (*c.before != '\0') {
        ASSERT_EQ(Shell(c.before), 0);
    }

    const auto started = std::chrono::steady_clock::now();
    const pid_t cli = rig.StartCli({c.command, config, "--device", "1"});
    if (*c.during != '\0') {
        EXPECT_TRUE(WriteHasBegun());
        EXPECT_EQ(Shell(c.during), 0);
    }
    const ProgramRun run = rig.Finish(cli, started);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.message))) << run.err;
    EXPECT_LT(run.took, 10s);
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelFaultTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

} // namespace
