#pragma once

#include "Platform.h"

class QWidget;

// The core's message boxes and questions as Qt message boxes over the main window.
class CQtPrompt : public IPrompt {
public:
    void SetParent(QWidget* parent) { m_parent = parent; }

    PromptAnswer Show(const std::string& text, PromptButtons buttons, PromptIcon icon) override;
    PromptAnswer ShowTitled(const std::string& title, const std::string& text, PromptButtons buttons,
                            PromptIcon icon) override;

private:
    QWidget* m_parent = nullptr;
};
