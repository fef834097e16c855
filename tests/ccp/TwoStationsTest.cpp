// Two stations' worth of module work in one process: two devices on the two channels of one
// adapter, each with a CCP session and CCP settings of its own, connected at the same time and
// their transfers interleaved.
#include "CcpSettings.h"
#include "DeviceTransfer.h"
#include "ResultAssertions.h"
#include "SimBus.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Station {
    Station(CCanList& channels, const std::string& channel, ZelSimModule& module, uint32_t signals,
            const std::string& desc)
        : module(module), link{channels, session, settings}
    {
        FillDevice(device, signals, 2);
        device.SetDesc(desc);
        device.SetCanChannel(channel);
    }
    ~Station() { device.CloseChannel(); }

    bool ModuleHoldsTheDevice() const
    {
        const auto& stored = module.Stored().block;
        return std::equal(stored.begin(), stored.end(), device.ConfigBlock().Data());
    }

    ZelSimModule& module;
    CCcpSettings settings;
    CCcpZelCan session;
    CZelDevice device{1, CZelDevice::kUserKind};
    ZelModuleLink link;
};

TEST(TwoStationsTest, TwoDevicesOnTwoChannelsWorkAtOnceEachThroughItsOwnSession)
{
    CTestPlatform platform;
    CSimBus bus;
    ASSERT_EQ(bus.Failure(), "");
    ZelSimModule* second = bus.World().AddModule(1, bus.Module().Setup());
    ASSERT_NE(second, nullptr);
    std::string secondChannel;
    ASSERT_EQ(bus.List().NameAt(2, &secondChannel), 0);
    Station left(bus.List(), bus.Channel()->Name(), bus.Module(), 6, "left");
    Station right(bus.List(), secondChannel, *second, 4, "right");

    ASSERT_TRUE(Done(left.device.Connect(left.link)));
    ASSERT_TRUE(Done(right.device.Connect(right.link)));
    // The second connect leaves the first device's session as it was.
    ASSERT_TRUE(Done(left.device.WriteModule()));
    ASSERT_TRUE(Done(right.device.WriteModule()));
    EXPECT_TRUE(left.ModuleHoldsTheDevice());
    EXPECT_TRUE(right.ModuleHoldsTheDevice());
    EXPECT_EQ(left.module.Stored().signalCount, 6);
    EXPECT_EQ(right.module.Stored().signalCount, 4);

    left.device.SetDesc("changed");
    ASSERT_TRUE(Done(left.device.ReadModule()));
    EXPECT_EQ(left.device.Desc(), "left");
    EXPECT_TRUE(left.device.ParametersEqual());
    EXPECT_TRUE(right.device.ParametersEqual());

    // Closing one station ends its own session only.
    ASSERT_TRUE(Done(left.device.CloseChannel()));
    EXPECT_EQ(left.session.Master(), nullptr);
    EXPECT_NE(right.session.Master(), nullptr);
    right.device.SetDesc("changed");
    ASSERT_TRUE(Done(right.device.ReadModule()));
    EXPECT_EQ(right.device.Desc(), "right");
}

} // namespace
