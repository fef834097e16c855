// A write cut short must never leave a module that compares equal with the configuration, and the
// compare must see what the module's checksum leaves out: the CAN frames and the task entries.
#include "SimDeviceTest.h"
#include "ZelModuleCompare.h"

#include <string>
#include <vector>
#include "ResultAssertions.h"

namespace {

// A connected device whose module holds what it stored before this test (nothing of the device).
class CutWriteTest : public SimDeviceTest {
protected:
    void SetUp() override
    {
        SimDeviceTest::SetUp();
        ASSERT_TRUE(Done(device.Connect(link)));
        original = bus.Module().Stored();
    }

    std::vector<ZelDifference> Compare()
    {
        std::vector<ZelDifference> differences;
        EXPECT_TRUE(Done(device.CompareWithModule(differences)));
        return differences;
    }

    // The module's replies counted at the end of every verified record of a complete write.
    std::vector<uint32_t> RecordEnds()
    {
        std::vector<uint32_t> ends;
        session.SetRecordProgress([&](uint32_t, uint32_t) {
            uint32_t replies = 0;
            for (const ZelSimLogEntry& entry : bus.World().FrameLog())
                replies += entry.origin == ZelSimOrigin::Module && entry.frame.id == bus.Module().Setup().dtoId;
            ends.push_back(replies);
        });
        bus.World().ClearFrameLog();
        bus.Module().SetFaults({});
        EXPECT_TRUE(Done(device.WriteModule()));
        session.SetRecordProgress({});
        bus.Module().Preload(original);
        return ends;
    }

    ZelSimModuleMemory original;
};

// Frames 2 and 3, task entries 1 to 6, the block and signals 1 to 6 are each the first record
// lost once: the module falls silent there, comes back, and the compare finds it different.
TEST_F(CutWriteTest, AWriteCutAtAnyRecordNeverComparesEqual)
{
    const std::vector<uint32_t> ends = RecordEnds();
    const CZelConfigBlock& block = device.ConfigBlock();
    ASSERT_EQ(ends.size(), 1u + block.SignalCount() + block.FrameCount() + block.TaskCount());
    for (std::size_t record = 1; record < ends.size(); ++record) {
        bus.Module().Preload(original);
        ZelSimFaults cut;
        cut.silentFrom = ends[record - 1] + 1;
        bus.Module().SetFaults(cut);
        EXPECT_FALSE(Done(device.WriteModule())) << "record " << record + 1;
        bus.Module().SetFaults({});
        EXPECT_FALSE(Compare().empty()) << "cut before record " << record + 1;
    }
}

// What a module keeps after a write that stopped after its signals, on a module whose checksum
// covers what it received: block and signals complete, three of six task entries.
TEST_F(CutWriteTest, ATaskListCutShortDiffersThoughTheChecksumsAgree)
{
    ASSERT_TRUE(Done(device.WriteModule()));
    ZelSimModuleMemory torn = bus.Module().Stored();
    for (std::size_t k = 3; k < ZelSimModuleMemory::kMaxTasks; ++k)
        torn.tasks[k].fill(0);
    torn.frames[2].fill(0);
    bus.Module().Preload(torn);

    uint16_t checksum = 0;
    ASSERT_TRUE(Done(session.ReadModuleChecksum(&checksum)));
    EXPECT_EQ(checksum, device.ComputeConfigurationChecksum());
    const std::vector<ZelDifference> differences = Compare();
    std::vector<std::string> places;
    for (const ZelDifference& difference : differences)
        places.push_back(difference.where + " | " + difference.field);
    EXPECT_EQ(places, (std::vector<std::string>{"Task list | CAN frame 3", "Task list | Task entry 4",
                                                "Task list | Task entry 5", "Task list | Task entry 6"}));
    EXPECT_EQ(DifferenceSummary(differences), "4 differences in the task list");

    ASSERT_TRUE(Done(device.WriteModule()));
    EXPECT_TRUE(Compare().empty());
}

// The write asks before each record whether to stop; it stops there, before the store, and says so.
TEST_F(CutWriteTest, AStopRequestEndsTheWriteAtARecordBoundaryWithoutTheStore)
{
    uint32_t records = 0;
    session.SetRecordProgress([&](uint32_t done, uint32_t) { records = done; });
    session.SetStopRequest([&] { return records >= 5; });
    const ZelResult stopped = WriteDevice(session, device);
    session.SetStopRequest({});
    session.SetRecordProgress({});
    EXPECT_EQ(stopped.code, CCcpZelCan::kStoppedCode);
    EXPECT_TRUE(stopped.Cancelled());
    EXPECT_EQ(records, 5u);
    EXPECT_NE(stopped.cause.find("the module holds a partial configuration; write it again"), std::string::npos)
        << stopped.cause;
    EXPECT_TRUE(platform.notices.Shown().empty());
    EXPECT_EQ(bus.Module().Header()[ZelMemoryMap::kStoreRequestFlag], 0) << "no store was asked";
    EXPECT_FALSE(Compare().empty());
}

} // namespace
