#pragma once
// Shapes drawn straight to GL at the moment of the call, in one colour, past
// the render queues: for debugging overlays drawn from inside a custom
// command. Every shape uses the one built-in position + uniform-colour
// program, taken lazily, and adds its draw call and vertices to the
// renderer's counters. Coordinates are in the director's current model-view
// space. Main (GL) thread only.

#include <vector>

#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"

namespace gx {

class PointArray;

namespace DrawPrimitives {

// Takes the program and its uniform locations if not done yet.
void init();
void lazy_init();
// Lets the program go; the next shape takes it again. Colour and point size stay.
void free();

void setDrawColor4F(float r, float g, float b, float a);
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
const Color4F& getDrawColor();
// In points: stored multiplied by the content scale factor.
void setPointSize(float pointSize);
float getPointSize();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
// The outline as four separate lines.
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
// segments + 1 points along the path through the control points; nothing
// without control points.
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

// The points the shapes above are made of, shared with the draw node.
// A circle's segments + 1 rim points (the first one repeated at the end),
// at angle + i * 2 pi / segments, scaled on each axis.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY);
// segments + 1 points from the origin to the destination.
std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   unsigned int segments);
std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, unsigned int segments);

}  // namespace DrawPrimitives

}  // namespace gx
