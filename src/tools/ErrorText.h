#pragma once

#include <string>

// Error-text holder carried by nearly every component: failing components
// hand their text upward by Take() and the caller's Append().
class CErrorText {
public:
    void ClearError();
    void Append(const std::string& text);
    std::string Take();
    const std::string& FirstText() const { return m_first; }
    const std::string& Text() const { return m_text; }
    bool HasError() const { return m_error; }

private:
    std::string m_text;
    std::string m_first;
    bool m_error = false;
};
