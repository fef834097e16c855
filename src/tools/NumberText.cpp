#include "NumberText.h"

#include <charconv>

namespace {

// Longer fixed forms would crowd the readers' buffers (79 characters for a value).
constexpr std::size_t kMaxFixedChars = 32;

double ReadBack(const std::string& text)
{
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

template <class T, class... Format>
std::string ToChars(T value, Format... format)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    return std::string(buffer, result.ptr);
}

// The first candidate that reads back to the value; the last one always does.
template <class T>
std::string FirstExact(T value, const std::string& fixed, const std::string& shortest, const std::string& fallback)
{
    const auto exact = [value](const std::string& text) { return static_cast<T>(ReadBack(text)) == value; };
    if (fixed.size() <= kMaxFixedChars && exact(fixed))
        return fixed;
    if (exact(shortest))
        return shortest;
    return fallback;
}

} // namespace

std::string ExactDecimal(double value)
{
    const std::string shortest = ToChars(value);
    return FirstExact(value, ToChars(value, std::chars_format::fixed, 6), shortest, shortest);
}

std::string ExactDecimal(float value)
{
    // A float's shortest text can round differently on its way through a double; the double's
    // own shortest text of the same value cannot.
    return FirstExact(value, ToChars(value, std::chars_format::fixed, 6), ToChars(value),
                      ToChars(static_cast<double>(value)));
}
