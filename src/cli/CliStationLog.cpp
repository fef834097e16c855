#include "CliStationLog.h"

#include "FileTools.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the exclusive lock for one line.
class CFileLock {
public:
    explicit CFileLock(int fd) : m_fd(fd)
    {
        int result = 0;
        do {
            result = ::flock(m_fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        m_locked = result == 0;
    }
    ~CFileLock()
    {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
    }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    bool Locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};

// The log file, open for one line.
class CLogFile {
public:
    explicit CLogFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644))
    {
    }
    ~CLogFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    int Fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::string CStationLog::Failure(const char* step) const
{
    return "Station log <" + m_path + "> cannot be " + step + ": " + std::strerror(errno);
}

// Why the file just opened cannot take lines; empty when it can.
std::string CStationLog::Refusal(int fd) const
{
    if (fd < 0)
        return Failure("written");
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return "Station log <" + m_path + "> cannot be written: it is no regular file";
    return {};
}

std::string CStationLog::Open(const std::string& path)
{
    m_path = path;
    const CLogFile file(path);
    std::string refused = Refusal(file.Fd());
    m_open = refused.empty();
    return refused;
}

std::string CStationLog::Append(const std::string& line) const
{
    if (!m_open)
        return "Station log <" + m_path + "> is not open";
    const CLogFile file(m_path);
    if (std::string refused = Refusal(file.Fd()); !refused.empty())
        return refused;
    const CFileLock lock(file.Fd());
    if (!lock.Locked())
        return Failure("locked");
    if (!WriteAll(file.Fd(), line + '\n'))
        return Failure("written");
    if (::fsync(file.Fd()) != 0)
        return Failure("flushed to the disk");
    return {};
}
