// The camera stack on a real context: the full-screen sprite the screen
// effects share (where it sits, which effect draws on it, the swirl's
// strength over time) and the inside camera moving a layer's pixels.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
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

namespace {

using gltest::pixelAt;
using gltest::Rgba;

// Puts the inside base camera where the test says, for as long as it lives.
class PlaceInside : public Lens::Effect {
public:
    PlaceInside() : Effect(1000) {}
    bool animate(double dt, Lens::Cameras& base, Lens::Cameras& /*offsets*/) override
    {
        getAlpha(dt);
        base.inside = at;
        return true;
    }
    V3f at{0, 0, 1};
};

class LensScreen : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        Kit::setFramebufferSize(gx::Size(0, 0));
        ASSERT_GT(Game::cacheShaders(true), 0);
        _scene = gx::Node::create();
        _scene->retain();
        Lens::clearAll();
        Lens::resetCamera();
    }
    void TearDown() override
    {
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
    EXPECT_FLOAT_EQ(sprite->getScale(), 1.1111112f);
    EXPECT_EQ(Lens::Psychedelic::getStrength(), 0.0f) << "the swirl did not draw";
    EXPECT_DOUBLE_EQ(swirl->remaining, 6.5);
    EXPECT_TRUE(Lens::isBlockingDialogue());

    Lens::animate(0.6);  // the flashback ends and resets the sprite
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_FALSE(Lens::isBlockingDialogue());
    Lens::animate(0.1);
    EXPECT_GT(Lens::Psychedelic::getStrength(), 0.0f);
    EXPECT_EQ(sprite->getGLProgramState(), Kit::getShader("Psychedelic"));
    EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_TRUE(sprite->isVisible());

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
        Lens::animate(seconds * 0.381924);
        const double peak = std::sin(std::min(seconds / 7.0, 1.0) * M_PI / 2);
        EXPECT_NEAR(Lens::Psychedelic::getStrength(), peak, 1e-4) << seconds;
        Lens::animate(seconds * 0.5);
        EXPECT_LT(Lens::Psychedelic::getStrength(), peak) << seconds;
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
    for (int x = 0; x < 64; ++x) {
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
    sprite->autorelease();
    ASSERT_TRUE(sprite->initWithTexture(gltest::whiteTexture()));
    sprite->setColor(gx::Color3B::RED);
    sprite->setAnchorPoint(gx::Vec2::ZERO);
    sprite->setScale(4);  // 8 x 8
    sprite->setPosition(30, 20);
    layer->addChild(sprite);

    auto* place = new PlaceInside();
    Lens::pushEffect(place);
    Lens::animate(0.016);
    gltest::drawInWindow(layer.get());
    const int before = firstRedColumn(24);
    ASSERT_EQ(before, 30);

    const gx::Director* director = gx::Director::getInstance();
    const float pixelScale = director->getWinSizeInPixels().width / director->getWinSize().width;
    place->at = V3f(10, 0, 1);
    Lens::animate(0.016);
    gltest::drawInWindow(layer.get());
    EXPECT_EQ(firstRedColumn(24), before - static_cast<int>(std::lround(10 * pixelScale)))
        << "the camera moves right, the picture left";
    place->at = V3f(0, 0, 1);
    Lens::animate(0.016);
    gltest::drawInWindow(layer.get());
    EXPECT_EQ(firstRedColumn(24), before);
}

}  // namespace
