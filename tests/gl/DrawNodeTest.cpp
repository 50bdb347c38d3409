// Draw nodes on Mesa: how their three record buffers grow and what each
// shape adds to them, the commands a node queues, and the pixels a drawn
// frame shows, including records rewritten in place by a derived class.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "actions/GXCardinalSpline.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXDrawNode.h"
#include "scene/GXScene.h"

namespace {

using gx::Color4F;
using gx::DrawNode;
using gx::Vec2;
using gltest::pixelAt;
using gltest::Rgba;

// Each channel is either 0 or 1, so it comes back as exactly 0 or 255 in a byte record or a read
// pixel, and the comparisons need no tolerance.
const Color4F kRed(1, 0, 0, 1);
const Color4F kGreen(0, 1, 0, 1);
const Color4F kWhite(1, 1, 1, 1);

// Reaches the buffers the way the game's own draw node does.
class Probe : public DrawNode {
public:
    // The node goes to the autorelease pool, so tests never delete it; one that must outlive a
    // frame has to be held by a scene.
    static Probe* create()
    {
        auto* node = new Probe();
        node->init();
        node->autorelease();
        return node;
    }
    // Claims n records without writing them, so a test can reach a chosen count cheaply. Their
    // contents are unspecified: fit for counting, not for drawing. A failed assertion leaves only
    // this helper, and the calling test runs on.
    void fillTriangles(int n)
    {
        ASSERT_TRUE(ensureCapacity(n));
        _bufferCount += n;
    }
    // Every triangle record, up to the capacity, takes the alpha.
    void setTriangleAlpha(uint8_t alpha)
    {
        // The loop runs to the capacity and not to the count, so records claimed later may carry
        // this alpha too until a shape overwrites them.
        for (int i = 0; i < _bufferCapacity; ++i) {
            _buffer[i].colors.a = alpha;
        }
        // Writing into the array doesn't tell the node that anything changed; without the flag the
        // next frame could still draw the records uploaded before.
        _dirty = true;
    }
};

class DrawNodes : public gltest::GLStateFixture {
protected:
    // Runs one frame of a scene holding the node; the pixels named are read
    // before the swap.
    std::vector<Rgba> frame(gx::Node* node, const std::vector<std::array<int, 2>>& at, uint64_t* draws = nullptr)
    {
        gx::Director* director = gx::Director::getInstance();
        // The node is used only while no scene is running. A later call in the same test draws the
        // scene already there and ignores its node argument, so passing a different node would not
        // show it.
        if (director->getRunningScene() == nullptr) {
            auto* scene = gx::Scene::create();
            scene->addChild(node);
            director->runWithScene(scene);
        }
        std::vector<Rgba> seen;
        // The lambda holds references to this call's locals, so the listener must be gone before
        // the function returns; a later frame would otherwise write into a dead vector.
        gx::EventListenerCustom* listener = director->getEventDispatcher()->addCustomEventListener(
            gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
                for (const auto& p : at) {
                    seen.push_back(pixelAt(p[0], p[1]));
                }
                if (draws != nullptr) {
                    *draws = director->getRenderer()->getDrawnBatches();
                }
            });
        director->mainLoop();
        director->getEventDispatcher()->removeEventListener(listener);
        return seen;
    }
};

TEST_F(DrawNodes, BuffersStartAtTheirRoomAndAtLeastDoubleWhenTheyGrow)
{
    DrawNode* fresh = DrawNode::create();
    EXPECT_EQ(fresh->getTriangleCapacity(), 512);
    EXPECT_EQ(fresh->getPointCapacity(), 64);
    EXPECT_EQ(fresh->getLineCapacity(), 256);
    EXPECT_EQ(fresh->getTriangleCount() + fresh->getPointCount() + fresh->getLineCount(), 0);

    Probe* probe = Probe::create();
    // Leaves 12 of the 512 records free. The segment needs 18, so the buffer must grow: 500 + 18 =
    // 518 used, and since 18 is less than the old room, the room doubles to 1024.
    probe->fillTriangles(500);
    probe->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, kRed);
    EXPECT_EQ(probe->getTriangleCount(), 518);
    EXPECT_EQ(probe->getTriangleCapacity(), 1024);

    // 202 points fan into 600 records at once: the room grows by those.
    std::vector<Vec2> ring;
    for (int i = 0; i < 202; ++i) {
        const float a = static_cast<float>(i) * 6.2831855f / 202.0f;
        ring.emplace_back(std::cos(a), std::sin(a));
    }
    DrawNode* big = DrawNode::create();
    big->drawSolidPoly(ring.data(), 202, kRed);
    // A fan over n points has n - 2 triangles: 200 * 3 = 600 records. That exceeds the old room of
    // 512, so the capacity becomes 512 + 600 = 1112 where doubling would stop at 1024.
    EXPECT_EQ(big->getTriangleCount(), 600);
    EXPECT_EQ(big->getTriangleCapacity(), 1112);
}

TEST_F(DrawNodes, AShapeThatCannotBeHeldIsDroppedAndTheBufferKept)
{
    DrawNode* node = DrawNode::create();
    node->drawPoint(Vec2(1, 2), 3, kRed);
    // More records than a GL buffer can address: refused before the points
    // are read, so one point stands for them all.
    const Vec2 one(5, 5);
    // The count itself fits in an int; the size in bytes is what gets too large. Position and
    // colour alone, at 12 bytes a record, would come to 2.4 billion bytes.
    node->drawPoints(&one, 200000000u, kGreen);
    EXPECT_EQ(node->getPointCount(), 1);
    EXPECT_EQ(node->getPointCapacity(), 64);
    // The earlier point must survive the refusal unchanged, which shows that the existing array
    // was neither replaced nor overwritten.
    EXPECT_EQ(node->getPoints()[0].vertices, Vec2(1, 2));
    EXPECT_TRUE(logged("DrawNode: 200000000 more point records do not fit"));

    // Shapes with too few points are refused too.
    const Vec2 two[2] = {{0, 0}, {1, 1}};
    node->drawPolygon(two, 2, kRed, 0, kRed);
    node->drawPoly(two, 1, true, kRed);
    EXPECT_EQ(node->getTriangleCount(), 0);
    EXPECT_EQ(node->getLineCount(), 0);
    forgetLines();
}

TEST_F(DrawNodes, EachShapeAddsItsRecords)
{
    const Vec2 tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    const Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    gx::PointArray* path = gx::PointArray::create(4);
    for (const Vec2& corner : square) {
        path->addControlPoint(corner);
    }
    // An array with no points is a separate case from a null array; both must add nothing.
    gx::PointArray* none = gx::PointArray::create(0);
    struct Case {
        const char* name;
        std::function<void(DrawNode*)> draw;
        int triangles, points, lines;
    };
    // Lines cost two records each, so four spline segments give 8. A closed poly has one edge more
    // than an open one: 6 against 4. The four-segment circle gives five lines, and the one to the
    // centre six. The bordered square is 2 fill triangles (6 records) plus 6 records for each of 4
    // edges, 30 in all; a border with zero alpha leaves just the fill.
    const std::vector<Case> cases = {
        {"catmull-rom", [&](DrawNode* n) { n->drawCatmullRom(path, 4, kRed); }, 0, 0, 8},
        {"cardinal spline", [&](DrawNode* n) { n->drawCardinalSpline(path, 1, 6, kRed); }, 0, 0, 12},
        {"spline without points", [&](DrawNode* n) { n->drawCardinalSpline(none, 0.5f, 4, kRed); }, 0, 0, 0},
        {"spline of no array", [](DrawNode* n) { n->drawCatmullRom(nullptr, 4, kRed); }, 0, 0, 0},
        {"closed poly", [&](DrawNode* n) { n->drawPoly(tri, 3, true, kRed); }, 0, 0, 6},
        {"open poly", [&](DrawNode* n) { n->drawPoly(tri, 3, false, kRed); }, 0, 0, 4},
        {"circle", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 4, false, kRed); }, 0, 0, 10},
        {"circle to centre", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 5, 0, 4, true, kRed); }, 0, 0, 12},
        {"quad bezier", [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(10, 0), 3, kRed); }, 0, 0, 6},
        {"cubic bezier",
         [](DrawNode* n) { n->drawCubicBezier(Vec2(0, 0), Vec2(0, 5), Vec2(5, 5), Vec2(5, 0), 2, kRed); }, 0, 0, 4},
        {"rect of corners",
         [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), kRed); }, 0, 0, 8},
        {"points", [&](DrawNode* n) { n->drawPoints(square, 4, kRed); }, 0, 4, 0},
        {"dot", [](DrawNode* n) { n->drawDot(Vec2(10, 10), 5, kRed); }, 6, 0, 0},
        {"segment", [](DrawNode* n) { n->drawSegment(Vec2(0, 0), Vec2(10, 0), 2, kRed); }, 18, 0, 0},
        {"bordered polygon", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 1, kWhite); }, 30, 0, 0},
        {"border of no alpha", [&](DrawNode* n) { n->drawPolygon(square, 4, kRed, 1, Color4F(1, 1, 1, 0)); }, 6, 0, 0},
        {"solid circle", [](DrawNode* n) { n->drawSolidCircle(Vec2(0, 0), 5, 0, 4, kRed); }, 6, 0, 0},
        {"triangle", [&](DrawNode* n) { n->drawTriangle(tri[0], tri[1], tri[2], kRed); }, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node for each case makes the counts absolute, so no shape can hide behind
        // records left by the one before.
        DrawNode* node = DrawNode::create();
        c.draw(node);
        EXPECT_EQ(node->getTriangleCount(), c.triangles);
        EXPECT_EQ(node->getPointCount(), c.points);
        EXPECT_EQ(node->getLineCount(), c.lines);
    }
}

TEST_F(DrawNodes, RecordsCarryTheShapesPointsColoursAndDistances)
{
    DrawNode* node = DrawNode::create();
    node->drawRect(Vec2(1, 2), Vec2(5, 7), kRed);
    // Each side is stored as its own pair of ends, so every corner appears twice, and the last
    // pair returns to the first corner.
    const std::vector<Vec2> want = {{1, 2}, {5, 2}, {5, 2}, {5, 7}, {5, 7}, {1, 7}, {1, 7}, {1, 2}};
    ASSERT_EQ(node->getLineCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(node->getLines()[i].vertices, want[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(node->getLines()[i].colors, gx::Color4B(255, 0, 0, 255)) << i;
    }

    node->drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(0, 0, 1, 0.5f));
    ASSERT_EQ(node->getTriangleCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(node->getTriangles()[i].texCoords.u, 0.0f);
        EXPECT_EQ(node->getTriangles()[i].texCoords.v, 0.0f);
    }
    // Half alpha is 127.5 in bytes, and the conversion cuts it down to 127 instead of rounding up.
    EXPECT_EQ(node->getTriangles()[0].colors.a, 127);

    node->drawPoint(Vec2(3, 3), 7, kRed);
    // A point has no use for a texture position, so its size travels in u.
    EXPECT_EQ(node->getPoints()[0].texCoords.u, 7.0f);

    // A bordered square's band reaches the width to each side: its outer
    // corner records lie on the square grown by 1.
    DrawNode* bordered = DrawNode::create();
    const Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    bordered->drawPolygon(square, 4, kRed, 1, kWhite);
    float minX = 100, maxX = -100;
    // Records 0 to 5 are the square's two fill triangles; the border's 24 follow, so the scan
    // starts at 6 to measure the band alone.
    for (int i = 6; i < 30; ++i) {
        minX = std::min(minX, bordered->getTriangles()[i].vertices.x);
        maxX = std::max(maxX, bordered->getTriangles()[i].vertices.x);
    }
    EXPECT_FLOAT_EQ(minX, -1.0f);
    EXPECT_FLOAT_EQ(maxX, 11.0f);
}

TEST_F(DrawNodes, ClearEmptiesTheBuffersResetsTheLineWidthAndKeepsTheRoom)
{
    Probe* node = Probe::create();
    node->fillTriangles(600);
    node->drawLine(Vec2(0, 0), Vec2(1, 1), kRed);
    node->setLineWidth(5);
    node->clear();
    EXPECT_EQ(node->getLineWidth(), 2);
    EXPECT_EQ(node->getTriangleCount(), 0);
    EXPECT_EQ(node->getLineCount(), 0);
    // Growing by 600 took the room from 512 to 1112, and clearing doesn't give it back, so a node
    // redrawn each frame needn't allocate again.
    EXPECT_EQ(node->getTriangleCapacity(), 1112);
}

TEST_F(DrawNodes, ANodeQueuesOneCommandPerBufferThatHoldsRecords)
{
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    // Drawing only queues commands; the batch count moves when the renderer runs them. The
    // statistics are cleared first so each call reports its own draws.
    auto countDraws = [&](DrawNode* node) {
        renderer->clearDrawStats();
        node->draw(renderer, gx::Mat4::IDENTITY, 0);
        renderer->render();
        return renderer->getDrawnBatches();
    };
    DrawNode* node = DrawNode::create();
    EXPECT_EQ(countDraws(node), 0u);
    node->drawPoint(Vec2(0, 0), 1, kRed);
    EXPECT_EQ(countDraws(node), 1u);
    node->drawLine(Vec2(0, 0), Vec2(1, 1), kRed);
    node->drawDot(Vec2(0, 0), 1, kRed);
    // The node was not cleared in between, so the first point is drawn again: one draw each for
    // points, lines and triangles.
    EXPECT_EQ(countDraws(node), 3u);
}

TEST_F(DrawNodes, AFrameShowsDotsAsDiscsRectanglesAndLines)
{
    Probe* node = Probe::create();
    node->drawDot(Vec2(40, 40), 16, kWhite);
    node->drawSolidRect(Vec2(0, 0), Vec2(10, 10), kRed);
    // With pixel centres at half units, y = 60.5 runs through the middle of row 60, the row
    // sampled below.
    node->drawLine(Vec2(0, 60.5f), Vec2(64, 60.5f), kGreen);
    uint64_t draws = 0;
    // The dot's centre, a corner of its square outside the disc, the
    // rectangle, the line, and an empty spot.
    const std::vector<std::array<int, 2>> at = {{40, 40}, {26, 26}, {5, 5}, {32, 60}, {60, 5}};
    std::vector<Rgba> seen = frame(node, at, &draws);
    const Rgba black{0, 0, 0, 255};
    // The dot and the rectangle share the triangle buffer and go out in one draw; the line is the
    // second. The sample at (26, 26) lies 14 across and 14 down from the dot's centre, about 19.8
    // away: inside its square, beyond its radius of 16.
    EXPECT_EQ(draws, 2u);
    EXPECT_EQ(seen, (std::vector<Rgba>{{255, 255, 255, 255}, black, {255, 0, 0, 255}, {0, 255, 0, 255}, black}));

    // Rewritten in place and flagged, the records go up whole next frame.
    node->setTriangleAlpha(0);
    seen = frame(node, at);
    // Only the triangle records lost their alpha, so the dot and the rectangle vanish while the
    // line, kept in another buffer, stays green.
    EXPECT_EQ(seen, (std::vector<Rgba>{black, black, black, {0, 255, 0, 255}, black}));
}

}  // namespace
