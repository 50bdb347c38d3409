// Effects from template data (glow, flicker, particle boxes) and the
// weather of an area (rain, snow, ceiling dust, the atmosphere's gradients)
// on Mesa, stepped by fixed times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "area/Area.h"
#include "base/Kit_random.h"
#include "base/ValTree.h"
#include "fx/Anims.h"
#include "fx/Particles.h"
#include "game/AreaTestSupport.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXScheduler.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "entity/System.h"
#include "components/RenderComponent.h"
#include "components/PositionComponent.h"
#include "components/NameComponent.h"
#include "actions/GXActionManager.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "world/World.h"

namespace {

// Runs effects built from template text and an area's weather through fixed time steps in a live
// scene, and checks the opacities, positions, scales, counts and running actions that result. The
// fixture puts a new layer in the running scene and hands it to Anims, whose weather calls take no
// parent; a test then calls Anims, moves time on, and reads the nodes back. Anims, Kit, the frame
// cache and the random generators are shared by the whole process, so the fixture seeds the
// generators beforehand and puts the camera flag and weather layer back afterwards. Tests with
// sprites register frames and allocate Sprites before making entities, and undo both at their end.
class Weather : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // Kept because the flag outlives the fixture object; TearDown puts it back for the tests
        // that follow.
        _savedFlag = Kit::getCameraFlag();
        Kit::setCameraFlag(1);
        // Sizes written in blocks depend on this: with 16 units to a block, "2b,1b" comes out as
        // 32 by 16.
        gametest::setBlockSize(V3f(16, 16, 16));
        // Two separate generators, each given a fixed seed, so a test draws the same numbers
        // whichever tests ran before it.
        seedDrands(3);
        Kit::seedDeterministicRand(3);
        gx::Director* director = gx::Director::getInstance();
        director->runWithScene(gx::Scene::create());
        // runWithScene leaves the scene waiting for the next turn of the loop. Without this turn
        // getRunningScene() would not yet return it below, and nodes added to the layer would not
        // enter a running scene.
        director->mainLoop();
        _layer = gx::Layer::create();
        director->getRunningScene()->addChild(_layer);
        Anims::setWeatherLayer(_layer);
    }
    void TearDown() override
    {
        // Unhooked before the base class tears the scene down, so Anims does not keep a pointer to
        // a layer that is going away.
        Anims::setWeatherLayer(nullptr);
        gametest::clearEntities();
        Kit::setCameraFlag(_savedFlag);
        GLStateFixture::TearDown();
    }

    // Runs every action for seconds in steps of dt.
    static void step(float seconds, float dt = 0.05f)
    {
        // The number of steps is rounded up: 0.23 s at 0.05 s makes five steps, 0.25 s in all. The
        // small slack absorbs float error in t, which could otherwise stop a hair short of the
        // limit and add a step. Zero or negative seconds run nothing.
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            // Only the action manager moves. Updates that hang on the scheduler do not run here,
            // so a test that needs them calls update itself or steps the scheduler.
            gx::Director::getInstance()->getActionManager()->update(dt);
        }
    }

    // The text is one named entry with its keys indented by a tab. Parsing puts that entry beneath
    // a root, and the effects want the entry itself, hence the first child.
    static ValTree tree(const std::string& text)
    {
        ValTree parsed;
        parsed.parseData(text);
        return parsed.getFirstChild();
    }

    // Looks at direct children only and keeps their order, which the starfield test relies on to
    // match layers with its table. The pointers are borrowed from the parent.
    static std::vector<Particles*> particlesOf(gx::Node* parent)
    {
        std::vector<Particles*> found;
        for (gx::Node* child : parent->getChildren()) {
            if (auto* p = dynamic_cast<Particles*>(child)) {
                found.push_back(p);
            }
        }
        return found;
    }

    // Frames 0..3 of each pattern (a "%d" in it), plain white 8 x 8; their names.
    static std::vector<std::string> addFrames(const std::vector<const char*>& patterns)
    {
        // Four bytes a texel, all 255, gives opaque white, so a colour or opacity set on a sprite
        // is not altered by its picture. All the frames made in one call share this texture.
        std::vector<unsigned char> texels(8 * 8 * 4, 255);
        auto* texture = new gx::Texture2D();
        texture->autorelease();
        EXPECT_TRUE(texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                                          gx::Texture2D::PixelFormat::RGBA8888, 8, 8, gx::Size(8, 8)));
        std::vector<std::string> names;
        for (const char* pattern : patterns) {
            for (int i = 0; i < 4; ++i) {
                char name[40];
                // The pattern serves as the format string, so it must hold exactly one "%d";
                // "Sway%d.png" gives Sway0.png to Sway3.png. Names are cut at 39 characters.
                std::snprintf(name, sizeof(name), pattern, i);
                names.emplace_back(name);
                gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                    gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 8, 8)), name);
            }
        }
        // The cache is shared and keeps the frames after the test, so the caller passes these
        // names to removeFrames at its end.
        return names;
    }
    static void removeFrames(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        }
    }

    gx::Layer* _layer = nullptr;
    uint16_t _savedFlag = 1;
};

TEST_F(Weather, AGlowHoldsItsFirstOpacityThenSwingsBetweenBoth)
{
    gx::Node* node = gx::Node::create();
    _layer->addChild(node);
    Anims::glow(node, ValTree::null());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "no subtree, no glow";

    Anims::glow(node, tree("glow\n\topacity  0.2-0.8\n\tperiod  0.5,1.5\n"));
    // The lower opacity is set by the call itself, before any step: 0.2 * 255 = 51. The upper end
    // is 0.8 * 255 = 204, and half-way between them is 127.5.
    EXPECT_EQ(node->getOpacity(), 51);
    step(0.05f);  // an action's first step only starts its clock
    // (seconds since the start, opacity then): held for 0.5 s, up over
    // 1.5 s, down over 0.5 s, and round again.
    const std::pair<float, int> expected[] = {{0.25f, 51}, {0.5f, 51}, {1.25f, 127}, {2.0f, 204},
                                              {2.25f, 127}, {2.5f, 51}, {3.25f, 127}, {4.0f, 204}};
    float now = 0;
    for (const auto& e : expected) {
        // The gaps between the times are whole multiples of 0.05 s, so no rounding builds up in
        // step. One step moves the opacity by about 5 on the way up and 15 on the way down, so a
        // tolerance of 3 still catches a swing that is a step early or late.
        step(e.first - now);
        now = e.first;
        EXPECT_NEAR(node->getOpacity(), e.second, 3) << "at " << now << " s";
    }
}

TEST_F(Weather, AFlickerFromDataStaysWithinItsOpacities)
{
    gx::Node* node = gx::Node::create();
    // A start value outside the flicker's range, so the 0 read below can only come from the
    // flicker call.
    node->setOpacity(200);
    _layer->addChild(node);
    Anims::flicker(node, tree("flicker\n\tduration  0.5\n\topacity  0.4-0.6\n"));
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    for (int i = 0; i < 10; ++i) {
        step(0.1f);
        // The bounds are 0.4 * 255 = 102 and 0.6 * 255 = 153. They hold from the first pass on, so
        // the flicker must leave its initial 0 within the first 0.1 s.
        EXPECT_GE(node->getOpacity(), 102);
        EXPECT_LE(node->getOpacity(), 153);
        EXPECT_FLOAT_EQ(node->getScaleX(), 1) << "no scale keys: the scale is left alone";
    }
}

TEST_F(Weather, AParticleBoxFromDataTakesItsKeysAndDefaults)
{
    gx::Node* holder = gx::Node::create();
    _layer->addChild(holder);
    EXPECT_EQ(Anims::particles(holder, ValTree::null()), nullptr);

    // The three colours are the low, middle and high ones in that order, so the middle one read
    // back is 00ff00. Density 1 on a box of 2 by 1 blocks gives the two motes counted below.
    Particles* smoke = Anims::particles(
        holder, tree("particles\n\tkind  smoke\n\tsize  2b,1b\n\tvec  1,0\n\tspeed  0.5\n\tdensity  1\n"
                     "\tcolor  ff0000,00ff00,0000ff\n"));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getParent(), holder);
    EXPECT_EQ(smoke->getKind(), 1);
    EXPECT_FLOAT_EQ(smoke->getWidth(), 32);
    EXPECT_FLOAT_EQ(smoke->getHeight(), 16);
    EXPECT_EQ(smoke->getVec(), gx::Vec2(1, 0));
    EXPECT_EQ(smoke->getMidColor(), gx::Color3B(0, 255, 0));
    // No "opacity": all three 0, so the motes are never seen.
    EXPECT_EQ(smoke->getMinOpacity() + smoke->getMidOpacity() + smoke->getMaxOpacity(), 0);
    EXPECT_EQ(smoke->getMotes().size(), 2u) << "made on entering the scene";
    step(0.5f);
    // Called by hand because step does not reach the particles' own update, which works out the
    // vertices read below.
    smoke->update(0.1f);
    for (int i = 0; i < smoke->getVertexCount(); ++i) {
        EXPECT_EQ(smoke->getVertices()[i].color.a, 0);
    }

    // The reverse of the box above: opacities are given but density and speed are left out, and
    // both count as 0.
    Particles* none = Anims::particles(holder, tree("particles\n\tkind  random\n\tsize  4b,4b\n\topacity  1,1,1\n"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->getMotes().empty()) << "no density, no motes";
    EXPECT_FLOAT_EQ(none->getSpeed(), 0);
}

TEST_F(Weather, RainAndSnowCoverTheAreaAndDustNeedsACeiling)
{
    Area& outdoors = gametest::addArea(V3i(0, 0, 0));
    // getPos returns a reference, and assigning to it moves the current position. roofDebris takes
    // no area and goes by this position, so it must be set before the call.
    World::getPos() = outdoors.pos;
    EXPECT_EQ(Anims::roofDebris(1), nullptr) << "level 0 has no ceiling";

    Particles* rain = Anims::rain(outdoors, 1, 0.3f, 1.5f, 1);
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->getParent(), _layer);
    EXPECT_EQ(rain->getKind(), 4);
    EXPECT_EQ(rain->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    // Sizes on screen are area sizes times this factor; multiplying by it here keeps the checks
    // true whatever the factor is.
    const auto p = static_cast<float>(Kit::pixel());
    EXPECT_FLOAT_EQ(rain->getWidth(), outdoors.size.x * p);
    EXPECT_FLOAT_EQ(rain->getHeight(), 1.5f * outdoors.size.y * p);
    EXPECT_FLOAT_EQ(rain->getGlobalZOrder(), 5000);
    EXPECT_EQ(rain->getMinColor(), gx::Color3B::WHITE) << "whitened all the way";
    // The user data is a number stored in the pointer, the hash of the area's position. It must
    // not be dereferenced or freed.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rain->getUserData()), static_cast<uintptr_t>(outdoors.pos.hashVP()));
    EXPECT_GT(rain->getMotes().size(), 100u);
    // Drops fall, drifting with the wind.
    const gx::Vec2& fall = rain->getMotes()[0].direction;
    EXPECT_GT(fall.x, 0);
    EXPECT_LT(fall.y, 0);

    Particles* snow = Anims::snow(-0.1f, 0.23f, 0.5f);
    ASSERT_NE(snow, nullptr);
    EXPECT_EQ(snow->getKind(), 1);
    EXPECT_FLOAT_EQ(snow->getSpeed(), 0.23f);
    // Density is divided by the pixel factor, where the sizes above are multiplied by it: at a
    // factor of 2, 0.5 would become 0.25.
    EXPECT_FLOAT_EQ(snow->getDensity(), 0.5f / p);

    Area& cave = gametest::addArea(V3i(0, 0, 1));
    World::getPos() = cave.pos;
    Particles* dust = Anims::roofDebris(1);
    ASSERT_NE(dust, nullptr);
    EXPECT_EQ(dust->getKind(), 1);
    step(0.5f);
    EXPECT_LT(dust->getAlphaFactor(), 1) << "it fades while it falls";
    // This makes 1.1 s in all, by which time the dust has left its parent. The dust pointer must
    // not be used from here on.
    step(0.6f);
    EXPECT_EQ(particlesOf(_layer).size(), 2u) << "the dust removed itself; rain and snow stay";
}

TEST_F(Weather, AnAtmospherePulseWithAnEndAtZeroHidesTheLayerButStillRuns)
{
    gx::LayerGradient* layers[4];
    for (gx::LayerGradient*& layer : layers) {
        layer = gx::LayerGradient::create(gx::Color4B(0, 0, 0, 0), gx::Color4B(0, 0, 0, 0), gx::Vec2(0, 1));
        _layer->addChild(layer);
    }
    Anims::setAtmosphereLayers(layers);
    // Held by value, since the setter on the next line changes what the getter returns. The checks
    // in this test are all EXPECTs, so a failed one still reaches the lines that restore the size
    // and clear the layers.
    const gx::Size savedFrame = Kit::getFramebufferSize();
    Kit::setFramebufferSize(gx::Size(420, 240));
    Anims::Atmosphere look;
    look.quadrant = 1;
    look.color = gx::Color3B(10, 20, 30);
    look.pulseMin = 0;
    look.pulseMax = 90;
    Anims::atmosphere(look);
    // A pulse with an end at 0 switches visibility off, yet the colour, the glide and the breath
    // are set up as usual. The second look, with its lower end at 40, must therefore switch
    // visibility on again.
    EXPECT_FALSE(layers[1]->isVisible());
    EXPECT_EQ(layers[1]->getStartColor(), look.color) << "re-targeted all the same";
    EXPECT_EQ(layers[1]->getNumberOfRunningActions(), 2) << "a glide and a breath";
    step(1.0f);
    EXPECT_GT(layers[1]->getOpacity(), 0) << "and breathing";

    // A new look glides there from where the layer stands.
    look.pulseMin = 40;
    look.target = gx::Vec2(0.5f, 0.25f);
    look.rotation = 7;
    Anims::atmosphere(look);
    EXPECT_TRUE(layers[1]->isVisible());
    // Still two and not four: a new look has to stop the running glide and breath before starting
    // its own, or both pairs would fight over position and opacity.
    EXPECT_EQ(layers[1]->getNumberOfRunningActions(), 2) << "the old ones stopped";
    // The target is a fraction of the frame: 0.5 * 420 = 210 and 0.25 * 240 = 60.
    const gx::Vec2 goal(210, 60);
    step(1.0f);
    EXPECT_GT(layers[1]->getPositionX(), 0);
    EXPECT_LT(layers[1]->getPositionX(), goal.x) << "still on its way";
    // With the second before it this makes 2.7 s, enough for the glide to end, so position and
    // rotation can be compared closely.
    step(1.7f);
    EXPECT_NEAR(layers[1]->getPositionX(), goal.x, 0.01f);
    EXPECT_NEAR(layers[1]->getPositionY(), goal.y, 0.01f);
    EXPECT_NEAR(layers[1]->getRotation(), 7, 0.01f);
    int lowest = 255;
    int highest = 0;
    // Samples 3.5 s of breathing after every step, because a single reading would not show the two
    // ends of the swing. The upper end is still the 90 set for the first look, as the same struct
    // is reused.
    for (int i = 0; i < 70; ++i) {
        step(0.05f);
        lowest = std::min<int>(lowest, layers[1]->getOpacity());
        highest = std::max<int>(highest, layers[1]->getOpacity());
    }
    EXPECT_NEAR(lowest, 40, 2);
    EXPECT_NEAR(highest, 90, 2);
    Kit::setFramebufferSize(savedFrame);
    Anims::setAtmosphereLayers(nullptr);
}

TEST_F(Weather, TheStarfieldIsSixLayersFromManyFaintDotsToFewLargeOnes)
{
    gx::Node* sky = gx::Node::create();
    _layer->addChild(sky);
    Anims::starfield(sky, 10);
    const std::vector<Particles*> layers = particlesOf(sky);
    // An ASSERT, because the loop below uses a layer's index to look up the table of six rows.
    ASSERT_EQ(layers.size(), 6u);
    struct Expected {
        size_t stars;
        float scale;
        int low, mid, high;
    };
    // Listed from front to back: the first layer has the fewest and largest stars and the highest
    // z order, 4; the last has 512 dots of scale 1 at 3.5.
    const Expected expected[] = {{96, 36, 21, 34, 56},  {192, 24, 12, 19, 32}, {255, 12, 9, 14, 24},
                                 {512, 1, 48, 79, 128}, {512, 1, 24, 39, 64},  {512, 1, 24, 39, 64}};
    const gx::Size& frame = Kit::getFramebufferSize();
    for (size_t i = 0; i < layers.size(); ++i) {
        const Particles& stars = *layers[i];
        const Expected& e = expected[i];
        EXPECT_EQ(stars.getKind(), 5);
        EXPECT_EQ(stars.getMotes().size(), e.stars) << "layer " << i;
        EXPECT_FLOAT_EQ(stars.getParticleScale(), e.scale);
        EXPECT_EQ(stars.getMinOpacity(), e.low) << "layer " << i;
        EXPECT_EQ(stars.getMidOpacity(), e.mid) << "layer " << i;
        EXPECT_EQ(stars.getMaxOpacity(), e.high) << "layer " << i;
        // The box reaches one particle scale past the frame on both sides together, so at scale 36
        // it is 72 wider than the frame. The width never goes below 2.
        EXPECT_FLOAT_EQ(stars.getWidth(), std::max(2.0f, frame.width + 2 * e.scale));
        EXPECT_NEAR(stars.getGlobalZOrder(), 4 - 0.1f * static_cast<float>(i), 1e-5);
        for (const Particles::Mote& star : stars.getMotes()) {
            // A star has one of three exact opacities and nothing in between. ASSERT stops at the
            // first miss instead of reporting hundreds of stars.
            ASSERT_TRUE(star.opacity == e.low || star.opacity == e.mid || star.opacity == e.high);
        }
    }
}

TEST_F(Weather, FogSpritesBreatheBetweenTheirOpacitiesAndDriftBackHome)
{
    const std::vector<std::string> names = addFrames({"SmokeCircle%d.png", "SpiralGradient%d.png"});
    Sprites::alloc(8);
    Sprites::addChildren(_layer);
    Area& area = gametest::addArea(V3i(0, 0, 0));

    struct Case {
        float f2;
        int first, second;
    };
    // f2 decides at which end the breath begins, so one value on each side of the switch is tried.
    // The upper end is the 0.25 passed in: 0.25 * 255 = 63.75, cut to 63.
    for (const Case& c : {Case{0.3f, 63, 12}, Case{0.6f, 12, 63}}) {
        const float f1 = 0.7f;
        const float f3 = 0.5f;
        const uint32_t eid = Anims::fogSprite(area, gx::Vec2(40, 32), gx::Vec2(16, 16), 1, 0.25f,
                                              gx::Color3B(0, 80, 200), f1, c.f2, f3);
        ASSERT_NE(eid, 0u);
        EXPECT_EQ(area.entities.back(), eid) << "the fog lives and goes with the area";
        Sprite* fog = System::Ent::getRender(eid).sprite;
        ASSERT_NE(fog, nullptr);
        EXPECT_EQ(fog->getOpacity(), c.first) << "f2 " << c.f2;
        const gx::Vec2 home = fog->getPosition();
        // The drift lasts 6 + 6 f3 s and comes back; the breath's period is
        // 3.24 + 1.24 f1 s, its first starting one period in.
        const float drift = 6 + 6 * f3;
        int lowest = 255;
        int highest = 0;
        // With f3 at 0.5 the drift takes 9 s. With f1 at 0.7 a period is 3.24 + 0.868 = 4.108 s,
        // so the first breath runs from 4.108 s to 8.216 s and both of its ends fall inside this
        // loop.
        for (float t = 0; t < drift; t += 0.05f) {
            gx::Director::getInstance()->getScheduler()->update(0.05f);
            lowest = std::min<int>(lowest, fog->getOpacity());
            highest = std::max<int>(highest, fog->getOpacity());
        }
        EXPECT_NEAR(fog->getPosition().x, home.x, 0.5f);
        EXPECT_NEAR(fog->getPosition().y, home.y, 0.5f);
        EXPECT_NEAR(lowest, 12, 3);
        EXPECT_NEAR(highest, 63, 3);
    }
    Sprites::dealloc(true);
    removeFrames(names);
}

TEST_F(Weather, PlantsDownwindSwayLaterAndAWindFromTheLeftMirrorsThem)
{
    const std::vector<std::string> names = addFrames({"Sway%d.png", "Still%d.png"});
    Area& area = gametest::addArea(V3i(0, 0, 0));
    // (column, wind, seconds before the first sway frame shows)
    struct Case {
        int x;
        float wind;
        float lag;
    };
    // The area is 21 columns wide and the lag is the sine of a quarter turn times the distance
    // from the upwind edge over 21. Column 10 is 10 columns from one edge and 11 from the other,
    // giving 0.680 s and 0.733 s, which the tolerance of 0.03 can still tell apart.
    const Case cases[] = {{0, 1, 0}, {0, -1, 1}, {10, 1, std::sin(1.5707964f * 10 / 21)},
                          {10, -1, std::sin(1.5707964f * 11 / 21)}};
    for (const Case& c : cases) {
        Sprite* plant = Kit::sprite(nullptr, "Still0.png", true, gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE, _layer, 0,
                                    gx::Color3B::WHITE);
        // Sway frames are different objects from this one, so a changed pointer marks the moment
        // the sway begins. The "#" in the name passed to wind takes the place of the frame number.
        gx::SpriteFrame* still = plant->getShownFrame();
        Anims::wind(area, c.x, 3, plant, "Sway#.png", c.wind);
        ASSERT_EQ(plant->getNumberOfRunningActions(), 1);
        // Stays at -1 if no sway frame ever shows, which fails against every lag in the table.
        float shown = -1;
        for (float t = 0; t < 2 && shown < 0; t += 0.01f) {
            gx::Director::getInstance()->getActionManager()->update(0.01f);
            if (plant->getShownFrame() != still) {
                // t is read before the loop adds this step, and that is the time the action has
                // really run, since its first step only starts the clock.
                shown = t;
            }
        }
        EXPECT_NEAR(shown, c.lag, 0.03f) << "column " << c.x << " wind " << c.wind;
        plant->removeFromParent();
    }
    removeFrames(names);
}

TEST_F(Weather, DeepFogLeansWithTheViewUpToTheRimAndNotBeyond)
{
    const std::vector<std::string> names = addFrames({"CircleGradient.png%d"});
    // addFrames always needs a number in the name, so frame 0 is registered again under the plain
    // name. That name is not in the returned list and has to be removed on its own below.
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(
        gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("CircleGradient.png0"), "CircleGradient.png");
    Sprites::alloc(8);
    Sprites::addChildren(_layer);
    Area& area = gametest::addArea(V3i(0, 0, 0));
    // The cases rest on this centre: columns 0 and 20 are 10 away from it and still lean, while -1
    // and 21 are 11 away and only pulse.
    ASSERT_EQ(area.centerX, 10);
    // (column, the actions the fog glow runs: its pulse, and the lean)
    const std::pair<int, int> cases[] = {{5, 2}, {0, 2}, {20, 2}, {21, 1}, {-1, 1}};
    for (const auto& c : cases) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Still0.png"),
                                                 0, gx::Color3B::WHITE, gx::Vec2::ZERO, false));
        Anims::deepFog(area, eid, c.first, 5);
        const RenderComponent& render = System::Ent::getRender(eid);
        ASSERT_EQ(render.sprite->getChildrenCount(), 1) << "column " << c.first;
        EXPECT_EQ(render.sprite->getChildren().at(0)->getNumberOfRunningActions(), c.second) << "column " << c.first;
        EXPECT_NE(render.flags & 0x8000u, 0u);
    }
    const uint32_t bare = Entity::create();
    // No check follows, because the call only has to return without touching a component that is
    // not there.
    Anims::deepFog(area, bare, 3, 3);  // no render component: nothing
    Sprites::dealloc(true);
    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("CircleGradient.png");
    removeFrames(names);
}

TEST_F(Weather, LeavesFallFromThePlantAndGoAfterTheirTime)
{
    const std::vector<std::string> names = addFrames({"Still%d.png"});
    Sprites::alloc(8);
    Sprites::addChildren(_layer);
    const uint32_t eid = Entity::create();
    Entity::addComponent(RenderComponent::cid, eid,
                         new RenderComponent(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Still0.png"), 0,
                                             gx::Color3B::WHITE, gx::Vec2::ZERO, false));
    Sprite* plant = System::Ent::getRender(eid).sprite;
    // Leaves are counted against this number, so the test does not depend on the plant starting
    // without children.
    const ssize_t before = plant->getChildrenCount();
    // A call that makes nothing must not use up random numbers either, or every later draw in the
    // sequence would shift.
    const unsigned index = getDrandIndex();
    Anims::leaves(eid, 0, gx::Color3B(40, 160, 40), 1);
    EXPECT_EQ(getDrandIndex(), index) << "no leaves, no draws";
    EXPECT_EQ(plant->getChildrenCount(), before);

    Anims::leaves(eid, 3, gx::Color3B(40, 160, 40), 1);
    ASSERT_EQ(plant->getChildrenCount(), before + 3);
    gx::Node* leaf = plant->getChildren().back();
    const float startY = leaf->getPositionY();
    EXPECT_EQ(leaf->getOpacity(), 0);
    step(0.5f);
    EXPECT_LT(leaf->getPositionY(), startY) << "it falls";
    EXPECT_GT(leaf->getOpacity(), 0);
    // With the half second before it this passes one second, after which the leaves are removed.
    // The leaf pointer must not be used from here on.
    step(0.6f);
    EXPECT_EQ(plant->getChildrenCount(), before) << "gone after their second";
    Sprites::dealloc(true);
    removeFrames(names);
}

TEST_F(Weather, FreezingGasFadesSwellsAndDriftsWithWhatWasMadeForIt)
{
    const std::vector<std::string> names = addFrames({"Gas%d.png"});
    Sprites::alloc(8);
    Sprites::addChildren(_layer);
    auto made = [](const V3f& at) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("Gas0.png"),
                                                 0, gx::Color3B::WHITE, gx::Vec2::ZERO, false));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        return eid;
    };
    const uint32_t gas = made(V3f(40, 30, 0));
    const uint32_t wisp = made(V3f(0, 0, 0));
    // The gas's id in this component ties the wisp to the cloud. The bystander gets no such
    // component and serves as the control: it must keep its full opacity to the end.
    Entity::addComponent(NameComponent::cid, wisp, new NameComponent("GasWisp", gas, 0));
    const uint32_t bystander = made(V3f(5, 5, 0));
    Sprite* cloud = System::Ent::getRender(gas).sprite;
    Sprite* follower = System::Ent::getRender(wisp).sprite;
    Sprite* other = System::Ent::getRender(bystander).sprite;
    Particles* frost = Particles::create(1, 16, 16, gx::Vec2(0, 1), 0.1f, 1, 1, 1, 0, 128, 0, gx::Color3B::WHITE,
                                         gx::Color3B::WHITE, gx::Color3B::WHITE, cloud);

    const unsigned index = getDrandIndex();
    Anims::freezingGas(0);
    EXPECT_EQ(getDrandIndex(), index) << "no sprite, no cloud and no draws";
    Anims::freezingGas(gas);
    // The draw index wraps at 1024, so the difference is taken round the ring: from 1023 to 1
    // gives (1 + 1024 - 1023) % 1024 = 2.
    EXPECT_EQ((getDrandIndex() + 1024 - index) % 1024, 2u) << "the drift's two draws";
    EXPECT_EQ(cloud->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_EQ(cloud->getColor(), gx::Color3B(0xca, 0xe6, 0xf0));
    EXPECT_EQ(cloud->getOpacity(), 0);
    EXPECT_FLOAT_EQ(cloud->getScaleX(), 0.707f);
    EXPECT_EQ(cloud->getAnchorPoint(), gx::Vec2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(cloud->getGlobalZOrder(), 5000);
    EXPECT_EQ(follower->getTag(), 1);
    const float p = static_cast<float>(Kit::pixel());
    // The wisp was made at the origin, so this shows that the call moved it. Entity positions are
    // multiplied by the pixel factor to get sprite positions.
    EXPECT_EQ(follower->getPosition(), gx::Vec2(40 * p, 30 * p)) << "it gathers where the cloud is";

    step(0.05f);  // an action's first step only starts its clock
    step(0.8f);
    // The cloud reaches 128 after 0.5 s and then sinks by 43 to 85 over 2.5 s. At 0.8 s it is 0.3
    // s into that: 128 - 5.16, about 123.
    EXPECT_NEAR(cloud->getOpacity(), 128 - 43 * 0.3f / 2.5f, 2) << "faded in, then easing down";
    EXPECT_NEAR(cloud->getScaleX(), 0.707f * 1.1f, 1e-3f) << "one wobble swells it a tenth";
    EXPECT_NEAR(cloud->getScaleY(), 0.707f * 1.1f, 1e-3f);
    EXPECT_NEAR(follower->getScaleX(), 1.1f, 1e-3f);
    EXPECT_FLOAT_EQ(frost->getScaleX(), 1) << "a particle box does not wobble";
    step(1.2f);
    const gx::Vec2 drift = cloud->getPosition() - gx::Vec2(40 * p, 30 * p);
    // One draw sets the sideways drift, at most 20 either way, and the other the rise, between 20
    // and 20 plus 30 pixel units. Only the bounds are checked, so another seed would pass too.
    EXPECT_LE(std::fabs(drift.x), 20.0f);
    EXPECT_GE(drift.y, 20.0f) << "it rises";
    EXPECT_LE(drift.y, 20 + 30 * p);
    // Compared exactly: cloud and wisp start from the same point and must share one drawn offset,
    // not draw one each.
    EXPECT_EQ(follower->getPosition() - gx::Vec2(40 * p, 30 * p), drift) << "the wisp drifts with it";
    step(1.0f);
    EXPECT_NEAR(cloud->getOpacity(), 85, 2);
    EXPECT_NEAR(follower->getOpacity(), 51, 2) << "what was made for it, fainter";
    // Particles fade through a factor from 0 to 1 instead of a node opacity, so the cloud's 85
    // appears here as 85 / 255, a third.
    EXPECT_NEAR(frost->getAlphaFactor(), 85 / 255.0f, 0.01f) << "its frost fades with it";
    // The steps since the clock started now add up to 3.55 s, just past the last fade, which takes
    // the half second after the 3 s mark.
    step(0.55f);
    EXPECT_EQ(cloud->getOpacity(), 0) << "gone after 3.5 s";
    EXPECT_EQ(follower->getOpacity(), 0);
    EXPECT_EQ(other->getOpacity(), 255) << "nothing else is touched";
    Sprites::dealloc(true);
    removeFrames(names);
}

}  // namespace
