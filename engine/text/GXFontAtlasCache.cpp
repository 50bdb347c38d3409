#include "text/GXFontAtlasCache.h"

#include <cstdio>

#include "text/GXFontAtlas.h"
#include "text/GXFontFNT.h"

namespace gx {

std::unordered_map<std::string, FontAtlas*> FontAtlasCache::_atlasMap;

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

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string key = generateFontName(fontFileName, 0, false);
    auto found = _atlasMap.find(key);
    if (found != _atlasMap.end()) {
        found->second->retain();
        return found->second;
    }
    FontFNT* font = FontFNT::create(fontFileName, imageOffset);
    if (font == nullptr) {
        return nullptr;
    }
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) {
        return nullptr;
    }
    _atlasMap[key] = atlas;
    return atlas;
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (atlas == nullptr) {
        return false;
    }
    for (auto it = _atlasMap.begin(); it != _atlasMap.end(); ++it) {
        if (it->second == atlas) {
            if (atlas->getReferenceCount() == 1) {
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
