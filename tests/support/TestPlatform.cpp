/*
 * Implements the test doubles that CTestPlatform installs. The clock records each sleep and moves
 * its time forward without blocking. The prompt answers from a queue, and two recorders keep the
 * notices and the started argument vectors.
 */
#include "TestPlatform.h"

void CFakeClock::Sleep(uint32_t milliseconds)
{
    m_sleeps.push_back(milliseconds);
    m_ms += milliseconds;
}

PromptAnswer CScriptedPrompt::Show(const std::string& text, PromptButtons buttons, PromptIcon icon)
{
    m_shown.push_back(text);
    m_icons.push_back(icon);
    if (m_whenShown)
        m_whenShown();
    if (!m_answers.empty()) {
        PromptAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    // With the queue empty, a box with Yes/No buttons gets Yes and any other box gets Ok, so an
    // unscripted question takes the affirmative path.
    return buttons == PromptButtons::YesNo || buttons == PromptButtons::YesNoCancel ? PromptAnswer::Yes
                                                                                    : PromptAnswer::Ok;
}

PromptAnswer CScriptedPrompt::ShowTitled(const std::string& title, const std::string& text, PromptButtons buttons,
                                         PromptIcon icon)
{
    m_titles.push_back(title);
    return Show(text, buttons, icon);
}

void CRecordingNotices::Notice(NoticeLevel level, const std::string& text)
{
    m_shown.push_back(text);
    m_levels.push_back(level);
}

int CRecordingProcessStarter::Start(const std::vector<std::string>& argv)
{
    started.push_back(argv);
    return result;
}

// The seams are declared before m_platform and the scopes, so they already exist when their
// addresses are stored.
CTestPlatform::CTestPlatform()
    : m_platformScope(m_platform)
    , m_reportScope(report)
{
    m_platform.prompt = &prompt;
    m_platform.notices = &notices;
    m_platform.clock = &clock;
    m_platform.processes = &processes;
}
