// The game's shading programs on Mesa: every program built into the engine's
// program cache under its short name, the vertex-only programs drawing with
// the default fragment stage, and the final pass drawn and read back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "GLStateFixture.h"
#include "play/Game.h"
#include "look/Kit_nodes.h"
#include "PixelWindow.h"
#include "look/Sprites.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXTexture2D.h"

namespace {

const char* const kLaunchPrograms[] = {"Blend",     "BlendDark",   "Blur",  "BlurOff", "BlurWater",
                                       "Combine",   "Psychedelic", "CubeWaves", "Sphere", "Flash", "Freeze",
                                       "Shield",    "Past"};

class GameShadersTest : public gltest::GLStateFixture {
protected:
    // A 64 x 64 sprite covering the window, of one grey level, opaque.
    Sprite* greySprite(unsigned char level)
    {
        std::vector<unsigned char> opaque(8 * 8 * 4, level);
        for (size_t i = 3; i < opaque.size(); i += 4) {
            opaque[i] = 255;
        }
        Sprite* sprite = squareSprite(opaque, 8);
        sprite->setScale(8);
        return sprite;
    }
    // A sprite of a square RGBA picture, anchored at its lower left corner.
    static Sprite* squareSprite(const std::vector<unsigned char>& rgba, int side)
    {
        auto* texture = new gx::Texture2D();
        texture->autorelease();
        EXPECT_TRUE(texture->initWithData(rgba.data(), static_cast<ssize_t>(rgba.size()),
                                          gx::Texture2D::PixelFormat::RGBA8888, side, side, gx::Size(side, side)));
        auto* sprite = new Sprite();
        sprite->autorelease();
        EXPECT_TRUE(sprite->initWithTexture(texture));
        sprite->setAnchorPoint(gx::Vec2::ZERO);
        return sprite;
    }
};

TEST_F(GameShadersTest, EveryProgramBuildsUnderItsShortName)
{
    EXPECT_EQ(Game::cacheShaders(false), 15);
    gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
    for (const char* name : kLaunchPrograms) {
        EXPECT_NE(cache->getGLProgram(name), nullptr) << name;
    }
    EXPECT_NE(cache->getGLProgram("Reflection"), nullptr);
    EXPECT_NE(cache->getGLProgram("ReflectionNoRipple"), nullptr);
    // The two variants nothing draws with build as well.
    EXPECT_TRUE(Game::cacheShader("BlendFast", "BlendFast"));
    EXPECT_TRUE(Game::cacheShader("", "BlendMask0"));
    EXPECT_FALSE(logged("failed")) << "no stage failed to compile or link";

    forgetLines();
    EXPECT_FALSE(Game::cacheShader("", "Missing"));
    EXPECT_EQ(cache->getGLProgram("Missing"), nullptr);
    forgetLines();
}

TEST_F(GameShadersTest, WithoutReflectionsTheirProgramsAreNotBuilt)
{
    EXPECT_EQ(Game::cacheShaders(true), 13);
    gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
    EXPECT_EQ(cache->getGLProgram("Reflection"), nullptr);
    EXPECT_EQ(cache->getGLProgram("ReflectionNoRipple"), nullptr);
    for (const char* name : kLaunchPrograms) {
        EXPECT_NE(cache->getGLProgram(name), nullptr) << name;
    }
}

TEST_F(GameShadersTest, ProgramsLeftForLaterBuildOnFirstUseOrInTurn)
{
    gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
    ASSERT_EQ(Game::cacheShadersLater(true), 13);
    // Nothing is built up front, and the lookups made every frame build
    // nothing either.
    for (const char* name : kLaunchPrograms) {
        EXPECT_EQ(cache->findGLProgram(name), nullptr) << name;
    }
    EXPECT_EQ(Kit::getBuiltShader("Combine"), nullptr);
    EXPECT_EQ(Game::getWaitingShaderCount(), 13);

    // Asked for before its turn: built there and then, and only that one.
    Sprite* sprite = greySprite(255);
    sprite->setShader("Flash");
    EXPECT_EQ(sprite->getShader(), "Flash");
    EXPECT_NE(cache->findGLProgram("Flash"), nullptr);
    EXPECT_EQ(cache->findGLProgram("Freeze"), nullptr);
    EXPECT_EQ(Game::getWaitingShaderCount(), 12);
    EXPECT_EQ(cache->getGLProgram("Reflection"), nullptr) << "not among the waiting without reflections";

    int turns = 0;
    while (Game::cacheNextShader()) {
        ++turns;
    }
    EXPECT_EQ(turns, 12);
    for (const char* name : kLaunchPrograms) {
        EXPECT_NE(cache->findGLProgram(name), nullptr) << name;
    }
    EXPECT_EQ(Game::getWaitingShaderCount(), 0);
    EXPECT_FALSE(logged("failed")) << "no stage failed to compile or link";

    // Building them all at once forgets what was waiting.
    ASSERT_EQ(Game::cacheShadersLater(false), 15);
    EXPECT_EQ(Game::cacheShaders(true), 13);
    EXPECT_EQ(Game::getWaitingShaderCount(), 0);
    EXPECT_EQ(cache->getGLProgram("Reflection"), nullptr);
}

TEST_F(GameShadersTest, FlashAndFreezeTintTheVertexColourAndKeepTheDefaultFragmentStage)
{
    ASSERT_EQ(Game::cacheShaders(true), 13);
    struct Case {
        const char* program;
        int r, g, b;
    };
    // Vertex colour 32 of 255, times 4, times the program's tint; the default
    // fragment stage multiplies by the white texture.
    const Case cases[] = {{"Flash", 128, 126, 121}, {"Freeze", 85, 121, 128}};
    for (const Case& c : cases) {
        Sprite* sprite = greySprite(255);
        sprite->setColor(gx::Color3B(32, 32, 32));
        sprite->setShader(c.program);
        ASSERT_EQ(sprite->getShader(), c.program);
        gltest::drawInWindow(sprite);
        const gltest::Rgba pixel = gltest::pixelAt(32, 32);
        EXPECT_NEAR(pixel[0], c.r, 3) << c.program;
        EXPECT_NEAR(pixel[1], c.g, 3) << c.program;
        EXPECT_NEAR(pixel[2], c.b, 3) << c.program;
    }
}

TEST_F(GameShadersTest, CombineBloomsInsideTheFocusBlursOutsideAndAppliesTheLevels)
{
    ASSERT_EQ(Game::cacheShaders(true), 13);
    gx::GLProgramState* state = Kit::getShader("Combine");
    ASSERT_NE(state, nullptr);
    state->setUniformVec2("pixel", gx::Vec2(1.0f / 8, 1.0f / 8));
    state->setUniformVec2("center", gx::Vec2(0.5f, 0.5f));

    // A dark grey: no bloom anywhere; the levels 0 .. 0.5 double it.
    state->setUniformVec2("finalLevels", gx::Vec2(0.0f, 0.5f));
    Sprite* dark = greySprite(64);
    dark->setShader("Combine");
    gltest::drawInWindow(dark);
    EXPECT_NEAR(gltest::pixelAt(32, 32)[0], 128, 3) << "centre";
    EXPECT_NEAR(gltest::pixelAt(1, 1)[0], 128, 3) << "corner";

    // A bright grey: the bright neighbours add up in the focus circle, the
    // corner (outside it) only mixes towards equal neighbours.
    state->setUniformVec2("finalLevels", gx::Vec2(0.0f, 1.0f));
    Sprite* bright = greySprite(220);
    bright->setShader("Combine");
    gltest::drawInWindow(bright);
    EXPECT_EQ(gltest::pixelAt(32, 32)[0], 255) << "bloom";
    EXPECT_NEAR(gltest::pixelAt(1, 1)[0], 220, 3) << "blur of equal neighbours";
    EXPECT_NEAR(gltest::pixelAt(32, 32)[3], 255, 1);
}

TEST_F(GameShadersTest, TheSphereMagnifiesInsideItsBubbleLightsTheRimAndLeavesTheRestClear)
{
    ASSERT_EQ(Game::cacheShaders(true), 13);
    gx::GLProgramState* state = Kit::getShader("Sphere");
    ASSERT_NE(state, nullptr);
    state->setUniformVec2("center", gx::Vec2(0.5f, 0.5f));
    state->setUniformVec2("radius", gx::Vec2(0.25f, 0.25f));
    // Red rises by 4 a column across the 64 columns, blue is dark.
    std::vector<unsigned char> bytes(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &bytes[static_cast<size_t>((y * 64 + x) * 4)];
            p[0] = static_cast<unsigned char>(x * 4);
            p[2] = 20;
            p[3] = 255;
        }
    }
    Sprite* sprite = squareSprite(bytes, 64);
    sprite->setShader("Sphere");
    gltest::drawInWindow(sprite);

    // The middle shows itself; halfway out, a column nearer the middle.
    EXPECT_NEAR(gltest::pixelAt(32, 32)[0], 128, 6);
    const int halfway = gltest::pixelAt(40, 32)[0];
    EXPECT_LT(halfway, 40 * 4 - 6) << "not magnified";
    EXPECT_GT(halfway, 128) << "magnified past the middle";
    // Near the rim the picture is lit: blue rises from 20.
    EXPECT_GT(gltest::pixelAt(47, 32)[2], 60);
    // Outside the bubble nothing is drawn: the window's black shows.
    EXPECT_EQ(gltest::pixelAt(60, 32), (gltest::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(gltest::pixelAt(32, 2), (gltest::Rgba{0, 0, 0, 255}));
}

}  // namespace
