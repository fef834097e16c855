#pragma once

#include "CliArguments.h"
#include "CliExitCode.h"

#include <ostream>

class CZelDevice;

// "station": programs module after module on one fixture. Waits for a module, identifies it,
// writes the configuration unless the module already holds it, verifies it by the module
// checksum, logs the result and waits until the module is taken out.
CliExit RunStation(const CliArguments& args, CZelDevice& device, std::ostream& out, std::ostream& err);
