// The SocketCAN adapter on the real kernel through a vcan interface. Where the kernel offers no CAN
// sockets or no vcan interface is up, the test reports itself skipped with the reason.
#include "CanSocketCan.h"

#include <gtest/gtest.h>

#include <linux/can.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kSkipped = 77;

std::string g_interface;

// A vcan interface that is up: the one named by ZELCAN_VCAN, else the first one the kernel lists.
std::string FindVcan()
{
    if (const char* named = std::getenv("ZELCAN_VCAN"); named != nullptr && *named != '\0')
        return named;
    for (const std::string& name : MakeLinuxSocketCanKernel()->Interfaces()) {
        SocketCanLink link;
        if (name.rfind("vcan", 0) == 0 && MakeLinuxSocketCanKernel()->ReadLink(name, &link) == 0 && link.up)
            return name;
    }
    return {};
}

// A second node on the bus, played by a raw socket of the test.
class CPeer {
public:
    explicit CPeer(const std::string& name)
    {
        m_fd = socket(PF_CAN, SOCK_RAW, CAN_RAW);
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = static_cast<int>(if_nametoindex(name.c_str()));
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~CPeer() { close(m_fd); }

    void Send(uint32_t id, std::initializer_list<uint8_t> data)
    {
        can_frame frame{};
        frame.can_id = id;
        frame.len = static_cast<uint8_t>(data.size());
        std::copy(data.begin(), data.end(), frame.data);
        ASSERT_EQ(write(m_fd, &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
    }

    bool Receive(can_frame* frame)
    {
        pollfd waiting{m_fd, POLLIN, 0};
        return poll(&waiting, 1, 1000) == 1 && read(m_fd, frame, sizeof *frame) == sizeof *frame;
    }

private:
    int m_fd = -1;
};

// The program's channel on the test's vcan interface, started at 500 kbit/s.
struct CStartedVcan {
    CCanSocketCanDriver driver{MakeLinuxSocketCanKernel()};
    CCanList list;
    CCanChannel* channel = nullptr;

    void Start()
    {
        ASSERT_EQ(driver.Open(list), 0);
        channel = list.FindChannel(("SocketCAN_" + g_interface).c_str());
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->Start(500000), 1) << channel->Text();
    }
};

TEST(SocketCanKernel, AVcanInterfaceCarriesCommandsRepliesAndLiveFrames)
{
    CStartedVcan vcan;
    ASSERT_NO_FATAL_FAILURE(vcan.Start());
    CCanChannel* channel = vcan.channel;
    CPeer module(g_interface);

    const uint8_t command[8] = {0x01, 0x07, 0x64, 0x00, 0, 0, 0, 0};
    ASSERT_EQ(channel->Write(0x667, command, 8, 0, 0), 0) << channel->Text();
    can_frame sent{};
    ASSERT_TRUE(module.Receive(&sent));
    EXPECT_EQ(sent.can_id, 0x667u);
    EXPECT_EQ(sent.len, 8);
    EXPECT_EQ(std::memcmp(sent.data, command, 8), 0);

    channel->SetAcceptance(0x7E1, 0x7FF);
    module.Send(0x100, {1, 2});
    module.Send(0x7E1, {0xFF, 0x00, 0x07});
    CanMessage reply;
    ASSERT_EQ(channel->ReadSpecific(0x7E1, 1000, &reply), 0) << channel->Text();
    EXPECT_EQ(reply.dlc, 3u);
    EXPECT_EQ(reply.data[2], 0x07);

    channel->ResetAcceptance();
    module.Send(0x120, {5, 6});
    pollfd waiting{channel->Handle(), POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 1000), 1);
    CanRxFrame live;
    ASSERT_EQ(channel->Read(&live), 0);
    EXPECT_EQ(live.id, 0x120);
    EXPECT_EQ(live.data[1], 6);
    EXPECT_EQ(channel->Read(&live), -2);
    EXPECT_EQ(channel->Stop(), 1);
}

// A peer floods the bus while the program does not read: the socket holds more than a whole tick
// of a busy bus, and every frame the kernel dropped beyond that is counted as lost.
TEST(SocketCanKernel, TheSocketHoldsAWholeTickAndCountsWhatTheKernelDropped)
{
    CStartedVcan vcan;
    ASSERT_NO_FATAL_FAILURE(vcan.Start());
    CCanChannel* channel = vcan.channel;
    CPeer module(g_interface);
    constexpr uint64_t kFlood = 10000;
    for (uint64_t n = 0; n < kFlood; ++n)
        module.Send(0x120, {static_cast<uint8_t>(n)});
    CanRxFrame frame;
    uint64_t read = 0;
    while (channel->Read(&frame) == 0)
        ++read;
    EXPECT_GE(read, 2000u) << "a tick at 8,000 frames per second is 800 frames";
    EXPECT_LT(read, kFlood);
    // The kernel hands its drop count over with the next frame it could queue.
    module.Send(0x121, {1});
    pollfd waiting{channel->Handle(), POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 1000), 1);
    ASSERT_EQ(channel->Read(&frame), 0);
    EXPECT_EQ(frame.id, 0x121);
    EXPECT_EQ(read + channel->LostFrames(), kFlood) << read << " read";
    EXPECT_EQ(channel->Stop(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    const int probe = socket(PF_CAN, SOCK_RAW, CAN_RAW);
    if (probe < 0) {
        std::printf("SKIPPED: this kernel offers no CAN sockets: socket(PF_CAN): %s\n", std::strerror(errno));
        return kSkipped;
    }
    close(probe);
    g_interface = FindVcan();
    if (g_interface.empty()) {
        std::printf("SKIPPED: no vcan interface is up (sudo modprobe vcan; sudo ip link add dev vcan0 type vcan; "
                    "sudo ip link set vcan0 up)\n");
        return kSkipped;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
