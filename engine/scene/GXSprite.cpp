/*
 * Shows a rectangle or polygon cut out of a texture, either by itself or as one quad in the atlas
 * of a batch node. By itself, the sprite keeps its corners in local coordinates, and draw queues
 * them with the matrix of the visit. In a batch, updateTransform writes corners that are already
 * transformed into the sprite's atlas slot, so the setters mark the sprite dirty and the work
 * waits for that call. Changes of picture go in a fixed order: texture, then rect, then polygon,
 * because each step reads or overwrites what the one before it left.
 */
#include "scene/GXSprite.h"

// Map: creation and initialisers, texture and rect, frames, flips, colour and
// blending, dirty marking, drawing.

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "actions/GXAnimation.h"
#include "actions/GXAnimationCache.h"
#include "platform/GXImage.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "runtime/GXConsole.h"
#include "runtime/GXCreateWith.h"
#include "renderer/GXTextureAtlas.h"
#include "scene/GXSpriteBatchNode.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"

namespace gx {

// Cache key of the white picture that setTexture falls back on, so that sprites without a texture
// share one.
const char* const Sprite::WHITE_TEXTURE_KEY = "/gx_2x2_white_image";

namespace {

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

}  // namespace

Sprite* Sprite::create()
{
    return createWith<Sprite>([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::create(const PolygonInfo& info)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithPolygon(info); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return createWith<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (spriteFrame == nullptr) {
        return nullptr;
    }
    return createWith<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named %s", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::Sprite()
{
    _polyInfo.setQuad(&_quad);
}

// Only the frame and the texture are counted references. The batch node and its atlas are stored
// as plain pointers and are not released here.
Sprite::~Sprite()
{
    GX_SAFE_RELEASE(_spriteFrame);
    GX_SAFE_RELEASE(_texture);
}

bool Sprite::init()
{
    // The null texture becomes the shared white one in setTexture, and the zero rect gives the
    // sprite no area until a rect or frame is set.
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // Null is refused here because the size is read from the texture. The overloads that are given
    // a rect accept null and show white instead.
    if (texture == nullptr) {
        return false;
    }
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithFile(const std::string& filename)
{
    Texture2D* texture = textureCache()->addImage(filename);
    // A file that fails to load fails the initialiser, so the white fallback of setTexture is not
    // reached from here.
    return texture != nullptr && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    Texture2D* texture = textureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (spriteFrame == nullptr) {
        return false;
    }
    // This pass sets up the node with the bare rect. Rotation, trim offset, original size and
    // polygon come from setSpriteFrame on the next line, which needs the initialised state.
    const bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return ok;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named %s", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    Texture2D* texture = textureCache()->addImage(info.filename);
    if (texture == nullptr || !initWithTexture(texture)) {
        return false;
    }
    // Has to follow initWithTexture, whose setTextureRect points _polyInfo back at the plain quad
    // and would discard the polygon.
    _polyInfo = info;
    const float s = Director::getInstance()->getContentScaleFactor();
    // The polygon's rect is in pixels and the content size in points: at a scale factor of 2, a
    // rect of 200 by 100 gives a content size of 100 by 50.
    setContentSize(Size(info.rect.size.width / s, info.rect.size.height / s));
    return true;
}

// The other initialisers all end here. It puts a sprite back to its starting state, so it can run
// again on a sprite that was used before.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = Node::init();
    if (result) {
        // Cleared before the texture is set: with a batch node still in place, setTexture would
        // return early and setTextureCoords would measure the atlas texture.
        _batchNode = nullptr;
        _spriteRecursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);
        _offsetPosition = Vec2::ZERO;
        _quad = V3F_C4B_T2F_Quad{};
        _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = Color4B::WHITE;

        // The name made into a string once: sprites are initialised by the
        // hundred when a pool hands them out.
        static const std::string kDefaultProgram = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kDefaultProgram));
        // The texture goes first because setTextureRect divides by its pixel size to get the
        // texture coordinates.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Also resets the atlas index and pointer and writes the local corners again.
        setBatchNode(nullptr);
    }
    // Set after setBatchNode(nullptr), which clears both flags. A sprite that then joins a batch
    // starts dirty, so its first updateTransform fills the atlas slot.
    _spriteRecursiveDirty = true;
    setDirty(true);
    return result;
}

// ---- texture and rect ------------------------------------------------------------------

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = textureCache()->addImage(filename);
    setTexture(texture);
    // Unlike the overload that takes a texture, this one also resets the rect to the whole image.
    // If loading fails, the sprite gets the white texture and an empty rect.
    Rect rect = Rect::ZERO;
    if (texture != nullptr) {
        rect.size = texture->getContentSize();
    }
    setTextureRect(rect);
}

// Leaves the rect and texture coordinates alone, so a caller that passes a texture of another size
// has to set the rect afterwards.
void Sprite::setTexture(Texture2D* texture)
{
    if (texture == nullptr) {
        TextureCache* cache = textureCache();
        texture = cache->getTextureForKey(WHITE_TEXTURE_KEY);
        if (texture == nullptr) {
            // Two by two pixels at four bytes each make the 16 bytes, all 0xFF for opaque white.
            unsigned char white[16];
            std::fill(std::begin(white), std::end(white), static_cast<unsigned char>(0xFF));
            auto* image = new Image();
            if (image->initWithRawData(white, sizeof(white), 2, 2, 8, false)) {
                texture = cache->addImage(image, WHITE_TEXTURE_KEY);
            }
            // Balances the new above whether or not the image could be made; the sprite needs only
            // the texture.
            image->release();
        }
    }
    if (_batchNode != nullptr) {
        return;  // a batched sprite draws with its batch's texture
    }
    // Setting the same texture again does nothing, so a blend function chosen by the caller
    // survives it. A new texture picks the blend function afresh.
    if (texture != _texture) {
        GX_SAFE_RETAIN(texture);
        GX_SAFE_RELEASE(_texture);
        _texture = texture;
        updateBlendFunc();
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

// The rect is the trimmed part inside the texture, while untrimmedSize becomes the content size,
// so layout does not depend on how much was trimmed.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    const Size& content = getContentSize();
    // Turns an offset between centres into the lower left corner. With a content width of 100, a
    // rect width of 60 and an offset of 5, the corner is 5 + (100 - 60) / 2 = 25. Flipped in x,
    // the offset is -5 and the corner 15, which leaves the wider margin on the other side.
    _offsetPosition.x = relativeOffset.x + (content.width - _rect.size.width) * 0.5f;
    _offsetPosition.y = relativeOffset.y + (content.height - _rect.size.height) * 0.5f;

    if (_batchNode != nullptr) {
        setDirty(true);  // the next updateTransform refreshes the atlas copy
    } else {
        writeQuadPositions();
    }
    // Drops a polygon left by an earlier frame. Callers that want a polygon must assign it after
    // this method.
    _polyInfo.setQuad(&_quad);
}

void Sprite::writeQuadPositions()
{
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setTextureCoords(const Rect& rectInPoints)
{
    // A batched sprite draws from the atlas, so its coordinates must be fractions of that texture
    // and not of its own.
    Texture2D* texture = _batchNode != nullptr ? _textureAtlas->getTexture() : _texture;
    if (texture == nullptr) {
        return;
    }
    const float s = Director::getInstance()->getContentScaleFactor();
    // Points become pixels, then fractions of the texture. At scale 2, origin (10, 20) and size 30
    // by 40 become (20, 40) and 60 by 80; in a texture of 200 by 400 that gives left 0.1, right
    // 0.4, top 0.1 and bottom 0.3.
    const Rect rect(rectInPoints.origin.x * s, rectInPoints.origin.y * s, rectInPoints.size.width * s,
                    rectInPoints.size.height * s);
    const auto atlasWidth = static_cast<float>(texture->getPixelsWide());
    const auto atlasHeight = static_cast<float>(texture->getPixelsHigh());

    // A rotated frame lies in the texture turned a quarter clockwise, but its rect keeps the
    // upright size. A rect of 30 by 40 therefore covers 40 pixels across and 30 down, which is why
    // height is added to x and width to y.
    if (_rectRotated) {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The sprite's x axis runs down the texture here, so a flip in x exchanges top and bottom,
        // and a flip in y exchanges left and right.
        if (_flippedX) {
            std::swap(top, bottom);
        }
        if (_flippedY) {
            std::swap(left, right);
        }
        _quad.bl.texCoords = Tex2F{left, top};
        _quad.br.texCoords = Tex2F{left, bottom};
        _quad.tl.texCoords = Tex2F{right, top};
        _quad.tr.texCoords = Tex2F{right, bottom};
    } else {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) {
            std::swap(left, right);
        }
        if (_flippedY) {
            std::swap(top, bottom);
        }
        // The vertical texture coordinate grows downwards while the sprite's y grows upwards, so
        // the bottom corners take the larger value.
        _quad.bl.texCoords = Tex2F{left, bottom};
        _quad.br.texCoords = Tex2F{right, bottom};
        _quad.tl.texCoords = Tex2F{left, top};
        _quad.tr.texCoords = Tex2F{right, top};
    }
}

// ---- frames ----------------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named %s: the shown frame stays", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) {
        log("Sprite: no animation named %s: the shown frame stays", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // The range is tested before at() is reached. An animation frame without a sprite frame counts
    // as missing too.
    if (frameIndex < 0 || frameIndex >= frames.size() || frames.at(frameIndex)->getSpriteFrame() == nullptr) {
        log("Sprite: animation %s has no frame %zd: the shown frame stays", animationName.c_str(), frameIndex);
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame)
{
    if (newFrame == nullptr) {
        return;
    }
    // The new frame is retained before the old one goes. Setting the same frame again skips this
    // part but still applies its values below.
    if (newFrame != _spriteFrame) {
        newFrame->retain();
        GX_SAFE_RELEASE(_spriteFrame);
        _spriteFrame = newFrame;
    }
    // Must be stored before setTextureRect, which works out the corner position from it.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture) {
        setTexture(texture);
    }
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
    // Comes last because setTextureRect has just pointed _polyInfo at the quad.
    if (newFrame->hasPolygonInfo()) {
        _polyInfo = newFrame->getPolygonInfo();
    }
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (_spriteFrame != nullptr) {
        return _spriteFrame;
    }
    // With no frame set, one is built from the current state. The sprite holds points and the
    // frame is made from pixels, so each length is multiplied: a width of 50 at scale 2 is passed
    // as 100.
    const float s = Director::getInstance()->getContentScaleFactor();
    const Rect pixels(_rect.origin.x * s, _rect.origin.y * s, _rect.size.width * s, _rect.size.height * s);
    const Vec2 offset(_unflippedOffsetPositionFromCenter.x * s, _unflippedOffsetPositionFromCenter.y * s);
    const Size content(getContentSize().width * s, getContentSize().height * s);
    return SpriteFrame::createWithTexture(_texture, pixels, _rectRotated, offset, content);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (frame == nullptr) {
        return false;
    }
    const Texture2D* texture = frame->getTexture();
    // Compares what is shown and not the frame pointer, so two frame objects with the same rect,
    // texture name and offset both count as displayed. Rotation and original size take no part.
    return frame->getRect().equals(_rect) && texture != nullptr && _texture != nullptr &&
           texture->getName() == _texture->getName() && frame->getOffset() == _unflippedOffsetPositionFromCenter;
}

// ---- flips -----------------------------------------------------------------------------

void Sprite::setFlippedX(bool flippedX)
{
    // Needed because the vertices are mirrored in place: a second pass with the same value would
    // turn them back while the flag stayed set.
    if (_flippedX == flippedX) {
        return;
    }
    _flippedX = flippedX;
    const float width = getContentSize().width;
    for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        float& x = _polyInfo.triangles.verts[i].vertices.x;
        // Mirrors about the middle of the content, not of the rect. With a width of 100, edges at
        // 25 and 85 move to 75 and 15, so the trimmed margins change sides too.
        x = width - x;
    }
    // In a batch, updateTransform makes the corners again from the flags, so the sprite has to be
    // marked for it.
    if (_textureAtlas != nullptr) {
        setDirty(true);
    }
}

void Sprite::setFlippedY(bool flippedY)
{
    if (_flippedY == flippedY) {
        return;
    }
    _flippedY = flippedY;
    const float height = getContentSize().height;
    for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        float& y = _polyInfo.triangles.verts[i].vertices.y;
        y = height - y;
    }
    if (_textureAtlas != nullptr) {
        setDirty(true);
    }
}

// ---- colour and blending ---------------------------------------------------------------

void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplied colour: red 200 at opacity 128 becomes 200 * 128 / 255, cut down to 100. The
    // alpha itself stays 128.
    if (_opacityModifyRGB) {
        const float factor = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<uint8_t>(static_cast<float>(color.r) * factor);
        color.g = static_cast<uint8_t>(static_cast<float>(color.g) * factor);
        color.b = static_cast<uint8_t>(static_cast<float>(color.b) * factor);
    }
    // Goes through the triangles and not the quad's four corners, so a polygon is coloured at
    // every vertex.
    for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        _polyInfo.triangles.verts[i].colors = color;
    }
    updateQuadInBatch();
}

void Sprite::updateQuadInBatch()
{
    if (_batchNode != nullptr) {
        // Without a slot there is nothing to overwrite yet, so the sprite is marked and
        // updateTransform uploads the quad later. Outside a batch nothing is needed, since draw
        // passes the triangles each time.
        if (_atlasIndex != INDEX_NOT_INITIALIZED) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

void Sprite::updateBlendFunc()
{
    // The blend function and the colour handling change together: premultiplied blending expects
    // colours already scaled by opacity, and scaling them for the other mode would darken them
    // twice.
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- dirty marking ---------------------------------------------------------------------

void Sprite::markDirty()
{
    // A set flag means the sprites below were marked already, so several setters in a row walk the
    // children once. updateTransform clears the flag.
    if (!_spriteRecursiveDirty) {
        _spriteRecursiveDirty = true;
        setDirty(true);
        if (!_children.empty()) {
            setDirtyRecursively(true);
        }
    }
}

void Sprite::setDirtyRecursively(bool value)
{
    _spriteRecursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

// clang-format off
void Sprite::setScaleX(float scaleX) { Node::setScaleX(scaleX); markDirty(); }
// These setters let Node store the value first and then mark the sprite: a batch holds corners
// that are already transformed, so a new value shows only after the next updateTransform. Children
// are marked as well because their matrices are built on this one.
void Sprite::setScaleY(float scaleY) { Node::setScaleY(scaleY); markDirty(); }
void Sprite::setScale(float scale) { Node::setScale(scale); markDirty(); }
void Sprite::setScale(float scaleX, float scaleY) { Node::setScale(scaleX, scaleY); markDirty(); }
void Sprite::setPosition(const Vec2& position) { Node::setPosition(position); markDirty(); }
void Sprite::setPosition(float x, float y) { Node::setPosition(x, y); markDirty(); }
void Sprite::setPositionZ(float positionZ) { Node::setPositionZ(positionZ); markDirty(); }
void Sprite::setSkewX(float sx) { Node::setSkewX(sx); markDirty(); }
void Sprite::setSkewY(float sy) { Node::setSkewY(sy); markDirty(); }
void Sprite::setAnchorPoint(const Vec2& anchor) { Node::setAnchorPoint(anchor); markDirty(); }
// Visibility counts as a transform change because updateTransform hides a batched sprite by
// collapsing its quad.
void Sprite::setVisible(bool visible) { Node::setVisible(visible); markDirty(); }
void Sprite::setRotation(float rotation) { Node::setRotation(rotation); markDirty(); }
void Sprite::setRotationSkewX(float rotationX) { Node::setRotationSkewX(rotationX); markDirty(); }
void Sprite::setRotationSkewY(float rotationY) { Node::setRotationSkewY(rotationY); markDirty(); }
// clang-format on

// ---- drawing ---------------------------------------------------------------------------

void Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Without children there is nothing to sort or recurse into, so the rest of this method is a
    // short path for the common single sprite.
    if (!_children.empty()) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (!_visible) {
        return;
    }
    // Runs before the camera test, so the parent's flags are taken in even when the current camera
    // does not draw this sprite.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_texture == nullptr || _glProgramState == nullptr) {
        return;
    }
    // Compares addresses, not values: only the member matrix is known to outlive this call, so any
    // other matrix takes the ordinary init.
    if (&transform == &_modelViewTransform) {
        // The visit's own matrix stays in place until the frame is drawn.
        _trianglesCommand.initKeepingTransform(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc,
                                               _polyInfo.triangles, transform, flags);
    } else {
        _trianglesCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, _polyInfo.triangles,
                               transform, flags);
    }
    // The command is a member and is queued by address, so the sprite must stay alive until the
    // queue is drawn. Scene::render draws it after each camera's visit, before the next visit
    // fills the command again.
    renderer->addCommand(&_trianglesCommand);
}

// ---- batch mode --------------------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* batchNode)
{
    _batchNode = batchNode;
    if (batchNode == nullptr) {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _spriteRecursiveDirty = false;
        setDirty(false);
        // In a batch the quad holds corners in the batch's space; drawing alone needs them in
        // local coordinates again.
        writeQuadPositions();
    } else {
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = batchNode->getTextureAtlas();
    }
}

void Sprite::updateTransform()
{
    if (isDirty()) {
        // Null for a direct child of the batch node, whose own matrix already leads to the batch.
        auto* parentSprite = _parent != _batchNode ? dynamic_cast<Sprite*>(_parent) : nullptr;
        if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
            // The quad keeps its atlas slot but shrinks to a point, so it covers no pixels and no
            // other sprite's index has to move. Sprites below read _shouldBeHidden and do the
            // same.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            float x1 = _offsetPosition.x;
            float y1 = _offsetPosition.y;
            float x2 = x1 + _rect.size.width;
            float y2 = y1 + _rect.size.height;
            if (_flippedX) {
                std::swap(x1, x2);
            }
            if (_flippedY) {
                std::swap(y1, y2);
            }
            const float z = _positionZ;
            float tx;
            float ty;
            // Only without children, because they multiply by _transformToBatch, which this path
            // leaves unwritten. The test that fills tx and ty stands last, so both are set
            // whenever the branch is taken.
            if (parentSprite == nullptr && _children.empty() && _transformDirty && plainTranslation(&tx, &ty)) {
                // A moved sprite without children: the entries of its plain
                // matrix written into the sums straight (the zeros too, so
                // the corners come out the same to the bit), and no matrix
                // kept, which is a cache line less to write per sprite.
                const float sx = _scaleX;
                const float sy = _scaleY;
                auto map = [&](float x, float y) {
                    // With scales 2 and 3 and a translation of (5, 7), the corner (10, 20) lands
                    // on (25, 67).
                    return Vec3(x * sx + y * 0.0f + tx, x * 0.0f + y * sy + ty, z);
                };
                _quad.bl.vertices = map(x1, y1);
                _quad.br.vertices = map(x2, y1);
                _quad.tr.vertices = map(x2, y2);
                _quad.tl.vertices = map(x1, y2);
            } else {
                if (parentSprite == nullptr) {
                    // A moved sprite's matrix straight into place, as the visit makes it.
                    if (!(_transformDirty && writePlainTransform(&_transformToBatch))) {
                        // Taken when the matrix is not dirty or is not a plain one.
                        _transformToBatch = getNodeToParentTransform();
                    }
                } else {
                    // The parent's matrix stands on the left: a corner goes into the parent's
                    // space first and then into the batch's. The parent must have been updated
                    // earlier in the same pass, or this uses its old place.
                    _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
                }
                const float* m = _transformToBatch.m;
                auto map = [&](float x, float y) {
                    // The matrix is stored by columns: m[0] and m[1] are the x axis, m[4] and m[5]
                    // the y axis, m[12] and m[13] the translation. Depth is the sprite's own
                    // _positionZ and is not transformed.
                    return Vec3(x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13], z);
                };
                _quad.bl.vertices = map(x1, y1);
                _quad.br.vertices = map(x2, y1);
                _quad.tr.vertices = map(x2, y2);
                _quad.tl.vertices = map(x1, y2);
            }
        }
        if (_textureAtlas != nullptr) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        }
        // Cleared once the quad is uploaded, so that the next setter marks the sprite and its
        // children again.
        _spriteRecursiveDirty = false;
        setDirty(false);
    }
    // Stays last: a child reads this sprite's _transformToBatch and _shouldBeHidden, so both must
    // be settled before the base class carries on.
    Node::updateTransform();
}

// Tells addChild whether to go on. In a batch it also gives the child its place there, before the
// node tree knows about it.
bool Sprite::batchChild(Node* child)
{
    if (child == nullptr) {
        return false;
    }
    if (_batchNode == nullptr || child->getParent() != nullptr) {
        return true;  // the node's own addChild decides (and refuses a second parent)
    }
    // The cast below is unchecked, so accepts must let through nothing but sprites.
    if (!_batchNode->accepts(child)) {
        return false;
    }
    // A sprite without children keeps no matrix to the batch: its next
    // update makes it again, before the child is placed through it.
    setDirty(true);
    _batchNode->appendChild(static_cast<Sprite*>(child));
    if (!_reorderChildDirty) {
        setReorderChildDirtyRecursively();
    }
    return true;
}

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    // A refused child is left out of both the batch and the node tree, so the two cannot disagree.
    if (batchChild(child)) {
        Node::addChild(child, zOrder, tag);
    }
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name)
{
    if (batchChild(child)) {
        Node::addChild(child, zOrder, name);
    }
}

void Sprite::setReorderChildDirtyRecursively()
{
    // A sprite already marked has marked its ancestors too, so the walk can stop. This also ends
    // the loop below quickly, since the first sprite above marks the rest of the chain itself.
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    for (Node* node = _parent; node != nullptr && node != _batchNode; node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) {
            sprite->setReorderChildDirtyRecursively();
        }
    }
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    if (child == nullptr) {
        return;
    }
    // The batch is told once; further reorders find the flag set until sortAllChildren clears it.
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    if (_batchNode != nullptr) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            // Done while the child is still attached, because Node::removeChild may drop the last
            // reference to it.
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_batchNode != nullptr) {
        // The loop walks _children directly, so removeSpriteFromAtlas must not change that list.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren()
{
    if (!_reorderChildDirty) {
        return;
    }
    // std::sort does not keep equal elements in order, so siblings of equal z order stay in
    // sequence only if nodeComparisonLess tells them apart.
    std::sort(_children.getData().begin(), _children.getData().end(), nodeComparisonLess);
    // The sort goes down through the batched sprites. The early return above misses no change
    // below, because a reorder in a batch marks every sprite up to the batch node.
    if (_batchNode != nullptr) {
        for (Node* child : _children) {
            child->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

std::string Sprite::getDescription() const
{
    // The fixed text takes 31 characters and two 32-bit integers at most 11 each, so 96 bytes are
    // enough.
    char text[96];
    const Texture2D* texture = _batchNode != nullptr ? _textureAtlas->getTexture() : _texture;
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture != nullptr ? static_cast<int>(texture->getName()) : 0);
    return text;
}

}  // namespace gx
