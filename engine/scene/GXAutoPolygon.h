#pragma once
// AutoPolygon: a tight triangle mesh for a sprite from its image's alpha.
// The opaque area of a rect is traced into an outline (marching squares),
// simplified (Ramer-Douglas-Peucker), grown by epsilon and clipped to the
// rect (Clipper's offsetter and intersection), and cut into triangles (ear
// clipping of the closed outline), with texture coordinates for the rect.
//
// Tracing works in pixels, x right and y down from the top row; outline
// points are in points, y up from the rect's bottom-left corner. A pixel is
// opaque when its alpha is greater than the threshold. The last pixel column
// and row of the rect are treated as transparent.
//
// Failures (an image that does not load or has no alpha channel, a rect with
// no opaque pixel, an outline too short to use) give an empty mesh and one
// log line naming the file; generation never stops the program.
//
// Main thread only (the content scale factor is read at construction).

#include <string>
#include <vector>

#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "scene/GXPolygonInfo.h"

namespace gx {

class Image;

class AutoPolygon {
public:
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon();
    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;

    // rect in points; Rect::ZERO means the whole image.
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO,
                                       float epsilon = 2.0f, float threshold = 0.05f);
    PolygonInfo generateTriangles(const Rect& rect = Rect::ZERO, float epsilon = 2.0f, float threshold = 0.05f);

    // The outline of the first opaque region of rect (in pixels); empty when
    // there is none.
    std::vector<Vec2> trace(const Rect& rect, float threshold);
    std::vector<Vec2> reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    std::vector<Vec2> expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    // Vertices (white, texture coordinates 0) and indices; a corner shared
    // by triangles is one vertex. Empty for fewer than 3 points.
    TrianglesCommand::Triangles triangulate(const std::vector<Vec2>& points);
    void calculateUV(const Rect& rect, V3F_C4B_T2F* verts, ssize_t count);
    // rect in points to pixels, clipped to the image; ZERO is the whole image.
    Rect getRealRect(const Rect& rect);

    // The start corner below the first opaque pixel; false when there is none.
    bool findFirstNoneTransparentPixel(const Rect& rect, float threshold, Vec2* start);
    std::vector<Vec2> marchSquare(const Rect& rect, const Vec2& start, float threshold);
    unsigned int getSquareValue(unsigned int x, unsigned int y, const Rect& rect, float threshold);
    std::vector<Vec2> rdp(const std::vector<Vec2>& v, float optimization);
    float perpendicularDistance(const Vec2& i, const Vec2& start, const Vec2& end);
    unsigned char getAlphaByIndex(unsigned int i);
    unsigned char getAlphaByPos(const Vec2& pos);

protected:
    bool usable() const { return _data != nullptr; }

    Image* _image = nullptr;
    unsigned char* _data = nullptr;
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    float _scaleFactor = 1.0f;
};

}  // namespace gx
