/*
 * Writes a file's new content so that it replaces the old one in one rename. The constructor
 * follows symbolic links to the real file, removes temporary files in that folder whose owning
 * process is gone, and creates its own temporary file with O_EXCL under a name made of the process
 * id and a clock count. Commit copies the target's permission bits, then writes, flushes, closes
 * and renames, and any uncommitted temporary file is removed by Discard or the destructor.
 * ReplaceFileContent first checks what the path names and only sends regular or missing files
 * through CReplacementFile.
 */
#include "ReplacementFile.h"

#include "FileTools.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A chain of more hops than this counts as a loop, so FollowLinks gives an empty path.
constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;

// "/a/b" gives "/a", "/b" gives "/" and "b" gives ".", so relative link targets and temporary
// files resolve beside the named file.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names; empty for a loop of links.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        // A missing path or one that is no link ends the walk, so a link to a missing file yields
        // that file's path, which the save then creates.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        // A result that fills the whole buffer may be cut off, so it counts as a failure, like an
        // empty one.
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return {};
        const std::string link(target, static_cast<std::size_t>(length));
        // A relative target is taken from the link's own folder: a link /etc/x pointing to "y/z"
        // continues with /etc/y/z.
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return {};
}

// The process id in a temporary file's name, or 0 when the name is not one of ours.
pid_t OwnerOf(std::string_view name)
{
    const std::string_view prefix = CReplacementFile::kTempPrefix;
    if (name.substr(0, prefix.size()) != prefix)
        return 0;
    name.remove_prefix(prefix.size());
    long pid = 0;
    std::size_t i = 0;
    // Digits stop before pid could pass INT_MAX; the next character is then a digit rather than
    // '-', so the name gives 0. ".zelcan-tmp-1234-5678" gives 1234.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < INT_MAX / 10; ++i)
        pid = pid * 10 + (name[i] - '0');
    return i < name.size() && name[i] == '-' ? static_cast<pid_t>(pid) : 0;
}

bool ProcessIsGone(pid_t pid)
{
    // Only ESRCH counts as gone, so a live process of another user (EPERM) keeps its file, and pid
    // 0 is never passed to kill.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Temporary files of saves that were killed before their rename.
void RemoveOrphans(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    // "." and ".." lack the prefix and give 0; this process is alive, so its own temporary files
    // stay.
    while (const dirent* entry = ::readdir(dir)) {
        if (ProcessIsGone(OwnerOf(entry->d_name)))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

// An empty path skips link following and leaves m_target empty, so no temporary file is made and
// IsOpen() is false.
CReplacementFile::CReplacementFile(const std::string& path) : m_target(path.empty() ? path : FollowLinks(path))
{
    if (m_target.empty())
        return;
    const std::string folder = FolderOf(m_target);
    RemoveOrphans(folder);
    const std::string stem = folder + "/" + kTempPrefix + std::to_string(::getpid()) + "-";
    // The clock count keeps names of successive saves apart; each attempt adds one, and only
    // EEXIST moves on to the next name, any other error stops.
    const auto start = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < kNameAttempts && m_fd < 0; ++attempt) {
        m_temp = stem + std::to_string(start + attempt);
        // 0666 lets the umask decide for a new file.
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    // Emptying m_temp keeps Discard from unlinking a name this object did not create.
    if (m_fd < 0)
        m_temp.clear();
}

CReplacementFile::~CReplacementFile()
{
    Discard();
}

void CReplacementFile::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool CReplacementFile::Commit(const std::string& content)
{
    if (!IsOpen())
        return false;
    struct stat info {};
    bool ok = true;
    // When the target does not exist yet, the temporary file keeps the mode open gave it;
    // otherwise all mode bits, setuid and sticky included, are copied.
    if (::stat(m_target.c_str(), &info) == 0)
        ok = ::fchmod(m_fd, info.st_mode & 07777) == 0;
    ok = ok && WriteAll(m_fd, content);
    ok = ok && ::fsync(m_fd) == 0;
    // The descriptor is closed even after a failed write, and a failing close fails the save.
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    // The rename runs only when every earlier step worked; otherwise Discard removes the temporary
    // file and the target stays as it was.
    ok = ok && std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    // Emptying the name keeps the destructor from unlinking the renamed file, which is now the
    // target.
    m_temp.clear();
    // Makes the rename durable.
    FlushFolderOf(m_target);
    return true;
}

namespace {

bool SameFile(const struct stat& a, int fd)
{
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool Refuse(std::string* reason, const std::string& why)
{
    if (reason != nullptr)
        *reason = why;
    return false;
}

bool FailWithErrno(std::string* reason)
{
    return Refuse(reason, std::strerror(errno));
}

// A FIFO is written into when a program reads it; opening it waits for none.
bool WriteIntoFifo(const std::string& path, const std::string& content, std::string* reason)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENXIO ? Refuse(reason, "it is a FIFO that no program reads") : FailWithErrno(reason);
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK only keeps the open from waiting for a reader; it is cleared so that writes wait
    // for the reader instead of failing with EAGAIN.
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && WriteAll(fd, content);
    if (!ok)
        FailWithErrno(reason);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace

bool ReplaceFileContent(const std::string& path, const std::string& content, std::string* reason)
{
    struct stat info {};
    // A path that is empty or cannot be stat'ed goes straight to the replacement path.
    if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
        // The program's own output (/dev/stdout, also when redirected to a file) is written into.
        for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
            // Device and inode are compared, so /dev/stdout or the file stdout is redirected to is
            // written through the open stream; a rename would leave the stream writing into a file
            // no longer linked at that path.
            if (SameFile(info, stream))
                return WriteAll(stream, content) || FailWithErrno(reason);
        }
        if (S_ISDIR(info.st_mode))
            return Refuse(reason, "it is a folder");
        if (S_ISFIFO(info.st_mode))
            return WriteIntoFifo(path, content, reason);
        if (!S_ISREG(info.st_mode))
            return Refuse(reason, "it is a device node or socket, not a file");
    }
    CReplacementFile file(path);
    if (!file.IsOpen())
        return path.empty() ? Refuse(reason, "no file name") : FailWithErrno(reason);
    return file.Commit(content) || FailWithErrno(reason);
}
