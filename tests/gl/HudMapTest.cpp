// The level map on a real context: the head-up display's window over
// levels made by the world-layout code, its pools, the boss marker and
// locator, the gear menu's map with its teleport icons, zoom and camera
// mask, and the pixels of a fixed 4 x 4 level against a reference picture.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "area/Area.h"
#include "world/Dungeon.h"
#include "HudFixture.h"
#include "support/ShippedStory.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "game/AreaTestSupport.h"
#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXLayer.h"

namespace {

using gltest::HudFixture;

constexpr float kPitchX = 7;
constexpr float kPitchY = 5;

class HudMap : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        _searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
        System::Ent hero(_player);
        GameScene::addHero(hero);
    }
    void TearDown() override
    {
        GameScene::setMap(nullptr, gx::Vec2::ZERO, gx::Vec2::ZERO);
        gx::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::clearWorld();
        World::setVerbosity(0);
        HudFixture::TearDown();
    }

    // The whole world of a seed, from the game's own data.
    void createWorld(const std::string& seed)
    {
        gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_SOURCE_DIR) + "/assets/data/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::setVerbosity(-1);
        World::init();
        ASSERT_GT(World::createWorld(seed), 0.0) << World::getError();
    }

    // The map's rooms by cell text, among the visible children of parent.
    static std::map<std::string, gx::Node*> rooms(gx::Node* parent)
    {
        std::map<std::string, gx::Node*> found;
        for (gx::Node* child : parent->getChildren()) {
            if (child->isVisible() && child->getTag() == GameScene::kMapRoomTag) {
                found[child->getName()] = child;
            }
        }
        return found;
    }
    static gx::Node* findMapLayer()
    {
        for (gx::Node* child : GameScene::getHudLayer()->getChildren()) {
            if (dynamic_cast<gx::Layer*>(child) != nullptr) {
                return child;
            }
        }
        return nullptr;
    }
    // Visible children showing the frame.
    static std::vector<gx::Node*> showing(gx::Node* parent, const std::string& name)
    {
        std::vector<gx::Node*> found;
        gx::SpriteFrame* wanted = frame(name);
        for (gx::Node* child : parent->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite != nullptr && sprite->isVisible() && sprite->getShownFrame() == wanted) {
                found.push_back(sprite);
            }
        }
        return found;
    }
    // The boss marker and locator drawn: both blink, so they are told by
    // their running actions rather than by being visible.
    static size_t bossSprites(gx::Node* parent)
    {
        size_t n = 0;
        for (gx::Node* child : parent->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            n += sprite != nullptr && sprite->getShownFrame() == frame("HudCurrentRoom.png") &&
                         sprite->getNumberOfRunningActions() > 0
                     ? 1
                     : 0;
        }
        return n;
    }
    // A level z's cells that the world has.
    static std::vector<V3i> cellsOf(int z)
    {
        std::vector<V3i> cells;
        for (const auto& entry : worldstate::world.areas) {
            if (entry.second.pos.z == z) {
                cells.push_back(entry.second.pos);
            }
        }
        std::sort(cells.begin(), cells.end(), [](const V3i& a, const V3i& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        return cells;
    }

    std::vector<std::string> _searchPaths;
};

// The ship is a teleport target while it flies. Once it lies fallen (the
// story hands over its "shipFall" items after level 10) the land no longer
// offers it; home stays offered.
TEST_F(HudMap, TheFallenShipIsNoLongerATeleportTarget)
{
    createWorld("BADGER");
    gear().counts[54] = 1;  // the teleport item
    const V3i ship = World::getStartPos(-2);
    const V3i home = World::getStartPos(0);
    const V3i land = cellsOf(0).back();
    ASSERT_TRUE(ship.isValid());
    struct Case {
        const char* when;
        const char* node;  // the story node whose count is held; "" for none
        V3i from;
        bool shipOffered;
    };
    const Case cases[] = {
        {"before the fall", "", land, true},
        {"fallen", "shipDown", land, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        gear().counts[kItemShipFall] = *c.node == 0 ? 0 : shippedstory::gives(c.node, kItemShipFall);
        std::vector<V3i> destinations;
        World::getTeleportDestinations(destinations, c.from);
        EXPECT_EQ(std::count(destinations.begin(), destinations.end(), ship), c.shipOffered ? 1 : 0);
        EXPECT_EQ(std::count(destinations.begin(), destinations.end(), home), 1);
    }
}

// On the 16 x 8 overworld the window of 11 x 5 cells follows the hero and
// stops at the level's edge; a redraw reuses every node.
TEST_F(HudMap, TheWindowFollowsTheHeroAndRedrawsMakeNoNode)
{
    createWorld("BADGER");
    ASSERT_EQ(World::getMaze(0).getSizeX(), 16);
    ASSERT_EQ(World::getMaze(0).getSizeY(), 8);
    std::vector<V3i> cells = cellsOf(0);
    ASSERT_GT(cells.size(), 20u);
    const V3i p = World::hasPos(V3i(1, 1, 0)) ? V3i(1, 1, 0) : cells[0];
    World::setPos(p);
    for (const V3i& cell : cells) {
        GameScene::addMapPos(cell, cell.x % 2 == 0);
    }
    GameScene::drawMap(p);
    gx::Node* layer = findMapLayer();
    ASSERT_NE(layer, nullptr);

    // The window's middle stops 5 cells from the left edge and 2 from the
    // bottom, so the hero's cell lies left of and below the centre.
    const int ox = p.x + clampi(5 - p.x, 0, 5);
    const int oy = p.y < 4 ? p.y + clampi(2 - p.y, 0, 2) : p.y - 2 + clampi(7 - p.y, 0, 2);
    auto at = [&](const V3i& c) {
        return gx::Vec2(47 + static_cast<float>(c.x - ox) * kPitchX, 14 + static_cast<float>(c.y - oy) * kPitchY);
    };
    const std::map<std::string, gx::Node*> drawn = rooms(layer);
    int expected = 0;
    for (const V3i& cell : cells) {
        const bool inside = std::abs(cell.x - ox) <= 5 && std::abs(cell.y - oy) <= 2;
        expected += inside ? 1 : 0;
        auto found = drawn.find(cell.desc());
        ASSERT_EQ(found != drawn.end(), inside) << cell.desc();
        if (inside) {
            gx::Node* room = found->second;
            EXPECT_EQ(room->getPosition(), at(cell)) << cell.desc();
            const gx::Vec2 s = at(cell);
            EXPECT_FLOAT_EQ(room->getGlobalZOrder(), 10002 + (s.x + s.y) * 0.03125f * 0.05f);
            EXPECT_EQ(static_cast<Sprite*>(room)->getShownFrame(),
                      frame(cell.x % 2 == 0 ? "HudRoomVisited.png" : "HudRoom.png"));
        }
    }
    EXPECT_EQ(static_cast<int>(drawn.size()), expected);
    EXPECT_EQ(showing(layer, "HudBlankRoom.png").size(), 55u) << "11 x 5 blank cells";
    EXPECT_EQ(showing(layer, "HudAnts0.png").size(), 1u) << "the hero's marker";

    const std::vector<gx::Node*> before(layer->getChildren().begin(), layer->getChildren().end());
    GameScene::drawMap(p);
    const std::vector<gx::Node*> after(layer->getChildren().begin(), layer->getChildren().end());
    EXPECT_EQ(after, before) << "the same nodes, none made";
    EXPECT_EQ(rooms(layer).size(), drawn.size());
}

// In a level too small for the window the hero's cell stays in the middle,
// and in one at most 8 cells wide every node is one pitch further left.
TEST_F(HudMap, ASmallDungeonKeepsTheHeroInTheMiddle)
{
    createWorld("BADGER");
    int z = 0;
    for (int level = 1; level <= 10 && z == 0; ++level) {
        const Dungeon& dungeon = World::getDungeon(level);
        if (dungeon.pathfindWidth() > 0 && (dungeon.pathfindWidth() < 10 || dungeon.getHeight() < 4) &&
            !cellsOf(level).empty()) {
            z = level;
        }
    }
    ASSERT_NE(z, 0) << "no small dungeon in this world";
    const int w = World::getDungeon(z).pathfindWidth();
    const float cx = w <= 8 ? 47 - kPitchX : 47;
    for (const V3i& p : cellsOf(z)) {
        World::setPos(p);
        GameScene::addMapPos(p, true);
        GameScene::drawMap(p);
        const std::map<std::string, gx::Node*> drawn = rooms(findMapLayer());
        ASSERT_EQ(drawn.count(p.desc()), 1u) << p.desc();
        EXPECT_EQ(drawn.at(p.desc())->getPosition(), gx::Vec2(cx, 14)) << p.desc();
        EXPECT_EQ(showing(findMapLayer(), "HudAnts0.png").front()->getPosition(), gx::Vec2(cx, 14));
    }
}

// A boss outside the window is marked on the nearest edge cell; the locator
// plays once per boss position, and only while the display is meant to show.
TEST_F(HudMap, TheBossIsMarkedAtTheEdgeAndLocatedOnce)
{
    createWorld("BADGER");
    const V3i p = cellsOf(0).front();
    World::setPos(p);
    GameScene::unpingHud();
    GameScene::bossPos = V3i(15, 7, 0);
    GameScene::drawMap(p);
    gx::Node* layer = findMapLayer();
    ASSERT_EQ(bossSprites(layer), 1u) << "no locator while the display is hidden";
    std::vector<gx::Node*> markers;
    for (gx::Node* child : layer->getChildren()) {
        if (child->getGlobalZOrder() == 10011 && child->getNumberOfRunningActions() > 0) {
            markers.push_back(child);
        }
    }
    ASSERT_EQ(markers.size(), 1u);
    const int ox = p.x + clampi(5 - p.x, 0, 5);
    const int oy = p.y < 4 ? p.y + clampi(2 - p.y, 0, 2) : p.y - 2 + clampi(7 - p.y, 0, 2);
    const gx::Size size = markers[0]->getContentSize();
    EXPECT_EQ(markers[0]->getPosition(), gx::Vec2(47 + 5 * kPitchX + size.width / 2, 14 + (std::min(7, oy + 2) - oy) * kPitchY + size.height / 2));
    EXPECT_EQ(markers[0]->getGlobalZOrder(), 10011);
    EXPECT_EQ(static_cast<Sprite*>(markers[0])->getColor(), gx::Color3B(0, 255, 0));
    EXPECT_EQ(ox, std::max(p.x, 5));

    GameScene::pingHud(true);  // shown: the next redraw locates the boss
    run(0.2);
    const ssize_t children = layer->getChildrenCount();
    EXPECT_EQ(bossSprites(layer), 2u) << "marker and locator";
    GameScene::drawMap(p);
    EXPECT_EQ(layer->getChildrenCount(), children) << "not located again for the same position";
    run(3.0);
    EXPECT_EQ(bossSprites(layer), 1u) << "the locator goes once played";
}

// The gear menu's map: teleport icons for at most two other levels, the
// zoom's range, the halved saturation at zoom 1 and the camera mask that
// depends on the language.
TEST_F(HudMap, TheGearMapOffersTwoOtherLevelsAndFollowsZoomAndLanguage)
{
    createWorld("BADGER");
    gear().counts[54] = 1;  // the teleport item
    int z = 0;
    for (int level = 1; level <= 10 && z == 0; ++level) {
        z = cellsOf(level).size() >= 3 ? level : 0;
    }
    ASSERT_NE(z, 0);
    const std::vector<V3i> cells = cellsOf(z);
    const V3i p = cells[0];
    World::setPos(p);
    for (const V3i& cell : cells) {
        GameScene::addMapPos(cell, true);
    }
    // The last teleport target lies on a third other level.
    const V3i last = cellsOf(z == 5 ? 6 : 5).front();
    Game::setSaveGameKeyVal("tp", std::to_string(last.x) + "," + std::to_string(last.y) + "," +
                                      std::to_string(last.z) + ",100,100");
    std::vector<V3i> destinations;
    World::getTeleportDestinations(destinations, p);
    ASSERT_GE(destinations.size(), 3u);

    gx::Node* menu = gx::Node::create();
    menu->setCameraMask(2);
    _scene->addChild(menu);
    GameScene::setMap(menu, gx::Vec2(319, 131), gx::Vec2(8, 8));
    Game::setStringSetting("language", "en");
    GameScene::setMapZoom(1);
    GameScene::drawMap(p);
    std::map<std::string, gx::Node*> drawn = rooms(menu);
    // Ship first (right of the middle), the last target second (left of
    // it); home's level gets none.
    ASSERT_EQ(drawn.count(destinations[0].desc()), 1u);
    ASSERT_EQ(drawn.count(destinations[1].desc()), 1u);
    EXPECT_EQ(drawn.count(destinations[2].desc()), 0u);
    const float right = drawn.at(destinations[0].desc())->getPositionX();
    const float left = drawn.at(destinations[1].desc())->getPositionX();
    EXPECT_FLOAT_EQ(right - left, 8 * 10) << "three cells right, five left of the middle";
    EXPECT_EQ(drawn.at(p.desc())->getCameraMask(), 2);

    const V3i other = cells[1];
    ASSERT_EQ(drawn.count(other.desc()), 1u);
    const float saturationAt1 = ColorHSV(drawn.at(other.desc())->getColor()).s;
    for (const auto& [asked, got] : {std::pair{5.0f, 2.0f}, std::pair{0.1f, 0.5f}, std::pair{1.5f, 1.5f}}) {
        GameScene::setMapZoom(asked);
        EXPECT_FLOAT_EQ(GameScene::getMapZoom(), got);
    }
    Game::setStringSetting("language", "de");
    GameScene::drawMap(p);
    drawn = rooms(menu);
    EXPECT_GT(ColorHSV(drawn.at(other.desc())->getColor()).s, saturationAt1 + 0.05f) << "full saturation at zoom 1.5";
    EXPECT_EQ(drawn.at(p.desc())->getCameraMask(), 1) << "outside English the window's camera";

    GameScene::setMap(nullptr, gx::Vec2::ZERO, gx::Vec2::ZERO);
    EXPECT_FLOAT_EQ(GameScene::getMapZoom(), 1.0f) << "leaving the gear map resets the zoom";
    EXPECT_EQ(GameScene::getMapParent(), nullptr);
    menu->removeFromParent();
}

// The drawn window of a fixed 4 x 4 level: visited and known rooms, a join
// on every side, the hero's room, read back from the window.
TEST_F(HudMap, AFixedLevelDrawsItsReferencePicture)
{
    // Rooms on level 4 (no dungeon there in an empty world), joined in a
    // ring; the middle two are visited, the others known.
    const int z = 4;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            Area& area = gametest::addArea(V3i(x, y, z), 0, 4);
            if (x < 3) {
                area.doors.emplace_back(0, kDoorRegular, V3i(x, y, z), V3i(x + 1, y, z));
            }
            if (y < 3 && x == 0) {
                area.doors.emplace_back(0, kDoorRegular, V3i(x, y, z), V3i(x, y + 1, z));
            }
            if (x > 0) {
                area.doors.emplace_back(0, x == 2 && y == 2 ? kDoorBombable : kDoorRegular, V3i(x, y, z),
                                        V3i(x - 1, y, z));
            }
            GameScene::addMapPos(V3i(x, y, z), (x == 1 || x == 2) && y < 3);
        }
    }
    const V3i p(1, 1, z);
    World::setPos(p);
    GameScene::setHudType(1);
    GameScene::pingHud(true);
    run(1.5);
    GameScene::drawMap(p);
    run(0.2);

    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    // Read the frame that the next drawing leaves in the back buffer.
    auto* listener = gx::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        gx::Director::EVENT_AFTER_DRAW, [&pixels](gx::EventCustom*) {
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        });
    run(0.1);
    gx::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);

    const std::string reference = std::string(HALVARON_FIXTURES_DIR) + "/HudMap4x4.png";
    if (std::getenv("HALVARON_WRITE_REFERENCE") != nullptr) {
        assets::Picture picture(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* q = &pixels[((kHeight - 1 - y) * kWidth + x) * 4];
                picture.at(x, y) = assets::Rgba{q[0], q[1], q[2], 255};
            }
        }
        std::string png;
        std::string error;
        ASSERT_TRUE(assets::encodePng(picture, png, error)) << error;
        testsupport::writeFile(reference, png);
    }
    gx::Image image;
    ASSERT_TRUE(image.initWithImageFile(reference)) << reference;
    ASSERT_EQ(image.getWidth(), kWidth);
    ASSERT_EQ(image.getHeight(), kHeight);
    const int channels = image.hasAlpha() ? 4 : 3;
    int different = 0;
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* got = &pixels[((kHeight - 1 - y) * kWidth + x) * 4];
            const unsigned char* want = image.getData() + (y * kWidth + x) * channels;
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                same = same && std::abs(int(got[c]) - int(want[c])) <= 3;
            }
            different += same ? 0 : 1;
            lit += (want[0] | want[1] | want[2]) != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(different, 0);
    EXPECT_GT(lit, 400) << "the reference shows the map";
}

}  // namespace
