#pragma once

// The user's yes to a write: the questions the device's configuration needs, asked in turn.
#include "Platform.h"
#include "ZelDevice.h"

// True when the user answered yes to every question (or there was none); the first no ends it.
inline bool UserAgreesToWrite(const CZelDevice& device, IPrompt& prompt)
{
    for (const std::string& question : device.WriteQuestions()) {
        if (prompt.Show(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return false;
    }
    return true;
}
