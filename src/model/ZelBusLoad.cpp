#include "ZelBusLoad.h"

#include "ZelText.h"

BusLoadFigures ComputeBusLoad(const BusLoadInputs& inputs)
{
    BusLoadFigures figures;
    const double reduction = inputs.dataReduction == 0 ? 1.0 : inputs.dataReduction;
    const double cycleBits = static_cast<double>(inputs.bitsPerCycle) * inputs.groupRepeat / reduction;
    figures.frameFrequency = static_cast<double>(inputs.frequencyHz) * inputs.groupRepeat / reduction;
    if (inputs.canBaudrate == 0) {
        figures.busLoadKnown = false;
        return figures;
    }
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
    constexpr std::string_view kPrefix = "Send 1 of ";
    if (!text.starts_with(kPrefix))
        return false;
    const std::string_view number = text.substr(kPrefix.size());
    const std::size_t digits = number.find_first_not_of(" \t");
    if (digits == std::string_view::npos)
        return false;
    const char c = number[digits];
    if (!(c >= '0' && c <= '9') && c != '-' && c != '+')
        return false;
    dataReduction = static_cast<uint16_t>(ParseLeadingInt(number));
    return true;
}
