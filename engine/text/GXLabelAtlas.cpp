/*
 * Turns a string into textured quads, one per byte, in the atlas that AtlasNode sets up, and keeps
 * their cells, positions and colours in step with the node. The create functions run one of the
 * initWithString forms, which narrow down to the texture form; that one prepares the atlas and
 * hands the text to setString. setString makes room, stores the text, rewrites the quads through
 * updateAtlasValues, then sets the content size and the number of quads to draw. updateColor
 * repaints the stored string's quads without touching their geometry.
 */
#include "text/GXLabelAtlas.h"

#include <algorithm>
#include <cstdio>

#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "text/GXFontCharMap.h"

namespace gx {

LabelAtlas* LabelAtlas::create()
{
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap)
{
    // The new label starts with one reference, so release destroys it when the init fails. On
    // success autorelease passes that reference to the pool, and a caller that keeps the label
    // must retain it or add it to a parent.
    auto* label = new LabelAtlas();
    if (!label->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

LabelAtlas* LabelAtlas::create(const std::string& text, const std::string& plistFile)
{
    auto* label = new LabelAtlas();
    if (!label->initWithString(text, plistFile)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    return initWithString(text, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) {
        return false;
    }
    // Stored before setString, which needs it to turn bytes into cells.
    _mapStartChar = static_cast<char>(startCharMap);
    // A new text, so that setString does not skip it as unchanged.
    _string.clear();
    setString(text);
    return true;
}

bool LabelAtlas::initWithString(const std::string& text, const std::string& plistFile)
{
    const CharMapPlist plist = readCharMapPlist(plistFile);
    const float scale = Director::getInstance()->getContentScaleFactor();
    // A 32-pixel cell at a content scale of 2 is passed on as 16 points; updateAtlasValues
    // multiplies by the same scale to return to texture pixels, unless _ignoreContentScaleFactor
    // is set.
    return initWithString(text, plist.imagePath, static_cast<int>(static_cast<float>(plist.itemWidth) / scale),
                          static_cast<int>(static_cast<float>(plist.itemHeight) / scale), plist.firstChar);
}

void LabelAtlas::setString(const std::string& text)
{
    // Without an atlas there is nowhere to put the quads.
    if (_textureAtlas == nullptr) {
        return;
    }
    const auto length = static_cast<ssize_t>(text.size());
    // Room is made before anything is stored, so a failed growth leaves the old text, size and
    // quads in place. A shorter text reuses the first quads of the atlas.
    if (length > _textureAtlas->getTotalQuads() && length > _textureAtlas->getCapacity()) {
        if (!_textureAtlas->resizeCapacity(length)) {
            return;
        }
    }
    _string = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // The atlas may still count quads of a longer earlier text; this number keeps them from being
    // drawn.
    _quadsToDraw = length;
}

// Writes the quads by index up to the string's length and raises the atlas's quad count
// afterwards. The atlas must already have the capacity for that, which setString sees to before it
// calls.
void LabelAtlas::updateAtlasValues()
{
    if (_itemsPerRow == 0 || _textureAtlas == nullptr) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    float itemWidthInPixels = static_cast<float>(_itemWidth);
    float itemHeightInPixels = static_cast<float>(_itemHeight);
    if (!_ignoreContentScaleFactor) {
        const float scale = Director::getInstance()->getContentScaleFactor();
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }

    const auto length = static_cast<ssize_t>(_string.size());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const auto w = static_cast<float>(_itemWidth);
    const auto h = static_cast<float>(_itemHeight);
    for (ssize_t i = 0; i < length; ++i) {
        // Bytes below the first character wrap round, as unsigned 8-bit values.
        const auto cell = static_cast<unsigned char>(static_cast<unsigned char>(_string[static_cast<size_t>(i)]) -
                                                     static_cast<unsigned char>(_mapStartChar));
        // With 16 cells per row and '0' (48) as first character, '5' (53) is cell 5: column 5, row
        // 0. A space (32) gives -16, which wraps to 240: column 0, row 15.
        const int column = cell % _itemsPerRow;
        const int row = cell / _itemsPerRow;
        // Column 5 of 16-pixel cells on a 256-pixel-wide texture spans 80/256 = 0.3125 to 0.375.
        // Row 0 starts at 0, the top of the image.
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = Tex2F{left, top};
        quad.tr.texCoords = Tex2F{right, top};
        quad.bl.texCoords = Tex2F{left, bottom};
        quad.br.texCoords = Tex2F{right, bottom};
        const float x = static_cast<float>(i) * w;
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.br.vertices = Vec3(x + w, 0.0f, 0.0f);
        quad.tl.vertices = Vec3(x, h, 0.0f);
        quad.tr.vertices = Vec3(x + w, h, 0.0f);
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    if (length > 0 && length > _textureAtlas->getTotalQuads()) {
        _textureAtlas->increaseTotalQuadsWith(length - _textureAtlas->getTotalQuads());
    }
}

void LabelAtlas::updateColor()
{
    if (_textureAtlas == nullptr) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplies the colour: red 200 at opacity 128 becomes 200 * 128 / 255 = 100.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    // Stays within both the string and the quads the atlas counts, so a string without quads yet
    // paints nothing.
    const ssize_t count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getTotalQuads());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        quads[i].tl.colors = quads[i].tr.colors = quads[i].bl.colors = quads[i].br.colors = color;
    }
}

std::string LabelAtlas::getDescription() const
{
    char head[64];
    // The fixed part and the widest int need 43 bytes with the terminator; the text is joined on
    // outside the buffer, so its length does not matter.
    std::snprintf(head, sizeof(head), "<LabelAtlas | Tag = %d, Label = '", _tag);
    return head + _string + "'>";
}

}  // namespace gx
