#pragma once
// gx::DrawNode: a node that collects coloured geometry (dots, capsule
// segments, filled and outlined polygons, triangles, points and lines) in
// three client-side record buffers and draws each non-empty buffer every
// frame with one custom command, triangles first, then points, then lines.
// Geometry stays until clear(); a buffer goes to GL only when its upload
// flag is set, and then whole, so a derived class may rewrite records in
// place and set the flag.

#include "renderer/GXRenderCommand.h"
#include "scene/GXNode.h"

namespace gx {

class PointArray;

class DrawNode : public Node {
public:
    static DrawNode* create();
    // Buffers of 512 triangle, 64 point and 256 line records, and their GL buffers.
    bool init() override;

    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawQuadraticBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                             const Color4F& color)
    {
        drawQuadBezier(origin, control, destination, segments, color);
    }
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // An open line through segments + 1 points of the path; nothing without
    // control points.
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);

    // A filled disc.
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    // A band of half-width radius with round ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A filled convex polygon; a border band of borderWidth to each side of
    // the outline when that width and the border's alpha are above 0.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Empties the buffers (their room stays) and sets the line width back to 2.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    void setLineWidth(int lineWidth) { _lineWidth = lineWidth; }
    int getLineWidth() const { return _lineWidth; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Counts and capacities in records.
    int getTriangleCount() const { return _bufferCount; }
    int getTriangleCapacity() const { return _bufferCapacity; }
    const V2F_C4B_T2F* getTriangles() const { return _buffer; }
    int getPointCount() const { return _bufferCountGLPoint; }
    int getPointCapacity() const { return _bufferCapacityGLPoint; }
    const V2F_C4B_T2F* getPoints() const { return _bufferGLPoint; }
    int getLineCount() const { return _bufferCountGLLine; }
    int getLineCapacity() const { return _bufferCapacityGLLine; }
    const V2F_C4B_T2F* getLines() const { return _bufferGLLine; }

    DrawNode();
    ~DrawNode() override;

protected:
    // Room for n more records, growing by at least the capacity. False (with
    // a log line, the buffer as it was) when the room cannot be had.
    bool ensureCapacity(int count);
    bool ensureCapacityGLPoint(int count);
    bool ensureCapacityGLLine(int count);

    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    unsigned int _vao = 0;
    unsigned int _vbo = 0;
    unsigned int _vaoGLPoint = 0;
    unsigned int _vboGLPoint = 0;
    unsigned int _vaoGLLine = 0;
    unsigned int _vboGLLine = 0;

    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;
    int _bufferCapacityGLPoint = 0;
    int _bufferCountGLPoint = 0;
    V2F_C4B_T2F* _bufferGLPoint = nullptr;
    int _bufferCapacityGLLine = 0;
    int _bufferCountGLLine = 0;
    V2F_C4B_T2F* _bufferGLLine = nullptr;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;

    int _lineWidth = 2;

private:
    // One buffer's records from GL's side: upload when flagged, lay out, draw.
    void drawBuffer(GLProgram* program, const Mat4& transform, unsigned int vbo, const V2F_C4B_T2F* records, int count,
                    int capacity, bool& dirty, unsigned int mode);
};

}  // namespace gx
