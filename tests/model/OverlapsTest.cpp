/*
 * Checks OverlapText and OverlapQuestion on signals placed by identifier, bit offset, length and
 * on-switch. Each case builds a fresh device. The expected text names every identifier whose
 * switched-on signals share bits, with the signal numbers given as ranges and single numbers. The
 * question is expected to be empty exactly when the text is.
 */
#include "ModelTestSupport.h"
#include "ZelOverlaps.h"

#include <gtest/gtest.h>

namespace {

// Length defaults to 16 bits and the switch to on, so {100, 0} is a word at bit 0 of identifier
// 100.
struct Placed {
    uint32_t canId;
    uint16_t offset;
    uint16_t length = 16;
    uint8_t on = 1;
};

} // namespace

TEST(SignalOverlaps, SharedBitsOnOneIdentifierAreNamed)
{
    // In "sixteen bits from bit 8", signal 2 covers bits 8 to 23 and signal 3 starts at bit 16, so
    // only 2 and 3 overlap.
    const struct {
        const char* what;
        std::vector<Placed> signals;
        std::string text;
    } cases[] = {
        {"one word each", {{100, 0}, {100, 16}, {100, 32}, {100, 48}, {101, 0}}, ""},
        {"same place", {{100, 0}, {100, 0}}, "Overlapping signals: CAN-ID 100 (channels 1-2)"},
        {"sixteen bits from bit 8", {{100, 0, 8}, {100, 8}, {100, 16}}, "Overlapping signals: CAN-ID 100 (channels 2-3)"},
        {"adjacent bytes", {{100, 0, 8}, {100, 8, 8}}, ""},
        {"same offset, other identifier", {{100, 0}, {200, 0}}, ""},
        {"a switched-off signal is not sent", {{100, 0}, {100, 0, 16, 0}}, ""},
        {"several identifiers",
         {{100, 0}, {100, 0}, {100, 0}, {100, 16}, {101, 0}, {101, 8, 8}, {100, 16}},
         "Overlapping signals: CAN-ID 100 (channels 1-4, 7), CAN-ID 101 (channels 5-6)"},
    };
    for (const auto& c : cases) {
        CModelTestEnvironment environment;
        CZelDevice device(1, CZelDevice::kUserKind);
        for (const Placed& p : c.signals)
            AddSignal(device, p.canId, p.offset, p.length).SetOn(p.on);
        EXPECT_EQ(c.text, OverlapText(device.Signals())) << c.what;
        EXPECT_EQ(c.text.empty(), OverlapQuestion(device.Signals()).empty()) << c.what;
    }
}
