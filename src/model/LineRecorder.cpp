/*
 * Buffers whole lines from the subclasses and writes them to one descriptor. Create opens the file
 * and writes the header, and Added triggers Write by size or by frame time. Flush and Close report
 * the result. Fail stops the recording and keeps its reason until a Flush or Close answers it.
 */
#include "LineRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

CLineRecorder::~CLineRecorder()
{
    Close();
}

int CLineRecorder::Create(const std::string& path, std::string header)
{
    // Closing first flushes and ends any earlier recording before the counts are reset and the
    // file is truncated.
    Close();
    ClearError();
    m_path = path;
    m_pending = std::move(header);
    m_written = 0;
    m_lines = 0;
    m_pendingLines = 0;
    m_started = false;
    m_file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int created = m_file < 0 ? Fail("cannot create", errno) : Flush();
    m_failureUntold = false; // the result tells it
    return created == 1 ? 1 : -1;
}

double CLineRecorder::SinceStart(double seconds)
{
    if (!m_started) {
        m_started = true;
        m_startSeconds = seconds;
        m_lastFlushSeconds = seconds;
    }
    return seconds - m_startSeconds;
}

void CLineRecorder::Added(double seconds, uint64_t lines)
{
    m_pendingLines += lines;
    // With the last flush at frame time 10.0, a frame at 11.0 writes, as does any frame once 65536
    // bytes are pending.
    if (m_pending.size() >= kFlushBytes || seconds - m_lastFlushSeconds >= kFlushSeconds) {
        m_lastFlushSeconds = seconds;
        Write();
    }
}

int CLineRecorder::Flush()
{
    if (m_file < 0)
        return std::exchange(m_failureUntold, false) ? -1 : 0;
    const int written = Write();
    m_failureUntold = false; // the result tells it
    return written;
}

int CLineRecorder::Write()
{
    if (m_file < 0)
        return 0;
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const ssize_t wrote = ::write(m_file, m_pending.data() + done, m_pending.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a full disk (ENOSPC).
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : ENOSPC;
            // A line written in part is taken back, so the file ends with a whole line.
            const std::size_t lastBreak = done == 0 ? std::string::npos : m_pending.rfind('\n', done - 1);
            const std::size_t kept = lastBreak == std::string::npos ? 0 : lastBreak + 1;
            [[maybe_unused]] const int truncated = ::ftruncate(m_file, static_cast<off_t>(m_written + kept));
            m_lines += static_cast<uint64_t>(std::count(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(kept), '\n'));
            return Fail("recording stopped after " + std::to_string(m_lines) + " " + m_unit + ", cannot write", error);
        }
        done += static_cast<std::size_t>(wrote);
    }
    m_written += m_pending.size();
    m_lines += m_pendingLines;
    m_pendingLines = 0;
    m_pending.clear();
    return 1;
}

int CLineRecorder::Close()
{
    const int flushed = Flush();
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    return flushed;
}

int CLineRecorder::Fail(const std::string& what, int error)
{
    Append("Recording: " + what + " <" + m_path + ">: " + std::strerror(error));
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    // Dropping the pending text keeps Lines() equal to what the file holds.
    m_pending.clear();
    m_pendingLines = 0;
    m_failureUntold = true;
    return -1;
}
