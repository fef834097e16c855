#pragma once

// What the kernel tests share: programs run as processes with their output kept, the simulated
// module on a real CAN interface, and a configuration of one device on a SocketCAN channel.
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::chrono::steady_clock::duration took{};
};

// A folder of its own for one test: home, module state, configuration and output files.
class CKernelRig {
public:
    CKernelRig();
    ~CKernelRig();
    CKernelRig(const CKernelRig&) = delete;
    CKernelRig& operator=(const CKernelRig&) = delete;

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    // A configuration whose device 1 runs on the channel at the rate.
    std::string Configuration(const std::string& channel, uint32_t bitsPerSecond = 500000) const;

    // zelcanconfig-cli with the arguments; prefix is put before it (setpriv ...).
    pid_t StartCli(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) const;
    ProgramRun Finish(pid_t pid, std::chrono::steady_clock::time_point started) const;
    ProgramRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {}) const;

    // zelcan-simbus --interface name with the options; true once it serves.
    bool StartModule(const std::string& interfaceName, const std::vector<std::string>& options = {});
    void StopModule();

private:
    std::filesystem::path m_folder;
    pid_t m_module = 0;
};

// Runs a shell command (ip, tc); its exit status.
int Shell(const std::string& command);
// How many sockets receive from the interface now (the kernel's receive lists).
int Receivers(const std::string& interfaceName);
// Waits until at least count sockets receive from the interface; false after the time.
bool WaitForReceivers(const std::string& interfaceName, int count, std::chrono::seconds time = std::chrono::seconds(60));
// vcan0 as the test bed left it: present, up, without a queue discipline.
void RestoreVcan0();
