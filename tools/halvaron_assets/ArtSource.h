#pragma once
// The text form of the game's art. An ".art" file holds palette blocks and
// frames; a palette maps one character to a colour, and a frame is a name
// followed by a grid of those characters ("." is transparent):
//
//     ; comment lines start with ";"
//     palette
//     use outlines          (a shared palette, assets/art/palettes/outlines.pal)
//     W #ffffff
//     S #20304080           (#rrggbbaa for a translucent colour)
//
//     frame Dot.png
//     .W.
//     WSW
//     .W.
//
// A grid ends at a blank line or the end of the file. "frame NAME repeat"
// marks a tile that is drawn edge to edge (it is packed untrimmed, with its
// edges extended). A new "palette" block replaces the palette for the frames
// after it. "resample WIDTH [HEIGHT]" draws the frames after it at that size
// (a frame keeps its own height when none is given; until "resample none"):
// rows and columns repeat, or drop out, evenly and
// mirrored about the middle, so a grid drawn for one tile size fills
// another's cells and both its edges keep their own lines. Every error names
// the file and line.

#include <map>
#include <string>
#include <vector>

#include "halvaron_assets/Picture.h"

namespace assets {

using Palette = std::map<char, Rgba>;

// One frame made from a source, with where it came from for messages.
struct ArtFrame {
    std::string name;
    Picture picture;
    bool repeat = false;
    std::string origin;  // "file:line"
};

// The shared palettes of a folder, each read once: NAME.pal holds lines of
// "C #colour" (and ";" comments).
class PaletteLibrary {
public:
    explicit PaletteLibrary(std::string folder) : _folder(std::move(folder)) {}
    // False, with error set, for an unknown or broken palette or a name that
    // is not made of letters, digits, "_" and "-".
    [[nodiscard]] bool get(const std::string& name, Palette& palette, std::string& error);

private:
    std::string _folder;
    std::map<std::string, Palette> _loaded;
};

// Reads one "C #colour" line into palette; false with a message (no place)
// when the line is not one or the character is taken.
bool parsePaletteLine(const std::string& line, Palette& palette, std::string& message);

// Frame names: no blanks or slashes, ending in ".png".
bool isFrameName(const std::string& name);

// Appends the frames of an .art file's text to frames.
[[nodiscard]] bool parseArt(const std::string& text, const std::string& file, PaletteLibrary& palettes,
                            std::vector<ArtFrame>& frames, std::string& error);

// The text split into lines, without their line ends ("\n" or "\r\n").
std::vector<std::string> splitLines(const std::string& text);
// A line's words, split at blanks.
std::vector<std::string> wordsOf(const std::string& line);

}  // namespace assets
