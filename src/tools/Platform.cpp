/*
 * Provides the console and POSIX defaults behind the platform seams. Prompts and notices go to
 * standard error, the clock wraps steady_clock and the local calendar time, and the process
 * starter spawns programs with posix_spawnp. The process starter keeps the ids of the children it
 * started and collects finished ones before each new start. Each Default accessor returns a
 * function-local static, so each default is built once on first use, and CPlatform's field
 * initializers point at those instances.
 */
#include "Platform.h"

#include "FileTools.h"

#include <chrono>
#include <cerrno>
#include <ctime>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

// The icon is ignored. Ok is answered Ok, OkCancel and YesNoCancel are answered Cancel, and YesNo
// falls out of the switch to No.
PromptAnswer CConsolePrompt::Show(const std::string& text, PromptButtons buttons, PromptIcon)
{
    std::cerr << text << '\n';
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        break;
    }
    return PromptAnswer::No;
}

void CConsoleNotices::Notice(NoticeLevel, const std::string& text)
{
    std::cerr << text << '\n';
}

uint32_t CSystemClock::Milliseconds()
{
    using namespace std::chrono;
    // The millisecond count is cut to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CSystemClock::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LocalTime CSystemClock::Now()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r fills the caller's struct. tm_year counts from 1900 and tm_mon from 0, hence the
    // +1900 and +1 below.
    localtime_r(&now, &parts);
    LocalTime t;
    t.year = static_cast<uint16_t>(parts.tm_year + 1900);
    t.month = static_cast<uint16_t>(parts.tm_mon + 1);
    t.day = static_cast<uint16_t>(parts.tm_mday);
    t.hour = static_cast<uint16_t>(parts.tm_hour);
    t.minute = static_cast<uint16_t>(parts.tm_min);
    t.second = static_cast<uint16_t>(parts.tm_sec);
    return t;
}

int CSpawnProcessStarter::Start(const std::vector<std::string>& argv)
{
    // An empty argv or an empty program name gets a system error number, as a failed spawn would.
    if (argv.empty() || argv.front().empty())
        return ENOENT;
    // posix_spawnp wants a null-terminated char* array. These pointers borrow argv's strings,
    // which outlive the call.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Collecting finished children first keeps m_children from growing with every start.
    ReapFinished();
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (result == 0)
        m_children.push_back(pid);
    return result;
}

void CSpawnProcessStarter::ReapFinished()
{
    // With WNOHANG, waitpid returns 0 while the child still runs, its pid once collected, and -1
    // on error; any nonzero result drops the entry.
    std::erase_if(m_children, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

IPrompt& CPlatform::DefaultPrompt()
{
    static CConsolePrompt prompt;
    return prompt;
}

INoticeSink& CPlatform::DefaultNotices()
{
    static CConsoleNotices notices;
    return notices;
}

IClock& CPlatform::DefaultClock()
{
    static CSystemClock clock;
    return clock;
}

IProcessStarter& CPlatform::DefaultProcesses()
{
    static CSpawnProcessStarter processes;
    return processes;
}

IFileOpener& CPlatform::DefaultOpener()
{
    static CXdgOpenFileOpener opener;
    return opener;
}
