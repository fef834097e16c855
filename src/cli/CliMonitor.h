#pragma once

#include "CliArguments.h"
#include "CliExitCode.h"

#include <ostream>

class CZelDevice;

// "monitor": watches the live values of one device on its channel (no CCP session), prints
// per switched-on signal the frames received, last, minimum and maximum, optionally records
// them into a CSV file and checks them.
CliExit RunMonitor(const CliArguments& args, CZelDevice& device, std::ostream& out, std::ostream& err);
