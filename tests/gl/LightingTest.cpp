// The frame's lighting on a real context: the tone levels of a small world
// file blended into the shaders' block field by field, the entity lights in
// the block and in the sorted list, the block read back from the "Blend"
// program, and a white quad lit by one light.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "components/LightComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

namespace {

using gltest::pixelAt;

constexpr float kAspect = 0.94642857f;

// Tone tables that differ indoors and outdoors and between dark and light.
const char kWorldTones[] =
    "defaults\n"
    "\tshader\n"
    "\t\toutdoor\n"
    "\t\t\tlevels  0.1,0.3\n\t\t\tlevelsMin  0.05\n\t\t\tlevelsMax  0.9,1\n\t\t\tdarkOffset  -0.4,0\n"
    "\t\t\tcolorBurn  0.2,0.4\n\t\t\tsoftLight  0.6,0\n\t\t\tnightAmount  0.8,0\n\t\t\tlightScale  0.5,1\n"
    "\t\t\tlightStrength  0.8,1\n\t\t\tsunsetWindow  0.5\n\t\t\tsunsetTime  0.25\n\t\t\tshadows  0.6\n"
    "\t\tindoor\n"
    "\t\t\tlevels  0.5\n\t\t\tnightAmount  0.2\n\t\t\tlightScale  2\n\t\t\tlightStrength  0.5\n"
    "\t\t\tdarkOffset  -0.2\n\t\t\tshadows  0.2\n\t\t\tsunsetTime  0.9\n";

class Lighting : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        Kit::setFramebufferSize(gx::Size(0, 0));
        ASSERT_GT(Game::cacheShaders(false), 0);
        gametest::clearEntities();
        _saved = World::getData();
        useTones(kWorldTones);
        Lens::resetCamera();
        RenderSystem::findPrograms();
        RenderSystem::setFluxAlpha(1);
        RenderSystem::setBossTimer(0);
        RenderSystem::setBlendCenter(gx::Vec2(16, 48));
        RenderSystem::setOutdoorness(0.5f);
        RenderSystem::setLightness(0.25f);
    }
    void TearDown() override
    {
        gametest::clearEntities();
        World::getData() = _saved;
        useTones("");
        RenderSystem::setOutdoorness(1);
        RenderSystem::setLightness(1);
        RenderSystem::forgetPrograms();  // the window and its programs go
        GLStateFixture::TearDown();
    }

    static void useTones(const char* text)
    {
        ValTree& data = World::getData();
        data.clear();
        ASSERT_TRUE(text[0] == 0 || data.parseData(text));
        World::getStyleKey(0) = "none";
        RenderSystem::setLevels(0);
    }

    // An entity with a light and a position.
    static uint32_t addLight(const V3f& pos, const V3f& size, const gx::Color4F& color, uint32_t flags = 0)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(LightComponent::cid, eid, new LightComponent(size, V3f(0, 0, 0), color, flags));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        return eid;
    }

    static const gx::GLProgram::UniformsHalvaron& block() { return RenderSystem::getUniforms(); }

    ValTree _saved;
    Area _area;
};

TEST_F(Lighting, TonesBlendByOutdoornessAndLightnessIntoTheBlock)
{
    // Outdoorness 0.5, lightness 0.25: each pair is dark x 0.75 + light x
    // 0.25, then indoor and outdoor half and half.
    ASSERT_EQ(RenderSystem::getProgramCount(), 6u) << "Blend, BlendDark, Reflection, ReflectionNoRipple, Blur, BlurWater";
    RenderSystem::animateLights(_area, 12);
    const auto& b = block();
    EXPECT_FLOAT_EQ(b.llld.x, 0.325f);   // levels: 0.5 indoors, 0.15 outdoors
    EXPECT_FLOAT_EQ(b.llld.y, 0.025f);   // levelsMin: 0 and 0.05
    EXPECT_FLOAT_EQ(b.llld.z, 0.9625f);  // levelsMax: 1 and 0.925
    EXPECT_FLOAT_EQ(b.llld.w, -0.25f);   // darkOffset: -0.2 and -0.3
    EXPECT_FLOAT_EQ(b.csnt.x, 0.125f);   // colorBurn: 0 and 0.25
    EXPECT_FLOAT_EQ(b.csnt.y, 0.225f);   // softLight: 0 and 0.45
    EXPECT_FLOAT_EQ(b.csnt.z, 0.4f);     // nightAmount: 0.2 and 0.6
    EXPECT_FLOAT_EQ(b.csnt.w, 0.0f) << "far from the sunset time";
    EXPECT_TRUE(RenderSystem::isNight());
    EXPECT_EQ(RenderSystem::getMaxShadowOpacity(), 102) << "shadows 0.2 and 0.6 mixed: 0.4 of 255";
    EXPECT_EQ(b.numLights, 1);
    // The blend-centre light: lightScale 2 and 0.625 mixed to 1.3125.
    EXPECT_FLOAT_EQ(b.lights[0].x, 0.25f);
    EXPECT_FLOAT_EQ(b.lights[0].y, 0.75f);
    EXPECT_FLOAT_EQ(b.lights[0].z, 1.0f / (kAspect * 1.3125f));
    EXPECT_FLOAT_EQ(b.lights[0].w, 1.0f / 1.3125f);
    EXPECT_EQ(b.lights[1], gx::Vec4(0, 0, 0, 0.675f));
    EXPECT_EQ(b.lights[2], gx::Vec4(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(b.res.x, 64.0f);
    EXPECT_FLOAT_EQ(b.res.y, 64.0f);

    // A boss's entrance (2 s left, no transition) halves the radius and
    // weakens the light by sin(pi/4); a dark area shrinks it to 0.375.
    RenderSystem::setBossTimer(2);
    RenderSystem::animateLights(_area, 12);
    EXPECT_FLOAT_EQ(b.lights[0].w, 1.0f / (1.3125f * 0.5f));
    EXPECT_NEAR(b.lights[1].w, 0.675f * 0.70710678f, 1e-6);
    RenderSystem::setBossTimer(0);
    _area.flags = kFlagDark;
    RenderSystem::animateLights(_area, 12);
    EXPECT_FLOAT_EQ(b.lights[0].w, 1.0f / (1.3125f * 0.375f));
    EXPECT_FLOAT_EQ(b.lights[0].z, 1.0f / (kAspect * 1.3125f * 0.375f));
}

TEST_F(Lighting, SunsetFollowsTheLightnessAroundItsTime)
{
    // Outdoors only: sunsetTime 0.25, window 0.5 unless the case says 0.
    const struct {
        float lightness;
        bool closed;
        float sunset;
    } cases[] = {
        {0.25f, false, 1.0f},                          // s 1, g 1
        {0.25f, true, 0.0f},                           // no window, no sunset
        {0.5f, false, 0.0f},                           // s 0.5: below the window
        {0.1f, false, static_cast<float>(std::sin(0.4 * M_PI / 2))},  // s 0.7, g 0.4
    };
    RenderSystem::setOutdoorness(1);
    for (const auto& c : cases) {
        std::string tones = kWorldTones;
        if (c.closed) {
            tones.replace(tones.find("sunsetWindow  0.5"), 17, "sunsetWindow  0");
        }
        useTones(tones.c_str());
        RenderSystem::setLightness(c.lightness);
        RenderSystem::animateLights(_area, 12);
        EXPECT_NEAR(block().csnt.w, c.sunset, 1e-6) << c.lightness << " " << c.closed;
    }
}

TEST_F(Lighting, FifteenEntityLightsReachTheShadersAndEveryLightIsSorted)
{
    // A light flat on one axis first: out of the block, in the list.
    const uint32_t flat = addLight(V3f(1, 1, 0), V3f(0, 0.48f, 0), gx::Color4F(1, 1, 1, 1));
    for (int i = 0; i < 20; ++i) {
        addLight(V3f(static_cast<float>(2 * i), static_cast<float>(i), 3), V3f(0.2f, 0.3f, 0),
                 gx::Color4F(1, 0.5f, 0, 0.8f), i == 1 ? static_cast<uint32_t>(LightComponent::kBeingAdded) : 0u);
    }
    RenderSystem::setFluxAlpha(0.5f);
    _area.outdoorness = 0.1f;
    RenderSystem::animateLights(_area, 12);
    const auto& b = block();
    EXPECT_EQ(b.numLights, 16);
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(std::isfinite(b.lights[i].z) && std::isfinite(b.lights[i].w)) << i;
    }
    // The first light written is the second entity, at (0, 0).
    EXPECT_EQ(b.lights[2], gx::Vec4(0, 0, 1.0f / (0.2f * kAspect), 1.0f / 0.3f));
    EXPECT_EQ(b.lights[3], gx::Vec4(0, 0.5f, 1, 0.8f));
    EXPECT_FLOAT_EQ(b.lights[5].w, 0.4f) << "a light being added fades in with the transition";
    EXPECT_FLOAT_EQ(b.lights[30].x, 28.0f / 64) << "the fifteenth";
    EXPECT_FLOAT_EQ(b.lights[30].y, 14.0f / 64);

    const auto& sorted = RenderSystem::getSortedLights();
    ASSERT_EQ(sorted.size(), 22u) << "the sun and all 21 lights";
    EXPECT_EQ(sorted[0].eid, 0u);
    EXPECT_EQ(sorted[0].light, nullptr);
    for (size_t i = 2; i < sorted.size(); ++i) {
        EXPECT_GE(sorted[i - 1].strength, sorted[i].strength) << i;
    }
    EXPECT_EQ(sorted.back().eid, flat) << "the weakest";
    EXPECT_FLOAT_EQ(sorted.back().strength, (0.24f - 0.1f) / 0.15f);
    const auto second = std::find_if(sorted.begin(), sorted.end(), [](const SortedLight& l) { return l.x == 2; });
    ASSERT_NE(second, sorted.end());
    EXPECT_FLOAT_EQ(second->y, 4.0f) << "y carries the height";
    EXPECT_TRUE(RenderSystem::haveLightsChanged()) << "a new set";
    RenderSystem::animateLights(_area, 12);
    EXPECT_FALSE(RenderSystem::haveLightsChanged()) << "nothing moved";

    _area.outdoorness = 0;
    RenderSystem::animateLights(_area, 12);
    EXPECT_EQ(RenderSystem::getSortedLights().size(), 21u) << "no sun indoors";
    EXPECT_TRUE(RenderSystem::haveLightsChanged());
}

TEST_F(Lighting, TheBlockReachesTheBlendProgramAndLightsAQuad)
{
    // Dark far from lights (offset -0.6), no blend-centre light, nothing
    // else graded: one white light at (16, 16).
    // Tables keep what a file leaves out, so every key that grades is set.
    useTones("defaults\n\tshader\n\t\toutdoor\n"
             "\t\t\tlevels  0\n\t\t\tlevelsMin  0\n\t\t\tlevelsMax  1\n\t\t\tcolorBurn  0\n\t\t\tsoftLight  0\n"
             "\t\t\tnightAmount  0\n\t\t\tsunsetWindow  0\n\t\t\tdarkOffset  -0.6\n\t\t\tlightStrength  0\n");
    RenderSystem::setOutdoorness(1);
    RenderSystem::setLightness(1);
    addLight(V3f(16, 16, 0), V3f(0.25f, 0.25f, 0), gx::Color4F(1, 1, 1, 1), LightComponent::kTransient);
    RenderSystem::animateLights(_area, 12);

    auto* quad = new Sprite();
    quad->autorelease();
    ASSERT_TRUE(quad->initWithTexture(gltest::whiteTexture()));
    quad->setAnchorPoint(gx::Vec2::ZERO);
    quad->setScale(32);
    Kit::setShader(quad, "Blend");
    gltest::drawInWindow(quad);
    const int lit = pixelAt(16, 16)[0];
    const int far = pixelAt(56, 56)[0];
    EXPECT_GT(lit, 240);
    EXPECT_NEAR(far, 102, 3) << "0.4 of white";

    // What the program holds is what the pass wrote.
    gx::GLProgram* blend = Kit::getShader("Blend")->getGLProgram();
    const GLuint id = blend->getProgram();
    const auto& b = block();
    GLfloat four[4] = {};
    glGetUniformfv(id, glGetUniformLocation(id, "GX_llld"), four);
    EXPECT_EQ(gx::Vec4(four[0], four[1], four[2], four[3]), b.llld);
    glGetUniformfv(id, glGetUniformLocation(id, "GX_csnt"), four);
    EXPECT_EQ(gx::Vec4(four[0], four[1], four[2], four[3]), b.csnt);
    glGetUniformfv(id, glGetUniformLocation(id, "GX_res"), four);
    EXPECT_EQ(gx::Vec4(four[0], four[1], four[2], four[3]), b.res);
    GLint count = 0;
    glGetUniformiv(id, glGetUniformLocation(id, "GX_numLights"), &count);
    EXPECT_EQ(count, 2);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "GX_lights[" + std::to_string(i) + "]";
        glGetUniformfv(id, glGetUniformLocation(id, name.c_str()), four);
        EXPECT_EQ(gx::Vec4(four[0], four[1], four[2], four[3]), b.lights[i]) << name;
    }
    EXPECT_EQ(Kit::getShader("BlendFast"), nullptr) << "the game never caches it, so it never gets the block";
}

TEST_F(Lighting, ALightFadedOutReadsBackExactlyAsNoLight)
{
    useTones("defaults\n\tshader\n\t\toutdoor\n"
             "\t\t\tlevels  0\n\t\t\tlevelsMin  0\n\t\t\tlevelsMax  1\n\t\t\tcolorBurn  0\n\t\t\tsoftLight  0\n"
             "\t\t\tnightAmount  0\n\t\t\tsunsetWindow  0\n\t\t\tdarkOffset  -0.6\n\t\t\tlightStrength  0\n");
    RenderSystem::setOutdoorness(1);
    RenderSystem::setLightness(1);
    const auto draw = [this] {
        RenderSystem::animateLights(_area, 12);
        auto* quad = new Sprite();
        quad->autorelease();
        EXPECT_TRUE(quad->initWithTexture(gltest::whiteTexture()));
        quad->setAnchorPoint(gx::Vec2::ZERO);
        quad->setScale(32);
        Kit::setShader(quad, "Blend");
        gltest::drawInWindow(quad);
        return std::vector<int>{pixelAt(16, 16)[0], pixelAt(20, 12)[0], pixelAt(10, 16)[0]};
    };
    const std::vector<int> dark = draw();

    // A full light faded out over a second, its 60 steps run by the timer
    // of its entity's sprite (shown and running, as on the play scene).
    const uint32_t eid =
        addLight(V3f(16, 16, 0), V3f(1, 1, 0), gx::Color4F(1, 1, 1, 1), LightComponent::kTransient);
    auto* render = new RenderComponent();
    render->sprite = new Sprite();
    render->sprite->init();  // the component holds this reference
    Entity::addComponent(RenderComponent::cid, eid, render);
    gx::Node* holder = gx::Node::create();
    holder->retain();
    holder->addChild(render->sprite);
    holder->onEnter();
    const std::vector<int> lit = draw();
    EXPECT_GT(lit[0], dark[0] + 40);
    Anims::fadeLight(eid, 1.0f, false);
    auto* scheduler = gx::Director::getInstance()->getScheduler();
    scheduler->update(0.0f);  // a new timer's first update only starts it
    for (int i = 0; i < 30; ++i) {
        scheduler->update(1.0f / 60);
    }
    const std::vector<int> half = draw();
    EXPECT_LT(half[0], lit[0]);
    EXPECT_GT(half[0], dark[0]) << "half the light lights the quad";
    for (int i = 0; i < 30; ++i) {
        scheduler->update(1.0f / 60);
    }
    EXPECT_EQ(draw(), dark) << "after its last step a faded light lights nothing";
    holder->onExit();
    holder->release();
}

}  // namespace
