#pragma once

#include <string>

// The program's help with the exit codes, or one command's help; empty for an unknown command.
std::string ProgramHelp();
std::string CommandHelp(const std::string& command);
