/*
 * Starts zelcan-simbus as a child process with posix_spawn and passes the state file path through
 * its only environment variable. The constructor then polls every 5 ms, for up to ten seconds,
 * until the bus file appears under folder/can0. Stop sends SIGTERM and reaps the child.
 */
#include "SimBusProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

CSimBusProcess::CSimBusProcess(const std::string& program, const std::string& folder, const std::string& statePath,
                               const std::string& option)
{
    std::string state = "ZELCAN_SIM_STATE=" + statePath;
    std::vector<std::string> args = {program, folder, "can0", option};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    char* environment[] = {state.data(), nullptr};
    // If the spawn fails, m_pid goes back to 0 and Serving stays false. Stop then returns at once
    // instead of signalling a process id.
    if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environment) != 0) {
        m_pid = 0;
        return;
    }
    const std::string bus = folder + "/can0/bus";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(bus) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_serving = std::filesystem::exists(bus);
}

void CSimBusProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
    m_serving = false;
}
