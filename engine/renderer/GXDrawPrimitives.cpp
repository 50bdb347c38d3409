/*
 * Draws points, lines, fans and curves at once with glDrawArrays. Each shape builds or receives a
 * run of points and passes it on to send, which fetches the program if needed, sets the uniforms
 * and draws. Colour and point size are shared statics that stay set between calls, so a setter has
 * to come before the shapes it is meant for; drawSolidRect and drawSolidPoly take their own colour
 * instead.
 */
#include "renderer/GXDrawPrimitives.h"

#include <cmath>

#include "actions/GXCardinalSpline.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXRenderer.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"

namespace gx {

namespace DrawPrimitives {

namespace {

GLProgram* s_shader = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
float s_pointSize = 1.0f;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
// Becomes true only once the program was found, so a failed lookup is tried again by the next
// shape.
bool s_initialized = false;

// One draw of the points in one colour; false when there is no program.
void send(GLenum mode, const Vec2* points, size_t count, const Color4F& color, bool withPointSize)
{
    lazy_init();
    // A zero count is an ordinary case: the point builders return an empty list for zero segments.
    if (s_shader == nullptr || count == 0) {
        return;
    }
    // GL uniform calls write to the program in use, so this has to precede them.
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    const GLfloat rgba[4] = {color.r, color.g, color.b, color.a};
    s_shader->setUniformLocationWith4fv(s_colorLocation, rgba, 1);
    if (withPointSize) {
        s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    }
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION);
    // With no buffer bound, GL takes the last argument of the next call as an address in client
    // memory, not an offset. glDrawArrays reads the points before it returns, so a temporary list
    // or a local array lives long enough.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points));
    GX_GL_CHECK(glDrawArrays(mode, 0, static_cast<GLsizei>(count)));
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
}

void send(GLenum mode, const std::vector<Vec2>& points, const Color4F& color)
{
    send(mode, points.data(), points.size(), color, false);
}

}  // namespace

void init()
{
    lazy_init();
}

void lazy_init()
{
    if (s_initialized) {
        return;
    }
    s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (s_shader == nullptr) {
        return;
    }
    // This reference keeps the program alive for the cached pointer; free gives it back.
    s_shader->retain();
    s_colorLocation = s_shader->getUniformLocation("u_color");
    s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
    s_initialized = true;
}

void free()
{
    if (s_shader != nullptr) {
        s_shader->release();
        s_shader = nullptr;
    }
    // Makes lazy_init look up both locations again along with the program, so the old ones are not
    // used with a new program.
    s_initialized = false;
}

void setDrawColor4F(float r, float g, float b, float a)
{
    s_color = Color4F(r, g, b, a);
}

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

const Color4F& getDrawColor()
{
    return s_color;
}

void setPointSize(float pointSize)
{
    // The factor is read now; a later change of it leaves the stored size alone. With a factor of
    // 2, setPointSize(3) stores 6, and getPointSize returns that 6.
    s_pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

float getPointSize()
{
    return s_pointSize;
}

void drawPoint(const Vec2& point)
{
    send(GL_POINTS, &point, 1, s_color, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints)
{
    send(GL_POINTS, points, numberOfPoints, s_color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination)
{
    const Vec2 line[2] = {origin, destination};
    send(GL_LINES, line, 2, s_color, false);
}

void drawRect(const Vec2& origin, const Vec2& destination)
{
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color)
{
    // The corners go round the edge, so the fan's triangles 0-1-2 and 0-2-3 fill the rectangle
    // without overlap.
    const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    send(GL_TRIANGLE_FAN, corners, 4, color, false);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon)
{
    send(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices, s_color, false);
}

// The triangles all share poli[0], so the fill matches the outline for convex polygons, or for
// others whose whole inside is visible from that vertex.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color)
{
    send(GL_TRIANGLE_FAN, poli, numberOfPoints, color, false);
}

std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY)
{
    std::vector<Vec2> points;
    if (segments == 0) {
        return points;
    }
    // One place more than the rim needs, for the centre that drawCircle may append.
    points.reserve(segments + 2);
    // With 4 segments the step is a quarter turn: radius 10 round (0, 0) from angle 0 gives (10,
    // 0), (0, 10), (-10, 0), (0, -10) and, up to rounding, (10, 0) again.
    const float coef = 6.2831855f / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef + angle;
        const double x = radius * std::cos(static_cast<double>(rads)) * scaleX + center.x;
        const double y = radius * std::sin(static_cast<double>(rads)) * scaleY + center.y;
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return points;
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY)
{
    std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // Coming after the closing rim point, the centre adds one radius at the starting angle. The
    // empty check keeps a circle of zero segments from sending a lone centre.
    if (drawLineToCenter && !points.empty()) {
        points.push_back(center);
    }
    send(GL_LINE_STRIP, points, s_color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter)
{
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY)
{
    // The fan's hub is the first rim point, not the centre; that still fills the disc because it
    // is convex.
    send(GL_TRIANGLE_FAN, circlePoints(center, radius, angle, segments, scaleX, scaleY), s_color);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments)
{
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   unsigned int segments)
{
    std::vector<Vec2> points;
    if (segments == 0) {
        return points;
    }
    points.reserve(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        // From (0, 0) over control (10, 20) to (20, 0) in 2 segments: t = 0 gives the origin, t =
        // 0.5 weighs the three points 0.25, 0.5, 0.25 and gives (10, 10), and the destination
        // follows.
        const float u = 1.0f - t;
        points.emplace_back(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                            u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    // Appended as given, because t is a running sum and its rounding could miss the exact end.
    points.push_back(destination);
    return points;
}

std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, unsigned int segments)
{
    std::vector<Vec2> points;
    if (segments == 0) {
        return points;
    }
    points.reserve(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = u * u * u;
        const float b = 3.0f * u * u * t;
        const float c = 3.0f * u * t * t;
        const float d = t * t * t;
        points.emplace_back(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                            a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    points.push_back(destination);
    return points;
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments)
{
    send(GL_LINE_STRIP, quadBezierPoints(origin, control, destination, segments), s_color);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments)
{
    send(GL_LINE_STRIP, cubicBezierPoints(origin, control1, control2, destination, segments), s_color);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments)
{
    if (config != nullptr) {
        send(GL_LINE_STRIP, cardinalSplinePoints(*config, tension, segments), s_color);
    }
}

void drawCatmullRom(PointArray* points, unsigned int segments)
{
    // A null list is caught in drawCardinalSpline.
    drawCardinalSpline(points, 0.5f, segments);
}

}  // namespace DrawPrimitives

}  // namespace gx
