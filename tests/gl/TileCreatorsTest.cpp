// The tile creators of the scene build on a real context: small hand-laid
// tile fixtures per creator, the entities each makes with their frames
// (known by where they lie on one test texture), heights and components, and
// whole fixture areas pinned by hash and built the same twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "area/Area.h"
#include "actions/GXActionManager.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "fx/Anims.h"
#include "fx/Particles.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "GLStateFixture.h"
#include "support/ShippedStory.h"
#include "game/world/DungeonTestAccess.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "text/GXLabel.h"
#include "systems/GearSystem.h"
#include "systems/StorySystem.h"
#include "support/AllocationCounter.h"
#include "support/HandClock.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"
#include "world/Maze.h"
#include "world/World_testing.h"

namespace {

// The templates the creators ask for, in the game's data form.
constexpr char kTileTemplates[] =
    "wall\n\timages\n\t\tbase  Wall@#.png\n\trender\n"
    "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,2b\n"
    "rock\n\timages\n\t\tformat  Rock@#.png\n\trender\n"
    "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,1b\n"
    "mountain\n\timages\n\t\tformat  Mountain@#.png\n\t\ttall  MountainTall*#.png\n\t\ttop  MountainTop#.png\n"
    "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,1b\n\thealth\n\t\thp  1\n"
    "water\n\timages\n\t\tformat  Water#.png\n\trender\n"
    "\tcollision\n\t\tcategory  water\n\t\tmask  none\n\t\tsize  1b,1b,1b\n"
    "bush\n\trender\n\t\timage  Bush.png\n\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,1b\n"
    "\thealth\n\t\thp  1\n"
    "tree\n\trender\n\t\timage  Tree.png\n\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,1b\n"
    "\thealth\n\t\thp  1\n"
    "treeLeaves\n\trender\n\t\timage  Leaves.png\n"
    "pillar\n\trender\n\t\timage  Pillar.png\n\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,2b\n"
    "\thealth\n\t\thp  2\n"
    "lamp\n\trender\n\t\timage  Lamp.png\n\tlight\n\t\tsize  0.1,0.1,0\n\thealth\n\t\thp  1\n"
    "\tchildren\n\t\tchild\n\t\t\tname  LampGlow\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "heat\n\trender\n\t\timage  Heat.png\n"
    "misc\n\trender\n\t\timage  Empty.png\n"
    "BrainL\n\trender\n\t\timage  Pillar.png\n"
    "SkyBridge\n\trender\n\t\timage  Empty.png\n\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  1b,1b,1b\n"
    "\thealth\n\t\thp  1\n"
    "doorE0\n\trender\n\t\timage  Door.png\n\tdoor\n\t\tlocked  0\n"
    "\tchildren\n\t\tchild\n\t\t\tname  DoorLight\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "\t\tchild\n\t\t\tname  DoorLightGlow\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "doorE1\n\trender\n\t\timage  Door.png\n\tdoor\n\t\tlocked  0\n"
    "\tchildren\n\t\tchild\n\t\t\tname  DoorLight\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "statueDungeon\n\timages\n\t\tformat  @Statue*.png\n\t\tfallback  Statue*.png\n\trender\n"
    "bossDoor\n\tname  bossDoor\n\trender\n\t\timage  Door.png\n\tdoor\n\t\tlocked  1\n"
    "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  3b,1b,2b\n"
    "\tchildren\n\t\tchild\n\t\t\tname  BossDoorTrim\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "\t\t\tdoor\n\t\t\t\tlocked  1\n\t\t\t\topenDistance  16\n"
    "\t\tchild\n\t\t\tname  BossDoorSkull\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "TbossDoor\n\tname  TbossDoor\n\trender\n\t\timage  Door.png\n\tdoor\n\t\tlocked  1\n"
    "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  3b,1b,2b\n"
    "0entrance\n\trender\n\t\timage  Door.png\n\texit\n\t\tflux  downstairs\n"
    "\tchildren\n\t\tchild\n\t\t\tname  EntrancePath\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "\t\tchild\n\t\t\tname  EntranceGround\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "ElevatorGlow\n\tname  ElevatorGlow\n\trender\n\t\timage  Empty.png\n"
    "doorN0\n\trender\n\t\timage  Door.png\n\tdoor\n\t\tlocked  0\n"
    "\tchildren\n\t\tchild\n\t\t\tname  DoorLight\n\t\t\trender\n\t\t\t\timage  Empty.png\n"
    "doorN1\n\trender\n\t\timage  Door.png\n\tdoor\n\t\tlocked  0\n"
    "\tchildren\n\t\tchild\n\t\t\tname  DoorLight\n\t\t\trender\n\t\t\t\timage  Empty.png\n";

// Every frame the fixtures show, each cut at its own texel of one texture.
std::vector<std::string> tileFrameNames()
{
    std::vector<std::string> names = {"Empty.png", "Bush.png", "Tree.png", "Leaves.png", "Pillar.png",
                                      "Lamp.png",  "Heat.png", "Door.png", "MountainTop0.png", "MountainTop1.png",
                                      "0Sky03.png", "Platform1Vertical00.png", "MountainCaveDoor.png",
                                      "MountainCaveDoorGround.png", "GroundSecret.png", "MountainSecret.png",
                                      "0Statue0.png", "Statue0.png", "Statue1.png", "Waterfall.png", "WaterfallBg.png",
                                      "02Entrance.png", "02EntranceRock.png", "02EntranceGlow.png",
                                      "MountainCaveDoorGroundRunes.png"};
    char name[48];
    for (int i = 0; i < 22; ++i) {
        std::snprintf(name, sizeof name, "Wall0%02d.png", i);
        names.emplace_back(name);
    }
    for (int i = 0; i < 18; ++i) {
        std::snprintf(name, sizeof name, "Rock0%02d.png", i);
        names.emplace_back(name);
        std::snprintf(name, sizeof name, "Water%02d.png", i);
        names.emplace_back(name);
    }
    for (int i = 0; i < 45; ++i) {
        std::snprintf(name, sizeof name, "Mountain0%02d.png", i);
        names.emplace_back(name);
    }
    for (int f = 0; f < 9; ++f) {
        for (int d = 0; d < 6; ++d) {
            std::snprintf(name, sizeof name, "Sky%d%d.png", f, d);
            names.emplace_back(name);
        }
        std::snprintf(name, sizeof name, "SkyB%d.png", f);
        names.emplace_back(name);
    }
    for (const char* base : {"OverworldBridge", "Platform1Bridge"}) {
        for (int piece = 0; piece < 6; ++piece) {
            for (int variant = 0; variant < 2; ++variant) {
                std::snprintf(name, sizeof name, "%s%d%d.png", base, variant, piece);
                names.emplace_back(name);
            }
            std::snprintf(name, sizeof name, "%sWater0%d.png", base, piece);
            names.emplace_back(name);
        }
    }
    for (const char* shrine : {"RefillRunes.png", "RefillTriangle.png", "RefillPillar0.png", "RefillPillar1.png",
                               "RefillPillar2.png"}) {
        names.emplace_back(shrine);
    }
    return names;
}

gx::Rect texelOf(size_t index)
{
    return gx::Rect(static_cast<float>(index % 64), static_cast<float>(index / 64), 1, 1);
}

class TileCreators : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        testsupport::useHandClock(true);
        // Other windows on the shared display may take the focus; an
        // unfocused game slows its clock, which the fades here must not see.
        tickDrive().isActiveWindow = [] { return true; };
        Tick::clearFuncs();
        gametest::clearEntities();
        _savedBlock = Area::blockSize;
        gametest::setBlockSize(V3f(16, 16, 16));
        const std::vector<unsigned char> white(64 * 64 * 4, 255);
        auto* texture = new gx::Texture2D();
        texture->autorelease();
        ASSERT_TRUE(texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                          gx::Texture2D::PixelFormat::RGBA8888, 64, 64, gx::Size(64, 64)));
        _names = tileFrameNames();
        for (size_t i = 0; i < _names.size(); ++i) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(gx::SpriteFrame::createWithTexture(texture, texelOf(i)),
                                                                _names[i]);
        }
        Kit::setFramebufferSize(gx::Size(0, 0));
        ASSERT_TRUE(GameScene::createScene(0));
        Sprites::dealloc(true);
        Sprites::alloc(1024);
        Sprites::addChildren(GameScene::getMainLayer());
        gx::Scene* scene = gx::Scene::create();
        scene->addChild(GameScene::getMainScene());
        Tick::scheduleUpdate(scene);
        gx::Director::getInstance()->runWithScene(scene);
        gx::Director::getInstance()->mainLoop();
        gx::Director::getInstance()->mainLoop();
        worldstate::entityData.clear();
        worldstate::entityData.parseData(kTileTemplates);
        Anims::takeEffects();
    }

    void TearDown() override
    {
        Tick::clearFuncs();
        worldstate::entityData.clear();
        gametest::clearEntities();
        Sprites::dealloc(true);
        GameScene::onExit();
        for (const std::string& name : _names) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        }
        gametest::setBlockSize(_savedBlock);
        Anims::takeEffects();
        testsupport::useHandClock(false);
        tickDrive() = TickDrive::game();
        GLStateFixture::TearDown();
    }

    // The current area at (0, 0) of level z, its tiles all empty, style '0',
    // with hero 0 holding the counts.
    Area& area(int z, const std::map<ItemType, int>& hero = {})
    {
        Area& made = gametest::addArea(V3i(0, 0, z));
        worldstate::world.pos = made.pos;
        made.active = true;
        worldstate::world.styleChars[z] = '0';
        gametest::addHero(hero);
        return made;
    }

    static void rands(const Area& a, int x, int y, int r1, int r2, int r3)
    {
        Blocks::Cell& cell = Blocks::raw(a.pos, x, y);
        cell &= ~Blocks::Cell(0xFFFFFF00u);
        cell |= (Blocks::Cell(r1) << 8) | (Blocks::Cell(r2) << 16) | (Blocks::Cell(r3) << 24);
    }

    // The frame a sprite shows, by its texel; "" without a drawn frame.
    std::string frameOf(uint32_t eid) const
    {
        const RenderComponent& render = System::Ent::getRender(eid);
        if (render.sprite == nullptr || !render.sprite->isVisible()) {
            return "";
        }
        const gx::Rect& rect = render.sprite->getTextureRect();
        const size_t index = static_cast<size_t>(rect.origin.y) * 64 + static_cast<size_t>(rect.origin.x);
        return index < _names.size() && rect.size.width == 1.0f ? _names[index] : "?";
    }

    // One frame of exactly one step: what was queued for the next step runs.
    static void step()
    {
        testsupport::fakeNow += Tick::kStep;
        gx::Director::getInstance()->mainLoop();
    }

    // Gives the scene's hero a place and takes its handle again, now with
    // the place; its id.
    static uint32_t placeHero(const V3f& at)
    {
        const uint32_t heroEid = GameScene::_heroEids.back();
        Entity::addComponent(PositionComponent::cid, heroEid, new PositionComponent(at));
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        System::Ent placed(heroEid);
        GameScene::addHero(placed);
        return heroEid;
    }

    // Runs the creator of tile (x, y) and answers what it appended.
    static std::vector<uint32_t> build(Area& a, int x, int y)
    {
        const size_t before = a.entities.size();
        EXPECT_TRUE(a.createTile(Blocks::get(a.pos, x, y), x, y));
        return std::vector<uint32_t>(a.entities.begin() + static_cast<long>(before), a.entities.end());
    }

    // Every tile of the area through its creator, as the scene build does.
    static void buildAll(Area& a)
    {
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                a.createTile(Blocks::get(a.pos, x, y), x, y);
            }
        }
    }

    // One line per owned entity: its components, position, frame and z.
    std::string dump(const Area& a) const
    {
        std::ostringstream out;
        const uint32_t first = a.entities.empty() ? 0 : a.entities.front();
        for (uint32_t eid : a.entities) {
            out << (eid - first) << " c";
            for (uint32_t cid = 0; cid < 19; ++cid) {
                out << (Entity::getComponent(cid, eid) != nullptr ? '1' : '0');
            }
            const PositionComponent& p = System::Ent::getPosition(eid);
            if (p.full()) {
                out << " p" << p.pos.x << ',' << p.pos.y << ',' << p.pos.z;
            }
            const RenderComponent& r = System::Ent::getRender(eid);
            if (r.sprite != nullptr) {
                out << ' ' << frameOf(eid) << " z" << r.sprite->getGlobalZOrder() << (r.sprite->isFlippedX() ? " flip" : "");
            }
            out << '\n';
        }
        return out.str();
    }

    static uint32_t hashOf(const std::string& text)
    {
        uint32_t hash = 0;
        return Kit::hash32(reinterpret_cast<const unsigned char*>(text.data()), hash, static_cast<int>(text.size()),
                           true);
    }

    V3f _savedBlock;
    std::vector<std::string> _names;
};

// ---- walls and rocks ------------------------------------------------------------------------

TEST_F(TileCreators, WallFramesFollowDoorsBelowThemAndNeighbouringWalls)
{
    Area& a = area(1);
    Blocks::set(a.pos, 10, 12, kTileDoor);
    Blocks::set(a.pos, 1, 12, kTileDoor);
    Blocks::set(a.pos, 3, 3, kTileDoor);  // the southern half: no lintel frames
    struct Case {
        int x, y;
        const char* frame;
        bool flipped;
    };
    const Case cases[] = {
        {10, 14, "Wall020.png", false},  // two rows over a north door
        {10, 15, "Wall021.png", false},  // three rows over
        {10, 16, "Wall021.png", false},  // four rows over
        {1, 14, "Wall020.png", true},    // near the west edge, mirrored
        {3, 5, "Wall001.png", false},    // a south face: rand1 % 3
    };
    for (const Case& c : cases) {
        Blocks::set(a.pos, c.x, c.y, kTileWall);
    }
    // The south face: walls west, east and north of it, none south.
    Blocks::set(a.pos, 2, 5, kTileWall);
    Blocks::set(a.pos, 4, 5, kTileWall);
    Blocks::set(a.pos, 3, 6, kTileWall);
    rands(a, 3, 5, 7, 0, 0);
    for (const Case& c : cases) {
        const std::vector<uint32_t> made = build(a, c.x, c.y);
        ASSERT_EQ(made.size(), 1u) << c.x << ',' << c.y;
        EXPECT_EQ(frameOf(made[0]), c.frame) << c.x << ',' << c.y;
        EXPECT_EQ(System::Ent::getRender(made[0]).sprite->isFlippedX(), c.flipped) << c.x << ',' << c.y;
    }
}

TEST_F(TileCreators, ARockAmongRocksTakesOneOfTwoInnerFramesByItsSecondByte)
{
    Area& a = area(1);
    Blocks::rect(a.pos, 4, 6, 4, 6, kTileRock);
    rands(a, 5, 5, 0, 127, 200);
    EXPECT_EQ(frameOf(build(a, 5, 5).at(0)), "Rock017.png");
    rands(a, 5, 5, 0, 128, 200);
    EXPECT_EQ(frameOf(build(a, 5, 5).at(0)), "Rock008.png");
}

// ---- mountains ------------------------------------------------------------------------------

TEST_F(TileCreators, AMountainDrawsTheLayersNotHiddenByTheTileInFront)
{
    struct Case {
        const char* what;
        int height;       // of the tile, in tiles
        int southHeight;  // of the tile south of it
        int y;
        bool stairsSouth;
        std::vector<float> layerZ;
    };
    const Case cases[] = {
        {"lower than two tiles", 1, 0, 5, false, {0}},
        {"five high over flat ground", 5, 0, 5, false, {12, 24, 36, 48}},
        {"five high in row 0", 5, 0, 0, false, {0, 12, 24, 36, 48}},
        {"five high over the stairs", 5, 0, 5, true, {0, 12, 24, 36, 48}},
        {"five high over a three-high tile", 5, 3, 5, false, {24, 36, 48}},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Area& a = area(1);
        Blocks::set(a.pos, 8, c.y, kTileMountain);
        Blocks::setHeight(a.pos, 8, c.y, c.height * 16);
        if (c.y > 0) {
            Blocks::setHeight(a.pos, 8, c.y - 1, c.southHeight * 16);
        }
        if (c.stairsSouth) {
            a.hiddenStairs = V3i(8, c.y - 1, 0);
        }
        const std::vector<uint32_t> made = build(a, 8, c.y);
        ASSERT_FALSE(made.empty()) << c.what;
        // The base first: invisible, carrying the collision.
        EXPECT_EQ(frameOf(made[0]), "Empty.png") << c.what;
        EXPECT_FALSE(System::Ent::getCollision(made[0]).empty()) << c.what;
        std::vector<float> layers;
        for (size_t i = 1; i < made.size(); ++i) {
            layers.push_back(System::Ent::getPosition(made[i]).pos.z);
        }
        EXPECT_EQ(layers, c.layerZ) << c.what;
    }
}

TEST_F(TileCreators, AMountainHigherThanAllItsNeighboursWearsAPeakFlippedByItsSecondByte)
{
    for (int r2 : {100, 200}) {
        gametest::clearEntities();
        Area& a = area(1);
        Blocks::set(a.pos, 8, 8, kTileMountain);
        Blocks::setHeight(a.pos, 8, 8, 3 * 16);
        rands(a, 8, 8, 0, r2, 1);
        const std::vector<uint32_t> made = build(a, 8, 8);
        ASSERT_GE(made.size(), 2u);
        const uint32_t top = made.back();
        EXPECT_EQ(frameOf(top), "MountainTop1.png") << r2;
        EXPECT_EQ(System::Ent::getRender(top).sprite->isFlippedX(), r2 <= 127) << r2;
        EXPECT_EQ(System::Ent::getPosition(top).pos.z, 24.0f);
    }
}

// ---- bushes and trees -----------------------------------------------------------------------

TEST_F(TileCreators, ShakenScenerySometimesHidesAPickupBesideOpenGround)
{
    struct Case {
        const char* what;
        int z;
        int r3;            // the chance value is r3 / 255
        bool walledIn;     // every neighbour a bush
        ItemType expected;
    };
    const Case cases[] = {
        {"above the chance", 1, 13, false, 0},           // 13 / 255 > 0.05
        {"far under it beside open ground", 1, 1, false, kItemLife},
        {"under it beside open ground", 1, 5, false, kItemDiamond},
        {"under it, walled in", 1, 1, true, 0},
        {"an underground entrance: always", -8, 250, true, kItemDiamond20},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Area& a = area(c.z);
        if (c.walledIn) {
            Blocks::rect(a.pos, 4, 6, 4, 6, kTileBush);
        }
        Blocks::set(a.pos, 5, 5, kTileBush);
        rands(a, 5, 5, 200, 0, c.r3);
        const std::vector<uint32_t> made = build(a, 5, 5);
        ASSERT_EQ(made.size(), 1u) << c.what;
        EXPECT_EQ(System::Ent::getItem(made[0]).type, c.expected) << c.what;
    }
}

TEST_F(TileCreators, TheHiddenBushOrTreeHoldsTheAreasItemOnlyWhileTheHeroLacksIt)
{
    for (TileType kind : {kTileBush, kTileTree}) {
        for (int held : {0, 1}) {
            gametest::clearEntities();
            Area& a = area(1, {{kItemBomb, held}});
            a.items = {kItemBomb};
            a.hiddenKind = kind == kTileBush ? 0 : 4;
            a.hiddenPos = V3i(5, 5, 0);
            Blocks::set(a.pos, 5, 5, kind);
            rands(a, 5, 5, 200, 0, 250);
            const std::vector<uint32_t> made = build(a, 5, 5);
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(System::Ent::getItem(made[0]).type, held == 0 ? kItemBomb : 0) << int(kind) << ' ' << held;
        }
    }
}

TEST_F(TileCreators, ARaisedBushIsLiftedOnce)
{
    Area& a = area(1);
    Blocks::set(a.pos, 5, 5, kTileBush);
    Blocks::setZ(a.pos, 5, 5, 8);
    const std::vector<uint32_t> made = build(a, 5, 5);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(System::Ent::getPosition(made[0]).pos.z, 4.0f);
    EXPECT_FALSE(System::Ent::getShadow(made[0]).empty()) << "a bush with open ground around casts a shadow";
}

// ---- sky ------------------------------------------------------------------------------------

TEST_F(TileCreators, SkyTilesShowTheCliffFaceDepthAndFallBackToThePlainFrame)
{
    Area& a = area(1);
    a.groundStyle = 1;  // dirt1
    for (int y = 4; y <= 8; ++y) {
        Blocks::set(a.pos, 5, y, kTileSky);  // a column of five, ground north of it
    }
    Blocks::rect(a.pos, 10, 12, 10, 10, kTileSky);  // a row of three
    struct Case {
        int x, y;
        const char* frame;
    };
    const Case cases[] = {
        {5, 4, "0Sky03.png"},  // frame 9, five deep: the styled frame exists
        {5, 5, "Sky82.png"},   // inside the column (frame 8, four deep): the plain fallback
        {5, 8, "SkyB4.png"},   // the northern end
        {11, 10, "Sky40.png"}, // frames 3, 4, 5 never show depth
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> made = build(a, c.x, c.y);
        ASSERT_EQ(made.size(), 1u) << c.x << ',' << c.y;
        EXPECT_EQ(frameOf(made[0]), c.frame) << c.x << ',' << c.y;
        EXPECT_EQ(System::Ent::getCollision(made[0]).category, uint64_t{CollisionComponent::kSky});
    }
}

TEST_F(TileCreators, ASecretPathOverTheSkyIsGroundTheHeroCanFind)
{
    Area& a = area(1);
    a.groundStyle = 2;  // tiles1
    a.flags |= kFlagSecret;
    a.hiddenStairs = V3i();
    Blocks::set(a.pos, 10, 15, kTileSkySecret);
    const std::vector<uint32_t> made = build(a, 10, 15);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(System::Ent::getSecret(made[0]).door, DoorType(kDoorSecretPath));
    EXPECT_EQ(System::Ent::getCollision(made[0]).size, Area::blockSize);
}

TEST_F(TileCreators, AFallingSkyBridgeTakesOnlyItsOwnCollision)
{
    Area& a = area(1);
    Blocks::set(a.pos, 4, 4, kTileSky);
    Blocks::set(a.pos, 5, 4, kTileSkyBridgeFall);
    const uint32_t sky = build(a, 4, 4).at(0);
    const uint32_t bridge = build(a, 5, 4).at(0);
    EXPECT_TRUE(System::Ent::getCollision(bridge).empty());
    EXPECT_FALSE(System::Ent::getCollision(sky).empty());
    // With no entity made for the bridge (the store full), the neighbour's
    // collision stays.
    Entity::dealloc();
    Entity::alloc();
    a.entities.clear();
    const uint32_t other = Entity::create();
    Entity::addComponent(CollisionComponent::cid, other,
                         new CollisionComponent(CollisionComponent::kSky, 0, Area::blockSize, 0, 0));
    a.entities.push_back(other);
    while (Entity::create() != 0) {
    }
    a.createTile(kTileSkyBridgeFall, 5, 4);
    EXPECT_FALSE(System::Ent::getCollision(other).empty());
    Entity::dealloc();
    Entity::alloc();
    a.entities.clear();
}

// ---- water and bridges ----------------------------------------------------------------------

TEST_F(TileCreators, ALoneWaterTileUsesItsOwnFrame)
{
    Area& a = area(1);
    Blocks::set(a.pos, 5, 5, kTileWater);
    const std::vector<uint32_t> made = build(a, 5, 5);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(frameOf(made[0]), "Water17.png");
    Blocks::set(a.pos, 6, 5, kTileBridgeH);
    EXPECT_NE(frameOf(build(a, 5, 5).at(0)), "Water17.png") << "a bridge counts as water beside it";
}

TEST_F(TileCreators, BridgesOfThreeAndOfFiveMakeTheirPieces)
{
    Area& a = area(1);
    Blocks::rect(a.pos, 2, 4, 5, 5, kTileBridgeH);
    Blocks::rect(a.pos, 8, 12, 5, 5, kTileBridgeH);
    struct Case {
        int x;
        const char* bridge;  // "" for none
    };
    const Case cases[] = {
        {2, "Platform1Bridge00.png"}, {3, "Platform1Bridge01.png"}, {4, "Platform1Bridge02.png"},
        {8, "Platform1Bridge00.png"}, {9, ""}, {10, ""}, {11, ""}, {12, "Platform1Bridge02.png"},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> made = build(a, c.x, 5);
        if (*c.bridge == '\0') {
            EXPECT_TRUE(made.empty()) << c.x;
            continue;
        }
        ASSERT_EQ(made.size(), 2u) << c.x;
        EXPECT_EQ(frameOf(made[1]), c.bridge) << c.x;
        EXPECT_EQ(System::Ent::getRender(made[0]).sprite->getGlobalZOrder(), -998.0f) << "water under it";
    }
}

TEST_F(TileCreators, AVerticalBridgesSouthEndBlocksAndJoinsTheLandOnTheOverworld)
{
    for (int z : {0, 1}) {
        gametest::clearEntities();
        Area& a = area(z);
        Blocks::rect(a.pos, 5, 5, 4, 6, kTileBridgeV);
        const std::vector<uint32_t> made = build(a, 5, 4);
        ASSERT_EQ(made.size(), 2u);
        const CollisionComponent& box = System::Ent::getCollision(made[1]);
        EXPECT_EQ(box.category, uint64_t{CollisionComponent::kStatic});
        EXPECT_EQ(box.size, V3f(16, 4, 16));
        // On the overworld a piece with land at both sides shows the
        // joining frame, mirrored because no bridge lies west.
        EXPECT_EQ(frameOf(made[1]), z == 0 ? "OverworldBridge13.png" : "Platform1Bridge03.png");
        EXPECT_EQ(System::Ent::getRender(made[1]).sprite->isFlippedX(), z == 0);
    }
}

// Deep fog hangs over open water of a lake or the sea: over a water tile
// whose eight neighbours are all water, never over one at the shore.
TEST_F(TileCreators, DeepFogHangsOnlyOverWaterSurroundedByWater)
{
    constexpr uint32_t kFogFadeOutChildren = 0x8000;
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(
        gx::SpriteFrame::createWithTexture(
            gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Empty.png")->getTexture(), gx::Rect(0, 0, 8, 8)),
        "CircleGradient.png");
    for (const StyleType style : {StyleType(kStyleLake), StyleType(kStyleLight1)}) {
        gametest::clearEntities();
        Maze& maze = worldstate::world.mazes[0];
        maze.setup(1, 1, 0, 0);
        for (int q = 0; q < 4; ++q) {
            maze.setStyle(0, 0, static_cast<Quadrant>(q), style);
        }
        Area& a = area(0);
        Blocks::rect(a.pos, 3, 7, 3, 7, kTileWater);
        Blocks::set(a.pos, 6, 6, kTileRock);
        struct Case {
            int x;
            int y;
            bool fog;
        };
        const Case cases[] = {
            {4, 4, true},    // all eight around it water
            {3, 5, false},   // at the shore
            {5, 5, false},   // a rock on its north-east corner
        };
        for (const Case& c : cases) {
            const uint32_t water = build(a, c.x, c.y).at(0);
            const RenderComponent& render = System::Ent::getRender(water);
            const bool fog = style == kStyleLake && c.fog;
            EXPECT_EQ((render.flags & kFogFadeOutChildren) != 0, fog) << style << " at " << c.x << "," << c.y;
            EXPECT_EQ(render.sprite->getChildrenCount(), fog ? 1u : 0u) << style << " at " << c.x << "," << c.y;
        }
    }
    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("CircleGradient.png");
}

// A mooring is its own water tile made a gate; when no entity could be made
// for it, no other tile's entity becomes the gate.
TEST_F(TileCreators, AMooringMarksOnlyItsOwnWaterAsTheGate)
{
    Area& a = area(0);
    Blocks::rect(a.pos, 4, 6, 4, 6, kTileWater);
    Blocks::set(a.pos, 5, 5, kTileMooring);
    const uint32_t mooring = build(a, 5, 5).at(0);
    ASSERT_NE(Entity::getComponent(NameComponent::cid, mooring), nullptr) << "the mooring is not named as the gate";
    EXPECT_EQ(Entity::get<NameComponent>(mooring).name, "Gate2");
    EXPECT_NE(System::Ent::getCollision(mooring).flags & CollisionComponent::kActivateSwitch, 0u);

    Entity::dealloc();
    Entity::alloc();
    a.entities.clear();
    const uint32_t other = Entity::create();
    Entity::addComponent(CollisionComponent::cid, other,
                         new CollisionComponent(CollisionComponent::kWater, 0, Area::blockSize, 0, 0));
    a.entities.push_back(other);
    while (Entity::create() != 0) {
    }
    a.createTile(kTileMooring, 5, 5);
    EXPECT_EQ(Entity::getComponent(NameComponent::cid, other), nullptr) << "a neighbour's water became the gate";
    EXPECT_EQ(System::Ent::getCollision(other).flags & CollisionComponent::kActivateSwitch, 0u);
    Entity::dealloc();
    Entity::alloc();
    a.entities.clear();
}

// A waterfall falls over the water along the top row of its area: over
// three tiles or fewer it is as wide as they are, over more it leaves half a
// tile out.
TEST_F(TileCreators, AWaterfallIsAsWideAsTheWaterBelowItLessHalfATileOverMoreThanThree)
{
    struct Case {
        int water;
        float tiles;
    };
    for (const Case& c : {Case{1, 1.0f}, Case{3, 3.0f}, Case{4, 3.5f}, Case{5, 4.5f}}) {
        SCOPED_TRACE(c.water);
        gametest::clearEntities();
        Area& a = area(0);
        for (int i = 0; i < c.water; ++i) {
            Blocks::set(a.pos, 8 + i, a.height - 1, kTileWater);
        }
        Blocks::set(a.pos, 10, 12, kTileWaterfall);
        rands(a, 10, 12, 0, 0, 255);  // no rock in the fall
        build(a, 10, 12);
        const Sprite* host = System::Ent::getRender(a.entities.back()).sprite;
        ASSERT_NE(host, nullptr);
        const gx::SpriteFrame* plain = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Waterfall.png");
        const gx::SpriteFrame* back = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("WaterfallBg.png");
        int falls = 0;
        int backs = 0;
        const float width = c.tiles * 16;
        for (const gx::Node* child : host->getChildren()) {
            const auto* piece = dynamic_cast<const Sprite*>(child);
            if (piece == nullptr) {
                continue;
            }
            if (piece->getTextureRect().equals(plain->getRect())) {
                ++falls;
                EXPECT_EQ(piece->getScaleX() * plain->getRect().size.width, width + 2) << "the falling water";
            } else if (piece->getTextureRect().equals(back->getRect())) {
                ++backs;
                EXPECT_EQ(piece->getScaleX() * back->getRect().size.width, width - 8) << "the wall behind it";
            }
        }
        EXPECT_EQ(falls, 2) << "two copies of the water scroll one above the other";
        EXPECT_EQ(backs, 1);
    }
}

// Choosing the frame of a terrain tile, by its neighbours or heights, and
// naming it on the area's sheets takes nothing from the heap, however many
// tiles an area holds.
TEST_F(TileCreators, ChoosingAndNamingTerrainFramesAllocatesNothingPerTile)
{
    Area& a = area(0);
    Blocks::rect(a.pos, 0, 20, 0, 2, kTileWall);
    Blocks::rect(a.pos, 2, 8, 5, 12, kTileRock);
    Blocks::rect(a.pos, 10, 18, 6, 14, kTileMountain);
    Blocks::rect(a.pos, 12, 16, 8, 12, kTileWater);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            Blocks::setHeight(a.pos, x, y, 16 * ((x + y) % 6));
        }
    }
    std::vector<std::string> sheets = {"Wall@#.png", "Rock@#.png", "Water#.png", "Mountain@#.png"};
    for (std::string& sheet : sheets) {
        sheet.reserve(32);  // room for any name made from it, held before counting
    }
    std::vector<std::string> names(sheets.size());
    for (std::string& name : names) {
        name.reserve(32);
    }
    auto chooseAll = [&a, &sheets, &names]() {
        int sum = 0;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const int frames[] = {a.getFrameWithCorners(x, y, kTileWall), a.getFrame(x, y, kTileRock),
                                      a.getFrameWithCorners(x, y, kTileWater), a.getHeightFrame(x, y, 32)};
                for (size_t k = 0; k < sheets.size(); ++k) {
                    names[k].assign(sheets[k]);
                    a.format(names[k], frames[k]);
                    sum += frames[k] + static_cast<int>(names[k].size());
                }
            }
        }
        return sum;
    };
    const int first = chooseAll();
    for (const std::string& name : names) {
        EXPECT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name), nullptr) << name << " is no frame";
    }
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    testsupport::AllocationCount counter;
    const int again = chooseAll();
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_EQ(again, first) << "the same choices every time";
}

// ---- pillars and lights ---------------------------------------------------------------------

TEST_F(TileCreators, AStackOfPillarsCastsOneShadowFromItsFoot)
{
    Area& a = area(1, {{kItemBombContainer1, 1}});
    Blocks::rect(a.pos, 5, 5, 5, 7, kTilePillar);
    for (int y = 5; y <= 7; ++y) {
        rands(a, 5, y, 0, 0, 10);  // rf = 0.04: a drop
    }
    const uint32_t bottom = build(a, 5, 5).at(0);
    const uint32_t middle = build(a, 5, 6).at(0);
    EXPECT_FALSE(System::Ent::getShadow(bottom).empty());
    EXPECT_TRUE(System::Ent::getShadow(middle).empty());
    EXPECT_EQ(System::Ent::getItem(bottom).type, kItemDiamond);
    EXPECT_FALSE(System::Ent::getReflection(bottom).empty()) << "over open floor";
}

TEST_F(TileCreators, PillarDropsNeedTheirContainers)
{
    struct Case {
        int r3;
        std::map<ItemType, int> hero;
        ItemType expected;
    };
    // t = 4 * r3 / 255.
    const std::vector<Case> cases = {
        {70, {}, 0},                                     // rf 0.27: no drop
        {30, {}, kItemDiamond},                          // t 0.47
        {42, {}, kItemLife},                             // t 0.66
        {48, {}, 0},                                     // t 0.75: no cactus container, nor any other
        {48, {{kItemCactusContainer1, 1}}, kItemCactus},
        {55, {{kItemSuperBombContainer2, 1}}, kItemSuperBomb},
        {60, {{kItemBombContainer1, 1}}, kItemBomb},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Area& a = area(1, c.hero);
        Blocks::set(a.pos, 5, 5, kTilePillar);
        rands(a, 5, 5, 0, 0, c.r3);
        EXPECT_EQ(System::Ent::getItem(build(a, 5, 5).at(0)).type, c.expected) << c.r3;
    }
}

// A pillar that keeps its hit points in its tile and comes back damaged
// never drops, whatever its third byte says; a whole one does.
TEST_F(TileCreators, APillarDamagedAtCreationNeverDrops)
{
    // The fixture's pillar, keeping its hit points.
    std::string templates = kTileTemplates;
    const std::string pillar = "pillar\n\trender\n\t\timage  Pillar.png\n\tcollision\n\t\tcategory  static\n"
                               "\t\tmask  none\n\t\tsize  1b,1b,2b\n\thealth\n\t\thp  2\n";
    const size_t at = templates.find(pillar);
    ASSERT_NE(at, std::string::npos);
    templates.insert(at + pillar.size(), "\t\tflags  storeHP\n");
    worldstate::entityData.clear();
    worldstate::entityData.parseData(templates);
    const int whole = 4 * 2;  // quarter hearts
    for (const unsigned stored : {0u, 9u, 5u}) {  // none kept, whole, half (hit points + 1)
        gametest::clearEntities();
        Area& a = area(1);
        Blocks::set(a.pos, 5, 5, kTilePillar);
        rands(a, 5, 5, 0, 0, 30);  // t 0.47: a diamond for a whole pillar
        Blocks::setData(a.pos, 5, 5, stored);
        const uint32_t pillar = build(a, 5, 5).at(0);
        EXPECT_EQ(System::Ent::getHealth(pillar).hp, stored == 5u ? whole / 2 : whole) << stored;
        EXPECT_EQ(System::Ent::getItem(pillar).type, stored == 5u ? ItemType(0) : ItemType(kItemDiamond)) << stored;
    }
}

TEST_F(TileCreators, StackedLampsKeepNoLightAndAHeatColumnGlowsOnceFromItsFoot)
{
    Area& a = area(1);
    Blocks::rect(a.pos, 5, 5, 5, 6, kTileLamp);
    const uint32_t lower = build(a, 5, 5).at(0);
    const uint32_t upper = build(a, 5, 6).at(0);
    const uint32_t glow = NameComponent::find("LampGlow", upper, 0);
    EXPECT_NE(glow, 0u);
    EXPECT_TRUE(System::Ent::getLight(lower).empty());
    step();
    step();
    EXPECT_EQ(NameComponent::find("LampGlow", lower, 0), 0u) << "its glow went with the light";
    EXPECT_EQ(NameComponent::find("LampGlow", upper, 0), glow);
    EXPECT_FALSE(System::Ent::getLight(upper).empty());

    Blocks::rect(a.pos, 9, 9, 5, 7, kTileHeat);
    int lights = 0;
    for (int y = 5; y <= 7; ++y) {
        const uint32_t heat = build(a, 9, y).at(0);
        lights += System::Ent::getLight(heat).empty() ? 0 : 1;
        EXPECT_EQ(System::Ent::getLight(heat).empty(), y != 5) << y;
    }
    EXPECT_EQ(lights, 1);
}

TEST_F(TileCreators, TheBrainWakesOnlyWithTwoOfItsItems)
{
    for (int held : {1, 2}) {
        gametest::clearEntities();
        Area& a = area(1, {{kItemEnding, held}});
        a.pattern = 136;
        Blocks::set(a.pos, 3, 5, kTileMisc);
        const uint32_t brain = build(a, 3, 5).at(0);
        EXPECT_EQ(System::Ent::getRender(brain).skin, held >= 2 ? "-alive" : "") << held;
    }
}

// A statue of a dungeon shows its style's own figure, picked among the
// variants by its third byte; a style without figures of its own falls back
// to the plain ones, picked the same way.
TEST_F(TileCreators, AStatueWithoutItsStylesFigureFallsBackToThePlainOne)
{
    struct Case {
        char style;
        int r3;
        const char* frame;
    };
    const Case cases[] = {{'0', 7, "0Statue0.png"}, {'3', 0, "Statue0.png"}, {'3', 7, "Statue1.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.style) + " r3 " + std::to_string(c.r3));
        gametest::clearEntities();
        Area& a = area(1);
        worldstate::world.styleChars[1] = c.style;
        a.styleChar = c.style;
        Blocks::set(a.pos, 6, 7, kTileStatue);
        rands(a, 6, 7, 0, 0, c.r3);
        const std::vector<uint32_t> made = build(a, 6, 7);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(frameOf(made[0]), c.frame);
    }
}

// ---- doors ----------------------------------------------------------------------------------

TEST_F(TileCreators, ADoorWithoutARecordOpensWhiteWithItsLightsHidden)
{
    Area& a = area(1);
    Blocks::set(a.pos, 20, 9, kTileDoor);
    const std::vector<uint32_t> made = build(a, 20, 9);
    std::vector<uint32_t> halves;
    for (uint32_t eid : made) {
        if (Entity::getComponent(DoorComponent::cid, eid) != nullptr) {
            halves.push_back(eid);
        }
    }
    ASSERT_EQ(halves.size(), 2u);
    for (uint32_t half : halves) {
        EXPECT_EQ(System::Ent::getPosition(half).pos.x, 20.5f * 16 + 2);
        EXPECT_FALSE(System::Ent::getDoor(half).locked);
        EXPECT_EQ(System::Ent::getRender(half).sprite->getColor(), gx::Color3B::WHITE);
        const uint32_t light = NameComponent::find("DoorLight", half, 0);
        ASSERT_NE(light, 0u);
        EXPECT_FALSE(System::Ent::getRender(light).sprite->isVisible());
    }
}

// The doors of the ship and of the last level burn orange once the ship
// lies fallen (the story's two "shipFall") or the close has begun (the
// first "ending", on arriving before the great mind): both lamps of a door,
// an open one's too, turn orange and pulse between full and half light.
// One "shipFall" (the fall under way) is not enough, and other levels keep
// their lamps.
TEST_F(TileCreators, TheLastDoorsPulseOrangeOnceTheShipHasFallenOrTheCloseHasBegun)
{
    const gx::Color3B orange(0xff, 0xa1, 0x0c);
    struct Case {
        const char* name;
        int z;
        ItemType item;
        int held;
        bool pulse;
    };
    const int fallen = shippedstory::gives("shipDown", kItemShipFall);
    const int closing = shippedstory::gives("towerBrain1a", kItemEnding);
    const Case cases[] = {
        {"the ship before the fall", -2, kItemShipFall, 0, false},
        {"the ship as it falls", -2, kItemShipFall, 1, false},
        {"the ship fallen", -2, kItemShipFall, fallen, true},
        {"level 10, the ship fallen", 10, kItemShipFall, fallen, true},
        {"level 10, the close begun", 10, kItemEnding, closing, true},
        {"level 9, the close begun", 9, kItemEnding, closing, false},
    };
    gx::ActionManager* actions = gx::Director::getInstance()->getActionManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        Area& a = area(c.z, {{c.item, c.held}});
        Blocks::set(a.pos, 20, 9, kTileDoor);
        std::vector<Sprite*> lamps;
        for (uint32_t eid : build(a, 20, 9)) {
            if (Entity::getComponent(DoorComponent::cid, eid) == nullptr) {
                continue;
            }
            for (const char* name : {"DoorLight", "DoorLightGlow"}) {
                const uint32_t lamp = NameComponent::find(name, eid, 0);
                if (lamp != 0 && System::Ent::getRender(lamp).sprite != nullptr) {
                    lamps.push_back(System::Ent::getRender(lamp).sprite);
                }
            }
        }
        ASSERT_GE(lamps.size(), 2u) << "two halves, a light each (and most a glow)";
        int lowest = 255;
        int highest = 0;
        for (int i = 0; i < 8; ++i) {
            actions->update(0.05f);
            for (const Sprite* lamp : lamps) {
                lowest = std::min(lowest, static_cast<int>(lamp->getOpacity()));
                highest = std::max(highest, static_cast<int>(lamp->getOpacity()));
            }
        }
        for (const Sprite* lamp : lamps) {
            EXPECT_EQ(lamp->getColor() == orange, c.pulse);
        }
        if (c.pulse) {
            EXPECT_EQ(highest, 255);
            EXPECT_LT(lowest, 200) << "down towards half light";
        }
    }
}

// A door tile on the north edge of a room of level 1, its side taken from
// the open path that leaves there: a key door (conditions 1..8) starts
// locked, a switch door (9..16) locked until the hero holds its switch; a
// key door takes its key's colour, a locked door is dimmed (an open switch
// door of a room without a rock colour stays white), and in a
// room of style '9' the lights of a north door are squat and stand 3 units
// further north.
TEST_F(TileCreators, ARecordedDoorStartsLockedByItsKeyOrSwitchAndItsStyleShapesItsLights)
{
    constexpr unsigned kOpenPath = 1;  // the path mark of the tile store
    struct Case {
        const char* name;
        char style;
        int condition;
        std::map<ItemType, int> held;
        bool locked;
        bool white;
        float lightScale;
        float lightLift;  // how far north of the other doors its lights stand
    };
    const ItemType firstSwitch = Constants::getItemTypeForDungeonKey(1, 9);
    const Case cases[] = {
        {"no condition", '0', 0, {}, true, true, 1.0f, 0},
        {"key 1", '0', 1, {}, true, false, 1.0f, 0},
        {"key 8, its key held", '0', 8, {{Constants::getItemTypeForDungeonKey(1, 8), 1}}, true, false, 1.0f, 0},
        {"switch 9 not held", '0', 9, {}, true, false, 1.0f, 0},
        {"switch 9 held", '0', 9, {{firstSwitch, 1}}, false, true, 1.0f, 0},
        {"switch 16 held", '0', 16, {{Constants::getItemTypeForDungeonKey(1, 16), 1}}, false, true, 1.0f, 0},
        {"switch 16, another held", '0', 16, {{firstSwitch, 1}}, true, false, 1.0f, 0},
        {"style 9", '9', 1, {}, true, false, 0.75f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        Area& a = area(1, c.held);
        a.styleChar = c.style;
        a.doors.emplace_back(c.condition, kDoorLocked, a.pos, a.pos + V3i(0, 1, 0));
        Blocks::addFlags(a.pos, 10, a.height - 1, kOpenPath);
        Blocks::set(a.pos, 10, a.height - 1, kTileDoor);
        std::vector<uint32_t> halves;
        for (uint32_t eid : build(a, 10, a.height - 1)) {
            if (Entity::getComponent(DoorComponent::cid, eid) != nullptr) {
                halves.push_back(eid);
            }
        }
        ASSERT_EQ(halves.size(), 2u);
        for (uint32_t half : halves) {
            EXPECT_EQ(System::Ent::getPosition(half).pos, V3f(10.5f * 16, (a.height - 1) * 16 + 2, 0))
                << "a north door stands 2 units into its tile";
            EXPECT_EQ(System::Ent::getDoor(half).locked, c.locked);
            EXPECT_EQ(System::Ent::getRender(half).sprite->getColor() == gx::Color3B::WHITE, c.white);
            const uint32_t light = NameComponent::find("DoorLight", half, 0);
            ASSERT_NE(light, 0u);
            const Sprite* sprite = System::Ent::getRender(light).sprite;
            EXPECT_EQ(sprite->getScaleY(), c.lightScale);
            EXPECT_EQ(sprite->getColor(), System::Ent::getRender(half).sprite->getColor()) << "lit in the door's colour";
            EXPECT_EQ(System::Ent::getPosition(light).pos.y - System::Ent::getPosition(half).pos.y, c.lightLift);
        }
    }
}

// The boss door: the tower's own on the overworld way into a tower; in a
// dungeon, kept shut while a boss switch or the lack of a sword guards it,
// and otherwise left open from the start, its door parts (its own and its
// trim's) stripped and the rest of its dressing kept.
TEST_F(TileCreators, TheBossDoorIsTheTowersOnItsWayAndStandsOpenWhenNothingGuardsIt)
{
    struct Case {
        const char* name;
        int z;
        uint64_t dungeonFlags;
        uint64_t areaFlags;
        const char* door;
        bool open;
    };
    const Case cases[] = {
        {"into a tower", 0, 0, 0, "TbossDoor", false},
        {"unguarded", 1, 0, 0, "bossDoor", true},
        {"behind the boss switch", 1, kDungeonBossSwitch, 0, "bossDoor", false},
        {"in a swordless room", 1, 0, kFlagSwordless, "bossDoor", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        if (c.z > 0) {
            Dungeon& dungeon = worldstate::world.dungeons[c.z];
            DungeonTestAccess::setLevel(dungeon, c.z, c.dungeonFlags);
            DungeonTestAccess::addRoom(dungeon, 0, 0, 0, kFlagBoss);
        }
        Area& a = area(c.z);
        a.flags = c.areaFlags;
        const V3i tower(0, 0, 3);
        gametest::addArea(tower).styleChar = 'T';
        a.setExitDest(tower);
        Blocks::set(a.pos, 10, 15, kTileBossDoor);
        build(a, 10, 15);
        const uint32_t door = NameComponent::find(c.door, 0, 0);
        ASSERT_NE(door, 0u);
        EXPECT_EQ(System::Ent::getPosition(door).pos, V3f(10.5f * 16, 15 * 16, 0));
        EXPECT_EQ(Entity::getComponent(DoorComponent::cid, door) == nullptr, c.open);
        EXPECT_EQ(Entity::getComponent(RenderComponent::cid, door) == nullptr, c.open);
        EXPECT_EQ(Entity::getComponent(CollisionComponent::cid, door) == nullptr, c.open);
        if (c.z > 0) {
            const uint32_t trim = NameComponent::find("BossDoorTrim", door, 0);
            const uint32_t skull = NameComponent::find("BossDoorSkull", door, 0);
            ASSERT_NE(trim, 0u);
            ASSERT_NE(skull, 0u);
            EXPECT_EQ(Entity::getComponent(DoorComponent::cid, trim) == nullptr, c.open);
            EXPECT_NE(Entity::getComponent(RenderComponent::cid, skull), nullptr) << "not a door part";
        }
    }
}

// An overworld entrance of flag number n is an elevator, up for n > 8 and
// down otherwise. Going up, its path is taken away; either way it glows,
// except while an elevator ride is already under way.
TEST_F(TileCreators, AnEntranceIsAnElevatorThatGlowsAndGoingUpLosesItsPath)
{
    struct Case {
        const char* name;
        int number;
        FluxType running;
        FluxType flux;
        bool path;
        bool glow;
    };
    const Case cases[] = {
        {"number 3", 3, 0, 9, true, true},
        {"number 9", 9, 0, 8, false, true},
        {"number 9 while riding up", 9, 8, 8, false, false},
        {"number 3 while riding down", 3, 9, 9, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        Area& a = area(0);
        a.flags = uint64_t(1) << (c.number + 31);
        worldstate::world.styleChars[c.number] = '0';
        a.setExitDest(V3i(0, 0, c.number));
        Flux::fluxType = c.running;
        Blocks::set(a.pos, 10, 12, kTileEntrance);
        const std::vector<uint32_t> made = build(a, 10, 12);
        Flux::fluxType = 0;
        // What the entrance lets go of is queued during this step and goes
        // before the next.
        step();
        step();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(System::Ent::getExit(made.front()).flux, c.flux);
        EXPECT_EQ(NameComponent::find("EntrancePath", 0, 0) != 0, c.path);
        EXPECT_NE(NameComponent::find("EntranceGround", 0, 0), 0u) << "the ground stays";
        const uint32_t glow = NameComponent::find("ElevatorGlow", 0, 0);
        EXPECT_EQ(glow != 0, c.glow);
        if (glow != 0) {
            EXPECT_EQ(System::Ent::getPosition(glow).pos, V3f(10.5f * 16, 12 * 16, 0));
        }
    }
}

// ---- the stairs exit -------------------------------------------------------------------------

// The way down from an overworld area at tile (10, 8): a cave door walled in
// on three sides, or a hidden hole of a secret area; hidden under a bush it
// is found by fire only, elsewhere by bombs; with nowhere to lead it is not
// made at all.
TEST_F(TileCreators, TheStairsExitShowsAsTheAreaHasItAndIsFoundByWhatCanReachIt)
{
    constexpr uint64_t kFire = 0x800000;
    constexpr uint64_t kBombs = 0xc0000;
    struct Case {
        const char* name;
        uint64_t flags;
        TileType under;     // the tile the exit lies on
        TileType north;     // the tile north of it
        bool hidden;
        V3i dest;
        const char* frame;  // of the exit itself, "" when not drawn
        const char* ground; // the ground entity's frame, "" for none
        int blockers;
        uint64_t foundBy;
    };
    const Case cases[] = {
        {"cave door", 0, kTileEmpty, kTileEmpty, false, V3i(0, 0, -1), "MountainCaveDoor.png",
         "MountainCaveDoorGround.png", 3, 0},
        {"secret hole", kFlagSecret, kTileEmpty, kTileEmpty, false, V3i(0, 0, -1), "GroundSecret.png", "", 0, 0},
        {"secret under a mountain", kFlagSecret, kTileEmpty, kTileMountain, false, V3i(0, 0, -1),
         "MountainSecret.png", "", 0, 0},
        {"hidden under a bush", 0, kTileBush, kTileEmpty, true, V3i(0, 0, -1), "", "MountainCaveDoorGround.png", 3,
         kFire},
        {"hidden elsewhere", 0, kTileEmpty, kTileEmpty, true, V3i(0, 0, -1), "", "MountainCaveDoorGround.png", 3,
         kBombs},
        {"nowhere to lead", 0, kTileEmpty, kTileEmpty, false, V3i::INVALID, nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        Area& a = area(0);
        a.flags = c.flags;
        a.exitHidden = c.hidden;
        a.setExitDest(c.dest);
        Blocks::set(a.pos, 10, 8, c.under);
        Blocks::set(a.pos, 10, 9, c.north);
        const size_t before = a.entities.size();
        a.createStairsTile(10, 8);
        const std::vector<uint32_t> made(a.entities.begin() + static_cast<long>(before), a.entities.end());
        if (c.frame == nullptr) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_FALSE(made.empty());
        const uint32_t exit = made.front();
        const System::Ent e(exit);
        ASSERT_TRUE(e.exit().full());
        EXPECT_EQ(e.exit().area, c.dest);
        EXPECT_EQ(e.exit().flux, 2) << "down from the overworld";
        EXPECT_EQ(e.position->pos, V3f(10.5f * 16, 8 * 16, 0));
        EXPECT_EQ(e.collision->size, V3f(20, 6, 30));
        EXPECT_EQ(frameOf(exit), c.frame);
        EXPECT_EQ(e.collision->mask & (kFire | kBombs), c.foundBy);
        std::string ground;
        int blockers = 0;
        for (uint32_t eid : made) {
            if (eid == exit) {
                continue;
            }
            const System::Ent other(eid);
            if (other.render->full()) {
                ground = frameOf(eid);
            } else if (other.collision->full() && other.collision->category == CollisionComponent::kStatic) {
                ++blockers;
            }
        }
        EXPECT_EQ(ground, c.ground);
        EXPECT_EQ(blockers, c.blockers);
    }
}

// The way down into a dungeon from the overworld: a dungeon of style '2'
// entered underground shows its own carved mouth, with its rock, a pulsing
// glow and two more blockers at its flanks; any other dungeon shows the
// runed cave door between the usual three.
TEST_F(TileCreators, AStyleTwoUndergroundEntranceShowsItsCarvedMouthBetweenFiveBlockers)
{
    struct Case {
        const char* name;
        char style;
        uint64_t dungeonFlags;
        const char* frame;
        const char* ground;  // "" for none
        bool rock;
        int blockers;
    };
    const Case cases[] = {
        {"style 2 underground", '2', kDungeonEntranceUnderground, "02Entrance.png", "MountainCaveDoorGround.png", true,
         5},
        {"style 3 underground", '3', kDungeonEntranceUnderground, "MountainCaveDoorGroundRunes.png", "", false, 3},
        {"style 2 on the surface", '2', 0, "MountainCaveDoorGroundRunes.png", "", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        DungeonTestAccess::setLevel(worldstate::world.dungeons[1], 1, c.dungeonFlags);
        Area& a = area(0);
        worldstate::world.styleChars[1] = c.style;
        a.flags = kFlagEntrance;
        a.setExitDest(V3i(0, 0, 1));
        const size_t before = a.entities.size();
        a.createStairsTile(10, 8);
        const std::vector<uint32_t> made(a.entities.begin() + static_cast<long>(before), a.entities.end());
        ASSERT_FALSE(made.empty());
        const uint32_t mouth = made.front();
        EXPECT_EQ(System::Ent::getExit(mouth).area, V3i(0, 0, 1));
        EXPECT_EQ(frameOf(mouth), c.frame);
        EXPECT_EQ(Entity::getComponent(ShadowComponent::cid, mouth) != nullptr, c.rock) << "the carved mouth casts";
        std::vector<std::string> shown;
        int blockers = 0;
        for (uint32_t eid : made) {
            const System::Ent e(eid);
            if (eid != mouth && e.render->full()) {
                shown.push_back(frameOf(eid));
            } else if (eid != mouth && e.collision->full() && e.collision->category == CollisionComponent::kStatic) {
                ++blockers;
            }
        }
        std::vector<std::string> expected;
        if (*c.ground != 0) {
            expected.emplace_back(c.ground);
        }
        if (c.rock) {
            expected.emplace_back("02EntranceRock.png");
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(blockers, c.blockers);
    }
}

// The teleporter of a dungeon's goal room lights up slowly, over 9 s; the
// one in the room before the boss over 0.9 s. Its light starts dark, is half
// up half way and full at the end.
TEST_F(TileCreators, AGoalRoomsTeleporterLightFadesInTenTimesSlowerThanTheOthers)
{
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(
        gx::SpriteFrame::createWithTexture(
            gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Empty.png")->getTexture(), gx::Rect(0, 0, 16, 32)),
        "TeleportField0.png");
    struct Case {
        const char* name;
        uint64_t flags;
        float seconds;
    };
    const Case cases[] = {{"goal room", kFlagGoal, 9.0f}, {"before the boss", kFlagBeforeBoss, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        worldstate::world.mazes[1].setup(4, 4, 0, 0);  // rooms are found by their flags
        Area& a = area(1);
        a.flags = c.flags;
        const V3i elsewhere(1, 0, 1);
        gametest::addArea(elsewhere, kFlagEntrance | kFlagBeforeBoss);
        a.setExitDest(elsewhere);
        const size_t before = a.entities.size();
        a.createStairsTile(10, 12);
        ASSERT_GT(a.entities.size(), before);
        const uint32_t teleporter = a.entities[before];
        ASSERT_EQ(System::Ent(teleporter).exit().flux, 4) << "not a teleporter";
        const LightComponent& light = System::Ent::getLight(teleporter);
        ASSERT_TRUE(light.full());
        EXPECT_EQ(light.color.a, 0.0f) << "lit before its fade";
        const int frames = static_cast<int>(std::lround(c.seconds / Tick::kStep));
        for (int i = 0; i < frames / 2; ++i) {
            step();
        }
        EXPECT_NEAR(light.color.a / 0.907f, 0.5f, 0.05f) << "half way";
        for (int i = frames / 2; i < frames + 2; ++i) {
            step();
        }
        EXPECT_NEAR(light.color.a, 0.907f, 1e-4f) << "at the end";
    }
    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("TeleportField0.png");
}

// A flight of side stairs one tile wide, three high, cut from a frame of 3 x 4
// tiles: a left flight (46) takes the frame's left column for its top tile
// and the right column below it; a right flight (47) decides by its bottom
// tile instead, swaps the sides and is drawn mirrored.
TEST_F(TileCreators, OneColumnSideStairsCutTheirFrameByTheirEndsAndTheRightOnesMirror)
{
    auto* flight = gx::SpriteFrame::createWithTexture(
        gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Empty.png")->getTexture(), gx::Rect(0, 0, 48, 64));
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(flight, "StairsL.png");
    worldstate::entityData.parseData("stairsL\n\trender\n\t\timage  StairsL.png\n");
    Area& a = area(1);
    for (int y = 4; y <= 6; ++y) {
        Blocks::set(a.pos, 5, y, kTileStairsLeft);
        Blocks::set(a.pos, 12, y, kTileStairsRight);
    }
    struct Cut {
        int x, y;
        int column, row;
        bool flipped;
    };
    const Cut cuts[] = {
        {5, 6, 0, 0, false}, {5, 5, 2, 3, false}, {5, 4, 2, 3, false},
        {12, 6, 0, 0, true}, {12, 5, 0, 1, true}, {12, 4, 2, 3, true},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const std::vector<uint32_t> made = build(a, c.x, c.y);
        ASSERT_EQ(made.size(), 1u);
        const Sprite* sprite = System::Ent::getRender(made[0]).sprite;
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->getTextureRect().equals(gx::Rect(16.0f * c.column, 16.0f * c.row, 16, 16)))
            << sprite->getTextureRect().origin.x << ' ' << sprite->getTextureRect().origin.y << ' '
            << sprite->getTextureRect().size.width;
        EXPECT_EQ(sprite->isFlippedX(), c.flipped);
    }
    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("StairsL.png");
}

// ---- whole areas ----------------------------------------------------------------------------

// ---- switch stones and set pieces ---------------------------------------------------------------

TEST_F(TileCreators, SwitchStonesStandForTheLevelsSwitchesInRowOrderAndLightOneAfterAnother)
{
    worldstate::entityData.parseData("switchStone\n\trender\n\t\timage  Pillar.png\n");
    // Row order: (5, 2) is the first stone, (2, 3) the second, (8, 3) the third.
    Area& a = area(4, {{Constants::getItemTypeForDungeonKey(4, 3 + 8), 1}});
    const int xs[] = {5, 8, 2};
    const int ys[] = {2, 3, 3};
    for (int i = 0; i < 3; ++i) {
        Blocks::set(a.pos, xs[i], ys[i], kTileSwitchStone);
    }
    std::map<int, Sprite*> stones;  // by x
    for (int i = 0; i < 3; ++i) {
        stones[xs[i]] = System::Ent::getRender(build(a, xs[i], ys[i]).at(0)).sprite;
    }
    EXPECT_EQ(stones[5]->getChildrenCount(), 0u) << "switch 1 is not held";
    EXPECT_EQ(stones[2]->getChildrenCount(), 0u) << "switch 2 is not held";
    ASSERT_EQ(stones[8]->getChildrenCount(), 1u) << "the third stone glows for switch 3";
    gx::Node* glow = stones[8]->getChildren().at(0);
    EXPECT_EQ(glow->getColor(), mix(stones[8]->getColor(), gx::Color3B::WHITE, 0.707));
    EXPECT_EQ(glow->getGlobalZOrder(), stones[8]->getGlobalZOrder() + 1);

    gx::ActionManager* actions = gx::Director::getInstance()->getActionManager();
    const float delay = 2 * 1.618f * 0.75f;
    float t = 0;
    for (; t < delay - 0.05f; t += 0.05f) {
        actions->update(0.05f);
    }
    EXPECT_EQ(glow->getOpacity(), 0) << "dark until the two stones before it had their turn";
    for (; t < delay + 1.7f; t += 0.05f) {
        actions->update(0.05f);
    }
    EXPECT_EQ(glow->getOpacity(), 245);
    int lowest = 255;
    for (int i = 0; i < 200; ++i) {
        actions->update(0.05f);
        lowest = std::min(lowest, static_cast<int>(glow->getOpacity()));
    }
    EXPECT_EQ(lowest, 245) << "it stays lit";
}

// The refill shrine: the plate the hero stands on and the pillars where
// the tile puts them, and the triangle under the plate mostly the area's
// dirt with a quarter of the rock it stands among.
TEST_F(TileCreators, TheRefillShrinesTriangleIsThreeQuartersDirtAndAQuarterRock)
{
    Area& a = area(0);
    a.colors = {gx::Color3B(0, 120, 240), gx::Color3B(9, 9, 9), gx::Color3B(200, 40, 0)};  // dirt, grass, rock
    Blocks::set(a.pos, 10, 12, kTileRefill);
    const std::vector<uint32_t> made = build(a, 10, 12);
    ASSERT_EQ(made.size(), 6u);
    EXPECT_EQ(System::Ent::getPosition(made[1]).pos, V3f(167, 156, 0)) << "the plate";
    EXPECT_EQ(System::Ent::getName(made[1]).name, "Refill");
    EXPECT_EQ(System::Ent::getPosition(made[3]).pos, V3f(58, 148, 0)) << "the left pillar";
    EXPECT_EQ(frameOf(made[2]), "RefillTriangle.png");
    EXPECT_EQ(System::Ent::getRender(made[2]).sprite->getColor(), gx::Color3B(50, 100, 180));
    EXPECT_EQ(System::Ent::getRender(made[1]).sprite->getColor(), gx::Color3B(89, 87, 82)) << "the runes start dark";
}

TEST_F(TileCreators, AFreedThiefsSphereIsReleasedAndACrashIsDressedAndMirroredByItsSide)
{
    worldstate::entityData.parseData(
        "SphereBig\n\trender\n\t\timage  Pillar.png\n\tai\n\t\tscan  1\n"
        "bikeCrash\n\trender\n\t\timage  Pillar.png\n\tchildren\n\t\tchild\n\t\t\trender\n"
        "\t\t\t\timage  Empty.png\n");
    for (const int thief : {0, 1}) {
        SCOPED_TRACE(thief);
        gametest::clearEntities();
        Area& a = area(0, {{362, thief}});
        a.pattern = 144;
        a.addName("Thief", 1);
        a.loopPositions["Sphere0.wav"] = gx::Vec2(40, 40);
        Blocks::set(a.pos, 5, 5, kTileSphere);
        const uint32_t sphere = build(a, 5, 5).at(0);
        EXPECT_EQ(System::Ent::getAI(sphere).empty(), thief == 1) << "a freed sphere stops acting";
        EXPECT_EQ(a.loopPositions.count("Sphere0.wav"), thief == 1 ? 0u : 1u) << "and stops humming";
        EXPECT_EQ(System::Ent::getRender(sphere).animName == "released", thief == 1);
    }
    for (const int x : {4, 15}) {
        SCOPED_TRACE(x);
        gametest::clearEntities();
        Area& a = area(0);
        a.pattern = 147;  // the first crash site
        Blocks::set(a.pos, x, 5, kTileBikeCrash);
        const uint32_t crash = build(a, x, 5).at(0);
        std::vector<uint32_t> parts{crash};
        NameComponent::findAll(parts, "", crash, 0);
        ASSERT_EQ(parts.size(), 2u);
        for (const uint32_t eid : parts) {
            EXPECT_EQ(System::Ent::getRender(eid).skin, "-bikeCrash1");
            EXPECT_EQ(System::Ent::getRender(eid).sprite->isFlippedX(), x > a.centerX) << "mirrored on the right half";
        }
    }
}

TEST_F(TileCreators, AGatePieceIsDrawnOffByItsTilesOwnBytesTheSameAtEveryBuild)
{
    gametest::defineProfile("GloveGate", "attributes\n\trender\n\t\timage  Pillar.png\n"
                                         "\tcollision\n\t\tcategory  static\n\t\tsize  16,16,16\n");
    // The anchor for the tile's bytes (r2, r3), built twice.
    gx::Size size;
    const auto anchors = [this, &size](int r2, int r3) {
        std::vector<gx::Vec2> out;
        for (int build = 0; build < 2; ++build) {
            gametest::clearEntities();
            Area& a = area(6);
            Blocks::set(a.pos, 5, 5, kTileGloveGate);
            rands(a, 5, 5, 0, r2, r3);
            const RenderComponent& render = System::Ent::getRender(this->build(a, 5, 5).at(0));
            out.push_back(render.sprite->getAnchorPoint());
            size = render.sprite->getContentSize();
        }
        EXPECT_EQ(out[0], out[1]) << "the same at every build";
        return out[0];
    };
    const gx::Vec2 still = anchors(1, 2);  // 1 mod 3 - 1 = 0, 2 mod 5 - 2 = 0
    ASSERT_GT(size.width, 0);
    struct Case {
        int r2, r3;
        float dx, dy;  // content pixels aside and up
    };
    for (const Case& c : {Case{5, 8, 1, 1}, Case{0, 0, -1, -2}, Case{2, 9, 1, 2}}) {
        SCOPED_TRACE(c.r2 * 1000 + c.r3);
        const gx::Vec2 moved = anchors(c.r2, c.r3);
        EXPECT_FLOAT_EQ(moved.x, still.x + c.dx / size.width);
        EXPECT_FLOAT_EQ(moved.y, still.y - c.dy / size.height);
    }
    gametest::restoreProfiles();
}

// Zero made as planned and set going: his mode, his facing, his first
// animation, a place off the tile grid kept as given, and in the outro his
// shadow lowered.
TEST_F(TileCreators, ZeroIsMadeTurnedAndSetGoingAsPlanned)
{
    gametest::defineProfile("Zero", "attributes\n\trender\n\t\timage  Pillar.png\n"
                                    "\tcollision\n\t\tcategory  neutral\n\t\tsize  8,8,8\n"
                                    "\tmove\n\t\tmask  static\n\t\tspeed  1,1,0\n"
                                    "\tshadow\n\t\timage  Pillar.png\n"
                                    "behavior\n\tsequence\n");
    struct Case {
        const char* what;
        int z;
        PatternType pattern;
        FluxType flux;
        V3f at;
        int mode;
        CompassDir facing;
        const char* animation;
        int loops;
        float shadowY;
    };
    const Case cases[] = {
        // Four rows under the stairs at tile (0, 0): below the grid.
        {"on the ship", 0, kPatternZeroShip1, kFluxNone, V3f(8, -64, 0), 1, kCompassN, "invisible", 0, 0},
        {"by the ship's smith in the outro", -2, kPatternShipSmith, kFluxOutro, V3f(12.5f * 16, 11 * 16, 0), 20,
         kCompassNone, "idle", -1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gametest::clearEntities();
        Area& a = area(c.z);
        a.pattern = c.pattern;
        Flux::fluxType = c.flux;
        a.createZeroNPC();
        Flux::fluxType = kFluxNone;
        const uint32_t zero = NameComponent::find("Zero", 0, 0);
        ASSERT_NE(zero, 0u);
        System::Ent ent(zero);
        ASSERT_TRUE(ent.ai->full());
        EXPECT_EQ(ent.ai->mode, c.mode);
        EXPECT_EQ(ent.move->lastDir, c.facing);
        EXPECT_EQ(ent.position->pos, c.at);
        EXPECT_EQ(ent.render->animName, c.animation);
        EXPECT_EQ(ent.render->animLoops, c.loops);
        EXPECT_TRUE(ent.render->skin.empty());
        if (ent.shadow().full()) {
            EXPECT_EQ(ent.shadow().offsetY, c.shadowY);
        }
    }
    gametest::restoreProfiles();
}

TEST_F(TileCreators, AShopStandGlowsWhileItsPricePanelShows)
{
    worldstate::entityData.parseData("ItemSwitch\n\trender\n\t\timage  Pillar.png\n"
                                     "ItemHolder\n\trender\n\t\timage  Empty.png\n");
    Area& shop = area(-3);
    shop.items = {kItemBomb};
    const uint32_t heroEid = placeHero(V3f(300, 200, 0));
    shop.createItems();
    uint32_t offer = 0;
    for (uint32_t eid : shop.entities) {
        if (System::Ent::getItem(eid).type == kItemBomb) {
            offer = eid;
        }
    }
    ASSERT_NE(offer, 0u);
    const uint32_t stand = NameComponent::find("ItemSwitch0", 0, 0);
    ASSERT_NE(stand, 0u);
    gx::Node* glow = System::Ent::getRender(stand).sprite->getChildByTag(2);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(getItemSwitchGlowSprite(0), glow);
    EXPECT_EQ(getItemSwitchGlowSprite(1), nullptr) << "one stand only";
    gx::Node* picture = System::Ent::getRender(stand).sprite->getChildByTag(1);
    ASSERT_NE(picture, nullptr);
    gx::Node* panel = GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(glow->isVisible());
    // The game asks every frame.
    const auto stay = [offer](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            Anims::showItemInfo(offer, 16, 24);
            step();
        }
    };
    const auto standAt = [heroEid](const V3f& at, FluxType flux) {
        Flux::fluxType = flux;
        Flux::fluxPhase = flux != 0 ? 1 : 0;
        Entity::getWritable<PositionComponent>(heroEid).pos = at;
    };
    const V3f before(120, 60, 0);
    const V3f across(300, 200, 0);

    // The purchase question (13) leaves the panel open; any other running
    // transition (a segue, 25) closes it.
    struct Stand {
        const char* what;
        V3f at;
        FluxType flux;
        bool lit;
    };
    const Stand stands[] = {
        {"before the item", before, 0, true},    {"asked to buy", before, 13, true},
        {"in a segue", before, 25, false},       {"asked again", before, 13, true},
        {"across the shop", across, 0, false},   {"asked across the shop", across, 13, false},
    };
    for (const Stand& s : stands) {
        SCOPED_TRACE(s.what);
        standAt(s.at, s.flux);
        stay(1.0);
        EXPECT_EQ(glow->isVisible(), s.lit);
        EXPECT_EQ(panel->isVisible(), s.lit);
        EXPECT_EQ(picture->getChildrenCount() > 0, s.lit) << "the picture glows while open";
    }

    // Opening: the panel unfolds from a flat strip, the glow fades in and
    // breathes between full and half, and the picture gets the item's glow
    // with its motes.
    standAt(before, 0);
    Anims::showItemInfo(offer, 16, 24);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FLOAT_EQ(panel->getScaleX(), 2.5f);
    EXPECT_FLOAT_EQ(panel->getScaleY(), 0.01f);
    EXPECT_TRUE(glow->isVisible());
    EXPECT_EQ(glow->getOpacity(), 0);
    int motes = 0;
    for (gx::Node* child : picture->getChildren()) {
        motes += dynamic_cast<Particles*>(child) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(motes, 1);
    stay(0.3);
    EXPECT_NEAR(panel->getScaleX(), 1.0f, 0.01f);
    EXPECT_NEAR(panel->getScaleY(), 1.0f, 0.01f);
    stay(0.4);  // 0.7 s: just past full
    EXPECT_GT(glow->getOpacity(), 230);
    stay(1.2);  // 1.9 s: just past half
    EXPECT_GE(glow->getOpacity(), 128);
    EXPECT_LT(glow->getOpacity(), 160);

    // Closing, asked every frame: the picture's glow goes at once, the
    // panel folds away in 0.05 s and the stand's glow fades for 0.808 s.
    standAt(across, 0);
    Anims::showItemInfo(offer, 16, 24);
    EXPECT_EQ(picture->getChildrenCount(), 0);
    EXPECT_TRUE(glow->isVisible()) << "still fading";
    stay(0.1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(glow->isVisible());
    EXPECT_LT(glow->getOpacity(), 160);
    stay(0.75);  // 0.87 s
    EXPECT_FALSE(glow->isVisible()) << "a close asked again does not restart the fade";

    Flux::fluxType = 0;
    Flux::fluxPhase = 0;
    // Leaving the shop takes its panel and the panel's breathing with it.
    panel->removeFromParentAndCleanup(true);
}

// A switch in an area's list opens a door and takes no stand, yet keeps
// its place in the list: what replaces a later item is chosen by the list
// index, where it stands by the slot.
TEST_F(TileCreators, SwitchItemsTakeNoSlotButKeepTheirListIndex)
{
    worldstate::entityData.parseData("ItemSwitch\n\trender\n\t\timage  Pillar.png\n"
                                     "ItemHolder\n\trender\n\t\timage  Empty.png\n");
    constexpr ItemType kFirstSwitch = 260;
    ASSERT_TRUE(Constants::isSwitch(kFirstSwitch));
    constexpr ItemType kBombBag = 118;
    Area& shop = area(-3, {{kBombBag, 1}, {kItemGlove, 1}});  // replacements: bombs, then a life
    shop.items = {kFirstSwitch, kItemGlove};
    Game::setMyPlayerEid(GameScene::_heroEids.back(), 0);
    shop.createItems();
    std::vector<uint32_t> offers;
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        if (System::Ent::getItem(eid).type != 0) {
            offers.push_back(eid);
        }
    }
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(System::Ent::getItem(offers[0]).type, kItemLife) << "the second replacement, as the glove is second";
    EXPECT_EQ(System::Ent::getPosition(offers[0]).pos, V3f(120, 70, 0)) << "the first stand";
    EXPECT_NE(NameComponent::find("ItemSwitch0", 0, 0), 0u);
    EXPECT_EQ(NameComponent::find("ItemSwitch1", 0, 0), 0u) << "no stand for the switch";
    for (int slot = 0; slot < 3; ++slot) {
        if (gx::Node* panel = GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag + slot)) {
            panel->removeFromParentAndCleanup(true);
        }
    }
}

// A store has three stands along its back wall; a fourth item for sale
// is laid out as any area lays its item, with a stand of its own there.
TEST_F(TileCreators, AFourthShopItemStandsWhereAnAreasItemWould)
{
    worldstate::entityData.parseData("ItemSwitch\n\trender\n\t\timage  Pillar.png\n"
                                     "ItemHolder\n\trender\n\t\timage  Empty.png\n");
    Area& shop = area(-3);
    shop.items = {kItemBomb, kItemLife, kItemGlove, kItemTophat};
    Game::setMyPlayerEid(GameScene::_heroEids.back(), 0);
    shop.createItems();
    std::map<ItemType, V3f> offered;
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        if (System::Ent::getItem(eid).type != 0) {
            offered[System::Ent::getItem(eid).type] = System::Ent::getPosition(eid).pos;
        }
    }
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_EQ(offered[kItemBomb], V3f(120, 70, 0));
    EXPECT_EQ(offered[kItemLife], V3f(212, 70, 0));
    EXPECT_EQ(offered[kItemGlove], V3f(300, 70, 0));
    const V3f middle(std::round(shop.size.x / 2), std::round(shop.size.y / 2 - Area::blockSize.y), 0);
    EXPECT_EQ(offered[kItemTophat], middle) << "the fourth is not where an area's item lies";
    const uint32_t fourth = NameComponent::find("ItemSwitch3", 0, 0);
    ASSERT_NE(fourth, 0u) << "the fourth item has no stand";
    EXPECT_EQ(System::Ent::getPosition(fourth).pos, middle);
    for (int slot = 0; slot < 4; ++slot) {
        if (gx::Node* panel = GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag + slot)) {
            panel->removeFromParentAndCleanup(true);
        }
    }
}

// Every stand of a four-item store, the fourth included, opens its own
// price panel and lights its own stand while the hero stands before it,
// also under the purchase question (which frames the open panel by its
// size); buying from a stand takes that stand's panel and glow away.
TEST_F(TileCreators, EachOfFourStandsShowsItsOwnPriceAndGlowAlsoWhenAskedToBuy)
{
    worldstate::entityData.parseData("ItemSwitch\n\trender\n\t\timage  Pillar.png\n"
                                     "ItemHolder\n\trender\n\t\timage  Empty.png\n");
    Area& shop = area(-3);
    const std::vector<ItemType> wares = {kItemBomb, kItemLife, kItemGlove, kItemTophatBombs};
    shop.items = wares;
    const uint32_t heroEid = placeHero(V3f(300, 200, 0));
    Game::setMyPlayerEid(heroEid, 0);
    shop.createItems();

    struct Slot {
        uint32_t offer = 0;
        gx::LayerColor* panel = nullptr;
        gx::Node* glow = nullptr;
    };
    std::vector<Slot> slots(wares.size());
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        const auto at = std::find(wares.begin(), wares.end(), System::Ent::getItem(eid).type);
        if (at != wares.end()) {
            slots[static_cast<size_t>(at - wares.begin())].offer = eid;
        }
    }
    std::vector<std::string> prices;
    for (size_t n = 0; n < slots.size(); ++n) {
        SCOPED_TRACE(n);
        Slot& slot = slots[n];
        ASSERT_NE(slot.offer, 0u);
        const uint32_t stand = NameComponent::find("ItemSwitch" + std::to_string(n), 0, 0);
        ASSERT_NE(stand, 0u);
        slot.glow = System::Ent::getRender(stand).sprite->getChildByTag(2);
        slot.panel = dynamic_cast<gx::LayerColor*>(
            GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag + static_cast<int>(n)));
        ASSERT_NE(slot.glow, nullptr);
        ASSERT_NE(slot.panel, nullptr);
        prices.push_back(std::to_string(System::Ent::getItem(slot.offer).price));
    }
    // Told apart by their prices, or a panel shown for the wrong stand
    // would pass.
    ASSERT_EQ(prices, (std::vector<std::string>{"10", "2", "170", "80"}));

    // The price is the panel's last line.
    const auto shownPrice = [](const gx::Node* panel) {
        std::string last;
        for (const gx::Node* child : panel->getChildren()) {
            if (const auto* label = dynamic_cast<const gx::Label*>(child)) {
                last = label->getString();
            }
        }
        return last;
    };
    for (FluxType flux : {FluxType(0), FluxType(13)}) {
        for (size_t asked = 0; asked < slots.size(); ++asked) {
            SCOPED_TRACE(testing::Message() << "flux " << flux << ", before stand " << asked);
            Flux::fluxType = flux;
            Flux::fluxPhase = flux != 0 ? 1 : 0;
            Entity::getWritable<PositionComponent>(heroEid).pos = System::Ent::getPosition(slots[asked].offer).pos;
            // Asked every frame, as play does: the stand left behind folds
            // its panel and fades its glow out within a second.
            for (int frame = 0; frame < 60; ++frame) {
                GearSystem::animateStore(0);
                step();
            }
            for (size_t n = 0; n < slots.size(); ++n) {
                EXPECT_EQ(slots[n].panel->isVisible(), n == asked) << "panel " << n;
                EXPECT_EQ(slots[n].glow->isVisible(), n == asked) << "glow " << n;
            }
            EXPECT_EQ(shownPrice(slots[asked].panel), prices[asked]);
            const gx::Size size = slots[asked].panel->getContentSize();
            EXPECT_EQ(Anims::getItemInfoSize(), V2f(size.width, size.height));
        }
    }
    Flux::fluxType = 0;
    Flux::fluxPhase = 0;

    // Bought from the fourth stand: its panel and glow fade and go.
    EXPECT_NEAR(Anims::purchaseItem(3), 1.2f, 1e-6f);
    for (int i = 0; i < 30; ++i) {
        step();
    }
    EXPECT_EQ(GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag + 3), nullptr);
    EXPECT_EQ(System::Ent::getRender(NameComponent::find("ItemSwitch3", 0, 0)).sprite->getChildByTag(2), nullptr);
    EXPECT_NE(GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag + 2), nullptr) << "another stand's";
    for (int slot = 0; slot < Anims::kStoreSlots; ++slot) {
        if (gx::Node* panel = GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag + slot)) {
            panel->removeFromParentAndCleanup(true);
        }
    }
}

// The gear step in a store: two shown heroes, the first before a stand
// with its panel open and the sword drawn, and forty offers (the shop's
// own and loose ones) take the same path every step without the heap.
TEST_F(TileCreators, AStoreStepWithTwoHeroesAndFortyOffersAllocatesNothing)
{
    worldstate::entityData.parseData("ItemSwitch\n\trender\n\t\timage  Pillar.png\n"
                                     "ItemHolder\n\trender\n\t\timage  Empty.png\n");
    Area& shop = area(-3, {{kItemSword, 1}});
    shop.flags |= kFlagStore;
    shop.items = {kItemBomb};
    gametest::addHero({});
    for (uint32_t eid : GameScene::_heroEids) {
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(300, 200, 0)));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();  // the component's reference
        GameScene::getMainLayer()->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
    }
    const std::vector<uint32_t> heroes = GameScene::_heroEids;
    GameScene::_heroes.clear();  // their handles again, now with a place and a sprite
    GameScene::_heroEids.clear();
    for (uint32_t eid : heroes) {
        System::Ent placed(eid);
        GameScene::addHero(placed);
    }
    GearComponent& gear = Entity::getWritable<GearComponent>(heroes[0]);
    gear.equipped[0] = kItemSword;
    gear.ready[0] = true;
    shop.createItems();
    uint32_t offer = 0;
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        if (System::Ent::getItem(eid).type == kItemBomb) {
            offer = eid;
        }
    }
    ASSERT_NE(offer, 0u);
    Entity::getWritable<PositionComponent>(heroes[0]).pos = System::Ent::getPosition(offer).pos;
    while (Entity::getAll(ItemComponent::cid).size() < 40) {
        const uint32_t loose = Entity::create();
        const float i = static_cast<float>(Entity::getAll(ItemComponent::cid).size());
        Entity::addComponent(PositionComponent::cid, loose, new PositionComponent(V3f(10 * i, 20, 0)));
        Entity::addComponent(ItemComponent::cid, loose, new ItemComponent(kItemDiamond, 0));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        GameScene::getMainLayer()->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, loose, render);
    }
    gx::Node* panel = GameScene::getMainScene()->getChildByTag(Anims::kItemInfoTag);
    ASSERT_NE(panel, nullptr);
    StorySystem::setStatus("swordReady", false);
    GearSystem::tick(Tick::kStep);  // the panel opens and its sound is loaded
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(StorySystem::getStatus("swordReady"));
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    testsupport::AllocationCount counter;
    for (int i = 0; i < 60; ++i) {
        GearSystem::tick(Tick::kStep);
    }
    EXPECT_EQ(counter.allocations(), 0u);
    EXPECT_TRUE(panel->isVisible());
    panel->removeFromParentAndCleanup(true);
}

TEST_F(TileCreators, ThreeFixtureAreasArePinnedAndBuildTheSameTwice)
{
    struct Fixture {
        const char* what;
        int z;
        uint32_t hash;
        void (*lay)(Area&);
    };
    const Fixture fixtures[] = {
        {"walls with a door", 1, 3282024983u,
         [](Area& a) {
             Blocks::rect(a.pos, 0, 20, 19, 19, kTileWall);
             Blocks::rect(a.pos, 0, 0, 0, 19, kTileWall);
             Blocks::rect(a.pos, 20, 20, 0, 19, kTileWall);
             Blocks::set(a.pos, 20, 9, kTileDoor);
             Blocks::rect(a.pos, 6, 8, 6, 8, kTilePillar);
             Blocks::set(a.pos, 12, 12, kTileLamp);
         }},
        {"a lake with bridges", 0, 3666519728u,
         [](Area& a) {
             Blocks::rect(a.pos, 3, 17, 5, 13, kTileWater);
             Blocks::rect(a.pos, 3, 17, 9, 9, kTileBridgeH);
             Blocks::rect(a.pos, 10, 10, 5, 7, kTileBridgeV);
             Blocks::rect(a.pos, 2, 4, 15, 17, kTileBush);
             Blocks::set(a.pos, 18, 16, kTileTree);
         }},
        {"mountains and sky", 0, 1187176135u,
         [](Area& a) {
             Blocks::rect(a.pos, 0, 20, 14, 19, kTileMountain);
             for (int x = 0; x <= 20; ++x) {
                 for (int y = 14; y <= 19; ++y) {
                     Blocks::setHeight(a.pos, x, y, std::min(5, y - 12) * 16);
                 }
             }
             Blocks::rect(a.pos, 5, 9, 3, 6, kTileSky);
             Blocks::rect(a.pos, 12, 14, 3, 4, kTileRock);
         }},
    };
    for (const Fixture& f : fixtures) {
        gametest::clearEntities();
        Area& a = area(f.z);
        a.groundStyle = 1;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                rands(a, x, y, (x * 37 + y * 11) % 255, (x * 13 + y * 71) % 255, (x * 5 + y * 29) % 255);
            }
        }
        f.lay(a);
        buildAll(a);
        const std::string first = dump(a);
        ASSERT_FALSE(first.empty()) << f.what;
        EXPECT_EQ(hashOf(first), f.hash) << f.what << " changed; it now builds:\n" << first;
        // A fresh store, as a new visit finds it.
        Entity::dealloc();
        Entity::alloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        gametest::addHero({});
        a.entities.clear();
        Anims::takeEffects();
        buildAll(a);
        EXPECT_EQ(dump(a), first) << f.what << ": a second build makes the same";
    }
}

}  // namespace
