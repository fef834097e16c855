/*
 * Unit tests for the task list that a device builds from its signals: frames sorted by identifier,
 * one entry per switched-on signal, and the result codes of the limits on identifiers, bits, data
 * length and entry count. They also check bit range codes and the bit picture of a single frame,
 * and AutoPlace, which moves a signal to the next free 16-bit word and on to the next identifier.
 */
#include "ModelTestSupport.h"
#include "ZelTaskList.h"

#include "gtest/gtest.h"

#include <cstring>

namespace {

class TaskListBuild : public ::testing::Test {
protected:
    // Clears the error text first so FirstText reflects only this build.
    int Build()
    {
        m_status.ClearError();
        return m_list.Build(device.Signals(), m_status);
    }

    CModelTestEnvironment environment;
    CZelDevice device{1, CZelDevice::kUserKind};
    CZelTaskList m_list;
    CErrorText m_status;
};

TEST_F(TaskListBuild, FramesSortedAndEntriesInSignalOrder)
{
    AddSignal(device, 0x120, 0).SetSlot(3);
    AddSignal(device, 0x120, 16);
    CZelSignal& third = AddSignal(device, 0x100, 0);
    third.SetSlot(5);
    third.SetScaleMode(1);
    ASSERT_EQ(1, Build());
    ASSERT_EQ(2u, m_list.FrameCount());
    // Frames are sorted by identifier, so 0x100 is frame 1 even though its signal was added last.
    // Dlc counts the bytes up to the last used bit: one 16-bit word gives 2, two give 4.
    EXPECT_EQ(0x100u, m_list.GetFrame(1)->CanId());
    EXPECT_EQ(2, m_list.GetFrame(1)->Dlc());
    EXPECT_EQ(0x120u, m_list.GetFrame(2)->CanId());
    EXPECT_EQ(4, m_list.GetFrame(2)->Dlc());
    ASSERT_EQ(3u, m_list.EntryCount());
    // Entries keep the order of the signals, and CanIndex names the 1-based frame each one belongs
    // to.
    const int canIndex[] = {2, 2, 1};
    const int canTransmit[] = {0, 0, 1};
    for (uint32_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(canIndex[k - 1], m_list.GetEntry(k)->CanIndex()) << k;
        EXPECT_EQ(canTransmit[k - 1], m_list.GetEntry(k)->CanTransmit()) << k;
    }
    const uint8_t entry3[17] = {1, 1, 2, 5, 0, 6, 0, 6, 0, 0x00, 0x01, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(0, std::memcmp(entry3, m_list.GetEntry(3)->Data(), 17));
    EXPECT_EQ(3, m_list.GetEntry(1)->Address());
    EXPECT_EQ(4, m_list.GetEntry(1)->WordIndex());
    const ByteImage<6> frame = m_list.GetFrame(2)->Record();
    const uint8_t frameBytes[6] = {0x20, 0x01, 0, 0, 4, 0};
    EXPECT_EQ(0, std::memcmp(frameBytes, frame.Data(), 6));
    // Bit 31 is the top bit of the second signal at offset 16, still set after the build.
    EXPECT_TRUE(m_list.GetFrame(2)->IsBitSet(31)); // full occupancy kept after the build
}

TEST_F(TaskListBuild, Failures)
{
    for (uint32_t id = 1; id <= 11; ++id)
        AddSignal(device, id, 0);
    // Ten identifiers fit. The eleventh fails with -3 and the ten frames already built stay in the
    // list.
    EXPECT_EQ(-3, Build()); // eleventh identifier
    EXPECT_EQ(10u, m_list.FrameCount());

    device.Signals().Clear();
    AddSignal(device, 0x100, 56);
    EXPECT_EQ(-3, Build()); // 56 + 16 bits > 64

    device.Signals().Clear();
    AddSignal(device, 0x100, 0, 32);
    // A 32-bit length is refused with -5 and the error text "Datalength invalid".
    EXPECT_EQ(-5, Build());
    EXPECT_EQ("Datalength invalid", m_status.FirstText());

    device.Signals().Clear();
    for (int i = 0; i < 33; ++i)
        AddSignal(device, 0x100, 0);
    // 33 signals exceed the 32 entries CreateEntries allows, giving -1.
    EXPECT_EQ(-1, Build());
}

TEST_F(TaskListBuild, DeviceShowsInvalidDataLength)
{
    AddSignal(device, 0x100, 0, 12);
    // Adding a signal with a 12-bit length rebuilds the task list, reports the error text and
    // still leaves a task list in place.
    EXPECT_EQ("Datalength invalid", device.FirstText());
    EXPECT_NE(nullptr, device.TaskList());
}

TEST_F(TaskListBuild, SameBitsTwiceBothTransmit)
{
    AddSignal(device, 0x100, 16);
    AddSignal(device, 0x100, 16);
    ASSERT_EQ(1, Build());
    EXPECT_EQ(1, m_list.GetEntry(1)->CanTransmit());
    EXPECT_EQ(1, m_list.GetEntry(2)->CanTransmit());
}

TEST_F(TaskListBuild, NoSwitchedOnSignalNoFrame)
{
    AddSignal(device, 0x100, 0).SetOn(0);
    // With no switched-on signal, Build returns 0 and creates neither frames nor entries.
    EXPECT_EQ(0, Build());
    EXPECT_EQ(0u, m_list.FrameCount());
    EXPECT_EQ(0u, m_list.EntryCount());
}

TEST(CanFrame, BitRangesAndPicture)
{
    const struct {
        uint32_t start;
        uint32_t length;
        int result;
    } cases[] = {{0, 0, 0}, {64, 1, -1}, {0, 65, -2}, {60, 8, -3}, {0, 64, 1}};
    for (const auto& c : cases) {
        CZelCanFrame frame(1);
        EXPECT_EQ(c.result, frame.SetBits(c.start, c.length)) << c.start << "+" << c.length;
        EXPECT_EQ(c.result, frame.ClearBits(c.start, c.length));
    }
    CZelCanFrame frame(1);
    frame.SetBits(0, 16);
    // The picture lists bit 63 first, so bits 0 to 15 appear as the rightmost two groups.
    EXPECT_EQ("MSB - 00000000 00000000 00000000 00000000 00000000 00000000 11111111 11111111 - LSB",
              frame.PictureText());
}

TEST(TaskList, FrameAndEntryLimits)
{
    CZelTaskList list;
    EXPECT_EQ(1, list.AddFrame(5));
    // A second AddFrame for the same identifier returns 0. FindFrame returns the 1-based frame
    // index, or 0 if the identifier is absent.
    EXPECT_EQ(0, list.AddFrame(5));
    EXPECT_EQ(1u, list.FindFrame(5));
    EXPECT_EQ(0u, list.FindFrame(6));
    EXPECT_EQ(60u, list.BitsPerCycle()); // a frame with Dlc 0 still counts 60 bits
    EXPECT_EQ(-1, list.CreateEntries(33));
    EXPECT_EQ(32, list.CreateEntries(32));
    // Index 0 and indexes above the count give nullptr.
    EXPECT_EQ(nullptr, list.GetEntry(33));
    EXPECT_EQ(nullptr, list.GetFrame(0));
}

TEST(AutoPlace, FillsWordsThenTheNextIdentifier)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    CZelSignal& signal = AddSignal(device, 1, 0);
    uint32_t canId = 100;
    uint32_t offset = 0;
    const std::pair<uint32_t, uint32_t> expected[] = {{100, 0}, {100, 16}, {100, 32}, {100, 48}, {101, 0}, {101, 16}};
    bool first = true;
    for (const auto& [id, bit] : expected) {
        // After the first call, each call moves 16 bits on. After offset 48 it moves to the next
        // identifier at offset 0.
        AutoPlace(signal, canId, offset, first);
        first = false;
        EXPECT_EQ(id, canId);
        EXPECT_EQ(bit, offset);
        EXPECT_EQ(id, signal.CanId());
        EXPECT_EQ(bit, signal.CanOffset());
    }
}

TEST(AutoPlace, NormalisesStartValues)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    CZelSignal& signal = AddSignal(device, 1, 0);
    const struct {
        uint32_t canId, offset;
        bool first;
        uint32_t placedId, placedOffset;
    } cases[] = {{100, 5, true, 100, 16},     {0, 0, true, 1, 0},           {5000, 33, true, 2048, 48},
                 {2048, 48, false, 2048, 0}, {7, 17, false, 7, 48},         {7, 60, true, 7, 0}};
    for (const auto& c : cases) {
        uint32_t canId = c.canId;
        uint32_t offset = c.offset;
        AutoPlace(signal, canId, offset, c.first);
        EXPECT_EQ(c.placedId, canId) << c.canId << "/" << c.offset;
        EXPECT_EQ(c.placedOffset, offset) << c.canId << "/" << c.offset;
    }
    // The last placements left the signal on identifier 2048, which gets no table entry.
    EXPECT_EQ(0, device.CanIdTable().Count(2048)); // placed, but never decoded
}

} // namespace
