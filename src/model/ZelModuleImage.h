#pragma once

#include "ZelConfigBlock.h"
#include "ZelSignals.h"

#include <cstdint>
#include <string>
#include <vector>

// A module's configuration as it came over CCP, every record verified: the configuration block
// exactly as the module sent it (its transfer fields not yet cleared) and signal records 1..n;
// when asked for, the module's checksums of its CAN frames and task entries as well.
// Reads land here first, so a device changes only with a complete read, and a compare never
// touches the device at all.
struct CZelModuleImage {
    CZelConfigBlock block;
    std::vector<CZelSignalRecord> signals;
    bool taskListRead = false;
    std::vector<uint16_t> frameChecksums;
    std::vector<uint16_t> taskChecksums;
};

// The first value of a module's configuration that no configuration may hold ("FrameSize 0 below
// 1"), empty when every value may be taken: a module that was never configured holds zeros, and a
// read that took them over would be saved into a file that no load accepts.
std::string ModuleValueRefusal(const CZelModuleImage& module);
