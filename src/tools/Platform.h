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

// The programs' boxes and questions; the core only tells, through the notice sink below.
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

// What the core tells the user without waiting for an answer (a full report log, a driver that
// cannot be opened): the program decides how it shows, the core never asks anything.
enum class NoticeLevel { Information, Warning, Error };

class INoticeSink {
public:
    virtual ~INoticeSink() = default;
    virtual void Notice(NoticeLevel level, const std::string& text) = 0;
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

// The 32-bit tag of a tree item: the branch it lies in (bits 16..23), what the item is inside
// it (bits 12..15; kEntry for a device or an interface and its detail lines) and its number
// (bits 0..11: a configuration holds up to 1000 devices).
namespace TreeTag {
constexpr uint32_t kEntry = 1;
constexpr uint32_t Make(uint32_t branch, uint32_t item = 0, uint32_t number = 0)
{
    return branch << 16 | item << 12 | number;
}
constexpr uint32_t Branch(uint32_t tag) { return (tag >> 16) & 0xFF; }
constexpr uint32_t Item(uint32_t tag) { return (tag >> 12) & 0xF; }
constexpr uint32_t Number(uint32_t tag) { return tag & 0xFFF; }
} // namespace TreeTag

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

// Notices go to standard error, as the console prompt shows a message.
class CConsoleNotices : public INoticeSink {
public:
    void Notice(NoticeLevel level, const std::string& text) override;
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
    INoticeSink* notices = &DefaultNotices();
    IClock* clock = &DefaultClock();
    IProcessStarter* processes = &DefaultProcesses();
    IFileOpener* opener = &DefaultOpener();

    static IPrompt& DefaultPrompt();
    static INoticeSink& DefaultNotices();
    static IClock& DefaultClock();
    static IProcessStarter& DefaultProcesses();
    // Starts xdg-open through the process seam; the desktop program installs its own.
    static IFileOpener& DefaultOpener();
};

inline CPlatform& Platform() { return ProgramWide<CPlatform>::Get(); }
