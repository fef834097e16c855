#pragma once

#include <functional>
#include <string>

// The station's record of every module: one line per module, appended to a file that several
// stations may share. Each line is on the disk before the caller goes on, and a line is
// written under an exclusive advisory lock, so lines of two stations never mix. The file holds
// only whole lines: a line that could not be written whole is cut off again, and a torn line
// left by a station killed while writing is cut off before the next line. The file is opened
// for each line, so a log rotated or removed meanwhile gets the line in a file of its name.
class CStationLog {
public:
    // Writes all of the text to the descriptor: false when it could not (errno tells why).
    using Writer = std::function<bool(int fd, const std::string& text)>;
    CStationLog();
    // The writer is the seam through which tests cut a line short.
    explicit CStationLog(Writer writer);

    // Checks that the file can be appended to (creating it): an empty text, else why not.
    std::string Open(const std::string& path);
    bool IsOpen() const { return m_open; }
    // Appends the line and a line end, then flushes the file to the disk: an empty text, else
    // what failed.
    std::string Append(const std::string& line) const;

private:
    std::string Failure(const char* step) const;
    std::string Refusal(int fd) const;

    Writer m_writer;
    std::string m_path;
    bool m_open = false;
};
