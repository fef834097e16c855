#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the device file and the record fields; all independent of the C locale,
// so a German desktop locale never turns "0.500000" into "0,500000".

// Removes leading and trailing space characters.
std::string_view TrimBlanks(std::string_view text);
// Trimmed of spaces, then at most width bytes (never a partial UTF-8 character).
std::string FitText(std::string_view text, std::size_t width);
// Splits at every separator; an empty field stays a field, so fields keep their positions.
std::vector<std::string_view> SplitFields(std::string_view text, char separator);
// The text as one field of a separated line reads it back: a separator inside it becomes a
// blank, and the blanks around it go.
std::string AsField(std::string text, char separator);
// The leading decimal integer after optional white space and sign; 0 without digits.
long ParseLeadingInt(std::string_view text);
// The value with a fixed number of decimals, like "%.*f".
std::string FormatFixed(double value, int decimals);
