// Immediate shapes on Mesa: what each one sends and counts, the colour and
// point size state, and the pixels drawn. The projection and model-view are
// identities, so coordinates are clip space over the 64 x 64 window.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <functional>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "actions/GXCardinalSpline.h"
#include "renderer/GXDrawPrimitives.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"

namespace {

namespace DP = gx::DrawPrimitives;
using gx::Vec2;
using gltest::pixelAt;
using gltest::Rgba;

// No teardown of its own: the director's reset lets the program go.
class Primitives : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        gx::Director* director = gx::Director::getInstance();
        director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        _renderer = director->getRenderer();
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        _renderer->clearDrawStats();
        DP::setDrawColor4F(1, 1, 1, 1);
    }
    gx::Renderer* _renderer = nullptr;
};

TEST_F(Primitives, EachShapeCountsItsDrawsAndTheVerticesItSends)
{
    struct Case {
        const char* name;
        std::function<void()> draw;
        uint64_t draws;
        uint64_t vertices;
    };
    const Vec2 pts[5] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0.2f, 0.7f}, {0, 0.5f}};
    gx::PointArray* path = gx::PointArray::create(4);
    for (int i = 0; i < 4; ++i) {
        path->addControlPoint(pts[i]);
    }
    gx::PointArray* none = gx::PointArray::create(0);
    const std::vector<Case> cases = {
        {"catmull-rom", [&] { DP::drawCatmullRom(path, 4); }, 1, 5},
        {"cardinal spline", [&] { DP::drawCardinalSpline(path, 0, 10); }, 1, 11},
        {"spline without points", [&] { DP::drawCardinalSpline(none, 0.5f, 4); }, 0, 0},
        {"spline of no array", [] { DP::drawCatmullRom(nullptr, 4); }, 0, 0},
        {"rect", [] { DP::drawRect(Vec2(0, 0), Vec2(10, 5)); }, 4, 8},
        {"circle", [] { DP::drawCircle(Vec2(0, 0), 0.5f, 0, 10, false); }, 1, 11},
        {"circle to centre", [] { DP::drawCircle(Vec2(0, 0), 0.5f, 0, 10, true); }, 1, 12},
        {"solid circle", [] { DP::drawSolidCircle(Vec2(0, 0), 0.5f, 0, 10); }, 1, 11},
        {"quad bezier", [] { DP::drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(1, 0), 1); }, 1, 2},
        {"cubic bezier", [] { DP::drawCubicBezier(Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0), 8); }, 1, 9},
        {"points", [&] { DP::drawPoints(pts, 5); }, 1, 5},
        {"open poly", [&] { DP::drawPoly(pts, 5, false); }, 1, 5},
        {"solid poly", [&] { DP::drawSolidPoly(pts, 3, gx::Color4F(1, 0, 0, 1)); }, 1, 3},
        {"solid rect", [] { DP::drawSolidRect(Vec2(0, 0), Vec2(1, 1), gx::Color4F(1, 0, 0, 1)); }, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _renderer->clearDrawStats();
        c.draw();
        EXPECT_EQ(_renderer->getDrawnBatches(), c.draws);
        EXPECT_EQ(_renderer->getDrawnVertices(), c.vertices);
    }
}

TEST_F(Primitives, CurvesAndCirclesPassThroughTheirDefiningPoints)
{
    // Four control points cut the path in quarters: with four segments every
    // sample lands on a control point, and the last one holds the last point.
    gx::PointArray* path = gx::PointArray::create(4);
    const Vec2 controls[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (const Vec2& c : controls) {
        path->addControlPoint(c);
    }
    const std::vector<Vec2> spline = gx::cardinalSplinePoints(*path, 0.5f, 4);
    ASSERT_EQ(spline.size(), 5u);
    const Vec2 onSpline[5] = {controls[0], controls[1], controls[2], controls[3], controls[3]};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(spline[i].x, onSpline[i].x, 1e-5f) << i;
        EXPECT_NEAR(spline[i].y, onSpline[i].y, 1e-5f) << i;
    }
    // Between control points the path bends away from the point two ahead:
    // halfway along the first quarter it dips below the chord y = 0.
    const std::vector<Vec2> finer = gx::cardinalSplinePoints(*path, 0.5f, 8);
    ASSERT_EQ(finer.size(), 9u);
    EXPECT_GT(finer[1].x, 0.0f);
    EXPECT_LT(finer[1].x, 10.0f);
    EXPECT_LT(finer[1].y, 0.0f);
    EXPECT_TRUE(gx::cardinalSplinePoints(*path, 0.5f, 0).empty());

    const std::vector<Vec2> quad = DP::quadBezierPoints(Vec2(1, 2), Vec2(5, 5), Vec2(3, 4), 1);
    EXPECT_EQ(quad, (std::vector<Vec2>{Vec2(1, 2), Vec2(3, 4)}));

    // The cubic through (0,0) (0,1) (1,1) (1,0) is at (0.5, 0.75) halfway.
    const std::vector<Vec2> cubic = DP::cubicBezierPoints(Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0), 2);
    ASSERT_EQ(cubic.size(), 3u);
    EXPECT_NEAR(cubic[1].x, 0.5f, 1e-6f);
    EXPECT_NEAR(cubic[1].y, 0.75f, 1e-6f);
    EXPECT_EQ(cubic[2], Vec2(1, 0));

    // Four segments from a quarter turn, stretched twice on x, around (1, 1).
    const std::vector<Vec2> circle = DP::circlePoints(Vec2(1, 1), 2, 1.5707964f, 4, 2, 1);
    const Vec2 want[5] = {{1, 3}, {-3, 1}, {1, -1}, {5, 1}, {1, 3}};
    ASSERT_EQ(circle.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(circle[i].x, want[i].x, 1e-5f) << i;
        EXPECT_NEAR(circle[i].y, want[i].y, 1e-5f) << i;
    }
    EXPECT_TRUE(DP::circlePoints(Vec2(0, 0), 1, 0, 0, 1, 1).empty());
}

TEST_F(Primitives, ColourAndPointSizeReachTheProgram)
{
    DP::setDrawColor4B(255, 128, 0, 255);
    EXPECT_EQ(DP::getDrawColor(), gx::Color4F(1.0f, 128 / 255.0f, 0.0f, 1.0f));

    gx::Director* director = gx::Director::getInstance();
    const float scale = director->getContentScaleFactor();
    director->setContentScaleFactor(2);
    DP::setPointSize(2);
    director->setContentScaleFactor(scale);
    EXPECT_EQ(DP::getPointSize(), 4.0f);

    DP::drawPoint(Vec2(0, 0));
    gx::GLProgram* program = gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    GLfloat size = 0;
    GLfloat colour[4] = {0, 0, 0, 0};
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_pointSize"), &size);
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_color"), colour);
    EXPECT_EQ(size, 4.0f);
    EXPECT_FLOAT_EQ(colour[1], 128 / 255.0f);
    DP::setPointSize(1);
}

TEST_F(Primitives, SolidShapesFillTheirPixelsAndOutlinesOnlyTheirEdges)
{
    // The left half red; a white circle around the right half's middle; a
    // green outline around the whole window's inner square.
    DP::drawSolidRect(Vec2(-1, -1), Vec2(0, 1), gx::Color4F(1, 0, 0, 1));
    DP::setDrawColor4B(255, 255, 255, 255);
    DP::drawSolidCircle(Vec2(0.5f, 0), 0.25f, 0, 32);
    DP::setDrawColor4F(0, 1, 0, 1);
    DP::drawRect(Vec2(-0.5f, -0.5f), Vec2(0.5f, 0.5f));
    EXPECT_EQ(pixelAt(8, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(48, 32), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(60, 60), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(40, 24), (Rgba{0, 0, 0, 255}));  // inside the outline, outside the circle
    // The outline's top edge runs along y = 0.5, pixel row 48.
    int green = 0;
    for (int y = 46; y <= 49; ++y) {
        green += pixelAt(40, y) == Rgba{0, 255, 0, 255} ? 1 : 0;
    }
    EXPECT_GE(green, 1);
}

TEST_F(Primitives, AfterFreeTheNextShapeTakesTheProgramAgain)
{
    DP::drawLine(Vec2(-1, 0), Vec2(1, 0));
    DP::free();
    _renderer->clearDrawStats();
    DP::drawLine(Vec2(-1, 0), Vec2(1, 0));
    EXPECT_EQ(_renderer->getDrawnBatches(), 1u);
}

}  // namespace
