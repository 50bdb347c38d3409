// Vectors, colours, rectangles and polygons: the numeric helpers that work on
// the engine's types.
#include "base/Kit_shapes.h"

#include <cmath>
#include <cstdlib>

#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "renderer/GXVec3.h"
#include "runtime/gxTypes.h"
#include "scene/GXNode.h"

namespace {

uint8_t mixChannel(uint8_t a, uint8_t b, float t)
{
    // Nothing limits t here: outside 0..1 the sum can leave 0..255, and going through int keeps
    // its low 8 bits. With a = 0, b = 200 and t = 1.5 it is 300, stored as 44.
    return static_cast<uint8_t>(static_cast<int>(a * (1 - t) + b * t));
}

uint8_t tonedChannel(uint8_t c, float tone)
{
    // Limited in float first: a huge tone must not overflow the conversion.
    return static_cast<uint8_t>(static_cast<int>(clampf(c * tone, 0, 255)));
}

}  // namespace

void round(gx::Vec2& v)
{
    v.x = std::round(v.x);
    v.y = std::round(v.y);
}

gx::Vec2 roundVec2(float x, float y)
{
    return gx::Vec2(std::round(x), std::round(y));
}

gx::Vec2 vecScaled(const gx::Vec2& v, float length)
{
    gx::Vec2 n = v.getNormalized();
    return gx::Vec2(n.x * length, n.y * length);
}

gx::Vec2 mix(const gx::Vec2& a, const gx::Vec2& b, double t)
{
    return gx::Vec2(static_cast<float>(mix(a.x, b.x, t)), static_cast<float>(mix(a.y, b.y, t)));
}

gx::Vec3 mix(const gx::Vec3& a, const gx::Vec3& b, double t)
{
    return gx::Vec3(static_cast<float>(mix(a.x, b.x, t)), static_cast<float>(mix(a.y, b.y, t)),
                    static_cast<float>(mix(a.z, b.z, t)));
}

V3f mix(const V3f& a, const V3f& b, double t)
{
    return V3f(mix(gx::Vec3(a), gx::Vec3(b), t));
}

gx::Color3B mix(const gx::Color3B& a, const gx::Color3B& b, double t)
{
    auto f = static_cast<float>(t);
    return gx::Color3B(mixChannel(a.r, b.r, f), mixChannel(a.g, b.g, f), mixChannel(a.b, b.b, f));
}

gx::Color3B rgb(const std::string& text)
{
    if (text.size() < 6) {
        return gx::Color3B(0, 0, 0);
    }
    // A text of exactly 6 bytes is read from its first one, so "#12345" stops at the '#' and gives
    // black, while "#FF8000" is read from the first F.
    const char* digits = text.c_str() + (text.size() >= 7 ? 1 : 0);
    return rgb(static_cast<unsigned>(std::strtol(digits, nullptr, 16)));
}

gx::Color3B rgb(unsigned value)
{
    // Each cast keeps the low 8 bits, so bits above the lowest 24 are dropped.
    return gx::Color3B(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value));
}

gx::Color4B rgb4(unsigned value)
{
    gx::Color3B c = rgb(value);
    return gx::Color4B(c.r, c.g, c.b, 255);
}

unsigned hex(const gx::Color3B& color)
{
    // Undoes rgb(unsigned): 255, 128, 0 gives 0xFF8000.
    return color.r * 65536u + color.g * 256u + color.b;
}

gx::Color3B applyTone(const gx::Color3B& color, float tone)
{
    return gx::Color3B(tonedChannel(color.r, tone), tonedChannel(color.g, tone), tonedChannel(color.b, tone));
}

namespace Kit {

gx::Rect rect(float w, float h, float inset)
{
    // The inset is taken off both ends: 0.1 of 200 by 100 gives origin 20, 10 and size 160 by 80.
    return gx::Rect(inset * w, inset * h, (1 - 2 * inset) * w, (1 - 2 * inset) * h);
}

bool isInsidePolygon(const gx::Vec2& p, const std::vector<gx::Vec2>& polygon)
{
    bool inside = false;
    if (polygon.empty()) {
        return inside;
    }
    // Starting j at the last corner makes the closing edge one of those tested; afterwards j
    // trails i by one.
    size_t j = polygon.size() - 1;
    for (size_t i = 0; i < polygon.size(); j = i++) {
        const gx::Vec2& a = polygon[i];
        const gx::Vec2& b = polygon[j];
        // One end must lie strictly below p.y and the other at or above it. A corner level with p
        // is therefore not counted twice where the outline passes through it, and a horizontal
        // edge never reaches the division. Edges wholly to the right of p are skipped.
        if (((a.y < p.y && p.y <= b.y) || (b.y < p.y && p.y <= a.y)) && (a.x <= p.x || b.x <= p.x)) {
            float crossing = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
            // Only crossings to the left of p count. For the edge 0, 0 to 4, 4 and p = 3, 2 the
            // crossing is at 2, so the state flips.
            if (crossing < p.x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

gx::Vec2 anchorOffset(const gx::Node* node, const gx::Vec2& offset)
{
    const gx::Vec2& anchor = node->getAnchorPoint();
    const gx::Size& size = node->getContentSize();
    if (size.width == 0 || size.height == 0) {
        return anchor;
    }
    // Anchors are fractions of the size with y pointing up, hence the minus: on a 100 by 50 node
    // an offset of 10, 10 moves 0.5, 0.5 to 0.6, 0.3.
    return gx::Vec2(anchor.x + offset.x / size.width, anchor.y - offset.y / size.height);
}

}  // namespace Kit
