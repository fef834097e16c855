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
        : m_fd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644))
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

// The length of the file up to and with its last line end: what remains after a torn last line
// is cut off. -1 when the file cannot be read.
off_t WholeLinesLength(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return -1;
    constexpr off_t kChunk = 4096;
    char chunk[kChunk];
    for (off_t end = status.st_size; end > 0;) {
        const off_t start = end > kChunk ? end - kChunk : 0;
        const ssize_t got = ::pread(fd, chunk, static_cast<std::size_t>(end - start), start);
        if (got != end - start)
            return -1;
        for (off_t i = got; i > 0; --i) {
            if (chunk[i - 1] == '\n')
                return start + i;
        }
        end = start;
    }
    return 0;
}

} // namespace

CStationLog::CStationLog() : CStationLog(WriteAll) {}

CStationLog::CStationLog(Writer writer) : m_writer(std::move(writer)) {}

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
    struct stat status {};
    const bool existed = ::stat(path.c_str(), &status) == 0;
    const CLogFile file(path);
    std::string refused = Refusal(file.Fd());
    m_open = refused.empty();
    // A new file's name is on the disk only once its folder is.
    if (m_open && !existed)
        FlushFolderOf(path);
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
    // Under the lock no other station appends, so the file ends where this line begins.
    const off_t whole = WholeLinesLength(file.Fd());
    if (whole < 0 || ::ftruncate(file.Fd(), whole) != 0)
        return Failure("read");
    if (!m_writer(file.Fd(), line + '\n')) {
        const std::string failed = Failure("written");
        if (::ftruncate(file.Fd(), whole) == 0)
            ::fsync(file.Fd());
        return failed;
    }
    if (::fsync(file.Fd()) != 0) {
        const std::string failed = Failure("flushed to the disk");
        if (::ftruncate(file.Fd(), whole) == 0)
            ::fsync(file.Fd());
        return failed;
    }
    return {};
}
