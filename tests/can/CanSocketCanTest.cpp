// The SocketCAN adapter through its stand-in bus: a folder laid out like /sys/class/net and a
// SOCK_SEQPACKET server played by the test itself, one 16-byte struct can_frame per packet.
#include "CanSocketCan.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using Packet = std::array<uint8_t, 16>;

// The Linux can_id flag bits: 0x20000000 marks an error frame and 0x80000000 an extended (29-bit)
// identifier. kDto is 0x7E1, which is 2017 in decimal, the number the no-reply texts print.
constexpr uint32_t kErrFlag = 0x20000000;
constexpr uint32_t kEffFlag = 0x80000000;
constexpr uint32_t kDto = 0x7E1;

// A packet laid out by hand at the Linux offsets: can_id at 0, len at 4, data at 8.
Packet Frame(uint32_t canId, std::initializer_list<uint8_t> data)
{
    // The packet starts zeroed, so bytes 5 to 7 and the unused data bytes stay 0. The
    // byte-for-byte comparison with what the adapter writes depends on that. can_id goes in least
    // significant byte first: 0x667 becomes 67 06 00 00.
    Packet packet{};
    for (int i = 0; i < 4; ++i)
        packet[i] = static_cast<uint8_t>(canId >> (8 * i));
    // The length byte is the number of data bytes given, so Frame(0x100, {0xFF, 1}) has len 2.
    packet[4] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), packet.begin() + 8);
    return packet;
}

// Only the first line comes back, without the newline that WriteText adds, so it compares equal to
// plain values such as "500000". A missing file gives "".
std::string ReadText(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

void WriteText(const std::string& file, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the adapter reads it. The trailing newline matches the format of sysfs
    // files.
    std::ofstream(file) << text << '\n';
}

class SocketCanTest : public ::testing::Test {
protected:
    // -1 means there is no socket, or that ServerVanishes already closed it, so each descriptor is
    // closed once at most.
    ~SocketCanTest() override
    {
        for (int fd : {m_listener, m_peer})
            if (fd >= 0)
                close(fd);
    }

    // An interface entry; with a server, its bus socket listens.
    void AddInterface(const std::string& name, const std::string& type, const std::string& state,
                      uint32_t bitrate, bool server = true)
    {
        // The entry has type, operstate and bitrate files. Type 280 is the Linux ARPHRD_CAN
        // number, and the listing test shows that entries of any other type are skipped.
        const std::string entry = folder.Path(name);
        std::filesystem::create_directories(entry);
        WriteText(entry + "/type", type);
        WriteText(entry + "/operstate", state);
        WriteText(entry + "/bitrate", std::to_string(bitrate));
        if (!server)
            return;
        // The bus socket is a file named "bus" inside the interface entry. The address is zeroed
        // and strncpy leaves room for the last byte, so the path stays terminated. Each server
        // call replaces m_listener.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (entry + "/bus").c_str(), sizeof address.sun_path - 1);
        m_listener = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        // An ASSERT in a void helper only returns from the helper on failure. The test then goes
        // on and fails on the checks that come after it.
        ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(m_listener, 4), 0);
    }

    // can0, up at 500 kbit/s, opened and started, its connection accepted by the test.
    CCanSocketCanChannel& Started()
    {
        // Start() connects to the listening bus socket. The connection waits in the backlog until
        // accept() here hands the test its end of it as m_peer.
        AddInterface("can0", "280", "up", 500000);
        driver.Open(list);
        auto* channel = static_cast<CCanSocketCanChannel*>(list.FindChannel("SocketCAN_can0"));
        EXPECT_NE(channel, nullptr);
        EXPECT_EQ(channel->Start(500000), 1) << channel->Text();
        m_peer = accept(m_listener, nullptr, nullptr);
        EXPECT_GE(m_peer, 0);
        return *channel;
    }

    void ServerSends(const Packet& packet) { ServerSendsBytes(packet.data(), packet.size()); }
    void ServerSendsBytes(const uint8_t* bytes, std::size_t size)
    {
        // SOCK_SEQPACKET keeps packet boundaries, so each send reaches the adapter as exactly one
        // frame. The 20-byte sends in the drop-count test make use of this.
        ASSERT_EQ(send(m_peer, bytes, size, 0), static_cast<ssize_t>(size));
    }

    // One packet off the bus, if one is waiting.
    bool ServerTakes()
    {
        Packet packet{};
        // MSG_DONTWAIT makes an empty queue return -1 at once instead of blocking. That lets a
        // loop drain the bus until nothing is left.
        return recv(m_peer, packet.data(), packet.size(), MSG_DONTWAIT) == 16;
    }

    Packet ServerReceives()
    {
        Packet packet{};
        EXPECT_EQ(recv(m_peer, packet.data(), packet.size(), MSG_DONTWAIT), 16);
        return packet;
    }

    void ServerVanishes()
    {
        // Closing the peer ends the adapter's connection. Removing the entry makes the interface
        // absent, so a later Start() fails with -4.
        close(m_peer);
        m_peer = -1;
        std::filesystem::remove_all(folder.Path("can0"));
    }

    CTempFolder folder;
    // Members are initialised in declaration order, so the temporary folder already exists when
    // the simulated kernel is rooted at it.
    CCanSocketCanDriver driver{MakeSimulatedSocketCanKernel(folder.Folder())};
    CCanList list;

private:
    int m_listener = -1;
    int m_peer = -1;
};

TEST_F(SocketCanTest, ListsEveryCanInterfaceUpOrDownAndIgnoresOtherEntries)
{
    // can0, can1 and vcan0 have type 280 and are listed whatever their operstate. eth0 (type 1),
    // the bare lo directory and the stray file are ignored. can0 is added after can1 yet comes
    // first, so the list is in name order.
    AddInterface("can1", "280", "down", 250000, false);
    AddInterface("can0", "280", "up", 500000, false);
    AddInterface("eth0", "1", "up", 0, false);
    AddInterface("vcan0", "280", "unknown", 0, false);
    std::filesystem::create_directories(folder.Path("lo"));
    WriteText(folder.Path("stray-file"), "280");

    EXPECT_EQ(driver.Open(list), 0);
    std::string names;
    list.ChannelNamesText(&names);
    EXPECT_EQ(names, "SocketCAN_can0\nSocketCAN_can1\nSocketCAN_vcan0\n");
    EXPECT_STREQ(list.FindChannel("SocketCAN_can1")->Info().hardwareTypeName, "SocketCAN");
}

// state and bitrate are written to the entry. When writable is false, the bitrate file is made
// read-only (0444). started is the expected Start() result.
struct BitrateCase {
    const char* state;
    uint32_t bitrate;
    bool writable;
    int started;
    const char* text;          // the error text, or the bit rate file afterwards
    const char* offered = ""; // the fixed rates of the device, if any
};

class SocketCanBitrateTest : public SocketCanTest, public ::testing::WithParamInterface<BitrateCase> {};

TEST_P(SocketCanBitrateTest, UsesSetsOrNamesTheCommand)
{
    const BitrateCase& c = GetParam();
    AddInterface("can0", "280", c.state, c.bitrate);
    if (!c.writable)
        chmod(folder.Path("can0/bitrate").c_str(), 0444);
    // bitrate_const holds the fixed rates the device offers, separated by spaces.
    if (*c.offered != '\0')
        WriteText(folder.Path("can0/bitrate_const"), c.offered);
    driver.Open(list);
    CCanChannel* channel = list.FindChannel("SocketCAN_can0");

    EXPECT_EQ(channel->Start(500000), c.started);
    if (c.started == 1) {
        EXPECT_EQ(ReadText(folder.Path("can0/bitrate")), c.text);
        // A down interface must come up with the new rate. Any other state is left as it was
        // written.
        EXPECT_EQ(ReadText(folder.Path("can0/operstate")), c.state == std::string("down") ? "up" : c.state);
        EXPECT_TRUE(channel->IsBusOn());
    } else {
        EXPECT_EQ(channel->FirstText(), c.text);
        EXPECT_FALSE(channel->IsStarted());
    }
}

// Reading the cases in order: a matching read-only rate is used as it is; "unknown" with 0 (a
// virtual interface) starts untouched; a writable mismatch is rewritten; down plus writable is set
// and brought up; read-only mismatches fail with -5 and the ip command to run; an offered list
// containing 500000 lets it be set, and one without it fails, naming the rates it has.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketCanBitrateTest,
    ::testing::Values(
        BitrateCase{"up", 500000, false, 1, "500000"}, BitrateCase{"unknown", 0, false, 1, "0"},
        BitrateCase{"up", 250000, true, 1, "500000"}, BitrateCase{"down", 500000, true, 1, "500000"},
        BitrateCase{"up", 250000, false, -5,
                    "SocketCAN can0 runs at 250000 bit/s, the device needs 500000: sudo ip link set can0 down; sudo "
                    "ip link set can0 up type can bitrate 500000"},
        BitrateCase{"down", 500000, false, -5,
                    "SocketCAN can0 is down, the device needs 500000 bit/s: sudo ip link set can0 up type can "
                    "bitrate 500000"},
        BitrateCase{"up", 250000, true, 1, "500000", "250000 500000"},
        BitrateCase{"up", 250000, true, -5,
                    "SocketCAN can0 does not offer the 500000 bit/s the device needs; it offers 125000, 250000 bit/s",
                    "125000 250000"}));

TEST_F(SocketCanTest, AnAbsentInterfaceOrBusFailsToStartWithItsText)
{
    // No server is listening, so the entry exists but connecting to its bus fails. The -4 text
    // carries the system error string.
    AddInterface("can0", "280", "up", 500000, false);
    driver.Open(list);
    CCanChannel* channel = list.FindChannel("SocketCAN_can0");
    EXPECT_EQ(channel->Start(500000), -4);
    EXPECT_EQ(channel->FirstText(), "SocketCAN can0 cannot be opened: No such file or directory");
    // Clearing the first error makes FirstText show the second failure, not the one before.
    channel->ClearError();

    // Without the entry, the interface counts as absent, and the text gives the ip command that
    // checks it.
    std::filesystem::remove_all(folder.Path("can0"));
    EXPECT_EQ(channel->Start(500000), -4);
    EXPECT_EQ(channel->FirstText(), "SocketCAN can0 is not present: connect the adapter and check it with: ip link "
                               "show can0");
}

TEST_F(SocketCanTest, FramesTravelByteForByteAtTheLinuxOffsets)
{
    CCanChannel& channel = Started();
    const uint8_t command[8] = {0x01, 0x07, 0x64, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
    // The frame reaches the bus exactly as Frame() lays it out. 0x800 is above 0x7FF, the largest
    // 11-bit identifier, so it is refused with -4.
    EXPECT_EQ(channel.Write(0x667, command, 8, 0, 0), 0);
    EXPECT_EQ(ServerReceives(), Frame(0x667, {0x01, 0x07, 0x64, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(channel.Write(0x800, command, 8, 0, 0), -4) << "no 11-bit identifier";

    // ReadSpecific has to skip three frames before the reply: one with a different identifier, an
    // extended one whose low bits equal 0x7E1, and one starting with 0xFE. Only the frame starting
    // with 0xFF is taken.
    ServerSends(Frame(0x100, {0xFF, 1}));               // another identifier
    ServerSends(Frame(kDto | kEffFlag, {0xFF, 2}));     // extended, same low bits
    ServerSends(Frame(kDto, {0xFE, 3}));                // an event, no command reply
    ServerSends(Frame(kDto, {0xFF, 0x00, 0x07, 0x12, 0x34, 0x56, 0x78, 0x9A}));
    CanMessage reply;
    ASSERT_EQ(channel.ReadSpecific(kDto, 100, &reply), 0) << channel.Text();
    EXPECT_EQ(reply.dlc, 8u);
    const uint8_t expected[8] = {0xFF, 0x00, 0x07, 0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(std::memcmp(reply.data, expected, 8), 0);
}

TEST_F(SocketCanTest, LiveFramesPassTheAcceptanceAndEndWithAnEmptyQueue)
{
    CCanChannel& channel = Started();
    // Code 0x7E1 with mask 0x7FF passes only identifier 0x7E1. The 0x100 frame is dropped, and the
    // queue then reads as empty (-2).
    channel.SetAcceptance(kDto, 0x7FF);
    ServerSends(Frame(0x100, {1, 2}));
    ServerSends(Frame(kDto, {0xFF, 9}));
    CanRxFrame frame;
    ASSERT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, static_cast<int32_t>(kDto));
    EXPECT_EQ(frame.data[1], 9);
    EXPECT_EQ(channel.Read(&frame), -2);

    // With the acceptance reset, 0x100 gets through and keeps its data length of 2.
    channel.ResetAcceptance();
    ServerSends(Frame(0x100, {1, 2}));
    ASSERT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, 0x100);
    EXPECT_EQ(frame.dlc, 2u);
}

TEST_F(SocketCanTest, AServerThatStopsReadingFailsTheWriteAfterItsWaitTime)
{
    CCanChannel& channel = Started();
    const uint8_t data[8] = {};
    constexpr uint32_t kWaitMs = 30;
    int result = 0;
    auto failedAfter = std::chrono::steady_clock::duration{};
    // The test never reads, so the socket buffer fills up at some point. The 100000 limit ends the
    // loop if it never does. Only the duration of the last, failing write is kept.
    for (int sent = 0; sent < 100000 && result == 0; ++sent) {
        const auto before = std::chrono::steady_clock::now();
        result = channel.Write(0x667, data, 8, 0, kWaitMs);
        failedAfter = std::chrono::steady_clock::now() - before;
    }
    EXPECT_EQ(result, -6);
    // The failing write kept retrying for the whole 30 ms wait before it returned -6.
    EXPECT_GE(failedAfter, std::chrono::milliseconds(kWaitMs)) << "retried until the wait was over";
    constexpr const char* kQueueFull = "SocketCAN can0: the transmit queue stays full - no node acknowledges the "
                                       "frames (module unpowered, wrong bit rate or missing termination?)";
    EXPECT_EQ(channel.FirstText(), kQueueFull);
    EXPECT_EQ(channel.FaultCause(), kQueueFull);
    // Once the bus is drained there is room again. The next write succeeds and the fault cause
    // clears.
    while (ServerTakes()) {
    }
    EXPECT_EQ(channel.Write(0x667, data, 8, 0, kWaitMs), 0);
    EXPECT_EQ(channel.FaultCause(), "") << "the queue has room again";
}

TEST_F(SocketCanTest, AModuleThatNeverAnswersEndsTheReadWithItsText)
{
    CCanChannel& channel = Started();
    CanMessage reply;
    // Nothing is sent, so the 20 ms wait runs out with -2 and a text naming the identifier and the
    // wait.
    EXPECT_EQ(channel.ReadSpecific(kDto, 20, &reply), -2);
    EXPECT_EQ(channel.FirstText(), "SocketCAN can0: no reply with identifier 2017 within 20 ms");
}

struct ErrorFrameCase {
    // canId is the error class, ORed with kErrFlag when sent. controller is the detail byte at
    // data[1]. status is what ReadStatus must report afterwards.
    uint32_t canId;
    uint8_t controller; // data[1]
    uint32_t status;
    int readResult;
    const char* text;
};

class SocketCanErrorFrameTest : public SocketCanTest, public ::testing::WithParamInterface<ErrorFrameCase> {};

TEST_P(SocketCanErrorFrameTest, BecomesTheStatusAndTheErrorText)
{
    const ErrorFrameCase& c = GetParam();
    CCanChannel& channel = Started();
    ServerSends(Frame(kErrFlag | c.canId, {0, c.controller, 0, 0, 0, 0, 0, 0}));
    CanMessage reply;
    EXPECT_EQ(channel.ReadSpecific(kDto, 20, &reply), c.readResult);
    EXPECT_EQ(channel.FirstText(), c.text);
    // The fault cause must be a non-empty part of the full text. For a timeout, the text is the
    // no-reply message, then " - ", then the cause.
    EXPECT_NE(std::string(c.text).find(channel.FaultCause()), std::string::npos) << channel.FaultCause();
    EXPECT_NE(channel.FaultCause(), "");
    uint32_t status = 0;
    EXPECT_EQ(channel.ReadStatus(&status), 0);
    EXPECT_EQ(status, c.status);
}

// Class 0x40 (bus off) ends the read at once with -1. Class 0x04 with detail 0x20 (error-passive)
// and class 0x20 (no acknowledgement) only set the status, so the read still waits out its 20 ms
// and returns -2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketCanErrorFrameTest,
    ::testing::Values(
        ErrorFrameCase{0x40, 0, kSocketCanBusOff, -1,
                       "SocketCAN can0: bus off - the controller stopped after too many errors (wrong bit rate, "
                       "wiring or termination?); restart it with: sudo ip link set can0 type can restart"},
        ErrorFrameCase{0x04, 0x20, kSocketCanErrorPassive, -2,
                       "SocketCAN can0: no reply with identifier 2017 within 20 ms - SocketCAN can0: controller "
                       "error-passive - frames keep failing on the bus (wrong bit rate, wiring or termination?)"},
        ErrorFrameCase{0x20, 0, kSocketCanNoAck, -2,
                       "SocketCAN can0: no reply with identifier 2017 within 20 ms - SocketCAN can0: no "
                       "acknowledgement - no other node receives the frames (module unpowered or wrong bit "
                       "rate?)"}));

// The controller tells of its receive buffer's overflow with an error frame: a frame lost.
TEST_F(SocketCanTest, AControllerOverflowCountsAsALostFrameAndReadingGoesOn)
{
    CCanChannel& channel = Started();
    EXPECT_EQ(channel.LostFrames(), 0u);
    // Error class 0x04 with data[1] 0x01 is the controller's receive overflow. It is followed by
    // an ordinary data frame.
    ServerSends(Frame(kErrFlag | 0x04, {0, 0x01, 0, 0, 0, 0, 0, 0}));
    ServerSends(Frame(0x100, {7}));
    CanRxFrame frame;
    // The error frame is handed over like any frame, with kCanFrameError set and the error flag
    // removed from its id, which leaves 0x04.
    ASSERT_EQ(channel.Read(&frame), 0) << "error frames reach the raw log";
    EXPECT_EQ(frame.flags, kCanFrameError);
    EXPECT_EQ(frame.id, 0x04);
    EXPECT_EQ(frame.data[1], 0x01);
    ASSERT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.flags, 0u);
    EXPECT_EQ(frame.data[0], 7);
    // That one overflow is counted both as a lost frame and as an overrun, but it leaves the bus
    // status at 0.
    EXPECT_EQ(channel.LostFrames(), 1u);
    EXPECT_EQ(channel.Overruns(), 1u);
    uint32_t status = 0;
    EXPECT_EQ(channel.ReadStatus(&status), 0);
    EXPECT_EQ(status, 0u) << "an overflow is no bus fault";
}

TEST_F(SocketCanTest, AnInterfaceThatVanishesEndsTheTransferWithItsText)
{
    CCanChannel& channel = Started();
    ServerVanishes();
    constexpr const char* kVanished =
        "SocketCAN can0 has disappeared during the transfer: check the adapter and its cable";
    CanMessage reply;
    // A vanished interface ends the read with -1 long before its 1000 ms wait. The text and the
    // fault cause are the same.
    EXPECT_EQ(channel.ReadSpecific(kDto, 1000, &reply), -1);
    EXPECT_EQ(channel.FirstText(), kVanished);
    EXPECT_EQ(channel.FaultCause(), kVanished);
    channel.ClearError();
    const uint8_t data[8] = {};
    EXPECT_LT(channel.Write(0x667, data, 8, 0, 1000), 0);
    // After ClearError, the failing write puts the text back exactly once, ending in a newline.
    EXPECT_EQ(channel.Take(), std::string(kVanished) + "\n");
    // Live reading stops instead of piling up the text on every tick.
    EXPECT_FALSE(channel.IsBusOn());
    CanRxFrame frame;
    EXPECT_EQ(channel.Read(&frame), -1);
    // Once the bus is off, Read returns -1 without adding text, so repeated polling adds nothing.
    EXPECT_EQ(channel.Text(), "");
    EXPECT_EQ(channel.Start(500000), -4) << "started again only where the interface is back";
    EXPECT_EQ(channel.Stop(), 1);
}

TEST_F(SocketCanTest, AnInterfaceLostUnderTheLiveReadingSaysSoWithoutATransfer)
{
    CCanChannel& channel = Started();
    CanRxFrame frame;
    // -2 is the empty queue of a healthy interface. After the interface vanishes, the same call
    // gives -1.
    EXPECT_EQ(channel.Read(&frame), -2);
    ServerVanishes();
    EXPECT_EQ(channel.Read(&frame), -1);
    EXPECT_FALSE(channel.IsBusOn());
    // The channel counts as started but no longer bus on, and the cause has no "during the
    // transfer" wording because no exchange was running.
    EXPECT_TRUE(channel.IsStarted());
    EXPECT_EQ(channel.FaultCause(), "SocketCAN can0 has disappeared: check the adapter and its cable");
}

TEST_F(SocketCanTest, StartingAgainOnAnInterfaceTakenDownMeanwhileBringsItUp)
{
    CCanChannel& channel = Started();
    // The interface is taken down from outside the program. Start() on the channel that is already
    // open still brings it back up.
    WriteText(folder.Path("can0/operstate"), "down");
    EXPECT_EQ(channel.Start(500000), 1) << channel.Text();
    EXPECT_EQ(ReadText(folder.Path("can0/operstate")), "up");
}

// The bus state follows the error frames as they come: a frame from another node ends "no
// acknowledgement", a restart ends bus off, and the text always names the worst state still there.
TEST_F(SocketCanTest, TheBusStateTextFollowsTheErrorFramesAndNeverStaysStale)
{
    // Error classes from the Linux CAN error header: 0x20 no ack, 0x04 controller, 0x40 bus off,
    // 0x100 restarted.
    constexpr uint32_t kAck = 0x20;
    constexpr uint32_t kController = 0x04;
    constexpr uint32_t kBusOff = 0x40;
    constexpr uint32_t kRestarted = 0x100;
    const std::string noAck = "no acknowledgement";
    const std::string passive = "error-passive";
    const std::string busOff = "bus off";
    CCanChannel& channel = Started();
    // Each step sends one frame and expects the fault cause afterwards. A data frame from another
    // node clears "no acknowledgement". A controller frame during bus off does not lift it; only a
    // restart clears it.
    const struct {
        Packet packet;
        std::string cause;
    } steps[] = {
        {Frame(kErrFlag | kAck, {0, 0, 0, 0, 0, 0, 0, 0}), noAck},
        {Frame(0x100, {1}), ""},
        {Frame(kErrFlag | kController, {0, 0x20, 0, 0, 0, 0, 0, 0}), passive},
        {Frame(kErrFlag | kBusOff, {0, 0, 0, 0, 0, 0, 0, 0}), busOff},
        {Frame(kErrFlag | kController, {0, 0x40, 0, 0, 0, 0, 0, 0}), busOff},
        {Frame(kErrFlag | kRestarted, {0, 0, 0, 0, 0, 0, 0, 0}), ""},
    };
    for (const auto& step : steps) {
        ServerSends(step.packet);
        CanRxFrame frame;
        // Error frames also come back through Read with result 0, so every step gets past this
        // line.
        ASSERT_EQ(channel.Read(&frame), 0);
        const std::string cause = channel.FaultCause();
        if (step.cause.empty())
            EXPECT_EQ(cause, "");
        else
            EXPECT_NE(cause.find(step.cause), std::string::npos) << cause;
    }
}

// Frames as the kernel hands them over: the kind from the flag bits, the kernel's stamp in
// nanoseconds. With the filter open every frame passes; a reply filter passes standard data only.
TEST_F(SocketCanTest, LiveFramesCarryTheirKindAndTheKernelsStamp)
{
    // 0x40000000 is the Linux remote-request flag. Stamps must fall between the wall clock before
    // sending and the wall clock after reading.
    constexpr uint32_t kRtrFlag = 0x40000000;
    CCanChannel& channel = Started();
    const uint64_t before = WallClockNanoseconds();
    const struct {
        uint32_t canId;
        int32_t id;
        uint32_t kind;
    } cases[] = {
        {0x064, 0x064, 0},
        {0x064 | kEffFlag, 0x064, kCanFrameExtended},
        {0x1ABCDEF0 | kEffFlag, 0x1ABCDEF0, kCanFrameExtended},
        {0x321 | kRtrFlag, 0x321, kCanFrameRemote},
    };
    for (const auto& each : cases) {
        ServerSends(Frame(each.canId, {1, 2}));
        CanRxFrame frame;
        ASSERT_EQ(channel.Read(&frame), 0) << std::hex << each.canId;
        EXPECT_EQ(frame.id, each.id) << std::hex << each.canId;
        EXPECT_EQ(frame.flags, each.kind) << std::hex << each.canId;
        EXPECT_GE(frame.time, before);
        EXPECT_LE(frame.time, WallClockNanoseconds());
    }
    // Of the four frames, only the first, standard-data 0x064 passes. The extended frame with the
    // same low bits and the remote frame are rejected.
    channel.SetAcceptance(0x064, 0x7FF);
    for (const auto& each : cases)
        ServerSends(Frame(each.canId, {1, 2}));
    CanRxFrame frame;
    ASSERT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.flags, 0u);
    EXPECT_EQ(channel.Read(&frame), -2) << "only the standard data frame passes the reply filter";
    EXPECT_EQ(channel.LogInterfaceName(), "can0");
}

// An open channel started again at another rate: stop, set, start through the kernel seam, and
// the remedy where the program may not set it.
TEST_F(SocketCanTest, ASecondStartAtAnotherRateReachesTheLink)
{
    CCanChannel& channel = Started();
    // Starting again at the same rate leaves the file as it is. 250000 is then written through
    // while the channel stays bus on.
    EXPECT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(ReadText(folder.Path("can0/bitrate")), "500000");
    EXPECT_EQ(channel.Start(250000), 1) << channel.Text();
    EXPECT_EQ(ReadText(folder.Path("can0/bitrate")), "250000");
    EXPECT_TRUE(channel.IsBusOn());

    // With the file read-only, 125000 cannot be set. The -5 text names the rate still in force,
    // 250000, and the channel ends up stopped.
    chmod(folder.Path("can0/bitrate").c_str(), 0444);
    EXPECT_EQ(channel.Start(125000), -5);
    EXPECT_EQ(channel.FirstText(), "SocketCAN can0 runs at 250000 bit/s, the device needs 125000: sudo ip link set can0 "
                                   "down; sudo ip link set can0 up type can bitrate 125000");
    EXPECT_FALSE(channel.IsStarted());
}

// The stand-in bus follows each frame with the kernel's running count of frames dropped on the
// full socket (the real kernel sends it as SO_RXQ_OVFL control data): lost frames counted one by
// one, across the count's wrap at 32 bits, and no overrun marks.
TEST_F(SocketCanTest, TheKernelsDropCountGivesTheLostFramesOneByOne)
{
    CCanChannel& channel = Started();
    // The count is a running 32-bit total. The step from 0xFFFFFFFE to 3 is 5 after the wrap, so
    // lost reaches 0xFFFFFFFE + 5 = 0x100000003.
    const uint32_t counts[] = {0, 0, 5, 0xFFFFFFFE, 3};
    const uint64_t lost[] = {0, 0, 5, 0xFFFFFFFE, 0x100000003};
    for (std::size_t n = 0; n < std::size(counts); ++n) {
        std::array<uint8_t, 20> packet{};
        const Packet frame = Frame(0x100, {static_cast<uint8_t>(n)});
        std::copy(frame.begin(), frame.end(), packet.begin());
        // The count goes in bytes 16 to 19 in host byte order, after the 16-byte frame.
        std::memcpy(packet.data() + 16, &counts[n], sizeof counts[n]);
        ServerSendsBytes(packet.data(), packet.size());
        CanRxFrame received;
        ASSERT_EQ(channel.Read(&received), 0);
        EXPECT_EQ(received.data[0], n);
        EXPECT_EQ(channel.LostFrames(), lost[n]) << n;
    }
    // Frames dropped on the socket are lost frames, but they are not controller overruns.
    EXPECT_EQ(channel.Overruns(), 0u);
}

} // namespace
