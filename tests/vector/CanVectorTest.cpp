/*
 * Drives the Vector CAN adapter, CCanVectorDriver and its CCanVectorChannel objects, against a
 * simulated XL library that the adapter loads itself through ZELCAN_VECTOR_LIB. The fixture takes
 * the library's control interface to set channels, queue raw events and count open drivers and
 * ports, and reaches the simulated bus through sim.World() to inject frames and read what was
 * sent. A test opens the driver to fill the list and starts a channel before it reads or writes. A
 * later group checks the library's event and configuration records at fixed byte offsets.
 */
#include "CanDrivers.h"
#include "CanKvaser.h"
#include "CanVector.h"
#include "SimLibrary.h"
#include "TestPlatform.h"
#include "TextFormat.h"
#include "ZelSimVector.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Identifier the simulated module answers on; the acceptance filter and ReadSpecific are set to it
// throughout.
constexpr uint32_t kDtoId = 2017;

// Each byte is stored at the current dlc, which then grows, so Frame(300, {9, 8}) yields dlc 2
// with data 9, 8, and an empty list leaves dlc at its starting value.
ZelSimFrame Frame(uint32_t id, std::initializer_list<uint8_t> bytes)
{
    ZelSimFrame frame;
    frame.id = id;
    for (uint8_t byte : bytes)
        frame.data[frame.dlc++] = byte;
    return frame;
}

// The adapter on a stand-in XL library, loaded by the adapter itself through ZELCAN_VECTOR_LIB.
class CanVectorTest : public ::testing::Test {
protected:
    // The variable is set before any Open, so the adapter loads the same library file whose
    // control entry is fetched here. Reset runs here and again in the destructor, around each
    // test.
    explicit CanVectorTest(const char* library = ZELCAN_VXLAPI_SIM) : sim(library)
    {
        ::setenv("ZELCAN_VECTOR_LIB", library, 1);
        xl = sim.Entry<ZelSimVectorEntry>(kZelSimVectorEntryName)();
        xl->Reset();
    }
    // Close runs before Reset, while the simulated state still holds the driver and ports this
    // test opened.
    ~CanVectorTest() override
    {
        driver.Close();
        xl->Reset();
    }

    // Opens the driver only on the first call, so a test can fetch several channels in a row.
    // EXPECT rather than ASSERT lets the test go on after a failed open or lookup.
    CCanVectorChannel& Channel(const char* name = "Vector_CANCASEXL_1_1")
    {
        if (!driver.IsOpened()) {
            EXPECT_EQ(driver.Open(list), 0) << driver.Text();
        }
        CCanChannel* channel = list.FindChannel(name);
        EXPECT_NE(channel, nullptr) << name;
        return static_cast<CCanVectorChannel&>(*channel);
    }

    // Channel names of the list, each followed by a newline, in the list's order.
    std::string Names() const
    {
        std::string text;
        list.ChannelNamesText(&text);
        return text;
    }

    // Collects the notices and report lines the code under test produces; tests check it for
    // message boxes and report text.
    CTestPlatform platform;
    CSimLibrary sim;
    // Control interface of the simulated library, valid for the life of sim.
    ZelSimVector* xl = nullptr;
    // Declared after sim, so it is destroyed before sim.
    CCanVectorDriver driver;
    CCanList list;
};

// Bus 1 has no module, so only injected frames arrive there.
constexpr const char* kQuietChannel = "Vector_CANCASEXL_1_2";
// Bus index of kQuietChannel, whose channelNumber is 1 in the listing test.
constexpr int kQuietBus = 1;

TEST_F(CanVectorTest, ListsTheChannelsWithATransceiverUnderTheirHardwarePosition)
{
    EXPECT_EQ(driver.Open(list), 0);
    EXPECT_EQ(Names(), "Vector_CANCASEXL_1_1\nVector_CANCASEXL_1_2\n");
    // Three channels are in the configuration, but only the two with a transceiver are listed.
    EXPECT_EQ(driver.ChannelCount(), 3);
    EXPECT_EQ(driver.ChannelsListed(), 2u);
    EXPECT_NE(driver.LibraryVersion(), 0u);

    const CCanChannel& second = *list.FindChannel(kQuietChannel);
    // ChannelIndex is the position in the driver configuration, not in the list.
    EXPECT_EQ(second.ChannelIndex(), 2u);
    EXPECT_EQ(second.Info().hardwareType, 21u);
    EXPECT_EQ(second.Info().cardNumber, 0u);
    EXPECT_EQ(second.Info().channelNumber, 1u);
    EXPECT_EQ(second.Info().serialNumber, 40001u);
    EXPECT_EQ(second.Info().channelCapabilities, 0u);
    // The name Vector_CANCASEXL_1_2 is built from this type name, then cardNumber 0 plus 1 and
    // channelNumber 1 plus 1.
    EXPECT_STREQ(second.Info().hardwareTypeName, "CANCASEXL");
    EXPECT_EQ(second.Handle(), -1);
    EXPECT_NE(driver.DriverLog().find("Vector Driver CanOpen - Channel Info - Chan=2 HwType=CANCASEXL CardNo=0 "
                                      "ChanNo=1 TransTyp=257 SerNo=40001\n"),
              std::string::npos)
        << driver.DriverLog();
    EXPECT_NE(driver.DriverLog().find("Vector Driver CanOpen - Channels Found 3\n"), std::string::npos);
    // A second Open of an opened driver fails with -1 and adds nothing to the list.
    EXPECT_EQ(driver.Open(list), -1);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(CanVectorTest, NamesUseTheHardwareTypeTableAndOneBasedPositions)
{
    // Fields run hardware type, hwIndex, hwChannel, transceiver, serial number, then one more.
    // Type 43 with 2 and 3 gives CANCARDXLE_3_4, and type 99, which the table lacks, gives the
    // fallback name.
    xl->SetChannels({{43, 2, 3, 1, 7, 0}, {99, 0, 0, 1, 8, 1}, {1, 0, 1, 1, 9, 1}});
    EXPECT_EQ(driver.Open(list), 0);
    // The names come out sorted, not in configuration order; the
    // DriverConfigurationIsReadAtThePublishedOffsets test shows it.
    EXPECT_EQ(Names(), "Vector_CANCARDXLE_3_4\nVector_Unknonwn_1_1\nVector_Virtual_1_2\n");
}

// The driver configuration has room for 64 channels; a larger count cannot mean more.
TEST_F(CanVectorTest, ChannelCountIsLimitedTo64)
{
    struct Case {
        int channels;
        int listed;
    };
    // Each case uses a fresh driver and list. At 65 channels the extra one is dropped without
    // raising an error, so both the list and ChannelCount stop at 64.
    for (const Case& test : {Case{0, 0}, Case{64, 64}, Case{65, 64}}) {
        CCanVectorDriver fresh;
        CCanList freshList;
        std::vector<ZelSimXlChannel> channels(static_cast<std::size_t>(test.channels));
        // Distinct hwChannel values give each channel a name of its own.
        for (std::size_t i = 0; i < channels.size(); ++i)
            channels[i].hwChannel = static_cast<uint8_t>(i);
        xl->SetChannels(channels);
        EXPECT_EQ(fresh.Open(freshList), 0) << test.channels;
        EXPECT_EQ(freshList.Count(), test.listed) << test.channels;
        EXPECT_EQ(fresh.ChannelCount(), test.listed) << test.channels;
        EXPECT_FALSE(fresh.HasError()) << fresh.Text();
        fresh.Close();
    }
}

TEST_F(CanVectorTest, MissingLibraryIsNoBoxAndTheOtherDriverStillOpens)
{
    // The path runs through a folder that does not exist, so loading it fails.
    const std::string missing = sim.StatePath() + ".missing/libvxlapi.so";
    ::setenv("ZELCAN_VECTOR_LIB", missing.c_str(), 1);
    // Takes the place of the other vendor's driver and only counts its Open calls; the comma
    // expression counts and then returns 0.
    struct CountingDriver : ICanDriver {
        int Open(CCanList&) override { return ++opened, 0; }
        int Close() override { return 0; }
        int opened = 0;
    } kvaser;

    EXPECT_EQ(OpenCanDrivers(&driver, kvaser, list), 0);
    EXPECT_EQ(kvaser.opened, 1);
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_TRUE(platform.notices.Shown().empty());
    // rfind with position 0 tests that the report line starts with this text.
    EXPECT_EQ(platform.report.Line().rfind("Vector XL library not installed - " + missing, 0), 0u)
        << platform.report.Line();
    // The list remembers the missing library under a Vector channel name, with the title and
    // message a user would be given.
    const CanAbsentLibrary* absent = list.AbsentLibraryFor("Vector_CANCASEXL_1_1");
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->title, "XL API");
    EXPECT_EQ(absent->message, "Dynamic XL Driver Library - not found (" + missing + ")");
}

// Same fixture on the ZELCAN_VXLAPI_SIM_NOSPY build of the library, whose control entry still
// works while the adapter refuses the library itself.
class CanVectorWithoutAnEntryPointTest : public CanVectorTest {
protected:
    CanVectorWithoutAnEntryPointTest() : CanVectorTest(ZELCAN_VXLAPI_SIM_NOSPY) {}
};

TEST_F(CanVectorWithoutAnEntryPointTest, LibraryIsRefusedWithoutAMessageBoxOfItsOwn)
{
    // -2 is the load failure: the driver stays unloaded, opens no driver in the library and shows
    // no notice.
    EXPECT_EQ(driver.Open(list), -2);
    EXPECT_EQ(driver.FirstText(),
              "Error LoadLibrary - Dll <" + std::string(ZELCAN_VXLAPI_SIM_NOSPY) + "> Not Loaded 201\n");
    EXPECT_FALSE(driver.IsLoaded());
    EXPECT_TRUE(platform.notices.Shown().empty());
    EXPECT_EQ(xl->OpenDriverCount(), 0);
}

TEST_F(CanVectorTest, CloseClosesTheDriverAndLeavesItsChannelsHarmless)
{
    CCanVectorChannel& channel = Channel();
    ASSERT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(xl->OpenDriverCount(), 1);
    EXPECT_EQ(driver.Close(), 0);
    EXPECT_EQ(xl->OpenDriverCount(), 0);
    EXPECT_FALSE(driver.IsLoaded());
    const uint8_t data[8] = {};
    CanRxFrame frame;
    CanMessage reply;
    // After Close, each of these calls returns -1 on the channel the closed driver listed, while
    // Stop still reports success.
    EXPECT_EQ(channel.Write(1, data, 8, 0, 0), -1);
    EXPECT_EQ(channel.Read(&frame), -1);
    EXPECT_EQ(channel.ReadSpecific(kDtoId, 10, &reply), -1);
    EXPECT_EQ(channel.FlushReceive(), -1);
    EXPECT_EQ(channel.Stop(), 1);
}

TEST_F(CanVectorTest, StartOpensAnActivePortOnceAndStopClosesIt)
{
    CCanVectorChannel& channel = Channel();
    EXPECT_EQ(channel.Start(250000), 1);
    EXPECT_TRUE(channel.IsStarted());
    EXPECT_TRUE(channel.IsBusOn());
    EXPECT_NE(channel.Handle(), -1);
    // The port was granted exactly the channel it asked for, so this opener holds the channel.
    EXPECT_EQ(channel.ChannelMask(), 1u);
    EXPECT_EQ(channel.PermissionMask(), 1u);
    const int port = channel.Handle();
    EXPECT_EQ(xl->PortBitrate(port), 250000u);
    // Starting again at the same rate, or with rate 0, keeps the running port as it is.
    EXPECT_EQ(channel.Start(250000), 1);
    EXPECT_EQ(channel.Start(0), 1);
    EXPECT_EQ(channel.Handle(), port);
    EXPECT_EQ(xl->OpenPortCount(), 1);

    // Another rate: the driver takes it only on a channel activated anew.
    EXPECT_EQ(channel.Start(500000), 1);
    // The rate change does not open a second port.
    EXPECT_EQ(xl->OpenPortCount(), 1);
    EXPECT_EQ(xl->PortBitrate(channel.Handle()), 500000u);
    EXPECT_EQ(channel.Bitrate(), 500000u);
    EXPECT_TRUE(channel.IsBusOn());

    EXPECT_EQ(channel.Stop(), 1);
    EXPECT_EQ(channel.Handle(), -1);
    EXPECT_FALSE(channel.IsStarted());
    // Stop clears both the started and the initialized state and gives the handle back as -1.
    EXPECT_FALSE(channel.IsInitialized());
    EXPECT_EQ(xl->OpenPortCount(), 0);
}

TEST_F(CanVectorTest, StopOfANeverStartedChannelSucceedsWithoutTheDriver)
{
    CCanVectorChannel& channel = Channel();
    // Nothing was opened, so Stop succeeds and still opens no port.
    EXPECT_EQ(channel.Stop(), 1);
    EXPECT_EQ(xl->OpenPortCount(), 0);
}

TEST_F(CanVectorTest, ChannelHeldByAnotherOpenerFailsToStartAndClosesItsPort)
{
    CCanVectorChannel& first = Channel();
    ASSERT_EQ(first.Start(500000), 1);
    // A second channel object for the same driver channel, outside the list, acts as a second
    // opener.
    CCanVectorChannel second(driver, first.Name(), first.ChannelIndex());
    second.SetInfo(first.Info());

    EXPECT_EQ(second.Start(500000), 0);
    EXPECT_FALSE(second.IsInitialized());
    EXPECT_FALSE(second.IsStarted());
    EXPECT_EQ(second.Handle(), -1);
    // A channel held elsewhere fails Start with 0 and does not count as an error.
    EXPECT_FALSE(second.HasError());
    // Only the first channel's port remains open, so the failed start closed its own port.
    EXPECT_EQ(xl->OpenPortCount(), 1);

    const uint8_t connect[8] = {0x01, 0x01, 100, 0};
    // The first opener can still send on the shared channel.
    EXPECT_EQ(first.Write(1639, connect, 8, 0, 0), 0);
}

TEST_F(CanVectorTest, StartFailsForAChannelTheDriverNoLongerHas)
{
    CCanVectorChannel& channel = Channel();
    // With the driver's channel gone, Start fails and leaves no port behind.
    xl->SetChannels({});
    EXPECT_EQ(channel.Start(500000), 0);
    EXPECT_EQ(xl->OpenPortCount(), 0);
}

TEST_F(CanVectorTest, WriteRefusesBeforeSendingAndReportsTheTransmission)
{
    CCanVectorChannel& channel = Channel();
    const uint8_t data[8] = {1, 2, 3};
    // Before Start a write is refused with -1; once started, null data gives -3.
    EXPECT_EQ(channel.Write(5, data, 3, 0, 0), -1);
    ASSERT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(channel.Write(5, nullptr, 3, 0, 0), -3);
    // A length above 8 returns 1 and sets DlcError, and TransmitReport stays empty afterwards.
    EXPECT_EQ(channel.Write(5, data, 9, 0, 0), 1);
    EXPECT_TRUE(channel.DlcError());
    // The log is cleared so that only the next write is checked.
    sim.World().ClearFrameLog();

    EXPECT_EQ(channel.TransmitReport(), "");
    // Only this successful write fills TransmitReport.
    EXPECT_EQ(channel.Write(5, data, 3, 0, 20), 0);
    EXPECT_EQ(channel.TransmitReport(), "Transmit, mc: 1, channel: 1, stat: 0");
    const std::vector<ZelSimLogEntry> log = sim.World().FrameLog();
    ASSERT_EQ(log.size(), 1u);
    // The first listed channel's frame goes out on bus 0 and is logged as coming from the tool.
    EXPECT_EQ(log[0].channel, 0);
    EXPECT_EQ(log[0].origin, ZelSimOrigin::Tool);
    EXPECT_EQ(log[0].frame.id, 5u);
    EXPECT_EQ(log[0].frame.dlc, 3);
    EXPECT_EQ(log[0].frame.data[2], 3);
}

TEST_F(CanVectorTest, ReadSpecificTakesOnlyCommandReturnsOfTheIdentifier)
{
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    // Of the three frames only the last has both the identifier and a first byte of 0xFF; the 0xFE
    // frame and the one on kDtoId + 1 are passed over.
    sim.World().Inject(kQuietBus, Frame(kDtoId, {0xFE, 0, 1}));
    sim.World().Inject(kQuietBus, Frame(kDtoId + 1, {0xFF, 0, 2}));
    sim.World().Inject(kQuietBus, Frame(kDtoId, {0xFF, 0, 3, 4}));

    CanMessage reply;
    reply.id = 7;
    EXPECT_EQ(channel.ReadSpecific(kDtoId, 1000, &reply), 0);
    // ReadSpecific copies the length and data but leaves the reply's id as the caller set it.
    EXPECT_EQ(reply.id, 7u);
    EXPECT_EQ(reply.dlc, 4u);
    EXPECT_EQ(reply.data[2], 3);
    EXPECT_EQ(reply.data[3], 4);

    sim.World().Inject(kQuietBus, Frame(kDtoId, {0xFE, 0, 5}));
    // A frame starting 0xFE alone makes the call run out of time with -2, leaves the reply as it
    // was and raises no error.
    EXPECT_EQ(channel.ReadSpecific(kDtoId, 30, &reply), -2);
    EXPECT_EQ(reply.data[2], 3);
    EXPECT_FALSE(channel.HasError());
}

TEST_F(CanVectorTest, ReadSpecificNeedsAStartedChannel)
{
    CanMessage reply;
    EXPECT_EQ(Channel().ReadSpecific(kDtoId, 10, &reply), -1);
}

TEST_F(CanVectorTest, ReadTakesEveryFrameUntilTheQueueIsEmpty)
{
    CCanVectorChannel& channel = Channel(kQuietChannel);
    CanRxFrame frame;
    // Read returns -1 before Start and -2 on an empty queue once started, and 0 for each frame it
    // returns.
    EXPECT_EQ(channel.Read(&frame), -1);
    ASSERT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(channel.Read(&frame), -2);

    sim.World().Inject(kQuietBus, Frame(300, {9, 8}));
    sim.World().Inject(kQuietBus, Frame(301, {}));
    EXPECT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, 300);
    EXPECT_EQ(frame.dlc, 2u);
    EXPECT_EQ(frame.data[1], 8);
    EXPECT_EQ(channel.Read(&frame), 0) << "a frame without data is a frame";
    EXPECT_EQ(frame.id, 301);
    EXPECT_EQ(frame.dlc, 0u);
    EXPECT_EQ(channel.Read(&frame), -2);
}

// The port holds a whole second of a busy bus; beyond that the driver loses frames and marks
// the next one, which the channel counts.
TEST_F(CanVectorTest, ThePortHolds8192FramesAndAnOverflowCountsAsLost)
{
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    for (int n = 0; n < 8192; ++n)
        sim.World().Inject(kQuietBus, Frame(300, {static_cast<uint8_t>(n)}));
    CanRxFrame frame;
    int read = 0;
    while (channel.Read(&frame) == 0)
        ++read;
    EXPECT_EQ(read, 8192);
    EXPECT_EQ(channel.LostFrames(), 0u);

    // 8201 frames go into a queue of 8192. Only 8192 can be read, and the overflow adds one to
    // LostFrames, not one for each dropped frame.
    for (int n = 0; n < 8200; ++n)
        sim.World().Inject(kQuietBus, Frame(300, {1}));
    sim.World().Inject(kQuietBus, Frame(300, {2}));
    read = 0;
    while (channel.Read(&frame) == 0)
        ++read;
    EXPECT_EQ(read, 8192);
    EXPECT_EQ(channel.LostFrames(), 1u);
}

TEST_F(CanVectorTest, ReadOnAPortTheDriverLostIsAnErrorNotAFrame)
{
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    // Resetting the simulated world drops the port under the started channel.
    sim.World().Reset();
    CanRxFrame frame;
    frame.id = 5;
    // The library's invalid-port code comes back negated, and the frame is left untouched (id
    // still 5).
    EXPECT_EQ(channel.Read(&frame), -VectorXl::kInvalidPort);
    EXPECT_EQ(frame.id, 5);
    CanMessage reply;
    EXPECT_EQ(channel.ReadSpecific(kDtoId, 10, &reply), -1);
}

TEST_F(CanVectorTest, AcceptanceFilterAndFlushReachTheDriver)
{
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    // With the filter set, frame 100 is held back and only kDtoId reaches the queue.
    EXPECT_EQ(channel.SetAcceptance(kDtoId, 2047), 0);
    sim.World().Inject(kQuietBus, Frame(100, {1}));
    sim.World().Inject(kQuietBus, Frame(kDtoId, {2}));
    CanRxFrame frame;
    EXPECT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, static_cast<int32_t>(kDtoId));
    EXPECT_EQ(channel.Read(&frame), -2);

    EXPECT_EQ(channel.ResetAcceptance(), 0);
    sim.World().Inject(kQuietBus, Frame(100, {1}));
    // The flush discards the frame queued before it; a frame that arrives afterwards is read
    // again.
    EXPECT_EQ(channel.FlushReceive(), 0);
    EXPECT_EQ(channel.Read(&frame), -2);
    sim.World().Inject(kQuietBus, Frame(100, {1}));
    EXPECT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, 100);

    EXPECT_EQ(channel.Stop(), 1);
    // Once the channel is stopped, flush and filter reset both fail.
    EXPECT_NE(channel.FlushReceive(), 0);
    EXPECT_NE(channel.ResetAcceptance(), 0);
}

TEST_F(CanVectorTest, ReadStatusTellsWhetherTheChannelIsOnTheBus)
{
    CCanVectorChannel& channel = Channel();
    uint32_t flags = 77;
    // 77 is a marker that shows flags is not written, neither before Start (-1) nor after (255).
    EXPECT_EQ(channel.ReadStatus(&flags), -1);
    ASSERT_EQ(channel.Start(500000), 1);
    EXPECT_EQ(channel.ReadStatus(&flags), 255);
    EXPECT_EQ(flags, 77u);
}

TEST_F(CanVectorTest, ModuleAnswersACcpConnectOverTheVectorChannel)
{
    CCanVectorChannel& channel = Channel();
    ASSERT_EQ(channel.Start(500000), 1);
    ASSERT_EQ(channel.SetAcceptance(kDtoId, 2047), 0);
    // At once, and after a delay that only the notification's wake-up ends early.
    for (uint32_t delayMs : {0u, 30u}) {
        ZelSimFaults faults;
        faults.replyDelayMs = delayMs;
        // The module is looked up on bus 0 under 100, the value carried as the third command byte.
        sim.World().FindModule(0, 100)->SetFaults(faults);
        // The counter is 0x2A, then 0x48 (42 + 30), and the module echoes it in reply byte 2,
        // which ties each reply to its own command.
        const uint8_t counter = static_cast<uint8_t>(0x2A + delayMs);
        const uint8_t connect[8] = {0x01, counter, 100, 0, 0, 0, 0, 0};
        ASSERT_EQ(channel.Write(1639, connect, 8, 0, 0), 0);
        CanMessage reply;
        ASSERT_EQ(channel.ReadSpecific(kDtoId, 1000, &reply), 0) << delayMs;
        EXPECT_EQ(reply.dlc, 8u);
        EXPECT_EQ(reply.data[0], 0xFF);
        EXPECT_EQ(reply.data[1], 0x00);
        EXPECT_EQ(reply.data[2], counter);
    }
}

// The stand-in's notification is what lets ReadSpecific return as soon as a reply is there.
TEST_F(CanVectorTest, NotificationSignalsWhenAReplyBecomesVisible)
{
    using OpenPort = XlOpenPortFn;
    auto openPort = sim.Entry<OpenPort>("xlOpenPort");
    auto activate = sim.Entry<XlActivateChannelFn>("xlActivateChannel");
    auto notify = sim.Entry<XlSetNotificationFn>("xlSetNotification");
    auto transmit = sim.Entry<XlCanTransmitFn>("xlCanTransmit");
    auto receive = sim.Entry<XlReceiveFn>("xlReceive");
    auto closePort = sim.Entry<XlClosePortFn>("xlClosePort");
    ZelSimFaults delayed;
    delayed.replyDelayMs = 30;
    sim.World().FindModule(0, 100)->SetFaults(delayed);

    XLportHandle port = -1;
    XLaccess permission = 1;
    // The port is opened and activated straight through the library's entry points, without the
    // adapter.
    ASSERT_EQ(openPort(&port, "TEST", 1, &permission, 256, 3, 1), 0);
    ASSERT_EQ(activate(port, 1, 1, 8), 0);
    XLhandle notification = -1;
    ASSERT_EQ(notify(port, &notification, 1), 0);
    // The notification handle serves as a file descriptor for poll.
    pollfd wait{static_cast<int>(notification), POLLIN, 0};
    // With nothing received, the descriptor is not readable.
    EXPECT_EQ(poll(&wait, 1, 0), 0);

    XLevent command{};
    // Tag 10 is the transmit event tag, as TransmittedFramesArePublishedEvents also checks at byte
    // 0.
    command.tag = 10;
    command.tagData.msg = {1639, 0, 8, 0, {0x01, 0x01, 100, 0}, 0};
    unsigned count = 1;
    ASSERT_EQ(transmit(port, 1, &count, &command), 0);
    // At first nothing is visible, because the module delays its reply by 30 ms; the 5 s poll
    // returns once the reply appears.
    EXPECT_EQ(poll(&wait, 1, 0), 0);
    EXPECT_EQ(poll(&wait, 1, 5000), 1);
    XLevent event{};
    EXPECT_EQ(receive(port, &count, &event), 0);
    EXPECT_EQ(event.tagData.msg.id, kDtoId);
    // Reading the one event empties the queue, and the descriptor is no longer readable.
    EXPECT_EQ(receive(port, &count, &event), VectorXl::kQueueIsEmpty);
    EXPECT_EQ(poll(&wait, 1, 0), 0);
    EXPECT_EQ(closePort(port), 0);
}

// The library's published records, written and read byte by byte at their offsets, so that
// these tests hold whatever the program's own declarations say.
constexpr std::size_t kEventSize = 48;
// The configuration record ends exactly after the last of 64 channel records: 48 + 64 × 227 =
// 14576.
constexpr std::size_t kDriverConfigSize = 14576;
constexpr std::size_t kChannelConfigAt = 48;
constexpr std::size_t kChannelConfigSize = 227;

// Writes value in little-endian order, lowest byte first: Put(b, 16, 0x123, 4) stores 23 01 00 00.
void Put(std::vector<uint8_t>& bytes, std::size_t offset, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads little-endian by folding in bytes from the highest offset down, the inverse of Put.
uint64_t Get(const std::vector<uint8_t>& bytes, std::size_t offset, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

// Two uppercase hex digits per byte, separated by single spaces, as the expectations below are
// written.
std::string Hex(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : " ") + Format("%02X", bytes[offset + i]);
    return text;
}

// Event layout: tag at byte 0, 64-bit time stamp at 8, identifier at 16, flags at 20, data length
// at 22 and data from 32. Every other byte of the 48 stays zero.
std::vector<uint8_t> CanEvent(uint8_t tag, uint32_t id, std::initializer_list<uint8_t> data, uint64_t timeStampNs = 0,
                              uint16_t flags = 0)
{
    std::vector<uint8_t> event(kEventSize);
    event[0] = tag;
    Put(event, 8, timeStampNs, 8);
    Put(event, 16, id, 4);
    Put(event, 20, flags, 2);
    Put(event, 22, data.size(), 2);
    std::copy(data.begin(), data.end(), event.begin() + 32);
    return event;
}

// The channel fields PutChannel places into a driver configuration record.
struct ChannelRecord {
    std::string name;
    uint8_t hwType;
    uint8_t hwIndex;
    uint8_t hwChannel;
    uint16_t transceiverType;
    uint32_t serialNumber;
};

// Channel index n starts at 48 + n × 227, so index 63 starts at 14349 and ends at the record's
// end. Within it the name starts at 0, type, hwIndex and hwChannel are at 32 to 34, the
// transceiver at 35 and the serial at 147.
void PutChannel(std::vector<uint8_t>& config, std::size_t index, const ChannelRecord& channel)
{
    const std::size_t at = kChannelConfigAt + index * kChannelConfigSize;
    std::copy(channel.name.begin(), channel.name.end(), config.begin() + static_cast<std::ptrdiff_t>(at));
    config[at + 32] = channel.hwType;
    config[at + 33] = channel.hwIndex;
    config[at + 34] = channel.hwChannel;
    Put(config, at + 35, channel.transceiverType, 2);
    Put(config, at + 147, channel.serialNumber, 4);
}

TEST_F(CanVectorTest, DriverConfigurationIsReadAtThePublishedOffsets)
{
    std::vector<uint8_t> config(kDriverConfigSize);
    Put(config, 0, 0x0B010203, 4);
    Put(config, 4, 1000, 4); // more than the record holds
    const std::string fullName(32, 'A');
    // Type 21 with hwIndex 1 and hwChannel 2 is listed as Vector_CANCASEXL_2_3.
    PutChannel(config, 0, {fullName, 21, 1, 2, 0x0101, 123456});
    // A transceiver of 0 keeps this channel, and the zeroed channels 2 to 62, out of the list.
    PutChannel(config, 1, {"Virtual Channel 1", 1, 0, 0, 0, 9});
    // Type 43 with hwIndex 0 and hwChannel 3 gives Vector_CANCARDXLE_1_4, the last of the 64
    // records read.
    PutChannel(config, 63, {"Last", 43, 0, 3, 1, 77});
    xl->SetDriverConfigImage(config);

    EXPECT_EQ(driver.Open(list), 0) << driver.Text();
    EXPECT_EQ(Names(), "Vector_CANCARDXLE_1_4\nVector_CANCASEXL_2_3\n");
    // The count of 1000 in the record is cut to the 64 channels it can hold.
    EXPECT_EQ(driver.ChannelCount(), 64);
    EXPECT_EQ(driver.LibraryVersion(), 0x0B010203u);
    const CCanChannel& first = *list.FindChannel("Vector_CANCASEXL_2_3");
    EXPECT_EQ(first.ChannelIndex(), 0u);
    EXPECT_EQ(first.Info().transceiverType, 0x0101u);
    EXPECT_EQ(first.Info().serialNumber, 123456u);
    EXPECT_EQ(list.FindChannel("Vector_CANCARDXLE_1_4")->ChannelIndex(), 63u);
    // The name field fills its 32 bytes: the hardware type after it is no part of the name.
    EXPECT_NE(driver.DriverLog().find("Chan=0 Name=" + fullName + "\n"), std::string::npos) << driver.DriverLog();
    EXPECT_NE(driver.DriverLog().find("Chan=63 Name=Last\n"), std::string::npos);
}

TEST_F(CanVectorTest, StandInWritesThePublishedDriverConfigurationAndNoMore)
{
    constexpr uint8_t kGuard = 0xEE;
    // Guard bytes fill 64 bytes beyond the record, so any write past its end shows.
    std::vector<uint8_t> record(kDriverConfigSize + 64, kGuard);
    auto getConfig = sim.Entry<XlGetDriverConfigFn>("xlGetDriverConfig");
    ASSERT_EQ(getConfig(reinterpret_cast<XLdriverConfig*>(record.data())), 0);

    // The default simulated configuration holds 3 channels.
    EXPECT_EQ(Get(record, 4, 4), 3u);
    const std::size_t third = kChannelConfigAt + 2 * kChannelConfigSize;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[third])), "Channel 3");
    // At the third channel's offsets: type 0x15 (21), hwIndex 0, hwChannel 1 and transceiver
    // 0x0101, the channel listed as Vector_CANCASEXL_1_2 with TransTyp=257.
    EXPECT_EQ(Hex(record, third + 32, 5), "15 00 01 01 01");
    EXPECT_EQ(Get(record, third + 147, 4), 40001u);
    // All 64 guard bytes survive, so nothing is written past the record.
    EXPECT_EQ(std::count(record.begin() + kDriverConfigSize, record.end(), kGuard), 64);
}

TEST_F(CanVectorTest, TransmittedFramesArePublishedEvents)
{
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    const uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(channel.Write(0x123, data, 5, 0, 0), 0);
    const std::vector<uint8_t> sent = xl->LastTransmitted();
    ASSERT_EQ(sent.size(), kEventSize);
    EXPECT_EQ(sent[0], 10);
    // Identifier 0x123 is stored little-endian at 16, the flags at 20 are zero and length 5 is at
    // 22.
    EXPECT_EQ(Hex(sent, 16, 8), "23 01 00 00 00 00 05 00");
    EXPECT_EQ(Hex(sent, 32, 8), "11 22 33 44 55 00 00 00");

    // The stand-in takes a hand-built event the same way.
    std::vector<uint8_t> built = CanEvent(10, 0x7E0, {0xA1, 0xB2, 0xC3});
    auto transmit = sim.Entry<XlCanTransmitFn>("xlCanTransmit");
    unsigned count = 1;
    sim.World().ClearFrameLog();
    // The raw event goes to the library on the channel's own port and mask and appears on the bus
    // as an ordinary frame.
    ASSERT_EQ(transmit(channel.Handle(), channel.ChannelMask(), &count, built.data()), 0);
    const std::vector<ZelSimLogEntry> log = sim.World().FrameLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].frame.id, 0x7E0u);
    EXPECT_EQ(log[0].frame.dlc, 3);
    EXPECT_EQ(log[0].frame.data[2], 0xC3);
}

TEST_F(CanVectorTest, ReceivedEventsAreReadAtThePublishedOffsets)
{
    constexpr uint32_t kExtended = 0x80000000u;
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    // The extended bit makes this frame a different identifier from kDtoId, so ReadSpecific passes
    // it over.
    xl->QueueEventImage(CanEvent(1, kDtoId | kExtended, {0xFF, 0, 9}));
    xl->QueueEventImage(CanEvent(1, kDtoId, {0xFF, 0, 7, 6}, 0x100000005, 0x0002));
    CanMessage reply;
    ASSERT_EQ(channel.ReadSpecific(kDtoId, 1000, &reply), 0);
    EXPECT_EQ(reply.dlc, 4u);
    EXPECT_EQ(reply.data[2], 7);
    EXPECT_EQ(reply.data[3], 6);
    EXPECT_EQ(reply.flags, 2u);
    // The reply's time holds 5 for the stamp 0x100000005, its low 32 bits, and the flags come
    // through as 2.
    EXPECT_EQ(reply.time, 5u);

    xl->QueueEventImage(CanEvent(1, 0x321, {1, 2, 3}, 0x200000009));
    CanRxFrame frame;
    const uint64_t read = WallClockNanoseconds();
    ASSERT_EQ(channel.Read(&frame), 0);
    EXPECT_EQ(frame.id, 0x321);
    EXPECT_EQ(frame.dlc, 3u);
    EXPECT_EQ(frame.data[2], 3);
    // All 64 bits of the stamp, counted from the port's start on the wall clock.
    EXPECT_LE(frame.time - 0x200000009, read);
    EXPECT_GT(frame.time - 0x200000009, read - 60'000'000'000);

    // The stand-in fills the same offsets.
    sim.World().Inject(kQuietBus, Frame(0x456, {0xAB, 0xCD}));
    std::vector<uint8_t> event(kEventSize);
    auto receive = sim.Entry<XlReceiveFn>("xlReceive");
    unsigned count = 1;
    ASSERT_EQ(receive(channel.Handle(), &count, reinterpret_cast<XLevent*>(event.data())), 0);
    EXPECT_EQ(event[0], 1);
    // The event the library fills has the same layout: id 0x456 at 16, length 2 at 22 and data at
    // 32.
    EXPECT_EQ(Hex(event, 16, 8), "56 04 00 00 00 00 02 00");
    EXPECT_EQ(Hex(event, 32, 2), "AB CD");
}

TEST_F(CanVectorTest, BothVendorsShareTheProgramChannelListInNameOrder)
{
    ::setenv("ZELCAN_KVASER_LIB", ZELCAN_CANLIB_SIM, 1);
    xl->SetChannels({{1, 0, 0, 1, 1, 0}, {21, 1, 0, 1, 2, 1}});
    CCanDrivers drivers;
    CCanList programList;
    // The scopes install these objects as the program-wide drivers and list for the call with no
    // arguments below.
    ProgramWide<CCanDrivers>::Scope driversScope(drivers);
    ProgramWide<CCanList>::Scope listScope(programList);

    EXPECT_EQ(OpenCanDrivers(), 0);
    EXPECT_TRUE(platform.notices.Shown().empty());
    std::string names;
    programList.ChannelNamesText(&names);
    // Both vendors' channels share one list sorted by name; the Vector type 21 entry with hwIndex
    // 1 becomes Vector_CANCASEXL_2_1.
    EXPECT_EQ(names, "Kvaser_Virtual_1_1\nKvaser_Virtual_1_2\nVector_CANCASEXL_2_1\nVector_Virtual_1_1\n");
    CloseCanDrivers();
}

// The driver's 64-bit nanoseconds stay whole: a pause of 5 s (or any) between frames keeps its
// time, where the stamps cut to 32 bits once froze the frame clock after 2.15 s.
TEST_F(CanVectorTest, StampsKeepTheirTimesAcrossAFiveSecondPause)
{
    constexpr uint64_t kSecond = 1000000000;
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    // The gaps include 5 s and a last stamp of 4000 s, far above what 32 bits of nanoseconds hold.
    const uint64_t stamps[] = {kSecond, kSecond + 125000, 6 * kSecond + 125000, 6 * kSecond + 250000, 4000 * kSecond};
    uint64_t first = 0;
    for (uint64_t stamp : stamps) {
        xl->QueueEventImage(CanEvent(1, 0x120, {1, 2}, stamp));
        CanRxFrame frame;
        ASSERT_EQ(channel.Read(&frame), 0);
        // Times are compared against the first frame read, so the wall-clock start of the port
        // drops out of the difference.
        first = first == 0 ? frame.time : first;
        EXPECT_EQ(frame.time - first, stamp - stamps[0]) << stamp;
    }
}

// The message flags and the identifier's bit 31 give the frame's kind; an error frame is a bus
// error as the Linux CAN stack names it; the overrun mark counts a lost frame.
TEST_F(CanVectorTest, FramesCarryTheirKindFromTheDriver)
{
    constexpr uint32_t kExtended = 0x80000000u;
    CCanVectorChannel& channel = Channel(kQuietChannel);
    ASSERT_EQ(channel.Start(500000), 1);
    const struct {
        uint32_t id;
        uint16_t flags;
        int32_t frameId;
        uint32_t kind;
    } cases[] = {
        {0x123, 0, 0x123, 0},
        {0x123 | kExtended, 0, 0x123, kCanFrameExtended},
        {0x1ABCDEF0 | kExtended, 0, 0x1ABCDEF0, kCanFrameExtended},
        {0x321, VectorXl::kMessageRemoteFrame, 0x321, kCanFrameRemote},
        {0, VectorXl::kMessageErrorFrame, kCanErrorClassBusError, kCanFrameError},
        {0x124, VectorXl::kMessageOverrun, 0x124, kCanFrameAfterOverrun},
    };
    for (const auto& each : cases) {
        xl->QueueEventImage(CanEvent(1, each.id, {5, 6}, 0, each.flags));
        CanRxFrame frame;
        ASSERT_EQ(channel.Read(&frame), 0) << std::hex << each.id;
        EXPECT_EQ(frame.id, each.frameId) << std::hex << each.id;
        EXPECT_EQ(frame.flags, each.kind) << std::hex << each.id;
    }
    // The overrun mark adds one to both LostFrames and Overruns.
    EXPECT_EQ(channel.LostFrames(), 1u);
    EXPECT_EQ(channel.Overruns(), 1u);
    // The interface name contains the channel's serial number 40001 from the listing test.
    EXPECT_EQ(channel.LogInterfaceName(), "vx40001c2");
}

} // namespace
