#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct BusLoadInputs {
    int32_t frequencyHz = 0;
    uint16_t groupRepeat = 0;
    uint16_t dataReduction = 0;
    uint32_t canBaudrate = 0;
    uint32_t bitsPerCycle = 0;
};

struct BusLoadFigures {
    double busLoad = 0.0;        // percent
    double frameFrequency = 0.0; // Hz
    // False when the bit rate is 0: the bus load cannot be known and is given as 0.
    bool busLoadKnown = true;
};

BusLoadFigures ComputeBusLoad(const BusLoadInputs& inputs);

// "No Reduction" for 0 and 1, "Send 1 of %d" otherwise.
std::string DataReductionText(uint16_t dataReduction);
// "No Reduction" and "Send 1 of 2" .. "Send 1 of 10", each followed by "\n".
std::string DataReductionChoices();
// 0 for "No Reduction", the number of a "Send 1 of %d" text; false when the text holds neither.
bool ParseDataReductionText(std::string_view text, uint16_t& dataReduction);
