#pragma once

#include "Platform.h"

#include <ostream>
#include <set>
#include <string>

// The desktop program's message boxes and the core's notices on standard error; its one
// question (the bus-load question of a write) is answered from the command line.
class CCliPrompt : public IPrompt, public INoticeSink {
public:
    CCliPrompt(std::ostream& err, bool answerYes) : m_err(err), m_answerYes(answerYes) {}

    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    void Notice(NoticeLevel level, const std::string& text) override;
    // The text without the lines a message already printed, so that a failure's cause shows once.
    std::string Untold(const std::string& text) const;

private:
    void Tell(const std::string& text);

    std::ostream& m_err;
    bool m_answerYes;
    std::set<std::string> m_toldLines;
};
