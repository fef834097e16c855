#pragma once

#include "Platform.h"

#include <ostream>

// The desktop program's message boxes on standard error; its one question (the bus-load
// question of a write) is answered from the command line.
class CCliPrompt : public IPrompt {
public:
    CCliPrompt(std::ostream& err, bool answerYes) : m_err(err), m_answerYes(answerYes) {}

    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;

private:
    std::ostream& m_err;
    bool m_answerYes;
};
