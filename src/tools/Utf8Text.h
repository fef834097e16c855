#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The longest prefix of at most maxBytes bytes that does not end inside a UTF-8 sequence,
// so that cutting a text to a field width never leaves an invalid character.
inline std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
