#pragma once

#include "Platform.h"

// The core's notices as boxes to acknowledge, with the icon of their level, shown through the
// program's prompt like its own warnings.
class CNoticeBoxes : public INoticeSink {
public:
    explicit CNoticeBoxes(IPrompt& prompt) : m_prompt(prompt) {}

    void Notice(NoticeLevel level, const std::string& text) override;

private:
    IPrompt& m_prompt;
};
