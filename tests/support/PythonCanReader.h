#pragma once

#include <string>

// What python-can's can.CanutilsLogReader reads from a can-utils log file, one line per frame:
// "<time with 6 decimals> <channel> <identifier in hex> <data in hex>"; a text starting with
// "python" when the reader failed. Debian's python3-can serves /usr/bin/python3 only.
std::string ReadWithPythonCan(const std::string& path);
