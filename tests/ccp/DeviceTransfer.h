#pragma once

// A device's configuration through a session, the way the device's own module operations move it.
#include "CcpZelCan.h"
#include "ZelDevice.h"
#include "ZelModuleImage.h"

inline ZelResult WriteDevice(CCcpZelCan& session, CZelDevice& device)
{
    return session.WriteConfig(device.WriteImage());
}

// As many signals as the device has; the device takes the image over only when the read succeeded.
inline ZelResult ReadDevice(CCcpZelCan& session, CZelDevice& device)
{
    CZelModuleImage image;
    ZelResult result = session.ReadImage(image, [&device](const CZelConfigBlock&) { return device.Signals().Count(); });
    if (result.Ok())
        device.TakeOver(image);
    return result;
}
