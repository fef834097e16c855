/*
 * Holds an INI-style file as its own lines: the lines before any section, then sections that each
 * keep their raw lines plus a map from lower-cased key to line index. A map from lower-cased
 * section name to section index sits beside them. Load and Read clear everything and parse, and
 * lookups go through Find. WriteString edits a line in place or inserts a new one. Text writes
 * every line back with CR LF ends, so comments and lines that are not keys survive a load and
 * save.
 */
#include "PrivateProfile.h"

#include "FileTools.h"
#include "ReplacementFile.h"
#include "Utf8Text.h"

#include <climits>

namespace {

constexpr const char* kBlanks = " \t";
constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

// Only spaces and tabs count as blanks; an all-blank text gives an empty string.
std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Folds ASCII letters only; other bytes, including UTF-8 sequences, must match exactly.
std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A value as it reads back: a line break inside it would end the line and let the rest pose as
// a key of its own, so it becomes a blank; surrounding blanks are dropped as the reader does.
std::string AsOneLine(std::string value)
{
    for (char& c : value) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return Trim(value);
}

} // namespace

void CPrivateProfile::Clear()
{
    m_bom = false;
    m_linesRead = 0;
    m_lastLineEnded = true;
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
}

bool CPrivateProfile::Load(const std::string& path)
{
    Clear();
    std::string content;
    if (!ReadRegularFile(path, content, m_loadFailure))
        return false;
    Parse(content);
    return true;
}

void CPrivateProfile::Read(const std::string& content)
{
    Clear();
    Parse(content);
}

void CPrivateProfile::Parse(const std::string& content)
{
    std::size_t pos = 0;
    // On content shorter than three bytes the compare is unequal, so no BOM is taken.
    if (content.compare(0, 3, kUtf8Bom) == 0) {
        m_bom = true;
        pos = 3;
    }
    while (pos < content.size()) {
        // A line ends at LF, and a CR just before it is dropped, so CR LF and LF read alike. For
        // example, "a=1\r\nb" gives the lines "a=1" and "b", and the last piece is taken even
        // without a line end.
        std::size_t end = content.find('\n', pos);
        const std::size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        if (end > pos && content[end - 1] == '\r')
            --end;
        AddLine(content.substr(pos, end - pos), ++m_linesRead);
        pos = next;
    }
    // Empty content, or content that is only a BOM, counts as ended; this also keeps back() off an
    // empty string.
    m_lastLineEnded = content.size() <= (m_bom ? 3u : 0u) || content.back() == '\n';
}

void CPrivateProfile::AddLine(const std::string& text, std::size_t number)
{
    const std::string trimmed = Trim(text);
    // A header needs '[' first and a ']' somewhere after it; text after the ']' is ignored. "[abc"
    // without a ']' falls through as an ordinary line.
    if (!trimmed.empty() && trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        if (close != std::string::npos) {
            AddSection(Trim(trimmed.substr(1, close - 1)), text, number);
            return;
        }
    }
    Line line;
    line.text = text;
    line.number = number;
    const std::size_t equals = trimmed.find('=');
    // A line gets a key only if it is not a ';' comment and has '='. "=5" yields an empty key and
    // is kept but never indexed.
    if (!trimmed.empty() && trimmed.front() != ';' && equals != std::string::npos) {
        line.key = Trim(trimmed.substr(0, equals));
        line.value = AsOneLine(trimmed.substr(equals + 1)); // a carriage return inside reads as written
    }
    // Lines before the first header are kept for writing back, but no lookup can find them.
    if (m_sections.empty()) {
        m_preamble.push_back(std::move(line));
        return;
    }
    Section& section = m_sections.back();
    if (!line.key.empty())
        section.keys.emplace(Lower(line.key), section.lines.size()); // first occurrence wins
    section.lines.push_back(std::move(line));
}

CPrivateProfile::Section& CPrivateProfile::AddSection(const std::string& name, const std::string& header,
                                                     std::size_t number)
{
    Section section;
    section.name = name;
    section.header = header;
    section.headerNumber = number;
    m_sections.push_back(std::move(section));
    m_sectionIndex.emplace(Lower(name), m_sections.size() - 1); // first occurrence wins
    return m_sections.back();
}

const CPrivateProfile::Line* CPrivateProfile::Find(const std::string& section, const std::string& key) const
{
    const auto found = m_sectionIndex.find(Lower(section));
    if (found == m_sectionIndex.end())
        return nullptr;
    const Section& s = m_sections[found->second];
    const auto line = s.keys.find(Lower(key));
    // The stored index stays valid because WriteString inserts only after the last key line.
    return line == s.keys.end() ? nullptr : &s.lines[line->second];
}

std::string CPrivateProfile::GetString(const std::string& section, const std::string& key,
                                       const std::string& defaultValue, std::size_t bufferSize) const
{
    // A zero size gives an empty result and keeps bufferSize - 1 from wrapping around.
    if (bufferSize == 0)
        return {};
    const Line* line = Find(section, key);
    if (line != nullptr)
        return std::string(Utf8Prefix(line->value, bufferSize - 1));
    // The default loses only its trailing blanks; its leading blanks stay.
    const std::size_t last = defaultValue.find_last_not_of(kBlanks);
    const std::string trimmed = last == std::string::npos ? std::string() : defaultValue.substr(0, last + 1);
    return std::string(Utf8Prefix(trimmed, bufferSize - 1));
}

long CPrivateProfile::GetInt(const std::string& section, const std::string& key, long defaultValue) const
{
    const Line* line = Find(section, key);
    if (line == nullptr)
        return defaultValue;
    const std::string& value = line->value;
    std::size_t pos = 0;
    // For example, "12abc" gives 12, "-" gives 0, and twenty 9s give LONG_MAX. Each step checks
    // the bound before multiplying, so an overflow saturates and stays saturated.
    const bool negative = pos < value.size() && value[pos] == '-';
    if (pos < value.size() && (value[pos] == '-' || value[pos] == '+'))
        ++pos;
    long result = 0;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        const int digit = value[pos] - '0';
        if (negative)
            result = result < (LONG_MIN + digit) / 10 ? LONG_MIN : result * 10 - digit;
        else
            result = result > (LONG_MAX - digit) / 10 ? LONG_MAX : result * 10 + digit;
    }
    return result;
}

bool CPrivateProfile::HasSection(const std::string& section) const
{
    return m_sectionIndex.contains(Lower(section));
}

bool CPrivateProfile::HasKey(const std::string& section, const std::string& key) const
{
    return Find(section, key) != nullptr;
}

std::size_t CPrivateProfile::LineOf(const std::string& section, const std::string& key) const
{
    const Line* line = Find(section, key);
    return line != nullptr ? line->number : 0;
}

std::size_t CPrivateProfile::SectionLineOf(const std::string& section) const
{
    const auto found = m_sectionIndex.find(Lower(section));
    return found != m_sectionIndex.end() ? m_sections[found->second].headerNumber : 0;
}

void CPrivateProfile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string name = Trim(section);
    const std::string keyName = Trim(key);
    // An empty or all-blank key writes nothing at all.
    if (keyName.empty())
        return;
    const auto found = m_sectionIndex.find(Lower(name));
    // A missing section is appended at the end, with a header rebuilt from the trimmed name and
    // line number 0.
    Section& s = found != m_sectionIndex.end() ? m_sections[found->second] : AddSection(name, "[" + name + "]");

    const std::string stored = AsOneLine(value);
    const auto existing = s.keys.find(Lower(keyName));
    if (existing != s.keys.end()) {
        Line& line = s.lines[existing->second];
        line.value = stored;
        // The rebuilt line uses the key as spelled in the file, not the caller's spelling.
        line.text = line.key + "=" + stored;
        return;
    }
    // After the last key line: only non-key lines follow it, so no stored index moves.
    std::size_t at = s.lines.size();
    while (at > 0 && s.lines[at - 1].key.empty())
        --at;
    // Number 0 marks the line as written since the load, so LineOf reports 0 for it. For example,
    // with lines "a=1", ";c" and a blank line, the new key lands at index 1.
    s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{keyName + "=" + stored, keyName, stored, 0});
    s.keys.emplace(Lower(keyName), at);
}

void CPrivateProfile::WriteInt(const std::string& section, const std::string& key, long value)
{
    WriteString(section, key, std::to_string(value));
}

std::string CPrivateProfile::Text() const
{
    std::string out;
    // A BOM that was read is written back.
    if (m_bom)
        out += kUtf8Bom;
    const auto append = [&out](const std::string& text) {
        // Every line, the last one included, gets CR LF, so a saved file always ends with a line
        // end.
        out += text;
        out += "\r\n";
    };
    for (const Line& line : m_preamble)
        append(line.text);
    for (const Section& section : m_sections) {
        append(section.header);
        for (const Line& line : section.lines)
            append(line.text);
    }
    return out;
}

bool CPrivateProfile::Save(const std::string& path, std::string* reason) const
{
    return ReplaceFileContent(path, Text(), reason);
}
