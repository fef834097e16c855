// The session end to end over every adapter, its stand-in and the simulated module.
#include "CRCTools.h"
#include "CcpSettings.h"
#include "DeviceTransfer.h"
#include "ScriptedCanChannel.h"
#include "SimBus.h"
#include "TestPlatform.h"
#include "ZelDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include "ResultAssertions.h"

namespace {

// The "--" stands where the command counter is, as CommandHex renders byte 1, so the text matches
// a DISCONNECT whatever counter it carried.
constexpr const char* kDisconnect = "07 -- 01 00 27 00 00 00";

// The counter is masked, so the text compares against fixed command strings.
std::string Hex(const ZelSimFrame& frame)
{
    return CommandHex(frame.data);
}

// Only the low byte of the address is placed, at byte 4 after the extension at byte 3; (5, 3)
// gives "02 -- 00 05 03 00 00 00" for any counter.
std::string SetMtaHex(uint8_t extension, uint8_t address)
{
    const uint8_t bytes[8] = {0x02, 0, 0, extension, address, 0, 0, 0};
    return CommandHex(bytes);
}

// Counts exact command matches with the counter ignored, so each send of a repeated SET_MTA to one
// place counts once.
long CountFrames(const std::vector<ZelSimFrame>& frames, const std::string& hex)
{
    return std::count_if(frames.begin(), frames.end(), [&](const ZelSimFrame& f) { return Hex(f) == hex; });
}

// Matches on the command code in byte 0 only, whatever the parameters.
long CountCommands(const std::vector<ZelSimFrame>& frames, uint8_t code)
{
    return std::count_if(frames.begin(), frames.end(), [&](const ZelSimFrame& f) { return f.data[0] == code; });
}

// The bytes downloaded right after the first SET_MTA to that place.
std::vector<uint8_t> Downloaded(const std::vector<ZelSimFrame>& frames, uint8_t extension, uint8_t address)
{
    std::vector<uint8_t> bytes;
    // Only the first SET_MTA to the place counts; later downloads there are not gathered.
    auto at = std::find_if(frames.begin(), frames.end(),
                           [&](const ZelSimFrame& f) { return Hex(f) == SetMtaHex(extension, address); });
    // A 0x23 frame gives its six bytes 2 to 7, a 0x03 frame gives data[2] bytes from byte 3, and
    // any other command ends the run; 83 bytes arrive as 13 frames of six and one of five.
    for (++at; at < frames.end(); ++at) {
        if (at->data[0] == 0x23)
            bytes.insert(bytes.end(), at->data + 2, at->data + 8);
        else if (at->data[0] == 0x03)
            bytes.insert(bytes.end(), at->data + 3, at->data + 3 + at->data[2]);
        else
            break;
    }
    return bytes;
}

template <std::size_t N>
std::vector<uint8_t> Bytes(const ByteImage<N>& image)
{
    // Copies all N bytes into a vector so an image and an array of equal size compare with
    // EXPECT_EQ.
    return {image.Data(), image.Data() + N};
}

template <std::size_t N>
std::vector<uint8_t> Bytes(const std::array<uint8_t, N>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Bytes the module never interprets: the tool must carry them back unchanged.
void FillReserved(ByteImage<83>& block, uint8_t value)
{
    // The reserved places are bytes 8 to 12, 34 to 39 and 43 to 62 of the 83-byte block; a
    // distinct fill value shows whether a transfer kept them.
    for (std::size_t i : {8, 9, 10, 11, 12, 34, 35, 36, 37, 38, 39})
        block.Set<uint8_t>(i, value);
    for (std::size_t i = 43; i < 63; ++i)
        block.Set<uint8_t>(i, value);
}

// Runs each test once per adapter vendor; members are built in declaration order, so platform and
// settings exist before the bus and session, and the session is destroyed before the bus.
class CcpSimTest : public ::testing::TestWithParam<SimVendor> {
protected:
    void SetUp() override
    {
        // An empty Failure text means the simulated bus came up; an ASSERT here ends the test
        // before its body runs.
        ASSERT_EQ(bus.Failure(), "");
        ASSERT_TRUE(BindSession(session, bus));
        // Clearing the log after binding leaves Frames() with only the frames the test body
        // causes.
        bus.World().ClearFrameLog();
    }

    std::vector<ZelSimFrame> Frames() const { return bus.ToolFrames(); }

    // Module content with the given number of signals, each record named and with its own values.
    ZelSimModuleMemory ModuleContent(int signalCount)
    {
        // The second FillDevice number is the frame count; the source device only produces the
        // byte images the module is preloaded with.
        CZelDevice source(9, CZelDevice::kUserKind);
        FillDevice(source, static_cast<uint32_t>(signalCount), 4);
        source.SetDesc("Sim module");
        // 0x5A in the reserved bytes lets a read show whether it carries them into the device
        // block.
        FillReserved(source.ConfigBlock(), 0x5A);
        ZelSimModuleMemory memory;
        std::copy_n(source.ConfigBlock().Data(), 83, memory.block.begin());
        for (int k = 0; k < signalCount; ++k)
            std::copy_n(source.Signals().GetAt(k + 1)->Record().Data(), 143, memory.signals[k].begin());
        memory.signalCount = static_cast<uint8_t>(signalCount);
        return memory;
    }

    CTestPlatform platform;
    CCcpSettings settings;
    CSimBus bus{GetParam()};
    CCcpZelCan session;
    CZelDevice device{1, CZelDevice::kUserKind};
};

TEST_P(CcpSimTest, ConnectsIdentifiesAndReadsTheModuleChecksum)
{
    EXPECT_TRUE(Done(session.Connect()));
    EXPECT_TRUE(session.IsConnected());
    uint16_t checksum = 0;
    EXPECT_TRUE(Done(session.ReadModuleChecksum(&checksum)));
    EXPECT_EQ(checksum, bus.Module().Checksum());
    // ReadModuleChecksum disconnects when done, though Connect opened the session before it.
    EXPECT_FALSE(session.IsConnected());
    EXPECT_FALSE(bus.Module().InSession());
}

TEST_P(CcpSimTest, ReadTakesExactlyTheDevicesSignalsAndTheWholeBlock)
{
    // The module holds 8 signals but the device only 5, so the read must follow the device's
    // count.
    const ZelSimModuleMemory content = ModuleContent(8);
    bus.Module().Preload(content);
    FillDevice(device, 5, 5);
    EXPECT_TRUE(Done(ReadDevice(session, device)));

    const auto frames = Frames();
    // Each record the device holds gets exactly two SET_MTAs at extension 5 with its number as
    // address.
    for (uint8_t k = 1; k <= 5; ++k)
        EXPECT_EQ(CountFrames(frames, SetMtaHex(5, k)), 2) << "signal " << int(k);
    EXPECT_EQ(CountFrames(frames, SetMtaHex(5, 6)), 0);
    // The block is taken whole, reserved bytes included.
    EXPECT_EQ(Bytes(device.ConfigBlock()), Bytes(content.block));
    EXPECT_EQ(device.Signals().Count(), 5u);
    for (uint32_t k = 1; k <= 5; ++k)
        EXPECT_EQ(Bytes(device.Signals().GetAt(k)->Record()), Bytes(content.signals[k - 1])) << k;
    EXPECT_EQ(Hex(frames.back()), kDisconnect);
}

TEST_P(CcpSimTest, WrittenConfigurationReadsBackWithTheModulesChecksum)
{
    FillDevice(device, 6, 3);
    device.SetDesc("Written");
    ASSERT_TRUE(Done(WriteDevice(session, device)));
    EXPECT_EQ(Bytes(bus.Module().Stored().block), Bytes(device.ConfigBlock()));
    EXPECT_EQ(bus.Module().Stored().signalCount, 6);
    // The module stores 6 tasks for 6 signals and the 3 frames FillDevice made.
    EXPECT_EQ(bus.Module().Stored().taskCount, 6);
    EXPECT_EQ(bus.Module().Stored().frameCount, 3);

    CZelDevice readBack(2, CZelDevice::kUserKind);
    FillDevice(readBack, 6, 3);
    ASSERT_TRUE(Done(ReadDevice(session, readBack)));
    uint16_t moduleChecksum = 0;
    ASSERT_TRUE(Done(session.ReadModuleChecksum(&moduleChecksum)));
    // Both the device read back and the written one compute the checksum the module reports.
    EXPECT_EQ(readBack.ComputeConfigurationChecksum(), moduleChecksum);
    EXPECT_EQ(device.ComputeConfigurationChecksum(), moduleChecksum);
    EXPECT_EQ(readBack.Desc(), "Written");
}

TEST_P(CcpSimTest, ClearedBytesGoAsZeroAndReservedBytesComeBackUnchanged)
{
    FillDevice(device, 2, 1);
    FillReserved(device.ConfigBlock(), 0xA5);
    // Bytes 13 to 17 and 24 to 33 get 0xEE so the test shows the write sending them as zero.
    for (std::size_t i : {13, 14, 15, 16, 17, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33})
        device.ConfigBlock().Set<uint8_t>(i, 0xEE);
    ASSERT_TRUE(Done(WriteDevice(session, device)));

    // The block goes to extension 4, address 0; Downloaded rebuilds its 83 bytes from the wire.
    const std::vector<uint8_t> sent = Downloaded(Frames(), 4, 0);
    ASSERT_EQ(sent.size(), 83u);
    for (std::size_t i = 0; i < 83; ++i) {
        const bool cleared = (i >= 13 && i <= 17) || (i >= 24 && i <= 33);
        EXPECT_TRUE(!cleared || sent[i] == 0) << "byte " << i;
    }
    // The device's own block equals what was sent, so the write cleared those bytes in the device
    // as well as on the wire.
    EXPECT_EQ(sent, Bytes(device.ConfigBlock()));

    CZelDevice readBack(2, CZelDevice::kUserKind);
    FillDevice(readBack, 2, 1);
    ASSERT_TRUE(Done(ReadDevice(session, readBack)));
    EXPECT_EQ(Bytes(readBack.ConfigBlock()), sent);
    // Byte 50 lies in the reserved range 43 to 62 and keeps its 0xA5 fill through the round trip.
    EXPECT_EQ(readBack.ConfigBlock().Get<uint8_t>(50), 0xA5);
}

TEST_P(CcpSimTest, ThirtyThreeSignalsSendNoRecord)
{
    // Taken before the write so the check proves the refused write changed no byte of the working
    // block.
    const auto blockBefore = Bytes(bus.Module().Working().block);
    FillDevice(device, 33, 10);
    ASSERT_EQ(device.ConfigBlock().SignalCount(), 33);
    EXPECT_EQ(WriteDevice(session, device).code, -10);
    EXPECT_EQ(Bytes(bus.Module().Working().block), blockBefore);
    const auto frames = Frames();
    // Neither the block (4, 0), the first CAN frame record (2, 1), the place (9, 2) named in the
    // notice nor signal 1 (5, 1) is addressed; only the DISCONNECT follows the connect.
    EXPECT_EQ(CountFrames(frames, SetMtaHex(4, 0)), 0);
    EXPECT_EQ(CountFrames(frames, SetMtaHex(2, 1)), 0);
    EXPECT_EQ(CountFrames(frames, SetMtaHex(9, 2)), 0);
    EXPECT_EQ(CountFrames(frames, SetMtaHex(5, 1)), 0);
    EXPECT_EQ(Hex(frames.back()), kDisconnect);
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{"Error Writing Modul: -10\n\nCount above limit (Ext=9 Adr=2)"});
}

TEST_P(CcpSimTest, TenFramesAreWrittenAndElevenRefused)
{
    FillDevice(device, 32, 10);
    ASSERT_EQ(device.ConfigBlock().FrameCount(), 10);
    ASSERT_TRUE(Done(WriteDevice(session, device)));
    const ZelSimModuleMemory& stored = bus.Module().Stored();
    EXPECT_EQ(stored.frameCount, 10);
    EXPECT_EQ(stored.taskCount, 32);
    // Frames and tasks are numbered from 1 on the device and from 0 in the module's store.
    for (uint32_t k = 1; k <= 10; ++k)
        EXPECT_EQ(Bytes(stored.frames[k - 1]), Bytes(device.TaskList()->GetFrame(k)->Record())) << k;
    for (uint32_t k = 1; k <= 32; ++k)
        EXPECT_EQ(Bytes(stored.tasks[k - 1]), Bytes(*device.TaskList()->GetEntry(k))) << k;

    // The frame count rises to 11, one above the ten just written.
    device.ConfigBlock().SetCounts(32, 32, 11);
    // Clearing the log makes the counts below cover only the refused write.
    bus.World().ClearFrameLog();
    EXPECT_EQ(WriteDevice(session, device).code, -10);
    EXPECT_EQ(CountFrames(Frames(), SetMtaHex(9, 4)), 0);
    EXPECT_EQ(CountFrames(Frames(), SetMtaHex(2, 1)), 0);
}

TEST_P(CcpSimTest, CommandWordZeroSendsNothing)
{
    // Zero is refused before even CONNECT, so no frame reaches the bus.
    EXPECT_EQ(session.WriteCommand(0).code, -1);
    EXPECT_TRUE(Frames().empty());
}

TEST_P(CcpSimTest, ServiceBlockIsFollowedByCommandWord3InASecondConnection)
{
    ServiceParameterBlock& block = settings.ServiceBlock();
    block.Set<uint32_t>(ServiceParameterBlock::SerialNumber, 4711);
    block.SetText(ServiceParameterBlock::DeviceType, 20, "K3P", 19);
    ASSERT_TRUE(Done(session.WriteServiceBlock(settings.ServiceBlock())));
    EXPECT_EQ(Bytes(bus.Module().ServiceBlock()), Bytes(block));
    EXPECT_EQ(bus.Module().CommandWord(), 3);

    const auto frames = Frames();
    std::vector<std::string> sessions;
    // Keeps CONNECT (0x01), DISCONNECT (0x07) and the SET_MTAs to the service block (13, 0) and
    // the command word (6, 1), so the list shows which connection carried each.
    for (const auto& frame : frames) {
        if (frame.data[0] == 0x01 || frame.data[0] == 0x07)
            sessions.push_back(Hex(frame));
        if (Hex(frame) == SetMtaHex(6, 1) || Hex(frame) == SetMtaHex(13, 0))
            sessions.push_back(Hex(frame));
    }
    EXPECT_EQ(sessions, (std::vector<std::string>{"01 -- 64 00 00 00 00 00", SetMtaHex(13, 0), kDisconnect,
                                                  "01 -- 64 00 00 00 00 00", SetMtaHex(6, 1), kDisconnect}));

    // Clearing the local copy first means the serial 4711 can only come back from the module.
    settings.ServiceBlock().Clear();
    ASSERT_TRUE(Done(session.ReadServiceBlock(settings.ServiceBlock())));
    EXPECT_EQ(settings.ServiceBlock().Get<uint32_t>(ServiceParameterBlock::SerialNumber), 4711u);
}

TEST_P(CcpSimTest, RefusedLoadIsOneRequestOneWaitOneReread)
{
    ZelSimFaults faults;
    faults.refuseLoad = true;
    bus.Module().SetFaults(faults);
    FillDevice(device, 2, 1);
    const auto before = Bytes(device.ConfigBlock());
    EXPECT_EQ(ReadDevice(session, device).code, -7);
    const auto frames = Frames();
    // The one DNLOAD to (1, 2) is the load request; after one sleep of 100 the same place is
    // addressed again to read the answer, giving the second SET_MTA, and no further request
    // follows.
    EXPECT_EQ(CountFrames(frames, SetMtaHex(1, 2)), 2);
    EXPECT_EQ(CountCommands(frames, 0x03), 1);
    EXPECT_EQ(platform.clock.Sleeps(), std::vector<uint32_t>{100});
    EXPECT_EQ(platform.notices.Shown(),
              (std::vector<std::string>{"Modul doesnt accept Read!", "Error Reading Modul Config: -7\n\nModul doesnt accept Read!"}));
    // A refused load takes nothing over.
    EXPECT_EQ(Bytes(device.ConfigBlock()), before);
    EXPECT_EQ(Hex(frames.back()), kDisconnect);
}

TEST_P(CcpSimTest, RefusedStoreGives44)
{
    ZelSimFaults faults;
    faults.refuseStore = true;
    bus.Module().SetFaults(faults);
    FillDevice(device, 2, 1);
    EXPECT_EQ(WriteDevice(session, device).code, -44);
    // A refused store waits 250 where a refused load waits 100.
    EXPECT_EQ(platform.clock.Sleeps(), std::vector<uint32_t>{250});
    EXPECT_EQ(platform.notices.Shown(),
              (std::vector<std::string>{"Modul doesnt accept Write", "Error Writing Modul: -44\n\nModul doesnt accept Write"}));
    EXPECT_EQ(Hex(Frames().back()), kDisconnect);
}

TEST_P(CcpSimTest, AnotherIdTextConnectsWithZeroAndReadsNothing)
{
    ZelSimFaults faults;
    faults.idText = "ZEL_CAN2";
    bus.Module().SetFaults(faults);
    // Code 0 does not mean success here: the ID text differs, and ReadDevice then gives -2 without
    // reaching the load request at (1, 2).
    EXPECT_EQ(session.Connect().code, 0);
    EXPECT_EQ(ReadDevice(session, device).code, -2);
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{"Error Reading Modul Config: -2\n\nanother module answered: ID "
                                                                "text ZEL_CAN2\nReadConfig: connect failed"});
    EXPECT_EQ(CountFrames(Frames(), SetMtaHex(1, 2)), 0);
}

TEST_P(CcpSimTest, SilentModuleGivesTheTimeoutTexts)
{
    ZelSimFaults faults;
    faults.noReplies = true;
    bus.Module().SetFaults(faults);
    const ZelResult connected = session.Connect();
    EXPECT_EQ(connected.code, -1);
    EXPECT_EQ(connected.cause, "Error CCP Connect - Timeout Reading from Device\n\n");
    uint16_t checksum = 0;
    EXPECT_EQ(session.ReadModuleChecksum(&checksum).code, -2);
    // The notice holds the Connect cause with a single newline before its own line; the bare
    // Connect put up no notice, since only one is shown.
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{"Error Reading Modul Checksum: -2\n\nError CCP Connect - Timeout Reading from Device\nReadModuleChecksum: connect failed"});
}

// A CONNECT without a reply set the reply filter; the channel listens to every frame again
// afterwards, so the live values go on.
TEST_P(CcpSimTest, AfterAConnectWithoutReplyTheChannelPassesMeasurementFrames)
{
    ZelSimFaults faults;
    faults.noReplies = true;
    bus.Module().SetFaults(faults);
    EXPECT_EQ(session.Connect().code, -1);
    ZelSimFrame measurement;
    measurement.id = 0x123;
    measurement.dlc = 2;
    measurement.data[0] = 0x5A;
    ASSERT_TRUE(bus.World().Inject(CSimBus::kChannel, measurement));
    // The module's own measurement frames may wait before it.
    bool passed = false;
    // The two-second deadline ends the loop if the frame is held back, failing the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!passed && std::chrono::steady_clock::now() < deadline) {
        CanRxFrame frame;
        const int read = bus.Channel()->Read(&frame);
        passed = read == 0 && frame.id == 0x123 && frame.data[0] == 0x5A;
        // On -2 the loop waits 5 ms before polling again; any other result polls again at once.
        if (read == -2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(passed);
}

TEST_P(CcpSimTest, ChecksumMismatchStopsAtThatRecordAndTakesNothingOver)
{
    ZelSimModuleMemory content = ModuleContent(4);
    // A record whose CRC-16 is 0 never verifies: its last two bytes are the CRC of the rest.
    auto& third = content.signals[2];
    const uint16_t crc = Crc16Continue(third.data(), 141);
    third[141] = static_cast<uint8_t>(crc);
    third[142] = static_cast<uint8_t>(crc >> 8);
    bus.Module().Preload(content);
    // The device holds the same four signals, so the read walks records 1 to 4 and meets the
    // third.
    FillDevice(device, 4, 1);
    const auto blockBefore = Bytes(device.ConfigBlock());
    const auto firstBefore = Bytes(device.Signals().GetAt(1)->Record());
    const auto thirdBefore = Bytes(device.Signals().GetAt(3)->Record());

    EXPECT_EQ(ReadDevice(session, device).code, -22);
    // Record 1, read before the failing third, is not taken over either, nor is the block.
    EXPECT_EQ(Bytes(device.ConfigBlock()), blockBefore);
    EXPECT_EQ(Bytes(device.Signals().GetAt(1)->Record()), firstBefore);
    EXPECT_EQ(Bytes(device.Signals().GetAt(3)->Record()), thirdBefore);
    // No SET_MTA to (5, 4): the read stops at record 3.
    EXPECT_EQ(CountFrames(Frames(), SetMtaHex(5, 4)), 0);
}

// The CAN frames go first: the first of them stops the write, before the block is sent.
TEST_P(CcpSimTest, WrongModuleChecksumStopsTheWriteAtTheFirstRecord)
{
    ZelSimFaults faults;
    faults.wrongChecksum = true;
    bus.Module().SetFaults(faults);
    FillDevice(device, 2, 1);
    EXPECT_EQ(WriteDevice(session, device).code, -25);
    const auto frames = Frames();
    // (2, 1) is addressed twice and then the write ends; neither the block (4, 0) nor (9, 2) sees
    // a SET_MTA.
    EXPECT_EQ(CountFrames(frames, SetMtaHex(2, 1)), 2);
    EXPECT_EQ(CountFrames(frames, SetMtaHex(4, 0)), 0);
    EXPECT_EQ(CountFrames(frames, SetMtaHex(9, 2)), 0);
}

// A module that answers some replies of a Read with a return code of each CCP class.
TEST_P(CcpSimTest, ReturnCodesEndOrHoldTheTransferByTheirClass)
{
    struct Case {
        uint8_t code;
        uint32_t replies; // how many replies in a row carry it
        bool succeeds;
        std::string named;
    };
    // Count 0 means no reply carries the code, so 0x01 is the control; 0x10 held for two replies
    // is waited out, while 0x11 for three and each listed code from 0x21 on one reply fail.
    const Case cases[] = {
        {0x01, 0, true, ""},
        {0x10, 2, true, ""},
        {0x11, 3, false, "0x11 DAQ processor busy"},
        {0x21, 1, false, "0x21 calibration data initialization request"},
        {0x30, 1, false, "0x30 unknown command"},
        {0x33, 1, false, "0x33 access denied"},
        {0x36, 1, false, "0x36 resource not available"},
    };
    const ZelSimModuleMemory content = ModuleContent(3);
    bus.Module().Preload(content);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "return code " << int(c.code));
        // Refilling the device gives each case the same start whatever the previous case took
        // over.
        FillDevice(device, 3, 1);
        ZelSimFaults faults;
        faults.returnCode = c.code;
        faults.returnCodeFrom = 20; // inside the block's upload
        faults.returnCodeCount = c.replies;
        bus.Module().SetFaults(faults);

        const ZelResult result = ReadDevice(session, device);
        EXPECT_EQ(result.Ok(), c.succeeds) << result.code;
        // An empty name is found at position 0 in any cause, so the succeeding cases pass this
        // check by construction; failing cases need their named code in the cause.
        EXPECT_EQ(result.cause.find(c.named) != std::string::npos, !c.named.empty() || c.succeeds) << result.cause;
        if (c.succeeds) {
            EXPECT_EQ(Bytes(device.Signals().GetAt(3)->Record()), Bytes(content.signals[2]));
        }
        // Each case, passing or failing, must leave the module out of session so the next one
        // connects afresh.
        EXPECT_FALSE(bus.Module().InSession());
    }
}

TEST_P(CcpSimTest, RefusedWriteNamesTheCode)
{
    FillDevice(device, 2, 1);
    ZelSimFaults faults;
    faults.returnCode = 0x35;
    // From reply 12 one reply carries 0x35, which the write turns into a Failed outcome with the
    // code kept in ccpCode.
    faults.returnCodeFrom = 12;
    faults.returnCodeCount = 1;
    bus.Module().SetFaults(faults);
    const ZelResult failed = WriteDevice(session, device);
    EXPECT_EQ(failed.outcome, ZelOutcome::Failed);
    EXPECT_EQ(failed.ccpCode, 0x35);
    // A reply came, with a refusal in it, so it is not counted as lost.
    EXPECT_FALSE(failed.replyLost);
    EXPECT_NE(failed.cause.find(" - 0x35 access locked"), std::string::npos) << failed.cause;
}

TEST_P(CcpSimTest, FramesOnTheWireFollowTheMastersChunking)
{
    FillDevice(device, 3, 1);
    session.SetStationAddress(CSimBus::kStation);
    ASSERT_TRUE(Done(WriteDevice(session, device)));
    const auto frames = Frames();

    auto block = std::find_if(frames.begin(), frames.end(),
                              [](const ZelSimFrame& f) { return Hex(f) == SetMtaHex(4, 0); });
    ASSERT_NE(block, frames.end());
    // 83 block bytes go as 13 DNLOAD_6 frames of six (78 bytes) and one DNLOAD of the last five,
    // after which the block's address is set again.
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(block[i].data[0], 0x23) << "frame " << i;
    EXPECT_EQ(Hex(block[14]).substr(0, 8), "03 -- 05");
    EXPECT_EQ(Hex(block[15]), SetMtaHex(4, 0));

    // Each command carries the next counter; the module's echo pairs its reply with it.
    uint8_t counter = frames.front().data[1];
    // The uint8_t counter wraps from 255 to 0 like the one-byte counter on the wire.
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.data[1], counter++) << Hex(frame);
        // Every command goes on identifier 1639 with a DLC of 8, shorter commands padded.
        EXPECT_EQ(frame.id, 1639u);
        EXPECT_EQ(frame.dlc, 8);
        if (frame.data[0] == 0x07) {
            EXPECT_EQ(HexText(frame.data + 4, 2), "27 00");
        }
    }
    EXPECT_EQ(Hex(frames.front()), "01 -- 64 00 00 00 00 00");
}

// What the driver knows of the bus follows the failed step: a channel put bus off in the world
// reads as bus off through canReadStatus (Kvaser) and keeps the transmit queue full (Vector).
struct BusOffCase {
    // Adapter whose driver reports the fault.
    SimVendor vendor;
    // Text of the failed connect step, which opens the cause and is the result's step.
    const char* connectStep;
    // The driver's fault text, repeated after each step in the cause.
    const char* cause;
};

class CcpSimBusOffTest : public ::testing::TestWithParam<BusOffCase> {};

TEST_P(CcpSimBusOffTest, TheCauseFollowsTheFailedStep)
{
    // Each case builds its own platform, bus and session, since the vendor comes from the case.
    const BusOffCase& c = GetParam();
    CTestPlatform platform;
    CCcpSettings settings;
    CSimBus bus(c.vendor);
    ASSERT_EQ(bus.Failure(), "");
    CCcpZelCan session;
    CZelDevice device{1, CZelDevice::kUserKind};
    ASSERT_TRUE(BindSession(session, bus));
    ASSERT_TRUE(Done(session.Connect()));
    // Bus off is set only after a good connect, so the connect inside ReadModuleChecksum meets it.
    bus.World().SetBusOff(CSimBus::kChannel, true);

    uint16_t checksum = 0;
    const ZelResult read = session.ReadModuleChecksum(&checksum, CCcpZelCan::FailureBox::Quiet);
    EXPECT_EQ(read.code, -2);
    const std::string cause = c.cause;
    EXPECT_EQ(read.cause, std::string(c.connectStep) + " - " + cause + "\n\nReadModuleChecksum: connect failed - " +
                              cause + "\n");
    EXPECT_EQ(read.step, c.connectStep);

    bus.World().SetBusOff(CSimBus::kChannel, false);
    // Clearing bus off lets the next connect succeed and the channel drops its fault text.
    EXPECT_TRUE(Done(session.Connect()));
    EXPECT_EQ(bus.Channel()->FaultCause(), "") << "back on the bus";
}

// Only Kvaser and Vector have a bus-off case, each named by its vendor.
INSTANTIATE_TEST_SUITE_P(
    Cases, CcpSimBusOffTest,
    ::testing::Values(
        BusOffCase{SimVendor::Kvaser, "Error CCP Connect - Timeout Reading from Device",
                   "Kvaser CAN Channel Kvaser_Virtual_1_1: bus off - the controller stopped after too many errors "
                   "(wrong bit rate, wiring or termination?)"},
        BusOffCase{SimVendor::Vector, "Error CCP Connect - Write Error",
                   "Vector CAN Channel Vector_CANCASEXL_1_1: the transmit queue is full - no node acknowledges the "
                   "frames (module unpowered, wrong bit rate or missing termination?)"}),
    [](const ::testing::TestParamInfo<BusOffCase>& info) { return VendorName(info.param.vendor); });

// Every CcpSimTest runs three times, once per adapter, with the vendor name as the suffix.
INSTANTIATE_TEST_SUITE_P(EveryAdapter, CcpSimTest,
                         ::testing::Values(SimVendor::Kvaser, SimVendor::Vector, SimVendor::SocketCan),
                         [](const ::testing::TestParamInfo<SimVendor>& info) { return VendorName(info.param); });

} // namespace
