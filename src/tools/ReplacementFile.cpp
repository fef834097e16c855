#include "ReplacementFile.h"

#include "FileTools.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;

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
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return {};
        const std::string link(target, static_cast<std::size_t>(length));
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
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < INT_MAX / 10; ++i)
        pid = pid * 10 + (name[i] - '0');
    return i < name.size() && name[i] == '-' ? static_cast<pid_t>(pid) : 0;
}

bool ProcessIsGone(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Temporary files of saves that were killed before their rename.
void RemoveOrphans(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (ProcessIsGone(OwnerOf(entry->d_name)))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Makes a rename durable: the folder's entry is flushed as well.
void FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CReplacementFile::CReplacementFile(const std::string& path) : m_target(path.empty() ? path : FollowLinks(path))
{
    if (m_target.empty())
        return;
    const std::string folder = FolderOf(m_target);
    RemoveOrphans(folder);
    const std::string stem = folder + "/" + kTempPrefix + std::to_string(::getpid()) + "-";
    const auto start = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < kNameAttempts && m_fd < 0; ++attempt) {
        m_temp = stem + std::to_string(start + attempt);
        // 0666 lets the umask decide for a new file.
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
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
    if (::stat(m_target.c_str(), &info) == 0)
        ok = ::fchmod(m_fd, info.st_mode & 07777) == 0;
    ok = ok && WriteAll(m_fd, content);
    ok = ok && ::fsync(m_fd) == 0;
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    ok = ok && std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        Discard();
        return false;
    }
    m_temp.clear();
    FlushFolder(FolderOf(m_target));
    return true;
}

bool ReplaceFileContent(const std::string& path, const std::string& content)
{
    CReplacementFile file(path);
    return file.Commit(content);
}
