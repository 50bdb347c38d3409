#pragma once
// The "fonts" command: bakes the game's bitmap fonts (a ".fnt" text file and
// one page image each) from the recipes in assets/fonts/fonts.txt.
//
// A recipe is a block of lines ending at a blank line (";" starts a comment
// line):
//
//     font Font                   the font's name: Font.fnt
//     page Font.png               its page image (default NAME.png)
//     source /usr/share/...ttf    outline fonts, tried in order for each
//                                 character (or: grid FILE.art, our own
//                                 glyph grids, one frame per character)
//     size 10                     pixel size (a grid's rows)
//     render mono                 mono: FreeType's mono mode; smooth: grey edges
//     shadow on                   a one-pixel drop shadow below and right
//     chars U+0020-U+007E U+00A0  code points that the font always holds
//     copy U+0061-U+007A U+0041   these take the glyphs of the ones from U+0041
//
// Besides its chars, a font holds every character of the strings files
// ("Strings-XX.txt") of the languages that draw with it: the font sets of
// the game's language map name them, and a language's texts fall back to
// English, so English characters count for every language. A character no
// source can draw fails the bake with the font, the code point, the sources
// and who needs it; nothing is written then.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "halvaron_assets/Picture.h"

namespace assets {

struct CharRange {
    uint32_t first = 0, last = 0;
};

struct FontRecipe {
    std::string name;                  // the .fnt file without ".fnt"
    std::string page;                  // the page image's file name
    std::vector<std::string> sources;  // outline fonts, as paths
    std::string grid;                  // or an .art file of glyph grids
    int size = 0;
    bool mono = true;
    bool shadow = false;
    std::vector<CharRange> chars;
    struct Copy {
        CharRange to;
        uint32_t from = 0;
    };
    std::vector<Copy> copies;
    std::string origin;  // "file:line" of the "font" line
};

// Reads the recipes of a fonts.txt text; relative source and grid paths are
// taken from folder. Errors name file and line.
[[nodiscard]] bool parseFontRecipes(const std::string& text, const std::string& file, const std::string& folder,
                                    std::vector<FontRecipe>& recipes, std::string& error);

// The characters each font must hold for the strings files below
// stringsFolder: font file name (".fnt") -> code point -> the strings file
// that first needs it.
using NeededCharacters = std::map<std::string, std::map<uint32_t, std::string>>;
[[nodiscard]] bool collectNeededCharacters(const std::string& stringsFolder, NeededCharacters& needed,
                                           std::string& error);

struct BakedGlyph {
    uint32_t code = 0;
    int x = 0, y = 0, width = 0, height = 0;  // on the page, y from the top
    int xoffset = 0, yoffset = 0, xadvance = 0;
};

struct BakedKerning {
    uint32_t first = 0, second = 0;
    int amount = 0;
};

struct BakedFont {
    std::string name;
    std::string page;
    std::string face;
    int size = 0;
    bool smooth = false;
    int lineHeight = 0;
    int base = 0;
    Picture image;
    std::vector<BakedGlyph> glyphs;  // in code order
    std::vector<BakedKerning> kernings;
};

// Draws and packs one font holding its recipe's chars plus needed (code ->
// who needs it).
[[nodiscard]] bool bakeFont(const FontRecipe& recipe, const std::map<uint32_t, std::string>& needed,
                            BakedFont& font, std::string& error);

// The font's .fnt text: info, common, page, chars, one line per glyph, then
// kernings, each line ending in a line feed.
std::string fntText(const BakedFont& font);

struct FontReport {
    std::string name;
    size_t glyphs = 0, kernings = 0;
    int width = 0, height = 0;
};

// Bakes every recipe of recipesFile for the strings below stringsFolder and
// writes NAME.fnt and its page into outputFolder (files whose bytes did not
// change are left alone). Fails, writing nothing, when any font fails or a
// language draws with a font that no recipe makes.
[[nodiscard]] bool buildFonts(const std::string& recipesFile, const std::string& stringsFolder,
                              const std::string& outputFolder, std::vector<FontReport>& reports, std::string& error);

// One row per font file: the sample text drawn at pixel size (mono), white on
// black, to choose among candidate fonts by eye.
[[nodiscard]] bool renderContactSheet(const std::vector<std::string>& fonts, int size, const std::string& sample,
                                      Picture& sheet, std::string& error);

}  // namespace assets
