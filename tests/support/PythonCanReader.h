#pragma once

#include <string>

// What python3 prints for the program text with the file as its argument; a text starting with
// "python3" when it failed or did not start.
std::string RunPython(const std::string& program, const std::string& path);

// What python-can's can.CanutilsLogReader reads from a can-utils log file, one line per frame:
// "<time with 6 decimals> <channel> <identifier in hex> <data in hex>". Debian's python3-can
// serves /usr/bin/python3 only.
std::string ReadWithPythonCan(const std::string& path);
