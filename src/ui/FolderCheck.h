#pragma once

#include <cstddef>
#include <string>

// The checks a folder typed or picked by the user must pass before the program keeps its files there.

// The longest folder text accepted, in characters.
constexpr std::size_t kMaxFolderTextLength = 259;

// True for an absolute path of at most kMaxFolderTextLength characters that starts with '/' and
// does not end with '/' unless it is the root itself, in which every folder name is non-empty,
// neither begins nor ends with a blank, a tab or a full stop, and holds none of " * : < > ? \ |.
bool IsValidFolderText(const std::string& text);

// True when the folder can be used: the text is valid and the folder exists, or it was missing,
// the user agreed to create it and every missing level was created from the root downwards.
// Refusals are shown through the prompt seam; the user's own "No" fails without a message.
bool CheckAndCreateFolder(const std::string& text);
