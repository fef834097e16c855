#include "CanlibCalls.h"
#include "CRCTools.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Dto = std::array<uint8_t, 8>;
using Bytes = std::vector<uint8_t>;

constexpr long kCro = 1639;
constexpr long kDto = 2017;
// Command counts a reply as missing when none arrives within kWaitMs, so a reply that is delayed
// longer is reported as no reply.
constexpr unsigned long kWaitMs = 20;

// A CCP master written out by hand, frame by frame, on the stand-in's entry points.
class SimModuleTest : public ::testing::Test {
protected:
    // Members are built in declaration order (library, can, handle), and this list relies on that:
    // can binds the loaded library, and handle needs can.
    SimModuleTest() : library(ZELCAN_CANLIB_SIM), can(library), handle(can.OpenOnBus(0)) {}

    // The module at channel 0, station 100, which is also the station Connect uses by default.
    ZelSimModule& Module() { return *library.World().FindModule(0, 100); }

    // Shorter commands are zero-padded to eight bytes, and frames of other lengths go unanswered.
    // nullopt means no reply within kWaitMs, and a reply carries its return code in byte 1.
    std::optional<Dto> Command(Bytes cro)
    {
        cro.resize(8);
        EXPECT_EQ(can.write(handle, kCro, cro.data(), 8, 0), 0);
        if (can.readSyncSpecific(handle, kDto, kWaitMs) != 0)
            return std::nullopt;
        Dto reply{};
        unsigned dlc = 0;
        unsigned flags = 0;
        unsigned long time = 0;
        EXPECT_EQ(can.readSpecificSkip(handle, kDto, reply.data(), &dlc, &flags, &time), 0);
        EXPECT_EQ(dlc, 8u);
        return reply;
    }

    void Connect(uint16_t station = 100)
    {
        // The station goes little-endian into bytes 2 and 3, so 100 gives {0x01, 0, 100, 0}. A
        // failed ASSERT in a helper only returns from the helper, and the test then goes on.
        ASSERT_TRUE(Command({0x01, 0, static_cast<uint8_t>(station), static_cast<uint8_t>(station >> 8)}));
    }
    void SetMta(uint8_t extension, uint32_t address)
    {
        // The extension goes in byte 3 and the address goes little-endian into bytes 4 to 7. A
        // nonzero byte 1 in the reply means the address was refused.
        const auto reply = Command({0x02, 0, 0, extension, static_cast<uint8_t>(address),
                                    static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address >> 16),
                                    static_cast<uint8_t>(address >> 24)});
        ASSERT_TRUE(reply);
        ASSERT_EQ((*reply)[1], 0) << "extension " << int(extension) << " address " << address;
    }
    // Reads at most five bytes per command, from reply byte 3 onward, so 7 bytes take commands for
    // 5 and then 2. A missing reply ends the loop, and the result is then shorter than size.
    Bytes Upload(std::size_t size)
    {
        Bytes data;
        while (data.size() < size) {
            const uint8_t n = static_cast<uint8_t>(std::min<std::size_t>(size - data.size(), 5));
            const auto reply = Command({0x04, 0, n});
            if (!reply)
                break;
            data.insert(data.end(), reply->begin() + 3, reply->begin() + 3 + n);
        }
        return data;
    }
    // Sends six bytes per command while six or more are left, then one command with the remaining
    // count in byte 2. So 143 bytes go out as 23 six-byte commands and one command of 5, and an
    // exact multiple of six needs no short command.
    void Download(const Bytes& data)
    {
        std::size_t done = 0;
        while (done < data.size()) {
            Bytes cro;
            const std::size_t left = data.size() - done;
            if (left >= 6) {
                cro = {0x23, 0};
                cro.insert(cro.end(), data.begin() + done, data.begin() + done + 6);
                done += 6;
            } else {
                cro = {0x03, 0, static_cast<uint8_t>(left)};
                cro.insert(cro.end(), data.begin() + done, data.end());
                done = data.size();
            }
            const auto reply = Command(cro);
            ASSERT_TRUE(reply);
            ASSERT_EQ((*reply)[1], 0);
        }
    }
    uint16_t Checksum(uint32_t size)
    {
        // The byte count goes little-endian into bytes 2 and 3, so only sizes below 65536 fit.
        // Reply byte 3 is expected to be 2, and bytes 4 and 5 hold the checksum, low byte first.
        const auto reply = Command({0x0E, 0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0});
        EXPECT_TRUE(reply);
        EXPECT_EQ((*reply)[3], 2);
        return static_cast<uint16_t>((*reply)[4] | (*reply)[5] << 8);
    }
    // Outside a session the module sends one frame, id 0x120, with a 16-bit ramp, at this rate.
    void SendOneRampFrame(uint32_t frequencyHz)
    {
        ZelSimModuleMemory memory;
        memory.block[4] = 1; // group repeat
        memory.frameCount = 1;
        memory.frames[0] = {0x20, 0x01, 0, 0, 2, 0}; // id 0x120, 2 bytes
        memory.taskCount = 1;
        memory.tasks[0][1] = 1; // frame 1
        memory.tasks[0][2] = 2; // 16 bits at bit 0
        Module().Preload(memory);
        Module().SetFrequency(frequencyHz);
    }
    // Request flag after the handshake: 0 accepted, 1 refused.
    uint8_t LoadRequest()
    {
        // The address is set again before the read-back, so the upload starts at the flag and not
        // where the download stopped. at(0) throws if no reply came.
        SetMta(1, 2);
        Download({1, 0});
        SetMta(1, 2);
        return Upload(2).at(0);
    }
    uint8_t StoreRequest()
    {
        SetMta(1, 3);
        Download({1, 0, 0});
        SetMta(1, 3);
        return Upload(3).at(0);
    }

    // Byte i is seed + 7i modulo 256, so Pattern(3, 3) is {3, 10, 17}.
    static Bytes Pattern(std::size_t size, uint8_t seed)
    {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(seed + i * 7);
        return bytes;
    }
    static Bytes BlockPattern()
    {
        // Every call builds the same block, so a test can compare it again later.
        Bytes block = Pattern(83, 3);
        std::fill(block.begin() + 13, block.begin() + 18, 0);
        block[40] = 1; // one signal
        return block;
    }
    // Block, one signal record and its count, as a write of the tool sends them.
    void WriteConfiguration(const Bytes& block, const Bytes& signal)
    {
        SetMta(4, 0);
        Download(block);
        SetMta(9, 2);
        Download({1});
        SetMta(5, 1);
        Download(signal);
    }

    CSimLibrary library;
    CanlibCalls can;
    int handle;
};

TEST_F(SimModuleTest, AnswersOnlyAConnectToItsOwnStation)
{
    // Neither a command before any CONNECT nor a CONNECT to station 5 gets a reply.
    EXPECT_FALSE(Command({0x17})) << "nothing is answered before CONNECT";
    EXPECT_FALSE(Command({0x01, 0, 5, 0}));
    const auto reply = Command({0x01, 0x5A, 100, 0});
    ASSERT_TRUE(reply);
    // Byte 0 of every reply here is 0xFF.
    EXPECT_EQ((*reply)[0], 0xFF);
    EXPECT_EQ((*reply)[1], 0);
    EXPECT_EQ((*reply)[2], 0x5A) << "command counter echoed";
    EXPECT_TRUE(Module().InSession());
    // A disconnect of kind 1 ends the session.
    EXPECT_TRUE(Command({0x07, 0, 1, 0, 39, 0}));
    EXPECT_FALSE(Module().InSession());
}

TEST_F(SimModuleTest, AnswersOnlyCommandFramesOfEightBytes)
{
    uint8_t connect[8] = {0x01, 0, 100, 0};
    // A CONNECT sent with length 2 or 7 gets no reply and opens no session.
    for (unsigned dlc : {2u, 7u}) {
        ASSERT_EQ(can.write(handle, kCro, connect, dlc, 0), 0);
        EXPECT_NE(can.readSyncSpecific(handle, kDto, kWaitMs), 0) << dlc;
    }
    EXPECT_FALSE(Module().InSession());
}

TEST_F(SimModuleTest, EndingTheSessionForgetsTheTransferAddressATemporaryDisconnectKeepsIt)
{
    // Kind 0 keeps the transfer address across a reconnect, so the upload right after Connect
    // succeeds; kind 1 forgets it, so the same upload is refused.
    for (const uint8_t kind : {0x00, 0x01}) {
        Connect();
        SetMta(13, 0);
        ASSERT_TRUE(Command({0x07, 0, kind, 0, 39, 0}));
        Connect();
        const auto reply = Command({0x04, 0, 2});
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[1] == 0, kind == 0x00) << "disconnect kind " << int(kind);
    }
}

TEST_F(SimModuleTest, ExchangeIdPointsTheTransferAddressAtItsIdText)
{
    Connect();
    const auto reply = Command({0x17});
    ASSERT_TRUE(reply);
    // Byte 3 gives the ID text's length, 7 for "ZEL_CAN". The transfer address is left on that
    // text, so Upload reads it without a SetMta.
    EXPECT_EQ((*reply)[3], 7);
    EXPECT_EQ((*reply)[5], 0x03);
    EXPECT_EQ((*reply)[6], 0x00);
    const Bytes text = Upload(7);
    EXPECT_EQ(std::string(text.begin(), text.end()), "ZEL_CAN");
}

TEST_F(SimModuleTest, DownloadedRecordsReadBackWithTheirCrc)
{
    Connect();
    const Bytes signal = Pattern(143, 11);
    // The address is set again before each step, so download, checksum and upload all cover the
    // same 143 bytes from the record's start.
    SetMta(5, 3);
    Download(signal);
    SetMta(5, 3);
    EXPECT_EQ(Checksum(143), Crc16Continue(signal.data(), signal.size()));
    SetMta(5, 3);
    EXPECT_EQ(Upload(143), signal);
}

TEST_F(SimModuleTest, AddressesOutsideTheMemoryMapAreRefused)
{
    Connect();
    // Only the low address byte is sent, and Command's padding zeroes the rest. Every one of these
    // extension and address pairs must get a nonzero return code.
    for (const auto& [extension, address] : {std::pair{5, 0}, {5, 33}, {2, 11}, {3, 33}, {4, 1}, {9, 5}, {7, 0}}) {
        const auto reply = Command({0x02, 0, 0, static_cast<uint8_t>(extension), static_cast<uint8_t>(address)});
        ASSERT_TRUE(reply);
        EXPECT_NE((*reply)[1], 0) << extension << "/" << address;
    }
}

TEST_F(SimModuleTest, LoadRequestBringsTheStoredConfigurationBack)
{
    Connect();
    SetMta(4, 0);
    // The stored block is read first, then the working block is overwritten; after the load
    // request the working block must read back as the stored one.
    const Bytes stored = Upload(83);
    SetMta(4, 0);
    Download(BlockPattern());
    EXPECT_EQ(LoadRequest(), 0);
    SetMta(4, 0);
    EXPECT_EQ(Upload(83), stored);
}

TEST_F(SimModuleTest, StoredConfigurationSurvivesPowerCycleAndRestart)
{
    Connect();
    const Bytes block = BlockPattern();
    const Bytes signal = Pattern(143, 5);
    WriteConfiguration(block, signal);
    EXPECT_EQ(StoreRequest(), 0);

    // The module checksum combines the CRCs of block and signal records.
    const uint16_t a = Crc16Continue(block.data(), block.size());
    const uint16_t b = Crc16Continue(signal.data(), signal.size());
    // The two CRCs go low byte first, block before signal, and the module checksum is
    // Crc16Continue over these four bytes.
    const uint8_t combined[4] = {uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
    const uint16_t expected = Crc16Continue(combined, 4);
    SetMta(9, 1);
    const Bytes checksum = Upload(2);
    EXPECT_EQ(checksum[0] | checksum[1] << 8, expected);

    library.World().Reset(); // a new world on the same state file
    handle = can.OpenOnBus(0);
    // After the reset the module starts outside a session, with its working block and checksum
    // taken from what was stored.
    EXPECT_FALSE(Module().InSession());
    EXPECT_EQ(Bytes(Module().Working().block.begin(), Module().Working().block.end()), block);
    EXPECT_EQ(Module().Checksum(), expected);
    Connect();
    SetMta(5, 1);
    EXPECT_EQ(Upload(143), signal);
}

TEST_F(SimModuleTest, WhatWasNotStoredIsLostAtPowerCycle)
{
    // Without a store request, a power cycle brings the working block back to what was stored
    // before the write.
    const auto before = Module().Stored().block;
    Connect();
    WriteConfiguration(BlockPattern(), Pattern(143, 5));
    library.World().PowerCycle();
    EXPECT_EQ(Module().Working().block, before);
}

TEST_F(SimModuleTest, BrokenStateFileStartsFromTheDefaultContent)
{
    const auto defaults = Module().Stored().block;
    Connect();
    WriteConfiguration(BlockPattern(), Pattern(143, 5));
    ASSERT_EQ(StoreRequest(), 0);
    std::string content;
    {
        std::ifstream file(library.StatePath());
        content.assign(std::istreambuf_iterator<char>(file), {});
    }
    ASSERT_FALSE(content.empty());

    // One hexadecimal digit, at or before eight bytes from the end, is flipped between '0' and
    // something else. That damaged file, a garbage line and an empty file must each give the
    // default stored block after a reset.
    const std::size_t digit = content.find_last_of("0123456789abcdef", content.size() - 8);
    std::string damaged = content;
    damaged[digit] = damaged[digit] == '0' ? '1' : '0';
    for (const std::string& broken : {damaged, std::string("garbage\n"), std::string()}) {
        // The temporary ofstream truncates, writes and is closed at the end of this statement,
        // before Reset reads the file.
        std::ofstream(library.StatePath(), std::ios::trunc) << broken;
        library.World().Reset();
        EXPECT_EQ(Module().Stored().block, defaults);
    }
}

TEST_F(SimModuleTest, ServiceBlockIsKeptByCommandWordThree)
{
    Connect();
    SetMta(13, 0);
    Bytes service = Upload(78);
    ASSERT_EQ(service.size(), 78u);
    // The service block holds 100 little-endian in bytes 16 and 17, and "K3P" in bytes 38 to 40.
    EXPECT_EQ(service[16] | service[17] << 8, 100);
    EXPECT_EQ(std::string(service.begin() + 38, service.begin() + 41), "K3P");
    service[8] = 0x42;
    SetMta(13, 0);
    Download(service);
    // Writing 3 to extension 6, address 1 sets command word 3, after which the changed byte 8 is
    // still there after a power cycle.
    SetMta(6, 1);
    Download({3, 0});
    EXPECT_EQ(Module().CommandWord(), 3);
    library.World().PowerCycle();
    EXPECT_EQ(Module().ServiceBlock()[8], 0x42);
}

// Same fixture; the separate name groups the fault-injection tests.
class SimModuleFaultTest : public SimModuleTest {};

TEST_F(SimModuleFaultTest, RefusedRequestsLeaveTheirFlagSet)
{
    ZelSimFaults faults;
    faults.refuseLoad = true;
    faults.refuseStore = true;
    Module().SetFaults(faults);
    const auto stored = Module().Stored().block;
    Connect();
    WriteConfiguration(BlockPattern(), Pattern(143, 5));
    // With loads and stores refused, both request flags read back 1, and the stored block stays as
    // it was.
    EXPECT_EQ(StoreRequest(), 1);
    EXPECT_EQ(LoadRequest(), 1);
    EXPECT_EQ(Module().Stored().block, stored);
}

TEST_F(SimModuleFaultTest, WrongChecksumAndIdText)
{
    ZelSimFaults faults;
    faults.wrongChecksum = true;
    faults.idText = "ZEL_CAN2";
    Module().SetFaults(faults);
    Connect();
    const auto id = Command({0x17});
    ASSERT_TRUE(id);
    // The injected ID text "ZEL_CAN2" makes byte 3 report 8. With wrongChecksum set, the checksum
    // differs from the CRC of the downloaded bytes.
    EXPECT_EQ((*id)[3], 8);
    const Bytes text = Upload(8);
    EXPECT_EQ(std::string(text.begin(), text.end()), "ZEL_CAN2");
    const Bytes frame = {1, 2, 3, 4, 5, 6};
    SetMta(2, 1);
    Download(frame);
    SetMta(2, 1);
    EXPECT_NE(Checksum(6), Crc16Continue(frame.data(), frame.size()));
}

TEST_F(SimModuleFaultTest, ReturnCodeInEveryReply)
{
    ZelSimFaults faults;
    faults.returnCode = 0x33;
    Module().SetFaults(faults);
    // 0x33 appears in byte 1 of every reply, including the CONNECT and the disconnect.
    for (const Bytes& cro : {Bytes{0x01, 0, 100, 0}, Bytes{0x17}, Bytes{0x07, 0, 1, 0, 39, 0}}) {
        const auto reply = Command(cro);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[1], 0x33);
    }
}

TEST_F(SimModuleFaultTest, SilentModuleAndDroppedReply)
{
    ZelSimFaults faults;
    faults.noReplies = true;
    Module().SetFaults(faults);
    EXPECT_FALSE(Command({0x01, 0, 100, 0}));

    faults = ZelSimFaults{};
    // dropReply = 2 drops the second reply after the faults are set: the CONNECT is answered, the
    // first exchange-ID goes unanswered and the next one is answered.
    faults.dropReply = 2;
    Module().SetFaults(faults);
    EXPECT_TRUE(Command({0x01, 0, 100, 0}));
    EXPECT_FALSE(Command({0x17}));
    EXPECT_TRUE(Command({0x17}));
}

TEST_F(SimModuleFaultTest, DelayedReplyArrivesAfterItsDelay)
{
    ZelSimFaults faults;
    faults.replyDelayMs = 20;
    Module().SetFaults(faults);
    const auto sent = std::chrono::steady_clock::now();
    uint8_t cro[8] = {0x01, 0, 100, 0};
    ASSERT_EQ(can.write(handle, kCro, cro, 8, 0), 0);
    uint8_t data[8];
    long id = 0;
    unsigned dlc = 0;
    unsigned flags = 0;
    unsigned long time = 0;
    // Right after the send, a plain read finds no frame and returns -2. The reply then arrives
    // within 500 ms, but not sooner than 20 ms after the send.
    EXPECT_EQ(can.read(handle, &id, data, &dlc, &flags, &time), -2);
    ASSERT_EQ(can.readSyncSpecific(handle, kDto, 500), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(20));
}

TEST_F(SimModuleTest, MeasurementFramesMoveOutsideASession)
{
    SendOneRampFrame(1000);

    std::vector<uint16_t> values;
    // Three frames are read in turn, and the value must rise from the first to the third.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(can.readSyncSpecific(handle, 0x120, 100), 0);
        uint8_t data[8];
        unsigned dlc = 0;
        unsigned flags = 0;
        unsigned long time = 0;
        ASSERT_EQ(can.readSpecificSkip(handle, 0x120, data, &dlc, &flags, &time), 0);
        EXPECT_EQ(dlc, 2u);
        values.push_back(static_cast<uint16_t>(data[0] | data[1] << 8));
        can.ioCtl(handle, 10, nullptr, 0);
    }
    EXPECT_LT(values[0], values[2]) << "a ramp rises";

    Connect();
    can.ioCtl(handle, 10, nullptr, 0);
    // Once connected, the module sends no measurement frame within kWaitMs.
    EXPECT_NE(can.readSyncSpecific(handle, 0x120, kWaitMs), 0) << "no frames during a CCP session";
}

// Another device on the same channel: the port closes, and some time later a new one goes on
// the bus and connects. The module sent its frames meanwhile to no one; they must neither fill
// the new port's queue nor push the CONNECT reply out of it.
TEST_F(SimModuleTest, APortGoingOnTheBusLaterGetsNoFramesFromBeforeAndItsConnectIsAnswered)
{
    // Half a second at this rate is more than a receive queue holds.
    SendOneRampFrame(4000);
    // One frame is seen before the port closes, so the module is known to be sending.
    ASSERT_EQ(can.readSyncSpecific(handle, 0x120, 100), 0);
    ASSERT_EQ(can.close(handle), 0);
    // At 4000 Hz, 500 ms is 2000 frames sent while no port is open.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    handle = can.OpenOnBus(0);
    ASSERT_EQ(can.readSyncSpecific(handle, 0x120, 100), 0);
    long id = 0;
    uint8_t data[8];
    unsigned dlc = 0;
    unsigned flags = 0;
    unsigned long time = 0;
    // The first frame on the new port is read with the plain read so that its flags can be
    // checked; Connect must still be answered afterwards.
    ASSERT_EQ(can.read(handle, &id, data, &dlc, &flags, &time), 0);
    EXPECT_EQ(flags & 0x0400u, 0u) << "no overrun on a port that just went on the bus";
    Connect();
}

TEST_F(SimModuleTest, FrameLogHoldsBothDirections)
{
    library.World().ClearFrameLog();
    Connect();
    const auto log = library.World().FrameLog();
    // After the clear, exactly two frames are logged: the tool's CONNECT on kCro, with the station
    // in byte 2, and the module's reply on kDto.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].origin, ZelSimOrigin::Tool);
    EXPECT_EQ(log[0].frame.id, uint32_t(kCro));
    EXPECT_EQ(log[0].frame.data[2], 100);
    EXPECT_EQ(log[1].origin, ZelSimOrigin::Module);
    EXPECT_EQ(log[1].frame.id, uint32_t(kDto));
}

} // namespace

namespace {

TEST(SimDemoModule, HoldsTheFirstHardwareModelAndSendsItsFrames)
{
    CSimLibrary library(ZELCAN_CANLIB_SIM);
    const ZelSimModule& module = *library.World().FindModule(0, 100);
    const ZelSimModuleMemory& stored = module.Stored();
    // A fresh world's module at channel 0, station 100 holds 8 signals, 8 tasks and 2 frames,
    // names its first signal AI1 and runs at 1570 Hz. Without any session, frames arrive on ids
    // 100 and 101 within 100 ms.
    EXPECT_EQ(stored.signalCount, 8);
    EXPECT_EQ(stored.taskCount, 8);
    EXPECT_EQ(stored.frameCount, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.signals[0].data()), 3), "AI1");
    EXPECT_EQ(module.Setup().frequencyHz, 1570u);

    CanlibCalls can(library);
    const int handle = can.OpenOnBus(0);
    for (long id : {100L, 101L})
        EXPECT_EQ(can.readSyncSpecific(handle, id, 100), 0) << id;
}

} // namespace
