#include "LineRecorder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

CLineRecorder::~CLineRecorder()
{
    Close();
}

int CLineRecorder::Create(const std::string& path, std::string header)
{
    Close();
    ClearError();
    m_path = path;
    m_pending = std::move(header);
    m_written = 0;
    m_started = false;
    m_file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_file < 0)
        return Fail("cannot create", errno);
    return Flush() == 1 ? 1 : -1;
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

void CLineRecorder::Added(double seconds)
{
    if (m_pending.size() >= kFlushBytes || seconds - m_lastFlushSeconds >= kFlushSeconds) {
        m_lastFlushSeconds = seconds;
        Flush();
    }
}

int CLineRecorder::Flush()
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
            // A line written in part is taken back, so the file ends with a whole line.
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

int CLineRecorder::Close()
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

int CLineRecorder::Fail(const std::string& what, int error)
{
    Append("Recording: " + what + " <" + m_path + ">: " + std::strerror(error));
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    m_pending.clear();
    return -1;
}
