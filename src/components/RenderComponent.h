#pragma once
// What an entity looks like on screen: its pooled sprite, the animation it
// should play (the render system's frame pass advances it), its draw layer
// and order, its facing flip with a cooldown, its label and, for entities
// that sink, the sprite of their submerged part.
//
// Built from a frame, a texture, a name (a profile with an "idle"
// animation, a frame, a "#" frame family or an image file) or an entity
// template's "render" subtree; the area then places it once with
// setDataWithPos, where tile-seeded choices (colour, flip, variant, skin,
// animation phase) make a placed object look the same in the same world.
// A name that gives no image leaves the sprite hidden with one log line.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "entity/System.h"
#include "runtime/gxTypes.h"

class Area;
class Sprite;
class ValTree;
enum CompassDir : int;
struct V3f;
namespace gx {
class Label;
class SpriteFrame;
class Texture2D;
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

    // Render flag bits of Words::kRenderFlags used by the game's code, and
    // the run-time bits without a word.
    enum : uint32_t {
        kNoFlipX = 0x1,
        kAnimOverridable = 0x4,
        kAnimInputLocked = 0x8,
        kNextAnimInputLocked = 0x10,
        kNoZOrderOnDeath = 0x20,
        kLivingGlow = 0x40,
        kFrozen = 0x80,
        kShadowMask = 0x200,      // drawn into the area's shadow mask
        kReflectionMask = 0x400,  // drawn into the area's reflection mask
        kInterpolate = 0x20000,
        kPlaced = 0x40000,     // the frame pass placed the sprite since its frame last changed
        kFadingIn = 0x80000,   // made by the area's scene build, fading in with it
        kFadingOut = 0x100000,
    };

    RenderComponent();  // blank: no sprite
    // A pooled sprite showing the frame (hidden for null), set up as every
    // entity sprite is (setSprite) and drawn at global z.
    RenderComponent(gx::SpriteFrame* frame, float z, const gx::Color3B& color, const gx::Vec2& position, bool flip);
    // The same showing the whole texture.
    RenderComponent(gx::Texture2D* texture, float z, const gx::Color3B& color, const gx::Vec2& position, bool flip);
    // The same for a name: frame 0 of the profile's "idle" animation (which
    // then plays for ever), else the name as initSprite takes it.
    RenderComponent(const std::string& name, float z, const gx::Color3B& color, const gx::Vec2& position,
                    bool flip);
    // From an entity template's "render" subtree: its "image" (formatted for
    // the current level, then level 0), else frame 0 of the "idle" animation
    // of the profile called name (fallback when name is empty), which then
    // plays for ever; then the subtree's keys (setData).
    RenderComponent(const ValTree& render, const std::string& name, const std::string& fallback);
    // The pooled sprite goes back to the pool; the label leaves its layer.
    ~RenderComponent() override;
    // The component holds a pooled sprite: copies would hand it back twice.
    RenderComponent(const RenderComponent&) = delete;
    RenderComponent& operator=(const RenderComponent&) = delete;

    // Empty while it has no sprite in the scene to draw.
    bool empty() const override;
    bool operator==(const RenderComponent& other) const;

    // Shows the frame, else the whole texture, else the name: a "#" frame
    // family (its frame 0, the family animated for ever), a frame of the
    // cache or an image file. False, with the sprite hidden, when none gives
    // an image.
    bool initSprite(const std::string& name, gx::SpriteFrame* frame, gx::Texture2D* texture);
    // The fixed set-up of an entity sprite: the "Blend" shader, anchored at
    // its bottom middle, nearest filtering, the game pixel as scale, the
    // colour (also kept as baseColor), the position, the flip and the
    // toolkit's camera mask.
    void setSprite(const gx::Color3B& color, const gx::Vec2& position, bool flip);
    // width and height from the sprite's texture rectangle.
    void setSize();
    // Draws the sprite at global z.
    void addSprite(float z);
    // The keys of a template's "render" subtree (image aside).
    void setData(const ValTree& render);
    // Finds the frame of an image template for a level (variant 0, frame 0);
    // on success keeps the template, its level style filled in, as format.
    bool setFormat(const std::string& image, gx::SpriteFrame*& frame, int level);
    // The placement of the entity's component at a position of the area:
    // sprite position and draw order, then the tile-seeded "render.*" keys
    // of the template (variant, colours, flip, animation phase, skin).
    static void setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& position, Area& area);
    // A skin drawn from the profile's "skins" list among those whose level
    // range holds level (all for a level below 0), picked by fraction (0..1).
    static void chooseSkin(uint32_t eid, float level, float fraction);
    // The animation to play (a key of the entity's profile), loops extra
    // plays (-1 for ever), then next; restarts the animation clocks. Nothing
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
    static float getZOrder(ZOrderLayer layer, float offset, float x, float y, float z);
    static float getZOrder(ZOrderLayer layer, float offset);  // at the origin
    // This component's layer and offset at a position.
    float getZOrder(const V3f& p) const;
    // Sets the layer and offset of the entity's component and draws its
    // sprite at the order of its position (the origin without one).
    static void setZOrder(uint32_t eid, ZOrderLayer layer, float offset);
    // Back to the layer and offset the entity's data gave.
    static void restoreZOrder(uint32_t eid);

    // Shows a new frame (nothing for null or the frame already shown) and
    // hands it to the entity's shadows, reflection, split sprite and visible
    // extra sprites with the sprite's flip; the sprite must be placed anew.
    void setFrame(System::Ent& ent, gx::SpriteFrame* frame);
    // The submerged part of a split entity below the surface: its bottom
    // rows on the split sprite, the rest on the sprite.
    void setRects(System::Ent& ent);
    // Every field back to its fresh value; sprites and the label are let go
    // of, not released.
    void clear();

    Sprite* sprite = nullptr;
    gx::SpriteFrame* currentFrame = nullptr;  // the frame last shown
    Sprite* splitSprite = nullptr;            // the submerged part, on the split layer
    gx::Label* label = nullptr;
    std::vector<Sprite*> extraSprites;        // copy every new frame; not owned
    double animTime = 0;                      // seconds into the current animation, by drawn frames
    // Seconds into a holding pose (not overridable, or input locked) on the
    // game's step clock: the steps end such a pose, so what the steps read
    // of it does not hang on how many of them a drawn frame runs.
    double poseTime = 0;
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
    // A sprite from the pool, kept until the component goes.
    void takeSprite();
    // The shared end of the frame, texture and name constructors.
    void finishSetup(bool shown, float z, const gx::Color3B& color, const gx::Vec2& position, bool flip);
    // The split sprite of a split layer, a child of the sprite.
    void makeSplitSprite();

    uint32_t _handout = 0;  // the pool's hand-out number of sprite
};
