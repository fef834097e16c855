/*
 * Runs the command-line program with --json and checks that identify, write, read and monitor each
 * print one JSON document on standard output. The keys and values are checked against the
 * fixture's configuration and against each other across runs. Each test gets a fresh
 * CliProcessTest folder with its own simulated module state. Within one test, a later command sees
 * the module as the earlier command left it, so a write followed by a read observes the written
 * parameters.
 */
#include "CliProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Parses all of standard output as a single JSON document, so any stray text before or after the
// object makes fromJson fail and the EXPECT reports the output. On a parse error the test goes on
// with an empty object, so the later lookups fail instead of crashing.
QJsonObject JsonOf(const CliResult& result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out;
    return document.object();
}

using CliJsonTest = CliProcessTest;

// The single commands name the same facts with the station log's names, and standard output
// holds nothing but the document.
TEST_F(CliJsonTest, IdentifyWriteAndReadTellTheModuleWithTheStationLogsNames)
{
    // Common tail of the arguments; each command is put in front, for example identify, then the
    // configuration path, --device 1 and --json.
    const std::vector<std::string> device = {config, "--device", "1", "--json"};
    auto run = [&](const char* command) {
        std::vector<std::string> args = {command};
        args.insert(args.end(), device.begin(), device.end());
        return Run(args);
    };
    const CliResult before = run("identify");
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const QJsonObject identified = JsonOf(before);
    for (const char* name : {"config", "channel", "device", "configuration_checksum", "module_checksum", "serial",
                             "firmware", "hardware", "device_type"})
        EXPECT_TRUE(identified.contains(name)) << name << "\n" << before.out;
    EXPECT_EQ(identified.value("serial").toInteger(), 999);
    EXPECT_EQ(identified.value("firmware").toString(), "1.3");
    EXPECT_EQ(identified.value("device_type").toString(), "K3P");
    // The device name keeps the quote and backslash exactly as the configuration's Name line
    // writes them.
    EXPECT_EQ(identified.value("device").toObject(), (QJsonObject{{"number", 1}, {"name", "Rig \"A\\1\""}}));
    EXPECT_EQ(identified.value("channel").toString(), "Kvaser_Virtual_1_1");
    // Before any write the module's parameters differ from the file, so identify reports false;
    // the read after the write must report true.
    EXPECT_EQ(identified.value("parameters_equal"), QJsonValue(false));

    const CliResult write = run("write");
    const QJsonObject written = JsonOf(write);
    EXPECT_EQ(written.value("result").toString(), "written") << write.out;
    EXPECT_EQ(written.value("error").toString(), "");
    EXPECT_EQ(written.value("failed_step").toString(), "");
    // QJsonValue() is null, and a missing key would be undefined, so this requires the key to be
    // present and null when no CCP step failed.
    EXPECT_EQ(written.value("ccp_return_code"), QJsonValue());
    EXPECT_EQ(written.value("reply_lost"), QJsonValue(false));
    // The write carries the module checksum from what identify saw before to the configuration
    // checksum that identify computed from the file.
    EXPECT_EQ(written.value("module_checksum_before"), identified.value("module_checksum"));
    EXPECT_EQ(written.value("module_checksum_after"), identified.value("configuration_checksum"));
    EXPECT_GT(written.value("seconds").toDouble(), 0.0);

    const CliResult read = run("read");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    const QJsonObject readJson = JsonOf(read);
    EXPECT_EQ(readJson.value("parameters_equal"), QJsonValue(true));
    // Without --output, read saves into the configuration file it was given.
    EXPECT_EQ(readJson.value("saved_to").toString().toStdString(), config);
}

// A write that is answered No and a write that fails before touching the module must each still
// print exactly one parseable document, with distinct exit codes.
TEST_F(CliJsonTest, AFailedOrDeclinedWriteIsStillOneDocument)
{
    // A frame frequency of 100000 Hz pushes the bus load above 100%, so without --yes the write is
    // declined with exit 6.
    WriteFile(Path("busy.cfg"), Configuration("Kvaser_Virtual_1_1", "busy", "100000"));
    const CliResult declined = Run({"write", Path("busy.cfg"), "--device", "1", "--json"});
    EXPECT_EQ(declined.exitCode, 6);
    EXPECT_EQ(JsonOf(declined).value("result").toString(), "declined");

    std::string twelveBits = Configuration("Kvaser_Virtual_1_1");
    // Replaces the 11 characters of signal 2's "1, 16, 1, 1" so its data length is 12 bits. The
    // task list cannot be built from that, so the write fails with exit 5 and no after-checksum.
    twelveBits.replace(twelveBits.find("1, 16, 1, 1"), 11, "1, 12, 1, 1");
    WriteFile(Path("twelve.cfg"), twelveBits);
    const CliResult failed = Run({"write", Path("twelve.cfg"), "--device", "1", "--json"});
    EXPECT_EQ(failed.exitCode, 5);
    const QJsonObject json = JsonOf(failed);
    EXPECT_EQ(json.value("result").toString(), "failed");
    EXPECT_NE(json.value("error").toString().toStdString().find("Task list cannot be built"), std::string::npos);
    EXPECT_EQ(json.value("module_checksum_after"), QJsonValue());
}

TEST_F(CliJsonTest, MonitorGivesItsSummaryAndCheckAsOneDocument)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    const CliResult result =
        Run({"monitor", config, "--device", "1", "--seconds", "1", "--json", "--expect", "T=200..300"});
    // The expected range 200..300 is not met by the received temperatures, so the check fails with
    // exit 1 while the summary is still complete.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const QJsonObject json = JsonOf(result);
    // The three switched-on signals in configuration order U1, U2, T; index 2 is T, whose unit is
    // degC.
    const QJsonArray signalList = json.value("signals").toArray();
    ASSERT_EQ(signalList.size(), 3) << result.out;
    for (const QJsonValue& signal : signalList)
        EXPECT_GT(signal.toObject().value("frames").toInteger(), 0) << result.out;
    EXPECT_EQ(signalList[2].toObject().value("unit").toString(), "degC");
    const QJsonObject check = json.value("check").toObject();
    EXPECT_EQ(check.value("ok"), QJsonValue(false));
    const QJsonArray failures = check.value("failures").toArray();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_NE(failures[0].toString().toStdString().find(" outside 200..300"), std::string::npos);
}

} // namespace
