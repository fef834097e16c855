#pragma once

#include <string>

// The station's record of every module: one line per module, appended to a file that several
// stations may share. Each line is on the disk before the caller goes on, and a line is
// written under an exclusive advisory lock, so lines of two stations never mix.
class CStationLog {
public:
    CStationLog() = default;
    ~CStationLog();
    CStationLog(const CStationLog&) = delete;
    CStationLog& operator=(const CStationLog&) = delete;

    // Opens (creates) the file for appending: an empty text, else why it cannot be written.
    std::string Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }
    // Appends the line and a line end, then flushes the file to the disk: an empty text, else
    // what failed.
    std::string Append(const std::string& line);

private:
    std::string Failure(const char* step) const;

    std::string m_path;
    int m_fd = -1;
};
