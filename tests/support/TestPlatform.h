#pragma once

#include "Platform.h"
#include "ReportFile.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A clock that only moves when told to: Sleep() advances it, nothing blocks.
class CFakeClock : public IClock {
public:
    uint32_t Milliseconds() override { return m_ms; }
    void Sleep(uint32_t milliseconds) override;
    LocalTime Now() override { return m_now; }

    void Advance(uint32_t milliseconds) { m_ms += milliseconds; }
    void SetNow(const LocalTime& now) { m_now = now; }
    const std::vector<uint32_t>& Sleeps() const { return m_sleeps; }

private:
    uint32_t m_ms = 1000;
    LocalTime m_now{2012, 12, 4, 10, 15, 0};
    std::vector<uint32_t> m_sleeps;
};

// Answers questions from a script and records every text shown.
class CScriptedPrompt : public IPrompt {
public:
    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    PromptAnswer ShowTitled(const std::string& title, const std::string& text, PromptButtons buttons,
                            PromptIcon icon) override;

    void QueueAnswer(PromptAnswer answer) { m_answers.push_back(answer); }
    // Runs at every box, while it would be open: what the window shows behind it.
    void WhenShown(std::function<void()> look) { m_whenShown = std::move(look); }
    const std::vector<std::string>& Shown() const { return m_shown; }
    const std::vector<std::string>& Titles() const { return m_titles; }
    // The icon of each text shown, in the same order.
    const std::vector<PromptIcon>& Icons() const { return m_icons; }

private:
    std::deque<PromptAnswer> m_answers;
    std::vector<std::string> m_shown;
    std::vector<std::string> m_titles;
    std::vector<PromptIcon> m_icons;
    std::function<void()> m_whenShown;
};

// Records every notice, its text and its level.
class CRecordingNotices : public INoticeSink {
public:
    void Notice(NoticeLevel level, const std::string& text) override;

    const std::vector<std::string>& Shown() const { return m_shown; }
    const std::vector<NoticeLevel>& Levels() const { return m_levels; }

private:
    std::vector<std::string> m_shown;
    std::vector<NoticeLevel> m_levels;
};

// Records the argument vectors of started processes and answers with a set result.
class CRecordingProcessStarter : public IProcessStarter {
public:
    int Start(const std::vector<std::string>& argv) override;

    int result = 0;
    std::vector<std::vector<std::string>> started;
};

// Installs a fresh report log and scripted seams for one test.
class CTestPlatform {
public:
    CTestPlatform();

    CFakeClock clock;
    CScriptedPrompt prompt;
    CRecordingNotices notices;
    CRecordingProcessStarter processes;
    CReportFile report;

private:
    CPlatform m_platform;
    ProgramWide<CPlatform>::Scope m_platformScope;
    ProgramWide<CReportFile>::Scope m_reportScope;
};
