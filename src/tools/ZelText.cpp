/*
 * Text helpers for the device file and record fields, all working on bytes without the C locale.
 * Trimming and UTF-8-safe cutting make fixed-width fields, splitting and AsField keep separated
 * lines readable back field by field, and the parser and formatter handle numbers with
 * std::from_chars and std::to_chars.
 */
#include "ZelText.h"

#include "Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace {

std::string_view SkipSpace(std::string_view text)
{
    std::size_t i = 0;
    // Space and '\t' through '\r', the white space of the C locale, matched without consulting any
    // locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    return text.substr(i);
}

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Width 5 turns "  abcdefg " into "abcde".
std::string FitText(std::string_view text, std::size_t width)
{
    // Trimmed before the cut too, so that blanks around a text never take the room of its end.
    return std::string(TrimBlanks(Utf8Prefix(TrimBlanks(text), width)));
}

std::vector<std::string_view> SplitFields(std::string_view text, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    for (;;) {
        // npos becomes the text's size, so the last field runs to the end: "a,,b" gives "a", "",
        // "b", "a," gives "a", "", and "" gives one empty field.
        const std::size_t end = std::min(text.find(separator, pos), text.size());
        fields.push_back(text.substr(pos, end - pos));
        if (end == text.size())
            return fields;
        pos = end + 1;
    }
}

std::string AsField(std::string text, char separator)
{
    // A separator inside the text would otherwise split it into extra fields when the line is read
    // back.
    std::replace(text.begin(), text.end(), separator, ' ');
    return std::string(TrimBlanks(text));
}

long ParseLeadingInt(std::string_view text)
{
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits give LONG_MAX, and with a leading '-' that becomes -LONG_MAX; a lone "-" or
    // "+" gives 0.
    if (ec == std::errc::result_out_of_range)
        value = std::numeric_limits<long>::max();
    else if (ec != std::errc())
        return 0;
    return negative ? -value : value;
}

std::string FormatFixed(double value, int decimals)
{
    // 400 bytes hold the integer digits of the largest double plus the decimals; when decimals
    // make it too long, to_chars fails and std::to_string is used instead.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return std::to_string(value);
    return std::string(buffer, end);
}
