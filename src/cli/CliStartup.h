#pragma once

#include <string>

// The start-up of the desktop program as far as the command line needs it: the user folder
// from the per-user profile, the paths derived from it, the options and the report log.
// The options file is only read: the command line changes no option and must not drop
// the desktop program's grid sections by rewriting it.
void StartUp(const std::string& programDirectory);
void WriteStartLine();
void WriteStopLine();
