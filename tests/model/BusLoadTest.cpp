/*
 * Tests the bus-load arithmetic in ComputeBusLoad, both on its own and as a CZelDevice recomputes
 * it after each setter. Also tests the data-reduction texts and how a device parses them. A table
 * of cases pins the raw figures. The device tests build signals with AddSignal from the test
 * support, then read back the load, the frame frequency, the config-block counts and whether the
 * load needs confirmation. Each device test creates a CModelTestEnvironment before its device.
 */
#include "ModelTestSupport.h"
#include "ZelBusLoad.h"

#include "gtest/gtest.h"

#include <cmath>

namespace {

TEST(BusLoad, Figures)
{
    // The expected figures fit two formulas. Frame frequency is the first input × the second input
    // ÷ the reduction, with 0 counting as 1. Load in percent is frame frequency × bits ÷ baudrate
    // × 100. For example, 1570 × 124 ÷ 500000 × 100 = 38.936, and 1000 × 2 ÷ 4 = 500 Hz with 500 ×
    // 60 ÷ 1000000 × 100 = 3.
    const struct {
        BusLoadInputs inputs;
        double busLoad;
        double frameFrequency;
    } cases[] = {
        {{1570, 1, 0, 500000, 124}, 38.936, 1570.0},
        {{1570, 1, 1, 500000, 124}, 38.936, 1570.0},
        {{1570, 1, 2, 500000, 124}, 19.468, 785.0},
        {{1570, 1, 0, 500000, 1240}, 389.36, 1570.0},
        {{1000, 2, 4, 1000000, 60}, 3.0, 500.0},
    };
    // Every case has a nonzero baudrate, so each load must count as known; the 1240-bit case shows
    // a load above 100 is returned as it is.
    for (const auto& c : cases) {
        const BusLoadFigures figures = ComputeBusLoad(c.inputs);
        EXPECT_NEAR(c.busLoad, figures.busLoad, 1e-9);
        EXPECT_DOUBLE_EQ(c.frameFrequency, figures.frameFrequency);
        EXPECT_TRUE(figures.busLoadKnown);
    }
}

TEST(BusLoad, ZeroBaudrateIsUnknownNotInfinite)
{
    // With baudrate 0 the load is flagged unknown and reads 0, while the frame frequency, which
    // needs no baudrate, is still 1570.
    const BusLoadFigures figures = ComputeBusLoad({1570, 1, 0, 0, 124});
    EXPECT_FALSE(figures.busLoadKnown);
    EXPECT_EQ(0.0, figures.busLoad);
    EXPECT_DOUBLE_EQ(1570.0, figures.frameFrequency);
}

// Four 16-bit signals fill one 8-byte frame: 124 bits per cycle.
void FillOneFrame(CZelDevice& device)
{
    // Offsets 0, 16, 32 and 48 on the same CAN id.
    for (uint16_t offset = 0; offset < 64; offset += 16)
        AddSignal(device, 0x100, offset);
}

TEST(DeviceRecalculation, BusLoadCountsAndConfirmation)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    FillOneFrame(device);
    // The same figures as the first table case; a user device gets one task per signal, and all
    // four signals share one frame.
    EXPECT_NEAR(38.936, device.BusLoad(), 1e-9);
    EXPECT_DOUBLE_EQ(1570.0, device.FrameFrequency());
    EXPECT_EQ(4, device.ConfigBlock().SignalCount());
    EXPECT_EQ(4, device.ConfigBlock().TaskCount());
    EXPECT_EQ(1, device.ConfigBlock().FrameCount());
    EXPECT_FALSE(device.BusLoadNeedsConfirmation());

    device.SetDataReduction(2);
    EXPECT_NEAR(19.468, device.BusLoad(), 1e-9);
    // Reduction is still 2, so 15700 Hz gives 7850 frames/s and 7850 × 124 ÷ 500000 × 100 = 194.68
    // %, which needs confirmation.
    device.SetFrequencyHz(15700);
    EXPECT_TRUE(device.BusLoadNeedsConfirmation());
    device.SetFrequencyHz(1570);

    // An unknown load also asks for confirmation.
    device.SetCanBaudrate(0);
    EXPECT_FALSE(device.BusLoadKnown());
    EXPECT_EQ(0.0, device.BusLoad());
    EXPECT_TRUE(device.BusLoadNeedsConfirmation());
}

TEST(DeviceRecalculation, TenFullFramesOverloadTheBus)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    // Each id carries a byte at each end of its frame, so ten full frames give ten times 38.936.
    for (uint32_t id = 1; id <= 10; ++id) {
        AddSignal(device, id, 0, 8);
        AddSignal(device, id, 56, 8);
    }
    EXPECT_NEAR(389.36, device.BusLoad(), 1e-9);
    EXPECT_TRUE(device.BusLoadNeedsConfirmation());
}

TEST(DeviceRecalculation, ModelsHaveNoTaskListAndNoLoad)
{
    CModelTestEnvironment environment;
    // A model device holds its signals but has no task list, hence no tasks, frame frequency or
    // load.
    CZelDevice device(1, CZelDevice::kModelKind);
    FillOneFrame(device);
    EXPECT_EQ(nullptr, device.TaskList());
    EXPECT_EQ(0.0, device.BusLoad());
    EXPECT_EQ(0.0, device.FrameFrequency());
    EXPECT_EQ(4, device.ConfigBlock().SignalCount());
    EXPECT_EQ(0, device.ConfigBlock().TaskCount());
}

TEST(DataReductionText, TextsAndChoices)
{
    EXPECT_EQ("No Reduction", DataReductionText(0));
    EXPECT_EQ("No Reduction", DataReductionText(1));
    EXPECT_EQ("Send 1 of 7", DataReductionText(7));
    const std::string choices = DataReductionChoices();
    EXPECT_TRUE(choices.starts_with("No Reduction\nSend 1 of 2\nSend 1 of 3\n"));
    EXPECT_TRUE(choices.ends_with("Send 1 of 10\n"));

    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    // The cases run in order on one device, so unreadable text keeps the previous value: "garbage"
    // keeps 4, "-" and "x" keep 12. The value 12 is taken although the choices stop at 10, and
    // extra blanks or tabs are accepted.
    const struct {
        const char* text;
        uint16_t value;
    } cases[] = {{"Send 1 of 4", 4}, {"garbage", 4}, {"No Reduction", 0}, {"Send 1 of 12", 12},
                 {"Send 1 of -", 12}, {"Send 1 of x", 12}, {"Send  1 of\t3", 3}};
    for (const auto& c : cases) {
        // Clearing first shows that every call marks the device modified, even when the value does
        // not change.
        device.ClearModified();
        device.SetDataReductionText(c.text);
        EXPECT_EQ(c.value, device.DataReduction()) << c.text;
        EXPECT_TRUE(device.IsModified());
    }
}

} // namespace
