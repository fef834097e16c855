// A device's module operations end to end: channel list, Kvaser adapter, stand-in CANlib, simulated module.
#include "SimDeviceTest.h"
#include "TempFolder.h"
#include "ZelDevices.h"
#include "ResultAssertions.h"

namespace {

class DeviceModuleTest : public SimDeviceTest {
protected:
    void SetUp() override
    {
        SimDeviceTest::SetUp();
        // The log is emptied after the base set-up, so each later check of the frames the tool
        // sent sees only what the test itself caused.
        bus.World().ClearFrameLog();
    }
};

TEST_F(DeviceModuleTest, WriteThenReadLeavesTheParametersEqualAndCloseReleasesTheSession)
{
    ASSERT_TRUE(Done(device.Connect(link)));
    EXPECT_NE(session.Master(), nullptr);
    EXPECT_EQ(session.CcpName(), "ZEL_CAN");
    EXPECT_EQ(session.ConnectTimeout(), 100u);
    // Right after a connect nothing has been transferred, so the device's parameters do not yet
    // count as equal to the module's.
    EXPECT_FALSE(device.ParametersEqual());

    // The Read brings back what the Write just stored, so the device's module checksum must agree
    // with both the simulated module and its own configuration.
    ASSERT_TRUE(Done(device.WriteModule()));
    ASSERT_TRUE(Done(device.ReadModule()));
    EXPECT_TRUE(device.ParametersEqual());
    EXPECT_EQ(device.ModuleChecksum(), bus.Module().Checksum());
    EXPECT_EQ(device.ModuleChecksum(), device.ConfigurationChecksum());

    // Closing drops the session's master and stops the bus channel; the three checks below confirm
    // each part.
    EXPECT_TRUE(Done(device.CloseChannel()));
    EXPECT_EQ(device.Channel(), nullptr);
    EXPECT_EQ(session.Master(), nullptr);
    EXPECT_FALSE(bus.Channel()->IsStarted());
}

TEST_F(DeviceModuleTest, ConnectTakesTheServiceBlockIntoTheCcpSettings)
{
    ASSERT_TRUE(Done(device.Connect(link)));
    const ZelSimServiceBlock& module = bus.Module().ServiceBlock();
    // Byte for byte over the simulated module's whole service block, from the start of the
    // settings' copy.
    EXPECT_TRUE(std::equal(module.begin(), module.end(), settings.ServiceBlock().Data()));
}

TEST_F(DeviceModuleTest, AnUnknownChannelFailsBeforeAnythingIsSent)
{
    // The channel list does not offer this name, so the connect is refused without a single frame
    // on the bus.
    device.SetCanChannel("Kvaser_Leaf_1_1");
    const ZelResult failed = device.Connect(link);
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.cause.find("CAN Channel <Kvaser_Leaf_1_1> Is Not Available"), std::string::npos);
    EXPECT_TRUE(bus.ToolFrames().empty());
}

// A failed connect names what happened: another module, or one that fell silent after its
// CONNECT was answered (also when the CONNECT asked once more finds it silent).
TEST_F(DeviceModuleTest, AFailedConnectNamesItsCause)
{
    ZelSimFaults another;
    another.idText = "ZEL_CAN2";
    ZelSimFaults silentAfterConnect;
    // Only the first reply, the CONNECT answer, gets through; the module is silent from its second
    // reply on.
    silentAfterConnect.silentFrom = 2;
    const struct {
        ZelSimFaults faults;
        const char* cause;
    } cases[] = {
        // First: a connect that ended in session would spend the first reply on its DISCONNECT.
        {silentAfterConnect, "Error CCP ExchangeId - the module stopped answering after CONNECT\n"},
        {another, "another module answered: ID text ZEL_CAN2\n"},
    };
    for (const auto& test : cases) {
        // Each case replaces the faults of the one before on the same device and module, without a
        // new fixture.
        bus.Module().SetFaults(test.faults);
        const ZelResult failed = device.Connect(link);
        EXPECT_FALSE(failed.Ok());
        // rfind at position 0 returns 0 only when the cause begins with the expected text.
        EXPECT_EQ(failed.cause.rfind(test.cause, 0), 0u) << failed.cause;
    }
}

// A module that falls silent in the middle of a write is named so after the step it failed at.
TEST_F(DeviceModuleTest, AModuleSilentMidWriteIsSaidToHaveStoppedAnswering)
{
    ASSERT_TRUE(Done(device.Connect(link)));
    ZelSimFaults pulled;
    // From its 30th reply the module is silent, well into the write; the cause must name the
    // failing step and then this text.
    pulled.silentFrom = 30;
    bus.Module().SetFaults(pulled);
    const ZelResult failed = device.WriteModule();
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.cause.find(" - the module stopped answering"), std::string::npos) << failed.cause;
}

TEST_F(DeviceModuleTest, ASilentModuleLeavesTheTimeOutText)
{
    ZelSimFaults faults;
    // Not even the CONNECT is answered, so the cause keeps the timeout wording rather than the
    // stopped-answering wording.
    faults.noReplies = true;
    bus.Module().SetFaults(faults);
    const ZelResult failed = device.Connect(link);
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.cause.find("Error CCP Connect - Timeout Reading from Device"), std::string::npos)
        << failed.cause;
}

TEST_F(DeviceModuleTest, ChangedIdentifiersTakeEffectOnTheNextConnect)
{
    ASSERT_TRUE(Done(device.Connect(link)));
    // The next connect uses the new identifier, as the master's CroId shows, and fails because the
    // module does not listen there; 1639 reaches it again.
    settings.SetCroId(1640);
    EXPECT_FALSE(Done(device.Connect(link))) << "the module does not listen on 1640";
    EXPECT_EQ(session.Master()->CroId(), 1640u);
    settings.SetCroId(1639);
    EXPECT_TRUE(Done(device.Connect(link)));
}

// A module listening on other identifiers, named by the configuration file: the first connect
// after opening the file reaches it.
TEST_F(DeviceModuleTest, TheFilesIdentifiersReachTheModuleOnTheFirstConnect)
{
    ZelSimModuleSetup setup;
    setup.croId = 1536;
    setup.dtoId = 1537;
    // The fixture's module is replaced by one on the same channel that listens only on 1536 and
    // 1537.
    bus.World().RemoveModules();
    ASSERT_NE(bus.World().AddModule(CSimBus::kChannel, setup), nullptr);
    CTempFolder folder;
    const std::string path = folder.Path("other-ids.cfg");
    device.SetName("Module at 1536");
    {
        // This collection lives only in this block, so the file is written by one object and read
        // back by another that never shared its settings.
        CZelDevices saved;
        saved.Add(&device, CZelDevice::kUserKind);
        saved.Ccp().SetCroId(1536);
        saved.Ccp().SetDtoId(1537);
        ASSERT_EQ(saved.Save(path, true), 1);
    }

    CZelDevices opened;
    // On failure the loaded collection's text is printed with the assertion.
    ASSERT_EQ(opened.Load(path, CZelDevice::kUserKind, true), 0) << opened.Text();
    opened.GetAt(1)->SetCanChannel(bus.Channel()->Name());
    // The loaded collection's own CCP settings stand in for the fixture's link, so the identifiers
    // can come only from the file.
    EXPECT_TRUE(Done(opened.GetAt(1)->Connect({bus.List(), session, opened.Ccp()})));
    EXPECT_EQ(session.Master()->CroId(), 1536u);
    EXPECT_EQ(session.Master()->DtoId(), 1537u);
    opened.GetAt(1)->CloseChannel();
}

// An overloaded bus, or signals that share bits and would never decode.
TEST_F(DeviceModuleTest, AWriteTheUserMayNotWantNamesItsQuestionForTheCallerToAsk)
{
    const struct {
        const char* what;
        void (*prepare)(CZelDevice&);
        const char* question;
    } cases[] = {
        {"bus load",
         [](CZelDevice& d) {
             // With 32 signals on 8 frames, a 10000 baud bus carries more than it can, so the load
             // question appears.
             d.SetCanBaudrate(10000);
             ASSERT_GT(d.BusLoad(), 100.0);
         },
         "CAN Bus Load > 100% ! Continue Writing ?"},
        {"overlapping signals",
         [](CZelDevice& d) {
             // A fast bus at 100 Hz keeps the load under the threshold, so the overlap question is
             // the only one left.
             d.SetCanBaudrate(1000000);
             d.SetFrequencyHz(100);
             ASSERT_FALSE(d.BusLoadNeedsConfirmation());
             // Signal 9 at offset 0 and signal 3 moved onto signal 9's CAN-ID make them share bits
             // with channel 1.
             d.Signals().GetAt(9)->SetCanOffset(0);
             d.Signals().GetAt(3)->SetCanId(d.Signals().GetAt(9)->CanId());
         },
         "Overlapping signals: CAN-ID 100 (channels 1, 3, 9)\nTheir values cannot be decoded. Continue Writing ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FillDevice(device, 32, 8);
        c.prepare(device);
        ASSERT_TRUE(Done(device.Connect(link)));
        bus.World().ClearFrameLog();
        // The questions are only returned; nothing is prompted, and the write below still goes
        // ahead, so the caller decides.
        EXPECT_EQ(device.WriteQuestions(), std::vector<std::string>{c.question});
        EXPECT_TRUE(platform.prompt.Shown().empty()) << "the core asks nothing";

        EXPECT_TRUE(Done(device.WriteModule()));
        EXPECT_FALSE(bus.ToolFrames().empty());
        // Closed so the next case connects afresh with its own device contents.
        device.CloseChannel();
    }
}

TEST_F(DeviceModuleTest, ASignalListBeyondTheCountByteIsRefusedNotWrapped)
{
    // With 256 signals the block's count holds 255, so the write is refused and the module's
    // stored count keeps its old value rather than wrapping.
    FillDevice(device, 256, 8);
    EXPECT_EQ(device.ConfigBlock().SignalCount(), 255);
    ASSERT_TRUE(Done(device.Connect(link)));
    const uint8_t storedBefore = bus.Module().Stored().signalCount;
    EXPECT_FALSE(Done(device.WriteModule()));
    EXPECT_EQ(bus.Module().Stored().signalCount, storedBefore);
}

TEST_F(DeviceModuleTest, ATaskListThatCannotBeBuiltIsNotWritten)
{
    // A data length of 12 makes the task list impossible to build, so the write is refused before
    // any frame is sent.
    device.Signals().GetAt(2)->SetDataLength(12);
    ASSERT_TRUE(Done(device.Connect(link)));
    bus.World().ClearFrameLog();

    const ZelResult failed = device.WriteModule();
    EXPECT_EQ(failed.outcome, ZelOutcome::Refused);
    EXPECT_TRUE(bus.ToolFrames().empty());
    EXPECT_EQ(failed.cause, "Datalength invalid\nTask list cannot be built (Error -5) - nothing written to the module\n");
}

// A stopped channel sends nothing, so a DISCONNECT on the wire was sent before the stop.
TEST_F(DeviceModuleTest, CloseEndsASessionStillOpenBeforeTheChannelStops)
{
    struct Case {
        const char* idText;
        std::size_t framesAtClose;
    };
    // Every transfer ends its own session; a module that gave another ID text stays in one.
    for (const Case& test : {Case{"", 0}, Case{"ZEL_CAN2", 1}}) {
        ZelSimFaults faults;
        faults.idText = test.idText;
        bus.Module().SetFaults(faults);
        // The result is not checked: with another ID text the connect fails, yet the session stays
        // open for the close to end.
        device.Connect(link);
        bus.World().ClearFrameLog();
        // The close must add no report entry; the count is taken here to compare after.
        const uint32_t reported = platform.report.EntryCount();

        EXPECT_TRUE(Done(device.CloseChannel())) << test.idText;
        const std::vector<ZelSimFrame> sent = bus.ToolFrames();
        ASSERT_EQ(sent.size(), test.framesAtClose) << test.idText;
        if (!sent.empty()) {
            // The first data byte identifies the frame as the DISCONNECT, per the check's message.
            EXPECT_EQ(sent[0].data[0], 0x07) << "DISCONNECT";
        }
        EXPECT_FALSE(bus.Module().InSession()) << test.idText;
        EXPECT_EQ(platform.report.EntryCount(), reported) << platform.report.Line();
        EXPECT_FALSE(bus.Channel()->IsStarted());
    }
}

// The connection failure shows the channel's text: it must say why the start was refused.
TEST_F(DeviceModuleTest, AChannelThatCannotStartTellsWhy)
{
    bus.Channel()->Stop();
    // A transceiver type of 0 on the stopped channel makes canBusOn fail, and its text must reach
    // the cause.
    bus.World().SetTransceiverType(CSimBus::kChannel, 0);
    const ZelResult failed = device.Connect(link);
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.cause, "Kvaser CAN Channel: Kvaser_Virtual_1_1 - Error canBusOn Return=-15 "
                             "Err=A hardware error was detected\n");

    // The opened channel comes back to the bus parameters; the interface has vanished meanwhile.
    bus.World().Reset();
    // After the reset the opened channel's handle is no longer valid, so the connect fails
    // earlier, at canSetBusParams.
    const ZelResult vanished = device.Connect(link);
    EXPECT_FALSE(vanished.Ok());
    EXPECT_EQ(vanished.cause, "Kvaser CAN Channel: Kvaser_Virtual_1_1 - Error canSetBusParams Return=-10 "
                             "Err=Handle is invalid\n");
    // Neither failed start put a frame on the bus.
    EXPECT_TRUE(bus.ToolFrames().empty());
}

TEST_F(DeviceModuleTest, ClosingTheChannelOfADeviceThatNeverConnectedFails)
{
    const ZelResult refused = device.CloseChannel();
    EXPECT_EQ(refused.outcome, ZelOutcome::NotConnected);
    EXPECT_NE(refused.cause.find("Is Not Available"), std::string::npos);
}

TEST_F(DeviceModuleTest, OnlyTheDeviceTheSessionWasConnectedForTransfers)
{
    CZelDevice other{2, CZelDevice::kUserKind};
    FillDevice(other, 2, 1);
    // Before any connect even the fixture's own device is refused.
    const ZelResult failed = device.ReadModule();
    EXPECT_EQ(failed.outcome, ZelOutcome::NotConnected);
    EXPECT_NE(failed.cause.find("is not connected"), std::string::npos) << failed.cause;

    ASSERT_TRUE(Done(device.Connect(link)));
    bus.World().ClearFrameLog();
    // The session belongs to the fixture's device; the other device's transfers are refused
    // without a frame.
    EXPECT_EQ(other.ReadModule().outcome, ZelOutcome::NotConnected);
    EXPECT_EQ(other.WriteModule().outcome, ZelOutcome::NotConnected);
    EXPECT_TRUE(bus.ToolFrames().empty());
    // The refused read of a two-signal device left the connected device's six signals untouched.
    EXPECT_EQ(device.Signals().Count(), 6u);

    ASSERT_TRUE(Done(device.CloseChannel()));
    EXPECT_EQ(session.Master(), nullptr);
    // After the close the session has no master, so the device that was connected is refused too.
    EXPECT_EQ(device.WriteModule().outcome, ZelOutcome::NotConnected);
}

TEST_F(DeviceModuleTest, ClearingACollectionClosesTheChannelOfAConnectedDevice)
{
    CZelDevices devices;
    devices.Add(&device, CZelDevice::kUserKind);
    devices.GetAt(1)->SetCanChannel(bus.Channel()->Name());
    ASSERT_TRUE(Done(devices.GetAt(1)->Connect(link)));
    // Clearing the collection ends the session and stops the channel, as the two checks below
    // show.
    devices.Clear();
    EXPECT_EQ(session.Master(), nullptr);
    EXPECT_FALSE(bus.Channel()->IsStarted());
}

} // namespace
