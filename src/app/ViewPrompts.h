#pragma once

#include "Platform.h"

#include <string>

// The main view's two kinds of box: a warning to acknowledge and a yes-or-no question.
inline void ShowMessage(const std::string& text)
{
    Platform().prompt->Show(text, PromptButtons::Ok, PromptIcon::Warning);
}

inline bool AskYesNo(const std::string& text)
{
    return Platform().prompt->Show(text, PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
}
