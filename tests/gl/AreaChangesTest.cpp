// Leaving the start area as a player does: a real world (the seed the
// smoke tests start from), its start area built by the game with the hero
// in it, and the game's own stepped loop with every system, drawn and read
// back. The hero walks onto the stairs down and the stairs' transition
// runs: the screen goes black, the level below becomes current and the
// hero stands just off the stairs up, facing away from them; walking onto
// those brings it back beside the stairs it went down, which do not take
// it again until it walks onto them anew. Walking off the area's open
// northern edge scrolls the neighbour in: half way, the screen shows the
// top of the area left below the bottom of the area entered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_directions.h"
#include "base/Kit_files.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/InputComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

constexpr char kStairsSeed[] = "BADGER";
constexpr int kStairsWidth = 420;
constexpr int kStairsHeight = 240;
constexpr FluxType kStairsDown = 2;
constexpr FluxType kTeleporter = 4;
// Steps the loop takes at most for one flight of stairs (at 60 a second):
// the walk onto them, the stairs' second, the fades and the walk off.
constexpr int kFlightSteps = 60 * 12;

// The first shown exit of the current area that leads by the flux, or 0.
uint32_t exitOfFlux(FluxType flux)
{
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        const System::Ent e(eid);
        const bool shown = e.render->empty() || e.render->sprite == nullptr || e.render->sprite->isVisible();
        if (e.exit().full() && e.exit().flux == flux && shown) {
            return eid;
        }
    }
    return 0;
}

// The middle of an entity's box on the ground.
V3f stairsMiddle(uint32_t eid)
{
    const System::Ent e(eid);
    return e.position->pos + V3f(0, 0.5f * static_cast<float>(e.collision->size.y), 0);
}

float groundDistance(const V3f& a, const V3f& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Pixels with a channel above 8 (the window's, bottom row first).
int litPixels(const std::vector<unsigned char>& pixels)
{
    int n = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        n += (pixels[i] > 8 || pixels[i + 1] > 8 || pixels[i + 2] > 8) ? 1 : 0;
    }
    return n;
}

// How far apart two pictures of the window are, bottom row first: the mean
// difference in hue of the rows y0..y1 of a against the rows shift lower in
// b (rows of b beyond the window are left out). Hue is a pixel's share of
// red and of green in its sum, 0 .. 255: the light that follows the hero
// brightens and darkens what it passes without changing its hue.
double rowsApart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int y0, int y1, int shift)
{
    const int first = std::max(y0, -shift);
    const int last = std::min(y1, kStairsHeight - shift);
    if (last <= first) {
        return 255;
    }
    auto hue = [](const unsigned char* p, int channel) {
        return 255.0 * p[channel] / (1.0 + p[0] + p[1] + p[2]);
    };
    double sum = 0;
    for (int y = first; y < last; ++y) {
        const unsigned char* from = &a[static_cast<size_t>(y) * kStairsWidth * 4];
        const unsigned char* to = &b[static_cast<size_t>(y + shift) * kStairsWidth * 4];
        for (int x = 0; x < kStairsWidth; ++x, from += 4, to += 4) {
            sum += std::fabs(hue(from, 0) - hue(to, 0)) + std::fabs(hue(from, 1) - hue(to, 1));
        }
    }
    return sum / (2.0 * kStairsWidth * (last - first));
}

class AreaChanges : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kStairsWidth, kStairsHeight, kStairsSeed);
        tickDrive().isActiveWindow = [] { return true; };
        // The stairs save the game: into a root of the test's own.
        _savedRoot = Kit::getGameRoot();
        Kit::setGameRoot(_root.path() + "/");

        _start = World::getPos();
        Area::createMainHero(10, 9);
        World::createArea();
        _hero = Game::getMyPlayerEid(0);
        ASSERT_NE(_hero, 0u);
        System::Ent hero(_hero);
        World::setValidPlayerPosition(hero);
        Tick::scheduleUpdate(_scene);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
    }
    void TearDown() override
    {
        Kit::setGameRoot(_savedRoot);
        endPlayLoop();
        ArchiveScene::TearDown();
    }

    // Four steps of the loop and one drawn frame.
    static void frame()
    {
        testsupport::fakeNow += Tick::kStep * 4;
        gx::Director::getInstance()->mainLoop();
    }

    // The window's pixels of the next frame, bottom row first.
    static std::vector<unsigned char> nextPixels()
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(kStairsWidth * kStairsHeight * 4));
        gltest::onNextFrame(
            [&pixels] { glReadPixels(0, 0, kStairsWidth, kStairsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); },
            [] { frame(); });
        return pixels;
    }

    // Holds the direction for the hero (none lets go).
    void hold(CompassDir dir) const
    {
        System::Ent hero(_hero);
        hero.input->clearDirection();
        if (dir != kCompassNone) {
            hero.input->setButtonDown(dir, true);
        }
    }

    // Walks the hero into the exit's column, then along it onto the exit,
    // as stairs between pillars are reached, until a transition begins;
    // whether one of the flux did.
    bool walkOnto(uint32_t exit, FluxType flux)
    {
        const V3f target = stairsMiddle(exit);
        for (int n = 0; n < kFlightSteps / 4 && Flux::getType() == kFluxNone; ++n) {
            const V3f at = stairsMiddle(_hero);
            const float dx = target.x - at.x;
            const float dy = target.y - at.y;
            hold(std::fabs(dx) > 1.5f ? (dx > 0 ? kCompassE : kCompassW) : (dy > 0 ? kCompassN : kCompassS));
            frame();
        }
        hold(kCompassNone);
        return Flux::is(flux);
    }

    // Runs the transition begun to its end (between two of its phases none
    // may run for a moment: its type stays until it ends); whether a frame
    // drawn on the way was black all over.
    bool throughTransition()
    {
        bool black = false;
        for (int n = 0; n < kFlightSteps / 4 && Flux::getType() != kFluxNone; ++n) {
            const bool dark = litPixels(nextPixels()) == 0;
            black = black || dark;
        }
        return black;
    }

    testsupport::TempDir _root;
    std::string _savedRoot;
    V3i _start;
    uint32_t _hero = 0;
};

TEST_F(AreaChanges, TheHeroGoesDownTheStairsAndClimbsBackOutBesideThem)
{
    const uint32_t down = exitOfFlux(kStairsDown);
    ASSERT_NE(down, 0u) << "the start area of " << kStairsSeed << " has no stairs down";
    const V3i below = System::Ent(down).exit().area;
    const V3f downAt = System::Ent(down).position->pos;
    ASSERT_NE(below.z, _start.z) << "the stairs lead to another level";

    // Down: the screen goes black and the level below is current.
    ASSERT_TRUE(walkOnto(down, kStairsDown)) << "no stairs transition, the hero stands at "
                                             << System::Ent(_hero).position->pos.x << ' '
                                             << System::Ent(_hero).position->pos.y;
    EXPECT_TRUE(throughTransition()) << "the screen never went black on the way down";
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the stairs down did not end: phase " << Flux::fluxPhase << ", "
                                          << Flux::fluxPhases.size() << " to come";
    ASSERT_EQ(World::getPos(), below);
    EXPECT_EQ(Area::area().pos, below);

    // The hero stands just off the stairs up, facing away from them, and
    // the level is drawn.
    const uint32_t up = exitOfFlux(kFluxUpstairs);
    ASSERT_NE(up, 0u) << "the level below has no stairs up";
    EXPECT_EQ(System::Ent(up).exit().area, _start) << "the stairs up lead back to the start area";
    _hero = Game::getMyPlayerEid(0);
    const float off = groundDistance(stairsMiddle(_hero), stairsMiddle(up));
    EXPECT_GT(off, 8) << "the hero arrived on the stairs up";
    EXPECT_LT(off, 64) << "the hero arrived away from the stairs up";
    int sx = 0;
    int sy = 0;
    Area::getTilePos(System::Ent(up).position->pos, sx, sy);
    EXPECT_EQ(System::Ent(_hero).move->lastDir, stairsArrivalFacing(sx, Area::area().width));
    EXPECT_GT(litPixels(nextPixels()), kStairsWidth * kStairsHeight / 2) << "the level below is not drawn";

    // And back up: the start area again, the hero beside the stairs down.
    ASSERT_TRUE(walkOnto(up, kFluxUpstairs)) << "no transition onto the stairs up";
    EXPECT_TRUE(throughTransition()) << "the screen never went black on the way up";
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the stairs up did not end";
    ASSERT_EQ(World::getPos(), _start);
    _hero = Game::getMyPlayerEid(0);
    const uint32_t again = exitOfFlux(kStairsDown);
    ASSERT_NE(again, 0u);
    EXPECT_EQ(System::Ent(again).position->pos, downAt);
    EXPECT_LT(groundDistance(stairsMiddle(_hero), stairsMiddle(again)), 64)
        << "the hero is not beside the stairs it went down";
    EXPECT_GT(litPixels(nextPixels()), kStairsWidth * kStairsHeight / 2) << "the start area is not drawn";

    // Standing there, the stairs do not take the hero again; walking away
    // and back onto them does.
    for (int n = 0; n < 30; ++n) {
        frame();
    }
    EXPECT_EQ(Flux::getType(), kFluxNone) << "the stairs took the hero as it stood beside them";
    EXPECT_EQ(World::getPos(), _start);
    const V3f before = System::Ent(_hero).position->pos;
    hold(kCompassS);
    for (int n = 0; n < 10; ++n) {
        frame();
    }
    hold(kCompassNone);
    EXPECT_LT(System::Ent(_hero).position->pos.y, before.y) << "the hero cannot walk after the stairs";
    EXPECT_TRUE(walkOnto(again, kStairsDown)) << "the stairs down do not take the hero a second time";
}

// The head-up display lies over the lowest rows of the window, where it
// stays while the world scrolls under it.
constexpr int kHudRows = 40;

TEST_F(AreaChanges, HalfWayThroughTheSlideNorthTheScreenShowsBothAreas)
{
    for (int n = 0; n < 10; ++n) {
        frame();
    }
    const std::vector<unsigned char> before = nextPixels();
    for (int n = 0; n < kFlightSteps / 4 && !Flux::is(kFluxSlide); ++n) {
        hold(kCompassN);
        frame();
    }
    ASSERT_TRUE(Flux::is(kFluxSlide)) << "walking north did not leave the start area: the hero stands at "
                                      << System::Ent(_hero).position->pos.x << ' '
                                      << System::Ent(_hero).position->pos.y;
    const V3i north = Flux::newAreaPos;
    EXPECT_EQ(north, _start + V3i(0, 1, 0));

    // The frame nearest half way.
    std::vector<unsigned char> middle;
    double nearest = 1;
    for (int n = 0; n < kFlightSteps / 4 && Flux::getType() != kFluxNone; ++n) {
        hold(kCompassN);
        const std::vector<unsigned char> pixels = nextPixels();
        if (Flux::is(kFluxSlide) && Flux::fluxDuration > 0) {
            const double progress = 1 - Flux::fluxTimer / Flux::fluxDuration;
            if (std::fabs(progress - 0.5) < nearest) {
                nearest = std::fabs(progress - 0.5);
                middle = pixels;
            }
        }
    }
    hold(kCompassNone);
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the slide did not end";
    ASSERT_EQ(World::getPos(), north);
    ASSERT_FALSE(middle.empty());
    EXPECT_LT(nearest, 0.1) << "no frame near the middle of the slide";
    for (int n = 0; n < 10; ++n) {
        frame();
    }
    const std::vector<unsigned char> after = nextPixels();

    // Half way the area left has moved down by some rows and the area
    // entered shows above it: the world rows of the middle picture match
    // the area left that many rows higher up, and the area entered that
    // many rows less a screen lower down. The best such shift leaves both
    // areas a good part of the screen, and matches far better than either
    // picture alone.
    int bestShift = 0;
    double best = 255;
    for (int shift = 0; shift <= kStairsHeight - kHudRows; ++shift) {
        const int seam = kStairsHeight - shift;  // below it the area left
        const double oldPart = rowsApart(middle, before, kHudRows, seam, shift);
        const double newPart = rowsApart(middle, after, seam, kStairsHeight, shift - kStairsHeight);
        const double apart =
            (oldPart * (seam - kHudRows) + newPart * (kStairsHeight - seam)) / (kStairsHeight - kHudRows);
        if (apart < best) {
            best = apart;
            bestShift = shift;
        }
    }
    const double asBefore = rowsApart(middle, before, kHudRows, kStairsHeight, 0);
    const double asAfter = rowsApart(middle, after, kHudRows, kStairsHeight, 0);
    EXPECT_GT(bestShift, (kStairsHeight - kHudRows) / 4) << "the area entered barely shows half way";
    EXPECT_LT(bestShift, (kStairsHeight - kHudRows) * 3 / 4) << "the area left barely shows half way";
    EXPECT_LT(best, 0.5 * std::min(asBefore, asAfter))
        << "half way matches two areas by " << best << " at a shift of " << bestShift << ", the area left alone by "
        << asBefore << ", the area entered alone by " << asAfter;
}

// A dungeon's entrance holds no way to the room before its boss until the
// player has been there; then a teleporter takes the hero there.
TEST_F(AreaChanges, ADungeonEntranceTeleportsToTheRoomBeforeTheBossOnceItIsVisited)
{
    const int level = 1;
    const V3i entrance = World::findFlag(level, kFlagEntrance);
    const V3i beforeBoss = World::findBeforeBoss(level);
    ASSERT_TRUE(entrance.isValid() && beforeBoss.isValid()) << "dungeon " << level << " of " << kStairsSeed;

    auto enter = [this](const V3i& pos) {
        Area::area().deleteEntities();
        ASSERT_TRUE(World::setPos(pos));
        World::createArea();
        _hero = Game::getMyPlayerEid(0);
        System::Ent hero(_hero);
        World::setValidPlayerPosition(hero);
        frame();
    };
    enter(entrance);
    EXPECT_EQ(exitOfFlux(kTeleporter), 0u) << "a teleporter before the room was seen";

    GameScene::addMapPos(beforeBoss, true);
    enter(entrance);
    const uint32_t teleporter = exitOfFlux(kTeleporter);
    ASSERT_NE(teleporter, 0u) << "no teleporter once the room before the boss was seen";
    EXPECT_EQ(System::Ent(teleporter).exit().area, beforeBoss);
    EXPECT_NE(Entity::getComponent(LightComponent::cid, teleporter), nullptr) << "the teleporter has no light";

    ASSERT_TRUE(walkOnto(teleporter, kTeleporter)) << "the teleporter does not take the hero, who stands at "
                                                   << System::Ent(_hero).position->pos.x << ' '
                                                   << System::Ent(_hero).position->pos.y;
    throughTransition();
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the teleport did not end";
    EXPECT_EQ(World::getPos(), beforeBoss);
}

}  // namespace
