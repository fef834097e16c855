/*
 * Drives the command-line program end to end as a separate process in the fixture's throwaway
 * folder. The runs go over simulated Kvaser, Vector and SocketCAN back ends, and the test checks
 * the exit codes, standard output and error, and the written files. Where a result is derived, it
 * is compared with what the library computes in this process from the same file: tasks, bus load,
 * the DBC export and the loaded signals. Many tests first run write so that identify, read,
 * compare or monitor find the module holding the configuration. SocketCAN tests keep a simulated
 * bus process alive under the net folder for as long as the interface should exist.
 */
#include "CliProcess.h"
#include "CcpSettings.h"
#include "PythonCanReader.h"
#include "SimBusProcess.h"
#include "SimLibrary.h"
#include "TestPlatform.h"
#include "ZelDevices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>
#include <sstream>

namespace {

TEST_F(CliProcessTest, ChannelsListsEveryChannelOfBothDrivers)
{
    // Each line holds the channel name, the hardware name, two numbers and a serial,
    // tab-separated. No SocketCAN line appears because no bus process serves the net folder in
    // this test.
    const CliResult result = Run({"channels"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Kvaser_Virtual_1_1\tVirtual\t0\t0\t12345\n"
                          "Kvaser_Virtual_1_2\tVirtual\t0\t1\t12345\n"
                          "Vector_CANCASEXL_1_1\tCANCASEXL\t0\t0\t40001\n"
                          "Vector_CANCASEXL_1_2\tCANCASEXL\t0\t1\t40001\n");
}

TEST_F(CliProcessTest, ShowJsonGivesTheDerivedFramesAndTasksOfTheLibrary)
{
    const CliResult result = Run({"show", config, "--device", "1", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out;
    // show wraps the selected devices in a "devices" array; --device 1 leaves exactly one entry.
    const QJsonArray shown = document.object()["devices"].toArray();
    ASSERT_EQ(shown.size(), 1);
    const QJsonObject json = shown[0].toObject();
    EXPECT_EQ(json["name"].toString().toStdString(), "Rig \"A\\1\"");

    const QJsonArray frames = json["frames"].toArray();
    ASSERT_EQ(frames.size(), 2);
    // Frame 0x120 carries U1 at bit 0 and U2 at bit 16, 16 bits each, so it has 4 data bytes.
    EXPECT_EQ(frames[0].toObject()["canId"].toInt(), 0x120);
    EXPECT_EQ(frames[0].toObject()["dlc"].toInt(), 4);
    // Frame 0x121 holds only T, 16 bits at bit 0, so its picture marks the two lowest of eight
    // bytes, with the MSB on the left.
    EXPECT_EQ(frames[1].toObject()["picture"].toString().toStdString(),
              "MSB - 00000000 00000000 00000000 00000000 00000000 00000000 11111111 11111111 - LSB");

    // The same file loaded by the library in this process is the reference, so the task fields are
    // compared with the library's values rather than with fixed numbers.
    const CZelDevice& device = Loaded(config);
    const CZelTaskList& tasks = *device.TaskList();
    const QJsonArray entries = json["tasks"].toArray();
    ASSERT_EQ(static_cast<uint32_t>(entries.size()), tasks.EntryCount());
    ASSERT_EQ(entries.size(), 3);
    // Task entries are numbered from 1 in the library and from 0 in the JSON array, hence k - 1.
    for (uint32_t k = 1; k <= tasks.EntryCount(); ++k) {
        const CZelTask& task = *tasks.GetEntry(k);
        const QJsonObject entry = entries[k - 1].toObject();
        // Each getter's value is widened to long so that one loop can compare all nine fields
        // through toInteger.
        const std::pair<const char*, long> fields[] = {
            {"mode", task.Mode()},           {"canIndex", task.CanIndex()},   {"dataBytes", task.DataBytes()},
            {"address", task.Address()},     {"address2", task.Address2()},   {"wordIndex", task.WordIndex()},
            {"canId", task.CanId()},         {"canOffset", task.CanOffset()}, {"canTransmit", task.CanTransmit()}};
        for (const auto& [name, value] : fields)
            EXPECT_EQ(entry[name].toInteger(), value) << "task " << k << " " << name;
    }
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the printed and reparsed doubles
    // only need to round-trip closely.
    EXPECT_DOUBLE_EQ(json["busLoad"].toDouble(), device.BusLoad());
    EXPECT_DOUBLE_EQ(json["frameFrequency"].toDouble(), device.FrameFrequency());
}

TEST_F(CliProcessTest, DbcIsTheLibrarysExport)
{
    // The DBC written by the program must match the library's own export byte for byte.
    const CliResult result = Run({"dbc", config, "--device", "1", "--output", Path("cli.dbc")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Station() is the CCP address that the loaded configuration holds, which the library's export
    // needs as the module's address.
    ASSERT_EQ(Loaded(config).ExportDbc(Path("library.dbc"), Station()), 0);
    EXPECT_EQ(ReadFile(Path("cli.dbc")), ReadFile(Path("library.dbc")));
    // 288 is the decimal CAN-ID of frame 0x120, so the export holds a message for it.
    EXPECT_NE(ReadFile(Path("cli.dbc")).find("BO_ 288 "), std::string::npos);
}

// An output that is no regular file is written into (a FIFO) or refused with its cause, never
// replaced by a file.
TEST_F(CliProcessTest, AnOutputThatIsNoFileIsWrittenIntoOrRefusedNeverReplaced)
{
    const std::string fifo = Path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // ReadFile blocks in open until a writer opens the FIFO, then reads until the program closes
    // it, so the thread must be joined only after Run.
    std::thread reader([&] { received = ReadFile(fifo); });
    // The reader opens the FIFO first, so the program finds a reader there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const CliResult piped = Run({"dbc", config, "--device", "1", "--output", fifo});
    reader.join();
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    ASSERT_EQ(Loaded(config).ExportDbc(Path("library.dbc"), Station()), 0);
    EXPECT_EQ(received, ReadFile(Path("library.dbc")));
    // After the run the path is still a FIFO, so the program wrote into it instead of replacing it
    // with a regular file.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    std::filesystem::create_directories(Path("folder"));
    // Each target must be refused with exit 3 and this cause on standard error. The FIFO is
    // refused now because no reader holds it open.
    const struct {
        std::string path;
        std::string cause;
    } refused[] = {
        {Path("folder"), "it is a folder"},
        {"/dev/null", "it is a device node or socket, not a file"},
        {Path("missing/x.dbc"), "No such file or directory"},
        {fifo, "it is a FIFO that no program reads"},
    };
    for (const auto& test : refused) {
        const CliResult result = Run({"dbc", config, "--device", "1", "--output", test.path});
        EXPECT_EQ(result.exitCode, 3) << test.path;
        EXPECT_EQ(result.err, "Error writing the CAN DBC file <" + test.path + ">: " + test.cause + "\n");
    }
    // The refused targets are still what they were; the program replaced neither the folder nor
    // the device node.
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // What read reads is saved the same way.
    const CliResult read = Run({"read", config, "--device", "1", "--output", Path("folder")});
    // read saves through the same output checks, so a folder as --output is refused with exit 3 as
    // well.
    EXPECT_EQ(read.exitCode, 3) << read.err;
    EXPECT_NE(read.err.find("The file cannot be written: it is a folder"), std::string::npos) << read.err;
}

// A FIFO at the settings lock would block every command in open(); it is named and moved aside.
TEST_F(CliProcessTest, AFifoAtTheSettingsLockIsToldAndMovedAside)
{
    // The settings lock sits beside the settings file in the fixture's XDG_CONFIG_HOME, so
    // creating a FIFO there affects only this test's program.
    const std::string lock = Path("home/.config/KALVOR/ZelCanConfig.conf.lock");
    std::filesystem::create_directories(Path("home/.config/KALVOR"));
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    const CliResult result = Run({"dbc", config, "--device", "1", "--output", Path("cli.dbc")});
    // The command still succeeds once the lock has been moved aside.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // rfind from position 0 checks that standard error starts with the notice; the name after
    // ".moved-" is not fixed, so only this prefix is compared.
    EXPECT_EQ(result.err.rfind("The settings lock <" + lock + "> is a FIFO, not a file: moved aside to <" + lock
                                   + ".moved-",
                               0),
              0u)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(CliProcessTest, WriteThenIdentifyReportsParameterOkAndLogsToTheUserFolder)
{
    std::filesystem::create_directories(folder / "home/.config/KALVOR");
    std::filesystem::create_directories(folder / "user");
    // The settings file sets UserPath, which sends the program's log to the test's user folder.
    WriteFile(folder / "home/.config/KALVOR/ZelCanConfig.conf", "[Settings]\nUserPath=" + Path("user") + "\n");

    // Before the write the module's parameters differ from the file.
    EXPECT_NE(Run({"identify", config, "--device", "1"}).out.find("Parameters are Different\n"), std::string::npos);
    const CliResult written = Run({"write", config, "--device", "1"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "Connection OK\nDaten Writing OK\n");

    const CliResult identified = Run({"identify", config, "--device", "1"});
    EXPECT_EQ(identified.exitCode, 0) << identified.err;
    EXPECT_NE(identified.out.find("Connection OK\n"), std::string::npos);
    EXPECT_NE(identified.out.find("\nParameter OK\n"), std::string::npos) << identified.out;
    // 1639 is the CROId of the fixture's configuration, printed in decimal and as 0x667.
    EXPECT_NE(identified.out.find("\nCCP CRO-ID = 1639 (Hex 0x667)\n"), std::string::npos);
    EXPECT_NE(identified.out.find("\nDevice Type = "), std::string::npos);
    const std::string log = ReadFile(folder / "user/ZelCanConfig.LOG");
    EXPECT_NE(log.find("Program Start - ZELCANCONFIG - Version 1.3"), std::string::npos);
    // Each of the three runs says which program wrote its start and stop lines.
    const auto count = [&log](const std::string& text) {
        // Counts occurrences, overlapping ones included, by searching again from one past each
        // hit.
        std::size_t found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    // The three runs are identify, write and identify, and each must leave exactly one start line
    // and one stop line.
    EXPECT_EQ(count("Program Start - "), 3u) << log;
    EXPECT_EQ(count("(23.10.2012) - zelcanconfig-cli"), 3u) << log;
    EXPECT_EQ(count("Programm Stop - zelcanconfig-cli"), 3u) << log;
    // Closing the channel ends no session twice and sends nothing after the stop.
    EXPECT_EQ(log.find("Message"), std::string::npos) << log;
}

// The core's notices (a damaged options file, a report log that cannot be written, a driver that
// cannot be opened) reach standard error once each, never the output a script reads.
TEST_F(CliProcessTest, TheCoresNoticesArePrintedOnceOnStandardErrorOnly)
{
    std::filesystem::create_directories(folder / "home/.config/KALVOR");
    std::filesystem::create_directories(folder / "user");
    WriteFile(folder / "home/.config/KALVOR/ZelCanConfig.conf", "[Settings]\nUserPath=" + Path("user") + "\n");
    // The options and report files live in the folder that UserPath names.
    const std::string options = Path("user/ZelCanConfig.OPT");
    const std::string report = Path("user/ZelCanConfig.LOG");
    // Text without an [OPTION] section makes the options file damaged, so the defaults are used.
    WriteFile(options, "some notes\n");
    // A FIFO where the report log belongs cannot be written as a file.
    ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0);
    vectorLibrary = ZELCAN_CANLIB_SIM; // a library, but not Vector's

    const CliResult result = Run({"channels"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Only the Kvaser channels are listed, because the Vector driver cannot be opened from that
    // library.
    EXPECT_EQ(result.out, "Kvaser_Virtual_1_1\tVirtual\t0\t0\t12345\n"
                          "Kvaser_Virtual_1_2\tVirtual\t0\t1\t12345\n");
    const std::string notices[] = {
        "Options file <" + options + "> is damaged: it has no [OPTION] section. The default options are used.",
        "Report file <" + report + "> cannot be written: it is a FIFO (named pipe)\n",
        std::string("Error Opening Vector CAN Driver!\nError LoadLibrary - Dll <") + ZELCAN_CANLIB_SIM + "> Not Loaded ",
    };
    // Each notice must appear exactly once: a second search starting one past the first hit must
    // find nothing.
    for (const std::string& notice : notices) {
        const std::size_t first = result.err.find(notice);
        EXPECT_NE(first, std::string::npos) << notice << "\nin:\n" << result.err;
        EXPECT_EQ(result.err.find(notice, first + 1), std::string::npos) << notice << "\nin:\n" << result.err;
    }
}

TEST_F(CliProcessTest, WriteAndIdentifyRunOverAVectorChannel)
{
    // The same write and identify as over Kvaser, with the channel chosen by --channel instead of
    // the file's CanChannel.
    const CliResult written = Run({"write", config, "--device", "1", "--channel", "Vector_CANCASEXL_1_1"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "Connection OK\nDaten Writing OK\n");
    const CliResult identified = Run({"identify", config, "--device", "1", "--channel", "Vector_CANCASEXL_1_1"});
    EXPECT_EQ(identified.exitCode, 0) << identified.err;
    EXPECT_NE(identified.out.find("\nParameter OK\n"), std::string::npos) << identified.out;
}

// Most machines have no Vector library: a command says so only when it needs a Vector channel.
TEST_F(CliProcessTest, AnAbsentVectorLibraryIsToldOnlyWhenAVectorChannelIsNeeded)
{
    // A library path inside the test folder where no file exists.
    vectorLibrary = Path("libvxlapi.so");
    const CliResult channels = Run({"channels"});
    EXPECT_EQ(channels.exitCode, 0) << channels.err;
    // Listing channels with the Vector library absent must print no notice and must leave out the
    // Vector channels.
    EXPECT_EQ(channels.err, "");
    EXPECT_EQ(channels.out.find("Vector_"), std::string::npos) << channels.out;
    const CliResult kvaser = Run({"identify", config, "--device", "1"});
    EXPECT_EQ(kvaser.exitCode, 0) << kvaser.err;
    EXPECT_EQ(kvaser.err, "");

    // Asking for a Vector channel is the one case that must name the missing library, with its
    // path, and fail.
    const CliResult vector = Run({"identify", config, "--device", "1", "--channel", "Vector_CANCASEXL_1_1"});
    EXPECT_NE(vector.exitCode, 0);
    EXPECT_NE(vector.err.find("Dynamic XL Driver Library - not found (" + vectorLibrary + ")"), std::string::npos)
        << vector.err;
}

TEST_F(CliProcessTest, ChannelsIdentifyReadAndWriteRunOverASocketCanInterface)
{
    // The bus process serves interface can0 under the net folder that the fixture passes in
    // ZELCAN_SOCKETCAN_SIM; Serving must be true before any command runs.
    CSimBusProcess bus(ZELCAN_SIMBUS, Path("net"), Path("socketcan.state"));
    ASSERT_TRUE(bus.Serving());
    const CliResult channels = Run({"channels"});
    // The search starts with a newline, so the SocketCAN line must follow other channel lines
    // rather than open the output.
    EXPECT_NE(channels.out.find("\nSocketCAN_can0\tSocketCAN\t0\t0\t0\n"), std::string::npos) << channels.out;

    const std::vector<std::string> onCan0 = {"--device", "1", "--channel", "SocketCAN_can0"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), onCan0.begin(), onCan0.end());
        return Run(args);
    };
    const CliResult written = run({"write", config});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(written.out, "Connection OK\nDaten Writing OK\n");
    const CliResult identified = run({"identify", config});
    EXPECT_EQ(identified.exitCode, 0) << identified.err;
    EXPECT_NE(identified.out.find("\nParameter OK\n"), std::string::npos) << identified.out;
    const CliResult read = run({"read", config, "--output", Path("read.cfg")});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    // The file that read saved loads again with all three signals.
    EXPECT_EQ(Loaded(Path("read.cfg")).Signals().Count(), 3u);

    // With the bus stopped can0 no longer exists, so identify fails with the connection exit code
    // 4.
    bus.Stop();
    const CliResult gone = run({"identify", config});
    EXPECT_EQ(gone.exitCode, 4);
    EXPECT_NE(gone.err.find("Connection Failure: \n\nCAN Channel <SocketCAN_can0> Is Not Available"),
              std::string::npos)
        << gone.err;
}

// A module on other CCP identifiers: those of the configuration file reach it, and the options
// replace them for one run without changing the file.
TEST_F(CliProcessTest, TheFilesCcpIdentifiersReachTheModuleAndOptionsReplaceThemForOneRun)
{
    // The simulated module answers on CRO 1536 and DTO 1537 instead of the fixture's 1639 and
    // 2017.
    CSimBusProcess bus(ZELCAN_SIMBUS, Path("net"), Path("socketcan.state"), "--identifiers=1536,1537");
    ASSERT_TRUE(bus.Serving());
    std::string named = Configuration("SocketCAN_can0");
    // 21 is the length of "CROId=1639\nDTOId=2017", so both identifiers are replaced together.
    named.replace(named.find("CROId=1639\nDTOId=2017"), 21, "CROId=1536\nDTOId=1537");
    WriteFile(Path("named.cfg"), named);
    // The named file reaches the module; the fixture's file on can0 does not (exit 4) unless --cro
    // and --dto replace its identifiers. The hex 0x601 is 1537, so hex is accepted. A wrong
    // --address gets no answer (exit 4).
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"identify", Path("named.cfg"), "--device", "1"}, 0},
        {{"write", Path("named.cfg"), "--device", "1"}, 0},
        {{"identify", config, "--device", "1", "--channel", "SocketCAN_can0"}, 4},
        {{"identify", config, "--device", "1", "--channel", "SocketCAN_can0", "--cro", "1536", "--dto", "0x601"}, 0},
        {{"read", Path("named.cfg"), "--device", "1", "--address", "100", "--cro", "1536", "--dto", "1537"}, 0},
        {{"identify", Path("named.cfg"), "--device", "1", "--address", "7"}, 4},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(c.args) << "\n" << result.err;
    }
    // The read above took its identifiers from the options, yet the saved file keeps the file's
    // own CROId and DTOId.
    const std::string saved = ReadFile(Path("named.cfg"));
    EXPECT_NE(saved.find("CROId=1536"), std::string::npos) << "read saves the file's identifiers\n" << saved;
    EXPECT_NE(saved.find("DTOId=1537"), std::string::npos) << saved;

    // 2048 is above 2047, the largest 11-bit identifier, so the option is rejected before any
    // connection with usage exit 2.
    const CliResult wrong = Run({"identify", config, "--device", "1", "--cro", "2048"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("invalid CAN identifier <2048> for --cro"), std::string::npos) << wrong.err;
}

// The message box of a failed step names the cause; the closing line does not repeat it.
TEST_F(CliProcessTest, AFailuresCauseIsPrintedOnce)
{
    // Silent from the SET_MTA of the module checksum, after the identification's four replies and
    // the four of the checksum read's own identification.
    CSimBusProcess bus(ZELCAN_SIMBUS, Path("net"), Path("socketcan.state"), "--silent-from=9");
    ASSERT_TRUE(bus.Serving());
    const CliResult result = Run({"identify", config, "--device", "1", "--channel", "SocketCAN_can0"});
    EXPECT_EQ(result.exitCode, 4);
    // The cause text must appear exactly once, while the closing "Connection Failure:" line still
    // appears.
    const std::string cause = "SET_MTA failed (Ext=9 Adr=1)";
    const std::size_t first = result.err.find(cause);
    ASSERT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(cause, first + 1), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Connection Failure:"), std::string::npos) << result.err;
}

TEST_F(CliProcessTest, ASocketCanInterfaceAtAnotherRateFailsWithTheCommandThatFixesIt)
{
    // The interface runs at 250000 bit/s while the configuration's CanBaudrate is 500000.
    CSimBusProcess bus(ZELCAN_SIMBUS, Path("net"), Path("socketcan.state"), "--bitrate=250000");
    ASSERT_TRUE(bus.Serving());
    // With the bitrate file made read-only, the run fails and names the ip commands that set the
    // needed rate.
    chmod(Path("net/can0/bitrate").c_str(), 0444);
    const CliResult result = Run({"identify", config, "--device", "1", "--channel", "SocketCAN_can0"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_NE(result.err.find("Connection Failure: \n\nSocketCAN can0 runs at 250000 bit/s, the device needs 500000: "
                              "sudo ip link set can0 down; sudo ip link set can0 up type can bitrate 500000"),
              std::string::npos)
        << result.err;
}

TEST_F(CliProcessTest, ReadSavesTheModulesContentAndKeepsTheChannelOfTheFile)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    const std::string other = Path("other.cfg");
    // This file names the channel "Elsewhere" and the Desc "stale text"; --channel replaces the
    // channel for this run only.
    WriteFile(other, Configuration("Elsewhere", "stale text"));

    const CliResult result = Run({"read", other, "--device", "1", "--channel", "Kvaser_Virtual_1_1",
                                  "--output", Path("read.cfg")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // With --output the input file is left exactly as it was.
    EXPECT_EQ(ReadFile(other), Configuration("Elsewhere", "stale text"));

    sim.World().PowerCycle();
    // The comparison uses what the simulated module at channel 0, address 100 keeps after a power
    // cycle.
    const ZelSimModuleMemory& module = sim.World().FindModule(0, 100)->Stored();
    CZelDevice& device = Loaded(Path("read.cfg"));
    // The saved file keeps the channel of the input file, not the run's --channel. Desc comes from
    // the module, which the earlier write set to "test rig".
    EXPECT_EQ(device.CanChannel(), "Elsewhere");
    EXPECT_EQ(device.Desc(), "test rig");
    ASSERT_EQ(device.Signals().Count(), module.signalCount);
    for (uint32_t k = 1; k <= device.Signals().Count(); ++k) {
        const uint8_t* record = device.Signals().GetAt(k)->Record().Data();
        // Signal records are numbered from 1 in the library and from 0 in the module's memory.
        EXPECT_TRUE(std::equal(module.signals[k - 1].begin(), module.signals[k - 1].end(), record)) << k;
    }
    // ClearTransferFields is applied before the block is compared byte for byte with the module's
    // stored block.
    device.ConfigBlock().ClearTransferFields();
    EXPECT_TRUE(std::equal(module.block.begin(), module.block.end(), device.ConfigBlock().Data()));
}

// A module never configured holds zeros: an empty Desc and signals without names. Another
// holds a Desc with a line break. Read in place, the only copy of the configuration must load
// again with what the module holds, and no text may pose as a key.
TEST_F(CliProcessTest, ReadInPlaceSavesAConfigurationThatLoadsAgain)
{
    ZelSimModule& module = *sim.World().FindModule(0, 100);
    ZelSimModuleMemory withLineBreak = module.Stored();
    const std::string desc = "x\nFrameSize=1";
    // Desc starts at byte 63 of the block, as the copy below writes it; the tail is zeroed first
    // so that the text ends there.
    std::fill(withLineBreak.block.begin() + 63, withLineBreak.block.end(), 0);
    std::copy(desc.begin(), desc.end(), withLineBreak.block.begin() + 63);
    const struct {
        const char* what;
        ZelSimModuleMemory memory;
        const char* desc;
    } cases[] = {
        {"line break in Desc", withLineBreak, "x FrameSize=1"},
    };
    for (const auto& c : cases) {
        // Each case restarts from the fixture's file because a read in place replaces it.
        WriteFile(config, Configuration("Kvaser_Virtual_1_1"));
        module.Preload(c.memory);
        const CliResult result = Run({"read", config, "--device", "1"});
        ASSERT_EQ(result.exitCode, 0) << c.what << "\n" << result.err;

        CZelDevice& device = Loaded(config);
        EXPECT_EQ(device.Desc(), c.desc) << c.what;
        // FrameSize is the little-endian 16-bit value of the first two block bytes; for example,
        // bytes 32 and 0 give 32.
        EXPECT_EQ(device.FrameSize(), c.memory.block[0] | c.memory.block[1] << 8) << c.what;
        ASSERT_EQ(device.Signals().Count(), 3u) << c.what;
        for (uint32_t k = 1; k <= 3; ++k) {
            const uint8_t* record = device.Signals().GetAt(k)->Record().Data();
            EXPECT_TRUE(std::equal(c.memory.signals[k - 1].begin(), c.memory.signals[k - 1].end(), record))
                << c.what << " signal " << k;
        }
    }
}

// A module that was never configured holds zeros, which no configuration may hold (FrameSize 0,
// bit rate 0): the read names the first of them and takes nothing over, so the file stays as it
// was and never holds what no load accepts.
TEST_F(CliProcessTest, ANeverConfiguredModuleIsNotTakenOverByARead)
{
    // All-zero module memory, as a module that was never configured holds it.
    sim.World().FindModule(0, 100)->Preload(ZelSimModuleMemory{});
    const std::string before = ReadFile(config);
    const CliResult read = Run({"read", config, "--device", "1"});
    // The read refuses the content with exit 5 and names the first value that no load accepts.
    EXPECT_EQ(read.exitCode, 5) << read.err;
    EXPECT_NE(read.err.find("The module's configuration is not taken over: FrameSize 0 below 1"), std::string::npos)
        << read.err;
    // The file is unchanged and still loads, so nothing of the zeros was written into it.
    EXPECT_EQ(ReadFile(config), before);
    EXPECT_EQ(devices.Load(config, CZelDevice::kUserKind, true), 0) << devices.FirstText();
}

// A configuration reached through a symbolic link, readable only by its owner: a read in place
// replaces the file the link names and keeps its permission bits.
TEST_F(CliProcessTest, ReadInPlaceKeepsTheLinkAndThePermissions)
{
    std::filesystem::create_directories(folder / "real");
    const std::string target = Path("real/rig.cfg");
    std::filesystem::rename(config, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The link target is relative and resolves against the link's folder, so the path rig.cfg
    // leads to real/rig.cfg.
    std::filesystem::create_symlink("real/rig.cfg", config);

    const CliResult result = Run({"read", config, "--device", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The read replaced the file the link names; the link itself is still a link.
    EXPECT_TRUE(std::filesystem::is_symlink(config));
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(ReadFile(target), Configuration("Kvaser_Virtual_1_1")); // saved: CR LF line ends at least
    EXPECT_EQ(Loaded(config).Signals().Count(), 3u);
    // Only rig.cfg remains in the target folder, so no temporary or backup file is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "real"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"rig.cfg"});
}

// The summary lines of monitor: signal name to its frame count.
std::map<std::string, long> FrameCounts(const std::string& out)
{
    // Keeps lines that have at least three tab-separated cells, skipping the header whose first
    // cell is Signal. Lines without tabs, such as the check lines, fail at the second getline and
    // are ignored. std::stol throws if the third cell is not a number, and a repeated name keeps
    // its last count.
    std::map<std::string, long> counts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::string name, unit, frames;
        if (std::getline(cells, name, '\t') && std::getline(cells, unit, '\t') && std::getline(cells, frames, '\t')
            && name != "Signal")
            counts[name] = std::stol(frames);
    }
    return counts;
}

// Python's csv module on the file: the header, then the number of rows and of cells per row.
std::string PythonCsvSummary(const std::string& path)
{
    // The path is passed in single quotes as argv[1]. The script prints the header cells joined by
    // '|', then the row count without the header and the sorted set of row widths, for example
    // "150 [4]".
    const std::string command = "python3 -c \"import csv,sys\n"
                                "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                                "print('|'.join(rows[0]))\n"
                                "print(len(rows) - 1, sorted(set(len(r) for r in rows)))\" '" + path + "'";
    return CommandOutput(command);
}

TEST_F(CliProcessTest, MonitorCountsTheFramesOfEverySwitchedOnSignalAndRecordsThem)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    const CliResult result = Run({"monitor", config, "--device", "1", "--seconds", "2", "--csv", Path("rec.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The summary starts with its header line at the very start of standard output.
    EXPECT_EQ(result.out.rfind("Signal\tUnit\tFrames\tLast\tMin\tMax\n", 0), 0u) << result.out;
    const std::map<std::string, long> counts = FrameCounts(result.out);
    ASSERT_EQ(counts.size(), 3u) << result.out;
    for (const auto& [name, frames] : counts)
        EXPECT_GT(frames, 0) << name;

    const std::string csv = PythonCsvSummary(Path("rec.csv"));
    const std::string header = "Time [s]|U1 [V]|U2 [V]|T [degC]\n";
    ASSERT_EQ(csv.rfind(header, 0), 0u) << csv;
    // std::stol reads the leading row count on the second line and stops at the space before the
    // widths.
    const long rows = std::stol(csv.substr(header.size()));
    EXPECT_EQ(rows, counts.at("U1") + counts.at("T")) << "one row per frame: 0x120 carries U1 and U2, 0x121 T";
    // "[4]" means that every row, header included, has four cells: the time and the three signals.
    EXPECT_NE(csv.find(" [4]\n"), std::string::npos) << csv;
}

TEST_F(CliProcessTest, MonitorLogsEveryFrameInTheCanutilsFormatForPythonCan)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    const CliResult result = Run({"monitor", config, "--device", "1", "--seconds", "2", "--log", Path("run.log")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A run that drops no frames must not print the dropped-frames line at all.
    EXPECT_EQ(result.out.find("Dropped frames"), std::string::npos) << "none dropped, none shown: " << result.out;
    const std::map<std::string, long> counts = FrameCounts(result.out);
    // Each line that the python-can reader prints is read as four whitespace-separated fields:
    // time, channel, identifier and data.
    std::istringstream lines(ReadWithPythonCan(Path("run.log")));
    std::map<std::string, long> logged;
    std::string time, channel, id, data;
    while (lines >> time >> channel >> id >> data) {
        EXPECT_EQ(channel, "kv12345c1") << "the channel's short log name";
        ++logged[id];
    }
    // Only two identifiers are logged. 120 is frame 0x120 with U1 and U2, and 121 is 0x121 with T,
    // so each logged count equals one signal's frame count.
    EXPECT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged["120"], counts.at("U1"));
    EXPECT_EQ(logged["121"], counts.at("T"));
}

// A recording that hits the file-size limit while frames arrive: the monitor says so with the rows
// the file keeps and exits with the file status; the summary still comes.
TEST_F(CliProcessTest, MonitorTellsARecordingThatHitTheFileSizeLimitAndExitsWithTheFileStatus)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    // The program inherits the limit and the ignored signal, as from a shell's "ulimit -f".
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // A 4096-byte soft limit on file size, keeping the hard limit so that the saved limit can be
    // restored.
    const rlimit limit{4096, saved.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // posix_spawn hands the limit and the ignored SIGXFSZ to the child; the test restores its own
    // at once, before waiting, so later tests run without them.
    const pid_t pid = Start({"monitor", config, "--device", "1", "--seconds", "2", "--csv", Path("rec.csv")});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 3) << result.err;
    const std::string csv = ReadFile(Path("rec.csv"));
    ASSERT_FALSE(csv.empty());
    // The file ends on a full row, so no partial line is left where the limit cut it.
    EXPECT_EQ(csv.back(), '\n');
    // Lines minus the header line give the data rows.
    const auto rows = std::count(csv.begin(), csv.end(), '\n') - 1;
    EXPECT_GT(rows, 10);
    // The message's row count must equal the rows the file actually keeps.
    EXPECT_NE(result.err.find("stopped after " + std::to_string(rows) + " rows"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    // The summary still lists all three signals even though the recording stopped.
    EXPECT_EQ(FrameCounts(result.out).size(), 3u) << result.out;
}

TEST_F(CliProcessTest, MonitorChecksThatEverySignalDeliversWithinItsExpectedRange)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    // The same device with a fourth switched-on signal that no frame of the module carries.
    std::string extra = Configuration("Kvaser_Virtual_1_1");
    // 12 is the length of "NumSignals=3".
    extra.replace(extra.find("NumSignals=3"), 12, "NumSignals=4");
    // Inserting with a length of 0 replaces nothing. Signal P is added on CAN-ID 512, which the
    // module never sends, just before the [DEVICE_2] section.
    extra.replace(extra.find("[DEVICE_2]"), 0, "SIGNAL_4=P, bar, 0.000000, 1.000000, 1, 16, 3, 0\nSIGNAL_USER_4=1, , 512, 0\n");
    WriteFile(Path("extra.cfg"), extra);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--check"}, 0, "\nCheck OK\n", ""},
        {{"--check", "--expect", "U1=0..10", "--expect=T=-1e3..1e3"}, 0, "\nCheck OK\n", ""},
        {{"--expect", "U1=0..0.001"}, 1, "\nCheck failed: U1: values 0..", ""},
        {{"--check", "--expect", "T=200..300"}, 1, " outside 200..300\n", ""},
        {{"--expect", "Nope=0..1"}, 2, "", "--expect: device <Rig \"A\\1\"> has no signal <Nope>"},
        {{"--expect", "U1=5..1"}, 2, "", "invalid range <U1=5..1> for --expect"},
        {{"--seconds", "-1"}, 2, "", "invalid number of seconds <-1> for --seconds"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"monitor", config, "--device", "1", "--seconds", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = Run(args);
        // Failures are tagged with the case's last argument, which tells the cases apart.
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        // find of an empty string returns 0, so an empty expected out or err checks nothing.
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    const CliResult missing = Run({"monitor", Path("extra.cfg"), "--device", "1", "--seconds", "1", "--check"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("\nCheck failed: P: no frame received\n"), std::string::npos) << missing.out;
    // Only the missing signal is named; U1, which delivers, must not be reported.
    EXPECT_EQ(missing.out.find("Check failed: U1"), std::string::npos) << missing.out;
}

// Ctrl+C, and a terminal closed under it (SIGHUP), end the monitor with its summary.
TEST_F(CliProcessTest, MonitorEndsOnCtrlCWithItsSummary)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    for (const int signal : {SIGINT, SIGHUP}) {
        const pid_t pid = Start({"monitor", config, "--device", "1", "--check"});
        ASSERT_NE(pid, 0);
        // 1.5 s lets the monitor connect and count frames before the signal arrives, since it was
        // started without --seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(pid, signal);
        const CliResult result = Finish(pid);
        // The signal ends the monitor normally: exit 0 with the summary and the check result.
        EXPECT_EQ(result.exitCode, 0) << "signal " << signal << "\n" << result.err;
        EXPECT_EQ(FrameCounts(result.out).size(), 3u) << result.out;
        EXPECT_NE(result.out.find("Check OK\n"), std::string::npos) << result.out;
    }
}

// --seconds beyond what 32 bits of milliseconds hold: 4294968 s once came out as 0.7 s.
TEST_F(CliProcessTest, MonitorRunsForASecondsCountBeyond32BitsOfMilliseconds)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    // 4294968 s is 4294968000 ms, just above 4294967295, the largest 32-bit value.
    const pid_t pid = Start({"monitor", config, "--device", "1", "--seconds", "4294968"});
    ASSERT_NE(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    // WNOHANG returns 0 while the child still runs, so the monitor must still be running after 2
    // s.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the monitor ended before its time";
    ::kill(pid, SIGINT);
    const CliResult result = Finish(pid);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(FrameCounts(result.out).size(), 3u) << result.out;
}

// Exit 0 when the module holds the configuration, 1 with the differences as a table or as JSON.
TEST_F(CliProcessTest, CompareListsWhatDiffersAndExitsByTheResult)
{
    ASSERT_EQ(Run({"write", config, "--device", "1"}).exitCode, 0);
    const CliResult equal = Run({"compare", config, "--device", "1"});
    EXPECT_EQ(equal.exitCode, 0) << equal.err;
    EXPECT_EQ(equal.out, "Connection OK\nNo differences\n");

    std::string edited = Configuration("Kvaser_Virtual_1_1", "edited rig");
    // 16 is the length of "1, first, 288, 0", so signal 1's comment becomes "second".
    edited.replace(edited.find("1, first, 288, 0"), 16, "1, second, 288, 0");
    WriteFile(Path("edited.cfg"), edited);
    const CliResult text = Run({"compare", Path("edited.cfg"), "--device", "1"});
    EXPECT_EQ(text.exitCode, 1) << text.err;
    EXPECT_EQ(text.out, "Connection OK\n"
                        "Where                Field        Configuration  Module\n"
                        "Configuration block  Description  edited rig     test rig\n"
                        "Signal 1             Comment      second         first\n"
                        "1 difference in the configuration block, 1 in 1 signal\n");
    // compare leaves the configuration file exactly as it was.
    EXPECT_EQ(ReadFile(Path("edited.cfg")), edited);

    const CliResult json = Run({"compare", Path("edited.cfg"), "--device", "1", "--json"});
    EXPECT_EQ(json.exitCode, 1) << json.err;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(root.value("equal"), QJsonValue(false)) << json.out;
    EXPECT_EQ(root.value("summary").toString().toStdString(), "1 difference in the configuration block, 1 in 1 signal");
    const QJsonArray differences = root.value("differences").toArray();
    // The differences come in table order: [0] is the block's Description and [1] is signal 1's
    // Comment.
    ASSERT_EQ(differences.size(), 2);
    EXPECT_EQ(differences[1].toObject(), (QJsonObject{{"signal", 1},
                                                      {"where", "Signal 1"},
                                                      {"field", "Comment"},
                                                      {"configuration", "second"},
                                                      {"module", "first"}}));
}

TEST_F(CliProcessTest, FailuresGiveTheirExitCodeAndMessage)
{
    WriteFile(Path("busy.cfg"), Configuration("Kvaser_Virtual_1_1", "busy", "100000"));
    std::string twelveBits = Configuration("Kvaser_Virtual_1_1");
    twelveBits.replace(twelveBits.find("1, 16, 1, 1"), 11, "1, 12, 1, 1");
    WriteFile(Path("twelve.cfg"), twelveBits);
    std::string overlapping = Configuration("Kvaser_Virtual_1_1");
    // Signal 3 moves to CAN-ID 288 at bit 0, the same place as signal 1, so the write asks about
    // overlapping signals.
    overlapping.replace(overlapping.find("SIGNAL_USER_3=1, , 289, 0"), 25, "SIGNAL_USER_3=1, , 288, 0");
    WriteFile(Path("overlapping.cfg"), overlapping);
    // A device section with only a Name; the load names Desc as the first missing key.
    WriteFile(Path("broken.cfg"), "[SYSTEM]\nNumDevices=1\n[DEVICE_1]\nName=half\n");
    std::string farId = Configuration("Kvaser_Virtual_1_1");
    // Signal 1's CAN-ID becomes 99999, above 2047, which the load rejects with the line number.
    farId.replace(farId.find("1, first, 288, 0"), 16, "1, first, 99999, 0");
    WriteFile(Path("far.cfg"), farId);
    const std::string whole = Configuration("Kvaser_Virtual_1_1");
    WriteFile(Path("cut.cfg"), whole.substr(0, whole.find("SIGNAL_USER_2=1, , 288, 16") + 24));
    // A folder named like a configuration file must be refused as a folder.
    std::filesystem::create_directories(folder / "folder.cfg");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"show", Path("missing.cfg")}, 3, "Configuration file <" + Path("missing.cfg") + "> Not Found!"},
        {{"show", Path("folder.cfg")}, 3,
         "Error loading the configuration file <" + Path("folder.cfg") + "> - Error: it is a folder\n"},
        {{"show", Path("broken.cfg")}, 3,
         "Error loading the configuration file <" + Path("broken.cfg") + "> - Error: DEVICE_1: Desc is missing\n"},
        {{"show", Path("far.cfg")}, 3,
         "Error loading the configuration file <" + Path("far.cfg") +
             "> - Error: line 18, SIGNAL_USER_1: Can-ID 99999 above 2047\n"},
        {{"write", Path("cut.cfg"), "--device", "1"}, 3,
         "Error loading the configuration file <" + Path("cut.cfg") +
             "> - Error: line 20: the last line has no line end (the file is cut short)\n"},
        {{"identify", config}, 2, "missing --device for identify"},
        {{"identify", config, "--device", "3"}, 2, "Device 3 not found"},
        {{"identify", config, "--device", "1", "--channel", "Nope"}, 4,
         "Connection Failure: \n\nCAN Channel <Nope> Is Not Available"},
        {{"identify", config, "--device", "2"}, 4, "Connection Failure: \n\nError CCP Connect - Timeout"},
        {{"compare", config, "--device", "2", "--json"}, 4, "Connection Failure: \n\nError CCP Connect - Timeout"},
        {{"compare", config, "--device", "1", "--yes"}, 2, "option --yes does not apply to compare"},
        {{"write", Path("busy.cfg"), "--device", "1"}, 6, "CAN Bus Load > 100% ! Continue Writing ?\nNo"},
        {{"write", Path("overlapping.cfg"), "--device", "1"}, 6,
         "Overlapping signals: CAN-ID 288 (channels 1, 3)\nTheir values cannot be decoded. Continue Writing ?\n"
         "No (give --yes to answer Yes)"},
        {{"write", Path("twelve.cfg"), "--device", "1"}, 5,
         "Datalength invalid\nTask list cannot be built (Error -5) - nothing written to the module\n"},
        {{"frobnicate"}, 2, "unknown command <frobnicate>"},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // With --yes both the bus-load question and the overlap question are answered Yes, and each
    // write goes through.
    for (const char* name : {"busy.cfg", "overlapping.cfg"})
        EXPECT_NE(Run({"write", Path(name), "--device", "1", "--yes"}).out.find("Daten Writing OK"), std::string::npos)
            << name;
}

} // namespace
