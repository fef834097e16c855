#pragma once

#include "ErrorText.h"
#include "LiveSamples.h"

#include <cstdint>
#include <string>
#include <vector>

// Records live frames into a CSV file: the time in seconds since the first recorded frame,
// then one column per signal; one row per frame that carries any of them, the other cells
// empty. Decimal point, comma separator, UTF-8. Only whole rows reach the file, so a file cut
// off by a crash is valid up to its last line.
class CCsvRecorder : public ILiveFrameSink, public CErrorText {
public:
    struct Column {
        uint32_t signal = 0; // 1-based number in the device's list
        std::string heading; // "Name [Unit]"
    };

    // Rows are handed to the file at the latest after this much frame time or this many bytes.
    static constexpr double kFlushSeconds = 1.0;
    static constexpr std::size_t kFlushBytes = 64 * 1024;

    CCsvRecorder() = default;
    ~CCsvRecorder();
    CCsvRecorder(const CCsvRecorder&) = delete;
    CCsvRecorder& operator=(const CCsvRecorder&) = delete;

    static std::string Heading(const std::string& name, const std::string& unit);

    // Creates the file and writes the header: 1, or -1 with the reason in the text.
    int Open(const std::string& path, std::vector<Column> columns);
    void OnFrame(double seconds, std::span<const LiveValue> values) override;
    // Writes the rows gathered so far: 1, 0 when not recording, -1 when the file refused them;
    // then the recording has stopped, keeps every whole row written and the text says why.
    int Flush();
    // Flushes and closes: the result of the last flush.
    int Close();

    bool IsOpen() const { return m_file >= 0; }
    uint64_t Rows() const { return m_rows; }
    const std::string& Path() const { return m_path; }

private:
    void AppendRow(double seconds, std::span<const LiveValue> values);
    int Fail(const std::string& what, int error);

    int m_file = -1;
    std::string m_path;
    std::vector<Column> m_columns;
    std::vector<std::string> m_cells; // scratch row, one cell per column
    std::string m_pending;            // whole rows not yet in the file
    uint64_t m_written = 0;           // bytes in the file, all of them whole rows
    uint64_t m_rows = 0;
    bool m_started = false;
    double m_startSeconds = 0.0;
    double m_lastFlushSeconds = 0.0;
};
