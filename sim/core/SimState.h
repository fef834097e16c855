#pragma once

#include "SimModule.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The file in which the simulated modules keep what they stored, one record per module
// (channel and station address), each with its own CRC so a damaged record is ignored.
class CSimStateFile {
public:
    explicit CSimStateFile(std::string path) : m_path(std::move(path)) {}

    // ZELCAN_SIM_STATE, else zelcanconfig/sim-module.state in the user's cache folder.
    static std::string DefaultPath();

    const std::string& Path() const { return m_path; }
    // False when the file holds no intact record for that module.
    bool Load(int channel, uint16_t station, SimPersisted* content) const;
    // Replaces the module's record; the file is replaced as a whole (temporary file, then rename).
    bool Save(int channel, uint16_t station, const SimPersisted& content) const;

private:
    using Key = std::pair<int, uint16_t>;
    std::map<Key, std::vector<uint8_t>> ReadRecords() const;

    std::string m_path;
};
