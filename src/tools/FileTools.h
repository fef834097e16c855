#pragma once

#include <string>
#include <vector>

// Small file and process helpers of the application shell.

// True when the path names an existing file or folder.
bool FileExists(const std::string& path);

// folder + name + "." + extension, with a '/' after the folder when it has none.
// An empty folder or extension adds no separator or dot.
std::string JoinPath(const std::string& folder, const std::string& name, const std::string& extension);

// The folder part of a path, ending in '/' ("" when the path has no folder).
std::string ProgramDirectory(const std::string& path);

// Starts argv[0] with the other elements as its arguments, never through a shell, so a path with
// blanks or shell characters stays one argument. 0 when the process started; otherwise a report
// line is written and a non-zero start result returned: 2 file not found, 3 path not found,
// 8 out of memory, 11 file is invalid, else the system error number.
int RunCommand(const std::vector<std::string>& argv);

// Opens a text file in the desktop's editor: 0, -1 for an empty path, -2 when the start failed.
int OpenInEditor(const std::string& path);
