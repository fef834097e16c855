#include "CsvRecorder.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A cell as a CSV reader takes it back: quoted when it holds a separator, quote or line break.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

CCsvRecorder::~CCsvRecorder()
{
    Close();
}

std::string CCsvRecorder::Heading(const std::string& name, const std::string& unit)
{
    return name + " [" + unit + "]";
}

int CCsvRecorder::Open(const std::string& path, std::vector<Column> columns)
{
    Close();
    ClearError();
    m_path = path;
    m_columns = std::move(columns);
    m_cells.assign(m_columns.size(), {});
    m_pending.clear();
    m_written = 0;
    m_rows = 0;
    m_started = false;
    m_file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_file < 0)
        return Fail("cannot create", errno);
    m_pending = "Time [s]";
    for (const Column& column : m_columns)
        m_pending += ',' + CsvField(column.heading);
    m_pending += '\n';
    return Flush() == 1 ? 1 : -1;
}

void CCsvRecorder::OnFrame(double seconds, std::span<const LiveValue> values)
{
    if (m_file < 0)
        return;
    if (!m_started) {
        m_started = true;
        m_startSeconds = seconds;
        m_lastFlushSeconds = seconds;
    }
    AppendRow(seconds - m_startSeconds, values);
    if (m_pending.size() >= kFlushBytes || seconds - m_lastFlushSeconds >= kFlushSeconds) {
        m_lastFlushSeconds = seconds;
        Flush();
    }
}

void CCsvRecorder::AppendRow(double seconds, std::span<const LiveValue> values)
{
    bool carried = false;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        m_cells[c].clear();
        for (const LiveValue& value : values) {
            if (value.signal == m_columns[c].signal) {
                m_cells[c] = Number(value.value);
                carried = true;
            }
        }
    }
    if (!carried)
        return;
    m_pending += Seconds(seconds);
    for (const std::string& cell : m_cells) {
        m_pending += ',';
        m_pending += cell;
    }
    m_pending += '\n';
    ++m_rows;
}

int CCsvRecorder::Flush()
{
    if (m_file < 0)
        return 0;
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const ssize_t wrote = ::write(m_file, m_pending.data() + done, m_pending.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : ENOSPC;
            // A row written in part is taken back, so the file ends with a whole row.
            const std::size_t lastBreak = done == 0 ? std::string::npos : m_pending.rfind('\n', done - 1);
            const uint64_t whole = m_written + (lastBreak == std::string::npos ? 0 : lastBreak + 1);
            [[maybe_unused]] const int truncated = ::ftruncate(m_file, static_cast<off_t>(whole));
            return Fail("recording stopped, cannot write", error);
        }
        done += static_cast<std::size_t>(wrote);
    }
    m_written += m_pending.size();
    m_pending.clear();
    return 1;
}

int CCsvRecorder::Close()
{
    if (m_file < 0)
        return 0;
    const int flushed = Flush();
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    return flushed;
}

int CCsvRecorder::Fail(const std::string& what, int error)
{
    Append("Recording: " + what + " <" + m_path + ">: " + std::strerror(error));
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    m_pending.clear();
    return -1;
}
