/*
 * Drives the Kvaser adapter against the library named by ZELCAN_CANLIB_SIM. The fixture's sim
 * member supplies that library, and its World() lets each test shape channels, inject received
 * frames and inspect the frames sent. A test opens the driver into a CCanList, looks up a
 * CCanKvaserChannel by name and walks it through Start, Write, Read, flush and Stop, checking
 * return codes, error texts and the driver log. Other tests cover refused libraries, the channel
 * count limit, the program-wide driver set, and CCanTimerTicks, which carries 32-bit timer stamps
 * on across wraps.
 */
#include "CanDrivers.h"
#include "CanKvaser.h"
#include "CanTimerTicks.h"
#include "CanlibCalls.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The adapter on the stand-in CANlib, loaded by the adapter itself through ZELCAN_KVASER_LIB.
class CanKvaserTest : public ::testing::Test {
protected:
    // The library path defaults to ZELCAN_CANLIB_SIM, and a subclass passes another build. Members
    // are built in declaration order, so platform and sim exist before driver and are destroyed
    // after it.
    explicit CanKvaserTest(const char* library = ZELCAN_CANLIB_SIM) : sim(library) {}

    // Opens the driver only on first use, so every call in a test finds its channels in the same
    // list. The list holds base CCanChannel pointers, hence the cast. The default name is the
    // first of the two channels the library lists.
    CCanKvaserChannel& Channel(const char* name = "Kvaser_Virtual_1_1")
    {
        if (!driver.IsOpened()) {
            EXPECT_EQ(driver.Open(list), 0) << driver.Text();
        }
        CCanChannel* channel = list.FindChannel(name);
        EXPECT_NE(channel, nullptr);
        return static_cast<CCanKvaserChannel&>(*channel);
    }

    // Each byte is stored at index dlc and dlc then grows by one, so Frame(0x321, {1, 2, 3}) reads
    // back with dlc 3 and data[2] equal to 3.
    static ZelSimFrame Frame(uint32_t id, std::initializer_list<uint8_t> bytes)
    {
        ZelSimFrame frame;
        frame.id = id;
        for (uint8_t byte : bytes)
            frame.data[frame.dlc++] = byte;
        return frame;
    }

    // Each name ends with a newline, as the expected strings show.
    std::string Names() const
    {
        std::string text;
        list.ChannelNamesText(&text);
        return text;
    }

    CTestPlatform platform;
    CSimLibrary sim;
    CCanKvaserDriver driver;
    CCanList list;
};

// Checks the listing, the stored hardware info of the second channel (index 1, card 0, channel 1)
// and the lines Open writes to the driver log; Close then logs the unload.
TEST_F(CanKvaserTest, ListsAndNamesTheChannelsOfTheLibrary)
{
    EXPECT_EQ(driver.Open(list), 0);
    EXPECT_EQ(Names(), "Kvaser_Virtual_1_1\nKvaser_Virtual_1_2\n");
    EXPECT_EQ(driver.ChannelsListed(), 2u);
    EXPECT_STREQ(driver.LibraryName(), "canlib32");
    const CanChannelInfo& second = list.FindChannel("Kvaser_Virtual_1_2")->Info();
    EXPECT_EQ(second.hardwareType, 1u);
    EXPECT_EQ(second.cardNumber, 0u);
    EXPECT_EQ(second.channelNumber, 1u);
    EXPECT_STREQ(second.hardwareTypeName, "Virtual");
    EXPECT_NE(second.transceiverType, 0u);
    EXPECT_EQ(list.FindChannel("Kvaser_Virtual_1_2")->ChannelIndex(), 1u);
    const std::string& log = driver.DriverLog();
    EXPECT_NE(log.find("Kvaser Driver - Dll <" + sim.Path() + "> was Loaded\n"), std::string::npos);
    EXPECT_NE(log.find("Kvaser Driver CanOpen - Channels Found 2\n"), std::string::npos);
    EXPECT_NE(log.find("Chan=1 HwType=Virtual CardNo=0 ChanNo=1"), std::string::npos);
    EXPECT_NE(log.find("Chan=1 FWRev=1.0.0.0 HWRev=1.0 DllFileVer=8.1.0 DllProdVer=8.1 DrvFileVer=8.1 "
                       "DrvProdVer=8.1\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Kvaser Driver CanOpen - OK\n"), std::string::npos);
    EXPECT_EQ(driver.Close(), 0);
    EXPECT_NE(driver.DriverLog().find("Unloaded - OK"), std::string::npos);
}

TEST_F(CanKvaserTest, ChannelsWithoutTransceiverAreLeftOut)
{
    // Channel 0, given transceiver type 0, is not listed, so only the second name remains.
    sim.World().SetTransceiverType(0, 0);
    EXPECT_EQ(driver.Open(list), 0);
    EXPECT_EQ(Names(), "Kvaser_Virtual_1_2\n");
}

TEST_F(CanKvaserTest, ChannelCountLimit)
{
    // 64 channels is the highest count accepted. 65 fails with -3 and lists nothing, while 0 opens
    // successfully with an empty list.
    const struct {
        int count;
        int result;
        int listed;
    } cases[] = {{0, 0, 0}, {64, 0, 64}, {65, -3, 0}};
    for (const auto& row : cases) {
        // A new driver and list for each row keep an earlier row's open state and channels from
        // carrying over.
        CCanKvaserDriver fresh;
        CCanList fresh_list;
        sim.World().SetChannelCount(row.count);
        EXPECT_EQ(fresh.Open(fresh_list), row.result) << row.count;
        EXPECT_EQ(fresh_list.Count(), row.listed);
        if (row.result < 0) {
            EXPECT_EQ(fresh.Text(), "Error nNumberOfChannels:  65  Range <0..64>\n\n");
        }
    }
}

TEST_F(CanKvaserTest, MissingLibraryIsRefusedWithItsName)
{
    ::setenv("ZELCAN_KVASER_LIB", "/nonexistent/libcanlib.so.1", 1);
    // The driver reads ZELCAN_KVASER_LIB when opening. Pointing it at a missing file makes Open
    // return -99, with the path in the first error text.
    EXPECT_EQ(driver.Open(list), -99);
    EXPECT_EQ(driver.FirstText(), "Error LoadLibrary - Dll </nonexistent/libcanlib.so.1> Not Loaded -93\n");
    EXPECT_EQ(list.Count(), 0);
    // Besides the error text, the driver reports an absent-library record: the line for lists, the
    // channel-name prefix it covers and a reason that carries the path.
    const std::optional<CanAbsentLibrary> absent = driver.AbsentLibrary();
    ASSERT_TRUE(absent.has_value()) << "an absent library is told quietly at start";
    EXPECT_EQ(absent->line, "Kvaser CANlib library not installed");
    EXPECT_EQ(absent->channelPrefix, "Kvaser_");
    EXPECT_NE(absent->reason.find("/nonexistent/libcanlib.so.1"), std::string::npos) << absent->reason;
}

TEST_F(CanKvaserTest, StartAndStopWalkTheChannelStates)
{
    CCanKvaserChannel& channel = Channel();
    // Stop on a channel that never started still returns 1 and leaves the handle at -1, the closed
    // value.
    EXPECT_EQ(channel.Stop(), 1) << "never started";
    EXPECT_EQ(channel.Handle(), -1);

    EXPECT_EQ(channel.Start(500000), 1);
    EXPECT_TRUE(channel.IsInitialized());
    EXPECT_TRUE(channel.IsBusOn());
    EXPECT_TRUE(channel.IsStarted());
    EXPECT_GE(channel.Handle(), 0);
    EXPECT_EQ(channel.OutputMode(), 4u);
    const int handle = channel.Handle();
    EXPECT_EQ(channel.Start(0), 1) << "a second start re-applies the bus parameters";
    EXPECT_EQ(channel.Handle(), handle);
    EXPECT_NE(driver.DriverLog().find("Kvaser Driver Channel - Kvaser_Virtual_1_1 - CanStart OK - Hnd= "),
              std::string::npos);

    // Stop clears all three state flags and closes the handle, after which Write refuses with -1.
    EXPECT_EQ(channel.Stop(), 1);
    EXPECT_EQ(channel.Handle(), -1);
    EXPECT_FALSE(channel.IsInitialized());
    EXPECT_FALSE(channel.IsBusOn());
    EXPECT_FALSE(channel.IsStarted());
    const uint8_t data[8] = {};
    EXPECT_EQ(channel.Write(1, data, 8, 0, 0), -1);
}

TEST_F(CanKvaserTest, StartStoresTheCodeOfTheRateAndHandsItToTheBus)
{
    CanlibCalls can(sim);
    CCanKvaserChannel& channel = Channel();
    // Before any start the code is -2, the 500kBaud code of the rate table. Start(83333) stores -8
    // and hands that code to the bus, where getBusParams reads it back. Start(0) keeps the stored
    // code.
    EXPECT_EQ(channel.BaudrateCode(), -2);
    ASSERT_EQ(channel.Start(83333), 1);
    EXPECT_EQ(channel.BaudrateCode(), -8);
    long code = 0;
    EXPECT_EQ(can.getBusParams(channel.Handle(), &code, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(code, -8);
    ASSERT_EQ(channel.Start(0), 1);
    EXPECT_EQ(channel.BaudrateCode(), -8);
}

TEST_F(CanKvaserTest, ChannelTakenElsewhereCannotStart)
{
    CanlibCalls can(sim);
    // Opening channel 0 directly through the library takes it first, so the adapter's own
    // canOpenChannel fails. Start then returns -4, and the text quotes the library's return value
    // and parameters.
    ASSERT_GE(can.openChannel(0, 8), 0);
    CCanKvaserChannel& channel = Channel();
    EXPECT_EQ(channel.Start(500000), -4);
    EXPECT_EQ(channel.Text(),
              "Kvaser CAN Channel: Kvaser_Virtual_1_1 - Error canOpenChannel Return=-5 Param=(0, 8)\n\n");
    EXPECT_FALSE(channel.IsStarted());
}

TEST_F(CanKvaserTest, WriteChecksItsArguments)
{
    CCanKvaserChannel& channel = Channel();
    const uint8_t data[9] = {};
    ASSERT_EQ(channel.Start(500000), 1);
    // Nine bytes are more than a classic CAN frame holds: Write still returns 1 but sets DlcError.
    // A null data pointer gives -3, and a valid two-byte write puts exactly one frame of dlc 2 in
    // the frame log.
    EXPECT_EQ(channel.Write(100, data, 9, 0, 0), 1);
    EXPECT_TRUE(channel.DlcError());
    EXPECT_EQ(channel.Write(100, nullptr, 8, 0, 0), -3);
    sim.World().ClearFrameLog();
    EXPECT_EQ(channel.Write(100, data, 2, 0, 10), 0);
    ASSERT_EQ(sim.World().FrameLog().size(), 1u);
    EXPECT_EQ(sim.World().FrameLog()[0].frame.dlc, 2);
}

TEST_F(CanKvaserTest, ReadDrainsTheQueueUntilEmpty)
{
    CCanKvaserChannel& channel = Channel("Kvaser_Virtual_1_2");
    CanRxFrame frame;
    // Read tells a closed channel (-1) from an open but empty queue (-2). A result of 0 delivers
    // one frame, and the next read finds the queue empty again.
    EXPECT_EQ(channel.Read(&frame), -1) << "not open";
    ASSERT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(channel.Read(&frame), -2);
    sim.World().Inject(1, Frame(0x321, {1, 2, 3}));
    EXPECT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, 0x321);
    EXPECT_EQ(frame.dlc, 3u);
    EXPECT_EQ(frame.data[2], 3);
    EXPECT_EQ(channel.Read(&frame), -2);
    uint32_t status = 0;
    EXPECT_EQ(channel.ReadStatus(&status), 0);
}

// A full driver queue loses frames and marks the next one read; the channel counts it.
TEST_F(CanKvaserTest, AnOverrunMarkedByTheDriverCountsAsLost)
{
    CCanKvaserChannel& channel = Channel("Kvaser_Virtual_1_2");
    ASSERT_EQ(channel.Start(500000), 1);
    // Injecting 3000 frames overruns the driver queue, so some frames are lost and the first frame
    // read carries the overrun flag.
    for (int n = 0; n < 3000; ++n)
        sim.World().Inject(1, Frame(0x321, {1}));
    CanRxFrame frame;
    ASSERT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.flags, kCanFrameAfterOverrun);
    EXPECT_EQ(channel.LostFrames(), 1u);
    // Draining the rest of the queue leaves both the lost-frame and overrun counters at 1.
    while (channel.Read(&frame) == 0)
        ;
    EXPECT_EQ(channel.LostFrames(), 1u) << "one mark per overrun";
    EXPECT_EQ(channel.Overruns(), 1u);
}

// The channel asks the library for its finest timer (the stand-in's hardware counts 10 us) and
// ties the timer to the wall clock: a frame's stamp is when it was on the bus.
TEST_F(CanKvaserTest, FramesAreStampedByTheFinestTimerOnTheWallClock)
{
    CCanKvaserChannel& channel = Channel("Kvaser_Virtual_1_2");
    EXPECT_EQ(channel.TimerScaleMicroseconds(), 1000u) << "the library's default before the channel opens";
    ASSERT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(channel.TimerScaleMicroseconds(), 10u);
    // The frame's time is in wall-clock nanoseconds, so it is bounded by readings taken just
    // before injection and just after the read.
    const uint64_t sent = WallClockNanoseconds();
    sim.World().Inject(1, Frame(0x321, {1}));
    CanRxFrame frame;
    ASSERT_EQ(channel.Read(&frame), 0);
    const uint64_t read = WallClockNanoseconds();
    // A tick of 10 us either side for the timer's resolution.
    EXPECT_GE(frame.time + 10000, sent);
    EXPECT_LE(frame.time, read + 10000);
    EXPECT_EQ(frame.flags, 0u);
    EXPECT_EQ(channel.LogInterfaceName(), "kv12345c2");
}

TEST_F(CanKvaserTest, FlushReceiveEmptiesTheQueueAndAlwaysGivesOne)
{
    CCanKvaserChannel& channel = Channel("Kvaser_Virtual_1_2");
    // FlushReceive returns 1 whether or not the handle is open. After a flush, an injected frame
    // is gone and Read reports an empty queue.
    EXPECT_EQ(channel.FlushReceive(), 1) << "closed handle";
    ASSERT_EQ(channel.Start(500000), 1);
    sim.World().Inject(1, Frame(7, {1}));
    EXPECT_EQ(channel.FlushReceive(), 1);
    CanRxFrame frame;
    EXPECT_EQ(channel.Read(&frame), -2);
}

TEST_F(CanKvaserTest, ReadSpecificGetsTheReplyOrTheTimeOutText)
{
    CCanKvaserChannel& channel = Channel();
    ASSERT_EQ(channel.Start(500000), 1);
    CanMessage reply;
    // With nothing arriving, ReadSpecific times out with -1 and leaves the timeout text in both
    // Text and DriverErrorText. ClearError resets it before the next part.
    EXPECT_EQ(channel.ReadSpecific(2017, 20, &reply), -1);
    EXPECT_EQ(channel.Text(), "Error=Timeout occurred\n");
    EXPECT_STREQ(channel.DriverErrorText(), "Timeout occurred");
    channel.ClearError();

    // A frame of id 5 sits in the queue first. The library answers the frame written to 1639 with
    // one on id 2017, and ReadSpecific reaches that reply by skipping the older frame.
    sim.World().Inject(0, Frame(5, {9}));
    const uint8_t connect[8] = {0x01, 0, 100, 0};
    ASSERT_EQ(channel.Write(1639, connect, 8, 0, 0), 0);
    ASSERT_EQ(channel.ReadSpecific(2017, 100, &reply), 0);
    EXPECT_EQ(reply.dlc, 8u);
    EXPECT_EQ(reply.data[0], 0xFF);
    EXPECT_EQ(reply.id, 0u) << "the caller knows the id";
    CanRxFrame frame;
    EXPECT_EQ(channel.Read(&frame), -2) << "the older frame of another id was skipped";
}

TEST_F(CanKvaserTest, ClosedDriverLeavesItsChannelsHarmless)
{
    CCanKvaserChannel& channel = Channel();
    ASSERT_EQ(channel.Start(500000), 1);
    // After Close every channel call fails without effect: Write, Read and Start give -1, while
    // FlushReceive keeps returning 1.
    EXPECT_EQ(driver.Close(), 0);
    const uint8_t data[8] = {};
    CanRxFrame frame;
    EXPECT_EQ(channel.Write(1, data, 8, 0, 0), -1);
    EXPECT_EQ(channel.Read(&frame), -1);
    EXPECT_EQ(channel.FlushReceive(), 1);
    EXPECT_EQ(channel.Start(500000), -1);
}

TEST_F(CanKvaserTest, ProgramDriversFillTheProgramChannelList)
{
    // The scopes make drivers and programList the program-wide instances for this test.
    // OpenCanDrivers() with no arguments therefore opens into them, and CanList() reads them.
    CCanDrivers drivers;
    CCanList programList;
    ProgramWide<CCanDrivers>::Scope driversScope(drivers);
    ProgramWide<CCanList>::Scope listScope(programList);
    EXPECT_EQ(OpenCanDrivers(), 0);
    EXPECT_EQ(CanList().Count(), 2);
    // When the Kvaser driver opens cleanly, no notice names it.
    for (const std::string& shown : platform.notices.Shown())
        EXPECT_EQ(shown.find("KVASER"), std::string::npos) << shown;
    CloseCanDrivers();
}

class CanKvaserWithoutWaitForEventTest : public CanKvaserTest {
protected:
    // ZELCAN_CANLIB_SIM_NOWAIT names another build of the library, which the driver refuses at
    // load.
    CanKvaserWithoutWaitForEventTest() : CanKvaserTest(ZELCAN_CANLIB_SIM_NOWAIT) {}
};

TEST_F(CanKvaserWithoutWaitForEventTest, LibraryIsRefused)
{
    // The symbol lookup fails, Open returns -99 and the library stays unloaded.
    EXPECT_EQ(driver.Open(list), -99);
    EXPECT_EQ(driver.FirstText(), "Error LoadLibrary - GetProcAddress Not Found -30\n");
    EXPECT_FALSE(driver.IsLoaded());

    CCanKvaserDriver second;
    // Through OpenCanDrivers, with no first driver, the same failure becomes exactly one error
    // notice built from the driver's first text.
    EXPECT_EQ(OpenCanDrivers(nullptr, second, list), -99);
    ASSERT_EQ(platform.notices.Shown().size(), 1u);
    EXPECT_EQ(platform.notices.Shown()[0],
              "Error Opening KVASER CAN Driver!\nError LoadLibrary - GetProcAddress Not Found -30\n\n");
}

// The library's 32-bit ticks (here 1 us each, wrapping after 71.6 minutes) counted on across
// wraps, long pauses and a frame stamped a little before the one read before it.
TEST(CanTimerTicks, CountsOnAcrossWrapsAndPausesOfAnyLength)
{
    constexpr int64_t kSecond = 1000000000;
    constexpr int64_t kWrapTicks = int64_t{1} << 32;
    const int64_t start = 5 * kSecond;
    // The first stamp sits 0x10000 ticks below the 32-bit wrap, so the second step already crosses
    // it.
    const uint32_t first = 0xFFFF0000u;
    CCanTimerTicks timer;
    // Start ties the first stamp to the host time start. The read times below count 1000 ns per
    // tick, so the last step's read time is its ticks times 1000.
    timer.Start(first, start, 1000);
    const struct {
        int64_t ticks;   // true ticks since the start
        int64_t readNs;  // when the host read the frame, after the start
        int64_t counted; // what the count gives
    } steps[] = {
        {1000, 2000000, 1000},
        {0x20000, 3000000, 0x20000},                                          // across the wrap
        {0x1FF00, 3100000, 0x1FF00},                                          // a little back
        {40 * 60 * 1000000LL, 40 * 60 * kSecond, 40 * 60 * 1000000LL},        // a 40-minute pause
        {3 * kWrapTicks + 77, (3 * kWrapTicks + 500000) * 1000, 3 * kWrapTicks + 77}, // three wraps at once
    };
    for (const auto& step : steps) {
        // The stamp is the true tick count cut to 32 bits. For example, 0xFFFF0000 + 0x20000 is
        // 0x1_0001_0000, which becomes 0x00010000, yet Since must give 0x20000. For three wraps at
        // once the stamp alone shows only 77 ticks past first, so only the host read time tells
        // how many wraps passed.
        const auto stamp = static_cast<uint32_t>(first + step.ticks);
        // A stamp slightly behind the previous one (0x1FF00 after 0x20000) must come out as a
        // small step back, not as almost a whole wrap forward.
        EXPECT_EQ(timer.Since(stamp, start + step.readNs), step.counted) << step.ticks;
    }
}

} // namespace
