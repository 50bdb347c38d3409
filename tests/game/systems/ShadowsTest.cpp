// The shadow sprites of one entity for layouts of lights: where each
// shadow is anchored, how it is skewed and stretched, how strongly it shows
// and how it is tinted, with the lighting pass's results set by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "area/Area.h"
#include "base/Kit_shapes.h"
#include "components/LightComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "game/AreaTestSupport.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "scene/GXNode.h"
#include "support/Owned.h"
#include "systems/RenderSystem.h"
#include "systems/RenderSystem_testing.h"
#include "world/World.h"

namespace {

// The area is 21 x 20 tiles of 16: a third of its width and 0.888 of its
// height in world units.
constexpr float kW3 = 21 * 16 * 0.333f;
constexpr float kH8 = 20 * 16 * 0.888f;
// A shadow's length per world unit of light distance.
constexpr float kStretch = 2.0f * 1.618f * 1.618f / kH8;
constexpr int kOffsetY = -3;
constexpr int kMaxOpacity = 200;

// A shadow sprite whose dirty marks a test may clear, as drawing does.
class CleanableSprite : public Sprite {
public:
    void clean() { setDirtyRecursively(false); }
};

class Shadows : public ::testing::Test {
protected:
    void SetUp() override { prepare(0); }
    // A fresh area and caster; the graphics level is set while no entity
    // exists (changing it later would give the shadows their programs).
    void prepare(int performance)
    {
        gametest::clearEntities();
        gametest::setBlockSize(V3f(16, 16, 16));
        _area = &gametest::addArea(V3i(0, 0, 0));
        World::getPos() = V3i(0, 0, 0);
        RenderSystem::setPerformance(performance);
        RenderSystem::setFluxAlpha(1.0f);
        rendersystem::setMaxShadowOpacity(kMaxOpacity);
        rendersystem::outdoorLevels() = Levels();
        _eid = Entity::create();
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        _stage->addChild(render->sprite);
        const auto p = static_cast<float>(Kit::pixel());
        render->sprite->setPosition(100 * p, 100 * p);  // (100, 100) in world units
        Entity::addComponent(RenderComponent::cid, _eid, render);
        Entity::addComponent(PositionComponent::cid, _eid, new PositionComponent());
        _shadow = new ShadowComponent(true, kOffsetY);
        for (int j = 0; j < ShadowComponent::kSprites; ++j) {
            _shadow->sprites.push_back(new CleanableSprite());
        }
        _shadow->spriteCount = ShadowComponent::kSprites;
        Entity::addComponent(ShadowComponent::cid, _eid, _shadow);
    }
    void TearDown() override
    {
        rendersystem::setSortedLights({});
        rendersystem::outdoorLevels() = Levels();
        gametest::clearEntities();
        RenderSystem::setPerformance(0);
        _lights.clear();
    }

    // A light entry at (x, y) of full strength and opacity.
    SortedLight light(float x, float y, uint32_t flags = LightComponent::kCastShadows)
    {
        _lights.push_back(
            std::make_unique<LightComponent>(V3f(0.3f, 0.3f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 1), flags));
        SortedLight entry;
        entry.eid = static_cast<uint32_t>(_lights.size());
        entry.x = x;
        entry.y = y;
        entry.strength = 1.0f;
        entry.light = _lights.back().get();
        return entry;
    }
    SortedLight sun() { return SortedLight(); }

    void move(const std::vector<SortedLight>& lights, double hour = 0.5)
    {
        rendersystem::setSortedLights(lights);
        System::Ent ent(_eid);
        rendersystem::moveShadow(*_area, ent, *_shadow, 0.0f, hour);
    }
    Sprite& sprite(int j) { return *_shadow->sprites[static_cast<size_t>(j)]; }
    // The opacity of a shadow whose light lies (dx, dy) away, given the
    // share of the cap it keeps.
    static float expectedOpacity(float dx, float dy, float capShare = 1.0f)
    {
        const float reach = 0.5f * kW3;
        const float fade = 1.0f - std::min((dx * dx + dy * dy) / (reach * reach), 0.309f);
        return kMaxOpacity * capShare * fade;
    }

    testsupport::Owned<gx::Node> _stage{testsupport::retained(gx::Node::create())};
    Area* _area = nullptr;
    uint32_t _eid = 0;
    ShadowComponent* _shadow = nullptr;
    std::vector<std::unique_ptr<LightComponent>> _lights;
};

TEST_F(Shadows, ALightsPlaceGivesTheShadowsAnchorSkewStretchAndStrength)
{
    const struct {
        const char* what;
        float x, y;          // the light, world units; the entity stands at (100, 100)
        float anchorY;       // 1: the shadow hangs down from the foot
        float skew;
        bool flipped;
        float positionY;
    } cases[] = {
        {"straight above", 100, 130, 1.0f, 0.0f, true, kOffsetY * 1.0f},
        {"straight below", 100, 80, 0.0f, 0.0f, false, kOffsetY * 0.333f},
        {"a little to the east, above", 110, 130, 1.0f, (100 - 110) / kW3 * 145 * -1, true, kOffsetY * 1.0f},
        {"far to the east, below", 160, 90, 0.0f, -0.5f * 145, false, kOffsetY * 0.333f},
        {"far to the west, above", 0, 200, 1.0f, -0.5f * 145, true, kOffsetY * 1.0f},
    };
    for (const auto& c : cases) {
        move({light(c.x, c.y)});
        Sprite& s = sprite(0);
        ASSERT_TRUE(s.isVisible()) << c.what;
        EXPECT_EQ(s.getAnchorPoint(), gx::Vec2(0.5f, c.anchorY)) << c.what;
        EXPECT_NEAR(s.getRotationSkewX(), c.skew, 1e-3) << c.what;
        EXPECT_EQ(s.isFlippedY(), c.flipped) << c.what;
        EXPECT_FLOAT_EQ(s.getScaleX(), 1.0f) << c.what;
        EXPECT_NEAR(s.getScaleY(), kStretch * std::fabs(c.y - 100), 1e-4) << c.what;
        EXPECT_FLOAT_EQ(s.getPositionY(), c.positionY) << c.what;
        EXPECT_NEAR(s.getOpacity(), expectedOpacity(c.x - 100, c.y - 100), 1.0) << c.what;
        // The water shadow follows the same light at 80 % of the cap.
        EXPECT_TRUE(sprite(1).isVisible()) << c.what;
        EXPECT_NEAR(sprite(1).getOpacity(), expectedOpacity(c.x - 100, c.y - 100, 0.8f), 1.0) << c.what;
        for (int j = 2; j < ShadowComponent::kSprites; ++j) {
            EXPECT_FALSE(sprite(j).isVisible()) << c.what << " " << j;
        }
    }
    // A far light keeps 69.1 % of the cap.
    move({light(300, 100)});
    EXPECT_EQ(sprite(0).getOpacity(), static_cast<int>(kMaxOpacity * 0.691f));
}

TEST_F(Shadows, ShadowsPointingTheSameWayDimEachOther)
{
    // Two lights above: the second's shadow (sprite 2) points 30 degrees
    // from the first's and keeps mix(2/3, 1, 0.8) of its cap.
    const float second = 100 - 30.0f / 145 * kW3;
    move({light(100, 130), light(second, 130)});
    ASSERT_TRUE(sprite(2).isVisible());
    const float pf = 30.0f / 45.0f;
    EXPECT_NEAR(sprite(2).getOpacity(), expectedOpacity(second - 100, 30, pf * 0.2f + 0.8f), 1);
    // Opposite sides of the entity: far apart in angle, no dimming.
    move({light(100, 130), light(100, 70)});
    EXPECT_NEAR(sprite(2).getOpacity(), expectedOpacity(0, -30), 1.0);
    // A light that casts no shadow hides its sprite; unused sprites hide.
    move({light(100, 130), light(100, 70, 0)});
    EXPECT_FALSE(sprite(2).isVisible());
    move({});
    for (int j = 0; j < ShadowComponent::kSprites; ++j) {
        EXPECT_FALSE(sprite(j).isVisible()) << j;
        EXPECT_EQ(sprite(j).getOpacity(), 0) << j;
    }
}

// A light whose entity is destroyed after the lights were sorted, and
// before the next frame sorts them again (an area torn down, the next one
// built at once), casts nothing and is not read.
TEST_F(Shadows, ALightDestroyedSinceTheSortCastsNothing)
{
    const uint32_t lamp = Entity::create();
    auto* component =
        new LightComponent(V3f(0.3f, 0.3f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 1), LightComponent::kCastShadows);
    Entity::addComponent(LightComponent::cid, lamp, component);
    SortedLight entry;
    entry.eid = lamp;
    entry.x = 100;
    entry.y = 130;
    entry.strength = 1.0f;
    entry.light = component;
    move({entry});
    ASSERT_TRUE(sprite(0).isVisible());
    ASSERT_GT(sprite(0).getOpacity(), 0);

    rendersystem::setSortedLights({entry});
    Entity::destroyNow(lamp);
    System::Ent ent(_eid);
    rendersystem::moveShadow(*_area, ent, *_shadow, 0.0f, 0.5);
    EXPECT_FALSE(sprite(0).isVisible() && sprite(0).getOpacity() > 0) << "the destroyed lamp still casts";
    ASSERT_EQ(RenderSystem::getSortedLights().size(), 1u);
    EXPECT_EQ(RenderSystem::getSortedLights()[0].light, nullptr);
}

// Lights that stand still leave every shadow as it was: a pass that set a
// sprite's place, skew or size to the value it already had would still
// make the sprite build its quad again, for every shadow, every frame.
TEST_F(Shadows, AStillSceneChangesNoShadowSprite)
{
    const std::vector<std::vector<SortedLight>> layouts = {
        {sun()}, {light(100, 130)}, {light(110, 130), light(60, 90)}, {}};
    for (const auto& lights : layouts) {
        move(lights);
        for (int j = 0; j < ShadowComponent::kSprites; ++j) {
            static_cast<CleanableSprite&>(sprite(j)).clean();
        }
        move(lights);
        for (int j = 0; j < ShadowComponent::kSprites; ++j) {
            EXPECT_FALSE(sprite(j).isDirty()) << lights.size() << " lights, sprite " << j;
        }
    }
}

TEST_F(Shadows, PlainerGraphicsLightenShadowsAndDropTheWaterShadow)
{
    prepare(1);
    move({light(100, 130)});
    EXPECT_NEAR(sprite(0).getOpacity(), 0.85f * expectedOpacity(0, 30), 1.0);
    EXPECT_FALSE(sprite(1).isVisible());
    // Only the first light drives two sprites: the second takes sprite 2.
    move({light(100, 130), light(100, 70)});
    EXPECT_TRUE(sprite(2).isVisible());
    EXPECT_FALSE(sprite(1).isVisible());
}

TEST_F(Shadows, TransitionsFadeTheShadowsOfLightsComingAndGoing)
{
    RenderSystem::setFluxAlpha(0.25f);
    const struct {
        uint32_t flags;
        float share;  // of both the cap and the base
    } cases[] = {
        {LightComponent::kBeingAdded, 0.25f},
        {LightComponent::kBeingRemoved, 0.75f},
        {LightComponent::kBeingAdded | LightComponent::kTransient, 1.0f},
        {0, 1.0f},
    };
    for (const auto& c : cases) {
        move({light(100, 130, LightComponent::kCastShadows | c.flags)});
        const float cap = std::trunc(kMaxOpacity * c.share);
        const float base = std::trunc(255 * c.share);
        EXPECT_NEAR(sprite(0).getOpacity(), base / 255.0f * expectedOpacity(0, 30, cap / kMaxOpacity), 1.0) << c.flags;
    }
}

TEST_F(Shadows, TheSunFollowsTheWorldsLightNorthAndItsNights)
{
    // Without nights and with light north 0 the sun's shadow never shows.
    for (const double hour : {0.0, 0.3, 0.5, 0.8}) {
        move({sun()}, hour);
        EXPECT_FALSE(sprite(0).isVisible()) << hour;
        EXPECT_EQ(sprite(0).getOpacity(), 0) << hour;
    }
    // With light north 2 the sun stands straight north at 1.5 lengths: no
    // skew at any hour.
    rendersystem::outdoorLevels().lightNorth = 2;
    for (const double hour : {0.0, 0.3, 0.5, 0.8}) {
        move({sun()}, hour);
        ASSERT_TRUE(sprite(0).isVisible()) << hour;
        EXPECT_EQ(sprite(0).getRotationSkewX(), 0.0f) << hour;
        EXPECT_NEAR(sprite(0).getScaleY(), kStretch * 1.5f * 0.25f * kH8, 1e-4) << hour;
        EXPECT_EQ(sprite(0).getAnchorPoint(), gx::Vec2(0.5f, 1.0f)) << hour;
        EXPECT_EQ(sprite(0).getOpacity(), static_cast<int>(kMaxOpacity * 0.691f)) << "far: " << hour;
    }
    // A sun indoors casts nothing.
    _area->outdoorness = 0;
    move({sun()}, 0.5);
    EXPECT_FALSE(sprite(0).isVisible());
    _area->outdoorness = 1;
    // Light north 1 swings the sun from one side to the other over the day.
    rendersystem::outdoorLevels().lightNorth = 1;
    move({sun()}, 0.1);
    const float morning = sprite(0).getRotationSkewX();
    move({sun()}, 0.4);
    const float evening = sprite(0).getRotationSkewX();
    EXPECT_LT(morning * evening, 0.0f) << "opposite skews in the morning and the evening";
}

TEST_F(Shadows, TheColourPassTintsByTheGroundOrTheSwirl)
{
    rendersystem::setShadowColors(gx::Color3B(40, 50, 60), gx::Color3B(10, 20, 30));
    for (int j = 0; j < ShadowComponent::kSprites; ++j) {
        sprite(j).setVisible(true);
        sprite(j).setFlippedY(j % 2 == 0);
    }
    sprite(7).setVisible(false);
    sprite(7).setColor(gx::Color3B(1, 2, 3));
    rendersystem::colorShadows(*_shadow, 0.0f);
    EXPECT_EQ(sprite(0).getCornerColor(Sprite::kTopLeft), gx::Color4B(40, 50, 0, 255)) << "flipped: blue 0 at the top";
    EXPECT_EQ(sprite(0).getCornerColor(Sprite::kBottomLeft), gx::Color4B(40, 50, 255, 255));
    EXPECT_EQ(sprite(1).getCornerColor(Sprite::kTopRight), gx::Color4B(10, 20, 255, 255)) << "the water's colour";
    EXPECT_EQ(sprite(1).getCornerColor(Sprite::kBottomRight), gx::Color4B(10, 20, 0, 255));
    EXPECT_EQ(sprite(7).getColor(), gx::Color3B(1, 2, 3)) << "hidden sprites keep theirs";

    const gx::Color3B bright[] = {rgb(0xfc6262), rgb(0x62fcfc), rgb(0xfcfc62), rgb(0xaf62fc),
                                  rgb(0xfcaf62), rgb(0x62fc62), rgb(0x62affc)};
    rendersystem::colorShadows(*_shadow, 1.0f);
    for (int j = 0; j < 7; ++j) {
        const gx::Color3B& c = bright[j];
        const uint8_t top = j % 2 == 0 ? 0 : 255;
        EXPECT_EQ(sprite(j).getCornerColor(Sprite::kTopLeft), gx::Color4B(c.r, c.g, top, 255)) << j;
    }
}

}  // namespace
