#pragma once

#include "ZelModuleCompare.h"

#include <string>
#include <vector>

// The differences between a configuration and its module as an aligned table with the summary
// line after it, or as one JSON document with the same fields.
std::string DifferencesText(const std::vector<ZelDifference>& differences);
std::string DifferencesJson(const std::vector<ZelDifference>& differences);
