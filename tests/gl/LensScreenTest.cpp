// The camera stack on a real context: the full-screen sprite the screen
// effects share (where it sits, which effect draws on it, the swirl's
// strength over time) and the inside camera moving a layer's pixels.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "base/Constants.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "support/Owned.h"
#include "world/World.h"

namespace {

using gltest::pixelAt;
using gltest::Rgba;

// Puts the inside base camera where the test says, for as long as it lives.
class PlaceInside : public Lens::Effect {
public:
    PlaceInside() : Effect(1000) {}
    bool animate(double dt, Lens::Cameras& base, Lens::Cameras& /*offsets*/) override
    {
        // The result is dropped because nothing fades here; the call is made for its handling of
        // dt, and the camera's place comes from `at` alone.
        getAlpha(dt);
        // `at` is read again on every frame, so a test that keeps the pointer can move the camera
        // between two animate calls. The offsets stay untouched.
        base.inside = at;
        return true;
    }
    V3f at{0, 0, 1};
};

// Lens keeps its effects, cameras, stage and render texture in static state, so this fixture
// empties that state before a test and again after it; otherwise an effect left by one test would
// take the sprite in the next.
class LensScreen : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        Kit::setFramebufferSize(gx::Size(0, 0));
        ASSERT_GT(Game::cacheShaders(true), 0);
        _scene = gx::Node::create();
        // The fixture's own reference, given back by the release in TearDown.
        _scene->retain();
        Lens::clearAll();
        Lens::resetCamera();
    }
    void TearDown() override
    {
        // Effects and cameras go first, then the stage and the render texture. The stage refers to
        // _scene and the sprite is its child, so both are let go before the scene is released.
        Lens::clearAll();
        Lens::resetCamera();
        Lens::setStage(Lens::Stage());
        Lens::forgetRenderTexture();
        _scene->release();
        GLStateFixture::TearDown();
    }

    void stageWithScene()
    {
        Lens::Stage stage;
        stage.scene = _scene;
        // The stage has to be in place before the render texture is made, since the new sprite is
        // expected to be a child of the stage's scene.
        Lens::setStage(stage);
        Lens::createRenderTexture(gltest::whiteTexture());
        ASSERT_NE(Lens::getRenderTexture(), nullptr);
    }

    gx::Node* _scene = nullptr;
};

TEST_F(LensScreen, OnlyTheFirstFullScreenEffectDrawsOnTheSpriteOverTheScene)
{
    stageWithScene();
    Sprite* sprite = Lens::getRenderTexture();
    EXPECT_EQ(sprite->getParent(), _scene);
    // Local order sorts among siblings only, while global order decides drawing across the whole
    // node graph, so both are checked.
    EXPECT_EQ(sprite->getLocalZOrder(), 3000);
    EXPECT_FLOAT_EQ(sprite->getGlobalZOrder(), 3000.0f);
    EXPECT_TRUE(sprite->isFlippedY()) << "frame-buffer pictures come upside down";
    EXPECT_FALSE(sprite->isVisible());

    // A flashback first, then a swirl: the flashback draws, the swirl waits
    // with its clock running.
    Lens::pushEffect(new Lens::Past(1.0));
    auto* swirl = new Lens::Psychedelic(7.0);
    Lens::pushEffect(swirl);
    Lens::animate(0.5);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(sprite->getGLProgramState(), Kit::getShader("Past"));
    // 1.1111112 is 10 / 9, the enlargement a flashback gives the sprite while it draws.
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.1111112f);
    EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f) << "the swirl did not draw";
    // 7.0 - 0.5 = 6.5: waiting for the sprite costs the swirl its time all the same.
    EXPECT_DOUBLE_EQ(swirl->remaining, 6.5);
    EXPECT_TRUE(Lens::isBlockingDialogue());

    Lens::animate(0.6);  // the flashback ends and resets the sprite
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_FALSE(Lens::isBlockingDialogue());
    // The swirl is looked at one frame after the flashback has gone. By then 0.5 + 0.6 + 0.1 = 1.2
    // s of its seven have passed, so its strength is above zero.
    Lens::animate(0.1);
    EXPECT_GT(Lens::Psychedelic::getStrength(), 0.0f);
    EXPECT_EQ(sprite->getGLProgramState(), Kit::getShader("Psychedelic"));
    EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_TRUE(sprite->isVisible());

    // Clearing has to undo everything a screen effect may have set on the shared sprite, as the
    // next effect starts from whatever is left there.
    Lens::clearAll();
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(sprite->getBlendFunc(), kDefaultBlendFunc);
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f);
}

TEST_F(LensScreen, TheSwirlPeaksAtAFifthOfItsTimeAndReachesFullStrengthOnlyWhenLong)
{
    stageWithScene();
    for (const double seconds : {3.5, 7.0}) {
        Lens::pushEffect(new Lens::Psychedelic(seconds));
        // One single step to 0.381924 of the duration, which is 1.34 s of 3.5 or 2.67 s of 7,
        // where the strength is expected to be at its peak.
        Lens::animate(seconds * 0.381924);
        // The peak follows a quarter sine of the duration over seven seconds, capped at 1: 3.5 s
        // gives sin(pi / 4) = 0.707, and 7 s gives sin(pi / 2) = 1.
        const double peak = std::sin(std::min(seconds / 7.0, 1.0) * M_PI / 2);
        EXPECT_NEAR(Lens::Psychedelic::getStrength(), peak, 1e-4) << seconds;
        // Now at about 0.88 of the duration, on the way down.
        Lens::animate(seconds * 0.5);
        EXPECT_LT(Lens::Psychedelic::getStrength(), peak) << seconds;
        // Another whole duration carries the clock past its end. The effect list must be empty
        // here, or the next round's swirl would meet this one.
        Lens::animate(seconds);
        EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f) << seconds;
        EXPECT_TRUE(Lens::getEffects().empty()) << seconds;
    }
    // Without the sprite the swirl ends on its first frame.
    Lens::forgetRenderTexture();
    Lens::pushEffect(new Lens::Psychedelic(7.0));
    Lens::animate(0.1);
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f);
}

// The first column, from the left, of row y whose red is lit.
int firstRedColumn(int y)
{
    // Scans the 64 columns of the test window and gives -1 when none is lit.
    for (int x = 0; x < 64; ++x) {
        // Only the red channel is looked at, so a white pixel would count as well; the test that
        // uses this draws nothing but one red sprite.
        if (pixelAt(x, y)[0] > 128) {
            return x;
        }
    }
    return -1;
}

TEST_F(LensScreen, MovingTheInsideCameraMovesALayersPixels)
{
    auto layer = testsupport::retained(gx::Layer::create());
    std::vector<gx::Node*> layers{layer.get()};
    Lens::Stage stage;
    stage.layers = &layers;
    Lens::setStage(stage);

    auto* sprite = new Sprite();
    // The layer takes its own reference in addChild, so the one from `new` is handed to the
    // autorelease pool.
    sprite->autorelease();
    ASSERT_TRUE(sprite->initWithTexture(gltest::whiteTexture()));
    sprite->setColor(gx::Color3B::RED);
    sprite->setAnchorPoint(gx::Vec2::ZERO);
    sprite->setScale(4);  // 8 x 8
    // With its anchor at the corner the sprite covers columns 30 to 37 and rows 20 to 27, so row
    // 24 crosses it and the first lit column is 30.
    sprite->setPosition(30, 20);
    layer->addChild(sprite);

    // The bare pointer is kept to change `at` later. That works as long as the effect stays in the
    // Lens list; the test does not delete it.
    auto* place = new PlaceInside();
    Lens::pushEffect(place);
    Lens::animate(0.016);
    gltest::drawInWindow(layer.get());
    const int before = firstRedColumn(24);
    ASSERT_EQ(before, 30);

    const gx::Director* director = gx::Director::getInstance();
    // The camera moves in design units and the pixels are read in window pixels, so the expected
    // shift is scaled by this ratio. At a ratio of 1 the edge moves from column 30 to 20.
    const float pixelScale = director->getWinSizeInPixels().width / director->getWinSize().width;
    place->at = V3f(10, 0, 1);
    Lens::animate(0.016);
    gltest::drawInWindow(layer.get());
    EXPECT_EQ(firstRedColumn(24), before - static_cast<int>(std::lround(10 * pixelScale)))
        << "the camera moves right, the picture left";
    // Going back to the start must give the first picture again, which shows that camera moves do
    // not add up from frame to frame.
    place->at = V3f(0, 0, 1);
    Lens::animate(0.016);
    gltest::drawInWindow(layer.get());
    EXPECT_EQ(firstRedColumn(24), before);
}


// A 64 x 64 opaque picture: red, with its two leftmost columns black.
gx::Texture2D* bandedTexture()
{
    // Everything starts at zero, so green and blue need no writing; the loop sets red and alpha
    // alone.
    std::vector<unsigned char> pixels(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Four bytes a pixel, row by row: x = 2, y = 1 starts at byte (64 + 2) * 4 = 264.
            unsigned char* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            p[0] = x < 2 ? 0 : 255;
            p[3] = 255;
        }
    }
    auto* texture = new gx::Texture2D();
    texture->autorelease();
    const bool made = texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                            gx::Texture2D::PixelFormat::RGBA8888, 64, 64, gx::Size(64, 64));
    return made ? texture : nullptr;
}

// Gives the screen sprite a picture with a dark edge, so that a change of scale or colour can be
// read from the window's pixels and not only from the sprite's properties.
class LensPicture : public LensScreen {
protected:
    // The render texture shows the banded picture over the whole window.
    Sprite* showBanded()
    {
        Lens::Stage stage;
        stage.scene = _scene;
        Lens::setStage(stage);
        gx::Texture2D* texture = bandedTexture();
        // GoogleTest's ASSERT macros need a function returning void, so this helper uses EXPECT
        // and hands back the sprite, null on failure, for the test to assert on.
        EXPECT_NE(texture, nullptr);
        Lens::createRenderTexture(texture);
        Sprite* sprite = Lens::getRenderTexture();
        EXPECT_NE(sprite, nullptr);
        if (sprite != nullptr) {
            // The middle of the 64 x 64 window, so the picture's edges fall on the window's edges
            // at scale 1.
            sprite->setPosition(32, 32);
        }
        return sprite;
    }
};

TEST_F(LensPicture, AFlashbackGreysTheFrameAndLeavesNoEnlargementBehind)
{
    Sprite* sprite = showBanded();
    ASSERT_NE(sprite, nullptr);
    Lens::pushEffect(new Lens::Past(1.0));
    Lens::animate(0.1);
    // At a scale of 10 / 9 about x = 32 the band's inner edge moves from 2 to 32 - 30 * 10 / 9 =
    // -1.3, just outside the window.
    gltest::drawInWindow(_scene);
    const Rgba middle = pixelAt(40, 32);
    EXPECT_GT(middle[0], 150) << "red stays bright";
    EXPECT_LE(std::abs(middle[0] - middle[1]), 24) << "but loses its colour";
    EXPECT_LE(std::abs(middle[0] - middle[2]), 24);
    // Drawn a ninth larger about the middle, the black band is out of sight.
    EXPECT_GT(pixelAt(0, 32)[0], 150);

    // 0.1 + 1.0 passes the flashback's one second, so it ends within this call.
    Lens::animate(1.0);
    ASSERT_TRUE(Lens::getEffects().empty());
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.0f) << "the reset undoes the enlargement";
    EXPECT_FALSE(sprite->isVisible());
    // Shown again (as the next screen effect would), the band is back at the
    // window's edge.
    sprite->setVisible(true);
    gltest::drawInWindow(_scene);
    EXPECT_LT(pixelAt(0, 32)[0], 40);
    EXPECT_GT(pixelAt(4, 32)[0], 150);
}

TEST_F(LensPicture, ASwirlAtStrengthZeroLeavesTheFrameAsItWas)
{
    Sprite* sprite = showBanded();
    ASSERT_NE(sprite, nullptr);
    auto* back = new Sprite();
    back->autorelease();
    ASSERT_TRUE(back->initWithTexture(gltest::whiteTexture()));
    back->setColor(gx::Color3B(40, 90, 200));
    back->setAnchorPoint(gx::Vec2::ZERO);
    // The white texture is 2 x 2, so this backdrop fills the 64 x 64 window. At order 0 it lies
    // below the screen sprite's 3000.
    back->setScale(32);
    _scene->addChild(back, 0);
    const std::vector<std::array<int, 2>> points{{{1, 1}}, {{32, 32}}, {{60, 10}}, {{0, 63}}};
    gltest::drawInWindow(_scene);
    std::vector<Rgba> before;
    for (const auto& p : points) {
        before.push_back(pixelAt(p[0], p[1]));
    }

    Lens::pushEffect(new Lens::Psychedelic(7.0));
    // A step of zero gives the swirl the sprite without moving its clock, which is how strength
    // zero can be seen with the sprite shown. Added to the frame, it must change no pixel.
    Lens::animate(0.0);
    ASSERT_TRUE(sprite->isVisible());
    EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f);
    EXPECT_EQ(sprite->getGLProgramState(), Kit::getShader("Psychedelic"));
    gltest::drawInWindow(_scene);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(pixelAt(points[i][0], points[i][1]), before[i]) << i;
    }

    // At full strength the same frame changes.
    Lens::animate(7.0 * 0.381924);
    EXPECT_NEAR(Lens::Psychedelic::getStrength(), 1.0f, 1e-4);
    gltest::drawInWindow(_scene);
    EXPECT_NE(pixelAt(32, 32), before[1]);

    // A second swirl ends the first at once and starts from a reset sprite.
    auto* second = new Lens::Psychedelic(7.0);
    // No animate follows the push, so the checks below see the state that the push itself leaves.
    Lens::pushEffect(second);
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_EQ(Lens::getEffects()[0], second);
    EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(sprite->getBlendFunc(), kDefaultBlendFunc);
}

TEST_F(LensPicture, OnlyCubeWavesOutliveANegativeDurationAndTheyStayWithTheirArea)
{
    ASSERT_NE(showBanded(), nullptr);
    // A copy, not a reference: the position is changed below and put back at the end, because the
    // world outlives this test.
    const V3i home = World::getPos();
    Lens::pushEffect(new Lens::Past(-1.0));
    Lens::pushEffect(new Lens::Psychedelic(-1.0));
    Lens::pushEffect(new Lens::Sphere(-1.0, 0));
    Lens::pushEffect(new Lens::Zoom(-1.0, V3f(0, 0, 1), V3f(3, 3, 1), 0));
    auto* waves = new Lens::CubeWaves(-1.0, gx::Vec2(32, 32), 40.0f);
    Lens::pushEffect(waves);
    Lens::animate(0.016);
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_EQ(Lens::getEffects()[0], waves);
    // Fifty seconds in all, to tell an endless effect from one that is merely long.
    for (int frame = 0; frame < 100; ++frame) {
        Lens::animate(0.5);
    }
    ASSERT_EQ(Lens::getEffects().size(), 1u) << "forever, at half strength";
    Sprite* sprite = Lens::getRenderTexture();
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_EQ(sprite->getGLProgramState(), Kit::getShader("CubeWaves"));
    EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE);

    // A slide to the next area: the waves fade with it, then go.
    static Lens::Transition transition;
    transition.type = 1;
    // A quarter of the slide is done, so the waves keep 255 * (1 - 0.25) = 191.25, read back as
    // 191.
    transition.alpha = 0.25f;
    Lens::Stage stage = Lens::getStage();
    stage.transition = +[] { return transition; };
    Lens::setStage(stage);
    // The world has moved on while the waves still belong to the area they began in. During the
    // slide they only fade; once its type is 0 the difference in position ends them.
    World::getPos() = home + V3i(1, 0, 0);
    Lens::animate(0.016);
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_EQ(sprite->getOpacity(), 191) << "the old area's waves fade out as the slide goes on";
    transition.type = 0;
    Lens::animate(0.016);
    EXPECT_TRUE(Lens::getEffects().empty()) << "the slide is over: the waves stayed behind";
    EXPECT_FALSE(sprite->isVisible());
    World::getPos() = home;
}

}  // namespace
