#pragma once

// The data the desktop program and the command line work on, one of each for the program: the
// open configuration with its CCP settings, the hardware models, the channel list and the CCP
// session. The core never reaches them: it is handed what it works on.
#include "CanList.h"
#include "CcpZelCan.h"
#include "ProgramWide.h"
#include "ZelDevices.h"

// The user configuration (the open document) and the hardware models.
struct CZelDeviceCollections {
    CZelDevices configuration;
    CZelDevices models;
};

inline CZelDevices& UserConfiguration() { return ProgramWide<CZelDeviceCollections>::Get().configuration; }
inline CZelDevices& HardwareModels() { return ProgramWide<CZelDeviceCollections>::Get().models; }
inline CCcpSettings& CcpSettings() { return UserConfiguration().Ccp(); }
inline CCcpZelCan& CcpSession() { return ProgramWide<CCcpZelCan>::Get(); }

// What the device the user works with runs its module operations through.
inline ZelModuleLink ProgramModuleLink()
{
    return {CanList(), CcpSession(), CcpSettings()};
}
