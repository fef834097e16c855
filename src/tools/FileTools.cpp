#include "FileTools.h"

#include "Platform.h"
#include "ReportFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Start results below the first success value; the report texts follow them.
enum StartResult : int {
    kStartOutOfMemory = 0, // reported with this number, returned as kStartFailedOutOfMemory
    kStartFileNotFound = 2,
    kStartPathNotFound = 3,
    kStartFailedOutOfMemory = 8,
    kStartFileInvalid = 11,
};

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

} // namespace

bool FileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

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
    const int size = std::snprintf(nullptr, 0, format, result, commandLine.c_str());
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, result, commandLine.c_str());
    ZEL_REPORT(0, text);
    // Out of memory must not read as "started".
    return result == kStartOutOfMemory ? kStartFailedOutOfMemory : result;
}

int OpenInEditor(const std::string& path)
{
    if (path.empty())
        return ZEL_REPORT(-1, nullptr);
    if (RunCommand({"xdg-open", path}) != 0)
        return ZEL_REPORT(-2, nullptr);
    return 0;
}
