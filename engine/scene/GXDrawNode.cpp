/*
 * Turns shape calls into vertex records and draws them with GL. Shapes are appended to one of
 * three buffers, for triangles, points or lines, after grow has made room; rectangle, circle and
 * curve outlines end in drawPoly, their filled forms in drawPolygon. draw() only queues a command
 * for each buffer that holds something, and the command's callback reaches drawBuffer, which
 * uploads the records if their flag is set. Counts, line width and blend function are read in that
 * callback, not when the command is queued. init must have succeeded first, since it makes the GL
 * buffers.
 */
#include "scene/GXDrawNode.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "actions/GXCardinalSpline.h"
#include "renderer/GXDrawPrimitives.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"

namespace gx {

namespace {

constexpr int kTriangleRecords = 512;
constexpr int kPointRecords = 64;
constexpr int kLineRecords = 256;
constexpr int kDefaultLineWidth = 2;
// The most records one buffer may hold: its bytes must fit GL's signed sizes.
constexpr int kMaxRecords = INT_MAX / static_cast<int>(sizeof(V2F_C4B_T2F));

// Grows the records for n more, by at least the capacity; on failure logs,
// keeps the buffer as it was and answers false.
bool grow(V2F_C4B_T2F*& records, int& capacity, int count, int n, const char* what)
{
    // Comparing with the room left, rather than testing count + n, keeps the sum from overflowing
    // an int.
    if (n < 0 || n > kMaxRecords - count) {
        log("DrawNode: %d more %s records do not fit: the shape is dropped", n, what);
        return false;
    }
    if (capacity >= count + n) {
        return true;
    }
    // Doubles the buffer, or adds n when that is more: a full buffer of 512 asked for 6 becomes
    // 1024, asked for 600 it becomes 1112. The sum is taken in 64 bits and then capped; the cap
    // still leaves room for count + n, because the first test has passed.
    const long long wanted = static_cast<long long>(capacity) + (n < capacity ? capacity : n);
    const int newCapacity = static_cast<int>(wanted < kMaxRecords ? wanted : kMaxRecords);
    // The result goes to a separate pointer because a failed realloc leaves the old block valid
    // and still owned by the caller.
    void* grown = std::realloc(records, static_cast<size_t>(newCapacity) * sizeof(V2F_C4B_T2F));
    if (grown == nullptr) {
        log("DrawNode: no memory for %d %s records: the shape is dropped", newCapacity, what);
        return false;
    }
    records = static_cast<V2F_C4B_T2F*>(grown);
    capacity = newCapacity;
    return true;
}

V2F_C4B_T2F record(const Vec2& position, const Color4B& color, float u = 0.0f, float v = 0.0f)
{
    V2F_C4B_T2F r;
    r.vertices = position;
    r.colors = color;
    r.texCoords.u = u;
    r.texCoords.v = v;
    return r;
}

V2F_C4B_T2F record(const Vec2& position, const Color4B& color, const Vec2& tex)
{
    return record(position, color, tex.x, tex.y);
}

// A zero vector gives zero rather than a division by zero, so two equal points yield a zero
// normal.
Vec2 unit(const Vec2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vec2(v.x / length, v.y / length) : Vec2(0.0f, 0.0f);
}

// The direction turned by +90 degrees.
Vec2 perp(const Vec2& v)
{
    return Vec2(-v.y, v.x);
}

float dot(const Vec2& a, const Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}

}  // namespace

DrawNode::DrawNode()
{
    // The callbacks capture this, and the commands are members, so a queued command is only good
    // while the node lives. The transform comes from the command, where draw() stored it.
    _customCommand.func = [this] { onDraw(_customCommand.getTransform(), _customCommand.getFlags()); };
    _customCommandGLPoint.func = [this] {
        onDrawGLPoint(_customCommandGLPoint.getTransform(), _customCommandGLPoint.getFlags());
    };
    _customCommandGLLine.func = [this] {
        onDrawGLLine(_customCommandGLLine.getTransform(), _customCommandGLLine.getFlags());
    };
}

// Also runs for a node whose init failed part way: free accepts null, and a GL name of 0 means the
// buffer was never made.
DrawNode::~DrawNode()
{
    std::free(_buffer);
    std::free(_bufferGLPoint);
    std::free(_bufferGLLine);
    if (_vbo != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_vbo));
    }
    if (_vboGLPoint != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_vboGLPoint));
    }
    if (_vboGLLine != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_vboGLLine));
    }
}

DrawNode* DrawNode::create()
{
    auto* node = new (std::nothrow) DrawNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool DrawNode::init()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    if (!ensureCapacity(kTriangleRecords) || !ensureCapacityGLPoint(kPointRecords) ||
        !ensureCapacityGLLine(kLineRecords)) {
        return false;
    }
    // Filled in after the three ensureCapacity calls, because it copies the record pointers and
    // capacities they set. The vbo entries are pointers, so glGenBuffers writes straight into the
    // members.
    const struct {
        GLuint* vbo;
        int capacity;
        const V2F_C4B_T2F* records;
    } buffers[] = {{&_vbo, _bufferCapacity, _buffer},
                   {&_vboGLLine, _bufferCapacityGLLine, _bufferGLLine},
                   {&_vboGLPoint, _bufferCapacityGLPoint, _bufferGLPoint}};
    for (const auto& b : buffers) {
        GX_GL_CHECK(glGenBuffers(1, b.vbo));
        GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, *b.vbo));
        GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * b.capacity,
                                 b.records, GL_STREAM_DRAW));
    }
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    // Geometry added after init is not in the GL buffers yet; the flags make the first draw of
    // each buffer upload it.
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

bool DrawNode::ensureCapacity(int count)
{
    return grow(_buffer, _bufferCapacity, _bufferCount, count, "triangle");
}

bool DrawNode::ensureCapacityGLPoint(int count)
{
    return grow(_bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, count, "point");
}

bool DrawNode::ensureCapacityGLLine(int count)
{
    return grow(_bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine, count, "line");
}

// ---- points and lines -------------------------------------------------------------------------

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color)
{
    drawPoints(&position, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color)
{
    drawPoints(position, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color)
{
    // Tested before the cast, which could otherwise turn a huge count into a negative one.
    if (numberOfPoints > static_cast<unsigned int>(INT_MAX) ||
        !ensureCapacityGLPoint(static_cast<int>(numberOfPoints))) {
        return;
    }
    const Color4B c(color);
    // Taken only after room is made, since growing may move the buffer.
    V2F_C4B_T2F* out = _bufferGLPoint + _bufferCountGLPoint;
    for (unsigned int i = 0; i < numberOfPoints; ++i) {
        // The point size travels in the u texture coordinate, so points of different sizes can
        // share one buffer and one draw call.
        out[i] = record(position[i], c, pointSize, 0.0f);
    }
    _bufferCountGLPoint += static_cast<int>(numberOfPoints);
    _dirtyGLPoint = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    if (!ensureCapacityGLLine(2)) {
        return;
    }
    const Color4B c(color);
    _bufferGLLine[_bufferCountGLLine++] = record(origin, c);
    _bufferGLLine[_bufferCountGLLine++] = record(destination, c);
    _dirtyGLLine = true;
}

// The two points are opposite corners: (0,0) and (4,3) give the corners (0,0), (4,0), (4,3),
// (0,3), in order around the outline.
void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color)
{
    const Vec2 corners[4] = {p1, p2, p3, p4};
    drawPoly(corners, 4, true, color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color)
{
    // At most half of kMaxRecords, so that 2 * n below cannot overflow. An empty point list from a
    // curve or circle also ends here, with a log line.
    if (numberOfPoints < 2 || numberOfPoints > static_cast<unsigned int>(kMaxRecords / 2)) {
        log("DrawNode: a line through %u points is not drawn", numberOfPoints);
        return;
    }
    const int n = static_cast<int>(numberOfPoints);
    // GL_LINES takes two records per line and shares none between neighbours. Four points need 8
    // records when closed and 6 when open.
    const int records = closePolygon ? 2 * n : 2 * (n - 1);
    if (!ensureCapacityGLLine(records)) {
        return;
    }
    const Color4B c(color);
    V2F_C4B_T2F* out = _bufferGLLine + _bufferCountGLLine;
    for (int i = 0; i + 1 < n; ++i) {
        *out++ = record(poli[i], c);
        *out++ = record(poli[i + 1], c);
    }
    if (closePolygon) {
        *out++ = record(poli[n - 1], c);
        *out++ = record(poli[0], c);
    }
    _bufferCountGLLine += records;
    _dirtyGLLine = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color)
{
    std::vector<Vec2> points = DrawPrimitives::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // The circle's last point repeats its first, so with the centre appended the closed outline
    // runs from the rim to the centre and back along the same radius. Without the centre the
    // closing line has no length.
    if (drawLineToCenter && !points.empty()) {
        points.push_back(center);
    }
    drawPoly(points.data(), static_cast<unsigned int>(points.size()), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                          const Color4F& color)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                              const Color4F& color)
{
    const std::vector<Vec2> points = DrawPrimitives::quadBezierPoints(origin, control, destination, segments);
    drawPoly(points.data(), static_cast<unsigned int>(points.size()), false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color)
{
    const std::vector<Vec2> points =
        DrawPrimitives::cubicBezierPoints(origin, control1, control2, destination, segments);
    drawPoly(points.data(), static_cast<unsigned int>(points.size()), false, color);
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color)
{
    // Checked here because the call below dereferences the array.
    if (config == nullptr) {
        return;
    }
    const std::vector<Vec2> points = cardinalSplinePoints(*config, tension, segments);
    drawPoly(points.data(), static_cast<unsigned int>(points.size()), false, color);
}

// A Catmull-Rom spline is a cardinal spline with tension 0.5.
void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color)
{
    drawCardinalSpline(points, 0.5f, segments, color);
}

// ---- triangles --------------------------------------------------------------------------------

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color)
{
    if (!ensureCapacity(6)) {
        return;
    }
    const Color4B c(color);
    // The square's corners carry texture coordinates of -1 or 1, so the coordinate's length is 0
    // at the centre, 1 on the circle of the given radius and about 1.41 at the corners. The shader
    // needs that length to make a disc out of the square.
    const V2F_C4B_T2F a = record(Vec2(pos.x - radius, pos.y - radius), c, -1.0f, -1.0f);
    const V2F_C4B_T2F b = record(Vec2(pos.x - radius, pos.y + radius), c, -1.0f, 1.0f);
    const V2F_C4B_T2F cc = record(Vec2(pos.x + radius, pos.y + radius), c, 1.0f, 1.0f);
    const V2F_C4B_T2F d = record(Vec2(pos.x + radius, pos.y - radius), c, 1.0f, -1.0f);
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    // Two triangles that share the diagonal from a to cc.
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color)
{
    if (!ensureCapacity(18)) {
        return;
    }
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    // n is the unit normal of the segment and t points from `to` back towards `from`. From (0,0)
    // to (10,0), n is (0,1) and t is (-1,0). When both ends are equal, both are zero and the
    // triangles have no area.
    const Vec2 n = unit(perp(b - a));
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    // With the segment (0,0) to (10,0) and radius 2, p0 and p1 are (12,-2) and (12,2), beyond
    // `to`; p2 and p3 are (10,-2) and (10,2); p4 and p5 are (0,-2) and (0,2); p6 and p7 are
    // (-2,-2) and (-2,2), beyond `from`.
    const Vec2 p0 = b - (nw + tw);
    const Vec2 p1 = b + (nw - tw);
    const Vec2 p2 = b - nw;
    const Vec2 p3 = b + nw;
    const Vec2 p4 = a - nw;
    const Vec2 p5 = a + nw;
    const Vec2 p6 = a - (nw - tw);
    const Vec2 p7 = a + (nw + tw);
    // Texture coordinates measure the distance from the centre line in units of the radius: n and
    // -n have length 1 on the long sides, while the outer cap corners combine n and t for a length
    // of about 1.41. That is what rounds the caps, as in drawDot.
    const V2F_C4B_T2F records[18] = {
        record(p0, c, -(n + t)), record(p1, c, n - t), record(p2, c, -n),  // end cap at `to`
        record(p3, c, n),        record(p1, c, n - t), record(p2, c, -n),
        record(p3, c, n),        record(p4, c, -n),    record(p2, c, -n),  // body
        record(p3, c, n),        record(p4, c, -n),    record(p5, c, n),
        record(p6, c, t - n),    record(p4, c, -n),    record(p5, c, n),  // end cap at `from`
        record(p6, c, t - n),    record(p7, c, n + t), record(p5, c, n),
    };
    for (int i = 0; i < 18; ++i) {
        _buffer[_bufferCount + i] = records[i];
    }
    _bufferCount += 18;
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor)
{
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // An outlined polygon needs 9 * count - 6 records, so this limit keeps the sum below from
    // overflowing.
    if (count < 3 || count > kMaxRecords / 9) {
        log("DrawNode: a polygon of %d points is not drawn", count);
        return;
    }
    // The fill takes count - 2 triangles and the border two per edge. A square needs 6 records for
    // the fill, and 30 with the outline.
    const int records = outline ? 3 * (3 * count - 2) : 3 * (count - 2);
    if (!ensureCapacity(records)) {
        return;
    }
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    const Color4B fill(fillColor);
    // A fan from the first vertex, which covers the shape only if it is convex. The texture
    // coordinates stay at 0, as at the centre of a dot.
    for (int i = 0; i < count - 2; ++i) {
        *out++ = record(verts[0], fill);
        *out++ = record(verts[i + 1], fill);
        *out++ = record(verts[i + 2], fill);
    }
    if (outline) {
        const Color4B border(borderColor);
        // Worked out in a pass of their own, because each edge below also needs the offset of the
        // corner where it ends.
        std::vector<Vec2> offsets(static_cast<size_t>(count));
        std::vector<Vec2> normals(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Adding count keeps the index from going negative at i = 0: with 4 vertices it gives
            // 3, the last one.
            const Vec2 prev = verts[(i - 1 + count) % count];
            const Vec2 here = verts[i];
            const Vec2 next = verts[(i + 1) % count];
            const Vec2 n1 = unit(perp(here - prev));
            const Vec2 n2 = unit(perp(next - here));
            // The mitre at the corner, scaled so that it reaches exactly 1 along both edge
            // normals, which keeps the band's width even. For the square (0,0), (10,0), (10,10),
            // (0,10), the normals at (10,0) are (0,1) and (-1,0); their dot product is 0, so the
            // offset is (-1,1).
            offsets[static_cast<size_t>(i)] = (n1 + n2) * (1.0f / (dot(n1, n2) + 1.0f));
            normals[static_cast<size_t>(i)] = n2;
        }
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 oi = offsets[static_cast<size_t>(i)];
            const Vec2 oj = offsets[static_cast<size_t>(j)];
            const Vec2 e = normals[static_cast<size_t>(i)];
            // The a points lie one border width against the offset and the b points one along it.
            // At the square's corner (10,0), with a width of 2, they are (12,-2) and (8,2). The
            // coordinates -e and e have length 1 on the band's two sides and meet at 0 on the
            // outline itself.
            const Vec2 a0 = verts[i] - oi * borderWidth;
            const Vec2 b0 = verts[i] + oi * borderWidth;
            const Vec2 a1 = verts[j] - oj * borderWidth;
            const Vec2 b1 = verts[j] + oj * borderWidth;
            *out++ = record(a0, border, -e);
            *out++ = record(a1, border, -e);
            *out++ = record(b1, border, e);
            *out++ = record(a0, border, -e);
            *out++ = record(b0, border, e);
            *out++ = record(b1, border, e);
        }
    }
    // out has moved on by as many records as were reserved above.
    _bufferCount += static_cast<int>(out - (_buffer + _bufferCount));
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawPolygon(corners, 4, color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    // Clamped so the cast cannot go negative; drawPolygon then refuses such a count and logs it.
    drawPolygon(poli, static_cast<int>(std::min<unsigned int>(numberOfPoints, INT_MAX)), color, 0.0f,
                Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY, const Color4F& color)
{
    std::vector<Vec2> points = DrawPrimitives::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (!points.empty()) {
        // Left in, the repeated point would add a triangle of no area to the fan.
        points.pop_back();  // the first point again
    }
    drawPolygon(points.data(), static_cast<int>(points.size()), color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color)
{
    if (!ensureCapacity(3)) {
        return;
    }
    const Color4B c(color);
    _buffer[_bufferCount++] = record(p1, c);
    _buffer[_bufferCount++] = record(p2, c);
    _buffer[_bufferCount++] = record(p3, c);
    _dirty = true;
}

void DrawNode::clear()
{
    _bufferCount = 0;
    _bufferCountGLPoint = 0;
    _bufferCountGLLine = 0;
    // A cleared buffer is not queued, so its flag stays set until new geometry is drawn.
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    _lineWidth = kDefaultLineWidth;
}

// ---- drawing ----------------------------------------------------------------------------------

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_bufferCount != 0) {
        _customCommand.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint != 0) {
        _customCommandGLPoint.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine != 0) {
        _customCommandGLLine.init(_globalZOrder, transform, flags);
        renderer->addCommand(&_customCommandGLLine);
    }
}

void DrawNode::drawBuffer(GLProgram* program, const Mat4& transform, GLuint vbo, const V2F_C4B_T2F* records,
                          int count, int capacity, bool& dirty, GLenum mode)
{
    // Returns before the flag is cleared, so the records are still uploaded once a program is
    // available.
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
    if (dirty) {
        // The whole capacity is sent, not just the count, so the GL buffer always matches the size
        // of the client one, even after it has grown.
        GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * capacity, records,
                                 GL_STREAM_DRAW));
        dirty = false;
    }
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    const GLsizei stride = sizeof(V2F_C4B_T2F);
    // With the buffer bound, the last argument is a byte offset into it, not a client address.
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices))));
    // GL_TRUE scales the colour bytes to 0 to 1, so 255 reaches the shader as 1.0.
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                      reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors))));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords))));
    if (mode == GL_LINES) {
        // One width serves every line in the buffer, so a change also affects lines added earlier.
        GX_GL_CHECK(glLineWidth(static_cast<GLfloat>(_lineWidth)));
    }
    GX_GL_CHECK(glDrawArrays(mode, 0, count));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<uint64_t>(count));
}

void DrawNode::onDraw(const Mat4& transform, uint32_t)
{
    // Triangles use the node's own program, so setting another on the node changes them alone;
    // points and lines look theirs up in the cache by name at each draw.
    drawBuffer(getGLProgram(), transform, _vbo, _buffer, _bufferCount, _bufferCapacity, _dirty, GL_TRIANGLES);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t)
{
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    drawBuffer(program, transform, _vboGLPoint, _bufferGLPoint, _bufferCountGLPoint, _bufferCapacityGLPoint,
               _dirtyGLPoint, GL_POINTS);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t)
{
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    drawBuffer(program, transform, _vboGLLine, _bufferGLLine, _bufferCountGLLine, _bufferCapacityGLLine,
               _dirtyGLLine, GL_LINES);
}

}  // namespace gx
