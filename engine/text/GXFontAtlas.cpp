#include "text/GXFontAtlas.h"

#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "text/GXFont.h"

namespace gx {

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__gx_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__gx_RESET_FONTATLAS";

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont)
{
    _font->retain();
}

FontAtlas::~FontAtlas()
{
    _font->release();
    relaseTextures();
}

void FontAtlas::relaseTextures()
{
    for (auto& page : _pageTextures) {
        page.second->release();
    }
    _pageTextures.clear();
}

void FontAtlas::addLetterDefinition(char16_t letterCharUTF16, const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[letterCharUTF16] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const
{
    auto found = _letterDefinitions.find(letterCharUTF16);
    if (found == _letterDefinitions.end()) {
        return false;
    }
    outDefinition = found->second;
    return outDefinition.valid;
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& /*utf16String*/)
{
    // Bitmap fonts bring every definition with their file. Only a font that
    // renders glyphs on demand adds any later, and the engine has none yet.
    return false;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    if (texture == nullptr) {
        return;
    }
    texture->retain();
    Texture2D*& page = _pageTextures[slot];
    if (page != nullptr) {
        page->release();
    }
    page = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    auto found = _pageTextures.find(slot);
    return found == _pageTextures.end() ? nullptr : found->second;
}

void FontAtlas::setAliasTexParameters()
{
    if (_antialias) {
        _antialias = false;
        for (auto& page : _pageTextures) {
            page.second->setAliasTexParameters();
        }
    }
}

void FontAtlas::setAntiAliasTexParameters()
{
    if (!_antialias) {
        _antialias = true;
        for (auto& page : _pageTextures) {
            page.second->setAntiAliasTexParameters();
        }
    }
}

void FontAtlas::purgeTexturesAtlas()
{
    if (_fontFreeType != nullptr && _pageTextures.size() > 1) {
        dispatchPurgeAndReset();
    }
}

void FontAtlas::listenRendererRecreated(EventCustom* /*event*/)
{
    if (_fontFreeType != nullptr) {
        dispatchPurgeAndReset();
    }
}

void FontAtlas::dispatchPurgeAndReset()
{
    // A label that holds the last reference gives it back inside the purge
    // dispatch; the atlas must outlive both dispatches, which still read it.
    retain();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    release();
}

}  // namespace gx
