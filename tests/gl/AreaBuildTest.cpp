// An area's scene built on a real context from a world of the game's own
// data and art: the entities it makes, pinned and repeatable, its four
// exits, its masks, and the start area as a player first sees it, shaken
// by the camera too.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Kit_random.h"
#include "base/ValTree.h"
#include "base/KitTypes.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "GLStateFixture.h"
#include "GameArt.h"
#include "PlayScene.h"
#include "PixelWindow.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetBuilder.h"
#include "halvaron_assets/SheetPacker.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXRenderTexture.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/Owned.h"
#include "support/TestSupport.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

using gltest::pixelAt;
using gltest::Rgba;
using testsupport::Owned;

constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 400;
constexpr char kSeed[] = "BADGER";

class AreaBuild : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(kWindowWidth, kWindowHeight), nullptr);
        gltest::keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        forgetLines();
        testsupport::useHandClock(true);
        _searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
        packSheets();
        gx::FileUtils::getInstance()->setSearchPaths(
            {std::string(HALVARON_SOURCE_DIR) + "/assets/data/", std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/",
             _dir.path() + "/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::setVerbosity(-1);
        World::init();

        _scene = gltest::startPlayScene(kSeed);
        ASSERT_NE(_scene, nullptr);
    }
    void TearDown() override
    {
        gltest::endPlayScene();
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        gx::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        testsupport::useHandClock(false);
        gx::SpriteFrameCache::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }

    // The sheets the build shows, packed from the game's own art.
    void packSheets()
    {
        for (const char* sheetName : {"Hud", "Backgrounds", "Vod", "NoShadow"}) {
            gltest::packSheetFolder(_dir.path(), sheetName, true);
        }
    }

    // One drawn frame of a sixtieth of a second; the window's pixels at the
    // points, read before the swap.
    std::vector<Rgba> frame(const std::vector<std::array<int, 2>>& points)
    {
        testsupport::fakeNow += 1.0 / 60.0;
        return gltest::pixelsOfNextFrame(points);
    }

    // Every entity the area owns, one line each: its number in the build,
    // its components, position, frame (its place on the sheet) and global z.
    static std::string dump(const Area& area)
    {
        std::ostringstream out;
        const uint32_t first = area.entities.empty() ? 0 : area.entities.front();
        for (uint32_t eid : area.entities) {
            out << (eid - first) << " c";
            for (uint32_t cid = 0; cid < 19; ++cid) {
                out << (Entity::getComponent(cid, eid) != nullptr ? '1' : '0');
            }
            const PositionComponent& position = System::Ent::getPosition(eid);
            if (position.full()) {
                out << " p" << position.pos.x << ',' << position.pos.y << ',' << position.pos.z;
            }
            const RenderComponent& render = System::Ent::getRender(eid);
            if (render.full() && render.sprite != nullptr) {
                // The frame by where it lies on its sheet.
                const gx::Rect& rect = render.sprite->getTextureRect();
                out << " f" << rect.origin.x << ',' << rect.origin.y << ',' << rect.size.width << ','
                    << rect.size.height << (render.sprite->isVisible() ? "" : " hidden") << " z"
                    << render.sprite->getGlobalZOrder();
            }
            out << '\n';
        }
        return out.str();
    }

    // The area's painted ground, 0 without one.
    static uint32_t groundOf(const Area& area)
    {
        for (uint32_t eid : area.entities) {
            const NameComponent& name = System::Ent::getName(eid);
            if (name.full() && name.name == "Ground" && System::Ent::getRender(eid).full()) {
                return eid;
            }
        }
        return 0;
    }

    // A texture's pixels as GL holds them: the top row first.
    static std::vector<unsigned char> readTexture(gx::Texture2D* texture)
    {
        std::vector<unsigned char> pixels(
            static_cast<size_t>(texture->getPixelsWide()) * static_cast<size_t>(texture->getPixelsHigh()) * 4, 0xCD);
        gx::GL::activeTexture(GL_TEXTURE0);
        gx::GL::bindTexture2D(texture->getName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static uint32_t hashOf(const std::string& text)
    {
        uint32_t hash = 0;
        return Kit::hash32(reinterpret_cast<const unsigned char*>(text.data()), hash, static_cast<int>(text.size()),
                           true);
    }

    testsupport::TempDir _dir;
    std::vector<std::string> _searchPaths;
    gx::Scene* _scene = nullptr;
};

TEST_F(AreaBuild, TheStartAreaIsPinnedAndBuildsTheSameTwice)
{
    Area::createMainHero(10, 9);
    Area& area = Area::area();
    ASSERT_GT(area.width, 0);
    World::createArea();
    ASSERT_TRUE(area.isActive());
    EXPECT_TRUE(area.visited);
    const std::string first = dump(area);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(hashOf(first), 1245219919u) << "the start area of " << kSeed << " changed; it now builds:\n" << first;

    area.deleteEntities();
    World::createArea();
    EXPECT_EQ(dump(area), first) << "a second build with the same inventory makes the same entities";
}

TEST_F(AreaBuild, EveryAreaHasFourExitsWhetherOrNotADoorLeadsOn)
{
    Area& area = Area::area();
    area.doors.clear();
    area.doors.push_back(DungeonDoor(0, kDoorRegular, area.pos, V3i(area.pos.x, area.pos.y - 1, area.pos.z)));
    World::createArea();
    const float w = area.size.x;
    const float h = area.size.y;
    const gx::Rect& m = area.margin;
    struct Case {
        const char* side;
        V3f pos;
        V3f size;
        bool leads;
    };
    const Case cases[] = {
        {"south", V3f(w / 2, 0, 0), V3f(w - 2 * m.origin.x, m.origin.y, 30), true},
        {"west", V3f(m.origin.x / 2, 0, 0), V3f(m.origin.x, h, 30), false},
        {"north", V3f(w / 2, h - (h - m.origin.y - m.size.height), 0),
         V3f(w - 2 * m.origin.x, h - m.origin.y - m.size.height, 30), false},
        {"east", V3f(w - m.origin.x / 2, 0, 0), V3f(m.origin.x, h, 30), false},
    };
    // The edge exits; the stairs down, where the area has them, lead
    // elsewhere and are no edge of it.
    std::vector<uint32_t> exits;
    for (uint32_t eid : area.entities) {
        if (System::Ent::getExit(eid).full() || Entity::getComponent(ExitComponent::cid, eid) != nullptr) {
            const FluxType flux = System::Ent::getExit(eid).flux;
            if (flux != 2 && flux != 3 && flux != 4 && flux != 24) {
                exits.push_back(eid);
            }
        }
    }
    ASSERT_EQ(exits.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(System::Ent::getPosition(exits[i]).pos, c.pos) << c.side;
        const CollisionComponent& box = System::Ent::getCollision(exits[i]);
        EXPECT_EQ(box.size, c.size) << c.side;
        EXPECT_EQ(box.category, CollisionComponent::kExit) << c.side;
        EXPECT_EQ(System::Ent::getExit(exits[i]).area.isValid(), c.leads) << c.side;
    }
}

// The second build draws into the texture the first one let go of: the
// sky moved, and nothing of the first mask may remain.
TEST_F(AreaBuild, TheShadowMaskCoversTheSkyAndNothingElse)
{
    Area& area = Area::area();
    const int p = Kit::pixel();
    const struct {
        int skyX;
        int groundX;
    } builds[] = {{3, 12}, {12, 3}};
    gx::Node* first = nullptr;
    for (const auto& build : builds) {
        Blocks::set(area.pos, build.skyX, 4, kTileSky);
        Blocks::set(area.pos, build.groundX, 4, kTileEmpty);
        area.deleteEntities();
        World::createArea();
        auto* mask = static_cast<gx::RenderTexture*>(area.shadowMask);
        ASSERT_NE(mask, nullptr);
        if (first == nullptr) {
            first = mask;
        } else {
            EXPECT_EQ(mask, first) << "the free texture is drawn again, not made anew";
        }
        Owned<gx::Image> image(mask->newImage(false));  // the bottom row first
        ASSERT_NE(image.get(), nullptr);
        auto alphaAt = [&](int tx, int ty) {
            const int x = static_cast<int>((static_cast<float>(tx) + 0.5f) * Area::blockSize.x) * p;
            const int y = static_cast<int>((static_cast<float>(ty) + 0.5f) * Area::blockSize.y) * p;
            return image->getData()[(static_cast<size_t>(y) * image->getWidth() + x) * 4 + 3];
        };
        EXPECT_GT(alphaAt(build.skyX, 4), 0) << "over the sky tile at x " << build.skyX;
        EXPECT_EQ(alphaAt(build.groundX, 4), 0) << "over open ground at x " << build.groundX;
    }
}

// Two areas alive at once (the old and the new of a slide) keep a mask each.
TEST_F(AreaBuild, AnAreaStillHoldingItsMaskKeepsIt)
{
    Area& area = Area::area();
    World::createArea();
    gx::Node* held = area.shadowMask;
    ASSERT_NE(held, nullptr);
    held->retain();
    area.prepShadows();
    EXPECT_NE(area.shadowMask, held);
    held->release();
}

TEST_F(AreaBuild, AMaskedSpriteStaysWhereItStoodAfterTheReflectionPass)
{
    Area& area = Area::area();
    World::createArea();
    GameScene::getMainLayer()->setPositionY(14);  // the lift a tall window gives the world
    Area::createMainHero(10, 9);
    const uint32_t hero = GameScene::hero(0)->eid;
    RenderComponent& render = Entity::getWritable<RenderComponent>(hero);
    ASSERT_NE(render.sprite, nullptr);
    render.flags |= RenderComponent::kReflectionMask;
    render.sprite->setPosition(55, 66);
    const float z = render.sprite->getGlobalZOrder();
    area.prepReflections();
    EXPECT_EQ(render.sprite->getPosition(), gx::Vec2(55, 66));
    EXPECT_EQ(render.sprite->getGlobalZOrder(), z);
    EXPECT_NE(area.reflectionMask, nullptr);
}

// The dirt texture of three overworld areas: the frame-buffer size and its
// margins, pinned from the same table position, the same when painted
// again, and on the GPU exactly as painted.
TEST_F(AreaBuild, TheGroundTextureIsRepeatableAndUploadedAsPainted)
{
    const V3i start = World::getPos();
    const V3i places[] = {start, V3i(start.x + 1, start.y, 0), V3i(start.x, start.y + 1, 0)};
    const uint32_t pins[] = {4176820486u, 3142190389u, 1810373154u};
    const gx::Size& fb = Kit::getFramebufferSize();
    for (size_t i = 0; i < 3; ++i) {
        Area& area = Area::area(places[i]);
        ASSERT_GT(area.width, 0) << i;
        const ValTree& node = area.data->query("ground.texture");
        uint32_t first = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const Kit::DrandIndexGuard keep(100);
            ASSERT_TRUE(area.paintGroundTexture(node));
            uint32_t hash = 0;
            hash = Kit::hash32(area.groundTex.getPixels(), hash, area.groundTex.getByteSize(), true);
            if (pass == 0) {
                first = hash;
            } else {
                EXPECT_EQ(hash, first) << "painted again from the same place in the table";
            }
        }
        EXPECT_EQ(area.groundTex.getWidth(), static_cast<int>(fb.width) + 8);
        EXPECT_EQ(area.groundTex.getHeight(), static_cast<int>(fb.height) + 32);
        EXPECT_EQ(first, pins[i]) << "the ground of area " << i << " changed";
        // Shaded, splotched and banded: far more than the fill colour.
        std::set<uint32_t> colours;
        for (int k = 0; k < area.groundTex.getByteSize(); k += 4 * 97) {
            const uint8_t* p = area.groundTex.getPixels() + k;
            colours.insert(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
        EXPECT_GT(colours.size(), 50u) << i;
        area.groundTex.clear();
    }

    Area& area = Area::area();
    const ValTree& node = area.data->query("ground.texture");
    std::vector<unsigned char> painted;
    {
        const Kit::DrandIndexGuard keep(100);
        ASSERT_TRUE(area.paintGroundTexture(node));
        painted.assign(area.groundTex.getPixels(), area.groundTex.getPixels() + area.groundTex.getByteSize());
    }
    uint32_t eid = 0;
    {
        const Kit::DrandIndexGuard keep(100);
        eid = area.createGroundTexture(node);
    }
    ASSERT_NE(eid, 0u);
    EXPECT_TRUE(area.groundTex.isClear()) << "the buffer goes once uploaded";
    const RenderComponent& render = System::Ent::getRender(eid);
    ASSERT_NE(render.sprite, nullptr);
    EXPECT_EQ(readTexture(render.sprite->getTexture()), painted);
    EXPECT_EQ(render.sprite->getGlobalZOrder(), -1000);
    EXPECT_EQ(render.sprite->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    EXPECT_EQ(System::Ent::getName(eid).name, "Ground");
    area.deleteEntity(eid);

    EXPECT_FALSE(area.paintGroundTexture(ValTree::null())) << "no texture node paints nothing";
}

// The overworld's fog: no horizon bands and no lower motes, only the upper
// ones above everything; 2 s on they have drifted.
TEST_F(AreaBuild, TheOverworldFogHasOnlyItsUpperMotesAndTheyDrift)
{
    Area::createMainHero(10, 9);
    World::createArea();
    Area& area = Area::area();
    ASSERT_EQ(area.bgStyle, 3) << "the overworld is fogged";
    uint32_t above = 0;
    uint32_t below = 0;
    bool gradients = false;
    for (uint32_t eid : area.entities) {
        const std::string& name = System::Ent::getName(eid).name;
        above = name == "FogAbove" ? eid : above;
        below = name == "FogBelow" ? eid : below;
        gradients = gradients || name == "BgGradients";
    }
    ASSERT_NE(above, 0u);
    ASSERT_NE(below, 0u);
    EXPECT_FALSE(gradients);
    const int n = isStyleDark(area.style) ? 80 : isStyleSand(area.style) ? 8 : 20;
    const int m = static_cast<int>(static_cast<float>(n) * 0.707f);
    auto motesOf = [](uint32_t eid) -> const gx::Vector<gx::Node*>& {
        return System::Ent::getRender(eid).sprite->getChildren();
    };
    EXPECT_EQ(System::Ent::getRender(above).sprite->getGlobalZOrder(), 2000);
    EXPECT_EQ(static_cast<int>(motesOf(above).size()), n - m);
    EXPECT_TRUE(motesOf(below).empty());

    std::vector<gx::Vec2> before;
    for (gx::Node* mote : motesOf(above)) {
        before.push_back(mote->getPosition());
    }
    for (int i = 0; i < 120; ++i) {
        frame({});
    }
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        moved += motesOf(above).at(static_cast<ssize_t>(i))->getPosition() != before[i] ? 1 : 0;
    }
    EXPECT_EQ(moved, n - m) << "every mote drifts";
}

// Places named for behaviours to find: open water in a cross of water.
TEST_F(AreaBuild, OpenWaterIsNamedAtTheCentreOfACrossOfWater)
{
    Area& area = Area::area();
    const int cells[][2] = {{5, 7}, {4, 7}, {6, 7}, {5, 6}, {5, 8}};
    for (const auto& c : cells) {
        Blocks::set(area.pos, c[0], c[1], kTileWater);
    }
    World::createArea();
    std::vector<V3f> water;
    for (uint32_t eid : area.entities) {
        if (System::Ent::getName(eid).name == "OpenWater") {
            water.push_back(System::Ent::getPosition(eid).pos);
            EXPECT_FALSE(System::Ent::getRender(eid).full()) << "a place is invisible";
        }
    }
    EXPECT_NE(std::find(water.begin(), water.end(), V3f(5.5f * Area::blockSize.x, 7 * Area::blockSize.y, 0)),
              water.end());
}

// A beam starts invisible and additive; none in a dark area.
TEST_F(AreaBuild, ALightBeamIsAdditiveAndNoneShowsInTheDark)
{
    Area& area = Area::area();
    World::createArea();
    const size_t owned = area.entities.size();
    const uint32_t beam = area.createLightBeam(0.5f, 0.5f, 10, 1, 0.618f, gx::Color3B(200, 180, 90));
    ASSERT_NE(beam, 0u);
    EXPECT_EQ(area.entities.size(), owned + 1);
    const RenderComponent& render = System::Ent::getRender(beam);
    ASSERT_NE(render.sprite, nullptr);
    EXPECT_EQ(render.sprite->getOpacity(), 0);
    EXPECT_EQ(render.sprite->getTag(), 62);
    EXPECT_EQ(render.sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_NE(render.flags & 0x4000, 0u);
    EXPECT_EQ(System::Ent::getName(beam).name, "LightBeam");

    area.addFlags(kFlagDark);
    EXPECT_EQ(area.createLightBeam(0.5f, 0.5f, 10, 1, 0.618f, gx::Color3B(200, 180, 90)), 0u);
    EXPECT_EQ(area.entities.size(), owned + 1);
    area.clearFlags(kFlagDark);
}

// As a player first sees it: the hero on the start area's ground.
TEST_F(AreaBuild, TheHeroStandsOnTheStartAreasGround)
{
    Area::createMainHero(10, 9);
    World::createArea();
    RenderSystem::animate(0, 1);
    const Area& area = Area::area();
    const uint32_t hero = GameScene::hero(0)->eid;
    const V3f& at = System::Ent::getPosition(hero).pos;
    ASSERT_EQ(at, V3f(10.5f * Area::blockSize.x, 9 * Area::blockSize.y, 0));

    const gx::Vec2 layer = GameScene::getMainLayer()->getPosition();
    const int p = Kit::pixel();
    auto window = [&](float wx, float wy) -> std::array<int, 2> {
        return {static_cast<int>(wx * static_cast<float>(p) + layer.x),
                static_cast<int>(wy * static_cast<float>(p) + layer.y)};
    };
    // Around the hero, a tile and more away on each side, and on its cloak.
    const std::vector<std::array<float, 2>> around = {
        {at.x - 24, at.y + 6}, {at.x + 24, at.y + 6}, {at.x, at.y - 12}, {at.x, at.y + 30}};
    std::vector<std::array<int, 2>> points;
    for (const auto& a : around) {
        points.push_back(window(a[0], a[1]));
    }
    points.push_back(window(at.x, at.y + 5));
    const std::vector<Rgba> seen = frame(points);
    ASSERT_EQ(seen.size(), points.size());
    // The ground shows its painted texture, the right way up: each point
    // has the texel under it (the texture is centred on the area).
    const uint32_t ground = groundOf(area);
    ASSERT_NE(ground, 0u);
    gx::Texture2D* texture = System::Ent::getRender(ground).sprite->getTexture();
    const int tw = texture->getPixelsWide();
    const int th = texture->getPixelsHigh();
    const std::vector<unsigned char> texels = readTexture(texture);
    for (size_t i = 0; i < around.size(); ++i) {
        const int tx = static_cast<int>(around[i][0] - (area.size.x / 2 - static_cast<float>(tw / 2)));
        const int ty = static_cast<int>(around[i][1] - (area.size.y / 2 - static_cast<float>(th / 2)));
        const size_t at = (static_cast<size_t>(th - 1 - ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx)) * 4;
        EXPECT_NEAR(seen[i][0], texels[at], 6) << "point " << i << " on texel " << tx << "," << ty;
        EXPECT_NEAR(seen[i][1], texels[at + 1], 6) << "point " << i;
        EXPECT_NEAR(seen[i][2], texels[at + 2], 6) << "point " << i;
    }
    const Rgba cloak{0x2a, 0x4c, 0x9c, 255};
    EXPECT_NEAR(seen.back()[0], cloak[0], 6) << "the hero's cloak where its position says";
    EXPECT_NEAR(seen.back()[1], cloak[1], 6);
    EXPECT_NEAR(seen.back()[2], cloak[2], 6);
}

// The run's doors half open over the built start area: at progress 0.5
// each has slid 0.444 of its width out, black at both edges and the area
// between them; at the end the area reaches both edges.
TEST_F(AreaBuild, TheDoorsHalfOpenShowTheStartAreaBetweenThem)
{
    World::createArea();
    RenderSystem::animate(0, 1);
    const gx::Size window = gx::Director::getInstance()->getWinSize();
    // How many points of a column at that fraction of the window's width,
    // across its middle rows, are not black.
    const auto lit = [this, &window](float fx) {
        std::vector<std::array<int, 2>> points;
        for (float fy = 0.3f; fy < 0.71f; fy += 0.1f) {
            points.push_back({static_cast<int>(fx * window.width), static_cast<int>(fy * window.height)});
        }
        const std::vector<Rgba> seen = frame(points);
        return std::count_if(seen.begin(), seen.end(), [](const Rgba& c) { return std::max({c[0], c[1], c[2]}) > 0; });
    };
    PhaseOpen open;
    open.doors.create(1, true);
    open.animate(0.5);
    for (float fx : {0.05f, 0.26f, 0.74f, 0.95f}) {
        EXPECT_EQ(lit(fx), 0) << "behind a door at x " << fx;
    }
    for (float fx : {0.3f, 0.5f, 0.7f}) {
        EXPECT_EQ(lit(fx), 5) << "between the doors at x " << fx;
    }
    open.animate(1.0);
    for (float fx : {0.05f, 0.95f}) {
        EXPECT_GT(lit(fx), 0) << "open at x " << fx;
    }
    open.doors.remove();
}

}  // namespace

namespace {

// How far a square patch of the picture (side pixels, row by row) lies
// shifted against the same patch at rest: the (dx, dy) in -limit..limit
// that matches best, by the least mean colour difference where the two
// overlap.
std::array<int, 2> patchShift(const std::vector<Rgba>& rest, const std::vector<Rgba>& now, int side, int limit)
{
    std::array<int, 2> best{0, 0};
    double bestCost = 1e30;
    const auto at = [side](const std::vector<Rgba>& patch, int x, int y) -> const Rgba& {
        return patch[static_cast<size_t>(y * side + x)];
    };
    for (int dy = -limit; dy <= limit; ++dy) {
        for (int dx = -limit; dx <= limit; ++dx) {
            double cost = 0;
            int count = 0;
            for (int y = std::max(0, -dy); y < side && y + dy < side; ++y) {
                for (int x = std::max(0, -dx); x < side && x + dx < side; ++x) {
                    const Rgba& a = at(rest, x, y);
                    const Rgba& b = at(now, x + dx, y + dy);
                    for (int c = 0; c < 3; ++c) {
                        cost += std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c]));
                    }
                    ++count;
                }
            }
            cost /= std::max(count, 1);
            if (cost < bestCost) {
                bestCost = cost;
                best = {dx, dy};
            }
        }
    }
    return best;
}

}  // namespace

// A camera shake over the start area at midnight, drawn lit by the game's
// programs: the picture moves by at most the shake's strength on each axis
// while it runs, and stands where it stood once it has ended.
TEST_F(AreaBuild, AShakeMovesTheStartAreaByAtMostItsStrengthAndBackAfter)
{
    ASSERT_GT(Game::cacheShaders(false), 0);
    Area::createMainHero(10, 9);
    World::createArea();
    RenderSystem::setAttributes(World::getPos());
    GameLocal::setTimes(0, 0, 409.5);  // three quarters into the day from its first hour: midnight
    RenderSystem::animate(0, 1);
    Lens::animate(0);
    EXPECT_TRUE(RenderSystem::isNight());
    const gx::Vec2 layer = GameScene::getMainLayer()->getPosition();
    // A patch of the picture around the hero standing at its start: the
    // edges of its sprite against the ground.
    const V3f& at = System::Ent::getPosition(GameScene::hero(0)->eid).pos;
    constexpr int kSide = 40;
    const int x0 = static_cast<int>(at.x + layer.x) - kSide / 2;
    const int y0 = static_cast<int>(at.y + layer.y) - kSide / 4;
    std::vector<std::array<int, 2>> points;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            points.push_back({x0 + x, y0 + y});
        }
    }
    const std::vector<Rgba> rest = frame(points);

    constexpr float kStrength = 3.0f;
    Lens::pushEffect(new Lens::Shake(0.5, kStrength));
    int moved = 0;
    for (int i = 0; i < 30; ++i) {  // half a second of frames
        Lens::animate(1.0 / 60.0);
        const std::array<int, 2> d = patchShift(rest, frame(points), kSide, 6);
        EXPECT_LE(std::abs(d[0]), static_cast<int>(kStrength)) << "frame " << i;
        EXPECT_LE(std::abs(d[1]), static_cast<int>(kStrength)) << "frame " << i;
        moved += (d[0] != 0 || d[1] != 0) ? 1 : 0;
    }
    EXPECT_GT(moved, 0) << "the shake never moved the picture";
    for (int i = 0; i < 3; ++i) {
        Lens::animate(1.0 / 60.0);  // the shake ends and the camera settles
    }
    const std::array<int, 2> after = patchShift(rest, frame(points), kSide, 6);
    EXPECT_EQ(after[0], 0) << "not back in place across";
    EXPECT_EQ(after[1], 0) << "not back in place up and down";
    Lens::clearAll();
    Lens::resetCamera();
    GameLocal::setTimes(0, 0, 0);
    RenderSystem::forgetPrograms();  // the window and its programs go
}
