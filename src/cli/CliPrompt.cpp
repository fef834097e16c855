#include "CliPrompt.h"

PromptAnswer CCliPrompt::Show(const std::string& text, PromptButtons buttons, PromptIcon)
{
    m_err << text << '\n';
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::OkCancel:
    case PromptButtons::YesNoCancel:
        m_err << "Cancel\n";
        return PromptAnswer::Cancel;
    case PromptButtons::YesNo:
        break;
    }
    m_err << (m_answerYes ? "Yes (--yes)\n" : "No (give --yes to answer Yes)\n");
    return m_answerYes ? PromptAnswer::Yes : PromptAnswer::No;
}
