#pragma once

#include "CcpSettings.h"
#include "SimLibrary.h"
#include "SpawnArguments.h"
#include "TestPlatform.h"
#include "ZelDevices.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// One configuration: a device of three switched-on signals on the frames 0x120 and 0x121.
inline std::string Configuration(const std::string& channel, const std::string& desc = "test rig",
                                 const std::string& frequency = "100")
{
    return "[SYSTEM]\nNumDevices=2\nCCPAdress=100\nCROId=1639\nDTOId=2017\n"
           "[DEVICE_1]\nName=Rig \"A\\1\"\nDesc=" + desc + "\nCanChannel=" + channel +
           "\nFrameSize=32\nGroupSize=32\nGroupRepeat=1\nDataReduction=0\nFrequencyHz=" + frequency +
           "\nCanBaudrate=500000\nNumSignals=3\n"
           "SIGNAL_1=U1, V, 0.000000, 10.000000, 1, 16, 0, 0\nSIGNAL_USER_1=1, first, 288, 0\n"
           "SIGNAL_2=U2, V, -5.000000, 5.000000, 1, 16, 1, 1\nSIGNAL_USER_2=1, , 288, 16\n"
           "SIGNAL_3=T, degC, 0.000000, 100.000000, 1, 16, 2, 0\nSIGNAL_USER_3=1, , 289, 0\n"
           "[DEVICE_2]\nName=Spare\nDesc=no signals\nCanChannel=Kvaser_Virtual_1_2\nNumSignals=0\n";
}

// What the command (run by the shell) prints on standard output.
inline std::string CommandOutput(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[1024];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    if (pipe != nullptr)
        ::pclose(pipe);
    return text;
}

// A test folder with its own home, profile and simulated module state; runs the program in it.
class CliProcessTest : public ::testing::Test {
protected:
    CliProcessTest() : sim(ZELCAN_CANLIB_SIM), folder(std::filesystem::path(sim.StatePath()).parent_path())
    {
        std::filesystem::create_directories(folder / "home");
        config = Path("rig.cfg");
        WriteFile(config, Configuration("Kvaser_Virtual_1_1"));
    }

    std::string Path(const std::string& name) const { return (folder / name).string(); }

    CliResult Run(std::vector<std::string> args) const { return Finish(Start(std::move(args))); }

    // Starts the program without waiting for it: its process id, or 0. Runs at the same time
    // keep their outputs apart by their names.
    pid_t Start(std::vector<std::string> args, const std::string& name = "") const
    {
        args.insert(args.begin(), ZELCAN_CLI);
        // The SocketCAN interfaces are those below the test's folder, never the machine's own.
        std::vector<std::string> environment = {
            "HOME=" + Path("home"), "XDG_CONFIG_HOME=" + Path("home/.config"),
            "ZELCAN_SIM_STATE=" + sim.StatePath(), std::string("ZELCAN_KVASER_LIB=") + ZELCAN_CANLIB_SIM,
            "ZELCAN_VECTOR_LIB=" + vectorLibrary, "ZELCAN_SOCKETCAN_SIM=" + Path("net"),
            "PATH=/usr/bin:/bin"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int create = O_WRONLY | O_CREAT | O_TRUNC;
        posix_spawn_file_actions_addopen(&actions, 1, Path(name + "stdout").c_str(), create, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, Path(name + "stderr").c_str(), create, 0600);
        pid_t pid = 0;
        const int started = posix_spawn(&pid, ZELCAN_CLI, &actions, nullptr, SpawnPointers(args).data(),
                                        SpawnPointers(environment).data());
        posix_spawn_file_actions_destroy(&actions);
        return started == 0 ? pid : 0;
    }

    CliResult Finish(pid_t pid, const std::string& name = "") const
    {
        CliResult result;
        int status = 0;
        if (pid == 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return result;
        result.exitCode = WEXITSTATUS(status);
        result.out = ReadFile(Path(name + "stdout"));
        result.err = ReadFile(Path(name + "stderr"));
        return result;
    }

    // The module's CCP address as the loaded configuration holds it (no module read: the default).
    uint16_t Station() const { return devices.Ccp().ModuleStationAddress(); }

    // The configuration as the library loads it in this process.
    CZelDevice& Loaded(const std::string& path)
    {
        EXPECT_EQ(devices.Load(path, CZelDevice::kUserKind, true), 0);
        return *devices.GetAt(1);
    }

    CTestPlatform platform;
    CSimLibrary sim;
    std::filesystem::path folder;
    std::string config;
    CZelDevices devices;
    std::string vectorLibrary = ZELCAN_VXLAPI_SIM;
};
