/*
 * Finds or builds the atlas for a font setting and counts its holders. The getters reduce their
 * arguments to a string key and hand getOrCreate a lambda that makes the font, which runs only
 * when the key is not cached. The map stores plain pointers and adds no count of its own, so an
 * atlas has to come back through releaseFontAtlas, which drops the entry before the last reference
 * goes. A failed build stores nothing, and the next call tries again.
 */
#include "text/GXFontAtlasCache.h"

#include <cstdio>

#include "renderer/GXTexture2D.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontCharMap.h"
#include "text/GXFontFNT.h"
#include "text/GXFontFreeType.h"
#include "text/GXLabel.h"

namespace gx {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

// With "a.ttf", 12.5 and a distance field the key is "a.ttfdf12.50". Sizes that round to the same
// two decimals give the same key.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, float size, bool useDistanceField)
{
    // Keys are whole strings: two long names that share a prefix must not
    // share an atlas.
    char sizeText[64];
    std::snprintf(sizeText, sizeof(sizeText), "%.2f", static_cast<double>(size));
    std::string key = fontFileName;
    if (useDistanceField) {
        key += "df";
    }
    return key + sizeText;
}

template <typename MakeFont>
FontAtlas* FontAtlasCache::getOrCreate(const std::string& key, MakeFont makeFont)
{
    auto found = _atlasMap.find(key);
    if (found != _atlasMap.end()) {
        found->second->retain();
        return found->second;
    }
    Font* font = makeFont();
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    // The creation reference passes to the caller; a retain here would keep the atlas alive after
    // its last label.
    _atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    return getOrCreate(generateFontName(fontFileName, 0, false),
                       [&]() -> Font* { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const _ttfConfig* config)
{
    if (config == nullptr) {
        return nullptr;
    }
    // Settled before the key is built, so that the key and the font made for it agree: "a.ttf" at
    // size 24 with outline 2 gives "a.ttf24.00_outline_2", whatever the distance-field flag says.
    const bool useDistanceField = config->outlineSize > 0 ? false : config->distanceFieldEnabled;
    const std::string key = generateFontName(config->fontFilePath, config->fontSize, useDistanceField) +
                            "_outline_" + std::to_string(config->outlineSize);
    return getOrCreate(key, [&]() -> Font* {
        return FontFreeType::create(config->fontFilePath, config->fontSize, config->glyphs, config->customGlyphs,
                                    useDistanceField, config->outlineSize);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    return getOrCreate(generateFontName(plistFile, 0, false),
                       [&]() -> Font* { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (texture == nullptr) {
        return nullptr;
    }
    char name[96];
    // Name 7 with 16 by 16 cells from character 32 becomes "name:7_16_16_32", to which the size
    // adds "0.00".
    std::snprintf(name, sizeof(name), "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return getOrCreate(generateFontName(name, 0, false), [&]() -> Font* {
        return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    // The whole file name goes into the key: two long paths that share a
    // prefix must not share an atlas.
    char tail[64];
    std::snprintf(tail, sizeof(tail), "_%d_%d_%d", itemWidth, itemHeight, startCharMap);
    return getOrCreate(generateFontName("name:" + charMapFile + tail, 0, false), [&]() -> Font* {
        return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (atlas == nullptr) {
        return false;
    }
    // The atlas does not carry its key, so the search goes by pointer.
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it) {
        if (it->second == atlas) {
            if (atlas->getReferenceCount() == 1) {
                // At count 1 the release below destroys the atlas; erasing first keeps a dead
                // pointer out of the map.
                _atlasMap.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    return false;
}

void FontAtlasCache::purgeCachedData()
{
    // A copy: labels give atlases back while they are being purged.
    const auto atlases = _atlasMap;
    for (auto& entry : atlases) {
        entry.second->purgeTexturesAtlas();
    }
}

}  // namespace gx
