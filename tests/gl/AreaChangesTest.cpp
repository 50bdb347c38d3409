// Leaving the start area as a player does: a real world (the seed the
// smoke tests start from), its start area built by the game with the hero
// in it, and the game's own stepped loop with every system, drawn and read
// back. The hero walks onto the stairs down and the stairs' transition
// runs: the screen goes black, the level below becomes current and the
// hero stands just off the stairs up, facing away from them; walking onto
// those brings it back beside the stairs it went down, which do not take
// it again until it walks onto them anew. Walking off the area's open
// northern edge scrolls the neighbour in: half way, the screen shows the
// top of the area left below the bottom of the area entered. Elsewhere in
// the same world the hero meets what the world made there: a wall and an
// open door in dungeon 1's first room, a bridge over the overworld's water,
// the carved mouth of a dungeon entered underground, and the lift at the far
// end of its underground way down into the dungeon.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/Kit_directions.h"
#include "base/Kit_files.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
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
#include "look/Kit_display.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

constexpr char kStairsSeed[] = "BADGER";
constexpr int kStairsWidth = 420;
constexpr int kStairsHeight = 240;
constexpr FluxType kStairsDown = 2;
constexpr FluxType kTeleporter = 4;
constexpr FluxType kLiftDown = 9;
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
        ArchiveScene::TearDown();
    }

    // The window's pixels of the next frame, bottom row first.
    static std::vector<unsigned char> nextPixels()
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(kStairsWidth * kStairsHeight * 4));
        gltest::onNextFrame(
            [&pixels] { glReadPixels(0, 0, kStairsWidth, kStairsHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); },
            [] { drawFrame(); });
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
            drawFrame();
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

    // The tile the hero stands on.
    V3i heroTile() const
    {
        int x = -1;
        int y = -1;
        Area::getTilePos(System::Ent(_hero).position->pos, x, y);
        return V3i(x, y, 0);
    }

    // Builds the area and puts the hero where the game puts it on arrival,
    // its speed and what stops it set by its gear as the opening sets them.
    void enterArea(const V3i& pos)
    {
        Area::area().deleteEntities();
        ASSERT_TRUE(World::setPos(pos));
        World::createArea();
        _hero = Game::getMyPlayerEid(0);
        System::Ent hero(_hero);
        World::setValidPlayerPosition(hero);
        GameScene::setHeroStates();
        drawFrame();
    }

    // The window's pixel (bottom row first) over a world point.
    static const unsigned char* pixelOver(const std::vector<unsigned char>& pixels, float wx, float wy)
    {
        const gx::Vec2 layer = GameScene::getMainLayer()->getPosition();
        const int x = static_cast<int>(wx * static_cast<float>(Kit::pixel()) + layer.x);
        const int y = static_cast<int>(wy * static_cast<float>(Kit::pixel()) + layer.y);
        if (x < 0 || y < 0 || x >= kStairsWidth || y >= kStairsHeight) {
            return nullptr;
        }
        return &pixels[(static_cast<size_t>(y) * kStairsWidth + static_cast<size_t>(x)) * 4];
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
        drawFrame();
    }
    EXPECT_EQ(Flux::getType(), kFluxNone) << "the stairs took the hero as it stood beside them";
    EXPECT_EQ(World::getPos(), _start);
    const V3f before = System::Ent(_hero).position->pos;
    hold(kCompassS);
    for (int n = 0; n < 10; ++n) {
        drawFrame();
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
        drawFrame();
    }
    const std::vector<unsigned char> before = nextPixels();
    for (int n = 0; n < kFlightSteps / 4 && !Flux::is(kFluxSlide); ++n) {
        hold(kCompassN);
        drawFrame();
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
        drawFrame();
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
        drawFrame();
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

// The way down to a dungeon of style '2', which is entered underground, as
// the world makes it: the overworld area that leads there shows the carved
// mouth with its rock, walled in by five blockers, and walking into the
// mouth takes the hero down to the underground entrance.
TEST_F(AreaChanges, AStyleTwoDungeonsWayDownShowsItsCarvedMouthAndTakesTheHeroUnderground)
{
    V3i at = V3i::INVALID;
    V3i dest;
    for (const AreaMap::Entry& entry : worldstate::world.areas) {
        const Area& a = entry.second;
        if (a.pos.z != 0 || (a.flags & kFlagEntrance) == 0 || a.hiddenStairs == V3i(0, 0, 0)) {
            continue;
        }
        const int level = Constants::getLevelZ(a.exitDest.z);
        if (World::getStyleChar(level) == '2' &&
            (World::getDungeon(level).getFlags() & kDungeonEntranceUnderground) != 0) {
            at = a.pos;
            dest = a.exitDest;
        }
    }
    ASSERT_TRUE(at.isValid()) << kStairsSeed << " has no way down to a dungeon of style '2'";
    ASSERT_LT(dest.z, 0) << "the dungeon is entered underground";

    Area::area().deleteEntities();
    ASSERT_TRUE(World::setPos(at));
    World::createArea();
    _hero = Game::getMyPlayerEid(0);
    System::Ent hero(_hero);
    World::setValidPlayerPosition(hero);
    drawFrame();

    uint32_t mouth = 0;
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        if (System::Ent(eid).exit().area == dest) {
            mouth = eid;
        }
    }
    ASSERT_NE(mouth, 0u) << "no way down in area " << at.x << "," << at.y;
    const auto* shown = System::Ent(mouth).render->sprite;
    gx::SpriteFrame* carved = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("02Entrance.png");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(carved, nullptr) << "the archive lacks the carved mouth";
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->getTexture(), carved->getTexture());
    EXPECT_EQ(shown->getTextureRect().origin, carved->getRect().origin) << "the mouth is not the carved one";

    // Its blockers: plain collision boxes within two tiles of the mouth.
    const V3f& m = System::Ent(mouth).position->pos;
    int blockers = 0;
    for (uint32_t eid : Area::area().entities) {
        const System::Ent e(eid);
        if (e.collision->full() && e.collision->category == CollisionComponent::kStatic && e.render->empty() &&
            e.position->full() && std::fabs(e.position->pos.x - m.x) <= 2 * Area::blockSize.x &&
            std::fabs(e.position->pos.y - m.y) <= 2 * Area::blockSize.y) {
            ++blockers;
        }
    }
    EXPECT_EQ(blockers, 5);

    ASSERT_TRUE(walkOnto(mouth, System::Ent(mouth).exit().flux))
        << "the mouth does not take the hero, who stands at " << System::Ent(_hero).position->pos.x << ' '
        << System::Ent(_hero).position->pos.y;
    throughTransition();
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the way down did not end";
    EXPECT_EQ(World::getPos(), dest);
}

// The far end of a dungeon's underground way: the top area of the level
// under the overworld's mouth holds the entrance into the dungeon itself,
// and stepping onto it takes the lift down to the dungeon's first room.
// (Its entrance was looked up as a dungeon's way up, under the cave's own
// style, which has none: nothing was made, and the dungeon could not be
// reached.)
TEST_F(AreaChanges, AnUndergroundWaysFarEndTakesTheLiftDownIntoItsDungeon)
{
    int level = 0;
    for (int n = 1; n <= 10 && level == 0; ++n) {
        if ((World::getDungeon(n).getFlags() & kDungeonEntranceUnderground) != 0) {
            level = n;
        }
    }
    ASSERT_NE(level, 0) << kStairsSeed << " has no dungeon entered underground";
    const int z = -(level + 7);
    ASSERT_TRUE(World::hasMaze(z)) << "no underground way for dungeon " << level;
    const V3i farEnd(0, World::getMaze(z).getSizeY() - 1, z);
    const V3i room = World::getStartPos(level);
    enterArea(farEnd);

    uint32_t down = 0;
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        if (System::Ent(eid).exit().area == room) {
            down = eid;
        }
    }
    ASSERT_NE(down, 0u) << "no way into dungeon " << level << " at " << farEnd.x << "," << farEnd.y << "," << z;
    EXPECT_EQ(System::Ent(down).exit().flux, kLiftDown);
    // Set down on it, as the area's arrival puts a hero, it is not walked
    // onto: the hero starts three rows south of it, as it comes in.
    System::Ent hero(_hero);
    hero.position->pos = hero.position->lastPos =
        System::Ent(down).position->pos - V3f(0, 3 * Area::blockSize.y, 0);
    drawFrame();
    ASSERT_EQ(Flux::getType(), kFluxNone);
    // A lift starts under a hero who has come to stand on it.
    walkOnto(down, kLiftDown);
    for (int n = 0; n < 60 && Flux::getType() == kFluxNone; ++n) {
        drawFrame();
    }
    ASSERT_TRUE(Flux::is(kLiftDown)) << "the entrance does not take the hero, who stands at "
                                     << System::Ent(_hero).position->pos.x << ' ' << System::Ent(_hero).position->pos.y;
    throughTransition();
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the lift down did not end";
    EXPECT_EQ(World::getPos(), room);
}

// The first room of dungeon 1 as a player meets it: walking straight at a
// wall, the hero stops with its box against the wall's face and stays there
// while the direction is held; walking at an open door, the door lets it
// through into the room beyond.
TEST_F(AreaChanges, InDungeonOneTheHeroStopsAtAWallsFaceAndPassesAnOpenDoor)
{
    const V3i room = World::getStartPos(1);
    enterArea(room);
    const Area& area = Area::area();
    const float bw = Area::blockSize.x;

    // A straight run of four open tiles, east or west, ending at a wall; the
    // hero set down at its start.
    V3i from = V3i::INVALID;
    int step = 0;
    int wallX = -1;
    for (int y = 1; y + 1 < area.height && !from.isValid(); ++y) {
        for (int x = 1; x + 1 < area.width && !from.isValid(); ++x) {
            for (const int d : {1, -1}) {
                bool open = true;
                for (int k = 0; k < 4; ++k) {
                    open = open && Blocks::is(area.pos, x + k * d, y, kTileEmpty) &&
                           Blocks::is(area.pos, x + k * d, y + 1, kTileEmpty) &&
                           Blocks::is(area.pos, x + k * d, y - 1, kTileEmpty);
                }
                if (open && Blocks::is(area.pos, x + 4 * d, y, kTileWall) && !from.isValid()) {
                    from = V3i(x, y, 0);
                    step = d;
                    wallX = x + 4 * d;
                }
            }
        }
    }
    ASSERT_TRUE(from.isValid()) << "no run of floor up to a wall in room " << room.x << "," << room.y << "," << room.z;
    {
        System::Ent hero(_hero);
        hero.position->pos = V3f((static_cast<float>(from.x) + 0.5f) * bw, static_cast<float>(from.y) * Area::blockSize.y, 0);
        hero.position->lastPos = hero.position->pos;
        drawFrame();
        ASSERT_EQ(heroTile(), from);
    }
    const CompassDir toWall = step > 0 ? kCompassE : kCompassW;
    for (int n = 0; n < 3 * 15; ++n) {  // three seconds
        hold(toWall);
        drawFrame();
    }
    const float stopped = System::Ent(_hero).position->pos.x;
    for (int n = 0; n < 15; ++n) {
        hold(toWall);
        drawFrame();
        EXPECT_EQ(heroTile().y, from.y);
    }
    hold(kCompassNone);
    const System::Ent hero(_hero);
    EXPECT_EQ(hero.position->pos.x, stopped) << "the hero still moves against the wall";
    const float face = step > 0 ? static_cast<float>(wallX) * bw : static_cast<float>(wallX + 1) * bw;
    const float front = hero.position->pos.x + static_cast<float>(step) * 0.5f * hero.collision->size.x;
    EXPECT_NEAR(front, face, 1.0f) << "the hero stopped short of the wall or inside it";

    // An open door, and the room it leads to.
    uint32_t door = 0;
    for (uint32_t eid : area.entities) {
        const DoorComponent* d = static_cast<const DoorComponent*>(Entity::getComponent(DoorComponent::cid, eid));
        if (d != nullptr && !d->locked && (d->dir == kCompassE || d->dir == kCompassW || d->dir == kCompassN ||
                                           d->dir == kCompassS)) {
            door = eid;
        }
    }
    ASSERT_NE(door, 0u) << "the first room has no unlocked door";
    const CompassDir side = Entity::get<DoorComponent>(door).dir;
    const V3i beyond = room + V3i(side == kCompassE ? 1 : side == kCompassW ? -1 : 0,
                                  side == kCompassN ? 1 : side == kCompassS ? -1 : 0, 0);
    const V3f target = System::Ent(door).position->pos;
    const bool across = side == kCompassE || side == kCompassW;
    for (int n = 0; n < kFlightSteps / 4 && Flux::getType() == kFluxNone; ++n) {
        const V3f at = System::Ent(_hero).position->pos;
        // Into the door's line first, then through it.
        const float off = across ? target.y - at.y : target.x - at.x;
        if (std::fabs(off) > 1.5f) {
            hold(across ? (off > 0 ? kCompassN : kCompassS) : (off > 0 ? kCompassE : kCompassW));
        } else {
            hold(side);
        }
        drawFrame();
    }
    hold(kCompassNone);
    ASSERT_TRUE(Flux::is(kFluxSlide)) << "the open door did not let the hero through; it stands at "
                                      << System::Ent(_hero).position->pos.x << ' '
                                      << System::Ent(_hero).position->pos.y;
    EXPECT_EQ(Flux::newAreaPos, beyond);
    throughTransition();
    ASSERT_EQ(Flux::getType(), kFluxNone) << "the slide did not end";
    EXPECT_EQ(World::getPos(), beyond);
}

// A bridge over the overworld's water, crossed as a player crosses it: the
// hero walks from the land at one end to the land at the other and never
// stands in the water; turning off the bridge towards the water beside it
// gets it nowhere. The screen shows the water's colour over a water tile
// and the ground's over the land at the bridge's end.
TEST_F(AreaChanges, TheHeroCrossesABridgeButCannotStepIntoTheWaterBesideIt)
{
    // The first area of the overworld, row by row, with a bridge between
    // land at both ends and water on both sides of its first tile.
    V3i areaPos = V3i::INVALID;
    V3i start;
    V3i end;
    V3i water;
    V3i dir;
    int toWater = 0;
    const int width = Area::area().width;
    const int height = Area::area().height;
    for (const AreaMap::Entry& entry : worldstate::world.areas) {
        const V3i p = entry.second.pos;
        if (p.z != 0 || areaPos.isValid()) {
            continue;
        }
        for (int y = 1; y + 1 < height && !areaPos.isValid(); ++y) {
            for (int x = 1; x + 1 < width && !areaPos.isValid(); ++x) {
                if (!Blocks::is(p, x, y, kTilesBridges)) {
                    continue;
                }
                // The south row of a vertical bridge carries its rail.
                if (Blocks::is(p, x, y, kTileBridgeV) && !Blocks::is(p, x, y - 1, kTileBridgeV)) {
                    continue;
                }
                for (const V3i d : {V3i(1, 0, 0), V3i(0, 1, 0)}) {
                    // (x, y) is the first bridge tile going d: land before it.
                    const int side = Blocks::is(p, x + d.y, y + d.x, kTileWater)   ? 1
                                     : Blocks::is(p, x - d.y, y - d.x, kTileWater) ? -1
                                                                                   : 0;
                    if (!Blocks::is(p, x - d.x, y - d.y, kTileEmpty) || side == 0) {
                        continue;
                    }
                    int n = 1;
                    while (Blocks::is(p, x + n * d.x, y + n * d.y, kTilesBridges)) {
                        ++n;
                    }
                    const int ex = x + n * d.x;
                    const int ey = y + n * d.y;
                    if (n >= 3 && ex < width && ey < height && Blocks::is(p, ex, ey, kTileEmpty) && !areaPos.isValid()) {
                        areaPos = p;
                        start = V3i(x - d.x, y - d.y, 0);
                        end = V3i(ex, ey, 0);
                        water = V3i(x + side * d.y, y + side * d.x, 0);
                        dir = d;
                        toWater = side;
                    }
                }
            }
        }
    }
    ASSERT_TRUE(areaPos.isValid()) << kStairsSeed << "'s overworld has no bridge between land and over water";

    enterArea(areaPos);
    System::Ent hero(_hero);
    hero.position->pos = V3f((static_cast<float>(start.x) + 0.5f) * Area::blockSize.x,
                             static_cast<float>(start.y) * Area::blockSize.y, 0);
    hero.position->lastPos = hero.position->pos;
    for (int n = 0; n < 5; ++n) {
        drawFrame();
    }
    ASSERT_EQ(heroTile(), start);

    const CompassDir across = dir.x != 0 ? kCompassE : kCompassN;
    const CompassDir aside = dir.x != 0 ? (toWater > 0 ? kCompassN : kCompassS) : (toWater > 0 ? kCompassE : kCompassW);
    // Whether the hero's box reaches into a water tile's (each stands on its
    // tile's southern edge, a tile wide and deep).
    auto onLandOrBridge = [this, &areaPos]() {
        const System::Ent e(_hero);
        const V3f& p = e.position->pos;
        const float bw = Area::blockSize.x;
        const float bh = Area::blockSize.y;
        const float x0 = p.x - 0.5f * e.collision->size.x + 0.5f;
        const float x1 = p.x + 0.5f * e.collision->size.x - 0.5f;
        const float y0 = p.y + 0.5f;
        const float y1 = p.y + e.collision->size.y - 0.5f;
        for (int ty = static_cast<int>(std::floor(y0 / bh)); ty <= static_cast<int>(std::floor(y1 / bh)); ++ty) {
            for (int tx = static_cast<int>(std::floor(x0 / bw)); tx <= static_cast<int>(std::floor(x1 / bw)); ++tx) {
                if (Blocks::is(areaPos, tx, ty, kTileWater)) {
                    return false;
                }
            }
        }
        return true;
    };
    // Onto the bridge's first tile, then hard towards the water beside it.
    for (int n = 0; n < kFlightSteps / 4 && heroTile() == start; ++n) {
        hold(across);
        drawFrame();
    }
    const V3i onBridge = heroTile();
    ASSERT_TRUE(Blocks::is(areaPos, onBridge.x, onBridge.y, kTilesBridges))
        << "the hero did not step onto the bridge from " << start.x << "," << start.y << " in area " << areaPos.x << ","
        << areaPos.y << "; it stands on " << onBridge.x << "," << onBridge.y;
    for (int n = 0; n < 2 * 15; ++n) {
        hold(aside);
        drawFrame();
        ASSERT_TRUE(onLandOrBridge()) << "the hero walked into the water, at " << System::Ent(_hero).position->pos.x << "," << System::Ent(_hero).position->pos.y << " box " << System::Ent(_hero).collision->size.x << "x" << System::Ent(_hero).collision->size.y << " tiles " << Area::blockSize.x << "x" << Area::blockSize.y;
    }
    {
        // Stopped at the water's edge, not short of it by a rail or the like.
        const System::Ent e(_hero);
        const V3f& p = e.position->pos;
        const float bw = Area::blockSize.x;
        const float bh = Area::blockSize.y;
        const float gap = dir.x != 0 ? (toWater > 0 ? static_cast<float>(water.y) * bh - (p.y + e.collision->size.y)
                                                    : p.y - static_cast<float>(water.y + 1) * bh)
                                     : (toWater > 0 ? static_cast<float>(water.x) * bw - (p.x + 0.5f * e.collision->size.x)
                                                    : p.x - 0.5f * e.collision->size.x - static_cast<float>(water.x + 1) * bw);
        EXPECT_NEAR(gap, 0.0f, 1.0f) << "the hero stopped away from the water's edge";
    }
    // And across to the land at the far end.
    for (int n = 0; n < kFlightSteps / 4 && heroTile() != end; ++n) {
        hold(across);
        drawFrame();
        ASSERT_TRUE(onLandOrBridge()) << "the hero walked into the water, at " << System::Ent(_hero).position->pos.x << "," << System::Ent(_hero).position->pos.y << " box " << System::Ent(_hero).collision->size.x << "x" << System::Ent(_hero).collision->size.y << " tiles " << Area::blockSize.x << "x" << Area::blockSize.y;
    }
    hold(kCompassNone);
    EXPECT_EQ(heroTile(), end) << "the hero did not reach the far end of the bridge";
    EXPECT_EQ(World::getPos(), areaPos);

    // The colours under the water tile and the land at the start.
    const std::vector<unsigned char> pixels = nextPixels();
    const auto middleOf = [](const V3i& t) {
        return std::array<float, 2>{(static_cast<float>(t.x) + 0.5f) * Area::blockSize.x,
                                    (static_cast<float>(t.y) + 0.5f) * Area::blockSize.y};
    };
    const auto w = middleOf(water);
    const auto g = middleOf(start);
    const unsigned char* wet = pixelOver(pixels, w[0], w[1]);
    const unsigned char* dry = pixelOver(pixels, g[0], g[1]);
    ASSERT_NE(wet, nullptr) << "the water tile is off the screen";
    ASSERT_NE(dry, nullptr) << "the land tile is off the screen";
    // Water shows blue, well above its red; the ground at the bridge's end
    // is warm earth, redder than it is blue.
    EXPECT_GT(wet[2], wet[0] + 50) << "water " << int(wet[0]) << "," << int(wet[1]) << "," << int(wet[2]);
    EXPECT_GE(wet[2], wet[1]) << "water " << int(wet[0]) << "," << int(wet[1]) << "," << int(wet[2]);
    EXPECT_GT(dry[0], dry[2] + 30) << "ground " << int(dry[0]) << "," << int(dry[1]) << "," << int(dry[2]);
}

}  // namespace
