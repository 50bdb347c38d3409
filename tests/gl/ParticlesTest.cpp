// The particle node on Mesa: how many motes a box makes, the one draw call
// and its pixels, a node that leaves and re-enters the scene, and the motion
// of each kind stepped by fixed times.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GLCallLog.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Kit_random.h"
#include "fx/Anims.h"
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"
#include "support/AllocationCounter.h"
#include "support/HandClock.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

using gltest::Rgba;

const gx::Color3B kRed(255, 0, 0);
const gx::Color3B kGreen(0, 255, 0);

class ParticlesGL : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // The tile size and the camera flag are global and outlive the fixture, so they are saved
        // here and put back in TearDown.
        _savedBlock = Area::blockSize;
        _savedFlag = Kit::getCameraFlag();
        Area::blockSize = V3f(16, 16, 16);
        Kit::setCameraFlag(1);  // the window's own camera draws the test scene
        // Both random sources get a fixed seed, so the motes' random places and choices repeat
        // from run to run.
        seedDrands(7);
        Kit::seedDeterministicRand(7);
        testsupport::fakeNow = 0.5;
        gx::Director::setClock(&testsupport::fakeDirectorClock);
    }
    void TearDown() override
    {
        gx::Director::setClock(nullptr);
        Area::blockSize = _savedBlock;
        Kit::setCameraFlag(_savedFlag);
        GLStateFixture::TearDown();
    }

    // A node not yet in any scene: the caller adds it.
    static Particles* make(int kind, float w, float h, float density, float speed = 0)
    {
        return Particles::create(kind, w, h, gx::Vec2(0, 1), speed, density, 1, 1, 255, 255, 255, kRed, kRed, kRed,
                                 nullptr);
    }

    // The running scene, made on first use.
    gx::Scene* scene()
    {
        // Tests that draw call this before frame(), so that the empty frame they measure against
        // already has a running scene.
        gx::Director* director = gx::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(gx::Scene::create());
            testsupport::fakeNow += 0.05;
            director->mainLoop();  // the scene becomes the running one
        }
        return director->getRunningScene();
    }

    // One frame: the pixels asked for and the renderer's draws and vertices.
    struct Frame {
        std::vector<Rgba> pixels;
        uint64_t draws = 0;
        uint64_t vertices = 0;
    };
    static Frame frame(const std::vector<std::array<int, 2>>& at)
    {
        Frame f;
        gx::Director* director = gx::Director::getInstance();
        // Pixels and counters are read inside the callback, so they belong to the same frame. The
        // pixels come in the order of the places asked for, and tests match them by index.
        auto* listener = director->getEventDispatcher()->addCustomEventListener(
            gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
                for (const auto& p : at) {
                    f.pixels.push_back(gltest::pixelAt(p[0], p[1]));
                }
                f.draws = director->getRenderer()->getDrawnBatches();
                f.vertices = director->getRenderer()->getDrawnVertices();
            });
        testsupport::fakeNow += 0.05;
        director->mainLoop();
        // The callback holds references to locals of this function and must not outlive the call.
        director->getEventDispatcher()->removeEventListener(listener);
        return f;
    }

private:
    V3f _savedBlock;
    uint16_t _savedFlag = 1;
};

TEST_F(ParticlesGL, TheBoxTilesAndDensityGiveTheMoteCount)
{
    struct Case {
        int kind;
        float w, h, tile, density;
        int motes;
    };
    // Motes per axis are box / tile * density, and the two axes multiply: 64 x 32 with tile 16
    // gives 4 * 2 = 8; 64 x 64 at density 0.5 gives 2 * 2 = 4. The floor of two applies only when
    // the density asks for something.
    const Case cases[] = {
        {1, 16, 16, 16, 1, 2},       // one asked for, never fewer than two
        {1, 64, 32, 16, 1, 8},       // per tile along each axis
        {1, 64, 64, 16, 0.5f, 4},    // density counts on both axes
        {1, 64, 64, 16, 0, 0},       // none asked for: none at all
        {1, 1, 1, 16, 1, 2},         // the box is raised to 2 x 2
        {1, 16, 16, 0, 1, 256},      // no tile size: one unit per tile
        {1, 9999, 9999, 1, 1, 4096}, // never more than 4096
        {5, 16, 16, 16, 30, 30},     // a starfield takes the density itself
        {5, 500, 500, 16, 30, 30},
    };
    for (const Case& c : cases) {
        Area::blockSize = V3f(c.tile, c.tile, 16);
        Particles* node = make(c.kind, c.w, c.h, c.density);
        // The node is in no scene, so the test makes the motes itself; a node added to the running
        // scene gets them without this call.
        node->createMotes();
        EXPECT_EQ(static_cast<int>(node->getMotes().size()), c.motes)
            << "kind " << c.kind << " box " << c.w << "x" << c.h << " tile " << c.tile << " density " << c.density;
        // Six vertices a mote, for two triangles without shared corners.
        EXPECT_GE(node->getCapacity(), 6 * c.motes);
    }
}

TEST_F(ParticlesGL, TheVertexBufferOnlyGrowsAndAtLeastDoubles)
{
    // Density 0 makes no motes, so the buffer still has its first size when the steps begin.
    Particles* node = make(1, 64, 64, 0);
    const int first = node->getCapacity();
    ASSERT_EQ(first, 16);
    // (vertices asked for, capacity after)
    const std::pair<int, int> steps[] = {{10, 16}, {20, 36}, {40, 76}, {200, 276}, {50, 276}};
    for (const auto& step : steps) {
        node->ensureCapacity(step.first);
        EXPECT_EQ(node->getCapacity(), step.second) << "asked for " << step.first;
        EXPECT_EQ(node->getUploadBytes(), static_cast<size_t>(step.second) * 20) << "the whole buffer goes up";
    }
    // Runs over the full capacity, not just the vertices in use, so the part added by growing has
    // to be zeroed as well.
    for (int i = 0; i < node->getCapacity(); ++i) {
        EXPECT_EQ(node->getVertices()[i].u, 0);
        EXPECT_EQ(node->getVertices()[i].v, 0);
    }
}

TEST_F(ParticlesGL, OneNodeIsOneDrawOfItsMotesAtTheirPlaces)
{
    scene();
    // The baseline: later checks count only what the particle nodes add to this frame's draws and
    // vertices.
    const Frame empty = frame({});
    // The speed is left at 0, so the places read below still hold when the frame is drawn.
    Particles* node = make(5, 64, 48, 12);
    node->setPosition(32, 8);  // the box spans the window's columns, rows 8..56
    scene()->addChild(node);
    ASSERT_EQ(node->getMotes().size(), 12u);
    // Large squares, so a pixel in the middle of each is surely covered.
    for (Particles::Mote& mote : node->getMotes()) {
        mote.width = 6;
        mote.height = 6;
        // A mote's position is the lower left corner of its square. At most 26 across and 42 up, a
        // square of 6 ends at the box's edge, 32 or 48.
        mote.position.x = std::fmin(mote.position.x, 32 - 6);
        mote.position.y = std::fmin(mote.position.y, 48 - 6);
        mote.opacity = 255;
        mote.color = kRed;  // dim motes are drawn darker
    }
    std::vector<std::array<int, 2>> at;
    for (const Particles::Mote& mote : node->getMotes()) {
        // Node position plus half the square's side turns a mote's place into a window pixel: (26,
        // 42) becomes (61, 53). Overlapping motes do no harm, as all are the same opaque red.
        at.push_back({static_cast<int>(mote.position.x + 32 + 3), static_cast<int>(mote.position.y + 8 + 3)});
    }
    at.push_back({2, 2});  // below the box: no mote ever
    gltest::GLCallLog log;
    const Frame f = frame(at);
    int whole = 0;
    for (const gltest::GLCall& upload : log.vertexUploads()) {
        // Other vertex uploads may be in the log, so the node's own is known by its size: the full
        // capacity at 20 bytes a vertex.
        whole += upload.count == node->getCapacity() * 20 ? 1 : 0;
    }
    EXPECT_EQ(whole, 1) << "the whole buffer goes up once a draw";
    // Stops one short of the end, since the last pixel is the background one.
    for (size_t i = 0; i + 1 < at.size(); ++i) {
        EXPECT_EQ(f.pixels[i], (Rgba{255, 0, 0, 255})) << "mote " << i;
    }
    EXPECT_EQ(f.pixels.back()[0], 0) << "the background shows where no mote is";
    EXPECT_EQ(f.draws, empty.draws + 1);
    EXPECT_EQ(f.vertices, empty.vertices + 6 * 12);
    EXPECT_EQ(node->getUploadBytes(), static_cast<size_t>(node->getCapacity()) * 20);

    // A second node adds exactly one more draw.
    Particles* other = make(5, 64, 48, 5);
    other->setColors(kGreen);
    scene()->addChild(other);
    const Frame two = frame({});
    // The nodes are not merged into one batch: two draws, and 6 * (12 + 5) = 102 vertices.
    EXPECT_EQ(two.draws, empty.draws + 2);
    EXPECT_EQ(two.vertices, empty.vertices + 6 * 17);
}

TEST_F(ParticlesGL, ANodeThatLeavesAndComesBackKeepsItsMotes)
{
    scene();
    Particles* node = make(1, 64, 64, 1, 0.5f);
    // Once a frame has run, the parent may be the only holder, and removing the node would then
    // destroy it. The release at the end pairs with this.
    node->retain();
    scene()->addChild(node);
    // Entering the running scene made the motes: 4 tiles by 4 at density 1.
    ASSERT_EQ(node->getMotes().size(), 16u);
    frame({});
    node->removeFromParentAndCleanup(false);
    scene()->addChild(node);
    EXPECT_EQ(node->getMotes().size(), 16u) << "re-entry makes up the shortfall only";
    // Still stepped and drawn after coming back.
    const gx::Vec2 before = node->getMotes()[0].position;
    const Frame f = frame({});
    EXPECT_NE(node->getMotes()[0].position, before);
    EXPECT_EQ(node->getVertexCount(), 6 * 16);
    EXPECT_GE(f.draws, 1u);
    node->release();
}

TEST_F(ParticlesGL, AMoteLeavingAnEdgeWrapsAndIsDrawnOnceMoreWhereItWas)
{
    Particles* node = make(1, 64, 64, 1, 1);
    node->createMotes();
    Particles::Mote& mote = node->getMotes()[0];
    // The box is [-32, 32] x [0, 64]; 0.01 s at speed 1 moves one unit.
    mote.position = gx::Vec2(31.5f, 20);
    mote.direction = gx::Vec2(1, 0);
    // The quad is written before the wrap: 31.5 moves to 32.5, which is drawn, and then 64, the
    // box's width, is taken off to leave -31.5. The height is only checked to lie in the box,
    // since a wrap may change it.
    node->update(0.01f);
    EXPECT_FLOAT_EQ(node->getVertices()[0].x, 32.5f) << "drawn at its old place this frame";
    EXPECT_FLOAT_EQ(node->getVertices()[0].y, 20);
    EXPECT_FLOAT_EQ(mote.position.x, 32.5f - 64) << "back in at the left edge";
    EXPECT_GE(mote.position.y, 0);
    EXPECT_LE(mote.position.y, 64);
    EXPECT_NEAR(mote.direction.length(), 1, 1e-4) << "a wrap nudges the direction and keeps it a unit";

    // Leaving through the bottom comes back in at the top, anywhere across.
    Particles::Mote& low = node->getMotes()[1];
    low.position = gx::Vec2(0, 0.5f);
    low.direction = gx::Vec2(0, -1);
    node->update(0.01f);
    // 0.5 less one unit is -0.5, and the box's height of 64 is added.
    EXPECT_FLOAT_EQ(low.position.y, 63.5f);
    EXPECT_GE(low.position.x, -32);
    EXPECT_LE(low.position.x, 32);
}

TEST_F(ParticlesGL, UpdateZeroMovesNothingWrapsStraysAndWritesEveryQuad)
{
    // Box 32 at tile 16 and density 2 gives 4 motes an axis, 16 in all.
    Particles* node = make(3, 32, 32, 2, 1);
    node->createMotes();
    const size_t n = node->getMotes().size();
    ASSERT_EQ(n, 16u);
    node->getMotes()[0].position = gx::Vec2(100, 5);  // outside the box
    const gx::Vec2 inside = node->getMotes()[1].position;
    node->update(0);
    EXPECT_EQ(node->getVertexCount(), static_cast<int>(6 * n));
    EXPECT_EQ(node->getVertexCount() * sizeof(Particles::Vertex), 20 * 6 * n);
    EXPECT_EQ(node->getMotes()[1].position, inside);
    // The wrap takes off one box width and does not clamp: 100 becomes 68, still outside a box 32
    // wide.
    EXPECT_FLOAT_EQ(node->getMotes()[0].position.x, 100 - 32);
    // Every quad is two triangles over the mote's rectangle.
    const Particles::Vertex* v = node->getVertices() + 6;
    const Particles::Mote& m = node->getMotes()[1];
    EXPECT_FLOAT_EQ(v[0].x, m.position.x);
    EXPECT_FLOAT_EQ(v[2].x, m.position.x + m.width);
    EXPECT_FLOAT_EQ(v[5].y, m.position.y + m.height);
    EXPECT_EQ(v[0].u + v[0].v + v[5].u + v[5].v, 0);
}

TEST_F(ParticlesGL, WanderingMotesFadeInAndOut)
{
    Particles* node = make(0, 64, 64, 1, 0);
    node->setOpacities(0, 128, 200);
    node->createMotes();
    Particles::Mote& mote = node->getMotes()[0];
    const float in = mote.params[1];
    const float out = mote.params[2];
    EXPECT_NEAR(in, 0.5f, 0.051f);
    EXPECT_NEAR(out, 0.6f, 0.051f);
    // params[0] is the mote's time in its cycle, params[1] the length of the fade in and params[2]
    // that of the fade out. Starting from 0 makes t below follow the mote's own time.
    mote.params[0] = 0;
    const float dt = 0.01f;
    int peak = 0;
    float peakAt = 0;
    float t = 0;
    // Stops before a step would pass the end of the cycle, so the last opacity read is from the
    // end of the fade out and not from the next cycle.
    for (; t + dt <= in + out; t += dt) {
        node->update(dt);
        if (mote.opacity > peak) {
            peak = mote.opacity;
            // The update has already moved the mote on by dt, so the time of this opacity is t +
            // dt.
            peakAt = t + dt;
        }
    }
    // Steps of 0.01 s can fall on either side of the top, so a little under the full 200 is
    // accepted.
    EXPECT_GE(peak, 195);
    EXPECT_NEAR(peakAt, in, 0.02f);
    EXPECT_LE(mote.opacity, 10) << "faded out again by the end of the cycle";
    // A few more steps cross the end; the loop leaves as soon as the cycle time has dropped back
    // near 0.
    for (int i = 0; i < 5 && mote.params[0] > 0.05f; ++i) {
        node->update(dt);
    }
    EXPECT_LT(mote.params[0], 0.05f) << "the cycle restarts";
}

TEST_F(ParticlesGL, SmokeTakesItsOpacityFromItsPlaceAndTheNodesFade)
{
    Particles* node = make(1, 64, 64, 1, 1);
    node->setOpacities(200);
    node->createMotes();
    node->setOpacity(128);  // alphaFactor 128 / 255, a hair over a half
    Particles::Mote& mote = node->getMotes()[0];
    mote.type = 0;
    mote.position = gx::Vec2(0, 20);
    mote.direction = gx::Vec2(0, 1);
    node->update(0.01f);
    // 200 * 128 / 255 is 100.4, stored as 100. The draw applies the same factor to the stored
    // value: 50.2, written as 50.
    EXPECT_EQ(mote.opacity, 100) << "the stored opacity carries the node's fade";
    node->update(0.01f);
    EXPECT_EQ(node->getVertices()[0].color.a, 50) << "and the draw fades it once more";
    // On this node setOpacity sets the fade factor, so getOpacity still gives 255 after a call
    // with 128.
    EXPECT_EQ(node->getOpacity(), 255) << "the node's own opacity is left alone";
}

TEST_F(ParticlesGL, SteadyStepsAllocateNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    std::vector<Particles*> nodes;
    for (int kind = 0; kind <= 5; ++kind) {
        // A starfield takes its density as the mote count, hence 500 where the other kinds get 2
        // per tile.
        nodes.push_back(make(kind, 256, 256, kind == 5 ? 500 : 2, 2));
        nodes.back()->createMotes();
        // Makes and fills the buffers before the counter below is started, so only the steady
        // steps are counted.
        nodes.back()->update(0);
    }
    const testsupport::AllocationCount count;
    for (int frame = 0; frame < 120; ++frame) {  // two seconds: wraps, fades and splashes
        for (Particles* node : nodes) {
            node->update(1.0f / 60);
        }
    }
    EXPECT_EQ(count.allocations(), 0u);
}

class RainSplash : public ParticlesGL {
protected:
    void SetUp() override
    {
        ParticlesGL::SetUp();
        _savedPos = World::getPos();
        // getPos gives a reference, so this moves the world itself. Its height of 5 is the layer
        // allocated below and the one dropOver sets its tile in.
        World::getPos() = V3i(0, 0, 5);
        Blocks::alloc(5, 1, 1, 8, 8);
    }
    void TearDown() override
    {
        World::getPos() = _savedPos;
        ParticlesGL::TearDown();
    }

    // A drop of a fresh rain box over tile column 1, row 0, falling out of
    // the bottom of its layer in one step of 0.01 s.
    Particles::Mote& dropOver(Particles*& node, TileType tile)
    {
        // The tile has to be in place before the update, which is when the drop lands and its
        // splash is chosen.
        Blocks::set(V3i(0, 0, 5), 1, 0, tile);
        node = Particles::create(4, 64, 64, gx::Vec2(0, -1), 1, 1, 1, 1, 200, 200, 200, kRed, kRed, kRed, nullptr);
        node->setPosition(32, 0);  // box [-32, 32]: x = -8 lies over column 1
        node->createMotes();
        Particles::Mote& mote = node->getMotes()[0];
        // The lower edge of the first mote's layer: with 16 motes it would be 57.6 / 15 = 3.84.
        // The drop starts half a unit above it and falls one unit, so a single step takes it
        // through.
        const float bottom = 64 * 0.9f / static_cast<float>(node->getMotes().size() - 1);
        mote.position = gx::Vec2(-8, bottom + 0.5f);
        mote.direction = gx::Vec2(0, -1);
        node->update(0.01f);
        return mote;
    }

private:
    V3i _savedPos;
};

// splashState tells how the drop ended: 2 over the sky, 3 on water, 4 flat or 5 hopping on open
// ground, 1 on anything else, and 0 when the splash is over.
TEST_F(RainSplash, ADropSplashesByTheTileItLandsOn)
{
    Particles* node = nullptr;
    {
        Particles::Mote& sky = dropOver(node, 20);
        ASSERT_EQ(sky.splashState, 2) << "over the sky it falls on";
        const float y0 = sky.params[1];
        float lastY = y0;
        int lastAlpha = 255;
        // 30 steps are 0.30 s, a fall of 30 units at 100 a second. The six steps after them reach
        // 0.36 s, just past the end at 0.355 s.
        for (int i = 0; i < 30; ++i) {
            node->update(0.01f);
            EXPECT_LT(node->getVertices()[0].y, lastY);
            EXPECT_LE(node->getVertices()[0].color.a, lastAlpha);
            lastY = node->getVertices()[0].y;
            lastAlpha = node->getVertices()[0].color.a;
        }
        EXPECT_NEAR(y0 - lastY, 100 * 0.30f, 1.0f) << "falling at its own speed while it fades";
        for (int i = 0; i < 6; ++i) {
            node->update(0.01f);
        }
        EXPECT_EQ(sky.splashState, 0) << "done after 0.355 s";
    }
    {
        // Taking the effects empties the list, so the ripple counted below can only come from this
        // landing.
        Anims::takeEffects();
        Particles::Mote& water = dropOver(node, 10);
        ASSERT_EQ(water.splashState, 3);
        // Where it lands, the water ripples.
        const float p = static_cast<float>(Kit::pixel());
        // params[0] and params[1] hold where the splash began, relative to the node. Adding the
        // node's position and dividing by the pixel scale gives the effect's coordinates; the
        // comparison is exact, so the order of the arithmetic matters.
        const V3f landing((node->getPositionX() + water.params[0]) / p, (node->getPositionY() + water.params[1]) / p, 0);
        int ripples = 0;
        for (const Anims::Effect& e : Anims::takeEffects()) {
            ripples += std::string(e.kind) == "ripple" && e.pos == landing && e.count == 0 ? 1 : 0;
        }
        EXPECT_EQ(ripples, 1);
        EXPECT_FLOAT_EQ(water.params[3], water.params[1] - 8) << "it sinks eight units";
        // One step of the splash's full length takes the drop straight to its lowest point,
        // params[3].
        node->update(0.355f);
        EXPECT_FLOAT_EQ(node->getVertices()[0].y, water.params[3]);
        EXPECT_FLOAT_EQ(node->getVertices()[1].x - node->getVertices()[0].x, 1) << "a single unit wide";
    }
    {
        int flat = 0;
        int hops = 0;
        // Flat or hop is a random choice, so twelve fresh drops are tried and each outcome must
        // turn up. The fixed seed from SetUp keeps the result the same every run.
        for (int i = 0; i < 12; ++i) {
            const Particles::Mote& ground = dropOver(node, 0);
            flat += ground.splashState == 4 ? 1 : 0;
            hops += ground.splashState == 5 ? 1 : 0;
        }
        EXPECT_EQ(flat + hops, 12) << "open ground splashes flat or hops";
        EXPECT_GT(flat, 0);
        EXPECT_GT(hops, 0);
    }
    {
        Particles::Mote& wall = dropOver(node, 3);
        EXPECT_EQ(wall.splashState, 1) << "anything else: it fades where it hit";
    }
}

}  // namespace
