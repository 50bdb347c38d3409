#pragma once
// The game's sprites and the pool they come from.
//
// Sprite is an engine sprite with four corner colours of its own, a shader
// chosen by name and a place in the pool. The play scene builds one pool of
// sprites, attaches them all to its main layer once, and hands them out and
// takes them back by flipping a flag and resetting the sprite, so no engine
// object is created or destroyed during play. When the pool is exhausted the
// caller gets the shared blank sprite, which is never drawn, so no caller has
// to test for null.
//
// A sprite handed out for a reclaimable request may be taken back for an
// important one. Every hand-out has its own number (getHandout): a holder
// that keeps the number can tell whether the sprite is still its own
// (isHandout) and hands it back with Sprites::unget(sprite, number), which
// ignores a sprite that has been handed out again since.
// Main thread only.

#include <cstdint>
#include <string>

#include "scene/GXSprite.h"

namespace gx {
class SpriteFrame;
}

class Sprite : public gx::Sprite {
public:
    // Corner slots of the corner colours.
    enum Corner { kBottomRight = 0, kBottomLeft = 1, kTopLeft = 2, kTopRight = 3 };

    Sprite();
    ~Sprite() override;

    // A handed-out pool sprite goes back to the pool and stays attached to
    // its parent; any other sprite leaves its parent as usual.
    void removeFromParentAndCleanup(bool cleanup) override;
    // All four corners and the node take the value.
    void setOpacity(uint8_t opacity) override;
    // All four corners take the colour at the node's displayed opacity.
    void setColor(const gx::Color3B& color) override;
    // The texture's whole content (nothing for none), not rotated.
    bool initWithTexture(gx::Texture2D* texture) override;
    // The engine's initialisation; the sprite goes back to the engine's
    // default program, so the shader name is forgotten too.
    bool initWithTexture(gx::Texture2D* texture, const gx::Rect& rect, bool rotated) override;
    using gx::Sprite::initWithTexture;
    // Back to the blank state (see Sprites.cpp); the sprite keeps its parent.
    virtual void clear();

    // 0 while not handed out by the pool, else the slot number + 1.
    unsigned getSpritesIndex() const { return _spritesIndex; }
    void setSpritesIndex(unsigned index) { _spritesIndex = index; }
    // The number of the latest hand-out of this sprite.
    uint32_t getHandout() const { return _handout; }
    // Still handed out under that number.
    bool isHandout(uint32_t handout) const { return _spritesIndex != 0 && _handout == handout; }
    // Only the pool's shared blank sprite.
    bool isBlank() const;
    // Whether clear() lets go of the texture the sprite holds.
    void setDoReleaseTexture(bool release) { _releaseTexture = release; }

    // Corner alphas in corner order; the node's opacity becomes the last.
    void setOpacity(uint8_t bottomRight, uint8_t bottomLeft, uint8_t topLeft, uint8_t topRight);
    // Corner colours in corner order at the node's displayed opacity; the
    // node's colour becomes the last.
    void setColor(const gx::Color3B& bottomRight, const gx::Color3B& bottomLeft, const gx::Color3B& topLeft,
                  const gx::Color3B& topRight);
    // Corner colours and alphas as given; the node's colour becomes the
    // colour of the last, its opacity stays.
    void setColor(const gx::Color4B& bottomRight, const gx::Color4B& bottomLeft, const gx::Color4B& topLeft,
                  const gx::Color4B& topRight);
    const gx::Color4B& getCornerColor(Corner corner) const { return _corners[corner]; }

    // The program of that name from the engine's program cache (empty: the
    // engine's default sprite program). An unknown name changes nothing.
    void setShader(const std::string& name);
    const std::string& getShader() const { return _shader; }
    void resetShader() { setShader(""); }

    // The frame last shown, null when the sprite shows none.
    gx::SpriteFrame* getShownFrame() const { return _spriteFrame; }

protected:
    // Writes the corner colours into the quad; the parent's opacity and tint
    // are not applied.
    void updateColor() override;

private:
    friend class Sprites;

    gx::Color4B _corners[4];
    std::string _shader;
    bool _releaseTexture = false;
    unsigned _spritesIndex = 0;
    uint32_t _handout = 0;
};

// The pool: static functions over state of its own.
class Sprites {
public:
    static constexpr unsigned kDefaultSize = 6144;
    static constexpr unsigned kMaxSize = 32768;

    // Builds the pool of count sprites (0: the default size; at most
    // kMaxSize), each empty and invisible. Nothing when a pool exists.
    static void alloc(unsigned count);
    // Adds every pooled sprite to the node, in slot order, at z order 0.
    static void addChildren(gx::Node* node);
    // A sprite from the pool, visible; important requests may take back a
    // reclaimable sprite when no slot is free. The blank sprite when none
    // can be had.
    static Sprite* get(bool reclaimable);
    // Back to the pool (cleared, invisible, still attached); anything that is
    // not a handed-out pool sprite is ignored.
    static void unget(Sprite* sprite);
    // The same, but only while the sprite is still handed out under that
    // number: a holder whose sprite was taken back cannot clear the new
    // holder's.
    static void unget(Sprite* sprite, uint32_t handout);
    static void setImportant(Sprite* sprite, bool important);
    // Slots in use that are important (true) or reclaimable (false).
    static unsigned count(bool important);
    static unsigned size();
    static Sprite* getBlank();
    // Destroys the pool; with detach every sprite first leaves its parent
    // (handed-out ones go back to the pool first). Sprites the scene graph
    // still holds live on as ordinary sprites until it lets them go.
    static void dealloc(bool detach);
};

namespace Kit {

// The named frame from the engine's frame cache; an unknown name falls back
// to "Pixel.png", and when that is missing too the sprite is left empty.
void init(Sprite* sprite, const std::string& frameName);
// Null stands for "Pixel.png".
void init(Sprite* sprite, gx::SpriteFrame* frame);
// The other sprite's texture, rectangle and rotation; empty when it has no
// texture.
void init(Sprite* sprite, const Sprite* other);

}  // namespace Kit
