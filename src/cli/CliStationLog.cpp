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

} // namespace

CStationLog::~CStationLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string CStationLog::Failure(const char* step) const
{
    return "Station log <" + m_path + "> cannot be " + step + ": " + std::strerror(errno);
}

std::string CStationLog::Open(const std::string& path)
{
    m_path = path;
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (m_fd < 0)
        return Failure("written");
    struct stat status {};
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        return "Station log <" + path + "> cannot be written: it is no regular file";
    }
    return {};
}

std::string CStationLog::Append(const std::string& line)
{
    if (m_fd < 0)
        return "Station log <" + m_path + "> is not open";
    const CFileLock lock(m_fd);
    if (!lock.Locked())
        return Failure("locked");
    if (!WriteAll(m_fd, line + '\n'))
        return Failure("written");
    if (::fsync(m_fd) != 0)
        return Failure("flushed to the disk");
    return {};
}
