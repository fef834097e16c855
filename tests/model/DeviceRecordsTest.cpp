/*
 * Checks that a CZelDeviceChange built from two ZelDeviceRecords snapshots moves a device and its
 * CCP settings between them in both directions. The test snapshots a device with three signals,
 * then changes the signal count, a signal comment, the baudrate and a CCP identifier. It expects
 * Undo to restore the first snapshot together with the derived bus load, frame count and CAN-ID
 * table. It expects Redo to restore the second, and a change between equal snapshots to be empty.
 */
#include "CcpSettings.h"
#include "ModelTestSupport.h"
#include "ZelDeviceRecords.h"

#include "gtest/gtest.h"

namespace {

// Appends count 16-bit signals on one identifier at offsets 16 * k, so count 3 gives offsets 0, 16
// and 32, switches each on, and recalculates so the derived tables include them.
void AddSignals(CZelDevice& device, int count, uint32_t canId)
{
    for (int k = 0; k < count; ++k) {
        CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
        signal.SetDataLength(16);
        signal.SetCanId(canId);
        signal.SetCanOffset(static_cast<uint16_t>(16 * k));
        signal.SetOn(1);
    }
    device.Recalculate();
}

TEST(DeviceChange, PutsTheDeviceIntoEitherStateExactly)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    CCcpSettings ccp;
    AddSignals(device, 3, 100);
    const ZelDeviceRecords before = ZelDeviceRecords::Of(device, ccp);
    const double busLoadBefore = device.BusLoad();

    // A change of the signal count (as a Read of another module might bring), a setting and the CCP settings.
    AddSignals(device, 2, 200);
    device.Signals().GetAt(1)->SetComment("changed");
    device.SetCanBaudrate(125000);
    ccp.SetCroId(1700);
    const ZelDeviceRecords after = ZelDeviceRecords::Of(device, ccp);
    const uint32_t framesAfter = device.TaskList()->FrameCount();
    const CZelDeviceChange change(before, after);
    ASSERT_FALSE(change.IsEmpty());

    change.Undo(device, ccp);
    EXPECT_EQ(ZelDeviceRecords::Of(device, ccp), before);
    EXPECT_EQ(device.BusLoad(), busLoadBefore);
    // The three 16-bit signals on identifier 100 take 48 bits, so after Undo a single frame is
    // expected.
    EXPECT_EQ(device.TaskList()->FrameCount(), 1u);
    EXPECT_EQ(device.CanIdTable().Count(200), 0);
    change.Redo(device, ccp);
    EXPECT_EQ(ZelDeviceRecords::Of(device, ccp), after);
    EXPECT_EQ(device.TaskList()->FrameCount(), framesAfter);
    EXPECT_EQ(device.CanIdTable().Count(200), 2);
    EXPECT_TRUE(CZelDeviceChange(after, after).IsEmpty());
}

} // namespace
