// How an area's scene is dressed, on the build's own archive and a real
// seed: the sky and fog behind it, the painted dirt and the floor pieces
// under it, their tints, the light beams, the named spots and the harmless
// creatures. Each case asks the builder directly and reads what it made:
// counts, names, layers, colours and where things stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "PixelWindow.h"
#include "actions/GXActionManager.h"
#include "area/Area.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_random.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "look/Tex.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrameCache.h"
#include "systems/RenderSystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Maze.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

constexpr char kDressSeed[] = "BADGER";

class AreaDressing : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(420, 240, kDressSeed);
        for (const char* kind : {"Fly", "Squirrel", "Crow", "Frog", "Butterfly", "Hopper", "Bird"}) {
            Profile* profile = Profile::get(kind);
            if (profile->empty()) {
                ASSERT_TRUE(profile->loadProfile(kind, ValTree())) << kind;
            }
        }
    }
    void TearDown() override
    {
        Flux::fluxType = 0;
        Game::setBoolSetting("noFog", false);
        Game::setBoolSetting("onlyFoes", false);
        ArchiveScene::TearDown();
    }

    // The first area of the world that satisfies ok, null for none.
    template <typename Ok>
    static Area* findArea(Ok ok)
    {
        for (auto& entry : worldstate::world.areas) {
            if (entry.second.width > 0 && ok(entry.second)) {
                return &entry.second;
            }
        }
        return nullptr;
    }

    // What a builder run on the area adds to its entities.
    template <typename Build>
    static std::vector<uint32_t> madeBy(Area& area, Build build)
    {
        const size_t before = area.entities.size();
        build();
        return std::vector<uint32_t>(area.entities.begin() + static_cast<std::ptrdiff_t>(before), area.entities.end());
    }

    // Gone again, whether or not the area is the current one.
    static void destroy(Area& area, const std::vector<uint32_t>& eids)
    {
        for (uint32_t eid : eids) {
            System::Ent::destroyNow(eid);
            area.entities.erase(std::remove(area.entities.begin(), area.entities.end(), eid), area.entities.end());
        }
    }

    static uint32_t named(const std::vector<uint32_t>& eids, const std::string& name)
    {
        for (uint32_t eid : eids) {
            if (System::Ent::getName(eid).name == name) {
                return eid;
            }
        }
        return 0;
    }

    static size_t countKind(const std::vector<uint32_t>& eids, const std::string& kind)
    {
        std::vector<uint32_t> all;
        ProfileComponent::getEids(all, kind);
        return static_cast<size_t>(std::count_if(eids.begin(), eids.end(), [&](uint32_t eid) {
            return std::find(all.begin(), all.end(), eid) != all.end();
        }));
    }

    static Sprite* spriteOf(uint32_t eid)
    {
        const RenderComponent& render = System::Ent::getRender(eid);
        return render.full() ? render.sprite : nullptr;
    }

    // A stand-alone area of a style record, not in the world's map.
    static Area standAlone(const ValTree& style, int z, PatternType pattern, uint64_t flags, char styleChar = '1')
    {
        Area area(style);
        area.setup(21, 20, 1, styleChar, 0, pattern, {}, V3i(0, 0, z), V3i::INVALID, flags, 1.0f, 1.0f);
        return area;
    }

    static void setWeather(int bossesDown)
    {
        for (int i = 1; i <= 9; ++i) {
            World::setBossStatus(i <= bossesDown ? BossStatus::defeated : BossStatus::undefeated, i);
        }
        ASSERT_EQ(World::getWeatherType(), bossesDown % 6);
    }
};

// ---- backgrounds --------------------------------------------------------------------------------

// The four cloud bands of both skies: two sprites each, a fixed opacity a
// band, and one crossing of a sprite's width in 168, 120, 72 and 24 s. The
// second sky takes the water's hue, and an area listing no water colour is
// white water: hue 0 at saturation 0.37, value 0.95.
TEST_F(AreaDressing, SkyCloudBandsKeepTheirOpacitiesAndPacesAndWhiteWaterGivesHueZero)
{
    ValTree def;
    def.parseData("style\n\tattributes\n\t\tbackground  sky\n");
    struct Case {
        int style;
        std::vector<int> opacities;  // band 0 to 3
    };
    const Case cases[] = {{1, {8, 10, 12, 14}}, {2, {36, 57, 78, 99}}};
    const float paces[] = {168, 120, 72, 24};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sky" << c.style);
        Area area = standAlone(def.getFirstChild(), 1, 0, 0);
        area.colors = {gx::Color3B(90, 60, 30), gx::Color3B(20, 140, 40), gx::Color3B(100, 100, 100),
                       gx::Color3B(40, 90, 40)};  // four: no water entry
        const std::vector<uint32_t> made = madeBy(area, [&] { kBgFuncs->at(c.style)(area); });
        ASSERT_EQ(made.size(), 2u) << "two holders";
        std::vector<Sprite*> clouds;
        gx::LayerGradient* gradient = nullptr;
        for (uint32_t eid : made) {
            for (gx::Node* child : spriteOf(eid)->getChildren()) {
                if (auto* layer = dynamic_cast<gx::LayerGradient*>(child)) {
                    gradient = layer;
                } else if (auto* cloud = dynamic_cast<Sprite*>(child)) {
                    clouds.push_back(cloud);
                }
            }
        }
        ASSERT_NE(gradient, nullptr);
        ASSERT_EQ(clouds.size(), 8u);
        if (c.style == 2) {
            EXPECT_EQ(gradient->getEndColor(), ColorHSV::toRGB(0, 0.37f, 0.95f)) << "white water";
            EXPECT_EQ(gradient->getStartColor(), gx::Color3B::BLACK);
        }

        // One step to start every action, then 12 s of drift; the holders
        // of an area not shown hang in no running scene, so their clouds'
        // actions are let run by hand.
        gx::ActionManager* actions = clouds[0]->getActionManager();
        for (Sprite* cloud : clouds) {
            actions->resumeTarget(cloud);
        }
        actions->update(0);
        std::vector<float> before;
        for (Sprite* cloud : clouds) {
            before.push_back(cloud->getPositionX());
        }
        actions->update(12);
        std::map<int, int> perOpacity;
        for (size_t i = 0; i < clouds.size(); ++i) {
            const int opacity = clouds[i]->getOpacity();
            const auto band = std::find(c.opacities.begin(), c.opacities.end(), opacity);
            ASSERT_NE(band, c.opacities.end()) << "opacity " << opacity;
            ++perOpacity[opacity];
            const float moved = std::abs(clouds[i]->getPositionX() - before[i]);
            ASSERT_GT(moved, 0) << "cloud " << i << " stands still";
            const float pace = 12 * clouds[i]->getBoundingBox().size.width / moved;
            EXPECT_NEAR(pace, paces[band - c.opacities.begin()], 0.5f) << "cloud " << i << " of opacity " << opacity;
        }
        for (int opacity : c.opacities) {
            EXPECT_EQ(perOpacity[opacity], 2) << "a pair of opacity " << opacity;
        }
        destroy(area, made);
    }
}

// The fog's motes: lower ones under the scene with horizon bands behind,
// upper ones above everything, as many as the level's sky asks within 8
// to 80, seven tenths of them lower; none with the setting "noFog" or in
// the pattern that forbids fog.
TEST_F(AreaDressing, FogMotesAreClampedAndSplitAndTheLayoutPicksTheirLayers)
{
    struct Case {
        const char* what;
        PatternType pattern;
        const char* density;
        int sky;      // sky tiles counted
        bool noFog;   // the setting
        bool gradients;
        size_t lower;
        int upper;    // -1: no upper layer at all
    };
    const Case cases[] = {
        {"a crowded tower brain", kPatternTowerBrain, "1", 1000, false, true, 56, 24},
        {"a sparse tower brain", kPatternTowerBrain, "0.02", 100, false, true, 5, 3},
        {"a plain dungeon room", 0, "1", 1000, false, true, 56, -1},
        {"the sphere's pattern", kPatternSphere1, "1", 1000, false, false, 0, -1},
        {"fog switched off", kPatternTowerBrain, "1", 1000, true, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValTree def;
        def.parseData(std::string("style\n\tattributes\n\t\tbackground\n\t\t\ttone  0.8,0.4\n\t\t\tdensity  ") +
                      c.density + "\n");
        Area area = standAlone(def.getFirstChild(), 3, c.pattern, 0);
        area.tileCounts[kTileSky] = c.sky;
        Game::setBoolSetting("noFog", c.noFog);
        const std::vector<uint32_t> made = madeBy(area, [&] { kBgFuncs->at(3)(area); });
        if (c.noFog || c.pattern == kPatternSphere1) {
            EXPECT_TRUE(made.empty()) << "no fog at all";
            continue;
        }
        const uint32_t bands = named(made, "BgGradients");
        const uint32_t below = named(made, "FogBelow");
        const uint32_t above = named(made, "FogAbove");
        EXPECT_EQ(bands != 0, c.gradients);
        ASSERT_NE(below, 0u);
        EXPECT_EQ(spriteOf(below)->getGlobalZOrder(), -2001);
        EXPECT_EQ(static_cast<size_t>(spriteOf(below)->getChildrenCount()), c.lower);
        if (bands != 0) {
            EXPECT_EQ(spriteOf(bands)->getGlobalZOrder(), -9999);
            EXPECT_EQ(spriteOf(bands)->getChildrenCount(), 4) << "two gradient bands and their two fringes";
        }
        if (c.upper < 0) {
            EXPECT_EQ(above, 0u) << "no motes above the scene";
        } else {
            ASSERT_NE(above, 0u);
            EXPECT_EQ(spriteOf(above)->getGlobalZOrder(), 2000);
            EXPECT_EQ(spriteOf(above)->getChildrenCount(), c.upper);
        }
        destroy(area, made);
    }
}

// ---- ground -------------------------------------------------------------------------------------

// A style record whose ground makes a little of everything: the painted
// texture, grass shapes and a floor piece per tile.
const char kGroundStyle[] =
    "style\n"
    "\tground\n"
    "\t\ttexture\n"
    "\t\t\tcolors  dirt\n"
    "\t\t\tfill  1\n"
    "\t\tgrassShapes\n"
    "\t\t\tformat  Rocks#.png\n"
    "\t\t\tamount  3-5\n"
    "\t\t\topacity  1\n"
    "\t\ttiles\n"
    "\t\t\timages\n"
    "\t\t\t\ttile  Pixel.png\n";

// On the ship the dirt style paints its texture and nothing else; the same
// ground on the overworld scatters its shapes too.
TEST_F(AreaDressing, TheShipsDirtIsOnlyItsTexture)
{
    ValTree def;
    def.parseData(kGroundStyle);
    Area* ship = findArea([](const Area& a) { return a.pos.z == -2; });
    ASSERT_NE(ship, nullptr) << "the seed has no ship";
    Area& home = Area::area();
    for (Area* area : {ship, &home}) {
        SCOPED_TRACE(testing::Message() << "level " << area->pos.z);
        const ValTree* own = area->data;
        area->data = &def.getFirstChild();
        const std::vector<uint32_t> made = madeBy(*area, [&] { kGroundFuncs->at(1)(*area); });
        area->data = own;
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(System::Ent::getName(made.front()).name, "Ground");
        if (area == ship) {
            EXPECT_EQ(made.size(), 1u) << "the ship's floor is the texture alone";
        } else {
            EXPECT_GE(made.size(), 4u) << "the overworld's shapes are missing";
        }
        destroy(*area, made);
    }
}

// A falling sky bridge is floor until it falls: the tile style lays a
// piece under it, and none under open sky.
TEST_F(AreaDressing, AFallingSkyBridgeGetsAFloorPieceAndTheSkyNone)
{
    ValTree def;
    def.parseData(kGroundStyle);
    Area& area = Area::area();
    const ValTree* own = area.data;
    area.data = &def.getFirstChild();
    ASSERT_FALSE(area.doTilesFall());
    Blocks::set(area.pos, 5, 4, kTileSkyBridgeFall);
    Blocks::set(area.pos, 6, 4, kTileEmpty);
    Blocks::set(area.pos, 7, 4, kTileSky);
    Blocks::set(area.pos, 9, 4, kTileSkyBridgeRise);
    const std::vector<uint32_t> made = madeBy(area, [&] { kGroundFuncs->at(2)(area); });
    area.data = own;
    auto piecesAt = [&](int x, int y) {
        const V3f at((static_cast<float>(x) + 0.5f) * Area::blockSize.x, static_cast<float>(y) * Area::blockSize.y, 0);
        return std::count_if(made.begin(), made.end(), [&](uint32_t eid) {
            const PositionComponent& p = System::Ent::getPosition(eid);
            return p.full() && p.pos.x == at.x && p.pos.y == at.y;
        });
    };
    EXPECT_EQ(piecesAt(5, 4), 1) << "the falling bridge";
    EXPECT_EQ(piecesAt(7, 4), 0) << "the sky";
    EXPECT_EQ(piecesAt(9, 4), 0) << "the rising bridge counts as sky";
    EXPECT_EQ(piecesAt(6, 4), 1) << "open ground";
    destroy(area, made);
}

// The dirt texture's rules, read from the painted buffer (row 0 the
// southmost): the bands where two areas meet follow one walk, so the seam
// lies at the same place in both; the first column of the maze has no west
// band; no colours paint black; and without splotches the painter draws
// nothing from the random table.
TEST_F(AreaDressing, TheDirtTextureMeetsItsNeighbourAndDrawsOnlyWhatItPaints)
{
    const Maze& maze = World::getMaze(0);
    const gx::Color3B blue(0, 0, 200);
    const gx::Color3B red(200, 0, 0);
    const gx::Color3B green(0, 200, 0);
    for (auto& entry : worldstate::world.areas) {
        if (entry.second.pos.z == 0) {
            entry.second.colors = {blue, green, blue, blue, blue};
        }
    }
    // A pair open to each other, preferably with no band north or south.
    auto open = [&](const V3i& p, Dir d) { return maze.hasOpening(p.x, p.y, d); };
    Area* west = findArea([&](const Area& a) {
        return a.pos.z == 0 && open(a.pos, kDirEast) && !open(a.pos, kDirNorth) && !open(a.pos, kDirSouth) &&
               !open(a.pos + V3i(1, 0, 0), kDirNorth) && !open(a.pos + V3i(1, 0, 0), kDirSouth);
    });
    if (west == nullptr) {
        west = findArea([&](const Area& a) { return a.pos.z == 0 && open(a.pos, kDirEast); });
    }
    ASSERT_NE(west, nullptr);
    Area& east = Area::area(west->pos + V3i(1, 0, 0));
    west->colors[1] = red;
    east.colors[1] = red;

    ValTree node;
    node.parseData("texture\n\tcolors  dirt\n\tedges  grass\n\tfill  1\n");
    const ValTree& texture = node.getFirstChild();
    auto kind = [](const Tex& tex, int x, int y) {
        gx::Color4B c;
        tex.getColor(x, y, c);
        return c.r > c.b && c.r > c.g ? 'r' : c.g > c.r && c.g > c.b ? 'g' : 'b';
    };
    // Per row: the red run at one side, -1 where a green band crosses that half.
    auto redRuns = [&](Area& area, bool eastSide) {
        const Kit::DrandIndexGuard keep(100);
        EXPECT_TRUE(area.paintGroundTexture(texture));
        const Tex& tex = area.groundTex;
        const int w = tex.getWidth();
        std::vector<int> runs;
        for (int y = 0; y < tex.getHeight(); ++y) {
            int run = 0;
            bool crossed = false;
            for (int i = 0; i < w / 2; ++i) {
                const int x = eastSide ? w - 1 - i : i;
                const char k = kind(tex, x, y);
                crossed = crossed || k == 'g';
                run += k == 'r' && run == i ? 1 : 0;
            }
            runs.push_back(crossed ? -1 : run);
        }
        area.groundTex.clear();
        return runs;
    };
    const int w = static_cast<int>(Kit::getFramebufferSize().width) + 8;
    const int ox = (w - 420) >> 1;
    const std::vector<int> westRuns = redRuns(*west, true);
    const std::vector<int> eastRuns = redRuns(east, false);
    ASSERT_EQ(westRuns.size(), eastRuns.size());
    int compared = 0;
    int seamInBoth = 0;
    for (size_t y = 0; y < westRuns.size(); ++y) {
        if (westRuns[y] < 0 || eastRuns[y] < 0) {
            continue;
        }
        ++compared;
        // The seam lies s past the shared edge: the western texture shows
        // ox - s of band, the eastern one ox + s, each cut at its margin.
        if (westRuns[y] > 0) {
            EXPECT_EQ(eastRuns[y], std::max(0, 2 * ox - westRuns[y])) << "row " << y;
            seamInBoth += eastRuns[y] > 0 ? 1 : 0;
        } else {
            EXPECT_GE(eastRuns[y], 2 * ox) << "row " << y;
        }
    }
    EXPECT_GT(compared, static_cast<int>(westRuns.size()) / 4);
    EXPECT_GT(seamInBoth, 0) << "no row shows the seam in both textures";

    // The maze's first column: whatever the data asks, nothing west of it.
    Area* first = findArea([](const Area& a) { return a.pos.z == 0 && a.pos.x == 0; });
    ASSERT_NE(first, nullptr);
    first->colors[1] = red;  // a west band would take the area's own colour
    {
        const Kit::DrandIndexGuard keep(100);
        ASSERT_TRUE(first->paintGroundTexture(texture));
        for (int y = 0; y < first->groundTex.getHeight(); ++y) {
            for (int x = 0; x < 2 * ox + 16; ++x) {
                ASSERT_NE(kind(first->groundTex, x, y), 'r') << "a west band at " << x << "," << y;
            }
        }
        first->groundTex.clear();
    }

    // No colours: black fill; no splotches: no draw from the table, which
    // splotches do take.
    Area& area = Area::area();
    struct Case {
        const char* text;
        bool drawsFromTable;
        bool black;
    };
    const Case cases[] = {
        {"texture\n\tcolors  dirt,grass\n\tfill  1\n\tsplotches  0\n", false, false},
        {"texture\n\tcolors  dirt,grass\n\tfill  1\n", false, false},
        {"texture\n\tcolors  dirt,grass\n\tfill  1\n\tsplotches  1\n", true, false},
        {"texture\n\tfill  1\n\tsplotches  1\n\tnoise  1\n\tpillow  1\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ValTree tree;
        tree.parseData(c.text);
        const Kit::DrandIndexGuard keep(100);
        ASSERT_TRUE(area.paintGroundTexture(tree.getFirstChild()));
        EXPECT_EQ(getDrandIndex() != 100, c.drawsFromTable);
        const Tex& tex = area.groundTex;
        int dark = 0;
        for (int k = 0; k < tex.getByteSize(); k += 4) {
            const uint8_t* p = tex.getPixels() + k;
            dark += p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255 ? 1 : 0;
        }
        if (c.black) {
            EXPECT_EQ(dark, tex.getWidth() * tex.getHeight());
        } else {
            EXPECT_LT(dark, tex.getWidth() * tex.getHeight() / 100);
        }
        area.groundTex.clear();
    }
}

// Grass and puddle shapes whose range of counts is empty or runs backwards
// make the low count alone.
TEST_F(AreaDressing, AShapeRangeOfNoWidthMakesItsLowCount)
{
    Area& area = Area::area();
    const ValTree* own = area.data;
    const char* amounts[] = {"2-1", "3-0", "0-0"};
    const size_t expected[] = {2, 3, 0};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(amounts[i]);
        ValTree def;
        def.parseData(std::string("style\n\tground\n\t\tgrassShapes\n\t\t\tformat  Rocks#.png\n\t\t\tamount  ") +
                      amounts[i] + "\n\t\t\topacity  1\n");
        area.data = &def.getFirstChild();
        const std::vector<uint32_t> made = madeBy(area, [&] { kGroundFuncs->at(2)(area); });
        area.data = own;
        const size_t shapes = static_cast<size_t>(std::count_if(made.begin(), made.end(), [](uint32_t eid) {
            return !System::Ent::getPosition(eid).full();  // floor pieces have a position, shapes none
        }));
        EXPECT_EQ(shapes, expected[i]);
        destroy(area, made);
    }
}

// The overworld's own style asks for grass tufts and puddles: the start
// area, built from the game's data and art, shows both where they stand:
// the tufts in the grass colour, the puddles bluer than the ground below.
TEST_F(AreaDressing, TheOverworldsTuftsAndPuddlesShowOverItsGround)
{
    World::createArea();
    RenderSystem::animate(0, 1);
    Area& area = Area::area();
    ASSERT_EQ(area.pos.z, 0);
    struct Shape {
        Sprite* sprite;
        bool puddle;
    };
    std::vector<Shape> shapes;
    auto* cache = gx::SpriteFrameCache::getInstance();
    for (uint32_t eid : area.entities) {
        Sprite* sprite = spriteOf(eid);
        for (int n = 0; sprite != nullptr && n < 6; ++n) {
            for (const char* family : {"GrassTuft", "Puddle"}) {
                gx::SpriteFrame* frame = cache->getSpriteFrameByName(family + std::to_string(n) + ".png");
                if (frame != nullptr && sprite->isFrameDisplayed(frame)) {
                    shapes.push_back({sprite, family[0] == 'P'});
                }
            }
        }
    }
    const auto puddles = std::count_if(shapes.begin(), shapes.end(), [](const Shape& s) { return s.puddle; });
    ASSERT_GT(puddles, 0) << "no puddle in the start area";
    ASSERT_GT(shapes.size() - static_cast<size_t>(puddles), 0u) << "no grass tuft in the start area";

    // A small grid over each shape, read with the shapes shown and hidden.
    const gx::Vec2 layer = GameScene::getMainLayer()->getPosition();
    const float p = static_cast<float>(Kit::pixel());
    std::vector<std::array<int, 2>> points;
    for (const Shape& s : shapes) {
        for (int dy = -3; dy <= 3; dy += 3) {
            for (int dx = -6; dx <= 6; dx += 3) {
                points.push_back({static_cast<int>(s.sprite->getPositionX() + layer.x + static_cast<float>(dx) * p),
                                  static_cast<int>(s.sprite->getPositionY() + layer.y + static_cast<float>(dy) * p)});
            }
        }
    }
    const std::vector<gltest::Rgba> shown = gltest::pixelsOfNextFrame(points);
    for (const Shape& s : shapes) {
        s.sprite->setVisible(false);
    }
    const std::vector<gltest::Rgba> bare = gltest::pixelsOfNextFrame(points);
    ASSERT_EQ(shown.size(), points.size());
    ASSERT_EQ(bare.size(), points.size());
    const size_t perShape = points.size() / shapes.size();
    const gx::Color3B grass = area.colors.at(static_cast<size_t>(Words::lookup(*Words::kColorTypes, "grass")));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const bool puddle = shapes[i].puddle;
        int seen = 0;
        for (size_t k = i * perShape; k < (i + 1) * perShape; ++k) {
            const gltest::Rgba& a = shown[k];
            const gltest::Rgba& b = bare[k];
            const int changed = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            if (changed < 24) {
                continue;
            }
            if (puddle) {
                // Water laid over the ground at its opacity: blue gains on red.
                seen += (a[2] - a[0]) - (b[2] - b[0]) > 24 ? 1 : 0;
            } else {
                // A grey texel tinted by the grass: the grass colour's own hue.
                const float sa = static_cast<float>(a[0] + a[1] + a[2]) + 1;
                const float sg = static_cast<float>(grass.r + grass.g + grass.b) + 1;
                const std::array<uint8_t, 3> g{grass.r, grass.g, grass.b};
                bool hue = true;
                for (int c = 0; c < 3; ++c) {
                    hue = hue && std::fabs(static_cast<float>(a[c]) / sa - static_cast<float>(g[c]) / sg) < 0.05f;
                }
                seen += hue ? 1 : 0;
            }
        }
        EXPECT_GE(seen, 3) << (puddle ? "puddle " : "tuft ") << i << " at " << shapes[i].sprite->getPositionX()
                           << "," << shapes[i].sprite->getPositionY() << " does not show";
    }
}

// ---- floor tints and beams ----------------------------------------------------------------------

// The grass tint of special rooms and paths, each rule over the earlier
// ones, and the grey middle of an underground entrance over all of them.
TEST_F(AreaDressing, TheEntrancesGreyMiddleWinsOverEveryOtherTint)
{
    Area* entrance = findArea([](const Area& a) { return Constants::isUndergroundEntrance(a.pos.z); });
    ASSERT_NE(entrance, nullptr) << "the seed has no underground entrance";
    Area& overworld = Area::area();
    const gx::Color3B grass(1, 2, 3);
    const gx::Color3B grey(66, 66, 66);
    struct Case {
        Area* area;
        PatternType pattern;
        uint64_t flags;
        int dx;  // from the centre column
        int y;
        char tint;  // 'g' grass, 'y' grey, 'd' the dirt mix
    };
    const Case cases[] = {
        {&overworld, kPatternTowerBrain, 0, 4, 6, 'g'},
        {&overworld, kPatternFoeCryo, 0, 0, 1, 'g'},  // the whole centre column
        {&overworld, kPatternFoeCryo, 0, 0, 17, 'g'},
        {&overworld, kPatternFoeCryo, 0, 5, 1, 'd'},
        {entrance, kPatternTowerBrain, 0, 0, 6, 'y'},
        {entrance, kPatternTowerBrain, 0, -1, 6, 'y'},
        {entrance, kPatternTowerBrain, 0, 1, 6, 'y'},
        {entrance, kPatternTowerBrain, 0, 2, 6, 'g'},
        {entrance, kPatternFoeCryo, kFlagGoal | kFlagBoss | kFlagCorridor, 0, 1, 'y'},
        {entrance, 0, 0, 4, 6, 'd'},
    };
    for (const Case& c : cases) {
        Area& area = *c.area;
        SCOPED_TRACE(testing::Message() << "level " << area.pos.z << " pattern " << c.pattern << " at "
                                        << area.centerX + c.dx << "," << c.y);
        const PatternType pattern = area.pattern;
        const uint64_t flags = area.flags;
        area.colors.resize(std::max<size_t>(area.colors.size(), 5));
        area.colors[1] = grass;
        area.pattern = c.pattern;
        area.addFlags(c.flags);
        const int x = area.centerX + c.dx;
        const uint32_t eid = area.createGroundTile(x, c.y, false, true);
        ASSERT_NE(spriteOf(eid), nullptr);
        const gx::Color3B expected = c.tint == 'g' ? grass : c.tint == 'y' ? grey : area.getColorMix(0, x, c.y);
        EXPECT_EQ(spriteOf(eid)->getColor(), expected);
        destroy(area, {eid});
        area.pattern = pattern;
        area.flags = flags;
    }
}

// No beam where it is dark, nor outdoors in the worst two weathers; a room
// with no sky at all does not care about the weather.
TEST_F(AreaDressing, NoBeamInTheDarkOrOutdoorsInStormAndSnow)
{
    Area& area = Area::area();
    ASSERT_GT(area.outdoorness, 0);
    struct Case {
        int bossesDown;  // the weather is this count of six
        float outdoorness;
        uint64_t flags;
        bool beam;
    };
    const Case cases[] = {
        {0, 1, 0, true}, {3, 1, 0, false}, {4, 1, 0, false}, {5, 1, 0, true},
        {2, 1, 0, true}, {3, 0, 0, true},  {4, 0, 0, true},  {0, 0, kFlagDark, false},
    };
    const float outdoorness = area.outdoorness;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weather " << c.bossesDown << " outdoorness " << c.outdoorness);
        setWeather(c.bossesDown);
        area.outdoorness = c.outdoorness;
        area.addFlags(c.flags);
        const std::vector<uint32_t> made =
            madeBy(area, [&] { area.createLightBeam(0.5f, 0.5f, 0, 1, 0.5f, gx::Color3B(200, 180, 90)); });
        EXPECT_EQ(made.size(), c.beam ? 1u : 0u);
        destroy(area, made);
        area.clearFlags(c.flags);
    }
    area.outdoorness = outdoorness;
    setWeather(0);
}

// ---- named places and creatures -----------------------------------------------------------------

// The flying boss's spots: one hovering spot at a fixed tile, whatever lies
// there, and landing spots clear of pillars; no other pattern has them.
TEST_F(AreaDressing, TheFlyingBossHoversAtOneFixedSpot)
{
    Area& area = Area::area();
    const PatternType pattern = area.pattern;
    const int hx = area.centerX;
    const int hy = area.quarterY + area.centerY - 2;
    Blocks::set(area.pos, hx, hy, kTilePillar);
    const PatternType patterns[] = {kPatternBossB, pattern};
    for (const PatternType p : patterns) {
        SCOPED_TRACE(testing::Message() << "pattern " << p);
        area.pattern = p;
        const std::vector<uint32_t> made = madeBy(area, [&] { area.createNamedPlaces(); });
        std::vector<V3f> hovering;
        size_t landing = 0;
        for (uint32_t eid : made) {
            const std::string& name = System::Ent::getName(eid).name;
            if (name == "MetatronHovering") {
                hovering.push_back(System::Ent::getPosition(eid).pos);
            }
            landing += name == "MetatronLanding" ? 1 : 0;
        }
        if (p == kPatternBossB) {
            ASSERT_EQ(hovering.size(), 1u);
            EXPECT_EQ(hovering[0], V3f((static_cast<float>(hx) + 0.5f) * Area::blockSize.x,
                                       static_cast<float>(hy) * Area::blockSize.y, 0));
            EXPECT_GT(landing, 0u);
        } else {
            EXPECT_TRUE(hovering.empty());
            EXPECT_EQ(landing, 0u);
        }
        destroy(area, made);
    }
    area.pattern = pattern;
}

// The creature counts that hang on the place: no squirrel below the
// overworld, flies by the entrance's water,
// hoppers by the waterfall, birds by the weather and the close, while the
// crow always comes.
TEST_F(AreaDressing, FliesHoppersAndBirdsFollowThePlaceTheWeatherAndTheClose)
{
    // An entrance whose squirrel byte is even: below the overworld it
    // still makes no squirrel.
    Area* entrance = findArea([](const Area& a) {
        return Constants::isUndergroundEntrance(a.pos.z) && Blocks::getRand3(a.pos, 3, 0) % 2 == 0;
    });
    ASSERT_NE(entrance, nullptr);
    Area* dry = findArea([](const Area& a) {
        return a.pos.z == 0 && Blocks::count(a.pos, 0, a.width - 1, 0, a.height - 1, *kTilesWater) == 0;
    });
    ASSERT_NE(dry, nullptr) << "no overworld area without water";
    Area& home = Area::area();
    struct Case {
        const char* what;
        Area* area;
        int water;  // counted water tiles
        PatternType pattern;
        uint64_t flags;
        int bossesDown;
        FluxType flux;
        size_t flies;
        size_t hoppers;  // -1 unchecked
        size_t birds;
        size_t crows;
    };
    constexpr size_t kAny = static_cast<size_t>(-1);
    const Case cases[] = {
        {"an entrance of 17 water tiles", entrance, 17, 0, 0, 0, 0, 32, 0, 0, 0},
        {"an entrance of 16 water tiles", entrance, 16, 0, 0, 0, 0, 7, 0, 0, 0},
        {"the overworld's 17 water tiles", dry, 17, 0, 0, 0, 0, 7, 8, 0, 0},
        {"a waterfall", dry, 0, kPatternWaterfall, 0, 0, 0, 7, 128, 0, 0},
        {"birds and the crow", &home, 0, 0, kFlagBirds | kFlagCrow, 0, 0, 7, kAny, 16, 1},
        {"birds in weather 3", &home, 0, 0, kFlagBirds | kFlagCrow, 3, 0, 7, kAny, 0, 1},
        {"birds in weather 4", &home, 0, 0, kFlagBirds | kFlagCrow, 4, 0, 7, kAny, 0, 1},
        {"birds in weather 5", &home, 0, 0, kFlagBirds | kFlagCrow, 5, 0, 7, kAny, 16, 1},
        {"birds in the close", &home, 0, 0, kFlagBirds | kFlagCrow, 0, kFluxOutro, 7, kAny, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Area& area = *c.area;
        const PatternType pattern = area.pattern;
        const uint64_t flags = area.flags;
        const AmbienceStyle ambience = area.ambienceStyle;
        const std::map<TileType, int> counts = area.tileCounts;
        area.pattern = c.pattern;
        area.flags = (flags & ~static_cast<uint64_t>(kFlagBirds | kFlagCrow)) | c.flags;
        area.ambienceStyle = 0;
        area.tileCounts[kTileWater] = c.water;
        setWeather(c.bossesDown);
        Flux::fluxType = c.flux;
        const V3i was = World::getPos();
        ASSERT_TRUE(World::setPos(area.pos));
        const std::vector<uint32_t> made = madeBy(area, [&] { area.createNPCs(); });
        ASSERT_TRUE(World::setPos(was));
        Flux::fluxType = 0;
        EXPECT_EQ(countKind(made, "Fly"), c.flies);
        if (c.hoppers != kAny) {
            EXPECT_EQ(countKind(made, "Hopper"), c.hoppers);
        }
        EXPECT_EQ(countKind(made, "Bird"), c.birds);
        EXPECT_EQ(countKind(made, "Crow"), c.crows);
        if (c.area == entrance) {
            EXPECT_EQ(countKind(made, "Squirrel"), 0u) << "a squirrel below the overworld";
        }
        destroy(area, made);
        area.pattern = pattern;
        area.flags = flags;
        area.ambienceStyle = ambience;
        area.tileCounts = counts;
    }
    setWeather(0);
}

}  // namespace
