/*
 * Keeps each frame's numbers in step in two units and decides where its texture comes from. The
 * factories build an object, run one init on it and autorelease it. The short inits take points,
 * turn them into pixels and call the long inits, which take pixels and derive the points again
 * through setNumbers. The scale factor is read afresh on each conversion, so numbers already
 * stored do not follow a later change of it.
 */
#include "scene/GXSpriteFrame.h"

#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"

namespace gx {

namespace {

float scaleFactor()
{
    return Director::getInstance()->getContentScaleFactor();
}

Rect toPixels(const Rect& r)
{
    const float s = scaleFactor();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

Rect toPoints(const Rect& r)
{
    const float s = scaleFactor();
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

// The init's result is ignored, so the factories always return an object. The caller must retain
// it to keep it beyond the autorelease pool.
template <typename T, typename Init>
T* autoreleased(T* object, Init init)
{
    init(object);
    object->autorelease();
    return object;
}

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    return autoreleased(new SpriteFrame(), [&](SpriteFrame* f) { f->initWithTextureFilename(filename, rect); });
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    return autoreleased(new SpriteFrame(), [&](SpriteFrame* f) {
        f->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    return autoreleased(new SpriteFrame(), [&](SpriteFrame* f) { f->initWithTexture(texture, rect); });
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    return autoreleased(new SpriteFrame(),
                        [&](SpriteFrame* f) { f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

SpriteFrame::~SpriteFrame()
{
    GX_SAFE_RELEASE(_texture);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // At a scale factor of 2 a rect of 10 by 20 points becomes 20 by 40 pixels, which is also the
    // untrimmed size.
    const Rect pixels = toPixels(rect);
    return initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect pixels = toPixels(rect);
    return initWithTextureFilename(filename, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    setTexture(texture);
    setNumbers(rect, rotated, offset, originalSize);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    // Dropping a held texture makes getTexture go by the file name. Nothing is loaded here.
    setTexture(nullptr);
    _textureFilename = filename;
    setNumbers(rect, rotated, offset, originalSize);
    return true;
}

void SpriteFrame::setNumbers(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                             const Size& originalSizeInPixels)
{
    // Sets both units together from the pixel values: at a scale factor of 2, an offset of 6
    // pixels is stored as 6 and 3.
    const float s = scaleFactor();
    _rectInPixels = rectInPixels;
    _rect = toPoints(rectInPixels);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = Size(originalSizeInPixels.width / s, originalSizeInPixels.height / s);
    _rotated = rotated;
}

void SpriteFrame::setRect(const Rect& rect)
{
    _rect = rect;
    _rectInPixels = toPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    _rectInPixels = rectInPixels;
    _rect = toPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset)
{
    const float s = scaleFactor();
    _offset = offset;
    _offsetInPixels = Vec2(offset.x * s, offset.y * s);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    const float s = scaleFactor();
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
}

Texture2D* SpriteFrame::getTexture()
{
    // A held texture wins over the file name. One found by name is not retained, so a caller that
    // keeps it must retain it.
    if (_texture != nullptr) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        return Director::getInstance()->getTextureCache()->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    // The test also guards the order below: releasing first could free the texture if it were the
    // one being set again.
    if (texture != _texture) {
        GX_SAFE_RELEASE(_texture);
        GX_SAFE_RETAIN(texture);
        _texture = texture;
    }
}

SpriteFrame* SpriteFrame::clone() const
{
    auto* copy = new SpriteFrame();
    // This init clears the texture, so setTexture has to come after it. Passing pixels makes the
    // copy's point values follow the scale factor of now, not that of the source frame.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

}  // namespace gx
