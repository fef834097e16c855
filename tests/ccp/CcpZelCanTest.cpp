/*
 * Tests the CCP session against a scripted channel: each test queues the module's replies in the
 * order the session reads them, runs one session call, and compares the frames written, as hex
 * text with the counter shown as --, with the expected commands. The fixture gives the session the
 * name ZEL_CAN, station 100 and a connect timeout of 100. Bind creates the master on the channel
 * and then drops whatever creation wrote, so index 0 is the first frame of the test.
 * kIdentifyFrames skips the frames of the connect itself.
 */
#include "CRCTools.h"
#include "CcpSessionScript.h"
#include "CcpSettings.h"
#include "DeviceTransfer.h"
#include "TestPlatform.h"
#include "ZelDevice.h"

#include <gtest/gtest.h>
#include "ResultAssertions.h"

namespace {

using CcpScript::kDisconnect;

// CONNECT, EXCHANGE_ID and two UPLOADs of "ZEL_CAN".
constexpr std::size_t kIdentifyFrames = 4;

class CcpZelCanTest : public ::testing::Test {
protected:
    CcpZelCanTest()
    {
        session.SetCcpName("ZEL_CAN");
        session.SetStationAddress(100);
        session.SetConnectTimeout(100);
    }

    ZelResult Bind()
    {
        ZelResult created = session.Create(&channel);
        channel.written.clear();
        return created;
    }

    CTestPlatform platform;
    CCcpSettings settings;
    CScriptedCanChannel channel;
    CCcpZelCan session;
    CZelDevice device{1, CZelDevice::kUserKind};
};

TEST(CcpZelCanSetters, StationAddressIsKeptIn1To2048AndNameIn31Characters)
{
    CCcpZelCan session;
    // Addresses below 1 rise to 1 and those above 2048 fall to 2048; 100 and the bounds stay.
    const std::pair<uint16_t, uint16_t> addresses[] = {{0, 1}, {1, 1}, {100, 100}, {2048, 2048}, {5000, 2048}};
    for (const auto& [given, stored] : addresses) {
        session.SetStationAddress(given);
        EXPECT_EQ(session.StationAddress(), stored) << given;
    }
    session.SetCcpName("ZEL_CAN");
    // A null name leaves the held name in place.
    session.SetCcpName(nullptr);
    EXPECT_EQ(session.CcpName(), "ZEL_CAN");
    // 40 characters are cut to the first 31.
    session.SetCcpName(std::string(40, 'N').c_str());
    EXPECT_EQ(session.CcpName(), std::string(31, 'N'));
}

TEST_F(CcpZelCanTest, CreateUsesTheIdentifiersHeldAtThatMoment)
{
    const ZelResult refused = session.Create(nullptr);
    EXPECT_EQ(refused.code, -2);
    EXPECT_EQ(refused.cause, "Invalid Pointer\n");
    // The refusal also writes a report line naming the code and the source file.
    EXPECT_NE(platform.report.Line().find("(-2) - Datei: CcpZelCan"), std::string::npos);

    EXPECT_TRUE(Done(session.Create(&channel)));
    CcpScript::Identify(channel);
    ASSERT_TRUE(Done(session.Connect()));
    session.SetDtoId(0x10);
    session.SetCroId(0x20);
    // The running master keeps its identifiers 2017 and 1639; the new ones reach only a master
    // that Create builds later.
    EXPECT_EQ(session.Master()->DtoId(), 2017u);
    EXPECT_EQ(session.Master()->CroId(), 1639u);

    channel.written.clear();
    EXPECT_TRUE(Done(session.Create(&channel)));
    EXPECT_EQ(channel.Sent(0), kDisconnect) << "the previous master ends its session";
    EXPECT_EQ(channel.written[0].id, 1639u);
    EXPECT_EQ(session.Master()->DtoId(), 0x10u);
    EXPECT_EQ(session.Master()->CroId(), 0x20u);

    // A module out of session would not answer: its master goes without a DISCONNECT.
    channel.written.clear();
    EXPECT_TRUE(Done(session.Create(&channel)));
    EXPECT_TRUE(channel.written.empty());
}

TEST_F(CcpZelCanTest, ConnectNeedsAMasterAndANameBeforeAnyFrame)
{
    const ZelResult withoutMaster = session.Connect();
    EXPECT_EQ(withoutMaster.code, -1);
    EXPECT_EQ(withoutMaster.cause, "Error: Invalid Pointer\n");
    EXPECT_FALSE(session.IsConnected());

    Bind();
    session.SetCcpName("");
    const ZelResult withoutName = session.Connect();
    EXPECT_EQ(withoutName.code, -2);
    EXPECT_EQ(withoutName.cause, "Error: CCP Name not defined\n");
    EXPECT_TRUE(channel.written.empty());
}

TEST_F(CcpZelCanTest, ConnectIdentifiesTheModuleWithTheConnectTimeout)
{
    Bind();
    CcpScript::Identify(channel);
    EXPECT_TRUE(Done(session.Connect()));
    EXPECT_TRUE(session.IsConnected());
    // CONNECT carries station 100 as 64 00, low byte first.
    EXPECT_EQ(channel.Sent(0), "01 -- 64 00 00 00 00 00");
    // The first read waits with the connect timeout of 100 set in the fixture.
    EXPECT_EQ(channel.timeouts.front(), 100u);
}

TEST_F(CcpZelCanTest, ConnectToAnotherModuleOrASilentOneFails)
{
    Bind();
    CcpScript::Identify(channel, "ZEL_CA");
    const ZelResult another = session.Connect();
    // Code 0 with outcome Failed: the module answered, but its ID text is not ZEL_CAN.
    EXPECT_EQ(another.code, 0);
    EXPECT_EQ(another.outcome, ZelOutcome::Failed);
    EXPECT_EQ(another.cause, "another module answered: ID text ZEL_CA\n");

    // A lost CONNECT reply is asked once more before the connect fails.
    channel.QueueTimeout();
    channel.QueueTimeout();
    const ZelResult silent = session.Connect();
    EXPECT_EQ(silent.code, -1);
    EXPECT_TRUE(silent.replyLost);
    // 4 frames of the failed identify plus the CONNECT and its one repeat give 6.
    EXPECT_EQ(CcpScript::SentFrom(channel, 0).size(), kIdentifyFrames + 2);
    EXPECT_EQ(silent.cause, "Error CCP Connect - Timeout Reading from Device\n\n");
}

TEST_F(CcpZelCanTest, WriteCommandZeroSendsNothing)
{
    Bind();
    EXPECT_EQ(session.WriteCommand(0).code, -1);
    EXPECT_TRUE(channel.written.empty());
}

TEST_F(CcpZelCanTest, WriteCommandSendsTheWordAndEndsTheSession)
{
    Bind();
    CcpScript::Identify(channel);
    EXPECT_TRUE(Done(session.WriteCommand(0x1234)));
    EXPECT_EQ(CcpScript::SentFrom(channel, kIdentifyFrames),
              (std::vector<std::string>{"02 -- 00 06 01 00 00 00", "03 -- 02 34 12 00 00 00", kDisconnect}));
    EXPECT_EQ(session.CommandWord(), 0x1234);
}

TEST_F(CcpZelCanTest, AFailedCommandWordIsNotAskedAgainAndEndsTheSession)
{
    Bind();
    CcpScript::Identify(channel);
    channel.QueueAcks(1);
    channel.QueueTimeout();
    // The DNLOAD's reply times out; unlike a lost upload reply, it is not sent again.
    EXPECT_EQ(session.WriteCommand(3).code, -3);
    EXPECT_EQ(CcpScript::SentFrom(channel, kIdentifyFrames),
              (std::vector<std::string>{"02 -- 00 06 01 00 00 00", "03 -- 02 03 00 00 00 00", kDisconnect}));
}

TEST_F(CcpZelCanTest, ALostReplyAsksAgainFromTheSetMtaOn)
{
    Bind();
    CcpScript::Identify(channel);
    channel.QueueAcks(1);
    channel.QueueTimeout();
    channel.QueueAcks(1);
    channel.QueueReply("FF 00 00 34 12 00 00 00");
    uint16_t checksum = 0;
    EXPECT_TRUE(Done(session.ReadModuleChecksum(&checksum)));
    EXPECT_EQ(checksum, 0x1234);
    // The upload's reply times out, so the retry starts again at the SET_MTA to (9, 1) and then
    // reads 34 12 as 0x1234.
    EXPECT_EQ(CcpScript::SentFrom(channel, kIdentifyFrames),
              (std::vector<std::string>{"02 -- 00 09 01 00 00 00", "04 -- 02 00 00 00 00 00", "02 -- 00 09 01 00 00 00",
                                        "04 -- 02 00 00 00 00 00", kDisconnect}));
    EXPECT_NE(platform.report.Line().find("reply lost, asked again"), std::string::npos) << platform.report.Line();
}

TEST_F(CcpZelCanTest, RefusedLoadIsOneRequestOneWaitOneReread)
{
    Bind();
    CcpScript::Identify(channel);
    // Acks for the SET_MTA to (1, 2), the two-byte load request and the second SET_MTA; the upload
    // then answers 01 00, a refusal, where 00 00 is accepted.
    channel.QueueAcks(3);
    channel.QueueReply("FF 00 00 01 00 00 00 00");
    EXPECT_EQ(ReadDevice(session, device).code, -7);
    EXPECT_EQ(CcpScript::SentFrom(channel, kIdentifyFrames),
              (std::vector<std::string>{"02 -- 00 01 02 00 00 00", "03 -- 02 01 00 00 00 00",
                                        "02 -- 00 01 02 00 00 00", "04 -- 02 00 00 00 00 00", kDisconnect}));
    EXPECT_EQ(platform.clock.Sleeps(), std::vector<uint32_t>{100});
    EXPECT_EQ(platform.notices.Shown(),
              (std::vector<std::string>{"Modul doesnt accept Read!", "Error Reading Modul Config: -7\n\nModul doesnt accept Read!"}));
}

TEST_F(CcpZelCanTest, ReadModuleChecksumIsLittleEndianAndEndsTheSession)
{
    uint16_t checksum = 0;
    EXPECT_EQ(session.ReadModuleChecksum(nullptr).code, -1);
    EXPECT_EQ(session.ReadModuleChecksum(&checksum).code, -1);
    // Two calls without a master both give -1 but leave a single notice.
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{"Error Reading Modul Checksum: -1\n\nReadModuleChecksum: no CCP master"});

    Bind();
    CcpScript::Identify(channel);
    channel.QueueAcks(1);
    channel.QueueReply("FF 00 00 34 12 00 00 00");
    EXPECT_TRUE(Done(session.ReadModuleChecksum(&checksum)));
    EXPECT_EQ(checksum, 0x1234);
    EXPECT_EQ(CcpScript::SentFrom(channel, kIdentifyFrames),
              (std::vector<std::string>{"02 -- 00 09 01 00 00 00", "04 -- 02 00 00 00 00 00", kDisconnect}));
}

TEST_F(CcpZelCanTest, ReadModuleChecksumOfASilentModuleShowsTheCode)
{
    Bind();
    channel.QueueTimeout();
    channel.QueueTimeout();
    uint16_t checksum = 7;
    EXPECT_EQ(session.ReadModuleChecksum(&checksum).code, -2);
    // Two timeouts fail the CONNECT and its repeat; the checksum keeps its 7.
    EXPECT_EQ(checksum, 7);
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{"Error Reading Modul Checksum: -2\n\nError CCP Connect - Timeout Reading from Device\nReadModuleChecksum: connect failed"});
}

// A block whose CRC-16 is 0: the CRC of the first 81 bytes appended low byte first.
CZelConfigBlock BlockWithZeroCrc()
{
    CZelConfigBlock block;
    block.SetDesc("zero");
    const uint16_t crc = Crc16Continue(block.Data(), 81);
    block.Set<uint16_t>(81, crc);
    return block;
}

TEST_F(CcpZelCanTest, ABlockWhoseCrcIsZeroFailsEvenAgainstChecksumZero)
{
    const CZelConfigBlock fromModule = BlockWithZeroCrc();
    ASSERT_EQ(Crc16Continue(fromModule.Data(), 83), 0);
    const CZelConfigBlock before = device.ConfigBlock();
    Bind();
    CcpScript::Identify(channel);
    channel.QueueAcks(3);
    channel.QueueReply("FF 00 00 00 00 00 00 00"); // load accepted
    channel.QueueAcks(1);
    // 42 bytes come as nine replies (8 × 5 + 2) before the block's 83 come as seventeen (16 × 5 +
    // 3).
    CcpScript::UploadData(channel, std::vector<uint8_t>(42, 0));
    channel.QueueAcks(1);
    CcpScript::UploadData(channel, std::vector<uint8_t>(fromModule.Data(), fromModule.Data() + 83));
    channel.QueueAcks(1);
    CcpScript::Checksum(channel, 0);
    // The module's checksum is 0 and so is the block's CRC, yet the read fails with -16 and takes
    // nothing over.
    EXPECT_EQ(ReadDevice(session, device).code, -16);
    EXPECT_EQ(device.ConfigBlock(), before);
    EXPECT_EQ(channel.Sent(channel.written.size() - 1), kDisconnect);
}

// Counts are checked before anything is sent: no record of a write that cannot be complete.
TEST_F(CcpZelCanTest, WriteWith33SignalsSendsNoRecord)
{
    // 33 signals, set straight in the block, one above the 32 a write takes.
    device.ConfigBlock().SetCounts(33, 0, 0);
    Bind();
    CcpScript::Identify(channel);
    EXPECT_EQ(WriteDevice(session, device).code, -10);
    const auto sent = CcpScript::SentFrom(channel, kIdentifyFrames);
    EXPECT_EQ(sent, std::vector<std::string>{kDisconnect});
    EXPECT_EQ(platform.notices.Shown(), std::vector<std::string>{"Error Writing Modul: -10\n\nCount above limit (Ext=9 Adr=2)"});
}

TEST_F(CcpZelCanTest, ServiceBlockNeedsAMasterAndAFailedReadKeepsTheCopy)
{
    ServiceParameterBlock copy = settings.ServiceBlock();
    EXPECT_EQ(session.ReadServiceBlock(copy).code, -3);
    EXPECT_EQ(session.WriteServiceBlock(copy).code, -3);
    // Without a master neither call sends a frame; both give -3.
    EXPECT_TRUE(channel.written.empty());

    Bind();
    const ServiceParameterBlock before = copy;
    CcpScript::Identify(channel);
    channel.QueueAcks(1);
    CcpScript::UploadData(channel, std::vector<uint8_t>(20, 0x55));
    // After the 20-byte upload the next reply carries return code 0x32 instead of 00, so the read
    // fails and the partial bytes stay out of the copy.
    channel.QueueReply("FF 32 00");
    EXPECT_EQ(session.ReadServiceBlock(copy).code, -1);
    EXPECT_EQ(copy, before);
    EXPECT_EQ(channel.Sent(channel.written.size() - 1), kDisconnect);
}

TEST_F(CcpZelCanTest, FailedServiceBlockDownloadEndsTheSessionAndSendsNoCommandWord)
{
    Bind();
    CcpScript::Identify(channel);
    channel.QueueAcks(2);
    channel.QueueReply("FF 32 00");
    EXPECT_EQ(session.WriteServiceBlock(settings.ServiceBlock()).code, -1);
    const auto sent = CcpScript::SentFrom(channel, kIdentifyFrames);
    // SET_MTA to (13, 0) and two downloads, the second refused, then DISCONNECT; no SET_MTA to the
    // command word at (6, 1) follows.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "02 -- 00 0D 00 00 00 00");
    EXPECT_EQ(sent[3], kDisconnect);
}

} // namespace
