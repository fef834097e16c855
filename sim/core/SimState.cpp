/*
 * Keeps each module's persisted content in a text file keyed by channel and station. The file
 * starts with a magic line, followed by one line per module of the form "module channel station
 * hex crc". Every array slot is serialized whatever the counts say, so all records have the same
 * length. Reading silently skips malformed lines. Saving rereads the file, replaces one record,
 * writes a temporary file and renames it over the old one.
 */
#include "SimState.h"

#include "CRCTools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

constexpr const char* kMagic = "zelcan-sim-state 1";

// The order here must match FromBytes exactly, since the bytes carry no field markers.
std::vector<uint8_t> ToBytes(const SimPersisted& content)
{
    std::vector<uint8_t> bytes;
    const ZelSimModuleMemory& memory = content.memory;
    auto add = [&bytes](const auto& record) { bytes.insert(bytes.end(), record.begin(), record.end()); };
    add(memory.block);
    for (const auto& signal : memory.signals)
        add(signal);
    for (const auto& frame : memory.frames)
        add(frame);
    for (const auto& task : memory.tasks)
        add(task);
    bytes.push_back(memory.signalCount);
    bytes.push_back(memory.taskCount);
    bytes.push_back(memory.frameCount);
    add(content.service);
    return bytes;
}

// Computed once from default content; a line of any other length is rejected by ReadRecords.
std::size_t RecordSize()
{
    static const std::size_t size = ToBytes(SimPersisted{}).size();
    return size;
}

// Expects exactly RecordSize() bytes, which ReadRecords checks; nothing here checks the bounds.
SimPersisted FromBytes(const std::vector<uint8_t>& bytes)
{
    SimPersisted content;
    ZelSimModuleMemory& memory = content.memory;
    auto next = bytes.begin();
    auto take = [&next](auto& record) {
        std::copy(next, next + static_cast<std::ptrdiff_t>(record.size()), record.begin());
        next += static_cast<std::ptrdiff_t>(record.size());
    };
    take(memory.block);
    for (auto& signal : memory.signals)
        take(signal);
    for (auto& frame : memory.frames)
        take(frame);
    for (auto& task : memory.tasks)
        take(task);
    memory.signalCount = *next++;
    memory.taskCount = *next++;
    memory.frameCount = *next++;
    take(content.service);
    return content;
}

std::string ToHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Only lowercase digits are accepted, matching ToHex; an odd length or any other character fails.
bool FromHex(const std::string& text, std::vector<uint8_t>* bytes)
{
    if (text.size() % 2 != 0)
        return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    bytes->clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes->push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

} // namespace

// The ZELCAN_SIM_STATE variable comes first, then XDG_CACHE_HOME, then HOME/.cache, then the
// system temporary folder.
std::string CSimStateFile::DefaultPath()
{
    if (const char* path = std::getenv("ZELCAN_SIM_STATE"); path != nullptr && *path != '\0')
        return path;
    std::filesystem::path cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg != '\0')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        cache = std::filesystem::path(home) / ".cache";
    else
        cache = std::filesystem::temp_directory_path();
    return (cache / "zelcanconfig" / "sim-module.state").string();
}

// A missing file or a wrong first line yields no records, so a later Save rewrites the file with
// only its own record. When a key appears twice, the later line wins.
std::map<CSimStateFile::Key, std::vector<uint8_t>> CSimStateFile::ReadRecords() const
{
    std::map<Key, std::vector<uint8_t>> records;
    std::ifstream file(m_path);
    std::string line;
    if (!std::getline(file, line) || line != kMagic)
        return records;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string word;
        int channel = -1;
        unsigned station = 0;
        std::string hex;
        unsigned crc = 0;
        // The CRC field is read as hex; the std::hex flag only affects this line's stream.
        if (!(fields >> word >> channel >> station >> hex >> std::hex >> crc) || word != "module")
            continue;
        std::vector<uint8_t> bytes;
        if (!FromHex(hex, &bytes) || bytes.size() != RecordSize() || Crc16Continue(bytes.data(), bytes.size()) != crc)
            continue;
        records[{channel, static_cast<uint16_t>(station)}] = std::move(bytes);
    }
    return records;
}

bool CSimStateFile::Load(int channel, uint16_t station, SimPersisted* content) const
{
    const auto records = ReadRecords();
    const auto found = records.find({channel, station});
    if (found == records.end())
        return false;
    *content = FromBytes(found->second);
    return true;
}

// A failure to create the folder is ignored here and shows up as a write or rename failure. The
// process id in the temporary name keeps processes from writing the same temporary file. The
// rename then replaces the old file in one step.
bool CSimStateFile::Save(int channel, uint16_t station, const SimPersisted& content) const
{
    auto records = ReadRecords();
    records[{channel, station}] = ToBytes(content);
    const std::filesystem::path path(m_path);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    const std::string temporary = m_path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << kMagic << '\n';
        for (const auto& [key, bytes] : records) {
            char crc[8];
            // The CRC covers the raw bytes, not the hex text, matching the check in ReadRecords.
            std::snprintf(crc, sizeof crc, "%04x", Crc16Continue(bytes.data(), bytes.size()));
            file << "module " << key.first << ' ' << key.second << ' ' << ToHex(bytes) << ' ' << crc << '\n';
        }
        file.flush();
        if (!file) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}
