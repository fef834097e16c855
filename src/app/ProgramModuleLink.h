#pragma once

// The program's one channel list, CCP session and CCP settings, for the module operations of
// the device the user works with.
#include "CanList.h"
#include "CcpSettings.h"
#include "CcpZelCan.h"
#include "ZelDevice.h"

inline ZelModuleLink ProgramModuleLink()
{
    return {CanList(), CcpSession(), CcpSettings()};
}
