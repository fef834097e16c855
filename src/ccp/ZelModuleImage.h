#pragma once

#include "ZelConfigBlock.h"
#include "ZelSignalRecord.h"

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

// What a write sends, in the order it goes: the CAN frames and task entries, then the
// configuration block and the signal records. The block's counts tell how many records go; a
// record they count that is not here fails the write at that record. checksum is the module
// checksum the configuration gives, which decides a write whose store acknowledgement was lost.
struct CZelWriteImage {
    CZelConfigBlock block;
    std::vector<CZelSignalRecord> signals;
    bool hasTaskList = true;
    std::vector<ByteImage<6>> frames;
    std::vector<ByteImage<17>> tasks;
    uint16_t checksum = 0;
};
