#pragma once
// Linux-only services of the program entry.

#include <string>

namespace Kit {

// The user's home folder with a trailing "/": $HOME, or the user database's
// entry when HOME is not set; empty when neither is known.
std::string getHomeFolder();

// The text of the freedesktop entry that starts the game at exePath from
// gameRoot, with its values escaped as desktop entries require.
std::string desktopEntryText(const std::string& exePath, const std::string& gameRoot,
                             const std::string& iconPath);

// Writes "halvaron.desktop" once into the first of the user's applications
// folders that exists; an entry already there, even an edited one, is kept.
// Best effort: anything that fails is skipped without a word.
void writeDesktopEntry(const std::string& home, const std::string& exePath, const std::string& gameRoot);

}  // namespace Kit
