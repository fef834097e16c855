/*
 * Runs the command-line diff as a separate process on the fixture configuration and edited copies
 * of it. It checks the text table, the JSON report and the exit codes: 0 for equal files, 1 when
 * something differs, 2 for bad arguments and 3 for an unreadable file. Edited changes only the
 * first match of a text; when the text is absent, it records a failure but still returns the text
 * unchanged so the test can go on.
 */
#include "CliProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A copy of the configuration with one text replaced.
std::string Edited(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

using CliDiffTest = CliProcessTest;

TEST_F(CliDiffTest, ListsExactlyTheBlockAndSignalFieldsThatDiffer)
{
    const std::string other = Path("other.cfg");
    // Two edits in device 1, one block field and the unit of signal 3, which must be the only two
    // rows reported.
    WriteFile(other, Edited(Edited(Configuration("Kvaser_Virtual_1_1"), "GroupRepeat=1", "GroupRepeat=2"),
                            "SIGNAL_3=T, degC,", "SIGNAL_3=T, K,"));
    const CliResult text = Run({"diff", config, other});
    EXPECT_EQ(text.exitCode, 1) << text.err;
    // Each device gets its own section; device 2 is untouched and says so, yet the exit code is 1
    // because device 1 differs.
    EXPECT_EQ(text.out, "Device 1: Rig \"A\\1\"\n"
                        "Where                Field        rig.cfg  other.cfg\n"
                        "Configuration block  GroupRepeat  1        2\n"
                        "Signal 3             Unit         degC     K\n"
                        "1 difference in the configuration block, 1 in 1 signal\n"
                        "Device 2: Spare\n"
                        "No differences\n");

    // --device 1 limits the report, so the JSON lists one device.
    const CliResult json = Run({"diff", config, other, "--device", "1", "--json"});
    EXPECT_EQ(json.exitCode, 1) << json.err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(root.value("equal"), QJsonValue(false)) << json.out;
    const QJsonArray devices = root.value("devices").toArray();
    ASSERT_EQ(devices.size(), 1) << json.out;
    const QJsonArray differences = devices[0].toObject().value("differences").toArray();
    ASSERT_EQ(differences.size(), 2) << json.out;
    // Signal 0 marks a configuration block row; a signal row carries the number shown in its
    // label.
    EXPECT_EQ(differences[0].toObject(), (QJsonObject{{"signal", 0},
                                                      {"where", "Configuration block"},
                                                      {"field", "GroupRepeat"},
                                                      {"a", "1"},
                                                      {"b", "2"}}));
    EXPECT_EQ(differences[1].toObject(),
              (QJsonObject{{"signal", 3}, {"where", "Signal 3"}, {"field", "Unit"}, {"a", "degC"}, {"b", "K"}}));
}

// What lives only in the file counts too: the CCP keys, the device's own settings, a device
// on one side only.
TEST_F(CliDiffTest, ComparesTheFileOnlySettingsAndTellsEqualFiles)
{
    const std::string base = Configuration("Kvaser_Virtual_1_1");
    // Cutting everything from [DEVICE_2] on and setting NumDevices=1 gives a file that holds
    // device 1 only.
    const std::string oneDevice =
        Edited(base.substr(0, base.find("[DEVICE_2]")), "NumDevices=2", "NumDevices=1");
    // CROId lives in [SYSTEM], so it is reported in a CCP settings section even when --device 2
    // narrows the device output.
    const struct {
        std::string content;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    } cases[] = {
        {base, {}, 0, "Device 1: Rig \"A\\1\"\nNo differences\nDevice 2: Spare\nNo differences\n"},
        {Edited(base, "CROId=1639", "CROId=1640"), {"--device", "2"}, 1,
         "CCP settings:\nWhere     Field  rig.cfg  other.cfg\n[SYSTEM]  CROId  1639     1640\n1 key differs\n"
         "Device 2: Spare\nNo differences\n"},
        {Edited(base, "CanChannel=Kvaser_Virtual_1_2", "CanChannel=SocketCAN_can0"), {"--device", "2"}, 1,
         "Device 2: Spare\nWhere   Field       rig.cfg             other.cfg\n"
         "Device  CanChannel  Kvaser_Virtual_1_2  SocketCAN_can0\n1 device setting differs\n"},
        {oneDevice, {}, 1,
         "Device 1: Rig \"A\\1\"\nNo differences\nDevice 2: Spare\nWhere   Field   rig.cfg  other.cfg\n"
         "Device  Device  Spare    missing\nThe device is in one file only\n"},
    };
    // The same other.cfg path is rewritten for each case, so each run sees only that case's
    // content.
    for (const auto& c : cases) {
        WriteFile(Path("other.cfg"), c.content);
        std::vector<std::string> args = {"diff", config, Path("other.cfg")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Run(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

TEST_F(CliDiffTest, RefusesMissingFilesAndDevices)
{
    // Usage errors exit 2 and a missing file exits 3; a third path to diff, or a second one to
    // show, counts as an unexpected argument.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"diff", config}, 2, "missing second configuration file for diff"},
        {{"diff", config, Path("missing.cfg")}, 3, "Configuration file <" + Path("missing.cfg") + "> Not Found!"},
        {{"diff", config, config, "--device", "3"}, 2, "Device 3 not found: a configuration holds 2 device(s)"},
        {{"diff", config, config, config}, 2, "unexpected argument <" + config + ">"},
        {{"show", config, config}, 2, "unexpected argument <" + config + ">"},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        // The message need only appear somewhere in stderr, not make up all of it.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

} // namespace
