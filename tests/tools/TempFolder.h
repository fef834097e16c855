/*
 * Gives each test its own folder under the system's temporary folder and removes it with
 * everything in it when the object is destroyed. The folder name comes from the process id and a
 * running count. Path joins a file name onto the folder, and the static helpers write or read a
 * whole file in binary mode.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder()
    {
        // Shared by every instance in the process and atomic, so folders made one after another,
        // or from several threads, get distinct names ending -0, -1 and so on.
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path()
            / ("zelcan-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }
    std::string Folder() const { return m_path.string(); }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }

private:
    std::filesystem::path m_path;
};
