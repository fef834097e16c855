/*
 * Opens and reads only regular files, without blocking on pipes or devices, and also builds paths,
 * flushes folders, writes descriptors fully and starts programs through the platform's process
 * seam. RunCommand turns a start error into a start result and builds the report text from that
 * result and the joined command line. The desktop opener turns those results into messages.
 * OpenRegularFile leaves errno set on every failure, and ReadRegularFile relies on it to tell a
 * missing file from a refused one.
 */
#include "FileTools.h"

#include "Platform.h"
#include "ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Start results below the first success value; the report texts follow them.
enum StartResult : int {
    kStartOutOfMemory = 0, // reported with this number, returned as kStartFailedOutOfMemory
    kStartFileNotFound = 2,
    kStartPathNotFound = 3,
    kStartFailedOutOfMemory = 8,
    kStartFileInvalid = 11,
};

// Joins the arguments with single blanks, only for the report text; nothing is quoted.
std::string CommandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty())
            line += ' ';
        line += arg;
    }
    return line;
}

// ENOENT becomes 2 and ENOTDIR 3, and any error not listed here is passed on as its own number.
int StartResultOf(int error)
{
    switch (error) {
    case ENOMEM:
    case EAGAIN: // no process could be created: the system is out of resources
        return kStartOutOfMemory;
    case ENOENT:
        return kStartFileNotFound;
    case ENOTDIR:
        return kStartPathNotFound;
    case ENOEXEC:
    case EACCES:
        return kStartFileInvalid;
    default:
        return error;
    }
}

const char* StartFailureFormat(int result)
{
    switch (result) {
    case kStartOutOfMemory:
        return "Fehler (%d) bei WinExec, System ist Out of memory! Call: %s";
    case kStartFileNotFound:
        return "Fehler (%d) bei WinExec, File not found! Call: %s";
    case kStartPathNotFound:
        return "Fehler (%d) bei WinExec, Path not found! Call: %s";
    case kStartFileInvalid:
        return "Fehler (%d) bei WinExec, File is invalid! Call: %s";
    default:
        return "Fehler (%d) bei WinExec! Call: %s";
    }
}

// What stands in a regular file's place, in words; empty for a regular file.
const char* NotRegularText(mode_t mode)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    if (S_ISSOCK(mode))
        return "it is a socket";
    return "it is no regular file";
}

// EINVAL replaces whatever errno the look left, so ReadRegularFile never takes a refused FIFO or
// folder for a missing file.
std::FILE* Refuse(int fd, const char* reasonText, std::string& reason)
{
    if (fd >= 0)
        ::close(fd);
    reason = reasonText;
    errno = EINVAL;
    return nullptr;
}

} // namespace

std::FILE* OpenRegularFile(const std::string& path, FileAccess access, std::string& reason)
{
    reason.clear();
    // Looked at first so that the reason names what is there (opening a FIFO to write without a
    // reader fails with a less telling error).
    struct stat info {};
    // A failing stat, such as for a missing file, is no refusal: the open below then creates the
    // file when appending, or fails with ENOENT when reading.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return Refuse(-1, NotRegularText(info.st_mode), reason);
    const bool read = access == FileAccess::Read;
    // Non-blocking: something swapped in after the look must not make open wait either.
    const int flags = (read ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    // Checked again on the opened descriptor, because the path may name something other than what
    // stat saw.
    if (::fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode))
        return Refuse(fd, NotRegularText(info.st_mode), reason);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, read ? "rb" : "ab");
    // fdopen did not take over the descriptor, so it is closed here.
    if (file == nullptr) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

bool ReadRegularFile(const std::string& path, std::string& content, std::string& reason, std::size_t limit)
{
    content.clear();
    std::FILE* file = OpenRegularFile(path, FileAccess::Read, reason);
    if (file == nullptr) {
        // Only a missing file counts as empty content; every other failure keeps its reason.
        if (errno != ENOENT)
            return false;
        reason.clear();
        return true;
    }
    char buffer[65536];
    std::size_t got = 0;
    // Each read asks for at most what the limit leaves: with a limit of 100000 the first read
    // takes 65536 bytes, the second at most 34464, and then the loop stops.
    while (content.size() < limit && (got = std::fread(buffer, 1, std::min(sizeof buffer, limit - content.size()), file)) > 0)
        content.append(buffer, got);
    // ferror tells a read error apart from a plain end of file.
    const bool failed = std::ferror(file) != 0;
    if (failed)
        reason = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // An empty path is false without asking the system; stat follows links, so a link to nothing
    // counts as missing.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// ("/tmp", "a", "txt") gives "/tmp/a.txt", and ("", "a", ".log") gives "a.log".
std::string JoinPath(const std::string& folder, const std::string& name, const std::string& extension)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    if (!extension.empty()) {
        if (extension.front() != '.')
            path += '.';
        path += extension;
    }
    return path;
}

std::string ProgramDirectory(const std::string& path)
{
    // "/usr/bin/zel" gives "/usr/bin/", and "zel" gives an empty folder.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int RunCommand(const std::vector<std::string>& argv)
{
    const int error = Platform().processes->Start(argv);
    if (error == 0)
        return 0;
    const int result = StartResultOf(error);
    const std::string commandLine = CommandLine(argv);
    const char* format = StartFailureFormat(result);
    // The first snprintf only measures; the string is then sized to that length, and the second
    // call writes into it with room for the terminator.
    const int size = std::snprintf(nullptr, 0, format, result, commandLine.c_str());
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, result, commandLine.c_str());
    ZEL_REPORT(0, text);
    // Out of memory must not read as "started".
    return result == kStartOutOfMemory ? kStartFailedOutOfMemory : result;
}

std::string CXdgOpenFileOpener::Open(const std::string& path)
{
    const int result = RunCommand({"xdg-open", path});
    if (result == 0)
        return {};
    // 2 comes from ENOENT, which here means xdg-open itself was not found.
    if (result == kStartFileNotFound)
        return "xdg-open is not installed (package xdg-utils)";
    return "xdg-open could not be started (" + std::to_string(result) + ")";
}

int OpenWithDesktop(const std::string& path, std::string& reason)
{
    reason.clear();
    if (path.empty())
        return ZEL_REPORT(-1, nullptr);
    reason = Platform().opener->Open(path);
    if (!reason.empty())
        return ZEL_REPORT(-2, reason);
    return 0;
}

void FlushFolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // "a.txt" flushes ".", "/a" flushes "/", and "/x/y" flushes "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        // A write cut off by a signal before it wrote anything is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also ends the loop as a failure, so the loop cannot spin.
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}
