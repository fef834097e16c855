#pragma once

#include <string>
#include <vector>

// The null-terminated pointer list posix_spawn takes for argv and the environment; the texts
// must outlive it.
inline std::vector<char*> SpawnPointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
