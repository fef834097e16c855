// Builds a configuration-shaped profile of 100 devices with 32 signals each, saves it, loads it
// and reads every key back; prints the times in milliseconds.
#include "PrivateProfile.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// One section per device.
constexpr int kDevices = 100;
constexpr int kSignals = 32;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One key as written and read back; the vector's order is the order of the writes, the reads and
// the replacements.
struct Entry {
    std::string section;
    std::string key;
    std::string value;
};

// Each section holds 10 device keys and 2 keys per signal: 10 + 2 × 32 = 74 keys, so 7,400 keys in
// all.
std::vector<Entry> ConfigurationEntries()
{
    std::vector<Entry> entries;
    for (int device = 1; device <= kDevices; ++device) {
        const std::string section = "DEVICE_" + std::to_string(device);
        const std::pair<const char*, std::string> deviceKeys[] = {
            {"NumSignals", std::to_string(kSignals)}, {"Name", "ZEL-MOD " + std::to_string(device)},
            {"Desc", "Measurement module"},           {"CanChannel", "Kvaser Leaf Light v2 (0)"},
            {"FrameSize", "8"},                       {"GroupSize", "4"},
            {"GroupRepeat", "1"},                     {"DataReduction", "0"},
            {"FrequencyHz", "1000"},                  {"CanBaudrate", "500000"},
        };
        for (const auto& [key, value] : deviceKeys)
            entries.push_back({section, key, value});
        for (int signal = 1; signal <= kSignals; ++signal) {
            const std::string n = std::to_string(signal);
            entries.push_back({section, "SIGNAL_" + n,
                               "Temperature " + n + ", degC, -40.000000, 150.000000, 1, 16, " + n});
            // The last field is signal % 4 * 16: signals 1, 2, 3, 4, 5 give 16, 32, 48, 0, 16.
            entries.push_back({section, "SIGNAL_USER_" + n,
                               "1, Sensor at position " + n + ", " + std::to_string(0x100 + device) + ", "
                                   + std::to_string(signal % 4 * 16)});
        }
    }
    return entries;
}

} // namespace

int main()
{
    const std::vector<Entry> entries = ConfigurationEntries();
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("zelcan-profile-bench-" + std::to_string(::getpid()) + ".cfg"))
                                 .string();

    // The profile starts empty, so this times adding keys that are all new.
    auto start = Clock::now();
    CPrivateProfile built;
    for (const Entry& e : entries)
        built.WriteString(e.section, e.key, e.value);
    const double buildMs = MillisecondsSince(start);

    start = Clock::now();
    // The times are printed even when the save or load fails; the result only changes the exit
    // code.
    const bool saved = built.Save(path);
    const double saveMs = MillisecondsSince(start);

    start = Clock::now();
    CPrivateProfile loaded;
    const bool read = loaded.Load(path);
    const double loadMs = MillisecondsSince(start);

    start = Clock::now();
    std::size_t mismatches = 0;
    for (const Entry& e : entries) {
        // A missing key returns the default "", which never matches, since every value built here
        // is non-empty.
        if (loaded.GetString(e.section, e.key, "", 256) != e.value)
            ++mismatches;
    }
    const double lookupMs = MillisecondsSince(start);

    start = Clock::now();
    // Appending a space changes every value and hits keys that already exist, so this times
    // replacement rather than insertion; the file is not saved again.
    for (const Entry& e : entries)
        loaded.WriteString(e.section, e.key, e.value + " ");
    const double rewriteMs = MillisecondsSince(start);

    // The size is taken from the file Save wrote, before it is removed.
    const auto bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);

    std::printf("profile_bench: %zu keys in %d sections, %ju bytes\n", entries.size(), kDevices,
                static_cast<uintmax_t>(bytes));
    std::printf("  build (write every key)  %8.2f ms\n", buildMs);
    std::printf("  save                     %8.2f ms\n", saveMs);
    std::printf("  load                     %8.2f ms\n", loadMs);
    std::printf("  read every key           %8.2f ms\n", lookupMs);
    std::printf("  replace every key        %8.2f ms\n", rewriteMs);
    std::printf("  saved %s, loaded %s, mismatches %zu\n", saved ? "yes" : "NO", read ? "yes" : "NO", mismatches);
    // Nonzero when the save or the load failed or any key read back differently.
    return saved && read && mismatches == 0 ? 0 : 1;
}
