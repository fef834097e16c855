#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZelDevice;
struct CZelModuleImage;

// One field in which the configuration and the module differ, with both values as a user reads them.
struct ZelDifference {
    uint32_t signal = 0; // 0 for the configuration block, else the signal number
    std::string where;
    std::string field;
    std::string configuration;
    std::string module;
    bool inTaskList = false; // a CAN frame or task entry (signal is then 0)
};

// Field by field over every byte the two checksums cover. When those agree and the image holds the
// module's checksums of its CAN frames and task entries, one entry per frame or task entry whose
// checksum differs from what a write of the configuration sends. Without those the list is empty
// exactly when the configuration checksum equals the module's. The module's signals are those its image holds; a signal on one side only
// is one entry, not one per field.
std::vector<ZelDifference> CompareConfiguration(const CZelDevice& device, const CZelModuleImage& module);

// "3 differences in 2 signals", "1 difference in the configuration block, 7 in 5 signals",
// "2 differences in the task list", "No differences".
std::string DifferenceSummary(const std::vector<ZelDifference>& differences);
