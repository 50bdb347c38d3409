#pragma once
// The toolkit's shapes, vectors and colours (Kit_shapes.cpp).

#include <string>
#include <vector>

namespace gx {
class Node;
class Rect;
class Vec2;
class Vec3;
struct Color3B;
struct Color4B;
}  // namespace gx
struct V3f;

namespace Kit {

// ---- shapes -------------------------------------------------------------------
// A w by h area shrunk by the fraction inset on every side.
gx::Rect rect(float w, float h, float inset);
// Even-odd crossing test; an empty polygon contains nothing.
bool isInsidePolygon(const gx::Vec2& point, const std::vector<gx::Vec2>& polygon);
// The node's anchor point moved by an offset in points (y pointing down);
// unchanged for a node without width or height.
gx::Vec2 anchorOffset(const gx::Node* node, const gx::Vec2& offset);

}  // namespace Kit

// Vectors and colours. Roundings go halves away from zero; mixes work in
// double and store floats; colour channels are truncated towards zero.
void round(gx::Vec2& v);
gx::Vec2 roundVec2(float x, float y);
gx::Vec2 vecScaled(const gx::Vec2& v, float length);  // normalised, times length
gx::Vec2 mix(const gx::Vec2& a, const gx::Vec2& b, double t);
gx::Vec3 mix(const gx::Vec3& a, const gx::Vec3& b, double t);
V3f mix(const V3f& a, const V3f& b, double t);
gx::Color3B mix(const gx::Color3B& a, const gx::Color3B& b, double t);  // low 8 bits of each channel

// Colours in tables are one hexadecimal number 0xRRGGBB. The text form reads
// "#RRGGBB" (any first byte is skipped when there are 7 or more) or "RRGGBB";
// a shorter text is black.
gx::Color3B rgb(const std::string& text);
gx::Color3B rgb(unsigned value);
gx::Color4B rgb4(unsigned value);  // opaque
unsigned hex(const gx::Color3B& color);
// Each channel times tone, kept within 0..255.
gx::Color3B applyTone(const gx::Color3B& color, float tone);
