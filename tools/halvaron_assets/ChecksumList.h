#pragma once
// The start-up checksum's file list and expected value, generated from the
// built archive into a C++ source that the program links.
//
// The list holds, in this order, the data files (Assets/Data/*.txt), sounds
// (Assets/Sounds/*.ogg), banks (Assets/Sounds/*.bank), images
// (Assets/Textures/*.png), sprite sheets (*.plist) and fonts (*.fnt), each
// group in ascending byte order, as paths relative to the game root. Any
// other entry is not checked. The expected value is the game's own checksum
// (Kit::checksumFiles) run over the archive through the game's own archive
// file access, so the program finds "==" on exactly this set.

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// The entry names of an archive, read with the engine's zip reader.
[[nodiscard]] bool listArchive(const std::string& path, std::vector<std::string>& entries,
                               std::string& error);
// The checked files among entries, in list order.
std::vector<std::string> checksumList(const std::vector<std::string>& entries);
[[nodiscard]] bool checksumArchive(const std::string& path, const std::vector<std::string>& list,
                                   uint32_t& value, std::string& error);
// The generated source: the list as one constant table, handed to the game
// with the expected value before main.
std::string checksumListSource(const std::vector<std::string>& list, uint32_t expected);
// The checksum-list command: the source for an archive, written to output
// when it changed. count and expected receive the list's length and value.
[[nodiscard]] bool writeChecksumList(const std::string& archive, const std::string& output, size_t& count,
                                     uint32_t& expected, std::string& error);

}  // namespace assets
