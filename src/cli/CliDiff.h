#pragma once

#include "CliArguments.h"
#include "CliExitCode.h"

#include <ostream>

// "diff": what differs between two configuration files, device by device and field by field.
// Exits 0 when they are equal, 1 when they differ.
CliExit RunDiff(const CliArguments& args, std::ostream& out, std::ostream& err);
