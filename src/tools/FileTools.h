#pragma once

#include "Platform.h"

#include <cstdio>
#include <string>
#include <vector>

// Small file and process helpers of the application shell.

// True when the path names an existing file or folder.
bool FileExists(const std::string& path);

enum class FileAccess { Read, Append };

// Opens a file to read it or to append to it (created when missing). Only a regular file is
// opened: a FIFO, a device or a folder in its place is refused without waiting for a writer or
// a reader, so a stray pipe can never block the program. On failure null, with the reason in
// words ("it is a FIFO", "No such file or directory") and errno set.
std::FILE* OpenRegularFile(const std::string& path, FileAccess access, std::string& reason);

// The whole content of a regular file, at most limit bytes of it. A missing file reads as
// empty (true); on failure false with the reason in words.
bool ReadRegularFile(const std::string& path, std::string& content, std::string& reason,
                     std::size_t limit = std::string::npos);

// folder + name + "." + extension, with a '/' after the folder when it has none.
// An empty folder or extension adds no separator or dot.
std::string JoinPath(const std::string& folder, const std::string& name, const std::string& extension);

// The folder part of a path, ending in '/' ("" when the path has no folder).
std::string ProgramDirectory(const std::string& path);

// Flushes the folder that holds path to the disk, so that a file just created or renamed there
// keeps its name after a power loss.
void FlushFolderOf(const std::string& path);

// Writes all of data to the descriptor, going on after a write cut short or interrupted by a
// signal: false when it failed (errno tells why).
bool WriteAll(int fd, const std::string& data);

// Starts argv[0] with the other elements as its arguments, never through a shell, so a path with
// blanks or shell characters stays one argument. 0 when the process started; otherwise a report
// line is written and a non-zero start result returned: 2 file not found, 3 path not found,
// 8 out of memory, 11 file is invalid, else the system error number.
int RunCommand(const std::vector<std::string>& argv);

// Opens files with xdg-open, started through the process seam.
class CXdgOpenFileOpener : public IFileOpener {
public:
    std::string Open(const std::string& path) override;
};

// Shows a file in the program the desktop assigns to it (the opener of the platform seams):
// 0; -1 for an empty path; -2 when nothing could open it, with why in reason.
int OpenWithDesktop(const std::string& path, std::string& reason);
