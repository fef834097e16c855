#pragma once

#include "CliArguments.h"
#include "CliExitCode.h"
#include "ZelDevice.h"

#include <ostream>

// "station": programs module after module on one fixture. Waits for a module, identifies it,
// writes the configuration unless the module already holds it, verifies it by the module
// checksum, logs the result and waits until the module is taken out; through the link's channel
// list, session and CCP settings.
CliExit RunStation(const CliArguments& args, CZelDevice& device, const ZelModuleLink& link, std::ostream& out,
                   std::ostream& err);
