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
namespace gx {
class Label;
class SpriteFrame;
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

    RenderComponent();  // blank: no sprite

    // Empty while it has no sprite to draw.
    bool empty() const override;
    bool operator==(const RenderComponent& other) const;

    // Plays the animation from its start, loops times (-1 for ever), then
    // next for nextLoops; the render system shows the frames.
    void setAnimation(const std::string& name, int loops, const std::string& next, int nextLoops);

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
};
