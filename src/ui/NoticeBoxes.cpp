/*
 * Shows each core notice as a prompt box with only an OK button and an icon chosen by the notice's
 * level.
 */
#include "NoticeBoxes.h"

namespace {

PromptIcon IconOf(NoticeLevel level)
{
    switch (level) {
    case NoticeLevel::Information:
        return PromptIcon::Information;
    case NoticeLevel::Warning:
        return PromptIcon::Warning;
    case NoticeLevel::Error:
        // Error, and any value outside the named cases, falls through to the error icon.
        break;
    }
    return PromptIcon::Error;
}

} // namespace

void CNoticeBoxes::Notice(NoticeLevel level, const std::string& text)
{
    m_prompt.Show(text, PromptButtons::Ok, IconOf(level));
}
