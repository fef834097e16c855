#pragma once

#include "CanList.h"
#include "CcpSettings.h"
#include "DeviceTransfer.h"
#include "SimBus.h"
#include "TestPlatform.h"
#include "ZelDevice.h"

#include <gtest/gtest.h>

#include <functional>

// A user device with six signals on the simulated module's channel, not yet connected, and the
// CCP settings, channel list and CCP session its link hands the module operations.
class SimDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(bus.Failure(), "");
        FillDevice(device, 6, 3);
        device.SetCanChannel(bus.Channel()->Name());
    }

    // CCP replies the module sends for one operation; its data frames do not count.
    uint32_t RepliesOf(const std::function<void()>& operation)
    {
        bus.World().ClearFrameLog();
        operation();
        uint32_t replies = 0;
        for (const ZelSimLogEntry& entry : bus.World().FrameLog())
            replies += entry.origin == ZelSimOrigin::Module && entry.frame.id == bus.Module().Setup().dtoId ? 1 : 0;
        return replies;
    }

    CTestPlatform platform;
    CCcpSettings settings;
    CSimBus bus;
    // Destroyed before the bus, since releasing it still talks on the channel.
    CCcpZelCan session;
    CZelDevice device{1, CZelDevice::kUserKind};
    ZelModuleLink link{bus.List(), session, settings};
};
