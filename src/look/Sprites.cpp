// The game's sprites and their pool.
#include "look/Sprites.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/Constants.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "look/SavedSprite.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"

namespace {

// Slot flags: a free slot is 0.
constexpr uint8_t kInUse = 1;
constexpr uint8_t kReclaimable = 2;

const char* const kDefaultSprite = "Pixel.png";

// The two vectors run in parallel: the flag at i belongs to the sprite at i. _spritesSize stays 0
// until both are filled and goes back to 0 when the pool is given up.
std::vector<Sprite*> _sprites;
std::vector<uint8_t> _spritesFlags;
unsigned _spritesSize = 0;
// Created on first need and kept for the whole run; never attached.
Sprite* _blankSprite = nullptr;

Sprite* blankSprite()
{
    if (_blankSprite == nullptr) {
        _blankSprite = new Sprite();
    }
    return _blankSprite;
}

// The blank is shared by every caller that got no pool sprite, so what one of them set on it is
// wiped here before the next gets it.
Sprite* resetBlank()
{
    Sprite* sprite = blankSprite();
    sprite->clear();
    return sprite;
}

// The slot of a handed-out pool sprite, or -1.
long slotOf(const Sprite* sprite)
{
    if (sprite == nullptr || _spritesSize == 0) {
        return -1;
    }
    // The index kept in a sprite is its slot plus 1, leaving 0 for a sprite outside the pool or
    // not handed out. Checking the pointer and the flag as well keeps a stale index from naming a
    // slot that holds another sprite or is free.
    const unsigned index = sprite->getSpritesIndex();
    if (index == 0 || index > _spritesSize || _sprites[index - 1] != sprite || _spritesFlags[index - 1] == 0) {
        return -1;
    }
    return static_cast<long>(index - 1);
}

}  // namespace

// ---- Sprite ------------------------------------------------------------------

Sprite::Sprite()
{
    for (gx::Color4B& corner : _corners) {
        corner = gx::Color4B::WHITE;
    }
}

Sprite::~Sprite() = default;

bool Sprite::isBlank() const
{
    return this == _blankSprite;
}

void Sprite::removeFromParentAndCleanup(bool cleanup)
{
    // A borrowed pool sprite goes back to the pool and stays a child of its node, cleared and
    // hidden. unget sets the index to 0, so dealloc can call this right after it and reach the
    // engine's removal.
    if (_spritesIndex != 0) {
        Sprites::unget(this);
        return;
    }
    gx::Sprite::removeFromParentAndCleanup(cleanup);
}

void Sprite::setOpacity(uint8_t opacity)
{
    for (gx::Color4B& corner : _corners) {
        corner.a = opacity;
    }
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
    updateCascadeColor();
}

void Sprite::setOpacity(uint8_t bottomRight, uint8_t bottomLeft, uint8_t topLeft, uint8_t topRight)
{
    _corners[kBottomRight].a = bottomRight;
    _corners[kBottomLeft].a = bottomLeft;
    _corners[kTopLeft].a = topLeft;
    _corners[kTopRight].a = topRight;
    // The node has one opacity for four corners, and the top right one stands for them. A later
    // setColor with Color3B writes the displayed opacity into every corner, which ends a gradient
    // of opacities.
    _displayedOpacity = _realOpacity = topRight;
    updateCascadeOpacity();
    updateCascadeColor();
}

void Sprite::setColor(const gx::Color3B& color)
{
    for (gx::Color4B& corner : _corners) {
        corner = gx::Color4B(color.r, color.g, color.b, _displayedOpacity);
    }
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Sprite::setColor(const gx::Color3B& bottomRight, const gx::Color3B& bottomLeft, const gx::Color3B& topLeft,
                      const gx::Color3B& topRight)
{
    const gx::Color3B* colors[4] = {&bottomRight, &bottomLeft, &topLeft, &topRight};
    for (int i = 0; i < 4; ++i) {
        _corners[i] = gx::Color4B(colors[i]->r, colors[i]->g, colors[i]->b, _displayedOpacity);
    }
    _displayedColor = _realColor = topRight;
    updateCascadeColor();
}

void Sprite::setColor(const gx::Color4B& bottomRight, const gx::Color4B& bottomLeft, const gx::Color4B& topLeft,
                      const gx::Color4B& topRight)
{
    _corners[kBottomRight] = bottomRight;
    _corners[kBottomLeft] = bottomLeft;
    _corners[kTopLeft] = topLeft;
    _corners[kTopRight] = topRight;
    _displayedColor = _realColor = gx::Color3B(topRight.r, topRight.g, topRight.b);
    updateCascadeColor();
}

void Sprite::updateColor()
{
    if (_polyInfo.triangles.vertCount < 4) {
        gx::Sprite::updateColor();
        return;
    }
    // The engine's quad order is top-left, bottom-left, top-right,
    // bottom-right; a sheet's mesh takes the same four first vertices.
    static constexpr Corner kVertexCorner[4] = {kTopLeft, kBottomLeft, kTopRight, kBottomRight};
    for (int i = 0; i < 4; ++i) {
        gx::Color4B color = _corners[kVertexCorner[i]];
        // When the colour has to carry its opacity, each channel is scaled by it: red 200 at
        // opacity 128 becomes 200 * 128 / 255 = 100.4, stored as 100. The work is done on a copy,
        // so _corners keeps the full colour and repeated calls do not darken it further.
        if (_opacityModifyRGB) {
            const float f = static_cast<float>(color.a) / 255.0f;
            color.r = static_cast<uint8_t>(static_cast<float>(color.r) * f);
            color.g = static_cast<uint8_t>(static_cast<float>(color.g) * f);
            color.b = static_cast<uint8_t>(static_cast<float>(color.b) * f);
        }
        _polyInfo.triangles.verts[i].colors = color;
    }
    updateQuadInBatch();
}

bool Sprite::initWithTexture(gx::Texture2D* texture)
{
    gx::Rect rect;
    if (texture != nullptr) {
        rect.size = texture->getContentSize();
    }
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(gx::Texture2D* texture, const gx::Rect& rect, bool rotated)
{
    // The engine's initialisation swaps the texture reference the sprite
    // holds, so each texture is held once however often the sprite is
    // initialised again.
    const bool made = gx::Sprite::initWithTexture(texture, rect, rotated);
    // A newly initialised sprite counts as having no named shader, and its vertices are given the
    // corner colours again, since those are kept outside the engine's own sprite.
    _shader.clear();
    updateColor();
    return made;
}

void Sprite::setShader(const std::string& name)
{
    const std::string& key = name.empty() ? gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP : name;
    gx::GLProgram* program = gx::GLProgramCache::getInstance()->getGLProgram(key);
    // An unknown name changes nothing: the sprite keeps both its program and the name it had. An
    // empty name picks the engine's default but is stored as empty.
    if (program == nullptr) {
        return;
    }
    setGLProgram(program);
    _shader = name;
}

// Wipes what a borrower may have changed, so that the next one starts from the same state. The
// parent is left alone: a pool sprite stays in the scene graph, hidden, between uses. The handout
// number also stays, since get counts it up.
void Sprite::clear()
{
    _spritesIndex = 0;
    setPosition(0.0f, 0.0f);
    setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    setCameraMask(Kit::getCameraFlag(), true);
    setLocalZOrder(0);
    setGlobalZOrder(0.0f);
    setScale(1.0f);
    setFlippedX(false);
    setFlippedY(false);
    // Opacity goes before colour because setColor copies the displayed opacity into the corners.
    setOpacity(255);
    setColor(gx::Color3B::WHITE);
    setBlendFunc(kDefaultBlendFunc);
    setRotation(0.0f);
    setSkewX(0.0f);
    setSkewY(0.0f);
    setRotationSkewX(0.0f);
    setRotationSkewY(0.0f);
    setName("");
    setTag(-1);
    setContentSize(gx::Size::ZERO);
    setUserData(nullptr);
    setTextureRect(gx::Rect::ZERO, false, gx::Size::ZERO);
    if (_releaseTexture && _texture != nullptr) {
        _texture->release();
        _texture = nullptr;
    }
    _releaseTexture = false;
    setVisible(false);
    unscheduleAllCallbacks();
    stopAllActions();
    removeAllChildren();
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
        _spriteFrame = nullptr;
    }
    _unflippedOffsetPositionFromCenter = gx::Vec2::ZERO;
}

// ---- the pool ----------------------------------------------------------------

void Sprites::alloc(unsigned count)
{
    if (_spritesSize != 0) {
        return;
    }
    if (count == 0) {
        count = kDefaultSize;
    }
    if (count > kMaxSize) {
        count = kMaxSize;
    }
    // Built in a local vector and moved over only when complete, so a failure halfway leaves no
    // pool at all rather than a short one.
    std::vector<Sprite*> sprites;
    sprites.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        auto* sprite = new (std::nothrow) Sprite();
        if (sprite == nullptr) {
            // The game copes without a pool: every request gives the blank.
            Kit::log("The sprite pool of %u could not be built", count);
            for (Sprite* made : sprites) {
                made->release();
            }
            return;
        }
        sprite->init();
        sprite->setVisible(false);
        sprites.push_back(sprite);
    }
    _sprites = std::move(sprites);
    _spritesFlags.assign(count, 0);
    _spritesSize = count;
}

void Sprites::addChildren(gx::Node* node)
{
    if (node == nullptr) {
        return;
    }
    for (unsigned i = 0; i < _spritesSize; ++i) {
        node->addChild(_sprites[i], 0);
    }
}

Sprite* Sprites::get(bool reclaimable)
{
    if (_spritesSize == 0) {
        return resetBlank();
    }
    // One byte a slot lets memchr find the first free one. If none is free, an important request
    // takes the reclaimable slot with the lowest index, which need not be the oldest. With flags
    // 1, 3, 3 an important request gets slot 1 and leaves 1, 1, 3; a reclaimable one gets the
    // blank sprite.
    uint8_t* flags = _spritesFlags.data();
    long slot = -1;
    if (flags[0] == 0) {
        slot = 0;
    } else {
        const void* free = _spritesSize > 1 ? std::memchr(flags + 1, 0, _spritesSize - 1) : nullptr;
        if (free != nullptr) {
            slot = static_cast<const uint8_t*>(free) - flags;
        } else if (!reclaimable) {
            for (unsigned i = 0; i < _spritesSize; ++i) {
                if ((flags[i] & kReclaimable) != 0) {
                    slot = i;
                    break;
                }
            }
            if (slot >= 0) {
                flags[slot] = 0;
                _sprites[slot]->clear();
            }
        }
    }
    if (slot < 0) {
        return resetBlank();
    }
    Sprite* sprite = _sprites[slot];
    flags[slot] = reclaimable ? (kInUse | kReclaimable) : kInUse;
    sprite->_spritesIndex = static_cast<unsigned>(slot) + 1;
    // The new number marks this loan, so that a former holder who passes its own number to unget
    // does not return the sprite under the new holder.
    ++sprite->_handout;
    sprite->setVisible(true);
    return sprite;
}

void Sprites::unget(Sprite* sprite)
{
    const long slot = slotOf(sprite);
    // The blank sprite, ordinary sprites and sprites returned already end here. Once a sprite is
    // lent again, this overload cannot tell the old holder from the new; the one taking a handout
    // number can.
    if (slot < 0) {
        return;
    }
    _spritesFlags[slot] = 0;
    sprite->clear();
}

void Sprites::unget(Sprite* sprite, uint32_t handout)
{
    if (sprite != nullptr && sprite->isHandout(handout)) {
        unget(sprite);
    }
}

void Sprites::setImportant(Sprite* sprite, bool important)
{
    const long slot = slotOf(sprite);
    if (slot < 0) {
        return;
    }
    if (important) {
        _spritesFlags[slot] &= static_cast<uint8_t>(~kReclaimable);
    } else {
        _spritesFlags[slot] |= kReclaimable;
    }
}

unsigned Sprites::count(bool important)
{
    unsigned n = 0;
    for (unsigned i = 0; i < _spritesSize; ++i) {
        const uint8_t flag = _spritesFlags[i];
        if ((flag & kInUse) != 0 && ((flag & kReclaimable) == 0) == important) {
            ++n;
        }
    }
    return n;
}

unsigned Sprites::size()
{
    return _spritesSize;
}

Sprite* Sprites::getBlank()
{
    return blankSprite();
}

void Sprites::dealloc(bool detach)
{
    if (_spritesSize == 0) {
        _spritesFlags.clear();
        _spritesFlags.shrink_to_fit();
        _sprites.clear();
        return;
    }
    // This must run while the vectors and _spritesSize still stand, because unget finds the slot
    // through them. After it the index is 0, so the removal goes to the engine instead of back to
    // the pool.
    if (detach) {
        for (Sprite* sprite : _sprites) {
            unget(sprite);
            sprite->removeFromParentAndCleanup(true);
        }
    }
    // The pool lets go of its own reference: a sprite the scene graph still
    // holds becomes an ordinary sprite and goes when its parent lets it go.
    std::vector<Sprite*> sprites = std::move(_sprites);
    _sprites.clear();
    _spritesFlags.clear();
    _spritesFlags.shrink_to_fit();
    _spritesSize = 0;
    for (Sprite* sprite : sprites) {
        sprite->_spritesIndex = 0;
        sprite->release();
    }
}

// ---- SavedSprite -------------------------------------------------------------

SavedSprite::SavedSprite(const Sprite& sprite)
    : frame(sprite.getShownFrame()),
      position(sprite.getPosition()),
      color(sprite.getColor()),
      scaleX(sprite.getScaleX()),
      scaleY(sprite.getScaleY()),
      flippedX(sprite.isFlippedX()),
      flippedY(sprite.isFlippedY()),
      rotation(sprite.getRotation()),
      opacity(sprite.getOpacity()),
      globalZOrder(sprite.getGlobalZOrder())
{
}

// ---- initialising game sprites -------------------------------------------------

namespace Kit {

void init(Sprite* sprite, const std::string& frameName)
{
    if (sprite == nullptr) {
        return;
    }
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    gx::SpriteFrame* frame = cache->getSpriteFrameByName(frameName);
    // The name is compared so that a missing default is not looked up twice. With no frame at all
    // the sprite is still initialised, just without a picture.
    if (frame == nullptr && frameName != kDefaultSprite) {
        frame = cache->getSpriteFrameByName(kDefaultSprite);
    }
    if (frame != nullptr) {
        sprite->initWithSpriteFrame(frame);
    } else {
        sprite->init();
    }
}

void init(Sprite* sprite, gx::SpriteFrame* frame)
{
    if (frame == nullptr) {
        init(sprite, std::string(kDefaultSprite));
    } else if (sprite != nullptr) {
        sprite->initWithSpriteFrame(frame);
    }
}

void init(Sprite* sprite, const Sprite* other)
{
    if (sprite == nullptr) {
        return;
    }
    // Only the texture, the part of it shown and its rotation in the sheet are taken from the
    // other sprite; its colour, scale and position are not carried over.
    if (other != nullptr && other->getTexture() != nullptr) {
        sprite->initWithTexture(other->getTexture(), other->getTextureRect(), other->isTextureRectRotated());
    } else {
        sprite->init();
    }
}

}  // namespace Kit
