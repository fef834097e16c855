#pragma once

#include "ProgramWide.h"

#include <cstdint>
#include <string>
#include <vector>

// The core never opens a window, waits or starts a program itself: it goes
// through these seams, which the GUI implements with Qt and tests with scripts.

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class IPrompt {
public:
    virtual ~IPrompt() = default;
    virtual PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) = 0;
    // A box with its own title; prompts without titles show the text alone.
    virtual PromptAnswer ShowTitled([[maybe_unused]] const std::string& title, const std::string& text,
                                    PromptButtons buttons, PromptIcon icon)
    {
        return Show(text, buttons, icon);
    }
};

struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint32_t Milliseconds() = 0; // monotonic
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual LocalTime Now() = 0;
};

class IProcessStarter {
public:
    virtual ~IProcessStarter() = default;
    // Starts argv[0] with the given arguments, never through a shell.
    // Returns 0 when the process started, else the system error number.
    virtual int Start(const std::vector<std::string>& argv) = 0;
};

class IFileOpener {
public:
    virtual ~IFileOpener() = default;
    // Shows the file in the program the desktop assigns to its kind; empty when that program
    // started, else why nothing could open it.
    virtual std::string Open(const std::string& path) = 0;
};

// Where the core inserts tree items (device summary, interface list).
using TreeItem = std::uintptr_t;
constexpr TreeItem kNoTreeItem = 0;

class ITreeSink {
public:
    virtual ~ITreeSink() = default;
    // Appends an item as last child of parent; returns the new item.
    virtual TreeItem Insert(TreeItem parent, const std::string& text, uint32_t data) = 0;
    virtual uint32_t Data(TreeItem item) const = 0;
};

// Console stand-ins used until the program or a test installs its own.
class CConsolePrompt : public IPrompt {
public:
    // Messages go to standard error; questions are answered with the safe "No"/"Cancel".
    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
};

class CSystemClock : public IClock {
public:
    uint32_t Milliseconds() override;
    void Sleep(uint32_t milliseconds) override;
    LocalTime Now() override;
};

class CSpawnProcessStarter : public IProcessStarter {
public:
    int Start(const std::vector<std::string>& argv) override;

private:
    void ReapFinished();
    std::vector<int> m_children; // started processes not yet collected
};

// The seams in force; replaced as a whole with ProgramWide<CPlatform>::Scope.
struct CPlatform {
    IPrompt* prompt = &DefaultPrompt();
    IClock* clock = &DefaultClock();
    IProcessStarter* processes = &DefaultProcesses();
    IFileOpener* opener = &DefaultOpener();

    static IPrompt& DefaultPrompt();
    static IClock& DefaultClock();
    static IProcessStarter& DefaultProcesses();
    // Starts xdg-open through the process seam; the desktop program installs its own.
    static IFileOpener& DefaultOpener();
};

inline CPlatform& Platform() { return ProgramWide<CPlatform>::Get(); }
