#pragma once

#include <string>

// The Help menu's files: the report file and the manual, opened in the desktop's programs for
// them; a message names the file and why when it is missing or cannot be opened.
void ShowReportFile();
// Asks first; a file that cannot be deleted gets a report line.
void DeleteReportFile();
void ShowManual(const std::string& path);
