/*
 * Keeps each fuzzing process's scratch files in one folder, placed in /dev/shm when it is a
 * writable directory and in the system temporary folder otherwise. The folder is a function-local
 * static, so it is created on the first PathOf call and removed by its destructor at normal exit;
 * Fail aborts, which skips static destructors and leaves the folder behind.
 */
#include "FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace FuzzFiles {
namespace {

// Saves flush to disk; in memory that costs nothing, so runs stay fast.
std::filesystem::path Base()
{
    // The error_code overload keeps a missing /dev/shm from throwing.
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

class CFolder {
public:
    // The process id in the name keeps parallel fuzzing processes out of each other's files.
    CFolder() : m_path(Base() / ("zelcan-fuzz-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~CFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

const CFolder& Folder()
{
    static const CFolder folder;
    return folder;
}

} // namespace

std::string PathOf(const std::string& name)
{
    return (Folder().Path() / name).string();
}

std::string Write(const std::string& name, const uint8_t* data, std::size_t size)
{
    const std::string path = PathOf(name);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path;
}

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void Remove(const std::string& path)
{
    // A failed removal, such as a missing file, is ignored.
    std::remove(path.c_str());
}

void Fail(const std::string& message)
{
    std::fprintf(stderr, "property failed: %s\n", message.c_str());
    std::abort();
}

} // namespace FuzzFiles
