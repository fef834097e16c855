#pragma once

#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "SimBus.h"
#include "TestPlatform.h"
#include "ZelDevice.h"

#include <gtest/gtest.h>

// A user device with six signals on the simulated module's channel, not yet connected, with
// the program-wide settings, channel list and CCP session of its own.
class SimDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(bus.Failure(), "");
        FillDevice(device, 6, 3);
        device.SetCanChannel(bus.Channel()->Name());
    }

    CTestPlatform platform;
    CCcpSettings settings;
    ProgramWide<CCcpSettings>::Scope settingsScope{settings};
    CSimBus bus;
    ProgramWide<CCanList>::Scope listScope{bus.List()};
    // Destroyed before the bus, since releasing it still talks on the channel.
    CCcpZelCan session;
    ProgramWide<CCcpZelCan>::Scope sessionScope{session};
    CZelDevice device{1, CZelDevice::kUserKind};
};
