// Reading a module into a copy: the all-or-nothing Read, the compare with the configuration and
// the parameter state after a Write, end to end on the simulated module.
#include "DeviceState.h"
#include "SimDeviceTest.h"
#include "ZelModuleCompare.h"

#include <functional>
#include <random>
#include "ResultAssertions.h"

namespace {

std::string Row(const ZelDifference& difference)
{
    return difference.where + " | " + difference.field + " | " + difference.configuration + " | "
        + difference.module;
}

std::vector<std::string> Rows(const std::vector<ZelDifference>& differences)
{
    std::vector<std::string> rows;
    for (const ZelDifference& difference : differences)
        rows.push_back(Row(difference));
    return rows;
}

// A connected device whose six signals the module holds after a Write.
class ModuleCompareTest : public SimDeviceTest {
protected:
    void SetUp() override
    {
        SimDeviceTest::SetUp();
        ASSERT_TRUE(Done(device.Connect(link)));
        ASSERT_TRUE(Done(device.WriteModule()));
    }

    std::vector<ZelDifference> Compare()
    {
        std::vector<ZelDifference> differences;
        EXPECT_TRUE(Done(device.CompareWithModule(differences)));
        return differences;
    }

    uint32_t ChecksumReplies()
    {
        uint16_t checksum = 0;
        return RepliesOf([&] { EXPECT_TRUE(Done(session.ReadModuleChecksum(&checksum))); });
    }

    void SetFaults(const ZelSimFaults& faults) { bus.Module().SetFaults(faults); }
};

TEST_F(ModuleCompareTest, AfterAWriteTheParametersAreEqualAndNothingDiffers)
{
    EXPECT_TRUE(device.ParametersEqual());
    EXPECT_EQ(device.ModuleChecksum(), bus.Module().Checksum());
    const std::vector<ZelDifference> differences = Compare();
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(Rows(differences));
    EXPECT_EQ(DifferenceSummary(differences), "No differences");
}

// Each kind of field: text, number, check box, identifier, choice, and the bytes no field names.
// A Read afterwards takes the module's value back, so every case starts from equal.
TEST_F(ModuleCompareTest, OneEditedFieldGivesExactlyOneEntry)
{
    struct Case {
        std::function<void(CZelDevice&)> edit;
        const char* row;
    };
    const Case cases[] = {
        {[](CZelDevice& d) { d.Signals().GetAt(2)->SetComment("Oil sump"); }, "Signal 2 | Comment | Oil sump | "},
        {[](CZelDevice& d) { d.Signals().GetAt(5)->SetInfo("front"); }, "Signal 5 | Desc- | front | "},
        {[](CZelDevice& d) { d.Signals().GetAt(3)->SetTo(99.5); }, "Signal 3 | Range To | 99.5 | 12"},
        {[](CZelDevice& d) { d.Signals().GetAt(1)->SetOn(0); }, "Signal 1 | On | Off | On"},
        {[](CZelDevice& d) { d.Signals().GetAt(4)->SetCanId(101); }, "Signal 4 | Can-ID | 101 | 100"},
        {[](CZelDevice& d) { d.SetFrameSize(64); }, "Configuration block | FrameSize | 64 | 32"},
        {[](CZelDevice& d) { d.SetDesc("Bench 7"); }, "Configuration block | Description | Bench 7 | "},
        {[](CZelDevice& d) { d.SetByteOrder(1); }, "Configuration block | Data Format | Motorola | Intel"},
        {[](CZelDevice& d) { d.SetDataReduction(1); },
         "Configuration block | CAN Data Refresh Reduction | No Reduction [01 00] | No Reduction [00 00]"},
        {[](CZelDevice& d) { d.ConfigBlock().Set<uint16_t>(50, 0x0701); },
         "Configuration block | Reserved bytes at 50, 51 | 01 07 | 00 00"},
    };
    for (const Case& test : cases) {
        test.edit(device);
        const std::vector<ZelDifference> differences = Compare();
        EXPECT_EQ(Rows(differences), std::vector<std::string>{test.row});
        ASSERT_TRUE(Done(device.ReadModule()));
        EXPECT_TRUE(Compare().empty()) << test.row;
    }
}

TEST_F(ModuleCompareTest, ASignalOnOneSideOnlyIsOneEntry)
{
    device.Signals().Add();
    device.Signals().GetAt(7)->SetName("Extra");
    device.Recalculate();
    std::vector<ZelDifference> differences = Compare();
    EXPECT_EQ(Rows(differences), (std::vector<std::string>{
                                     "Configuration block | SignalCount | 7 | 6",
                                     "Configuration block | TaskCount | 7 | 6",
                                     "Signal 7 | Signal | Extra | missing",
                                 }));
    EXPECT_EQ(DifferenceSummary(differences), "2 differences in the configuration block, 1 in 1 signal");

    FillDevice(device, 4, 3);
    differences = Compare();
    EXPECT_EQ(Rows(differences), (std::vector<std::string>{
                                     "Configuration block | SignalCount | 4 | 6",
                                     "Configuration block | TaskCount | 4 | 6",
                                     "Signal 5 | Signal | missing | Signal 5",
                                     "Signal 6 | Signal | missing | Signal 6",
                                 }));
}

TEST_F(ModuleCompareTest, TheSummaryCountsSignalsOnce)
{
    device.Signals().GetAt(2)->SetComment("a");
    device.Signals().GetAt(2)->SetUnit("mV");
    device.Signals().GetAt(6)->SetSlot(40);
    EXPECT_EQ(DifferenceSummary(Compare()), "3 differences in 2 signals");
    device.SetGroupRepeat(2);
    EXPECT_EQ(DifferenceSummary({Compare().front()}), "1 difference in the configuration block");
}

// Each count says where it belongs, so a block count never reads as the whole.
TEST(DifferenceSummaryTest, EachCountNamesItsPlace)
{
    struct Case {
        std::vector<uint32_t> places; // 0: the configuration block, else a signal number
        const char* summary;
    };
    const Case cases[] = {
        {{0, 1, 1, 2, 3, 3, 4, 5}, "1 difference in the configuration block, 7 in 5 signals"},
        {{0, 0, 4}, "2 differences in the configuration block, 1 in 1 signal"},
        {{0, 0}, "2 differences in the configuration block"},
        {{6}, "1 difference in 1 signal"},
        {{}, "No differences"},
    };
    for (const Case& test : cases) {
        std::vector<ZelDifference> differences;
        for (uint32_t place : test.places)
            differences.push_back({place, "", "", "", ""});
        EXPECT_EQ(DifferenceSummary(differences), test.summary);
    }
}

TEST_F(ModuleCompareTest, ACompareLeavesTheDeviceAndItsModifiedStateAsTheyWere)
{
    device.Signals().GetAt(3)->SetName("Edited");
    device.SetModified();
    const DeviceState before = StateOf(device);
    ASSERT_TRUE(before.modified);
    EXPECT_EQ(Compare().size(), 1u);
    EXPECT_EQ(StateOf(device), before);

    // A module that stops answering in the middle of the signal records.
    ZelSimFaults faults;
    faults.silentFrom = RepliesOf([this] { Compare(); }) / 2;
    SetFaults(faults);
    std::vector<ZelDifference> differences;
    const ZelResult failed = device.CompareWithModule(differences);
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.cause.find("Ext=5"), std::string::npos) << failed.cause;
    EXPECT_EQ(platform.notices.Shown().back().rfind("Error Reading Modul Config: ", 0), 0u);
    EXPECT_EQ(StateOf(device), before);
}

// A module falling silent anywhere in a Read, from CONNECT to the module checksum after the records.
TEST_F(ModuleCompareTest, AFailedReadLeavesTheDeviceByteForByteAsItWas)
{
    const uint32_t checksumReplies = ChecksumReplies();
    const uint32_t imageReplies = RepliesOf([this] { EXPECT_TRUE(Done(device.ReadModule())); }) - checksumReplies;
    device.Signals().GetAt(6)->SetComment("only here");
    device.SetFrameSize(48);
    const DeviceState before = StateOf(device);
    // Each part ends with a DISCONNECT, which nothing waits for; the checksum's UPLOAD comes before it.
    const uint32_t lastRecordChecksum = imageReplies - 1;
    const uint32_t checksumUpload = imageReplies + checksumReplies - 1;
    for (const uint32_t drop : {1u, 5u, 9u, imageReplies / 2, lastRecordChecksum, checksumUpload}) {
        ZelSimFaults faults;
        faults.silentFrom = drop;
        SetFaults(faults);
        EXPECT_FALSE(Done(device.ReadModule())) << "reply " << drop;
        EXPECT_EQ(StateOf(device), before) << "reply " << drop;
    }
    SetFaults({});
    ASSERT_TRUE(Done(device.ReadModule()));
    EXPECT_TRUE(device.ParametersEqual());
    EXPECT_EQ(device.Signals().GetAt(6)->Comment(), "");
}

// The module keeps its own values in the transfer fields; the read verifies the bytes it was
// sent and the tool holds zeros there, so the compare shows them as the one difference.
TEST_F(ModuleCompareTest, AModuleWithItsOwnTransferFieldsIsReadAndShowsThem)
{
    ZelSimModuleMemory memory = bus.Module().Stored();
    memory.block[14] = 0x11;
    memory.block[30] = 0x22;
    bus.Module().Preload(memory);
    ASSERT_TRUE(Done(device.ReadModule()));
    EXPECT_EQ(device.ConfigBlock().Get<uint8_t>(14), 0);
    EXPECT_FALSE(device.ParametersEqual());
    EXPECT_EQ(Rows(Compare()),
              std::vector<std::string>{"Configuration block | Reserved bytes at 14, 30 | 00 00 | 11 22"});
}

TEST_F(ModuleCompareTest, AfterAFailedWriteTheModuleStillTellsTheParameterState)
{
    device.Signals().GetAt(1)->SetComment("first");
    const uint32_t writeReplies = RepliesOf([this] { ASSERT_TRUE(Done(device.WriteModule())); });
    device.Signals().GetAt(1)->SetComment("second");
    const std::size_t shownBefore = platform.notices.Shown().size();

    // The store acknowledgement lost, also each time it is asked again: the module stored, and
    // says so through its checksum. Its reply comes before the write's DISCONNECT and the replies
    // of the checksum read.
    ZelSimFaults faults;
    faults.dropReply = writeReplies - ChecksumReplies() - 1;
    faults.dropCount = 1 + CCcpMaster::kLostReplyRepeats;
    SetFaults(faults);
    const ZelResult written = device.WriteModule();
    EXPECT_TRUE(Done(written));
    EXPECT_NE(written.note.find("acknowledgement of the store was lost"), std::string::npos);
    EXPECT_EQ(bus.Module().Checksum(), device.ConfigurationChecksum());
    EXPECT_TRUE(device.ParametersEqual());
    EXPECT_EQ(platform.notices.Shown().size(), shownBefore);

    // A module gone silent: one message for the Write, none for the checksum it cannot give.
    faults = {};
    faults.silentFrom = 12;
    SetFaults(faults);
    device.Signals().GetAt(1)->SetComment("third");
    const ZelResult failed = device.WriteModule();
    EXPECT_FALSE(failed.Ok());
    EXPECT_FALSE(device.ParametersEqual());
    ASSERT_EQ(platform.notices.Shown().size(), shownBefore + 1);
    EXPECT_EQ(platform.notices.Shown().back().rfind("Error Writing Modul: ", 0), 0u);
    EXPECT_EQ(failed.cause.find("Checksum"), std::string::npos) << failed.cause;
}

// The compare and the checksums agree over random edits, some of which undo earlier ones.
TEST_F(ModuleCompareTest, TheListIsEmptyExactlyWhenTheChecksumsAgree)
{
    std::mt19937 random(20);
    const auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };
    const std::function<void(CZelSignal&, uint32_t)> signalEdits[] = {
        [](CZelSignal& s, uint32_t v) { s.SetOn(static_cast<uint8_t>(v % 2)); },
        [](CZelSignal& s, uint32_t v) { s.SetComment(v % 2 == 0 ? "" : "c"); },
        [](CZelSignal& s, uint32_t v) { s.SetTo(10.0 + v % 3); },
        [](CZelSignal& s, uint32_t v) { s.SetSlot(static_cast<uint16_t>(v % 3)); },
        [](CZelSignal& s, uint32_t v) { s.SetUnit(v % 2 == 0 ? "V" : "A"); },
    };
    const std::function<void(CZelDevice&, uint32_t)> blockEdits[] = {
        [](CZelDevice& d, uint32_t v) { d.SetFrameSize(static_cast<uint16_t>(32 + 32 * (v % 2))); },
        [](CZelDevice& d, uint32_t v) { d.SetDesc(v % 2 == 0 ? "" : "d"); },
        [](CZelDevice& d, uint32_t v) { d.ConfigBlock().Set<uint8_t>(45, static_cast<uint8_t>(v % 2)); },
    };
    int equalSeen = 0;
    int differentSeen = 0;
    for (int round = 0; round < 150; ++round) {
        const uint32_t value = pick(6);
        if (pick(4) == 0)
            blockEdits[pick(std::size(blockEdits))](device, value);
        else
            signalEdits[pick(std::size(signalEdits))](*device.Signals().GetAt(1 + pick(6)), value);
        if (pick(10) == 0) {
            ASSERT_TRUE(Done(device.WriteModule()));
        }
        const bool checksumsEqual = device.ComputeConfigurationChecksum() == bus.Module().Checksum();
        const std::vector<ZelDifference> differences = Compare();
        ASSERT_EQ(differences.empty(), checksumsEqual) << "round " << round << ": "
                                                       << ::testing::PrintToString(Rows(differences));
        (checksumsEqual ? equalSeen : differentSeen) += 1;
    }
    EXPECT_GT(equalSeen, 5);
    EXPECT_GT(differentSeen, 5);
}

} // namespace
