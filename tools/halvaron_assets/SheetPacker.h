#pragma once
// Packs the frames of one sprite sheet onto one page and writes the page (a
// PNG) and its property list (format 2, as the engine's frame cache reads
// it).
//
// Each frame is trimmed to its non-transparent pixels (the offset and the
// source size let a sprite place it as if untrimmed); a fully transparent
// frame keeps one transparent pixel. Frames go on shelves sorted by height,
// then name, so the same frames always give the same page. One transparent
// pixel separates frames from one another and from the page's edges. A
// repeating tile is kept whole and carries a ring of its own edge pixels, so
// that a scaled, linearly filtered tile never samples a neighbour or the
// transparent gap (two tiles side by side are 2 px of extended edges, plus
// the gap, apart).

#include <map>
#include <string>
#include <vector>

#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/Picture.h"

namespace assets {

constexpr int kMaxPageSize = 4096;

struct PackedFrame {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // the frame's rectangle on the page
    int doubledOffsetX = 0, doubledOffsetY = 0;  // offset of the trimmed centre, y up, times two
    int sourceWidth = 0, sourceHeight = 0;
    bool repeat = false;
};

struct PackedSheet {
    std::string name;
    Picture page;
    std::vector<PackedFrame> frames;  // in name order
    double fill = 0;  // frame pixels / page pixels
};

// Packs frames as the sheet's page, at most maxPage pixels square; false,
// with error set, when they do not fit or there are none.
[[nodiscard]] bool packSheet(const std::string& sheet, const std::vector<ArtFrame>& frames, PackedSheet& packed,
                             std::string& error, int maxPage = kMaxPageSize);

// The sheet's property list; the texture is the sheet's name + ".png".
std::string sheetPlist(const PackedSheet& packed);

// Checks the numbered families among the frame names (name -> where it was
// made): a family is the names that differ only in their last run of digits;
// one of them must be number 0, the numbers must run on without a gap, all
// with the width of number 0 (at most 3 digits), as the game counts them.
// A lone numbered name other than 0 is not a family, nor are names numbered
// from 2 or more on (the item table's "ItemSack2", "ItemSack3"). Names whose digits do
// not make one family are tried as families per leading digit, the style
// letter of "Wall@#.png" or the first number of "Sky%d%d.png".
[[nodiscard]] bool checkFamilies(const std::map<std::string, std::string>& names, std::string& error);

}  // namespace assets
