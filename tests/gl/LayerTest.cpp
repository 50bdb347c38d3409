// Layers on Mesa: the input switches and the listeners they register, colour
// layers' corners, blend and draw count, gradients' corner colours against
// values worked out here, pixels read back from a drawn frame, and the
// multiplexer's switching.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXEventTouch.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "support/Owned.h"

namespace {

using gx::Color4B;
using gx::Color4F;
using gx::EventListenerTouchAllAtOnce;
using gx::EventListenerTouchOneByOne;
using gx::Layer;
using gx::LayerColor;
using gx::LayerGradient;
using gx::Vec2;
using gltest::pixelAt;
using gltest::Rgba;

// A layer that counts the touches its one-by-one callbacks receive.
class CountingLayer : public Layer {
public:
    static CountingLayer* create()
    {
        // The layer goes to the autorelease pool, so callers get a pointer they don't own and must
        // not delete; a test that runs frames adds it to a scene first.
        auto* layer = new CountingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    bool onTouchBegan(gx::Touch*, gx::Event*) override
    {
        ++began;
        return true;
    }
    void onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event*) override
    {
        // Adds the number of touches, not of calls, so one event carrying three touches would
        // raise the count by 3. touchAt sends a single touch and so adds 1.
        allAtOnce += static_cast<int>(touches.size());
    }
    int began = 0;
    int allAtOnce = 0;
};

class Layers : public gltest::GLStateFixture {
protected:
    gx::EventDispatcher* dispatcher() { return gx::Director::getInstance()->getEventDispatcher(); }
    // Asks by listener type across the whole dispatcher, not for one layer. A false answer
    // therefore proves that no listener of that type is left from anyone.
    bool has(const std::string& id) { return dispatcher()->hasEventListener(id); }

    // Sends one BEGAN event with a single touch of id 0 straight through the dispatcher. Touch and
    // event live on the stack, so a listener must not keep either pointer after dispatchEvent
    // returns.
    void touchAt(float x, float y)
    {
        gx::Touch touch;
        touch.setTouchInfo(0, x, y);
        gx::EventTouch event;
        event.setEventCode(gx::EventTouch::EventCode::BEGAN);
        event.setTouches({&touch});
        dispatcher()->dispatchEvent(&event);
    }
};

TEST_F(Layers, ALayerFillsTheWindowFromItsLowerLeftCorner)
{
    Layer* layer = Layer::create();
    EXPECT_TRUE(layer->getContentSize().equals(gx::Director::getInstance()->getWinSize()));
    // The anchor is the middle, but it is ignored for positioning, so the layer's position places
    // its lower-left corner.
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = -1>");
}

TEST_F(Layers, TheTouchSwitchRegistersOneListenerAndReplacesItOnChanges)
{
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    gx::EventListener* first = layer->getTouchListener();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(first), nullptr);
    // Enabling twice must keep the same listener; the pointer comparison below would catch a
    // needless re-registration.
    layer->setTouchEnabled(true);
    EXPECT_EQ(layer->getTouchListener(), first);
    // From here on the pointer in first may be stale, so it is not used again.
    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(has(EventListenerTouchAllAtOnce::LISTENER_ID));

    // The mode is only stored while touch is off; on again it takes effect.
    layer->setTouchMode(gx::Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    layer->setTouchEnabled(true);
    // The cast tells which mode was applied: it gives null for an all-at-once listener, and the
    // assertion then stops the test before the dereference.
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());

    // Changing the swallow flag while touch is on puts a new listener in place. The pointer is
    // fetched again below because oneByOne may no longer be valid.
    layer->setSwallowsTouches(false);
    auto* replaced = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(replaced, nullptr);
    EXPECT_FALSE(replaced->isSwallowTouches());
    EXPECT_TRUE(has(EventListenerTouchOneByOne::LISTENER_ID));
}

TEST_F(Layers, KeyboardAndAccelerationSwitchesAddAndRemoveTheirListeners)
{
    Layer* layer = Layer::create();
    // Keypad and keyboard are two names for one switch: it is turned on through the first, reads
    // as on through both, and is turned off through the second.
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_TRUE(layer->isKeypadEnabled());
    EXPECT_NE(layer->getKeyboardListener(), nullptr);
    EXPECT_TRUE(has(gx::EventListenerKeyboard::LISTENER_ID));
    layer->setKeyboardEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    EXPECT_FALSE(has(gx::EventListenerKeyboard::LISTENER_ID));

    layer->setAccelerometerEnabled(true);
    EXPECT_NE(layer->getAccelerationListener(), nullptr);
    layer->setAccelerometerInterval(0.1);  // not running: nothing to do, nothing to break
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
}

TEST_F(Layers, TouchesReachTheOverriddenCallbacksOfTheModeInForce)
{
    gx::Director* director = gx::Director::getInstance();
    auto* scene = gx::Scene::create();
    CountingLayer* layer = CountingLayer::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    // One frame runs before any touch is sent, so that the layer is part of the running scene when
    // the dispatcher looks for receivers.
    director->mainLoop();
    layer->setTouchEnabled(true);
    touchAt(10, 10);
    EXPECT_EQ(layer->allAtOnce, 1);
    EXPECT_EQ(layer->began, 0);
    // Here the mode changes while touch is on and must apply at once. The second touch raises
    // began to 1, and allAtOnce staying at 1 shows that the old listener no longer receives
    // anything.
    layer->setTouchMode(gx::Touch::DispatchMode::ONE_BY_ONE);
    touchAt(10, 10);
    EXPECT_EQ(layer->allAtOnce, 1);
    EXPECT_EQ(layer->began, 1);
}

TEST_F(Layers, AColourLayersCornersSpanItsSizeAndItBlendsByAlphaOnceInitialised)
{
    // Created with plain new and not autoreleased, hence the owning wrapper. It allows the blend
    // function to be read between construction and initWithColor, which changes it.
    testsupport::Owned<LayerColor> bare(new LayerColor());
    EXPECT_EQ(bare->getBlendFunc(), gx::BlendFunc::ALPHA_PREMULTIPLIED);
    ASSERT_TRUE(bare->initWithColor(Color4B(10, 20, 30, 40), 30, 20));
    EXPECT_EQ(bare->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);

    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 30, 20);
    // Each call changes one dimension and keeps the other: 30 x 20 becomes 50 x 20, then 50 x 7.
    layer->changeWidth(50);
    EXPECT_TRUE(layer->getContentSize().equals(gx::Size(50, 20)));
    layer->changeHeight(7);
    EXPECT_TRUE(layer->getContentSize().equals(gx::Size(50, 7)));
    const Vec2* c = layer->getCornerPositions();
    EXPECT_EQ(c[0], Vec2(0, 0));
    EXPECT_EQ(c[1], Vec2(50, 0));
    EXPECT_EQ(c[2], Vec2(0, 7));
    EXPECT_EQ(c[3], Vec2(50, 7));
    EXPECT_EQ(layer->getCornerColors()[3], Color4F(1, 0, 0, 1));
}

// One row of the table below. The rows are brace-initialised by position, so the order of the
// fields must match them.
struct GradientCase {
    const char* name;
    Color4B start, end;
    Vec2 vector;
    bool compressed;
    uint8_t opacity;
    // Lower-left, lower-right, upper-left, upper-right.
    std::array<Color4F, 4> corners;
};

TEST_F(Layers, GradientCornersMixTheColoursAlongTheVector)
{
    // Without compression, (0, -1) weights the start colour by
    // (1 + 1 / sqrt 2) / 2 at the top and (1 - 1 / sqrt 2) / 2 at the bottom.
    const float top = 0.853553f;
    const float bottom = 0.146447f;
    // mid is the even mix of red and clearBlue, alpha included: (1 + 0) / 2 = 0.5 for red, blue
    // and alpha.
    const Color4F red(1, 0, 0, 1), clearBlue(0, 0, 1, 0), mid(0.5f, 0, 0.5f, 0.5f);
    // With compression the corners along the vector reach the pure colours. For (1, 1) the start
    // sits lower left, the end upper right, and the other two corners get half of each. A zero
    // vector gives the start colour everywhere. Opacity scales alpha only: 1 becomes 128 / 255,
    // while the transparent end stays 0.
    const std::vector<GradientCase> cases = {
        {"uncompressed", {255, 255, 255, 255}, {0, 0, 0, 255}, {0, -1}, false, 255,
         {Color4F(bottom, bottom, bottom, 1), Color4F(bottom, bottom, bottom, 1), Color4F(top, top, top, 1),
          Color4F(top, top, top, 1)}},
        {"compressed", {255, 0, 0, 255}, {0, 0, 255, 0}, {0, -1}, true, 255, {clearBlue, clearBlue, red, red}},
        {"half opacity", {255, 0, 0, 255}, {0, 0, 255, 0}, {0, -1}, true, 128,
         {clearBlue, clearBlue, Color4F(1, 0, 0, 128 / 255.0f), Color4F(1, 0, 0, 128 / 255.0f)}},
        {"diagonal", {255, 0, 0, 255}, {0, 0, 255, 0}, {1, 1}, true, 255, {red, mid, mid, clearBlue}},
        {"no vector", {255, 0, 0, 255}, {0, 0, 255, 0}, {0, 0}, true, 255, {red, red, red, red}},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(c.start, c.end, c.vector);
        ASSERT_NE(layer, nullptr);
        // Both setters run after creation, so the corner colours must be worked out again on each
        // change; they are read only after the second.
        layer->setCompressedInterpolation(c.compressed);
        layer->setOpacity(c.opacity);
        for (int i = 0; i < 4; ++i) {
            const Color4F got = layer->getCornerColors()[i];
            const Color4F want = c.corners[static_cast<size_t>(i)];
            // The tolerance also covers the weights above, which are rounded to six decimals.
            EXPECT_NEAR(got.r, want.r, 1e-5f) << "corner " << i;
            EXPECT_NEAR(got.g, want.g, 1e-5f) << "corner " << i;
            EXPECT_NEAR(got.b, want.b, 1e-5f) << "corner " << i;
            EXPECT_NEAR(got.a, want.a, 1e-5f) << "corner " << i;
        }
    }
}

TEST_F(Layers, AGradientIsDrawnWithOneCallAndItsCornersReadBack)
{
    gx::Director* director = gx::Director::getInstance();
    auto* scene = gx::Scene::create();
    // White at the top to black at the bottom, opaque, not compressed.
    LayerGradient* layer = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255));
    layer->setCompressedInterpolation(false);
    scene->addChild(layer);
    director->runWithScene(scene);
    std::vector<Rgba> seen;
    uint64_t draws = 0;
    // Registered before mainLoop so that the pixels and the batch count are taken within the
    // frame, right after drawing. If the event never fired, seen would stay empty and the size
    // check below would stop the test before indexing it.
    director->getEventDispatcher()->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
        // Top row first, then bottom: y counts upwards from the lower edge, so 63 is the highest
        // row. The loop below relies on this order when it picks the height by i < 2.
        seen = {pixelAt(0, 63), pixelAt(63, 63), pixelAt(0, 0), pixelAt(63, 0)};
        draws = director->getRenderer()->getDrawnBatches();
    });
    director->mainLoop();
    EXPECT_EQ(draws, 1u);
    ASSERT_EQ(seen.size(), 4u);
    // The strip interpolates linearly between the corner weights; pixel
    // centres lie half a pixel inside the 64-pixel-high window.
    const double topWeight = 0.5 + 0.5 / std::sqrt(2.0);
    const double bottomWeight = 0.5 - 0.5 / std::sqrt(2.0);
    // Worked through: y = 63.5 gives 255 * (0.1464 + 0.7071 * 0.9922), about 216.2, and y = 0.5
    // gives about 38.8. Even the corner pixels are thus neither white nor black.
    auto grey = [&](double y) { return 255.0 * (bottomWeight + (topWeight - bottomWeight) * y / 64.0); };
    for (int i = 0; i < 4; ++i) {
        const double want = grey(i < 2 ? 63.5 : 0.5);
        // Red, green and blue only; alpha is not compared. The margin of 2 leaves room for
        // rounding to 8 bits.
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(seen[static_cast<size_t>(i)][static_cast<size_t>(ch)], want, 2.0) << "corner " << i;
        }
    }
}

TEST_F(Layers, AMultiplexerShowsOneLayerAtATime)
{
    Layer* a = Layer::create();
    Layer* b = Layer::create();
    // The nullptr ends the argument list. The first layer is shown straight away, so a is already
    // a child before any switch.
    gx::LayerMultiplex* multiplex = gx::LayerMultiplex::create(a, b, nullptr);
    ASSERT_NE(multiplex, nullptr);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(a->getParent(), multiplex);
    multiplex->switchTo(1);
    EXPECT_EQ(multiplex->getChildrenCount(), 1);
    // The hidden layer loses its parent but keeps its place in the multiplexer, which still counts
    // two layers.
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(b->getParent(), multiplex);
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 2");

    // An index out of range or an emptied place is refused and changes nothing.
    multiplex->switchToAndReleaseMe(0);
    // The place of the released layer becomes null instead of being removed, so the other indices
    // do not shift. b is not touched after this.
    EXPECT_EQ(multiplex->getLayers()[1], nullptr);
    // Index 1 is the emptied place and 7 lies past the two places; a, shown by the previous
    // switch, must survive both calls.
    multiplex->switchTo(1);
    multiplex->switchTo(7);
    EXPECT_EQ(a->getParent(), multiplex);
    EXPECT_TRUE(logged("LayerMultiplex: no layer at 7"));
    forgetLines();
}

TEST_F(Layers, TheColourInterfaceOfARGBALayerIsTheNodesOwn)
{
    gx::__LayerRGBA layer;
    // Values are set through the interface and read through either name, which shows that both
    // reach the same state. The two cascade flags get opposite values, so a mix-up between them
    // would be noticed.
    gx::__RGBAProtocol& rgba = layer;
    rgba.setCascadeColorEnabled(true);
    rgba.setCascadeOpacityEnabled(false);
    EXPECT_TRUE(layer.isCascadeColorEnabled());
    EXPECT_FALSE(rgba.isCascadeOpacityEnabled());
    // This layer does not take the flag on: it still reads false after being set to true.
    rgba.setOpacityModifyRGB(true);
    EXPECT_FALSE(rgba.isOpacityModifyRGB());
}

}  // namespace
