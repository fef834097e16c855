#pragma once

#include <string>

// Decimal texts that read back to exactly the value written (with from_chars, in any locale):
// the six-decimal "%f" form where that is exact and short, else the shortest exact form
// (for example 1e+79 or 1e-07).
std::string ExactDecimal(double value);
// For a value kept as f32 and read back through a double.
std::string ExactDecimal(float value);
