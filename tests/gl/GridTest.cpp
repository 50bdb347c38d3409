// Grids, grid effects and tiled effects on Mesa: mesh numbering and
// placement, the 16-bit limits, reuse and flipping, how effects take over or
// replace a node's grid, tile states of the tiled effects at chosen times, and
// a grid node's picture read back while an effect moves its tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "GLFixture.h"
#include "PixelWindow.h"
#include "SceneFrames.h"
#include "actions/GXActionGrid.h"
#include "actions/GXActionTiledGrid.h"
#include "actions/GXGrid.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXLayer.h"
#include "scene/GXNodeGrid.h"
#include "scene/GXScene.h"
#include "support/Owned.h"

namespace {

using gx::Quad3;
using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::Vec3;

// Fixture for grids and grid effects. Each test calls open first, because the meshes and textures
// need its window and context. Scenes made by runningGridNode are entered by hand instead of being
// handed to the director, so the fixture holds a reference to each one and takes it down itself.
class Grids : public gltest::GLFixture {
protected:
    void open(float width, float height)
    {
        ASSERT_NE(openAttached(width, height), nullptr);
        // Drops what opening the window logged, so a later logged() check sees lines of the test's
        // own making.
        forgetLines();
    }
    void TearDown() override
    {
        // Undoes runningGridNode step by step: onExit answers its onEnter and release answers its
        // retain. The pool is cleared next, so autoreleased grids and actions go before the base
        // fixture tears down.
        for (gx::Scene* scene : _scenes) {
            scene->onExit();
            scene->cleanup();
            scene->release();
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }

    // A grid node in a running scene, so actions run on it at once.
    gx::NodeGrid* runningGridNode()
    {
        auto* scene = gx::Scene::create();
        auto* node = gx::NodeGrid::create();
        scene->addChild(node);
        scene->onEnter();
        _scenes.push_back(scene);
        // The scene from create is autoreleased; this reference keeps it, and the returned node
        // under it, until TearDown releases it.
        scene->retain();
        return node;
    }
    std::vector<gx::Scene*> _scenes;
};

// True for a tile collapsed to a point at the origin, which is how the effects hide one. All four
// corners are compared because a flat tile (0, 0) also has its bl corner at zero.
bool isOff(const Quad3& q)
{
    const Vec3 zero(0, 0, 0);
    return q.bl == zero && q.br == zero && q.tl == zero && q.tr == zero;
}

// Compares exactly, without tolerance, so it suits tiles that were left alone or moved by whole
// units.
bool sameQuad(const Quad3& a, const Quad3& b)
{
    return a.bl == b.bl && a.br == b.br && a.tl == b.tl && a.tr == b.tr;
}

TEST_F(Grids, MeshesNumberVerticesAlongYCellsAlongXAndCoverTheirRect)
{
    open(64, 64);
    gx::Grid3D* one = gx::Grid3D::create(Size(1, 1));
    ASSERT_NE(one, nullptr);
    // Vertices count up along y first: 0 is (0, 0), 1 is (0, 1), 2 is (1, 0) and 3 is (1, 1). The
    // two triangles are therefore bl, br, tl and br, tr, tl. Four vertices of three floats give
    // the 12 below.
    EXPECT_EQ(one->getIndices(), (std::vector<uint16_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(one->getVertices().size(), 12u);
    // Without a rect the mesh covers the window, not the texture's padding.
    EXPECT_TRUE(one->getGridRect().size.equals(Size(64, 64)));
    EXPECT_EQ(one->getVertex(Vec2(1, 0)), Vec3(64, 0, 0));
    EXPECT_EQ(one->getVertex(Vec2(0, 1)), Vec3(0, 64, 0));
    // Creating a grid does not switch it on; an effect does that when it attaches the grid to a
    // node.
    EXPECT_FALSE(one->isActive());

    gx::TiledGrid3D* tiled = gx::TiledGrid3D::create(Size(2, 1));
    ASSERT_NE(tiled, nullptr);
    // Each tile takes six indices, so the second tile's start at 6. Tiles share no vertices: this
    // one owns 4 to 7, in the order bl, br, tl, tr.
    const std::vector<uint16_t> tileOne(tiled->getIndices().begin() + 6, tiled->getIndices().end());
    EXPECT_EQ(tileOne, (std::vector<uint16_t>{4, 5, 6, 5, 6, 7}));
    const Quad3 second = tiled->getTile(Vec2(1, 0));
    EXPECT_EQ(second.bl, Vec3(32, 0, 0));
    EXPECT_EQ(second.br, Vec3(64, 0, 0));
    EXPECT_EQ(second.tl, Vec3(32, 64, 0));
    EXPECT_EQ(second.tr, Vec3(64, 64, 0));

    gx::Grid3D* placed = gx::Grid3D::create(Size(10, 5), Rect(10, 20, 100, 50));
    ASSERT_NE(placed, nullptr);
    // The step is the rect's size over the grid's: 100 / 10 and 50 / 5. Vertex (1, 1) is then the
    // rect's origin plus one step, (10 + 10, 20 + 10).
    EXPECT_EQ(placed->getStep(), Vec2(10, 10));
    EXPECT_EQ(placed->getVertex(Vec2(1, 1)), Vec3(20, 30, 0));
    // Vertex (1, 1) is number 1 * 6 + 1; its u is x over the texture's width.
    EXPECT_FLOAT_EQ(placed->getTexCoordinates()[7 * 2], 20.0f / 64.0f);

    // Flipped, v runs from the top of the content: 0 at the top, ch / th at y = 0.
    gx::Grid3D* flipped = gx::Grid3D::create(Size(1, 1), gltest::whiteTexture(), true);
    ASSERT_NE(flipped, nullptr);
    // Two floats per vertex, so index 1 is the v of vertex 0 and index 3 the v of vertex 1.
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[1], 1.0f);  // vertex (0, 0)
    EXPECT_FLOAT_EQ(flipped->getTexCoordinates()[3], 0.0f);  // vertex (0, 1), at the top
}

TEST_F(Grids, GridsBeyondSixteenBitIndicesAreRefusedWithALogLine)
{
    open(64, 64);
    struct Case {
        bool tiled;
        Size size;
        bool made;
    };
    // A mesh has (w + 1) * (h + 1) vertices and a tiled grid 4 * w * h. 256 * 256 and 4 * 16,384
    // both make 65,536, whose highest index, 65,535, is the last that fits 16 bits. One more
    // column goes over: 129 * 128 tiles would need 66,048 vertices.
    const Case cases[] = {
        {false, Size(255, 255), true},   // 65,536 vertices
        {false, Size(256, 255), false},  // 65,792
        {true, Size(128, 128), true},    // 16,384 tiles
        {true, Size(129, 128), false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or the line logged by a refused grid would still be found for the
        // next one.
        forgetLines();
        gx::GridBase* grid = c.tiled ? static_cast<gx::GridBase*>(gx::TiledGrid3D::create(c.size))
                                     : static_cast<gx::GridBase*>(gx::Grid3D::create(c.size));
        EXPECT_EQ(grid != nullptr, c.made) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(logged("16-bit indices"), !c.made) << c.size.width << " x " << c.size.height;
    }
}

TEST_F(Grids, AGridsOwnTextureIsThePowerOfTwoAboveTheWindowAndTheMeshCoversTheWindow)
{
    // Neither side is a power of two, so window and texture differ in both directions.
    open(60, 40);
    gx::TiledGrid3D* grid = gx::TiledGrid3D::create(Size(2, 1));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 64);
    EXPECT_TRUE(grid->getGridRect().size.equals(Size(60, 40)));
    EXPECT_EQ(grid->getTile(Vec2(1, 0)).tr, Vec3(60, 40, 0));
    // u and v measure the texture, padding included.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[8 + 6], 60.0f / 64.0f);
    // A tile has eight texture floats, two per corner, so the second tile starts at 8 and its tr
    // corner is at offsets 6 and 7.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[8 + 7], 40.0f / 64.0f);
}

TEST_F(Grids, ReuseCopiesTheDrawnShapeAndFlippingRebuildsTheMeshFlat)
{
    open(64, 64);
    gx::Grid3D* grid = gx::Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // Changes the drawn vertex only; the original stays at its flat place, one step of 32 in each
    // direction, until a reuse copies it over.
    grid->setVertex(Vec2(1, 1), Vec3(5, 6, 7));
    grid->reuse();  // counter 0: nothing
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(32, 32, 0));
    // Each reuse uses up one count, so one call copies the shape and leaves 1 of the 2.
    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(5, 6, 7));
    EXPECT_EQ(grid->getReuseGrid(), 1);

    grid->setTextureFlipped(false);  // unchanged: the shape stays
    EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(5, 6, 7));
    // A real change of the flag recomputes the drawn and the original vertices alike, so the shape
    // taken over by reuse is lost from both.
    grid->setTextureFlipped(true);
    EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(32, 32, 0));
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(32, 32, 0));
}

TEST_F(Grids, EffectsAttachReuseOrReplaceTheNodesGrid)
{
    open(64, 64);
    gx::NodeGrid* node = runningGridNode();
    auto* first = gx::FadeOutTRTiles::create(1, Size(4, 4));
    node->runAction(first);
    // The effect made this grid when runAction started it; the cast also checks that a tiled
    // effect makes a tiled grid.
    auto* grid = dynamic_cast<gx::TiledGrid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    EXPECT_TRUE(grid->getGridSize().equals(Size(4, 4)));
    // Keeps the first grid alive after the node drops it. The checks further down still read it,
    // and a freed grid's address could be given to its successor, which would spoil the pointer
    // comparison.
    auto keptGrid = testsupport::retained(grid);

    // Marked for reuse, an active grid of the same size is kept with its shape.
    first->update(0.5f);
    node->runAction(gx::ReuseGrid::create(1));
    EXPECT_EQ(grid->getReuseGrid(), 1);
    node->runAction(gx::FadeOutTRTiles::create(1, Size(4, 4)));
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(grid->getReuseGrid(), 0);
    // Taking over the grid copied the half-faded shape into the originals, so the new effect
    // starts from there. Tile (0, 0) was already off at 0.5 and is off in the originals too.
    EXPECT_EQ(grid->getOriginalVertices(), grid->getVertices());
    EXPECT_TRUE(isOff(grid->getOriginalTile(Vec2(0, 0))));

    // Unmarked, the next effect replaces it with a fresh flat one.
    node->runAction(gx::TurnOffTiles::create(1, Size(4, 4)));
    ASSERT_NE(node->getGrid(), grid);
    EXPECT_FALSE(grid->isActive());
    EXPECT_TRUE(node->getGrid()->isActive());

    // StopGrid switches it off; then ReuseGrid and StopGrid change nothing.
    gx::GridBase* current = node->getGrid();
    node->runAction(gx::StopGrid::create());
    EXPECT_FALSE(current->isActive());
    // The grid is no longer active, so the count of 2 is not taken and stays 0.
    node->runAction(gx::ReuseGrid::create(2));
    node->runAction(gx::StopGrid::create());
    EXPECT_EQ(current->getReuseGrid(), 0);
    EXPECT_EQ(node->getGrid(), current);
}

TEST_F(Grids, EffectsWithoutAGridOfTheirOwnTouchNothing)
{
    open(64, 64);
    // On a plain node: no grid, no crash.
    auto* scene = gx::Scene::create();
    auto* plain = gx::Node::create();
    scene->addChild(plain);
    scene->onEnter();
    auto* onPlain = gx::TurnOffTiles::create(1, Size(4, 4));
    plain->runAction(onPlain);
    // The update is called by hand at its end value, where every tile would be switched off if
    // there were a grid.
    onPlain->update(1);
    plain->runAction(gx::StopGrid::create());
    plain->runAction(gx::ReuseGrid::create(1));
    scene->onExit();
    scene->cleanup();

    // A 2 x 2 grid marked for reuse, then an effect of another size: that
    // effect's updates leave the grid alone.
    gx::NodeGrid* node = runningGridNode();
    node->runAction(gx::TurnOffTiles::create(1, Size(2, 2)));
    gx::GridBase* grid = node->getGrid();
    node->runAction(gx::ReuseGrid::create(1));
    // A copy, taken before the other effect starts, since the grid's own vertices are what that
    // effect might change.
    const std::vector<float> before = static_cast<gx::TiledGrid3D*>(grid)->getVertices();
    auto* other = gx::TurnOffTiles::create(1, Size(8, 8));
    node->runAction(other);
    // At 1 a matching effect would have zeroed all the tiles, so unchanged vertices show that the
    // 8 x 8 effect did not act on the 2 x 2 grid.
    other->update(1);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_EQ(static_cast<gx::TiledGrid3D*>(grid)->getVertices(), before);

    // A shake of range 0 has nothing to draw from and leaves the tiles alone.
    gx::NodeGrid* shaken = runningGridNode();
    auto* shaky = gx::ShakyTiles3D::create(1, Size(2, 2), 0, true);
    shaken->runAction(shaky);
    shaky->update(0.5f);
    auto* tiles = static_cast<gx::TiledGrid3D*>(shaken->getGrid());
    EXPECT_EQ(tiles->getVertices(), tiles->getOriginalVertices());
}

// The same shuffle the effects use, drawn from the C library's generator.
std::vector<unsigned int> expectedOrder(unsigned int count)
{
    std::vector<unsigned int> order(count);
    for (unsigned int k = 0; k < count; ++k) {
        order[k] = k;
    }
    // Runs from the last slot down and swaps each with a slot at or below it. Slot 0 can only swap
    // with itself but still draws a number, so count numbers are used in all. The counter is
    // signed because the loop ends at -1. The caller sets the generator's state beforehand.
    for (int k = static_cast<int>(count) - 1; k >= 0; --k) {
        const unsigned int r = static_cast<unsigned int>(std::rand()) % static_cast<unsigned int>(k + 1);
        std::swap(order[static_cast<size_t>(k)], order[r]);
    }
    return order;
}

TEST_F(Grids, FadeOutsSweepTilesOffFromTheirCornerOrEdge)
{
    open(64, 64);
    gx::NodeGrid* node = runningGridNode();
    auto* tr = gx::FadeOutTRTiles::create(1, Size(4, 4));
    node->runAction(tr);
    auto* grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    tr->update(0.5f);
    EXPECT_TRUE(isOff(grid->getTile(Vec2(0, 0))));
    // d = (2 / 4)^6: the tile shrinks towards its centre by step / 2 * (1 - d).
    const float inset = 16 * 0.5f * (1 - 0.015625f);
    // The flat tile spans 16 to 32 on both axes. The inset is 8 * 0.984375 = 7.875, which leaves a
    // small quad from 23.875 to 24.125.
    const Quad3 shrunk = grid->getTile(Vec2(1, 1));
    EXPECT_FLOAT_EQ(shrunk.bl.x, 16 + inset);
    EXPECT_FLOAT_EQ(shrunk.tr.y, 32 - inset);
    // Here x + y is 4, so d = (4 / 4)^6 = 1 and the tile keeps its full size; tile (3, 3) lies
    // further beyond the front.
    EXPECT_TRUE(sameQuad(grid->getTile(Vec2(2, 2)), grid->getOriginalTile(Vec2(2, 2))));
    EXPECT_TRUE(sameQuad(grid->getTile(Vec2(3, 3)), grid->getOriginalTile(Vec2(3, 3))));
    // Each update works from the original tiles, not from the last drawn state, so going back to 0
    // restores the whole mesh.
    tr->update(0);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());

    auto* bl = gx::FadeOutBLTiles::create(1, Size(4, 4));
    node->runAction(bl);
    // The grid was not marked for reuse, so the new effect replaced it; the old pointer must not
    // be used any more.
    grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    for (float t : {0.0f, 0.5f, 1.0f}) {
        bl->update(t);
        EXPECT_TRUE(sameQuad(grid->getTile(Vec2(0, 0)), grid->getOriginalTile(Vec2(0, 0)))) << t;
    }
    EXPECT_TRUE(isOff(grid->getTile(Vec2(3, 3))));

    auto* up = gx::FadeOutUpTiles::create(1, Size(4, 4));
    node->runAction(up);
    grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    // Even this early the bottom row is off, since its row number 0 puts it behind the front at
    // once, while row 1 is still ahead of it.
    up->update(0.01f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(isOff(grid->getTile(Vec2(static_cast<float>(i), 0)))) << i;
        EXPECT_FALSE(isOff(grid->getTile(Vec2(static_cast<float>(i), 1)))) << i;
    }
}

TEST_F(Grids, TurnOffTilesSwitchesTilesOffInItsSeededOrder)
{
    open(64, 64);
    gx::NodeGrid* node = runningGridNode();
    auto* off = gx::TurnOffTiles::create(1, Size(5, 2));
    node->runAction(off);
    // The effect shuffled when it was started, with its default seed. Seeding with 0 and drawing
    // again must give the same order.
    std::srand(0);
    const std::vector<unsigned int> order = expectedOrder(10);
    EXPECT_EQ(off->getTilesOrder(), order);
    auto* grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    // 0.35 of 10 tiles is 3.5, cut to 3, so the first three of the order are off.
    off->update(0.35f);
    for (unsigned int k = 0; k < 10; ++k) {
        // Tiles are numbered along y, two to a column: number 7 is column 3, row 1.
        const Vec2 pos(static_cast<float>(order[k] / 2), static_cast<float>(order[k] % 2));
        EXPECT_EQ(isOff(grid->getTile(pos)), k < 3) << "tile " << k << " of the order";
    }
    off->update(1);
    for (unsigned int k = 0; k < 10; ++k) {
        EXPECT_TRUE(isOff(grid->getTile(Vec2(static_cast<float>(order[k] / 2), static_cast<float>(order[k] % 2)))));
    }

    // Seed 0xFFFFFFFF continues the sequence the process is in.
    std::srand(1234);
    // One draw moves the sequence off its start, so continuing it can be told from seeding afresh
    // with the same number.
    std::rand();
    auto* continued = gx::TurnOffTiles::create(1, Size(5, 2), 0xFFFFFFFFu);
    // Starting the effect draws its shuffle, so no other draw may come between the one above and
    // this call. The replay below repeats the seed and the single draw to reach the same point.
    node->runAction(continued);
    std::srand(1234);
    std::rand();
    EXPECT_EQ(continued->getTilesOrder(), expectedOrder(10));
}

TEST_F(Grids, SplitsJumpsAndShufflesMoveWholeTiles)
{
    open(1280, 96);
    gx::NodeGrid* node = runningGridNode();
    auto* rows = gx::SplitRows::create(1, 3);
    node->runAction(rows);
    auto* grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    rows->update(0.5f);
    // Half of the window's width of 1280, with neighbouring rows going opposite ways. Both corners
    // are checked, so the row has moved without stretching.
    const float moved[] = {-640, 640, -640};
    for (int j = 0; j < 3; ++j) {
        const Vec2 pos(0, static_cast<float>(j));
        EXPECT_FLOAT_EQ(grid->getTile(pos).bl.x - grid->getOriginalTile(pos).bl.x, moved[j]) << "row " << j;
        EXPECT_FLOAT_EQ(grid->getTile(pos).tr.x - grid->getOriginalTile(pos).tr.x, moved[j]) << "row " << j;
    }

    auto* jumps = gx::JumpTiles3D::create(1, Size(2, 2), 1, 30);
    node->runAction(jumps);
    grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    // A quarter of the way through one jump the sine is at its peak, so tiles with an even x + y
    // stand at the full 30 and those with an odd one at -30.
    jumps->update(0.25f);
    EXPECT_NEAR(grid->getTile(Vec2(0, 0)).tl.z, 30, 1e-4);
    EXPECT_NEAR(grid->getTile(Vec2(1, 1)).br.z, 30, 1e-4);
    EXPECT_NEAR(grid->getTile(Vec2(0, 1)).bl.z, -30, 1e-4);

    auto* shuffle = gx::ShuffleTiles::create(1, Size(4, 3), 7);
    node->runAction(shuffle);
    grid = static_cast<gx::TiledGrid3D*>(node->getGrid());
    shuffle->update(0);
    EXPECT_EQ(grid->getVertices(), grid->getOriginalVertices());
    shuffle->update(1);
    // After the shuffle, tile k lies where tile order[k] was at first. Numbers run along y, three
    // to a column, so tile 7 is (2, 1).
    const std::vector<unsigned int>& order = shuffle->getTilesOrder();
    for (unsigned int k = 0; k < 12; ++k) {
        const Vec2 from(static_cast<float>(k / 3), static_cast<float>(k % 3));
        const Vec2 to(static_cast<float>(order[k] / 3), static_cast<float>(order[k] % 3));
        const Quad3 target = grid->getOriginalTile(to);
        // Offsets are whole units: the step of 320 x 32 is exact here.
        EXPECT_TRUE(sameQuad(grid->getTile(from), target)) << "tile " << k;
    }
}

TEST_F(Grids, AGridNodeShowsItsSubtreeThroughTheMovedTiles)
{
    open(64, 64);
    gltest::FrameClock clock;
    auto* scene = gx::Scene::create();
    auto* node = gx::NodeGrid::create();
    auto* red = gx::LayerColor::create(gx::Color4B(255, 0, 0, 255), 32, 64);
    auto* blue = gx::LayerColor::create(gx::Color4B(0, 0, 255, 255), 32, 64);
    blue->setPosition(32, 0);
    node->addChild(red);
    node->addChild(blue);
    scene->addChild(node);
    // One point in the middle of each quarter of the window, listed bottom then top for the left
    // column and then for the right. The expected colours follow this order.
    auto* probe = gltest::PixelProbe::create({{16, 16}, {16, 48}, {48, 16}, {48, 48}});
    gx::Director* director = gx::Director::getInstance();
    director->setNotificationNode(probe);
    director->runWithScene(scene);
    gltest::FrameClock::frame(0);
    const gltest::Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};
    EXPECT_EQ(probe->seen, (std::vector<gltest::Rgba>{kRed, kRed, kBlue, kBlue}));
    // Counted before any effect is attached, as the base for what the grid adds to a frame.
    const uint64_t plainBatches = director->getRenderer()->getDrawnBatches();
    const uint64_t plainVertices = director->getRenderer()->getDrawnVertices();

    // Two columns part by half the window's height: red down, blue up.
    auto* split = gx::SplitCols::create(1, 2);
    node->runAction(split);
    gltest::FrameClock::frame(0.25f);  // the effect's first step: t = 0
    EXPECT_EQ(probe->seen, (std::vector<gltest::Rgba>{kRed, kRed, kBlue, kBlue}));
    // At half time each column has moved 64 * 0.5 = 32. Red now covers y from -32 to 32 and blue
    // from 32 to 96, so the upper left and lower right points show the black background.
    gltest::FrameClock::frame(0.5f);
    EXPECT_EQ(probe->seen, (std::vector<gltest::Rgba>{kRed, kBlack, kBlack, kBlue}));
    // The whole picture comes back in one draw of the 2 x 1 mesh.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), plainBatches + 1);
    // Two tiles of two triangles are 12 indices, and those are what is counted, not the 8 vertices
    // stored.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), plainVertices + 12);

    // With the grid off the subtree is drawn straight to the window again, so the columns are back
    // in place although the split had moved them.
    node->runAction(gx::StopGrid::create());
    gltest::FrameClock::frame(0.1f);
    EXPECT_EQ(probe->seen, (std::vector<gltest::Rgba>{kRed, kRed, kBlue, kBlue}));
    // The director outlives this test, so the probe is taken off it before the test ends.
    director->setNotificationNode(nullptr);
}

}  // namespace
