#pragma once

#include "LineRecorder.h"

#include <cstdint>
#include <string>
#include <vector>

// Records live frames into a CSV file: the time in seconds since the first recorded frame,
// then one column per signal; one row per frame that carries any of them, the other cells
// empty. Decimal point, comma separator, UTF-8.
class CCsvRecorder : public CLineRecorder {
public:
    struct Column {
        uint32_t signal = 0; // 1-based number in the device's list
        std::string heading; // "Name [Unit]"
    };

    CCsvRecorder() : CLineRecorder("rows") {}

    static std::string Heading(const std::string& name, const std::string& unit);

    // Creates the file and writes the header: 1, or -1 with the reason in the text.
    int Open(const std::string& path, std::vector<Column> columns);
    void OnFrame(double seconds, std::span<const LiveValue> values) override;

    // The rows recorded: in the file or on their way to it; after a failure, those the file keeps.
    uint64_t Rows() const { return Lines(); }

private:
    // Whether the frame carried a recorded signal, which makes a row.
    bool AppendRow(double seconds, std::span<const LiveValue> values);

    std::vector<Column> m_columns;
    std::vector<std::string> m_cells; // scratch row, one cell per column
};
