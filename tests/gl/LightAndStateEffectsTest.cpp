// Light animations, item presentation, state effects, set pieces and alarms
// on a real play scene: the world layer's keyed callbacks, engine actions and
// the step clock all stepped by hand (the director's frames and the hand
// clock together), and the effects read back from the nodes and components
// they change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PlayScene.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/LightComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "fx/Particles.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "world/World_testing.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/AllocationCounter.h"
#include "support/HandClock.h"
#include "support/SceneOnlyDrive.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"

namespace {

// The zoom and beam tests pass this same 420 and 240 to the functions they check, as plain
// numbers.
constexpr int kEffectsWindowWidth = 420;
constexpr int kEffectsWindowHeight = 240;

// Builds a fresh play scene, sprite pool and entity table for each test. Time stands still unless
// a test moves it, in one of two ways: run() steps both hand clocks and the director's whole main
// loop, while a direct scheduler update steps only what the scheduler drives and leaves fakeNow
// alone.
class LightAndStateEffects : public gltest::GLFixture {
protected:
    static void SetUpTestSuite()
    {
        // The frames are registered before the profile whose animations name them by pattern;
        // SetUp registers them again for each test.
        addFrames();
        // Ten frames of 0.1 s: two frame delays make T = 0.2 s.
        gametest::defineProfile("EffectHero", "animations\n"
                                              "\tcourage\n\t\tformat  EffectFrame#.png\n\t\tdelay  0.1\n"
                                              "\tidle\n\t\tformat  EffectFrame#.png\n\t\tdelay  0.1\n"
                                              "\trelease\n\t\tformat  EffectFrame#.png\n\t\tdelay  0.1\n");
    }
    static void TearDownTestSuite() { gametest::restoreProfiles(); }

    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(kEffectsWindowWidth, kEffectsWindowHeight), nullptr);
        gltest::keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        Kit::setFramebufferSize(gx::Size(0, 0));
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        addFrames();
        // Both time sources are replaced before the scene is made, so nothing in it starts on real
        // time.
        testsupport::fakeNow = 0.5;
        Kit::setTimeSource(&testsupport::fakeClock);
        gx::Director::setClock(&testsupport::fakeDirectorClock);
        tickDrive() = testsupport::sceneOnly(true);
        Game::setIntSetting("graphicsPerformance", 1);
        ASSERT_GT(Game::cacheShaders(true), 0);
        ASSERT_TRUE(GameScene::createScene(0));
        _scene = gx::Scene::create();
        Tick::scheduleUpdate(_scene);
        gx::Director::getInstance()->runWithScene(_scene);
        _scene->addChild(GameScene::getMainScene());
        // The sprite pool is emptied and allocated anew, and only then put on the main layer,
        // which exists since createScene.
        Sprites::dealloc(true);
        Sprites::alloc(256);
        Sprites::addChildren(GameScene::getMainLayer());
        Entity::dealloc();
        Entity::alloc();
        // Six frames let the scene settle. The effects recorded during them are then taken away,
        // so that a test's countEffects sees its own calls only.
        run(0.1);
        Anims::takeEffects();
    }
    void TearDown() override
    {
        GameScene::clearScene();
        GameScene::onExit();
        Entity::destroyAll();
        Entity::dealloc();
        Tick::clearFuncs();
        gltest::forgetPlayState();
        Anims::takeEffects();
        GLFixture::TearDown();
    }

    // The pictures of the test's own profile and of the mooring post.
    static void addFrames()
    {
        for (int i = 0; i < 10; ++i) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(i), 0, 8, 8)),
                "EffectFrame" + std::to_string(i) + ".png");
        }
        for (int i = 0; i < 4; ++i) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(i), 0, 8, 16)),
                "Mooring" + std::to_string(i) + ".png");
        }
    }
    // Frames of 1/60 s (both clocks) for the given seconds.
    static void run(double seconds)
    {
        // Rounds to the nearest whole frame: 0.96 s is 57.6 frames and runs 58, or 0.967 s. Tests
        // that stop close to a deadline depend on this.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            // The clock moves before the loop, so each frame already sees its own time.
            testsupport::fakeNow += 1.0 / 60;
            gx::Director::getInstance()->mainLoop();
        }
    }
    static gx::Layer* world() { return GameScene::getMainLayer(); }

    // An entity with a position, a shown sprite on the world layer and, when
    // asked, a light of that size.
    static uint32_t thing(const V3f& lightSize, bool withLight)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 100, 0)));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        render->sprite->init();  // the component holds this reference
        // A known size, 20 wide, from which the glow test works out the width of its particles.
        render->sprite->setContentSize(gx::Size(20, 10));
        world()->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        if (withLight) {
            Entity::addComponent(LightComponent::cid, eid,
                                 new LightComponent(lightSize, V3f(), gx::Color4F(1, 1, 1, 0.8f), 0));
        }
        return eid;
    }
    static LightComponent& light(uint32_t eid) { return Entity::getWritable<LightComponent>(eid); }
    static RenderComponent& render(uint32_t eid) { return Entity::getWritable<RenderComponent>(eid); }
    // The name under which an effect schedules its callback for one entity: "shrinkLight" and
    // entity 12 give "shrinkLight12". Separate names let the same effect run on several entities
    // at once.
    static std::string key(const char* pattern, uint32_t eid) { return pattern + std::to_string(eid); }

    gx::Scene* _scene = nullptr;
};

// ---- lights -------------------------------------------------------------------------------

TEST_F(LightAndStateEffects, AShrinkTakesATwentiethEachCallAndTheTwentyFirstLeavesNothing)
{
    const uint32_t dark = thing(V3f(), false);
    Anims::shrinkLight(dark, 1.0f);
    EXPECT_FALSE(world()->isScheduled(key("shrinkLightComponent", dark))) << "no light, nothing scheduled";

    const uint32_t eid = thing(V3f(0.2f, 0.1f, 0.7f), true);
    // One call a second, so each frame of a second is one call.
    Anims::shrinkLight(eid, 20.0f);
    auto* scheduler = gx::Director::getInstance()->getScheduler();
    scheduler->update(0.0f);  // a new timer's first update only starts it
    // A call takes a twentieth of the starting size: 0.01 of the width 0.2 and 0.005 of the height
    // 0.1, so five calls leave 0.15 and 0.075. Rounding may leave a trace after twenty, so exact
    // zero is asked for only once the twenty-first has run.
    for (int call = 1; call <= 21; ++call) {
        scheduler->update(1.0f);
        EXPECT_NEAR(light(eid).size.x, std::max(0.0f, 0.2f - 0.01f * static_cast<float>(call)), 1e-5f) << call;
        EXPECT_NEAR(light(eid).size.y, std::max(0.0f, 0.1f - 0.005f * static_cast<float>(call)), 1e-5f) << call;
        EXPECT_GE(light(eid).size.x, 0.0f);
        EXPECT_FLOAT_EQ(light(eid).size.z, 0.7f) << "depth is never touched";
    }
    EXPECT_EQ(light(eid).size.x, 0.0f);
    EXPECT_EQ(light(eid).size.y, 0.0f);
    EXPECT_FALSE(world()->isScheduled(key("shrinkLightComponent", eid))) << "21 calls, then done";
}

TEST_F(LightAndStateEffects, TwoRemovalsInOneFrameStartOneAndTheEntityGoesAtTheEnd)
{
    const uint32_t eid = thing(V3f(0.2f, 0.2f, 0), true);
    Area::area().entities.push_back(eid);
    Anims::removeLight(eid, 0.1f, 0.3f);
    // Had this call won, the entity would still be there at the end of the test, since it asks for
    // five seconds.
    Anims::removeLight(eid, 0.0f, 5.0f);
    EXPECT_EQ(Anims::countEffects("removeLight"), 1);
    EXPECT_TRUE(world()->isScheduled(key("shrinkLight", eid)));
    // Past the 0.1 s delay: the waiting callback has handed over to the shrinking one, which has
    // its own key.
    run(0.2);
    EXPECT_TRUE(world()->isScheduled(key("shrinkLightComponent", eid))) << "shrinking after the delay";
    Anims::removeLight(eid, 0.0f, 5.0f);
    EXPECT_EQ(Anims::countEffects("removeLight"), 1) << "still under way";
    // 0.6 s in all, beyond the first call's 0.1 + 0.3.
    run(0.4);
    EXPECT_EQ(Entity::getComponent(RenderComponent::cid, eid), nullptr) << "deleted at delay + duration";
}

TEST_F(LightAndStateEffects, FadeStepsLandExactlyOnTheirEnds)
{
    struct Case {
        int step;
        float duration;
        bool fadeIn;
        float fraction;
    };
    // Steps count from zero and last 1/60 s, so step n stands at (n + 1) / 60 of a second: step 29
    // of a one-second fade is at 0.5. A duration of 0.49 s holds 29.4 steps, so step 29 is already
    // past its end and must give exactly the end value.
    const Case cases[] = {
        {0, 1.0f, true, 1.0f / 60}, {29, 1.0f, true, 0.5f},  {59, 1.0f, true, 1.0f},
        {0, 1.0f, false, 59.0f / 60}, {59, 1.0f, false, 0.0f}, {29, 0.49f, false, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Anims::lightFadeFraction(c.step, c.duration, c.fadeIn), c.fraction, 1e-5f)
            << c.step << " of " << c.duration << (c.fadeIn ? " in" : " out");
    }
    EXPECT_EQ(Anims::lightFadeFraction(59, 1.0f, false), 0.0f) << "exactly none after the last step";

    // Two lights fading at once, one out and one in, each on its own count.
    const uint32_t out = thing(V3f(0.3f, 0.2f, 0.1f), true);
    const uint32_t in = thing(V3f(0.1f, 0.1f, 0.1f), true);
    Anims::fadeLight(out, 1.0f, false);
    Anims::fadeLight(in, 0.5f, true);
    EXPECT_EQ(light(in).size.x, 0.0f) << "a fade-in starts dark";
    auto* scheduler = gx::Director::getInstance()->getScheduler();
    scheduler->update(0.0f);  // a new timer's first update only starts it
    // Half of the fade-out, 0.3 down to 0.15, and the whole of the half-second fade-in.
    for (int i = 0; i < 30; ++i) {
        scheduler->update(1.0f / 60);
    }
    EXPECT_NEAR(light(out).size.x, 0.15f, 1e-4f);
    EXPECT_FLOAT_EQ(light(in).size.x, 0.1f) << "the fade-in is complete after its 30 steps";
    EXPECT_FLOAT_EQ(light(in).color.a, 0.8f);
    // Seventy steps against the sixty the fade-out needs; the extra ten must not carry it below
    // zero or start it again.
    for (int i = 0; i < 40; ++i) {
        scheduler->update(1.0f / 60);
    }
    EXPECT_EQ(light(out).size.x, 0.0f);
    // A fade takes the depth down too, unlike a shrink, which leaves it as it was.
    EXPECT_EQ(light(out).size.z, 0.0f);
    EXPECT_EQ(light(out).color.a, 0.0f);
    EXPECT_TRUE(light(out).empty() || light(out).flags != 0) << "a light of no size is no light";
}

TEST_F(LightAndStateEffects, ZoomTargetsAndTheirNeutralEnd)
{
    struct Case {
        gx::Vec2 point;
        float amount;
        V3f target;
    };
    // At 0.7 the point (63, 36) needs no shift; it lies at 0.3, or 1 - 0.7, of the half window
    // (210, 120). The corner and the middle are 63 and 147 units from it across, yet both give 18,
    // so the shift is not in proportion to the distance. From 1.0 up the target is the neutral
    // camera.
    const Case cases[] = {
        {gx::Vec2(210, 120), 0.7f, V3f(18, 18, 0.7f)},
        {gx::Vec2(0, 0), 0.7f, V3f(-18, -18, 0.7f)},
        {gx::Vec2(63, 36), 0.7f, V3f(0, 0, 0.7f)},
        {gx::Vec2(210, 120), 1.0f, V3f(0, 0, 1)},   // all the way in: no division by zero
        {gx::Vec2(210, 120), 1.5f, V3f(0, 0, 1)},
    };
    for (const Case& c : cases) {
        const V3f t = Anims::zoomTarget(c.point, c.amount, 420, 240);
        EXPECT_NEAR(t.x, c.target.x, 1e-3f) << c.point.x << "," << c.point.y << " by " << c.amount;
        EXPECT_NEAR(t.y, c.target.y, 1e-3f);
        EXPECT_NEAR(t.z, c.target.z, 1e-6f);
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y));
    }
}

TEST_F(LightAndStateEffects, BeamsBreatheByTheirPlaceAndPauseWithOrWithoutARestart)
{
    // The low end is 0.618 of the strength, here 0.309, and the high end grows with the distance
    // from the middle. At 315 of 420 the beam is halfway to the edge: 0.309 + 0.5 * (0.5 - 0.309)
    // = 0.4045.
    const Anims::BeamBreath middle = Anims::beamBreath(0.5f, 210, 420, false);
    EXPECT_FLOAT_EQ(middle.low, 0.309f);
    EXPECT_FLOAT_EQ(middle.high, 0.309f) << "the middle breathes between low and low";
    EXPECT_FLOAT_EQ(Anims::beamBreath(0.5f, 0, 420, false).high, 0.5f);
    EXPECT_FLOAT_EQ(Anims::beamBreath(0.5f, 315, 420, false).high, 0.4045f);
    EXPECT_FLOAT_EQ(Anims::beamBreath(0.5f, 210, 420, true).high, 0.5f) << "pattern 111: the whole swing";

    const uint32_t beam = thing(V3f(), false);
    Entity::addComponent(NameComponent::cid, beam, new NameComponent("LightBeam"));
    render(beam).flags |= 0x4000;
    // The tag carries the beam's full strength in percent of opacity.
    render(beam).sprite->setTag(80);
    render(beam).sprite->setOpacity(0);
    Anims::startLightBeams();
    EXPECT_EQ(render(beam).sprite->getNumberOfRunningActions(), 1);
    run(0.5);
    EXPECT_GT(render(beam).sprite->getOpacity(), 0);

    // A negative time means no resume is scheduled; the beam only fades to dark.
    Anims::pauseLightBeams(-1);
    EXPECT_FALSE(world()->isScheduled("resumeLightBeams")) << "dark for good";
    run(2.1);
    EXPECT_EQ(render(beam).sprite->getOpacity(), 0);

    // The beam is at zero with nothing running, so this pause adds no fade. It does book the
    // resume, and until that fires startLightBeams must do nothing.
    Anims::pauseLightBeams(1.0);
    EXPECT_EQ(render(beam).sprite->getNumberOfRunningActions(), 0) << "a dark, still beam is left alone";
    EXPECT_TRUE(world()->isScheduled("resumeLightBeams"));
    Anims::startLightBeams();
    EXPECT_EQ(render(beam).sprite->getNumberOfRunningActions(), 0) << "paused: no start";
    run(1.1);
    EXPECT_FALSE(world()->isScheduled("resumeLightBeams"));
    EXPECT_EQ(render(beam).sprite->getNumberOfRunningActions(), 1) << "restarted";
}

// Each way of a breath takes two beats of the music (120 / bpm s): from
// dark a beam reaches its low end after one way and its high end after
// two. A beam in the middle of the screen stays at the low end
// unless the area's pattern is 111, which gives every beam the whole swing.
TEST_F(LightAndStateEffects, BeamsBreatheAtTheMusicsTempoAndPattern111SwingsThemAll)
{
    const float width = Kit::getFramebufferSizeVec2().x;
    ASSERT_GT(width, 0);
    // Tempo and pattern are shared by everything in the process, so both are kept here and put
    // back after the last case.
    const double tempo = MusicSystem::getBpm();
    Area& area = Area::area();
    const int pattern = area.pattern;
    // Tag 80: 0.8 of full; the low end is 0.618 of that.
    constexpr int kLow = static_cast<int>(255 * 0.618f * 0.8f);
    constexpr int kHigh = static_cast<int>(255 * 0.8f);
    struct Case {
        double bpm;
        int pattern;
        bool middle;
        double at;  // seconds after the start
        int opacity;
    };
    // One way takes 0.5 s at 240 bpm, 1 s at 120 and 2 s at 60, so the times below fall on the
    // first or second turning point. A tempo of zero must count as 120, not divide by zero.
    const Case cases[] = {
        {240, 0, false, 0.5, kLow},  {240, 0, false, 1.0, kHigh}, {120, 0, false, 1.0, kLow},
        {120, 0, false, 2.0, kHigh}, {60, 0, false, 2.0, kLow},   {0, 0, false, 1.0, kLow},  // no tempo: 120
        {120, 0, true, 2.0, kLow},   {120, 111, true, 2.0, kHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, pattern " << c.pattern << (c.middle ? ", middle" : ", edge")
                                        << ", at " << c.at << " s");
        MusicSystem::setBpm(c.bpm);
        area.pattern = c.pattern;
        const uint32_t beam = thing(V3f(), false);
        Entity::addComponent(NameComponent::cid, beam, new NameComponent("LightBeam"));
        Sprite* sprite = render(beam).sprite;
        render(beam).flags |= 0x4000;
        sprite->setTag(80);
        sprite->setOpacity(0);
        sprite->setPositionX(c.middle ? width / 2 : 0);
        Anims::startLightBeams();
        run(c.at);
        // The reading is taken on a whole frame, which need not be the exact turning point, hence
        // the tolerance.
        EXPECT_NEAR(sprite->getOpacity(), c.opacity, 3);
        // Out of the next case's way.
        sprite->stopAllActions();
        // startLightBeams finds beams by name, so without its name this entity is passed over by
        // the next case.
        Entity::removeComponent(NameComponent::cid, beam);
    }
    area.pattern = pattern;
    MusicSystem::setBpm(tempo);
}

TEST_F(LightAndStateEffects, StrikesNearTogetherAreOneAndFlashesWaitAThirdOfASecond)
{
    EXPECT_TRUE(Anims::claimStrike(gx::Vec2(1000, 1000)));
    EXPECT_FALSE(Anims::claimStrike(gx::Vec2(1009, 1000))) << "9 units apart: the same strike";
    EXPECT_TRUE(Anims::claimStrike(gx::Vec2(1000, 1011))) << "11 units apart: a second";
    // Seventy-six whole frames, one more than a claimed place is held for.
    run(76.0 / 60);
    EXPECT_TRUE(Anims::claimStrike(gx::Vec2(1009, 1000))) << "75 ticks on, the place is free again";

    // The flash is recognised on the world layer by its order, 9999.
    const auto flashes = [] {
        int n = 0;
        for (gx::Node* child : world()->getChildren()) {
            n += child->getLocalZOrder() == 9999 ? 1 : 0;
        }
        return n;
    };
    // Only the wall clock is moved from here on, with no frame run, so the flashes stay on the
    // layer to be counted and the limit is seen to depend on the clock, not on ticks.
    testsupport::fakeNow += 1.0;
    Anims::lightningFlash(1.0f, 300);
    ASSERT_EQ(flashes(), 1);
    for (gx::Node* child : world()->getChildren()) {
        if (child->getLocalZOrder() == 9999) {
            EXPECT_EQ(child->getOpacity(), 255) << "300 is clamped";
        }
    }
    testsupport::fakeNow += 0.2;
    Anims::lightningFlash(1.0f, -5);
    EXPECT_EQ(flashes(), 1) << "0.2 s of wall clock: no second flash";
    // 0.4 s since the first flash, more than a third of a second. The refused call in between did
    // not restart the wait.
    testsupport::fakeNow += 0.2;
    Anims::lightningFlash(1.0f, -5);
    EXPECT_EQ(flashes(), 2);

    EXPECT_TRUE(Anims::isBrightLight(gx::Color3B(0xff, 0xff, 0xff)));
    // 0xcc is 204, and 204 / 255 is exactly 0.8, so the comparison has to be a strict one.
    EXPECT_FALSE(Anims::isBrightLight(gx::Color3B(0xcc, 0xcc, 0xcc))) << "a mean of exactly 0.8 is not additive";
    Anims::lightBeam(gx::Vec2(50, 0), 0.5f, gx::Color3B::WHITE, 2.0f);
    run(0.3);
    bool widened = false;
    for (gx::Node* child : world()->getChildren()) {
        // The bar is a node one unit wide, so its horizontal scale is its width in units: above
        // 1.5 it is well on the way to the 2 asked for.
        widened = widened || (child->getScaleX() > 1.5f && child->getContentSize().width == 1);
    }
    EXPECT_TRUE(widened) << "the bar widens toward its width";
    run(0.8);
    for (gx::Node* child : world()->getChildren()) {
        EXPECT_FALSE(child->getScaleX() > 1.5f && child->getContentSize().width == 1) << "gone after its pause";
    }
}

TEST_F(LightAndStateEffects, SixteenBreathingBeamsAndAStormsStrikeBookAllocateNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    for (int i = 0; i < 16; ++i) {
        const uint32_t beam = thing(V3f(), false);
        Entity::addComponent(NameComponent::cid, beam, new NameComponent("LightBeam"));
        render(beam).flags |= 0x4000;
        render(beam).sprite->setTag(60);
        // Spread from 0 to 390 across the window, so the beams do not all share one range of
        // breath.
        render(beam).sprite->setPositionX(static_cast<float>(26 * i));
    }
    Anims::startLightBeams();
    auto* scheduler = gx::Director::getInstance()->getScheduler();
    // A few frames are run before counting, so that whatever is set up on first use does not fall
    // into the count.
    for (int frame = 0; frame < 10; ++frame) {
        scheduler->update(1.0f / 60);
    }
    const testsupport::AllocationCount count;
    for (int frame = 0; frame < 240; ++frame) {  // four seconds: several breaths
        scheduler->update(1.0f / 60);
        // Forty places 25 units apart, beyond the distance at which two strikes count as one,
        // visited over and over so that the book of strikes keeps taking and looking up entries.
        Anims::claimStrike(gx::Vec2(static_cast<float>(frame % 40) * 25.0f, 3000.0f));
    }
    EXPECT_EQ(count.allocations(), 0u);
}

// ---- items --------------------------------------------------------------------------------

TEST_F(LightAndStateEffects, AnIconsHolderGoesEvenWhenThePickerLostItsPosition)
{
    const ItemType item = kItemFirstKey;
    // The picture is registered under the very name the item will ask for.
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(gx::SpriteFrame::create("sheet.png", gx::Rect(0, 0, 8, 8)),
                                                        Constants::getItemSpriteFrameName(item));
    const uint32_t picker = thing(V3f(), false);
    // The index tells how many numbers have been drawn so far; comparing it checks that the effect
    // takes a fixed number from the shared random sequence.
    const unsigned before = getDrandIndex();
    Anims::itemGotten(picker, item, 0.4f, true);
    EXPECT_EQ(getDrandIndex(), before + 1) << "one draw for the hop's side";
    const auto& chain = System::Ent::getPosition(picker).chain;
    ASSERT_EQ(chain.size(), 1u);
    // The holder's id is noted now, because the chain is lost together with the picker's position
    // below.
    const uint32_t holder = chain[0].eid;
    Sprite* holderSprite = System::Ent::getRender(holder).sprite;
    ASSERT_NE(holderSprite, nullptr);
    ASSERT_EQ(holderSprite->getChildrenCount(), 1);
    gx::Node* icon = holderSprite->getChildren().at(0);
    EXPECT_EQ(icon->getColor(), Constants::getItemColor(item)) << "a key wears the area's key colour";
    const float startX = icon->getPositionX();
    // Half of the 0.4 s. The side is random, so the distance is compared without its sign.
    run(0.2);
    EXPECT_NEAR(std::fabs(icon->getPositionX() - startX), 10.0f, 1.0f) << "halfway through a 20-unit hop";

    // With the position goes the chain, the picker's only link to the holder. Cleaning up through
    // it would leave the holder behind.
    Entity::removeComponent(PositionComponent::cid, picker);
    run(0.4);
    EXPECT_EQ(Entity::getComponent(RenderComponent::cid, holder), nullptr) << "the holder is destroyed by its id";
}

// An item glows in its colour (a key in the area's key colour): an additive
// halo and ring under its node; an item whose colour is black gets none.
TEST_F(LightAndStateEffects, AnItemGlowsInItsColourAndABlackOneNotAtAll)
{
    for (const char* name : {"CircleGradient.png", "CircleBigThin.png"}) {
        gx::SpriteFrameCache::getInstance()->addSpriteFrame(
            gx::SpriteFrame::create("sheet.png", gx::Rect(0, 0, 8, 8)), name);
    }
    Area& area = Area::area();
    const std::vector<gx::Color3B> colors = area.colors;
    // The first key takes its colour from entry 3 of the area's list, so the list must be long
    // enough before that entry is set. The old list is put back at the end.
    area.colors.assign(5, gx::Color3B::WHITE);
    for (const gx::Color3B& key : {gx::Color3B::RED, gx::Color3B::BLACK}) {
        SCOPED_TRACE(static_cast<int>(key.r));
        area.colors[3] = key;
        const uint32_t stand = thing(V3f(), false);
        Sprite* node = render(stand).sprite;
        Anims::itemGlow(*node, kItemFirstKey);
        if (key == gx::Color3B::BLACK) {
            EXPECT_EQ(node->getChildrenCount(), 0);
            continue;
        }
        ASSERT_EQ(node->getChildrenCount(), 3);
        int sprites = 0;
        for (gx::Node* child : node->getChildren()) {
            // The third child is the particle node, which is not a sprite and so is passed over
            // here and checked below.
            if (auto* sprite = dynamic_cast<gx::Sprite*>(child)) {
                ++sprites;
                EXPECT_EQ(sprite->getColor(), key);
                EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE);
            }
        }
        EXPECT_EQ(sprites, 2) << "the halo and the ring";
        // Motes of the key's colour rise from a strip narrower than the item
        // and fade as they go.
        auto* motes = dynamic_cast<Particles*>(node->getChildren().back());
        ASSERT_NE(motes, nullptr);
        EXPECT_EQ(motes->getKind(), 1);
        // 0.618 * 20 = 12.36 for the sprite size that thing() sets.
        EXPECT_FLOAT_EQ(motes->getWidth(), 0.618f * node->getContentSize().width);
        EXPECT_FLOAT_EQ(motes->getHeight(), 41.8f);
        EXPECT_EQ(motes->getVec(), gx::Vec2(0, 1));
        EXPECT_EQ(motes->getMaxOpacity(), 20);
        for (const gx::Color3B& c : {motes->getMinColor(), motes->getMidColor(), motes->getMaxColor()}) {
            EXPECT_EQ(c, key);
        }
    }
    area.colors = colors;
}

TEST_F(LightAndStateEffects, ThePlatformComesDownInEqualStepsToItsLastOne)
{
    // 157.5 units over 60 steps is 2.625 a step, so one step before the end is 2.625 up and the
    // last lands on zero.
    EXPECT_FLOAT_EQ(Anims::platformHeight(0, 60), 157.5f);
    EXPECT_NEAR(Anims::platformHeight(1, 60), 157.5f - 2.625f, 1e-4f);
    EXPECT_NEAR(Anims::platformHeight(59, 60), 2.625f, 1e-4f);
    EXPECT_FLOAT_EQ(Anims::platformHeight(60, 60), 0.0f);
}

// ---- states -------------------------------------------------------------------------------

TEST_F(LightAndStateEffects, CourageBurstsRestoresAndEndsOnItsTimeline)
{
    const uint32_t hero = thing(V3f(), false);
    Entity::addComponent(ProfileComponent::cid, hero, new ProfileComponent(std::string("EffectHero")));
    // An offset other than zero, so that the check after the animation can tell a restored value
    // from a cleared one.
    render(hero).zOffset = 0.5f;
    // With T = 0.2 s the timeline is: the burst at 5 T = 1.0 s, the hero's layer and offset back
    // at 10.25 T = 2.05 s, the rays gone at 12 T = 2.4 s. The runs below stop shortly before or
    // after these moments.
    const float seconds = Anims::courage(hero);
    EXPECT_FLOAT_EQ(seconds, 1.0f);
    EXPECT_EQ(render(hero).zLayer, kZOrderHigh);
    gx::Node* rays = nullptr;
    for (gx::Node* child : world()->getChildren()) {
        // The rays have no name or tag to go by, so they are found by shape: a node of one unit by
        // one, stretched to more than a hundred high.
        if (child->getContentSize().width == 1 && child->getContentSize().height == 1 && child->getScaleY() > 100) {
            rays = child;
        }
    }
    ASSERT_NE(rays, nullptr);
    // Held so that the pointer stays good after the effect takes the rays off the layer; released
    // at the end of the test.
    rays->retain();
    run(0.96);
    EXPECT_FLOAT_EQ(rays->getScaleX(), 1.0f) << "no burst before 1.0 s";
    run(0.1);
    EXPECT_GT(rays->getScaleX(), 2.0f) << "the burst at 5 T widens the rays";
    EXPECT_EQ(rays->getCameraMask(), GameScene::getLastCameraFlag());
    // 1.96 s is still short of 2.05 s, so the hero must still be drawn in front.
    run(0.9);  // 1.96 s
    EXPECT_EQ(render(hero).zLayer, kZOrderHigh);
    run(0.12);  // 2.08 s
    EXPECT_EQ(render(hero).zLayer, kZOrderMid) << "restored at 10.25 T";
    EXPECT_FLOAT_EQ(render(hero).zOffset, 0.5f);
    EXPECT_NE(rays->getParent(), nullptr) << "the rays still fade at 2.08 s";
    run(0.35);  // 2.43 s
    EXPECT_EQ(rays->getParent(), nullptr) << "gone at 12 T";
    rays->release();
}

TEST_F(LightAndStateEffects, BurntColourReturnsSoonerForCreaturesAndASecondBurnWaits)
{
    struct Case {
        uint64_t category;
        double back;  // when the colour starts to return
    };
    // A foe's colour starts to return after 0.618 s. The second case gets no collision component
    // at all and waits the full five seconds.
    for (const Case& c : {Case{CollisionComponent::kFoe, 0.618}, Case{0, 5.0}}) {
        const uint32_t eid = thing(V3f(), false);
        if (c.category != 0) {
            auto* collision = new CollisionComponent(c.category, 0, V3f(10, 10, 10), 0, 0);
            Entity::addComponent(CollisionComponent::cid, eid, collision);
        }
        SCOPED_TRACE(c.back);
        Sprite* sprite = render(eid).sprite;
        Anims::burnt(eid);
        // The flag is up for as long as the tint lasts. It is what turns a second burn away, and
        // it must come down at the end, or the entity could not burn again.
        EXPECT_NE(render(eid).flags & 0x10000, 0u);
        run(c.back - 0.05);
        const gx::Color3B dark = sprite->getColor();
        EXPECT_LT(dark.r, 100);
        // Were this burn accepted, the wait would begin anew and the colour would still be dark at
        // the next check.
        Anims::burnt(eid);  // ignored while the tint lasts
        run(0.1);
        EXPECT_GT(sprite->getColor().r, dark.r) << "coming back from its time";
        run(1.0);  // about halfway through the two seconds back
        EXPECT_GT(sprite->getColor().r, dark.r + 40);
        EXPECT_LT(sprite->getColor().r, 230);
        // 0.05 + 1.0 + 0.83 = 1.88 s of the two-second return; the 0.2 s after it goes past the
        // end.
        run(0.83);  // 1.88 s into the two
        EXPECT_NE(sprite->getColor(), gx::Color3B::WHITE) << "not quite back";
        EXPECT_NE(render(eid).flags & 0x10000, 0u);
        run(0.2);
        EXPECT_EQ(sprite->getColor(), gx::Color3B::WHITE);
        EXPECT_EQ(render(eid).flags & 0x10000, 0u) << "burnable again";
    }
    const uint32_t plain = thing(V3f(), false);
    // With the flag set from the start, burnt takes the entity for one that must not be tinted and
    // leaves its colour alone.
    render(plain).flags |= 0x10000;
    Anims::burnt(plain);
    run(0.6);
    EXPECT_EQ(render(plain).sprite->getColor(), gx::Color3B::WHITE) << "noColor entities stay as they are";
}

TEST_F(LightAndStateEffects, TheInputLockEndsOnlyForTheSameAnimation)
{
    for (const bool replaced : {false, true}) {
        const uint32_t eid = thing(V3f(), false);
        render(eid).animName = "melee";
        render(eid).flags |= RenderComponent::kAnimInputLocked;
        Anims::removeInputLock(eid, 0.2f);
        if (replaced) {
            // The timer was started for "melee". If it cleared the lock whatever was playing, the
            // animation that replaced it would lose its lock too early.
            render(eid).animName = "hurt";
        }
        run(0.3);
        EXPECT_EQ((render(eid).flags & RenderComponent::kAnimInputLocked) != 0, replaced);
    }
}

// ---- set pieces and alarms ----------------------------------------------------------------

TEST_F(LightAndStateEffects, TheMooringPostRisesOnlyWhenAnimated)
{
    // Entity 0 stands for no gate, and the returned time is 0, so a caller waits for nothing.
    EXPECT_EQ(Anims::mooring(0, true), 0.0f) << "no gate to show it on";
    const uint32_t gate = thing(V3f(), false);
    EXPECT_EQ(Anims::mooring(gate, false), 0.0f);
    gx::Node* standing = render(gate).sprite->getChildByTag(1);
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->getOpacity(), 255) << "unanimated, the post simply stands";
    // Both posts use tag 1, so the standing one is removed for the next lookup to find the
    // animated one.
    standing->removeFromParent();

    EXPECT_FLOAT_EQ(Anims::mooring(gate, true), 1.618f);
    gx::Node* post = render(gate).sprite->getChildByTag(1);
    ASSERT_NE(post, nullptr);
    // Read before any frame has run, while the post is still at its final height and fully
    // transparent. The later checks compare against this height.
    const float y = post->getPositionY();
    EXPECT_EQ(post->getOpacity(), 0);
    run(0.7);
    EXPECT_LT(post->getPositionY(), y) << "it starts lower";
    // 2.4 s in all, well past the 1.618 s the call announced.
    run(1.7);
    EXPECT_EQ(post->getOpacity(), 255);
    EXPECT_NEAR(post->getPositionY(), y, 0.01f) << "and rises into place";
}

TEST_F(LightAndStateEffects, ATeleportCubeShowsItsBreathingLight)
{
    // The cube is built from a profile of this name, so the test supplies one with the opening and
    // closing animations and the light that goes with each.
    gametest::defineProfile("teleportCube", "attributes\n\trender\n\t\timage  EffectFrame0.png\n"
                                            "animations\n"
                                            "\topen\n\t\tformat  EffectFrame#.png\n"
                                            "\tclose\n\t\tformat  EffectFrame#.png\n"
                                            "\topenLight\n\t\tformat  EffectFrame#.png\n\t\tdelay  0.1\n"
                                            "\tcloseLight\n\t\tformat  EffectFrame#.png\n\t\tdelay  0.1\n");
    World::clearWorld();
    Area& area = gametest::addArea(V3i(1, 1, 0));
    // The world's current position is set to the new area's, so that the cube is made in the area
    // the player is in.
    worldstate::world.pos = area.pos;
    for (bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "opening");
        const uint32_t cube = area.createTeleportCube(V3f(100, 100, 0), closing);
        ASSERT_NE(cube, 0u);
        Sprite* sprite = render(cube).sprite;
        ASSERT_EQ(sprite->getChildrenCount(), 1u) << "the cube's light";
        auto* light = static_cast<gx::Sprite*>(sprite->getChildren().at(0));
        EXPECT_EQ(light->getBlendFunc(), gx::BlendFunc::ADDITIVE);
        EXPECT_EQ(light->getOpacity(), 20);
        run(0.5);
        EXPECT_GT(light->getOpacity(), 20) << "it brightens";
        // At 1.5 s the light is past its brightest and must have come down below 96.
        run(1.0);
        EXPECT_LT(light->getOpacity(), 96) << "and dims again";
    }
    World::clearWorld();
}

TEST_F(LightAndStateEffects, GroundDestroyShufflesEvenWhenNothingFalls)
{
    for (int i = 0; i < 3; ++i) {
        const uint32_t tile = thing(V3f(), false);
        Entity::addComponent(NameComponent::cid, tile, new NameComponent("Floor"));
    }
    const unsigned before = getDrandIndex();
    // Asked to drop no tiles at all. The candidates are still shuffled, so the random sequence
    // moves on by three while the three entities stay.
    Anims::groundDestroy("Floor", 0);
    EXPECT_EQ(getDrandIndex(), before + 3) << "one draw per candidate";
    EXPECT_EQ(Entity::getAll(NameComponent::cid).size(), 3u) << "nothing dropped";
}

TEST_F(LightAndStateEffects, OverlayFramesScanKeysAndThefts)
{
    struct Frame {
        int frames;
        float fraction;
        int shown;
    };
    // The frame shown is the number of whole frames reached, less one: 4 * 0.5 = 2 gives frame 1
    // and 4 * 1 gives frame 3. At 0.1 only 0.4 of a frame is reached, and -1 says that nothing is
    // shown.
    for (const Frame& f : {Frame{4, 0, -1}, Frame{4, 0.5f, 1}, Frame{4, 1, 3}, Frame{4, 0.1f, -1}}) {
        EXPECT_EQ(Anims::overlayFrame(f.frames, f.fraction), f.shown) << f.fraction;
    }
    EXPECT_STREQ(Anims::scanKey(1.618f, 1.618f, 4), "scan");
    // This call and the next differ only in the last argument: 1 chooses "scan2", 1.6 chooses
    // "scan".
    EXPECT_STREQ(Anims::scanKey(0.5f, 0.5f, 1), "scan2");
    EXPECT_STREQ(Anims::scanKey(0.5f, 0.5f, 1.6f), "scan");
    EXPECT_EQ(Anims::theftOf(3).kind, 2);
    EXPECT_EQ(Anims::theftOf(3).amount, 5);
    EXPECT_EQ(Anims::theftOf(40).amount, 1);
}

TEST_F(LightAndStateEffects, AnAlarmFlashesItsCountAndASecondOneMakesNoLayer)
{
    // As with the lightning flash, the alarm's layer is known by its order of 9999.
    const auto layers = [] {
        int n = 0;
        for (gx::Node* child : world()->getChildren()) {
            n += child->getLocalZOrder() == 9999 ? 1 : 0;
        }
        return n;
    };
    Anims::alarm(3, 0.25f, gx::Color3B::RED, "");
    ASSERT_EQ(layers(), 1);
    Anims::alarm(3, 0.25f, gx::Color3B::RED, "");
    EXPECT_EQ(layers(), 1) << "the running alarm counts again; no second layer";
    // Calls at 0.25, 0.5 and 0.75 s make the three flashes; the fourth, at 1.0 s, takes the layer
    // away.
    run(0.8);
    EXPECT_EQ(layers(), 1) << "three flashes";
    EXPECT_TRUE(world()->isScheduled("alarmAnim"));
    run(0.25);
    EXPECT_EQ(layers(), 0) << "the fourth call ends it";
    EXPECT_FALSE(world()->isScheduled("alarmAnim")) << "unscheduled at once";

    // Faster than a frame: every call in a frame after the end would meet
    // a freed layer (the sanitizer watches).
    Anims::alarm(2, 0.001f, gx::Color3B::WHITE, "");
    // A frame of 16.7 ms has room for some sixteen calls of 1 ms, while the third already ends
    // this alarm. Unscheduling must therefore take effect within the same frame.
    run(0.1);
    EXPECT_EQ(layers(), 0);
    EXPECT_FALSE(world()->isScheduled("alarmAnim"));
}

// A second alarm while one runs restarts its count at the new pace; the
// running one keeps its own count, colour and fades.
TEST_F(LightAndStateEffects, ASecondAlarmRestartsTheRunningOnesCountAtItsPace)
{
    // Gives the layer itself, or null when no alarm is running.
    const auto layer = [] {
        gx::Node* found = nullptr;
        for (gx::Node* child : world()->getChildren()) {
            found = child->getLocalZOrder() == 9999 ? child : found;
        }
        return found;
    };
    Anims::alarm(3, 0.25f, gx::Color3B::RED, "");
    run(0.55);  // two flashes
    // Count, pace and colour all differ from the first call's, so each check below shows which of
    // the two values is in use.
    Anims::alarm(1, 0.5f, gx::Color3B::BLUE, "");
    // From here its own three again, at the new pace: flashes 0.5, 1.0 and
    // 1.5 s on, the end at 2.0 s.
    run(1.05);
    ASSERT_NE(layer(), nullptr);
    EXPECT_EQ(layer()->getColor(), gx::Color3B::RED);
    EXPECT_GT(layer()->getOpacity(), 0) << "flashing with its own fade of 0.125 s";
    // The flash began at 1.0 s; 0.125 s up and 0.125 s down end at 1.25 s. With fades of half the
    // new pace it would last until 1.5 s.
    run(0.25);  // 1.3 s: down again (fading at the second's pace it would still be lit)
    EXPECT_EQ(layer()->getOpacity(), 0);
    // A count of one would have ended at 1.0 s, and the old pace of 0.25 s would have reached its
    // fourth call then as well.
    run(0.6);  // 1.9 s
    ASSERT_NE(layer(), nullptr) << "not ended by the second call's count, nor at the old pace";
    run(0.15);  // 2.05 s
    EXPECT_EQ(layer(), nullptr);
    EXPECT_FALSE(world()->isScheduled("alarmAnim"));
}

TEST_F(LightAndStateEffects, CountdownShakesGrowAndStopWithTheCountdown)
{
    // Counted against the list as found, because this fixture does not clear the camera effects
    // itself.
    const size_t before = Lens::getEffects().size();
    Anims::countdownShakes(0);
    EXPECT_EQ(Lens::getEffects().size(), before);
    // A countdown must be running for the shakes to go on repeating.
    RenderSystem::setCountdown(30);
    Anims::countdownShakes(7);
    ASSERT_EQ(Lens::getEffects().size(), before + 1) << "the first call always shakes";
    EXPECT_TRUE(world()->isScheduled("countdownShakes"));
    RenderSystem::setCountdown(0);
    // Long enough for the scheduled call to come round again, find the countdown at zero and take
    // itself off the schedule.
    run(3.1);
    EXPECT_FALSE(world()->isScheduled("countdownShakes")) << "no countdown, no more shakes";
}

}  // namespace
