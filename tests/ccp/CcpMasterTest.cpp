/*
 * Runs CCCP Master against a scripted CAN channel that records each frame written and answers
 * reads from queued replies, stale and waiting frames, or time-outs. Commands go out on 0x667 and
 * replies are read on 0x7E1. Sent(i) prints a written frame in hex with the counter byte as "--".
 * The test platform records each sleep of its clock and the last report line. The tests pin down
 * frame layouts, counter order, how each CCP return code is handled, busy retries, how uploads and
 * downloads are split into frames, EXCHANGE_ID, BUILD_CHKSUM and the error texts.
 */
#include "CcpMaster.h"
#include "ScriptedCanChannel.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

constexpr uint32_t kDto = 0x7E1;
constexpr uint32_t kCro = 0x667;

// Replies of a slave that answers EXCHANGE_ID with the given text (uploaded 5 bytes at a time).
void QueueIdText(CScriptedCanChannel& channel, const std::string& id)
{
    // The EXCHANGE_ID answer carries the id length in byte 3, then 0, availability 3 and
    // protection 1. The text follows in 5-byte uploads: "ZEL_CAN" goes as "ZEL_C" and then "AN".
    channel.QueueReply("FF 00 00 " + HexText(std::vector<uint8_t>{static_cast<uint8_t>(id.size()), 0, 3, 1}.data(), 4));
    for (std::size_t at = 0; at < id.size(); at += 5) {
        const std::string part = id.substr(at, 5);
        channel.QueueReply("FF 00 00 " + HexText(reinterpret_cast<const uint8_t*>(part.data()), part.size()));
    }
}

std::vector<uint8_t> Counting(std::size_t size)
{
    // Gives bytes 1, 2, 3 and so on, so every downloaded byte can be told apart from the others
    // for sizes up to 255.
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    return bytes;
}

class CcpMasterTest : public ::testing::Test {
protected:
    std::vector<std::string> CcpScriptSent() const
    {
        std::vector<std::string> frames;
        for (std::size_t i = 0; i < channel.written.size(); ++i)
            frames.push_back(channel.Sent(i));
        return frames;
    }

    // platform comes before channel and master, so it is built first and destroyed last.
    CTestPlatform platform;
    CScriptedCanChannel channel;
    CCcpMaster master{&channel, kDto, kCro};
};

TEST_F(CcpMasterTest, ConnectSendsAddressOnCroAndAwaitsDto)
{
    EXPECT_EQ(master.Connect(100, 0), 1);
    ASSERT_EQ(channel.written.size(), 1u);
    // CONNECT (0x01) carries station address 100 (0x64) in little-endian order. Reads happen only
    // on 0x7E1, and the acceptance filter is set to exactly that identifier.
    EXPECT_EQ(channel.Sent(0), "01 -- 64 00 00 00 00 00");
    EXPECT_EQ(channel.written[0].id, kCro);
    EXPECT_EQ(channel.written[0].dlc, 8);
    EXPECT_EQ(channel.written[0].flags, 0);
    EXPECT_EQ(channel.readIds, std::vector<uint32_t>{kDto});
    EXPECT_EQ(channel.acceptanceCode, kDto);
    EXPECT_EQ(channel.acceptanceMask, 0x7FFu);
    EXPECT_TRUE(master.IsConnected());
}

TEST_F(CcpMasterTest, ConnectTimeoutZeroKeepsThePreviousOneAndAPositiveOneHoldsForLaterCommands)
{
    master.Connect(1, 0);
    master.Connect(1, 250);
    master.SetMta(0, 1, 0);
    master.Connect(1, 0);
    // Each read records its time-out. It starts at 100, becomes 250 after Connect(1, 250), and
    // stays 250 for SET_MTA and for a later Connect with 0.
    EXPECT_EQ(channel.timeouts, (std::vector<uint32_t>{100, 250, 250, 250}));
}

TEST_F(CcpMasterTest, FailedConnectLeavesMasterUnconnected)
{
    channel.QueueTimeout();
    // A time-out on CONNECT gives -3 and leaves the master unconnected.
    EXPECT_EQ(master.Connect(100, 0), -3);
    EXPECT_FALSE(master.IsConnected());
}

TEST_F(CcpMasterTest, DisconnectCarriesStationAddress39WhateverConnectUsed)
{
    master.Connect(0x1234, 0);
    EXPECT_EQ(master.Disconnect(false), 1);
    EXPECT_EQ(master.Disconnect(true), 1);
    // DISCONNECT (0x07): Disconnect(false) sends 01 in byte 2 and Disconnect(true) sends 00. Both
    // carry address 0x27 (39), not the 0x1234 that was connected. Each successful call resets the
    // channel once.
    EXPECT_EQ(channel.Sent(1), "07 -- 01 00 27 00 00 00");
    EXPECT_EQ(channel.Sent(2), "07 -- 00 00 27 00 00 00");
    EXPECT_FALSE(master.IsConnected());
    EXPECT_EQ(channel.resetCalls, 2);
}

TEST_F(CcpMasterTest, FailedDisconnectKeepsConnectedFlag)
{
    master.Connect(1, 0);
    channel.QueueTimeout();
    // A failed DISCONNECT returns 0, keeps the master connected and makes no reset call.
    EXPECT_EQ(master.Disconnect(false), 0);
    EXPECT_TRUE(master.IsConnected());
    EXPECT_EQ(channel.resetCalls, 0);
}

TEST_F(CcpMasterTest, SetMtaIsLittleEndian)
{
    EXPECT_TRUE(master.SetMta(0, 5, 0x12345678));
    // SET_MTA (0x02): MTA number 0, extension 5, then the address least significant byte first.
    EXPECT_EQ(channel.Sent(0), "02 -- 00 05 78 56 34 12");
}

// The replies a slave gives to one command, and what the master makes of them.
struct ReturnCodeCase {
    // replies are queued in order; the first one answers the Connect in the test. framesSent
    // counts the sends of the command under test. refusal is the return code text, or "" for
    // success.
    std::vector<std::string> replies;
    int result;
    std::size_t framesSent;
    std::string refusal;
};

class CcpMasterReturnCodeTest : public CcpMasterTest, public ::testing::WithParamInterface<ReturnCodeCase> {};

TEST_P(CcpMasterReturnCodeTest, FollowsTheClassOfTheReturnCode)
{
    const ReturnCodeCase& c = GetParam();
    for (const std::string& reply : c.replies)
        channel.QueueReply(reply);
    master.Connect(1, 40);
    // The CONNECT frame is cleared so that only the command under test is counted.
    channel.written.clear();
    const std::size_t sleepsBefore = platform.clock.Sleeps().size();

    EXPECT_EQ(master.SendReceive(), c.result);
    EXPECT_EQ(channel.written.size(), c.framesSent);
    EXPECT_EQ(master.Refusal(), c.refusal);
    // Each busy reply is waited out for one reply time-out before the command goes again.
    EXPECT_EQ(platform.clock.Sleeps().size() - sleepsBefore, c.framesSent - 1);
    if (c.result != 1) {
        // A refusal produces one text line naming the code and a -4 report from CcpMaster.
        EXPECT_EQ(master.MessageText(), "Error: CCP return code " + c.refusal + "\n");
        EXPECT_NE(platform.report.Line().find("(-4) - Datei: CcpMaster"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, CcpMasterReturnCodeTest,
    ::testing::Values(
        // A DAQ overload concerns measurement, not the command.
        ReturnCodeCase{{"FF 00 00", "FF 01 00"}, 1, 1, ""},
        ReturnCodeCase{{"FF 00 00", "FF 30 00"}, -4, 1, "0x30 unknown command"},
        ReturnCodeCase{{"FF 00 00", "FF 31 00"}, -4, 1, "0x31 command syntax"},
        ReturnCodeCase{{"FF 00 00", "FF 32 00"}, -4, 1, "0x32 parameter out of range"},
        ReturnCodeCase{{"FF 00 00", "FF 33 00"}, -4, 1, "0x33 access denied"},
        ReturnCodeCase{{"FF 00 00", "FF 34 00"}, -4, 1, "0x34 overload"},
        ReturnCodeCase{{"FF 00 00", "FF 35 00"}, -4, 1, "0x35 access locked"},
        ReturnCodeCase{{"FF 00 00", "FF 36 00"}, -4, 1, "0x36 resource not available"},
        ReturnCodeCase{{"FF 00 00", "FF 20 00"}, -4, 1, "0x20 cold start request"},
        ReturnCodeCase{{"FF 00 00", "FF 23 00"}, -4, 1, "0x23 code update request"},
        ReturnCodeCase{{"FF 00 00", "FF 7E 00"}, -4, 1, "0x7E unknown return code"},
        // Busy twice, then the answer: the command went three times.
        ReturnCodeCase{{"FF 00 00", "FF 10 00", "FF 11 00", "FF 00 00"}, 1, 3, ""},
        ReturnCodeCase{{"FF 00 00", "FF 12 00", "FF 12 00", "FF 12 00"}, -4, 3, "0x12 internal timeout"},
        // An event packet is no answer: the answer after it is.
        ReturnCodeCase{{"FF 00 00", "FE 33 00"}, 1, 1, ""}));

TEST_F(CcpMasterTest, EveryCommandCarriesTheNextCounter)
{
    master.Connect(1, 0);
    master.SetMta(0, 1, 0);
    uint8_t bytes[12] = {};
    master.Upload(12, bytes);
    // CONNECT, SET_MTA and three UPLOADs for 12 bytes (5+5+2) carry counters 0 to 4. The next
    // command would get 5.
    ASSERT_EQ(channel.written.size(), 5u);
    for (std::size_t i = 0; i < channel.written.size(); ++i)
        EXPECT_EQ(channel.Counter(i), i) << "frame " << i;
    EXPECT_EQ(master.NextCounter(), 5);
}

// Frames on the reply identifier that come before the answer to the command just sent.
struct ForeignReplyCase {
    const char* what;
    // These frames keep their own counter bytes, which do not match the command waiting for its
    // answer.
    std::vector<std::string> before; // taken as they are: their byte 2 is not set to the counter
};

// gtest prints a parameter through PrintTo, so failures show the case's what text.
void PrintTo(const ForeignReplyCase& c, std::ostream* out)
{
    *out << c.what;
}

class CcpMasterForeignReplyTest : public CcpMasterTest, public ::testing::WithParamInterface<ForeignReplyCase> {};

TEST_P(CcpMasterForeignReplyTest, AreReadAndDroppedAndTheAnswerIsTaken)
{
    // SET_MTA uses counter 0, so a stale "FF 00 00" looks exactly like a late answer to it.
    master.SetMta(0, 1, 0); // counter 0 goes; the command below carries 1
    for (const std::string& frame : GetParam().before)
        channel.QueueStale(frame);
    channel.QueueReply("FF 00 00 11 22 33 44 55");
    uint8_t bytes[5] = {};
    EXPECT_EQ(master.Upload(5, bytes), 1) << GetParam().what;
    EXPECT_EQ(HexText(bytes, 5), "11 22 33 44 55") << GetParam().what;
    // Stale frames are read and dropped without a resend: only SET_MTA and UPLOAD go out.
    EXPECT_EQ(channel.written.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CcpMasterForeignReplyTest,
    ::testing::Values(ForeignReplyCase{"late answer to the command before", {"FF 00 00 AA AA AA AA AA"}},
                      ForeignReplyCase{"a refusal of the command before", {"FF 33 00"}},
                      ForeignReplyCase{"an event", {"FE 00 01 AA AA AA AA AA"}},
                      ForeignReplyCase{"a data packet", {"00 01 01 AA AA AA AA AA"}},
                      ForeignReplyCase{"several of them", {"FE 00 01", "FF 00 00 AA", "FF 00 FF AA", "07 01 01"}}));

TEST_F(CcpMasterTest, RepliesWaitingBeforeTheCommandAreDrained)
{
    // These frames are already queued when the command goes out, and they are drained first.
    channel.QueueWaiting("FF 00 01 AA AA AA AA AA");
    channel.QueueWaiting("FF 00 02 AA AA AA AA AA");
    channel.QueueReply("FF 00 00 11 22 33 44 55");
    uint8_t bytes[5] = {};
    EXPECT_EQ(master.Upload(5, bytes), 1);
    EXPECT_EQ(HexText(bytes, 5), "11 22 33 44 55");
    EXPECT_TRUE(channel.waiting.empty());
    // Three drain reads: the two waiting frames, then one empty read that ends the draining.
    EXPECT_EQ(channel.drainReads, 3);
    EXPECT_FALSE(channel.HasError()) << "the empty read that ends the draining is no failure";
}

TEST_F(CcpMasterTest, ALateAnswerAloneIsALostReply)
{
    // A reply whose counter byte is 7 answers some other command. After it the read times out, so
    // the exchange counts as a lost reply, not a refusal.
    channel.QueueStale("FF 00 07");
    channel.QueueTimeout();
    EXPECT_EQ(master.SendReceive(), CCcpMaster::kNoReply);
    EXPECT_TRUE(master.ReplyLost());
    // The next exchange succeeds and clears the lost-reply mark.
    EXPECT_EQ(master.SendReceive(), 1);
    EXPECT_FALSE(master.ReplyLost());
}

TEST_F(CcpMasterTest, ALostReplyDuringExchangeIdAsksFromTheExchangeIdOn)
{
    channel.QueueAcks(1);
    // The id length is 7, and the first upload brings "ZEL_C". The time-out on the second upload
    // restarts the identification at EXCHANGE_ID.
    channel.QueueReply("FF 00 00 07 00 00 00 00");
    channel.QueueReply("FF 00 00 5A 45 4C 5F 43");
    channel.QueueTimeout();
    QueueIdText(channel, "ZEL_CAN");
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), 1);
    // The frames are CONNECT, then EXCHANGE_ID, UPLOAD 5 and UPLOAD 2 twice: the second round
    // follows the lost reply.
    EXPECT_EQ(CcpScriptSent(), (std::vector<std::string>{"01 -- 64 00 00 00 00 00", "17 -- 00 00 00 00 00 00",
                                                         "04 -- 05 00 00 00 00 00", "04 -- 02 00 00 00 00 00",
                                                         "17 -- 00 00 00 00 00 00", "04 -- 05 00 00 00 00 00",
                                                         "04 -- 02 00 00 00 00 00"}));

    // Asked again as often as a busy slave, then the step fails.
    channel.written.clear();
    channel.QueueAcks(1);
    // kLostReplyRepeats + 1 time-outs use up every resend of EXCHANGE_ID.
    for (int attempt = 0; attempt <= CCcpMaster::kLostReplyRepeats; ++attempt)
        channel.QueueTimeout();
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), -2);
    // One CONNECT plus the first EXCHANGE_ID and each of its repeats.
    EXPECT_EQ(channel.written.size(), 1u + CCcpMaster::kLostReplyRepeats + 1);
}

TEST_F(CcpMasterTest, BusySlaveIsWaitedForOneReplyTimeout)
{
    master.Connect(1, 40);
    channel.QueueReply("FF 10 00");
    EXPECT_EQ(master.SendReceive(), 1);
    // One busy reply causes one sleep of 40 ms, the time-out given to Connect, and then the resend
    // succeeds.
    EXPECT_EQ(platform.clock.Sleeps(), std::vector<uint32_t>{40});
}

TEST_F(CcpMasterTest, ExchangeCheckStopsBetweenTwoExchanges)
{
    int exchanges = 0;
    // The check runs before each exchange. It returns false on the third call, so the upload stops
    // after two frames.
    master.SetExchangeCheck([&exchanges] { return ++exchanges <= 2; });
    uint8_t bytes[12] = {};
    EXPECT_EQ(master.Upload(12, bytes), 0);
    EXPECT_EQ(channel.written.size(), 2u);
    EXPECT_EQ(master.Refusal(), "cancelled");
    EXPECT_NE(platform.report.Line().find("(-5) - Datei: CcpMaster"), std::string::npos);
}

TEST_F(CcpMasterTest, RefusedConnectAndExchangeIdNameTheCode)
{
    channel.QueueReply("FF 35 00");
    // A refused CONNECT gives -1 and a refused EXCHANGE_ID gives -2. Each text names its step and
    // the return code.
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), -1);
    EXPECT_EQ(master.Take(), "Error CCP Connect - 0x35 access locked\n\n");

    channel.QueueAcks(1);
    channel.QueueReply("FF 33 00");
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), -2);
    EXPECT_EQ(master.Take(), "Error CCP ExchangeId - 0x33 access denied\n\n");
}

TEST_F(CcpMasterTest, UploadOf12BytesGoesAs5And5And2)
{
    channel.QueueReply("FF 00 00 01 02 03 04 05");
    channel.QueueReply("FF 00 00 06 07 08 09 0A");
    channel.QueueReply("FF 00 00 0B 0C EE EE EE");
    // The buffer has 13 bytes so that the 13th can show nothing is written past the 12 asked for.
    std::vector<uint8_t> data(13, 0xAA);
    EXPECT_EQ(master.Upload(12, data.data()), 1);
    ASSERT_EQ(channel.written.size(), 3u);
    EXPECT_EQ(channel.Sent(0), "04 -- 05 00 00 00 00 00");
    EXPECT_EQ(channel.Sent(1), "04 -- 05 00 00 00 00 00");
    EXPECT_EQ(channel.Sent(2), "04 -- 02 00 00 00 00 00");
    // The third reply's surplus EE bytes are not copied, so byte 13 keeps its AA.
    EXPECT_EQ(HexText(data.data(), 13), "01 02 03 04 05 06 07 08 09 0A 0B 0C AA");
}

TEST_F(CcpMasterTest, UploadOfNothingSendsNothing)
{
    uint8_t byte = 0;
    EXPECT_EQ(master.Upload(0, &byte), 1);
    EXPECT_TRUE(channel.written.empty());
    // A null buffer with a non-zero size fails with 0 before anything is sent, for both
    // directions.
    EXPECT_EQ(master.Upload(5, nullptr), 0);
    EXPECT_EQ(master.Download(5, nullptr), 0);
    EXPECT_TRUE(channel.written.empty());
}

TEST_F(CcpMasterTest, FailedUploadStopsAndKeepsBytesCopied)
{
    channel.QueueReply("FF 00 00 01 02 03 04 05");
    channel.QueueTimeout();
    std::vector<uint8_t> data(12, 0);
    EXPECT_EQ(master.Upload(12, data.data()), 0);
    EXPECT_EQ(channel.written.size(), 2u);
    // The first 5 bytes are kept. The failed second upload copies nothing, so byte 6 stays 0.
    EXPECT_EQ(HexText(data.data(), 6), "01 02 03 04 05 00");
}

struct DownloadCase {
    std::size_t size;
    std::vector<std::string> frames; // the meaningful bytes of each frame
};

class CcpMasterDownloadTest : public CcpMasterTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(CcpMasterDownloadTest, ChunksAsDnload6ThenOneShortDnload)
{
    const auto& param = GetParam();
    const auto source = Counting(param.size);
    EXPECT_EQ(master.Download(static_cast<uint32_t>(param.size), source.data()), 1);
    ASSERT_EQ(channel.written.size(), param.frames.size());
    for (std::size_t i = 0; i < param.frames.size(); ++i) {
        // A hex string of n bytes is 3n-1 characters long, so n = (length + 1) / 3. Only those
        // leading bytes are compared; the rest of the frame is free.
        const std::size_t meaningful = (param.frames[i].size() + 1) / 3;
        EXPECT_EQ(channel.Sent(i).substr(0, 3 * meaningful - 1), param.frames[i]) << "frame " << i;
    }
}

// 6 bytes go as one DNLOAD_6 (0x23). 7 bytes add a DNLOAD (0x03) of size 1. 5 bytes go as a single
// DNLOAD of 5. 13 bytes are two DNLOAD_6 and a DNLOAD of 1.
INSTANTIATE_TEST_SUITE_P(Sizes, CcpMasterDownloadTest,
                         ::testing::Values(DownloadCase{6, {"23 -- 01 02 03 04 05 06"}},
                                           DownloadCase{7, {"23 -- 01 02 03 04 05 06", "03 -- 01 07"}},
                                           DownloadCase{5, {"03 -- 05 01 02 03 04 05"}},
                                           DownloadCase{13, {"23 -- 01 02 03 04 05 06", "23 -- 07 08 09 0A 0B 0C",
                                                             "03 -- 01 0D"}}));

TEST_F(CcpMasterTest, DownloadOf83BytesIsThirteenDnload6AndOneDnloadOf5)
{
    const auto source = Counting(83);
    EXPECT_EQ(master.Download(83, source.data()), 1);
    ASSERT_EQ(channel.written.size(), 14u);
    std::vector<uint8_t> received;
    // 83 = 13 × 6 + 5. DNLOAD_6 carries data in bytes 2 to 7 and DNLOAD in bytes 3 to 7, after its
    // size byte.
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(channel.written[i].data[0], 0x23);
        received.insert(received.end(), channel.written[i].data.begin() + 2, channel.written[i].data.end());
    }
    EXPECT_EQ(channel.Sent(13).substr(0, 8), "03 -- 05");
    received.insert(received.end(), channel.written[13].data.begin() + 3, channel.written[13].data.end());
    EXPECT_EQ(received, source);
}

TEST_F(CcpMasterTest, FailedDownloadStopsAtThatFrame)
{
    channel.QueueAcks(1);
    channel.QueueTimeout();
    const auto source = Counting(20);
    // The first DNLOAD_6 is acknowledged and the second times out, so the download ends with 0
    // after two frames.
    EXPECT_EQ(master.Download(20, source.data()), 0);
    EXPECT_EQ(channel.written.size(), 2u);
}

TEST_F(CcpMasterTest, ExchangeIdRefusesAnIdThatFillsTheBuffer)
{
    channel.QueueReply("FF 00 00 08 00 00 00 00");
    char buffer[8];
    uint8_t availability = 0;
    uint8_t protection = 0;
    // An id of length 8 leaves no room for the terminator in an 8-byte buffer, so no upload is
    // sent.
    EXPECT_EQ(master.ExchangeId(buffer, sizeof buffer, availability, protection), 0);
    ASSERT_EQ(channel.written.size(), 1u);
    EXPECT_EQ(channel.Sent(0), "17 -- 00 00 00 00 00 00");
}

TEST_F(CcpMasterTest, ExchangeIdUploadsTheTextAndTerminatesIt)
{
    QueueIdText(channel, "ABCDEFG");
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    uint8_t availability = 0;
    uint8_t protection = 0;
    EXPECT_EQ(master.ExchangeId(buffer, sizeof buffer, availability, protection), 1);
    // The 7 characters fill the buffer up to one terminator, which overwrites the prefilled 'x'.
    EXPECT_STREQ(buffer, "ABCDEFG");
    EXPECT_EQ(availability, 3);
    EXPECT_EQ(protection, 1);
    ASSERT_EQ(channel.written.size(), 3u);
    EXPECT_EQ(channel.Sent(1), "04 -- 05 00 00 00 00 00");
    EXPECT_EQ(channel.Sent(2), "04 -- 02 00 00 00 00 00");
}

struct ChecksumCase {
    std::string reply;
    uint32_t checksum;
};

class CcpMasterChecksumTest : public CcpMasterTest, public ::testing::WithParamInterface<ChecksumCase> {};

TEST_P(CcpMasterChecksumTest, ReadsAsManyBytesAsTheSlaveReports)
{
    channel.QueueReply(GetParam().reply);
    uint32_t checksum = 0;
    EXPECT_EQ(master.BuildChecksum(83, checksum), 1);
    // BUILD_CHKSUM (0x0E) gets block size 83 (0x53) in little-endian order.
    EXPECT_EQ(channel.Sent(0), "0E -- 53 00 00 00 00 00");
    EXPECT_EQ(checksum, GetParam().checksum);
}

// Reply byte 3 gives the checksum size: 1, 2 or 4 bytes read least significant first from byte 4.
// A size of 0 gives all four bytes, as the last case shows.
INSTANTIATE_TEST_SUITE_P(Sizes, CcpMasterChecksumTest,
                         ::testing::Values(ChecksumCase{"FF 00 00 01 34 12 56 78", 0x34},
                                           ChecksumCase{"FF 00 00 02 34 12 56 78", 0x1234},
                                           ChecksumCase{"FF 00 00 04 34 12 56 78", 0x78561234},
                                           ChecksumCase{"FF 00 00 00 34 12 56 78", 0x78561234}));

TEST_F(CcpMasterTest, FailuresOfTheExchangeAreTextedAndReported)
{
    CCcpMaster unbound(nullptr, kDto, kCro);
    // Without a channel, the exchange fails with -1, a text and a report.
    EXPECT_EQ(unbound.SendReceive(), -1);
    EXPECT_EQ(unbound.MessageText(), "Error: Pointer pCanChannel=0\n");
    EXPECT_NE(platform.report.Line().find("(-1) - Datei: CcpMaster"), std::string::npos);

    channel.writeResult = -2;
    EXPECT_EQ(master.SendReceive(), -2);
    EXPECT_EQ(master.MessageText(), "Error: WriteMessage: bus off\n\n");
    // Nothing is left for the channel's own Take afterwards.
    EXPECT_TRUE(channel.Take().empty());

    channel.writeResult = 0;
    channel.QueueTimeout();
    EXPECT_EQ(master.SendReceive(), -3);
    EXPECT_EQ(master.MessageText(), "Error Read Message: no frame\n");
    EXPECT_NE(platform.report.Line().find("(-3) - Datei: CcpMaster"), std::string::npos);
    // MessageText holds the latest failure, while FirstText still holds the first one, the write
    // error.
    EXPECT_EQ(master.FirstText(), "Error: WriteMessage: bus off\n\n");
}

TEST_F(CcpMasterTest, ConnectAndIdentifyMatchesTheIdExactly)
{
    channel.QueueAcks(1);
    QueueIdText(channel, "ZEL_CAN");
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), 1);
    EXPECT_TRUE(master.IsConnected());

    channel.QueueAcks(1);
    QueueIdText(channel, "ZEL_CANX");
    // "ZEL_CANX" is not an exact match and gives 0, yet the connection made before the comparison
    // remains.
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), 0);
    EXPECT_TRUE(master.IsConnected());

    channel.QueueAcks(1);
    QueueIdText(channel, "zel_can");
    // The comparison is case-sensitive.
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), 0);
}

TEST_F(CcpMasterTest, ConnectAndIdentifyReplacesErrorsByOneLine)
{
    channel.QueueTimeout();
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), -1);
    // Each failure is reduced to one line naming the step and the cause: a time-out, a non-zero
    // write result, or, with no channel, the address.
    EXPECT_EQ(master.Take(), "Error CCP Connect - Timeout Reading from Device\n\n");

    channel.writeResult = 5;
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), -1);
    EXPECT_EQ(master.Take(), "Error CCP Connect - Write Error\n\n");

    CCcpMaster unbound(nullptr, kDto, kCro);
    EXPECT_EQ(unbound.ConnectAndIdentify(100, "ZEL_CAN", 10), -1);
    EXPECT_EQ(unbound.Take(), "Error CCP Connect - (Adress=100)\n\n");
    EXPECT_NE(platform.report.Line().find("(-1) - Datei: CcpMaster"), std::string::npos);
}

TEST_F(CcpMasterTest, ConnectAndIdentifyReportsAFailedExchangeId)
{
    channel.QueueAcks(1);
    channel.QueueReply("FF 00 00 07 00 00 00 00");
    for (int attempt = 0; attempt <= CCcpMaster::kLostReplyRepeats; ++attempt)
        channel.QueueTimeout();
    EXPECT_EQ(master.ConnectAndIdentify(100, "ZEL_CAN", 10), -2);
    // When EXCHANGE_ID stays unanswered after a good CONNECT, the result is -2 with its own text
    // and a -2 report.
    EXPECT_EQ(master.Take(), "Error CCP ExchangeId - the module stopped answering after CONNECT\n\n");
    EXPECT_NE(platform.report.Line().find("(-2) - Datei: CcpMaster"), std::string::npos);
}

} // namespace
