#pragma once

#include "Platform.h"

#include <ostream>
#include <set>
#include <string>

// The desktop program's message boxes on standard error; its one question (the bus-load
// question of a write) is answered from the command line.
class CCliPrompt : public IPrompt {
public:
    CCliPrompt(std::ostream& err, bool answerYes) : m_err(err), m_answerYes(answerYes) {}

    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    // The text without the lines a message already printed, so that a failure's cause shows once.
    std::string Untold(const std::string& text) const;

private:
    std::ostream& m_err;
    bool m_answerYes;
    std::set<std::string> m_toldLines;
};
