#pragma once

#include "ZelModuleCompare.h"

#include <QJsonArray>

#include <string>
#include <vector>

// The two sides of a comparison: their table headings and JSON keys.
struct DifferenceSides {
    const char* heading[2] = {"Configuration", "Module"};
    const char* key[2] = {"configuration", "module"};
};

// The differences as an aligned table with a heading line; nothing when there are none.
std::string DifferencesTable(const std::vector<ZelDifference>& differences, const DifferenceSides& sides);
// Each difference as an object: signal, where, field and the two sides' values.
QJsonArray DifferenceList(const std::vector<ZelDifference>& differences, const DifferenceSides& sides);

// The differences between a configuration and its module as the table with the summary line
// after it, or as one JSON document with the same fields.
std::string DifferencesText(const std::vector<ZelDifference>& differences);
std::string DifferencesJson(const std::vector<ZelDifference>& differences);
