/*
 * Gathers error lines, each ended by a newline, and keeps the line appended to an empty text as
 * the first one; Take hands the text over but leaves that first line in place.
 */
#include "ErrorText.h"

void CErrorText::ClearError()
{
    m_text.clear();
    m_first.clear();
    m_error = false;
}

void CErrorText::Append(const std::string& text)
{
    if (m_text.empty())
        m_first = text;
    m_text += text;
    m_text += '\n';
    m_error = true;
}

std::string CErrorText::Take()
{
    std::string taken;
    taken.swap(m_text);
    m_error = false;
    return taken;
}
