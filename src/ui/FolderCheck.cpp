/*
 * Checks a folder path typed by the user and, once the user agrees, creates it level by level.
 * CheckAndCreateFolder runs four steps in order: the text check, the existence test, the yes/no
 * prompt, then creation. Every refusal except the user's own "No" is reported through the platform
 * prompt, using one of the message formats below with the folder text filled in.
 */
#include "FolderCheck.h"

#include "Platform.h"
#include "TextFormat.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kInvalidFolder = "The folder:\n\n%s\n\nis invalid. Please reenter.";
constexpr const char* kCreateFolder = "The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?";
constexpr const char* kFolderNotCreated = "The folder:\n\n%s\n\ncan not be created. Please double check.";

constexpr std::string_view kForbiddenInName = "\"*:<>?\\|";
constexpr std::string_view kNotAtNameEdge = " \t.";

// Example: "/ä" is three bytes but counts as two characters, so the 259 limit applies to
// characters, not bytes.
std::size_t CharacterCount(const std::string& utf8)
{
    // Every character has exactly one byte that is not a continuation byte.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Checks one name between slashes. An empty name makes "//" and a trailing "/" invalid.
bool IsValidFolderName(std::string_view name)
{
    return !name.empty() && kNotAtNameEdge.find(name.front()) == std::string_view::npos
        && kNotAtNameEdge.find(name.back()) == std::string_view::npos
        && name.find_first_of(kForbiddenInName) == std::string_view::npos;
}

bool IsFolder(const std::filesystem::path& path)
{
    // The error_code overload makes a path that cannot be examined give false instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Creates every missing level from the root downwards; false at the first level that is no folder afterwards.
bool CreateLevels(const std::filesystem::path& folder)
{
    std::filesystem::path level;
    // Iterating a path yields the root "/" first and then each name, so level grows as "/", "/a",
    // "/a/b".
    for (const std::filesystem::path& name : folder) {
        level /= name;
        std::error_code error;
        if (!IsFolder(level))
            std::filesystem::create_directory(level, error);
        if (!IsFolder(level))
            return false;
    }
    return true;
}

void Warn(const char* format, const std::string& folder)
{
    Platform().prompt->Show(Format(format, folder.c_str()), PromptButtons::Ok, PromptIcon::Warning);
}

} // namespace

bool IsValidFolderText(const std::string& text)
{
    if (text.empty() || text.front() != '/' || CharacterCount(text) > kMaxFolderTextLength)
        return false;
    if (text == "/")
        return true;
    // Example "/a/b": rest is "a/b", so "a" is checked first; then rest becomes "b", separator is
    // npos, "b" is checked and the result is true.
    std::string_view rest = std::string_view(text).substr(1);
    while (true) {
        const std::size_t separator = rest.find('/');
        if (!IsValidFolderName(rest.substr(0, separator)))
            return false;
        if (separator == std::string_view::npos)
            return true;
        rest.remove_prefix(separator + 1);
    }
}

bool CheckAndCreateFolder(const std::string& text)
{
    if (!IsValidFolderText(text)) {
        Warn(kInvalidFolder, text);
        return false;
    }
    if (IsFolder(text))
        return true;
    if (Platform().prompt->Show(Format(kCreateFolder, text.c_str()), PromptButtons::YesNo, PromptIcon::Question)
        != PromptAnswer::Yes)
        return false;
    if (!CreateLevels(text)) {
        Warn(kFolderNotCreated, text);
        return false;
    }
    return true;
}
