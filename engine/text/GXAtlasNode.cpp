/*
 * Binds a node to a texture atlas and turns its state into one quad command per draw. Both init
 * paths end in initWithTexture, which makes the atlas, takes blend mode and colour handling from
 * the texture's alpha, and counts the grid. Colour, opacity and the premultiplied flag are tied
 * together: a change to one of them goes through setColor, which works out the colour handed to
 * Node from _colorUnmodified.
 */
#include "text/GXAtlasNode.h"

#include <algorithm>

#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"

namespace gx {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    auto* node = new AtlasNode();
    if (!node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        // Nothing else holds the node yet, so it is deleted directly; its destructor releases an
        // atlas if one was set.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

AtlasNode::~AtlasNode()
{
    GX_SAFE_RELEASE(_textureAtlas);
}

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(tile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender)
{
    // Cells of size 0 would divide by zero when the grid is counted.
    if (texture == nullptr || tileWidth <= 0 || tileHeight <= 0 || itemsToRender < 0) {
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    // Set before updateBlendFunc, which reads the colour back through getColor: with the flag true
    // that is this white, not whatever Node holds.
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    setTextureAtlas(atlas);
    // setTextureAtlas took its own reference, so the one from new is given back and the node is
    // left as holder.
    atlas->release();

    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = _textureAtlas->getTexture();
    Size size = texture->getContentSize();
    if (_ignoreContentScaleFactor) {
        size = texture->getContentSizeInPixels();
    }
    // The casts cut off a partial cell at the edge: a texture 100 wide with cells of 16 gives
    // 6.25, so 6 per row. The atlas must be set before this runs.
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas)
{
    // Retained before the old one is released, so that setting the atlas already held cannot
    // destroy it.
    GX_SAFE_RETAIN(textureAtlas);
    GX_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = textureAtlas;
}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas == nullptr ? nullptr : _textureAtlas->getTexture();
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (_textureAtlas == nullptr) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::updateOpacityModifyRGB()
{
    Texture2D* texture = getTexture();
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void AtlasNode::setColor(const Color3B& color)
{
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // Integer arithmetic, rounded down: red 200 at opacity 128 gives 25600 / 255 = 100.
        shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

const Color3B& AtlasNode::getColor() const
{
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // Starts again from the unmultiplied colour; multiplying the shown one again would darken
        // it with every opacity change.
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    // A copy, read while the old flag still decides which colour getColor returns; setColor then
    // applies it under the new flag.
    const Color3B color = getColor();
    _isOpacityModifyRGB = isOpacityModifyRGB;
    setColor(color);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_textureAtlas == nullptr || _textureAtlas->getTexture() == nullptr || _quadsToDraw <= 0) {
        return;
    }
    // Never more than the quads that exist.
    const ssize_t count = std::min(_quadsToDraw, _textureAtlas->getTotalQuads());
    if (count <= 0) {
        return;
    }
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture()->getName(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    // The renderer gets a pointer to a member, not to a local, so the command still exists after
    // draw returns.
    renderer->addCommand(&_quadCommand);
}

}  // namespace gx
