#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// "--expect NAME=LOW..HIGH": every value of the signal must lie within the range.
struct CliExpect {
    std::string name;
    double low = 0.0;
    double high = 0.0;
};

// The command line of one run, checked against what the chosen command accepts.
struct CliArguments {
    std::string command;
    std::string configPath;
    uint32_t device = 0; // 1-based as in the device tree; 0 when not given
    std::string channel; // overrides the device's CanChannel for this run when not empty
    // Override the configuration's CCP station address and identifiers for this run when set.
    std::optional<uint16_t> stationAddress;
    std::optional<uint32_t> croId;
    std::optional<uint32_t> dtoId;
    std::string output;
    bool json = false;
    bool yes = false;
    bool help = false;
    double seconds = 0.0; // monitor: how long; 0 runs until interrupted
    std::string csv;      // monitor: record into this file when not empty
    // monitor: record every frame in the can-utils log format; station: the station log
    std::string log;
    bool check = false;
    std::vector<CliExpect> expects;
    uint32_t count = 0;         // station: end after this many modules; 0 runs until interrupted
    bool force = false;         // station: write even a module that holds the configuration
    std::string otherConfigPath; // diff: the configuration compared with configPath
};

// Parses the arguments after the program name. Returns an empty text when they are usable,
// else the usage error to show.
std::string ParseArguments(const std::vector<std::string>& args, CliArguments& parsed);
