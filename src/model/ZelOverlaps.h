#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZelSignals;

// Switched-on signals that share bits of one CAN frame: the module writes one value over the
// other, so neither decodes.
struct SignalOverlap {
    uint32_t canId = 0;
    // Numbers (from 1) of the signals on that identifier that share bits with another, ascending.
    std::vector<uint32_t> signalNumbers;
};

// The overlaps, by ascending identifier; empty when every signal has its bits alone.
std::vector<SignalOverlap> FindOverlaps(const CZelSignals& signals);
// "Overlapping signals: CAN-ID 100 (channels 1-4, 9)"; empty when there are none.
std::string OverlapText(const CZelSignals& signals);
// What Write asks before it writes overlapping signals; empty when there are none.
std::string OverlapQuestion(const CZelSignals& signals);
