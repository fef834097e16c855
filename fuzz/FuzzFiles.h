#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Files of one fuzzing process: a private folder under the temporary folder, removed at exit.
namespace FuzzFiles {

// A path in the process's folder; the same name gives the same path on every run.
std::string PathOf(const std::string& name);
// Replaces the file with the bytes; returns its path.
std::string Write(const std::string& name, const uint8_t* data, std::size_t size);
std::string Read(const std::string& path);
void Remove(const std::string& path);

// Stops the process with the message when a property does not hold, so libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& message);

} // namespace FuzzFiles
