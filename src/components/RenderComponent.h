#pragma once
// What an entity looks like on screen: its sprite, the animation it should
// play, its draw layer and order, its facing flip and its label. The record
// and its blank form; the drawing itself belongs to the render system.

#include <cstdint>
#include <string>
#include <vector>

#include "Entity.h"
#include "runtime/gxTypes.h"

class Sprite;
enum CompassDir : int;
struct V3f;
namespace gx {
class Label;
class SpriteFrame;
class Vec2;
}  // namespace gx

// The draw band of a sprite: high ones in front of every middle one, low ones
// behind; split draws the part of a sinking entity below the surface.
enum ZOrderLayer : int {
    kZOrderMid = 0,
    kZOrderHigh = 1,
    kZOrderLow = 2,
    kZOrderSplit = 3,
};

class RenderComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 1;

    // Render flag bits of Words::kRenderFlags used by the game's code.
    enum : uint32_t {
        kNoFlipX = 0x1,
        kAnimOverridable = 0x4,
        kAnimInputLocked = 0x8,
        kInterpolate = 0x20000,
    };

    RenderComponent();  // blank: no sprite
    // A sprite from the pool showing the named frame, a "#" frame family
    // (its first frame, the family animated for ever) or an image file, set
    // up as every entity sprite is (setSprite) and drawn at global z. A name
    // that gives no image leaves the sprite hidden, with one log line.
    RenderComponent(const std::string& name, float z, const gx::Color3B& color, const gx::Vec2& position,
                    bool flip);
    // The pooled sprite goes back to the pool.
    ~RenderComponent() override;
    // The component holds a pooled sprite: copies would hand it back twice.
    RenderComponent(const RenderComponent&) = delete;
    RenderComponent& operator=(const RenderComponent&) = delete;

    // Empty while it has no sprite in the scene to draw.
    bool empty() const override;
    bool operator==(const RenderComponent& other) const;

    // The fixed set-up of an entity sprite: the "Blend" shader, anchored at
    // its bottom middle, nearest filtering, the game pixel as scale, the
    // colour (also kept as baseColor), the position, the flip and the
    // toolkit's camera mask.
    void setSprite(const gx::Color3B& color, const gx::Vec2& position, bool flip);
    // The animation to play (a key of the entity's profile), loops extra
    // plays (-1 for ever), then next; restarts the animation clock. Nothing
    // on an empty component.
    void setAnimation(const std::string& name, int loops, const std::string& next = "", int nextLoops = 0);

    // A debug text over the entity on the play scene's world layer, shown
    // for 3 s (the same text again does not restart that); an empty text
    // hides it at once. Nothing without a drawn sprite.
    static void setLabel(uint32_t eid, const std::string& text);

    // Mirrors the sprite (true faces left). Nothing with kNoFlipX or on an
    // empty component. The sprite turns at once when no turn happened in the
    // last kFlipCooldown seconds; otherwise only the wish is kept, and the
    // frame pass applies it when the cooldown has run out.
    static constexpr double kFlipCooldown = 0.162;
    void setFlipX(bool flip);
    // Faces the east or west part of a direction; none, north and south keep
    // the facing.
    void setFlipX(CompassDir dir);

    // The draw order of a position on a layer: offset + x/420 - y/2400 +
    // z/24000, then +2000 (high), -1000 (low) or +1000 - y (mid, split).
    static float getZOrder(ZOrderLayer layer, float offset, const V3f& p);
    // Sets the layer and offset of the entity's component and draws its
    // sprite at the order of its position (the origin without one).
    static void setZOrder(uint32_t eid, ZOrderLayer layer, float offset);

    Sprite* sprite = nullptr;
    gx::SpriteFrame* currentFrame = nullptr;  // the frame last shown
    Sprite* splitSprite = nullptr;            // the submerged part, on the split layer
    gx::Label* label = nullptr;
    std::vector<Sprite*> extraSprites;        // copy every new frame; not owned
    double animTime = 0;                      // seconds into the current animation
    std::string animName;
    std::string nextAnimName;
    std::string skin;                         // appended to animation names
    int animLoops = 0;                        // -1 repeats for ever
    int nextAnimLoops = 0;
    ZOrderLayer zLayer = kZOrderMid;
    ZOrderLayer baseZLayer = kZOrderMid;
    float zOffset = 0;
    float baseZOffset = 0;
    int width = 0;                            // texture rectangle, whole pixels
    int height = 0;
    std::string format;                       // frame-name pattern of the image
    bool flipX = false;                       // the wanted horizontal flip
    double flipCooldown = 0;
    gx::Color3B baseColor{255, 255, 255};
    uint32_t flags = 0;                       // Words::kRenderFlags and run-time bits

private:
    uint32_t _handout = 0;  // the pool's hand-out number of sprite
};
