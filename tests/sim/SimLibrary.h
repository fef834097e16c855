#pragma once

#include "ZelSimWorld.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Loads a stand-in driver library for one test the way the adapter does (dlopen), points its
// state file into a fresh temporary folder and resets its world to the default setup.
class CSimLibrary {
public:
    explicit CSimLibrary(const std::string& path) : m_path(path)
    {
        static std::atomic<int> counter{0};
        m_folder = std::filesystem::temp_directory_path()
            / ("zelcan-sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_folder);
        ::setenv("ZELCAN_SIM_STATE", StatePath().c_str(), 1);
        ::setenv("ZELCAN_KVASER_LIB", path.c_str(), 1);
        // RTLD_NOW resolves every symbol at open, and RTLD_LOCAL keeps them out of symbol lookups
        // for libraries loaded later.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << dlerror();
        m_world = Entry<ZelSimWorldEntry>(kZelSimWorldEntryName)();
        m_world->Reset();
    }
    ~CSimLibrary()
    {
        // Reset runs before dlclose, while the library that supplied m_world is still loaded.
        m_world->Reset();
        dlclose(m_handle);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CSimLibrary(const CSimLibrary&) = delete;
    CSimLibrary& operator=(const CSimLibrary&) = delete;

    ZelSimWorld& World() { return *m_world; }
    const std::string& Path() const { return m_path; }
    std::string StatePath() const { return (m_folder / "sim-module.state").string(); }

    template <class Function>
    Function Entry(const char* name)
    {
        void* symbol = m_handle != nullptr ? dlsym(m_handle, name) : nullptr;
        // A null handle from a failed dlopen also ends here, so a missing library stops the test
        // with an exception naming the first entry point looked up.
        if (symbol == nullptr)
            throw std::runtime_error(std::string("missing entry point ") + name);
        return reinterpret_cast<Function>(symbol);
    }

private:
    std::string m_path;
    std::filesystem::path m_folder;
    void* m_handle = nullptr;
    ZelSimWorld* m_world = nullptr;
};
