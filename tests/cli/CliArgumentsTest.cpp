/*
 * Feeds every rule case of the CRO, DTO and station-address fields to the command-line parser.
 * Accepted texts must give the same value as CheckWhole, and refused ones must put the rule's
 * refusal into the option's error message.
 */
#include "CliArguments.h"
#include "RuleCases.h"

#include "gtest/gtest.h"

namespace {

// The command line's CCP options take exactly what the device grid and the file take.
TEST(CliArguments, CcpOptionsFollowTheValueRules)
{
    const struct {
        const char* option;
        ZelField field;
        const char* what;
        // A pointer to member lets one loop read whichever parsed field the option fills.
        std::optional<uint32_t> CliArguments::*value;
    } options[] = {
        {"--cro", ZelField::CroId, "CAN identifier", &CliArguments::croId},
        {"--dto", ZelField::DtoId, "CAN identifier", &CliArguments::dtoId},
    };
    for (const auto& option : options) {
        for (const RuleCase& c : RuleCasesOf(option.field)) {
            CliArguments parsed;
            const std::string error = ParseArguments({"identify", "rig.cfg", "--device", "1", option.option, c.text}, parsed);
            if (c.refusal.empty()) {
                EXPECT_EQ(error, "") << option.option << " " << c.text;
                // The option must yield exactly the value the shared field check derives from the
                // same text.
                EXPECT_EQ(parsed.*option.value, CheckWhole(option.field, c.text).value) << c.text;
            } else {
                EXPECT_EQ(error, std::string("invalid ") + option.what + " <" + c.text + "> for " + option.option + ": " +
                                     c.refusal);
            }
        }
    }
    for (const RuleCase& c : RuleCasesOf(ZelField::StationAddress)) {
        CliArguments parsed;
        const std::string error = ParseArguments({"identify", "rig.cfg", "--device", "1", "--address", c.text}, parsed);
        // For addresses, an accepted case is judged by its value alone.
        if (c.refusal.empty())
            EXPECT_EQ(parsed.stationAddress, CheckWhole(ZelField::StationAddress, c.text).value) << c.text;
        else
            EXPECT_EQ(error, "invalid station address <" + c.text + "> for --address: " + c.refusal);
    }
}

} // namespace
