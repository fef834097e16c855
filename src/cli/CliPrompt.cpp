/*
 * Answers message boxes and notices on standard error without asking anyone. Each text is printed
 * and its non-empty lines are remembered. Ok is answered Ok, boxes offering Cancel are cancelled,
 * and a Yes/No question gets the --yes setting. Untold later strips the remembered lines from a
 * failure text.
 */
#include "CliPrompt.h"

#include <sstream>

namespace {

template <class Visit>
void ForEachLine(const std::string& text, Visit visit)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        visit(line);
}

} // namespace

void CCliPrompt::Tell(const std::string& text)
{
    m_err << text << '\n';
    ForEachLine(text, [this](const std::string& line) {
        if (!line.empty())
            m_toldLines.insert(line);
    });
}

void CCliPrompt::Notice(NoticeLevel, const std::string& text)
{
    Tell(text);
}

PromptAnswer CCliPrompt::Show(const std::string& text, PromptButtons buttons, PromptIcon)
{
    Tell(text);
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

std::string CCliPrompt::Untold(const std::string& text) const
{
    std::string kept;
    ForEachLine(text, [&](const std::string& line) {
        // A line is dropped only on an exact match, spaces included.
        if (m_toldLines.count(line) == 0)
            kept += line + '\n';
    });
    // The blank lines that stood between the dropped lines go with them.
    const std::size_t end = kept.find_last_not_of("\n ");
    return end == std::string::npos ? std::string() : kept.substr(0, end + 1) + '\n';
}
