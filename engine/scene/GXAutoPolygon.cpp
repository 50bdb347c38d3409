// AutoPolygon. Sections: construction, tracing, simplification, expansion
// (Clipper), triangulation, texture coordinates and the whole road.
#include "scene/GXAutoPolygon.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/GXImage.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"

namespace gx {

namespace {

// Clipper works on integers: outline points are kept to a tenth of a point.
constexpr float kClipperScale = 10.0f;

}  // namespace

// ---- construction --------------------------------------------------------------------

AutoPolygon::AutoPolygon(const std::string& filename) : _filename(filename)
{
    // Read once here, so every later conversion between points and pixels for this image uses the
    // same factor.
    _scaleFactor = Director::getInstance()->getContentScaleFactor();
    _image = new Image();
    // Both early returns leave before the pixel pointer and the sizes are set, so
    // generateTriangles has to ask usable() before it goes near the pixels.
    if (!_image->initWithImageFile(filename)) {
        return;  // the image logged why
    }
    if (_image->getRenderFormat() != Image::PixelFormat::RGBA8888) {
        log("AUTOPOLYGON: %s has no alpha channel to trace (it needs RGBA8888 pixels)", filename.c_str());
        return;
    }
    // _data points at pixels the image owns, so _image has to stay alive as long as this object
    // does.
    _data = _image->getData();
    _width = static_cast<unsigned int>(_image->getWidth());
    _height = static_cast<unsigned int>(_image->getHeight());
}

AutoPolygon::~AutoPolygon()
{
    // Gives back the reference taken by new in the constructor, also when loading failed. _data
    // must not be used after this.
    _image->release();
}

// ---- tracing -------------------------------------------------------------------------

unsigned char AutoPolygon::getAlphaByIndex(unsigned int i)
{
    // i counts pixels, not bytes: four bytes a pixel with alpha last, so pixel 2 has its alpha at
    // byte 11. Widening to size_t first keeps the product from wrapping in 32 bits.
    return _data[size_t(i) * 4 + 3];
}

unsigned char AutoPolygon::getAlphaByPos(const Vec2& pos)
{
    // pos is in whole image pixels, row 0 first, and must lie inside the image because nothing is
    // checked here. In an image 10 pixels wide, (3, 2) is pixel 23 and its alpha is byte 95.
    return _data[(size_t(pos.y) * _width + size_t(pos.x)) * 4 + 3];
}

// Describes the grid corner (x, y) by the four pixels that meet there: 1 for upper left, 2 for
// upper right, 4 for lower left and 8 for lower right, added up when opaque. With both right-hand
// pixels opaque the value is 10, which marchSquare turns into a step down.
unsigned int AutoPolygon::getSquareValue(unsigned int x, unsigned int y, const Rect& rect, float threshold)
{
    // Pixels count only inside the rect less its last column and row.
    const float minX = rect.origin.x;
    const float minY = rect.origin.y;
    const float maxX = rect.origin.x + rect.size.width - 2;
    const float maxY = rect.origin.y + rect.size.height - 2;
    // Refusing outside pixels before the read keeps getAlphaByPos within the image, and it also
    // makes the border transparent so that an outline can close around a shape touching the rect's
    // edge.
    auto opaque = [&](long px, long py) {
        if (px < minX || py < minY || px > maxX || py > maxY) {
            return false;
        }
        return getAlphaByPos(Vec2(float(px), float(py))) > threshold;
    };
    // Signed copies, because a corner at 0 asks about pixel -1; in unsigned arithmetic that would
    // wrap to a huge coordinate.
    const long cx = x;
    const long cy = y;
    unsigned int value = 0;
    value += opaque(cx - 1, cy - 1) ? 1 : 0;
    value += opaque(cx, cy - 1) ? 2 : 0;
    value += opaque(cx - 1, cy) ? 4 : 0;
    value += opaque(cx, cy) ? 8 : 0;
    return value;
}

// Scans row by row from the top and stops at the first pixel whose alpha is strictly above
// threshold. False means no such pixel was found, and start is then left alone.
bool AutoPolygon::findFirstNoneTransparentPixel(const Rect& rect, float threshold, Vec2* start)
{
    // Only pixels that the square values count: a start beside a pixel they
    // ignore would have value 0 and the march would never move.
    const unsigned int x0 = unsigned(rect.origin.x);
    const unsigned int y0 = unsigned(rect.origin.y);
    const unsigned int x1 = unsigned(rect.origin.x + rect.size.width) - 1;
    const unsigned int y1 = unsigned(rect.origin.y + rect.size.height) - 1;
    for (unsigned int y = y0; y < y1; ++y) {
        for (unsigned int x = x0; x < x1; ++x) {
            // The march starts at this pixel's lower-left corner. The pixel to its left was
            // scanned earlier and is not opaque, so the corner's value contains 2 but not 1: it is
            // 2, 6, 10 or 14, and each of these gives a first step.
            if (getAlphaByPos(Vec2(float(x), float(y))) > threshold) {
                *start = Vec2(float(x), float(y + 1));
                return true;
            }
        }
    }
    return false;
}

// Walks from corner to corner of the pixel grid with the opaque side on its left until it is back
// at start. That runs counter-clockwise as seen on screen. One outline is followed, so islands the
// walk does not reach are not part of the result. A single opaque pixel takes the steps right, up,
// left, down and gives four points.
std::vector<Vec2> AutoPolygon::marchSquare(const Rect& rect, const Vec2& start, float threshold)
{
    long stepX = 0;
    long stepY = 0;
    long prevX = 0;
    long prevY = 0;
    const long startX = long(start.x);
    const long startY = long(start.y);
    long curX = startX;
    long curY = startY;
    std::unordered_set<size_t> case9;
    std::unordered_set<size_t> case6;
    std::vector<Vec2> points;
    // Turns a pixel corner into points relative to the rect's lower-left corner, with y upward.
    // For a rect starting at row 10 with height 20 and a scale factor of 1, row 30 becomes y = 0
    // and row 10 becomes y = 20.
    auto toPoints = [&](long x, long y) {
        return Vec2((float(x) - rect.origin.x) / _scaleFactor,
                    (rect.size.height - float(y) + rect.origin.y) / _scaleFactor);
    };
    // A closed outline visits each corner of the rect's grid at most twice
    // (the saddle cases); more steps than that means the march is lost.
    const size_t limit = (size_t(rect.size.width) + 2) * (size_t(rect.size.height) + 2) * 2 + 8;
    size_t steps = 0;
    do {
        // Identifies the corner in the two saddle sets below; it is not used to read a pixel.
        const size_t i = size_t(curY) * _width + size_t(curX);
        switch (getSquareValue(unsigned(curX), unsigned(curY), rect, threshold)) {
        case 1:
        case 5:
        case 13: stepX = 0; stepY = -1; break;
        case 2:
        case 3:
        case 7: stepX = 1; stepY = 0; break;
        case 4:
        case 12:
        case 14: stepX = -1; stepY = 0; break;
        case 8:
        case 10:
        case 11: stepX = 0; stepY = 1; break;
        // Saddle: upper right and lower left are opaque, so two stretches of outline cross here.
        // The first visit leaves to the right and the next to the left; erase reports whether the
        // corner was already noted. Without this memory both visits would leave the same way and
        // the march could circle without closing.
        case 6:
            if (case6.erase(i) != 0) {
                stepX = -1;
            } else {
                case6.insert(i);
                stepX = 1;
            }
            stepY = 0;
            break;
        // The other saddle, with upper left and lower right opaque: up on the first visit, down on
        // the next.
        case 9:
            if (case9.erase(i) != 0) {
                stepY = 1;
            } else {
                case9.insert(i);
                stepY = -1;
            }
            stepX = 0;
            break;
        default: break;  // 0 and 15: keep going the same way
        }
        if (stepX == 0 && stepY == 0) {
            break;  // nowhere to go: no outline here
        }
        curX += stepX;
        curY += stepY;
        // A step in the same direction moves the last point along instead of adding one, so a
        // straight run of 50 pixels costs one point. prevX and prevY must be updated after this
        // test.
        if (stepX == prevX && stepY == prevY && !points.empty()) {
            points.back() = toPoints(curX, curY);
        } else {
            points.push_back(toPoints(curX, curY));
        }
        prevX = stepX;
        prevY = stepY;
        if (++steps > limit) {
            log("AUTOPOLYGON: the outline of %s does not close", _filename.c_str());
            return {};
        }
    } while (curX != startX || curY != startY);
    return points;
}

std::vector<Vec2> AutoPolygon::trace(const Rect& rect, float threshold)
{
    Vec2 start;
    // usable() comes first so that no pixel is read when the image did not load.
    if (!usable() || !findFirstNoneTransparentPixel(rect, threshold, &start)) {
        log("AUTOPOLYGON: %s has no pixel above the alpha threshold %f in its rect", _filename.c_str(),
            double(threshold));
        return {};
    }
    return marchSquare(rect, start, threshold);
}

// ---- simplification ----------------------------------------------------------------------

float AutoPolygon::perpendicularDistance(const Vec2& i, const Vec2& start, const Vec2& end)
{
    // A vertical line has no finite slope, so it must be handled before the division below.
    if (start.x == end.x) {
        return std::fabs(i.x - end.x);
    }
    if (start.y == end.y) {
        return std::fabs(i.y - end.y);
    }
    const float slope = (end.y - start.y) / (end.x - start.x);
    const float intercept = start.y - slope * start.x;
    return std::fabs(slope * i.x - i.y + intercept) / std::sqrt(slope * slope + 1.0f);
}

// Ramer-Douglas-Peucker: finds the point farthest from the line between the two ends, and splits
// there if it is farther than optimization, otherwise keeps just the ends. The first and last
// points therefore survive whatever the tolerance.
std::vector<Vec2> AutoPolygon::rdp(const std::vector<Vec2>& v, float optimization)
{
    if (v.size() < 3) {
        return v;
    }
    size_t index = 0;
    float farthest = 0.0f;
    // The ends are left out, so index 0 can only mean that every point between them lies on the
    // line.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const float d = perpendicularDistance(v[i], v.front(), v.back());
        if (d > farthest) {
            farthest = d;
            index = i;
        }
    }
    if (index == 0 || farthest <= optimization) {
        return {v.front(), v.back()};
    }
    // The split point goes into both halves. Each half is shorter than v, which ends the
    // recursion.
    std::vector<Vec2> left = rdp(std::vector<Vec2>(v.begin(), v.begin() + ptrdiff_t(index) + 1), optimization);
    const std::vector<Vec2> right = rdp(std::vector<Vec2>(v.begin() + ptrdiff_t(index), v.end()), optimization);
    // Skips the first point of the right half, which is already the last of the left. Halves A, C
    // and C, E join to A, C, E.
    left.insert(left.end(), right.begin() + 1, right.end());
    return left;
}

std::vector<Vec2> AutoPolygon::reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon)
{
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f", _filename.c_str(),
            double(epsilon));
        return {};
    }
    // Outlines this small are passed on whole, since simplifying them further could leave too
    // little to span an area.
    if (points.size() < 9) {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", _filename.c_str(), double(epsilon));
        return points;
    }
    // Half the shorter side, in points, is the largest tolerance allowed. A 40 by 20 pixel rect at
    // scale factor 2 gives 20 / 2 / 2 = 5, so an epsilon of 8 is used as 5.
    const float maxEpsilon = std::min(rect.size.width, rect.size.height) / _scaleFactor / 2.0f;
    const float e = std::clamp(epsilon, 0.0f, std::max(maxEpsilon, 0.0f));
    std::vector<Vec2> result = rdp(points, e);
    // The outline is closed, so its first and last points are neighbours, yet rdp keeps both. When
    // they nearly coincide and the last is higher, they become one point with the first's x and
    // the last's y.
    if (result.size() >= 2) {
        const Vec2 first = result.front();
        const Vec2 last = result.back();
        if (last.y > first.y && first.distance(last) < e / 2.0f) {
            result.front().y = last.y;
            result.pop_back();
        }
    }
    return result;
}

// ---- expansion ---------------------------------------------------------------------------

namespace {

// The first outer polygon of a clipping result; empty when there is none.
ClipperLib::Path firstOuter(const ClipperLib::PolyTree& tree)
{
    // Holes are passed over, and further outer polygons are dropped: the mesh is built from a
    // single contour.
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
        if (!node->IsHole()) {
            return node->Contour;
        }
    }
    return {};
}

}  // namespace

// Grows the outline by epsilon points, which wins back area the simplification cut off, then clips
// it to the rect so that the mesh does not reach into neighbouring parts of the image. Fewer than
// three points, or nothing left after clipping, gives an empty result.
std::vector<Vec2> AutoPolygon::expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon)
{
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f", _filename.c_str(),
            double(epsilon));
        return {};
    }
    ClipperLib::Path subject;
    for (const Vec2& p : points) {
        subject.emplace_back(ClipperLib::cInt(p.x * kClipperScale), ClipperLib::cInt(p.y * kClipperScale));
    }
    ClipperLib::PolyTree offsetTree;
    // The first argument is the miter limit: it keeps sharp corners from shooting out into long
    // spikes. The second concerns round joins, which are not used here.
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.AddPath(subject, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    // The distance has to be in the same scaled units as the path: an epsilon of 2 points becomes
    // 20.
    offset.Execute(offsetTree, double(epsilon * kClipperScale));
    const ClipperLib::Path grown = firstOuter(offsetTree);
    if (grown.empty()) {
        log("AUTOPOLYGON: Clipper failed to expand the points");
        return points;
    }
    // The rect's size in points, then scaled, to match the outline, whose origin is the rect's
    // lower-left corner. 200 pixels at scale factor 2 become 1000 units.
    const auto w = ClipperLib::cInt(rect.size.width / _scaleFactor * kClipperScale);
    const auto h = ClipperLib::cInt(rect.size.height / _scaleFactor * kClipperScale);
    const ClipperLib::Path clip = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    ClipperLib::Clipper clipper;
    // Asks Clipper for polygons that do not touch themselves at a vertex, the kind of input
    // clipEars expects.
    clipper.StrictlySimple(true);
    clipper.AddPath(grown, ClipperLib::ptSubject, true);
    clipper.AddPath(clip, ClipperLib::ptClip, true);
    ClipperLib::PolyTree clipped;
    clipper.Execute(ClipperLib::ctIntersection, clipped, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    std::vector<Vec2> result;
    for (const ClipperLib::IntPoint& p : firstOuter(clipped)) {
        result.emplace_back(float(p.X) / kClipperScale, float(p.Y) / kClipperScale);
    }
    if (result.empty()) {
        log("AUTOPOLYGON: nothing of the outline of %s lies inside its rect", _filename.c_str());
    }
    return result;
}

// ---- triangulation -----------------------------------------------------------------------

namespace {

// Twice the signed area of triangle abc: positive when the turn at b is to the left, negative to
// the right, 0 when the points are collinear. (0, 0), (1, 0), (0, 1) gives 1. The products are
// formed in double to lose less precision.
double cross(const Vec2& a, const Vec2& b, const Vec2& c)
{
    return double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x);
}

// Whether p lies in triangle abc (counter-clockwise), edges included.
bool inside(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c)
{
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Compares coordinates, not indices, so that two points at the same place count as one.
bool same(const Vec2& a, const Vec2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Ear clipping of a simple polygon: triangles as triples of point indices,
// counter-clockwise. Collinear corners are dropped without a triangle, so
// the triangles cover exactly the polygon's area.
std::vector<size_t> clipEars(const std::vector<Vec2>& points)
{
    std::vector<size_t> ring(points.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i] = i;
    }
    // The shoelace sum, twice the signed area. A negative sum means clockwise order, and the ring
    // is reversed so that a positive turn marks a convex corner in the tests that follow.
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    if (area < 0) {
        std::reverse(ring.begin(), ring.end());
    }
    std::vector<size_t> triangles;
    // Each pass takes one corner out of the ring. A counter-clockwise square 0, 1, 2, 3 gives the
    // triangles 3, 0, 1 and 3, 1, 2, and the loop ends with two corners left.
    while (ring.size() >= 3) {
        const size_t n = ring.size();
        bool clipped = false;
        for (size_t k = 0; k < n && !clipped; ++k) {
            const Vec2& a = points[ring[(k + n - 1) % n]];
            const Vec2& b = points[ring[k]];
            const Vec2& c = points[ring[(k + 1) % n]];
            const double turn = cross(a, b, c);
            if (turn == 0) {
                ring.erase(ring.begin() + ptrdiff_t(k));  // no area to cover
                clipped = true;
                break;
            }
            if (turn < 0) {
                continue;  // a reflex corner is no ear
            }
            bool empty = true;
            for (size_t m = 0; m < n && empty; ++m) {
                const Vec2& p = points[ring[m]];
                // inside() counts the edges, so without this skip the triangle's own corners, or
                // points lying on top of them, would rule out every ear.
                if (same(p, a) || same(p, b) || same(p, c)) {
                    continue;
                }
                empty = !inside(p, a, b, c);
            }
            if (empty) {
                triangles.insert(triangles.end(), {ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]});
                ring.erase(ring.begin() + ptrdiff_t(k));
                clipped = true;
            }
        }
        if (!clipped) {
            // Only a polygon that is not simple gets here: cut its first
            // convex corner so the loop always ends.
            size_t k = 0;
            // The search stops at the first corner with a positive turn. If there is none, k
            // reaches n and the triangles found so far are returned.
            while (k < n && cross(points[ring[(k + n - 1) % n]], points[ring[k]], points[ring[(k + 1) % n]]) <= 0) {
                ++k;
            }
            if (k == n) {
                break;
            }
            triangles.insert(triangles.end(), {ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]});
            ring.erase(ring.begin() + ptrdiff_t(k));
        }
    }
    return triangles;
}

}  // namespace

// Turns the polygon into an indexed mesh with white vertices; the texture coordinates stay 0 until
// calculateUV fills them. Every failure returns before the arrays are allocated.
TrianglesCommand::Triangles AutoPolygon::triangulate(const std::vector<Vec2>& points)
{
    TrianglesCommand::Triangles result;
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot triangulate %s with less than 3 points", _filename.c_str());
        return result;
    }
    if (points.size() > 65535) {
        log("AUTOPOLYGON: cannot triangulate %s: %zu points do not fit 16-bit indices", _filename.c_str(),
            points.size());
        return result;
    }
    const std::vector<size_t> corners = clipEars(points);
    // One vertex per point is enough, since equal positions share one below. Both arrays pass to
    // the caller in result and are not freed here.
    auto* verts = new V3F_C4B_T2F[points.size()];
    auto* indices = new unsigned short[std::max<size_t>(corners.size(), 1)];
    ssize_t vertCount = 0;
    ssize_t indexCount = 0;
    for (size_t corner : corners) {
        const Vec2& p = points[corner];
        // Looks for a vertex already stored at this position before adding one. The square's
        // corners 3, 0, 1, 3, 1, 2 become the indices 0, 1, 2, 0, 2, 3 with four vertices,
        // numbered by first use.
        ssize_t found = -1;
        for (ssize_t j = 0; j < vertCount; ++j) {
            if (verts[j].vertices.x == p.x && verts[j].vertices.y == p.y) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            verts[vertCount] = {Vec3(p.x, p.y, 0.0f), Color4B::WHITE, Tex2F{0.0f, 0.0f}};
            found = vertCount++;
        }
        // The narrowing loses nothing, because the check on 65535 points bounds the number of
        // vertices.
        indices[indexCount++] = static_cast<unsigned short>(found);
    }
    result.verts = verts;
    result.indices = indices;
    result.vertCount = vertCount;
    result.indexCount = indexCount;
    return result;
}

// ---- texture coordinates and the whole road ---------------------------------------------------

void AutoPolygon::calculateUV(const Rect& rect, V3F_C4B_T2F* verts, ssize_t count)
{
    for (ssize_t i = 0; i < count; ++i) {
        // Undoes the conversion made in marchSquare, then divides by the size of the whole image,
        // not of the rect. With x = 5, scale factor 2, a rect starting at pixel 10 and an image
        // 100 wide, u is 20 / 100 = 0.2.
        verts[i].texCoords.u = (verts[i].vertices.x * _scaleFactor + rect.origin.x) / float(_width);
        // Image rows run downward while y runs upward, so the top of the rect gets the smallest v.
        verts[i].texCoords.v = (rect.origin.y + rect.size.height - verts[i].vertices.y * _scaleFactor) / float(_height);
    }
}

// Converts a rect in points to whole pixels; Rect::ZERO stands for the whole image. The lower
// bound x0 in the clamp for x1 (and y0 for y1) keeps the size from turning negative. In an image
// 100 wide at scale factor 2, x = 40 with width 20 covers pixels 80 to 120, cut to 100, so the
// width is 20.
Rect AutoPolygon::getRealRect(const Rect& rect)
{
    const Rect whole(0, 0, float(_width), float(_height));
    if (rect.equals(Rect::ZERO)) {
        return whole;
    }
    // Clipped to the image: tracing reads pixels, and none exist outside it.
    const float x0 = std::clamp(std::floor(rect.origin.x * _scaleFactor), 0.0f, float(_width));
    const float y0 = std::clamp(std::floor(rect.origin.y * _scaleFactor), 0.0f, float(_height));
    const float x1 = std::clamp(std::floor((rect.origin.x + rect.size.width) * _scaleFactor), x0, float(_width));
    const float y1 = std::clamp(std::floor((rect.origin.y + rect.size.height) * _scaleFactor), y0, float(_height));
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Runs the stages in their fixed order, each working on the previous one's result. epsilon is in
// points, threshold is compared with alpha values from 0 to 255. A stage that fails logs and
// passes on an empty list, which the later ones accept, so the caller gets a mesh without
// triangles.
PolygonInfo AutoPolygon::generateTriangles(const Rect& rect, float epsilon, float threshold)
{
    PolygonInfo info;
    info.filename = _filename;
    if (!usable()) {
        log("AUTOPOLYGON: %s gives no mesh: its image did not load", _filename.c_str());
        return info;
    }
    const Rect realRect = getRealRect(rect);
    // The rect is stored in pixels, after clipping, not as the caller passed it.
    info.rect = realRect;
    const std::vector<Vec2> outline = trace(realRect, threshold);
    const std::vector<Vec2> reduced = reduce(outline, realRect, epsilon);
    const std::vector<Vec2> expanded = expand(reduced, realRect, epsilon);
    info.triangles = triangulate(expanded);
    // Has to follow triangulate, since it derives the coordinates from the finished vertex
    // positions.
    calculateUV(realRect, info.triangles.verts, info.triangles.vertCount);
    return info;
}

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold)
{
    // The image is released when this local object goes out of scope; the returned mesh has its
    // own arrays and does not refer to the pixels.
    AutoPolygon polygon(filename);
    return polygon.generateTriangles(rect, epsilon, threshold);
}

}  // namespace gx
