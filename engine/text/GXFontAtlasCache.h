#pragma once
// One atlas per font setting, shared by every label that uses it. An atlas's
// reference count is the number of labels that hold it: the first `get` hands
// over the creation reference, each later `get` of the same key adds one,
// each releaseFontAtlas takes one away, and the entry leaves the cache with
// the last holder, so the next `get` builds the atlas anew.
//
// Main thread only; the table is static and not locked.

#include <string>
#include <unordered_map>

#include "renderer/GXVec2.h"

namespace gx {

class Font;
class FontAtlas;
struct _ttfConfig;
class Texture2D;

class FontAtlasCache {
public:
    // The atlas of a bitmap font, counted for the caller; null when the file
    // or its page image cannot be used. The key is the file name alone: a
    // second offset for the same file gets the atlas made with the first.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);

    // Char-map atlases, by property list, by texture (keyed by its GL name) or
    // by image file, each with the cell size and the first character; null
    // when the map cannot be used (no image, a cell size that is not positive).
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // The atlas of an outline font configuration; null when the file cannot be
    // used. An outline turns the distance field off (also in the key).
    static FontAtlas* getFontAtlasTTF(const _ttfConfig* config);

    // Gives back one reference; false for null or an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);

    // Asks every cached atlas to purge its pages (only on-demand fonts react).
    static void purgeCachedData();

    // The name, then "df" for a distance-field font, then the size with two
    // decimals: ("a.fnt", 0, false) gives "a.fnt0.00".
    static std::string generateFontName(const std::string& fontFileName, float size, bool useDistanceField);

    // How many atlases the cache holds now.
    static size_t getAtlasCount() { return _atlasMap.size(); }

private:
    // The cached atlas under the key (one more reference), or the atlas of the
    // font that `makeFont` gives, stored under the key.
    template <typename MakeFont>
    static FontAtlas* getOrCreate(const std::string& key, MakeFont makeFont);

    static std::unordered_map<std::string, FontAtlas*> _atlasMap;
};

}  // namespace gx
