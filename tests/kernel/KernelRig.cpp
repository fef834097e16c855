/*
 * Runs the programs under test as child processes and keeps their output in files of a private
 * temporary folder, which also holds their home and the module's state. StartCli spawns the
 * command-line tool with stdout and stderr going to cli.out and cli.err, and Finish waits for it
 * and reads both files back; since every run shares those two files, one run has to finish before
 * the next starts. StartModule and StopModule keep at most one simulated module process in
 * m_module. The free functions drive vcan0 through the shell and read the kernel's receive lists.
 */
#include "KernelRig.h"

#include "SpawnArguments.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Stdin is /dev/null and both outputs are truncated first; the child gets only the given
// environment, not the test's.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> environment, const std::string& out,
            const std::string& err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    pid_t pid = 0;
    const int started =
        posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, SpawnPointers(args).data(),
                     SpawnPointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // A pid of 0 means no process started, and every caller treats 0 that way.
    return started == 0 ? pid : 0;
}

} // namespace

CKernelRig::CKernelRig()
{
    // mkdtemp fills in the X's in place, so the template must be a writable array.
    char folder[] = "/tmp/zelcan-kernel.XXXXXX";
    m_folder = mkdtemp(folder);
    std::filesystem::create_directories(m_folder / "home");
    // Unprivileged runs work in the same folder.
    for (const char* name : {"", "home"})
        chmod((m_folder / name).c_str(), 0777);
}

CKernelRig::~CKernelRig()
{
    // The module is stopped before the folder goes, because it keeps its state file there.
    StopModule();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string CKernelRig::Configuration(const std::string& channel, uint32_t bitsPerSecond) const
{
    const std::string path = Path("rig.cfg");
    // Each call overwrites the same rig.cfg, so a later configuration replaces an earlier one.
    std::ofstream(path) << "[SYSTEM]\nNumDevices=1\nCCPAdress=100\nCROId=1639\nDTOId=2017\n"
                           "[DEVICE_1]\nName=Rig\nDesc=kernel test\nCanChannel="
                        << channel
                        << "\nFrameSize=32\nGroupSize=32\nGroupRepeat=1\nDataReduction=0\nFrequencyHz=100\n"
                           "CanBaudrate="
                        << bitsPerSecond
                        << "\nNumSignals=3\n"
                           "SIGNAL_1=U1, V, 0.000000, 10.000000, 1, 16, 0, 0\nSIGNAL_USER_1=1, first, 288, 0\n"
                           "SIGNAL_2=U2, V, -5.000000, 5.000000, 1, 16, 1, 1\nSIGNAL_USER_2=1, , 288, 16\n"
                           "SIGNAL_3=T, degC, 0.000000, 100.000000, 1, 16, 2, 0\nSIGNAL_USER_3=1, , 289, 0\n";
    // Readable and writable by everyone, so a run under setpriv as another user can still open it.
    chmod(path.c_str(), 0666);
    return path;
}

pid_t CKernelRig::StartCli(const std::vector<std::string>& args, const std::vector<std::string>& prefix) const
{
    // The prefix comes first so that a wrapper such as setpriv execs the tool.
    std::vector<std::string> command = prefix;
    command.push_back(ZELCAN_CLI);
    command.insert(command.end(), args.begin(), args.end());
    // No vendor library is there: SocketCAN is the only driver with channels.
    return Spawn(command,
                 {"HOME=" + Path("home"), "XDG_CONFIG_HOME=" + Path("home/.config"), "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                  "ZELCAN_KVASER_LIB=" + Path("no-canlib.so"), "ZELCAN_VECTOR_LIB=" + Path("no-vxlapi.so")},
                 Path("cli.out"), Path("cli.err"));
}

ProgramRun CKernelRig::Finish(pid_t pid, std::chrono::steady_clock::time_point started) const
{
    ProgramRun run;
    int status = 0;
    // When the pid is 0, the wait fails or a signal ended the child, the result keeps exit code -1
    // and empty output.
    if (pid == 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return run;
    // The duration counts from the caller's start, which can be earlier than the spawn.
    run.took = std::chrono::steady_clock::now() - started;
    run.exitCode = WEXITSTATUS(status);
    run.out = ReadFile(Path("cli.out"));
    run.err = ReadFile(Path("cli.err"));
    return run;
}

ProgramRun CKernelRig::RunCli(const std::vector<std::string>& args, const std::vector<std::string>& prefix) const
{
    const auto started = std::chrono::steady_clock::now();
    return Finish(StartCli(args, prefix), started);
}

bool CKernelRig::StartModule(const std::string& interfaceName, const std::vector<std::string>& options)
{
    // Any earlier module is stopped first, so only one serves at a time.
    StopModule();
    // A slow sampling rate: a kernel of its own on a busy machine cannot carry the demo's thousands of frames a second.
    std::vector<std::string> command = {ZELCAN_SIMBUS, "--interface", interfaceName, "--frequency=10"};
    command.insert(command.end(), options.begin(), options.end());
    m_module = Spawn(command, {"ZELCAN_SIM_STATE=" + Path("module.state")}, Path("module.out"), Path("module.err"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The module counts as ready once "serving" appears in its stdout. Every 5 ms it checks the
    // file, and after 10 s, or once the process has exited, it gives up.
    while (m_module != 0 && ReadFile(Path("module.out")).find("serving") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || waitpid(m_module, nullptr, WNOHANG) == m_module) {
            m_module = 0;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_module != 0;
}

void CKernelRig::StopModule()
{
    if (m_module == 0)
        return;
    kill(m_module, SIGTERM);
    waitpid(m_module, nullptr, 0);
    m_module = 0;
}

int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A shell ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Receivers(const std::string& interfaceName)
{
    // An entry is "  vcan0  <can_id>  <can_mask>  ..."; an empty list reads "(vcan0: no entry)".
    const std::regex entry("^\\s+" + interfaceName + "\\s+[0-9A-Fa-f]+\\s");
    // Lines from every receive list are counted, so a socket with several filters counts once per
    // entry.
    std::ifstream lists("/proc/net/can/rcvlist_all");
    int count = 0;
    for (std::string line; std::getline(lists, line);)
        count += std::regex_search(line, entry) ? 1 : 0;
    return count;
}

bool WaitForReceivers(const std::string& interfaceName, int count, std::chrono::seconds time)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    // Polls every 20 ms until the count is reached or the time is up.
    while (Receivers(interfaceName) < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void RestoreVcan0()
{
    // Each step's failure is ignored: the link is added only if missing, and deleting the root
    // qdisc gives the device back its default queueing.
    Shell("ip link show vcan0 >/dev/null 2>&1 || ip link add dev vcan0 type vcan");
    Shell("tc qdisc del dev vcan0 root >/dev/null 2>&1");
    Shell("ip link set vcan0 up");
}
