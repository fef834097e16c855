/*
 * Turns live frames into CSV rows. Open writes the header and sizes one scratch cell per column.
 * OnFrame times each frame from the first one seen, and AppendRow fills the row into the pending
 * text, which CLineRecorder writes out.
 */
#include "CsvRecorder.h"

#include <charconv>

namespace {

// A cell as a CSV reader takes it back: quoted when it holds a separator, quote or line break.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // Quotes are doubled inside the quoted cell: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Locale-independent: always a decimal point.
std::string Number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Seconds(double value)
{
    char buffer[64];
    // Six fixed decimals: 1.5 seconds is written 1.500000.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string CCsvRecorder::Heading(const std::string& name, const std::string& unit)
{
    return name + " [" + unit + "]";
}

int CCsvRecorder::Open(const std::string& path, std::vector<Column> columns)
{
    m_columns = std::move(columns);
    m_cells.assign(m_columns.size(), {});
    std::string header = "Time [s]";
    for (const Column& column : m_columns)
        header += ',' + CsvField(column.heading);
    header += '\n';
    return Create(path, std::move(header));
}

void CCsvRecorder::OnFrame(double seconds, std::span<const LiveValue> values)
{
    if (!IsOpen())
        return;
    // SinceStart runs before the row test, so the first frame sets time zero even when it carries
    // no recorded signal; a frame without a row still lets Added flush on time.
    const bool row = AppendRow(SinceStart(seconds), values);
    Added(seconds, row ? 1 : 0);
}

bool CCsvRecorder::AppendRow(double seconds, std::span<const LiveValue> values)
{
    bool carried = false;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        m_cells[c].clear();
        for (const LiveValue& value : values) {
            // No break: when a signal appears twice in a frame, its last value wins.
            if (value.signal == m_columns[c].signal) {
                m_cells[c] = Number(value.value);
                carried = true;
            }
        }
    }
    if (!carried)
        return false;
    std::string& row = Pending();
    row += Seconds(seconds);
    for (const std::string& cell : m_cells) {
        row += ',';
        row += cell;
    }
    row += '\n';
    return true;
}
