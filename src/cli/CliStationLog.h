#pragma once

#include <string>

// The station's record of every module: one line per module, appended to a file that several
// stations may share. Each line is on the disk before the caller goes on, and a line is
// written under an exclusive advisory lock, so lines of two stations never mix. The file is
// opened for each line, so a log rotated or removed meanwhile gets the line in a file of its name.
class CStationLog {
public:
    // Checks that the file can be appended to (creating it): an empty text, else why not.
    std::string Open(const std::string& path);
    bool IsOpen() const { return m_open; }
    // Appends the line and a line end, then flushes the file to the disk: an empty text, else
    // what failed.
    std::string Append(const std::string& line) const;

private:
    std::string Failure(const char* step) const;
    std::string Refusal(int fd) const;

    std::string m_path;
    bool m_open = false;
};
