// Outline meshes from the alpha of small PNGs drawn by ImageMagick, and the
// steps of the road (trace, simplify, grow, triangulate) on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/GXImage.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "scene/GXAutoPolygon.h"
#include "support/DirectorFixture.h"
#include "support/TestSupport.h"

using gx::AutoPolygon;
using gx::PolygonInfo;
using gx::Rect;
using gx::Vec2;

namespace {

// A function-local static can be reached from the log sink without a capture. The list outlives
// each test, so SetUp has to clear it.
std::vector<std::string>& logLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Area of a closed outline from the cross products of neighbouring corners. The modulo joins the
// last corner to the first, and fabs makes the direction of travel irrelevant. A unit square sums
// to 2, halved to 1.
double shoelace(const std::vector<Vec2>& points)
{
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

// Adds up each triangle's area without its sign, so overlapping triangles count twice and gaps are
// lacking. Comparing the sum with shoelace() of the outline therefore reveals both.
double meshArea(const gx::TrianglesCommand::Triangles& t)
{
    double sum = 0;
    for (ssize_t i = 0; i + 2 < t.indexCount; i += 3) {
        const gx::Vec3& a = t.verts[t.indices[i]].vertices;
        const gx::Vec3& b = t.verts[t.indices[i + 1]].vertices;
        const gx::Vec3& c = t.verts[t.indices[i + 2]].vertices;
        sum += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2;
    }
    return sum;
}

// Tells whether a point lies in one of the triangles. The three cross products say on which side
// of each edge it is; equal signs mean inside for either winding, and zero, a point on an edge,
// counts as inside.
bool meshCovers(const gx::TrianglesCommand::Triangles& t, float x, float y)
{
    for (ssize_t i = 0; i + 2 < t.indexCount; i += 3) {
        const gx::Vec3& a = t.verts[t.indices[i]].vertices;
        const gx::Vec3& b = t.verts[t.indices[i + 1]].vertices;
        const gx::Vec3& c = t.verts[t.indices[i + 2]].vertices;
        const float d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        const float d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        const float d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) {
            return true;
        }
    }
    return false;
}

class AutoPolygonTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        // The director installs its console as the log sink when it is made.
        gx::Director::getInstance();
        logLines().clear();
        gx::setLogSink([](const char* line) { logLines().emplace_back(line); });
    }
    void TearDown() override
    {
        // The sink and the scale factor are global, so both are put back before the base class
        // takes the director down.
        gx::setLogSink(nullptr);
        gx::Director::getInstance()->setContentScaleFactor(1.0f);
        DirectorFixture::TearDown();
    }
    // An ImageMagick drawing saved as a 32-bit PNG.
    std::string png(const std::string& name, const std::string& magick)
    {
        const std::string path = _dir.file(name);
        // The PNG32 prefix forces an alpha channel, which ImageMagick may otherwise leave out of a
        // fully opaque picture. EXPECT is used because gtest's ASSERT macros need a function
        // returning void.
        EXPECT_EQ(testsupport::runCommand("convert " + magick + " 'PNG32:" + path + "'"), 0) << magick;
        return path;
    }
    testsupport::TempDir _dir;
};

TEST_F(AutoPolygonTest, AnOpaqueSquareTracesWithoutItsLastColumnAndRow)
{
    AutoPolygon polygon(png("square.png", "-size 4x4 xc:red"));
    // The zero rect stands for the whole image.
    const Rect whole = polygon.getRealRect(Rect::ZERO);
    EXPECT_TRUE(whole.equals(Rect(0, 0, 4, 4)));
    const std::vector<Vec2> outline = polygon.trace(whole, 0.05f);
    ASSERT_GE(outline.size(), 4u);
    // The outline joins pixel corners 0 to 3 in both directions, so four pixels give a side of 3
    // and an area of 9.
    EXPECT_DOUBLE_EQ(shoelace(outline), 9.0);
    for (const Vec2& p : outline) {
        // Corners (0..3, 0..3) in pixels, y turned up from the bottom.
        EXPECT_TRUE(p.x >= 0 && p.x <= 3 && p.y >= 1 && p.y <= 4) << p.x << "," << p.y;
    }

    // Points convert with the content scale; a rect in points is scaled.
    gx::Director::getInstance()->setContentScaleFactor(2.0f);
    AutoPolygon scaled(png("big.png", "-size 8x8 xc:red"));
    // At a scale factor of 2 the rect given in points doubles in each number to become pixels.
    EXPECT_TRUE(scaled.getRealRect(Rect(1, 1, 2, 2)).equals(Rect(2, 2, 4, 4)));
    // trace() takes its rect in pixels but returns points. Eight pixels give a side of 7 and an
    // area of 49, and halving both directions divides that by 4.
    EXPECT_DOUBLE_EQ(shoelace(scaled.trace(Rect(0, 0, 8, 8), 0.05f)), 49.0 / 4.0);
}

TEST_F(AutoPolygonTest, SimplificationKeepsEndsAndMeasuresDistanceToTheLine)
{
    AutoPolygon polygon(png("dot.png", "-size 2x2 xc:red"));
    // The middle point lies on the line between the ends, so it is dropped. In the next outline it
    // is 3 away, more than the 0.5 allowed, and stays.
    const std::vector<Vec2> line = polygon.rdp({Vec2(0, 0), Vec2(1, 1), Vec2(2, 2)}, 0.5f);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0], Vec2(0, 0));
    EXPECT_EQ(line[1], Vec2(2, 2));
    const std::vector<Vec2> bent = polygon.rdp({Vec2(0, 0), Vec2(1, 3), Vec2(2, 0)}, 0.5f);
    EXPECT_EQ(bent.size(), 3u);

    // Vertical and horizontal lines have cases of their own because a vertical one has no slope to
    // calculate with. In the sloped case (0, 2) is 2 / sqrt(2) = sqrt(2) away from y = x.
    struct Case {
        Vec2 p, start, end;
        float distance;
    } cases[] = {
        {{3, 4}, {1, 0}, {1, 5}, 2.0f},           // vertical line
        {{3, 4}, {0, 1}, {5, 1}, 3.0f},           // horizontal line
        {{0, 2}, {0, 0}, {2, 2}, std::sqrt(2.f)},  // slope 1
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(polygon.perpendicularDistance(c.p, c.start, c.end), c.distance, 1e-5f);
    }

    const Rect rect(0, 0, 2, 2);
    EXPECT_TRUE(polygon.reduce({Vec2(0, 0), Vec2(1, 1)}, rect, 1.0f).empty());
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("less than 3 points"), std::string::npos);
    const std::vector<Vec2> five = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1), Vec2(0, 0.5f)};
    // Five points are too few to simplify: they come back unchanged, with a log line. Fewer than
    // three gave an empty outline above.
    EXPECT_EQ(polygon.reduce(five, rect, 1.0f), five);
    EXPECT_EQ(logLines().size(), 2u);
    EXPECT_TRUE(polygon.expand({Vec2(0, 0)}, rect, 1.0f).empty());
    EXPECT_EQ(polygon.triangulate({Vec2(0, 0)}).indexCount, 0);
    // One line each from expand() and triangulate() on top of the two from reduce().
    EXPECT_EQ(logLines().size(), 4u);
}

TEST_F(AutoPolygonTest, TrianglesShareCornersAndCoverTheOutline)
{
    AutoPolygon polygon(png("dot.png", "-size 2x2 xc:red"));
    // A concave outline with a collinear corner: an arrow.
    const std::vector<Vec2> arrow = {Vec2(0, 0), Vec2(4, 0), Vec2(8, 0), Vec2(8, 8),
                                     Vec2(4, 3), Vec2(0, 8)};
    gx::TrianglesCommand::Triangles t = polygon.triangulate(arrow);
    EXPECT_EQ(t.vertCount, 6);
    EXPECT_EQ(t.indexCount % 3, 0);
    // An outline of n corners needs at most n - 2 triangles, here 4. The collinear corner may lead
    // to fewer, so this is an upper bound.
    EXPECT_LE(t.indexCount, 3 * 4);
    // Both are 44: the 8 by 8 square less the notch, a triangle 8 wide and 5 high with an area of
    // 20.
    EXPECT_DOUBLE_EQ(meshArea(t), shoelace(arrow));
    // Compares every pair of vertices, as a corner used by several triangles has to be stored once
    // and shared through the indices.
    for (ssize_t i = 0; i < t.vertCount; ++i) {
        for (ssize_t j = i + 1; j < t.vertCount; ++j) {
            EXPECT_FALSE(t.verts[i].vertices == t.verts[j].vertices) << i << " " << j;
        }
        EXPECT_EQ(t.verts[i].colors, gx::Color4B::WHITE);
    }
    EXPECT_FALSE(meshCovers(t, 4, 5));  // the notch stays open
    // The arrays of a bare triangulate() result belong to the caller, who has to release them with
    // delete[].
    delete[] t.verts;
    delete[] t.indices;
}

TEST_F(AutoPolygonTest, ADiscBecomesAMeshAroundItsOpaquePixels)
{
    // The circle is given by its centre and a point on its edge, so the radius is 12 - 3 = 9
    // pixels.
    const std::string path = png("disc.png", "-size 32x24 xc:none -fill blue -draw 'circle 12,12 12,3'");
    gx::Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    AutoPolygon polygon(path);
    const float epsilon = 1.5f;
    const PolygonInfo info = polygon.generateTriangles(Rect::ZERO, epsilon, 0.05f);
    EXPECT_EQ(info.filename, path);
    EXPECT_TRUE(info.rect.equals(Rect(0, 0, 32, 24)));
    const auto& t = info.triangles;
    ASSERT_GE(t.indexCount, 3 * 6);
    EXPECT_EQ(t.indexCount % 3, 0);

    // Area of the mesh = area of the grown outline it was cut from.
    const Rect rect(0, 0, 32, 24);
    // Repeats the steps by hand with the same threshold and epsilon, to get the outline that the
    // mesh has to fill exactly.
    const std::vector<Vec2> outline = polygon.expand(polygon.reduce(polygon.trace(rect, 0.05f), rect, epsilon),
                                                     rect, epsilon);
    EXPECT_NEAR(meshArea(t), shoelace(outline), 1e-3);
    EXPECT_EQ(t.vertCount, ssize_t(outline.size()));

    // Every opaque pixel's centre is inside, and the mesh stays near the disc.
    const unsigned char* rgba = image.getData();
    // The bounds stop one short of the 32 by 24 image, because tracing leaves out the last column
    // and row.
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 31; ++x) {
            // Four bytes per pixel, with alpha as the fourth.
            if (rgba[(y * 32 + x) * 4 + 3] > 0) {
                // Image rows run down while the mesh's y runs up, so the centre of row 0 is at 24
                // - 0.5 = 23.5.
                EXPECT_TRUE(meshCovers(t, x + 0.5f, 24 - (y + 0.5f))) << x << "," << y;
            }
        }
    }
    // The disc's edge (radius 9.5 in pixel corners) grown by epsilon, with
    // up to epsilon more from simplification and mitred corners.
    EXPECT_LT(meshArea(t), 3.1416 * (9.5 + 2 * epsilon) * (9.5 + 2 * epsilon));
    // Texture coordinates are fractions of the whole image, with v measured from the top, so the
    // upward y is turned back before the division.
    for (ssize_t i = 0; i < t.vertCount; ++i) {
        const auto& v = t.verts[i];
        EXPECT_NEAR(v.texCoords.u, v.vertices.x / 32, 1e-6);
        EXPECT_NEAR(v.texCoords.v, (24 - v.vertices.y) / 24, 1e-6);
    }

    // A rect of the image: its own corner is the outline's origin.
    const PolygonInfo part = polygon.generateTriangles(Rect(12, 0, 20, 24), 0.5f, 0.05f);
    ASSERT_GT(part.triangles.indexCount, 0);
    // Vertices count from the rect's corner, but texture coordinates still refer to the whole
    // image: x = 0 belongs to u = 12 / 32 = 0.375.
    for (ssize_t i = 0; i < part.triangles.vertCount; ++i) {
        EXPECT_GE(part.triangles.verts[i].vertices.x, 0);
        EXPECT_LE(part.triangles.verts[i].vertices.x, 20);
        EXPECT_GE(part.triangles.verts[i].texCoords.u, 12.0f / 32 - 1e-6);
    }
}

TEST_F(AutoPolygonTest, ImagesWithoutAnOutlineGiveAnEmptyMeshAndALogLine)
{
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"transparent", png("clear.png", "-size 8x8 xc:none")},
        // Opaque only where the square values do not look: the last column.
        {"last column", png("edge.png", "-size 8x8 xc:none -fill red -draw 'line 7,0 7,7'")},
        {"no alpha", [&] {
             // PNG24 writes colour without alpha, so there is no transparency to trace. The lambda
             // lets the file be made inside the table.
             const std::string path = _dir.file("rgb.png");
             testsupport::runCommand("convert -size 8x8 xc:red 'PNG24:" + path + "'");
             return path;
         }()},
        {"missing", _dir.file("none.png")},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a line from one image cannot stand in for a missing line
        // from the next.
        logLines().clear();
        const PolygonInfo info = AutoPolygon::generatePolygon(c.file);
        EXPECT_EQ(info.triangles.indexCount, 0) << c.name;
        EXPECT_FALSE(logLines().empty()) << c.name;
    }
}

}  // namespace
