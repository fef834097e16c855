/*
 * Finds switched-on signals whose bit ranges on the same CAN identifier intersect, and words them
 * for the user. FindOverlaps groups each signal's half-open span by identifier, and Overlapping
 * checks every pair within a group. OverlapText joins the numbers of each group into runs, and
 * OverlapQuestion adds the question Write asks.
 */
#include "ZelOverlaps.h"

#include "ZelSignals.h"

#include <map>

namespace {

struct BitSpan {
    uint32_t number;
    uint32_t first;
    uint32_t end; // one past the last bit
};

// Spans are half-open: bits 0-8 and 8-16 touch without sharing, while 0-8 and 7-15 share bit 7.
bool Share(const BitSpan& a, const BitSpan& b)
{
    return a.first < b.end && b.first < a.end;
}

// Compares every pair, so the work grows with the square of the group size. Each span is listed at
// most once, in the order the spans were gathered, which is ascending signal number.
std::vector<uint32_t> Overlapping(const std::vector<BitSpan>& spans)
{
    std::vector<uint32_t> numbers;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        for (std::size_t j = 0; j < spans.size(); ++j) {
            if (i != j && Share(spans[i], spans[j])) {
                numbers.push_back(spans[i].number);
                break;
            }
        }
    }
    return numbers;
}

// "1-4, 9": runs of consecutive numbers joined.
std::string Runs(const std::vector<uint32_t>& numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i + 1;
        while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1)
            ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]);
        if (j - i > 1)
            text += "-" + std::to_string(numbers[j - 1]);
        i = j;
    }
    return text;
}

} // namespace

std::vector<SignalOverlap> FindOverlaps(const CZelSignals& signals)
{
    std::map<uint32_t, std::vector<BitSpan>> byIdentifier;
    for (uint32_t n = 1; n <= signals.Count(); ++n) {
        const CZelSignal& signal = *signals.GetAt(n);
        // Offset 10 with length 6 gives the span 10 to 16, which covers bits 10 to 15.
        const uint32_t first = signal.CanOffset();
        if (signal.On() != 0)
            byIdentifier[signal.CanId()].push_back({n, first, first + signal.DataLength()});
    }
    std::vector<SignalOverlap> overlaps;
    for (const auto& [canId, spans] : byIdentifier) {
        if (std::vector<uint32_t> numbers = Overlapping(spans); !numbers.empty())
            overlaps.push_back({canId, std::move(numbers)});
    }
    return overlaps;
}

std::string OverlapText(const CZelSignals& signals)
{
    std::string text;
    for (const SignalOverlap& overlap : FindOverlaps(signals))
        text += (text.empty() ? "Overlapping signals: " : ", ") + std::string("CAN-ID ") + std::to_string(overlap.canId)
                + " (channels " + Runs(overlap.signalNumbers) + ")";
    return text;
}

std::string OverlapQuestion(const CZelSignals& signals)
{
    const std::string overlaps = OverlapText(signals);
    return overlaps.empty() ? overlaps : overlaps + "\nTheir values cannot be decoded. Continue Writing ?";
}
