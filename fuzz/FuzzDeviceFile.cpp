// Device file: load, save, load again; the second save must equal the first.

#include "DeviceRoundTrip.h"
#include "FuzzFiles.h"
#include "TestPlatform.h"
#include "ZelDevices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    CTestPlatform platform;
    const std::string path = FuzzFiles::Write("input.cfg", data, size);
    // A configuration (with the CCP keys) and the hardware models (without).
    const struct {
        uint16_t kind;
        bool withSystem;
    } uses[] = {{CZelDevice::kUserKind, true}, {CZelDevice::kModelKind, false}};
    for (const auto& use : uses) {
        CZelDevices devices;
        if (devices.Load(path, use.kind, use.withSystem) == 0)
            CheckDeviceRoundTrip(devices, use.kind, use.withSystem);
    }
    return 0;
}
