#pragma once
// Sizes and rectangles: content sizes of nodes, window and texture sizes,
// bounding boxes, texture rectangles, viewports and hit areas.
//
// Neither type forbids a negative width or height; merge keeps the corners as
// given while unionWithRect puts them in order first.

#include "renderer/GXVec2.h"

namespace gx {

class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& point) : width(point.x), height(point.y) {}
    Size(const Size&) = default;
    Size& operator=(const Size&) = default;
    Size& operator=(const Vec2& point)
    {
        setSize(point.x, point.y);
        return *this;
    }
    explicit operator Vec2() const { return Vec2(width, height); }

    void setSize(float w, float h)
    {
        width = w;
        height = h;
    }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }

    // Strict per-component tolerance of FLT_EPSILON.
    bool equals(const Size& target) const;

    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

class Rect {
public:
    // The bottom-left corner when the size is positive.
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height)
    {
    }
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    Rect(const Rect&) = default;
    Rect& operator=(const Rect&) = default;

    void setRect(float x, float y, float width, float height)
    {
        origin.set(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins by Vec2::equals, sizes by the same tolerance.
    bool equals(const Rect& rect) const;
    // All four borders count as inside.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch along an edge or a corner intersect.
    bool intersectsRect(const Rect& rect) const;
    bool intersectsCircle(const Vec2& center, float radius) const;

    // Grows this rectangle to hold rect too, taking both corners as origin and
    // origin + size without putting a negative size in order.
    void merge(const Rect& rect);
    // The box that holds both, with negative sizes put in order first.
    Rect unionWithRect(const Rect& rect) const;

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace gx
