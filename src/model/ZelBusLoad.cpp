/*
 * Turns a device's sampling settings into a bus load and frame frequency, and converts the data
 * reduction setting to and from the texts offered for it. ComputeBusLoad treats a reduction of 0
 * like 1. The text functions show 0 and 1 both as "No Reduction", and parsing that text gives 0.
 */
#include "ZelBusLoad.h"

#include "ZelText.h"

BusLoadFigures ComputeBusLoad(const BusLoadInputs& inputs)
{
    BusLoadFigures figures;
    const double reduction = inputs.dataReduction == 0 ? 1.0 : inputs.dataReduction;
    // Bits sent per cycle after the reduction. For example, 400 bits with group repeat 2 and
    // reduction 4 give 400 * 2 / 4 = 200.
    const double cycleBits = static_cast<double>(inputs.bitsPerCycle) * inputs.groupRepeat / reduction;
    figures.frameFrequency = static_cast<double>(inputs.frequencyHz) * inputs.groupRepeat / reduction;
    // A zero bit rate would divide by zero, so the load stays 0 and is marked unknown. The frame
    // frequency above is still set.
    if (inputs.canBaudrate == 0) {
        figures.busLoadKnown = false;
        return figures;
    }
    // The result is a percentage of the bit rate. For example, 1570 Hz times 200 bits is 314000
    // bit/s, which at 500000 baud is 62.8 %.
    figures.busLoad = static_cast<double>(inputs.frequencyHz) * cycleBits / inputs.canBaudrate * 100.0;
    return figures;
}

std::string DataReductionText(uint16_t dataReduction)
{
    return dataReduction <= 1 ? "No Reduction" : "Send 1 of " + std::to_string(dataReduction);
}

std::string DataReductionChoices()
{
    std::string choices = "No Reduction\n";
    for (uint16_t n = 2; n <= 10; ++n)
        choices += DataReductionText(n) + "\n";
    return choices;
}

bool ParseDataReductionText(std::string_view text, uint16_t& dataReduction)
{
    if (text == "No Reduction") {
        dataReduction = 0;
        return true;
    }
    // Scanned like "Send 1 of %d": a blank of the pattern takes any run of white space,
    // and the number needs a digit after its optional sign.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    constexpr std::string_view kPattern = "Send 1 of ";
    std::size_t pos = 0;
    for (const char c : kPattern) {
        if (c == ' ') {
            while (pos < text.size() && isSpace(text[pos]))
                ++pos;
        } else if (pos < text.size() && text[pos] == c) {
            ++pos;
        } else {
            return false;
        }
    }
    // The sign is skipped only to find the first digit. ParseLeadingInt is still handed the text
    // from the sign on.
    const std::size_t digit = pos < text.size() && (text[pos] == '-' || text[pos] == '+') ? pos + 1 : pos;
    if (digit >= text.size() || text[digit] < '0' || text[digit] > '9')
        return false;
    dataReduction = static_cast<uint16_t>(ParseLeadingInt(text.substr(pos)));
    return true;
}
