#pragma once
// A copy of a sprite's look that an area keeps, so that decorations left in
// it (blood, burn marks, flattened grass) are drawn again when the area is
// shown again. A plain value: copying copies every field.

#include <string>

#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"

namespace gx {
class SpriteFrame;
}
class Sprite;

struct SavedSprite {
    gx::SpriteFrame* frame = nullptr;  // not retained: the frame cache keeps it
    std::string frameName;             // empty when made from a live sprite
    gx::Vec2 position;
    gx::Color3B color{255, 255, 255};
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool flippedX = false;
    bool flippedY = false;
    float rotation = 0.0f;  // degrees
    int opacity = 255;
    float globalZOrder = 0.0f;

    SavedSprite() = default;
    // The sprite's look as it is now, with the frame it shows (Sprites.cpp).
    explicit SavedSprite(const Sprite& sprite);
};
