#pragma once

#include "ZelConfigBlock.h"
#include "ZelSignals.h"

#include <cstdint>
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
