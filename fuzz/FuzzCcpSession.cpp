// CCP session against a module that answers anything: every 8 bytes of the input are the next
// reply frame (a frame starting with 01 is a reply that never comes); once the input is used up
// every command is acknowledged. A configuration read from such a module must save in a form
// that loads again.

#include "CcpZelCan.h"
#include "DeviceRoundTrip.h"
#include "ScriptedCanChannel.h"
#include "TestPlatform.h"
#include "ZelDevices.h"
#include "ZelModuleImage.h"
#include "ZelValueRules.h"

#include <algorithm>

namespace {

constexpr std::size_t kFrameBytes = 8;
constexpr uint8_t kNoReply = 0x01;

void QueueReplies(CScriptedCanChannel& channel, const uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at + kFrameBytes <= size; at += kFrameBytes) {
        CScriptedCanChannel::Reply reply;
        if (data[at] == kNoReply)
            reply.result = -1;
        std::copy(data + at, data + at + kFrameBytes, reply.data.begin());
        channel.replies.push_back(reply);
    }
}

// A configured device of two signals, one switched on, so a write has frames and tasks to send.
CZelDevice& TwoSignalDevice(CZelDevices& devices)
{
    CZelDevice& device = *devices.GetAt(devices.Add(nullptr, CZelDevice::kUserKind));
    device.SetName("Rig");
    device.SetDesc("fuzz");
    for (uint16_t offset : {0, 16}) {
        CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
        signal.SetCanId(0x120);
        signal.SetCanOffset(offset);
    }
    device.Signals().GetAt(2)->SetOn(0);
    device.Recalculate();
    return device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    CTestPlatform platform;
    CZelDevices devices;
    CZelDevice& device = TwoSignalDevice(devices);
    CScriptedCanChannel channel;
    QueueReplies(channel, data, size);

    CCcpZelCan session;
    session.SetCcpName("ZEL_CAN");
    session.SetStationAddress(100);
    session.SetConnectTimeout(100);
    if (!session.Create(&channel).Ok())
        return 0;
    // As the program reads: only a verified image whose values a configuration may hold is taken over.
    CZelModuleImage image;
    const auto signalCount = [&device](const CZelConfigBlock&) { return device.Signals().Count(); };
    if (session.ReadImage(image, signalCount).Ok() && ModuleValueRefusal(image).empty()) {
        device.TakeOver(image);
        device.Recalculate();
        CheckDeviceRoundTrip(devices, CZelDevice::kUserKind, true);
    }
    uint16_t checksum = 0;
    session.ReadModuleChecksum(&checksum);
    session.ReadServiceBlock(devices.Ccp().ServiceBlock());
    session.WriteConfig(device.WriteImage());
    session.WriteServiceBlock(devices.Ccp().ServiceBlock());
    session.WriteCommand(1);
    session.Release();
    return 0;
}
