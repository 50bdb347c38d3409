// The camera's effect stack, its moves, its shake and its forever drift,
// stepped by hand at fixed frame times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Kit_random.h"
#include "fx/Lens.h"
#include "renderer/GXMat4.h"
#include "scene/GXNode.h"
#include "support/Owned.h"

namespace {

// Steps the camera effect stack by hand and compares the resulting cameras with values worked out
// in each test. A test pushes effects made with new, Lens::animate(dt) lets them place the base
// cameras or add offsets, and the final cameras are the two combined. Effects, cameras, additive
// switches and the stage live in Lens itself, not in the fixture, so they are put back before and
// after each test. The stage supplies node lists and callbacks, and tests that count random draws
// also read the shared number sequence.
class LensStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lens::clearAll();
        Lens::resetCamera();
        Lens::setStage(Lens::Stage());
    }
    void TearDown() override
    {
        Lens::clearAll();
        Lens::resetCamera();
        Lens::enableOutsideAdditive(true);
        Lens::enableInsideAdditive(true);
        // A switch that a test left off only starts to ramp back when enabled. One second outlasts
        // the half-second ramp, so the next test starts with offsets at full weight.
        Lens::animate(1.0);
        Lens::setStage(Lens::Stage());
    }
};

// Writes the base cameras it is given, or adds fixed offsets, for as long
// as it lives.
class Steady : public Lens::Effect {
public:
    // The 1000 outlasts the time that any test here steps, so a Steady goes only when the stack is
    // cleared.
    Steady(const V3f& outsideOffset, const V3f& insideOffset) : Effect(1000), outside(outsideOffset), inside(insideOffset) {}
    // The base is replaced but the offsets are summed, so contributions that other effects made in
    // the same frame survive.
    bool animate(double dt, Lens::Cameras& base, Lens::Cameras& offsets) override
    {
        getAlpha(dt);
        if (placeBase) {
            base = Lens::Cameras(baseOutside, baseInside);
        }
        offsets.outside = offsets.outside + outside;
        offsets.inside = offsets.inside + inside;
        return true;
    }
    V3f outside;
    V3f inside;
    bool placeBase = false;
    V3f baseOutside{0, 0, 1};
    V3f baseInside{0, 0, 1};
};

// The translation a node's look-at transform gives, and its scale.
V3f shiftOf(const gx::Node& node)
{
    // The matrix is column-major, so elements 12 to 14 are the translation. The test nodes keep
    // their default position, so what is read here comes from the additional transform alone.
    const gx::Mat4& m = node.getNodeToParentTransform();
    return V3f(m.m[12], m.m[13], m.m[14]);
}

// A focus that stays put, half engaged.
Lens::Focus stillFocus()
{
    Lens::Focus f;
    f.center = gx::Vec2(100, 60);
    f.engagement = 0.5f;
    return f;
}

// Compares each component with a small tolerance, for values reached through float interpolation.
// Targets that must be hit exactly are compared with EXPECT_EQ instead.
void expectNear(const V3f& got, const V3f& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

TEST_F(LensStack, AShakeRampsUpAndDownWithinItsStrengthAndThenGoes)
{
    // The stack deletes an effect once it has finished, so tests push with new and keep no owner
    // of their own.
    Lens::pushEffect(new Lens::Shake(1.0, 5.0f));
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    // The largest offset of each tenth of the shake, over many frames.
    float largest[10] = {};
    for (int frame = 1; frame <= 1000; ++frame) {
        Lens::animate(0.001);
        const V3f& camera = Lens::getCameraPos();
        // The middle of the frame as a share of the one-second shake, so the bound favours neither
        // the frame's start nor its end.
        const float p = (frame - 0.5f) / 1000.0f;
        // The first and last fifths ramp: p = 0.1 gives 0.5, p = 0.5 gives 1 and p = 0.9 gives 0.5
        // again.
        const float ramp = p < 0.2f ? p / 0.2f : (p >= 0.8f ? 1.0f - (p - 0.8f) / 0.2f : 1.0f);
        // One frame moves the ramp by 0.001 / 0.2 = 0.005 and so the bound by 0.025. The slack of
        // 0.03 covers that step.
        ASSERT_LE(std::fabs(camera.x), 5.0f * ramp + 0.03f) << frame;
        ASSERT_LE(std::fabs(camera.y), 5.0f * ramp + 0.03f) << frame;
        EXPECT_FLOAT_EQ(camera.z, 1.0f);
        // Frames 1 to 100 fall in band 0 and frames 901 to 1000 in band 9.
        float& band = largest[std::min(frame - 1, 999) / 100];
        band = std::max(band, std::fabs(camera.x));
    }
    // The ramp is at most one half in the first tenth, which allows 2.5 plus the slack.
    EXPECT_LT(largest[0], 2.6f) << "starts gently";
    EXPECT_GT(largest[5], 4.0f) << "full strength in the middle";
    EXPECT_LT(largest[9], 2.6f) << "ends gently";
    EXPECT_TRUE(Lens::getEffects().empty()) << "finished and deleted";
    EXPECT_EQ(Lens::getBaseCameraPos(), V3f(0, 0, 1)) << "a shake only adds offsets";
    // Offsets are gathered afresh each frame, so one frame with an empty stack puts the camera
    // back on its base.
    Lens::animate(0.016);
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1));
}

TEST_F(LensStack, EffectsWithoutTimeFinishOnTheirFirstFrame)
{
    Lens::pushEffect(new Lens::Shake(0.0, 5.0f));
    Lens::pushEffect(new Lens::Shake(-1.0, 5.0f));
    // A negative duration is stored as 365 days in seconds, yet the effect still ends on the first
    // frame below. The remaining time alone therefore does not tell when an effect ends.
    EXPECT_DOUBLE_EQ(Lens::getEffects()[1]->remaining, 31536000.0) << "a year";
    Lens::animate(0.016);
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1));
}

TEST_F(LensStack, AnAdditiveSwitchRampsTheOffsetsOverHalfASecond)
{
    // The two cameras get different offsets, so a switch that reached the wrong camera would show.
    Lens::pushEffect(new Steady(V3f(8, 4, 0), V3f(6, 0, 0)));
    Lens::animate(0.01);
    EXPECT_EQ(Lens::getCameraPos(), V3f(8, 4, 1));
    Lens::enableOutsideAdditive(false);
    // Weight 1 - 2t' at t' after the switch; the inside camera keeps its
    // offsets all along.
    for (const double since : {0.1, 0.25, 0.4}) {
        // The steps add up to the time since the switch: 0.1, then 0.25, then 0.4.
        Lens::animate(since == 0.1 ? 0.1 : 0.15);
        // The weights are 0.8, 0.5 and 0.2, so x goes through 6.4, 4 and 1.6.
        const float weight = static_cast<float>(1.0 - 2.0 * since);
        EXPECT_NEAR(Lens::getCameraPos().x, 8 * weight, 1e-4) << since;
        EXPECT_NEAR(Lens::getCameraPos().y, 4 * weight, 1e-4) << since;
        EXPECT_FLOAT_EQ(Lens::getInsideCameraPos().x, 6.0f) << since;
    }
    // This makes 0.6 seconds since the switch, past the end of the ramp, where the weight must
    // stay at 0 and not turn negative.
    Lens::animate(0.2);
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1)) << "off once the ramp is over";
    Lens::enableOutsideAdditive(true);
    // An eighth of a second into the half-second ramp gives the weight 2 * 0.125 = 0.25, so x is
    // 2.
    Lens::animate(0.125);
    EXPECT_NEAR(Lens::getCameraPos().x, 8 * 0.25f, 1e-4) << "and back in the same way";
}

TEST_F(LensStack, OnlyA240LineWindowRoundsOffsetsAndGoesWithoutForeverEffects)
{
    for (const bool small : {true, false}) {
        Lens::Stage stage;
        // The unary plus turns each captureless lambda into a plain function pointer, which gives
        // both arms of the choice one type.
        stage.wholePixels = small ? +[] { return true; } : +[] { return false; };
        Lens::setStage(stage);
        Lens::clearAll();
        Lens::pushEffect(new Steady(V3f(2.4f, -1.5f, 0.25f), V3f(0.6f, 0.2f, 0)));
        Lens::animate(0.01);
        // Only x and y are rounded, and -1.5 goes to -2. The third value is the zoom and keeps its
        // fraction: 1 + 0.25.
        EXPECT_EQ(Lens::getCameraPos(), small ? V3f(2, -2, 1.25f) : V3f(2.4f, -1.5f, 1.25f)) << small;
        EXPECT_EQ(Lens::getInsideCameraPos(), small ? V3f(1, 0, 1) : V3f(0.6f, 0.2f, 1)) << small;
        Lens::clearAll();
        Lens::addForeverEffects();
        EXPECT_EQ(Lens::getEffects().size(), small ? 0u : 2u) << small;
    }
    // The loop ends with the large window, so its two forever effects are still on the stack here.
    // Swapping the loop's values would leave it empty.
    ASSERT_EQ(Lens::getEffects().size(), 2u);
    EXPECT_NE(dynamic_cast<Lens::Wander*>(Lens::getEffects()[0]), nullptr);
    EXPECT_NE(dynamic_cast<Lens::Follow*>(Lens::getEffects()[1]), nullptr);
}

TEST_F(LensStack, TransformsAreRebuiltOnlyWhenACameraValueChanges)
{
    auto cameraNode = testsupport::retained(gx::Node::create());
    auto layerNode = testsupport::retained(gx::Node::create());
    gx::Node& camera = *cameraNode.get();
    gx::Node& layer = *layerNode.get();
    std::vector<gx::Node*> cameras{&camera};
    std::vector<gx::Node*> layers{&layer};
    Lens::Stage stage;
    stage.cameras = &cameras;
    stage.layers = &layers;
    Lens::setStage(stage);
    auto* steady = new Steady(V3f(0, 0, 0), V3f(0, 0, 0));
    steady->placeBase = true;
    steady->baseOutside = V3f(3, 5, 1);
    steady->baseInside = V3f(-10, 4, 1);
    Lens::pushEffect(steady);
    Lens::animate(0.016);
    // The nodes move opposite to the camera: the inside camera at (-10, 4) shifts the layers by
    // (10, -4).
    EXPECT_EQ(shiftOf(layer), V3f(10, -4, -1.1920929e-7f)) << "the inside camera looks down on the layers";
    EXPECT_EQ(shiftOf(camera), V3f(-3, -5, -1.1920929e-7f));
    EXPECT_FLOAT_EQ(camera.getScale(), 1.0f);

    // Nothing moved: the nodes keep whatever transform they have.
    const gx::Mat4 identity = gx::Mat4::IDENTITY;
    // The identity serves as a marker. A rebuild would overwrite it with the camera's shift, so a
    // shift still at zero after the frames below proves that none took place.
    layer.setAdditionalTransform(&identity);
    camera.setAdditionalTransform(&identity);
    for (int frame = 0; frame < 3; ++frame) {
        Lens::animate(0.016);
    }
    EXPECT_EQ(shiftOf(layer), V3f(0, 0, 0));
    EXPECT_EQ(shiftOf(camera), V3f(0, 0, 0));

    // Zoom: below 1 scales the camera nodes up about the centre, above 1
    // lifts the eye, at or below 0 keeps scale 1.
    const struct {
        float zoom;
        float scale;
    } zooms[] = {{0.5f, 2.0f}, {0.25f, 4.0f}, {2.0f, 1.0f}, {0.0f, 1.0f}, {-0.5f, 1.0f}, {1.0f, 1.0f}};
    // Below 1 the scale is 1 / zoom, so 0.5 gives 2 and 0.25 gives 4. Each row changes the zoom of
    // the row before, so each forces a rebuild, and the last row leaves the camera moved at zoom 1
    // for the check after the loop.
    for (const auto& z : zooms) {
        steady->baseOutside = V3f(4, 8, z.zoom);
        Lens::animate(0.016);
        EXPECT_FLOAT_EQ(camera.getScale(), z.scale) << z.zoom;
        EXPECT_FLOAT_EQ(shiftOf(camera).x, -4.0f) << "the picture moves by the pixels at any zoom: " << z.zoom;
        // The layers still carried the identity marker before the first row. That their shift is
        // back shows that a change of the outside camera alone rebuilds the layers' transform too.
        EXPECT_EQ(shiftOf(layer), V3f(10, -4, -1.1920929e-7f)) << "the layers stay where they were";
    }
    EXPECT_TRUE(Lens::isCameraZoomed()) << "moved at zoom 1 counts too";
    // Zoomed means anything other than the resting camera, so both the position and the zoom have
    // to go back.
    steady->baseOutside = V3f(0, 0, 1);
    Lens::animate(0.016);
    EXPECT_FALSE(Lens::isCameraZoomed());
}

TEST_F(LensStack, ClearingKeepsTheOtherKindAndPutsTheBaseBack)
{
    Lens::addForeverEffects();
    Lens::pushEffect(new Lens::Shake(2.0, 1.0f));
    Lens::pushEffect(new Lens::Past(1.0));
    EXPECT_TRUE(Lens::isBlockingDialogue());
    Lens::animate(0.016);
    EXPECT_FALSE(Lens::isBlockingDialogue()) << "without a render texture a flashback ends on its first frame";
    // The two forever effects and the two-second shake are left.
    EXPECT_EQ(Lens::getEffects().size(), 3u);
    // A second flashback gives the clearing below two temporary effects to remove, the shake and
    // this one.
    Lens::pushEffect(new Lens::Past(1.0));
    EXPECT_TRUE(Lens::isBlockingDialogue());

    Lens::clearTemporaryEffects();
    ASSERT_EQ(Lens::getEffects().size(), 2u);
    EXPECT_TRUE(Lens::getEffects()[0]->isForever());
    Lens::clearForeverEffects();
    EXPECT_TRUE(Lens::getEffects().empty());

    auto* steady = new Steady(V3f(0, 0, 0), V3f(0, 0, 0));
    steady->placeBase = true;
    steady->baseOutside = V3f(5, 5, 2);
    Lens::pushEffect(steady);
    Lens::animate(0.016);
    EXPECT_TRUE(Lens::isCameraZoomed());
    // No forever effect is on the stack at this point, so this call shows that the base is reset
    // regardless of what is removed.
    Lens::clearForeverEffects();
    EXPECT_EQ(Lens::getEffects().size(), 1u) << "a timed effect is not forever";
    EXPECT_EQ(Lens::getBaseCameraPos(), V3f(0, 0, 1)) << "the base goes back even when nothing was removed";
    // Only animate recomputes the final cameras, so until the next frame they keep the steady
    // effect's last values.
    EXPECT_EQ(Lens::getCameraPos(), V3f(5, 5, 2)) << "the final cameras follow on the next frame";
}

// The drift and the lean alone, with the focus still: a frame in which no
// time passes moves no camera, so no transform is rebuilt; one that lets
// the drift move rebuilds them.
TEST_F(LensStack, TheForeverEffectsRebuildNoTransformWhileNothingMoves)
{
    auto cameraNode = testsupport::retained(gx::Node::create());
    auto layerNode = testsupport::retained(gx::Node::create());
    std::vector<gx::Node*> cameras{cameraNode.get()};
    std::vector<gx::Node*> layers{layerNode.get()};
    Lens::Stage stage;
    stage.cameras = &cameras;
    stage.layers = &layers;
    stage.focus = &stillFocus;
    Lens::setStage(stage);
    seedDrands(3);  // a drift that moves: numbers, not zeros
    Lens::addForeverEffects();
    ASSERT_EQ(Lens::getEffects().size(), 2u);
    // Gets the drift going first, so that the camera has a position of its own to hold.
    for (int frame = 0; frame < 10; ++frame) {
        Lens::animate(0.016);
    }
    const V3f before = Lens::getCameraPos();
    const gx::Mat4 identity = gx::Mat4::IDENTITY;
    cameraNode->setAdditionalTransform(&identity);
    layerNode->setAdditionalTransform(&identity);
    for (int frame = 0; frame < 30; ++frame) {
        // Frames still run the effects, but no time passes, so a transform rebuilt merely because
        // a frame ran would wipe the identity markers.
        Lens::animate(0.0);
    }
    EXPECT_EQ(Lens::getCameraPos(), before);
    EXPECT_EQ(shiftOf(*cameraNode.get()), V3f(0, 0, 0)) << "the cameras' transform was rebuilt";
    EXPECT_EQ(shiftOf(*layerNode.get()), V3f(0, 0, 0)) << "the layers' transform was rebuilt";

    Lens::animate(0.016);
    EXPECT_NE(Lens::getCameraPos(), before) << "the drift moves on with time";
    EXPECT_NE(shiftOf(*cameraNode.get()), V3f(0, 0, 0));
    // TearDown steps one more frame before it sets an empty stage, so the lists must be detached
    // while they still exist.
    Lens::setStage(Lens::Stage());  // the nodes' lists end with this test
}

TEST_F(LensStack, ForeverEffectsDrawTwiceAFrameAndLeanAwayFromTheFocus)
{
    Lens::Stage stage;
    stage.focus = +[] {
        Lens::Focus f;
        f.center = gx::Vec2(0, 0);  // the bottom left corner
        return f;
    };
    Lens::setStage(stage);
    // Follow is pushed alone, so the one draw counted below can only be its own.
    Lens::pushEffect(new Lens::Follow(16.0f));
    const unsigned before = getDrandIndex();
    Lens::animate(0.016);
    EXPECT_EQ(getDrandIndex(), before + 1) << "the follow's idle timer draws once a frame";
    // A focus at the corner leans the camera by the full strength sideways
    // and by 0.707 of it down; the zoom eases out a little.
    EXPECT_FLOAT_EQ(Lens::getCameraPos().x, -16.0f);
    // 16 * 0.707 is about 11.31, so the lean downwards is weaker than the one sideways.
    EXPECT_NEAR(Lens::getCameraPos().y, -16.0f * 0.707f, 1e-4);
    EXPECT_NEAR(Lens::getCameraPos().z, 1.0f - 0.0618f, 1e-6);

    Lens::clearAll();
    // Radius 2 and speed 0.75. The 600 frames make 30 seconds, or 22.5 units of path, enough to
    // meet the edge again and again.
    Lens::pushEffect(new Lens::Wander(2.0f, 0.75f));
    for (int frame = 0; frame < 600; ++frame) {
        Lens::animate(0.05);
        // The drift turns only after it has reached the edge, so it may overshoot by one frame's
        // travel, 0.75 * 0.05 = 0.0375.
        ASSERT_LE(std::fabs(Lens::getCameraPos().x), 2.0f + 0.75f * 0.05f + 1e-4f) << frame;
        ASSERT_LE(std::fabs(Lens::getCameraPos().y), 2.0f + 0.75f * 0.05f + 1e-4f) << frame;
    }
}


TEST_F(LensStack, AZoomEndsExactlyOnItsTargetAndAnEaseTwoZoomOnlyLeansTowardsIt)
{
    const V3f from(0, 0, 1);
    const V3f to(30, -12, 2.5f);
    for (const int ease : {0, 1, 2}) {
        // The zoom before left the base on its target, so both the stack and the cameras start
        // over for each ease.
        Lens::clearAll();
        Lens::resetCamera();
        Lens::pushEffect(new Lens::Zoom(1.0, from, to, ease));
        // The largest share of the way the camera went before the end.
        float furthest = 0;
        float last = 0;
        // Stops at 0.99 of the one second, so the zoom has to be on the stack throughout.
        for (int frame = 1; frame < 100; ++frame) {
            Lens::animate(0.01);
            // The share of the way along x: 0 at the start, 1 at the target, so x = 15 gives 0.5.
            const float share = (Lens::getBaseCameraPos().x - from.x) / (to.x - from.x);
            furthest = std::max(furthest, share);
            last = share;
            ASSERT_EQ(Lens::getEffects().size(), 1u) << ease << " " << frame;
        }
        if (ease == 2) {
            EXPECT_NEAR(furthest, 0.357f, 0.01f) << "an ease-2 zoom goes about a third of the way";
            EXPECT_LT(last, 0.05f) << "and comes back close to where it began";
        } else {
            EXPECT_GT(last, 0.97f) << ease;
        }
        // Carries the time to 1.01, past the end. The last frame writes the target itself, so an
        // ease-2 zoom jumps there from under 5 % of the way.
        Lens::animate(0.02);
        EXPECT_TRUE(Lens::getEffects().empty()) << ease;
        EXPECT_EQ(Lens::getBaseCameraPos(), to) << "exactly the target: " << ease;
        EXPECT_EQ(Lens::getCameraPos(), to) << ease;
    }
}

TEST_F(LensStack, ASlideShowsWholePixelsAndEndsOnAFractionalTarget)
{
    const V3f to(-37.25f, 18.6f, 1.5f);
    Lens::pushEffect(new Lens::Slide(0.5, V3f(0, 0, 1), to, 0));
    // The 49 frames stop at 0.49 of the 0.5 seconds, so the slide is still running at the checks
    // after the loop.
    for (int frame = 1; frame < 50; ++frame) {
        Lens::animate(0.01);
        const V3f& inside = Lens::getBaseInsideCameraPos();
        ASSERT_EQ(static_cast<float>(inside.x), std::round(static_cast<float>(inside.x))) << frame;
        ASSERT_EQ(static_cast<float>(inside.y), std::round(static_cast<float>(inside.y))) << frame;
        ASSERT_NEAR(inside.z, 1.0f + 0.5f * frame / 50.0f, 1e-4) << "the third value keeps its fractions";
        EXPECT_EQ(Lens::getBaseCameraPos(), V3f(0, 0, 1)) << "a slide moves the inside camera only";
    }
    // The last frame before the end: 98 % of the way, rounded.
    EXPECT_FLOAT_EQ(Lens::getBaseInsideCameraPos().x, -37.0f);
    // The exact values are -37.25 * 0.98 = -36.505 and 18.6 * 0.98 = 18.228, which round to -37
    // and 18.
    EXPECT_FLOAT_EQ(Lens::getBaseInsideCameraPos().y, 18.0f);
    // The final frame writes the target unrounded, so fractions such as -37.25 appear only once
    // the slide has ended.
    Lens::animate(0.02);
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_EQ(Lens::getBaseInsideCameraPos(), to);
    EXPECT_EQ(Lens::getInsideCameraPos(), to);
}

TEST_F(LensStack, ANudgeAddsOnlyWhileItRunsAndTheHudSlidesToItsEnd)
{
    // Static because the callback is a plain function pointer and cannot capture a local. It
    // outlives the test, hence the clear.
    static std::vector<float> heights;
    heights.clear();
    Lens::Stage stage;
    stage.hudY = +[](float y) { heights.push_back(y); };
    Lens::setStage(stage);
    Lens::pushEffect(new Lens::NudgeOutside(0.4, V3f(0, 0, 0), V3f(8, -4, 0.5f), 0));
    Lens::pushEffect(new Lens::HudY(0.4, 0.0, 1.0, 0));
    // 0.1 of 0.4 seconds is a quarter: (8, -4, 0.5) gives (2, -1, 0.125), added to the base (0, 0,
    // 1).
    Lens::animate(0.1);
    expectNear(Lens::getCameraPos(), V3f(2, -1, 1.125f), "a quarter of the way, as offsets");
    EXPECT_EQ(Lens::getBaseCameraPos(), V3f(0, 0, 1)) << "the base stays";
    Lens::animate(0.2);
    expectNear(Lens::getCameraPos(), V3f(6, -3, 1.375f), "three quarters");
    Lens::animate(0.2);
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1)) << "a finished nudge adds nothing";
    // One call for each of the three frames, the finishing one included.
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_FLOAT_EQ(heights[0], 0.25f);
    EXPECT_FLOAT_EQ(heights[1], 0.75f);
    EXPECT_FLOAT_EQ(heights[2], 1.0f) << "the last frame puts the display at its end";
}

TEST_F(LensStack, TimedMovesWithoutTimeJumpToTheirTargetsOnTheFirstFrame)
{
    for (const double duration : {0.0, -1.0}) {
        Lens::clearAll();
        Lens::resetCamera();
        Lens::pushEffect(new Lens::Zoom(duration, V3f(0, 0, 1), V3f(5, 6, 2), 0));
        Lens::pushEffect(new Lens::Slide(duration, V3f(0, 0, 1), V3f(1.5f, 2, 1), 0));
        Lens::pushEffect(new Lens::NudgeOutside(duration, V3f(0, 0, 0), V3f(9, 9, 0), 0));
        Lens::pushEffect(new Lens::HudY(duration, 0.0, 1.0, 0));
        Lens::animate(0.016);
        EXPECT_TRUE(Lens::getEffects().empty()) << duration;
        // The zoom still writes its target before it goes, while the nudge that finishes in the
        // same frame leaves nothing of its (9, 9) behind.
        EXPECT_EQ(Lens::getCameraPos(), V3f(5, 6, 2)) << duration;
        EXPECT_EQ(Lens::getInsideCameraPos(), V3f(1.5f, 2, 1)) << duration;
    }
}

TEST_F(LensStack, TheForeverEffectsDrawTwoNumbersAFrameAndTwoMoreAtEveryTurn)
{
    Lens::Stage stage;
    stage.focus = &stillFocus;
    Lens::setStage(stage);
    seedDrands(3);  // a sequence of numbers, not of zeros
    Lens::addForeverEffects();
    ASSERT_EQ(Lens::getEffects().size(), 2u);
    // Holds a view of the live effect, so each pass of the loop reads the velocity and offset that
    // the frame before left.
    const auto* wander = dynamic_cast<const Lens::Wander*>(Lens::getEffects()[0]);
    ASSERT_NE(wander, nullptr);
    int turns = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // Wander turns on its first frame and whenever it reached its edge.
        const bool turning = (wander->velocity.x == 0 && wander->velocity.y == 0) ||
                               std::fabs(wander->offset.x) >= wander->radius ||
                               std::fabs(wander->offset.y) >= wander->radius;
        // Taken, like turning, before the step, since animate changes both. With 1022 before and
        // four draws the index wraps to 2, and (2 + 1024 - 1022) % 1024 is 4.
        const unsigned before = getDrandIndex();
        Lens::animate(1.0 / 60.0);
        // The sequence has 1024 numbers, its index wraps.
        ASSERT_EQ((getDrandIndex() + 1024 - before) % 1024, turning ? 4u : 2u) << frame;
        turns += turning ? 1 : 0;
    }
    EXPECT_GT(turns, 2) << "the drift reached its edge and turned several times";
    // A turn changes the direction but not the speed, so the velocity still has the length 0.75
    // after all the turns.
    const float speed = std::hypot(static_cast<float>(wander->velocity.x), static_cast<float>(wander->velocity.y));
    EXPECT_NEAR(speed, 0.75f, 1e-4);
}

}  // namespace
