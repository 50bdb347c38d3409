/*
 * Compares sizes within a small tolerance, tests rectangles against points, rectangles and
 * circles, and joins them; unionWithRect alone sorts each axis through Span first, so the tests
 * and merge expect sizes that are not negative.
 */
#include "renderer/GXGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gx {

namespace {

inline bool nearlyEqual(float a, float b)
{
    // The tolerance is absolute: finite values of 1 or more lie at least FLT_EPSILON apart, so
    // among those only identical ones pass.
    return std::fabs(a - b) < FLT_EPSILON;
}

// One axis of a rectangle with its edges in order, however the size is signed.
struct Span {
    float low;
    float high;
    Span(float start, float length)
        : low(std::min(start, start + length)), high(std::max(start, start + length))
    {
    }
};

}  // namespace

bool Size::equals(const Size& target) const
{
    return nearlyEqual(width, target.width) && nearlyEqual(height, target.height);
}

bool Rect::equals(const Rect& rect) const
{
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const
{
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() ||
             getMaxY() < rect.getMinY() || rect.getMaxY() < getMinY());
}

// Works with the centre's distance from the rectangle's middle, so one corner stands for all four.
// For a 4 x 2 rectangle at the origin and centre (6, 3), dx is 4 and dy is 2, the corner offsets
// are 2 and 1, and a radius of 2 misses because 4 < 5.
bool Rect::intersectsCircle(const Vec2& center, float radius) const
{
    const float hw = size.width * 0.5f;
    const float hh = size.height * 0.5f;
    if (std::fabs(center.x - (origin.x + hw)) > hw + radius ||
        std::fabs(center.y - (origin.y + hh)) > hh + radius) {
        return false;
    }
    // The centre lies within the band of the rectangle along one axis.
    const float dx = std::fabs((center.x - origin.x) - hw);
    if (hw >= dx) {
        return true;
    }
    const float dy = std::fabs((center.y - origin.y) - hh);
    if (hh >= dy) {
        return true;
    }
    // Otherwise only the nearest corner can be within reach.
    const float cx = dx - hw;
    const float cy = dy - hh;
    return radius * radius >= cx * cx + cy * cy;
}

void Rect::merge(const Rect& rect)
{
    // All four edges are read before setRect overwrites the origin and size they come from.
    const float minX = std::min(rect.getMinX(), getMinX());
    const float minY = std::min(rect.getMinY(), getMinY());
    const float maxX = std::max(rect.getMaxX(), getMaxX());
    const float maxY = std::max(rect.getMaxY(), getMaxY());
    setRect(minX, minY, maxX - minX, maxY - minY);
}

// Joining (10, 0, -4, 2) with (0, 0, 1, 1) spans x from 0 to 10 here; merge would stop at 6, the
// first one's origin plus width.
Rect Rect::unionWithRect(const Rect& rect) const
{
    const Span thisX(origin.x, size.width);
    const Span thisY(origin.y, size.height);
    const Span otherX(rect.origin.x, rect.size.width);
    const Span otherY(rect.origin.y, rect.size.height);
    const float left = std::min(thisX.low, otherX.low);
    const float right = std::max(thisX.high, otherX.high);
    const float bottom = std::min(thisY.low, otherY.low);
    const float top = std::max(thisY.high, otherY.high);
    return Rect(left, bottom, right - left, top - bottom);
}

}  // namespace gx
