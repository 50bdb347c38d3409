// The camera's effect stack and its shake, stepped by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Kit_random.h"
#include "fx/Lens.h"

namespace {

class LensStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lens::clearAll();
        Lens::resetCamera();
    }
    void TearDown() override
    {
        Lens::clearAll();
        Lens::resetCamera();
    }
};

TEST_F(LensStack, AShakeRampsUpAndDownWithinItsStrengthAndThenGoes)
{
    Lens::pushEffect(new Lens::Shake(1.0, 5.0f));
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    // The largest offset of each tenth of the shake, over many frames.
    float largest[10] = {};
    for (int frame = 1; frame <= 1000; ++frame) {
        Lens::animate(0.001);
        const V3f& camera = Lens::getCameraPos();
        const float p = (frame - 0.5f) / 1000.0f;
        const float ramp = p < 0.2f ? p / 0.2f : (p >= 0.8f ? 1.0f - (p - 0.8f) / 0.2f : 1.0f);
        ASSERT_LE(std::fabs(camera.x), 5.0f * ramp + 0.03f) << frame;
        ASSERT_LE(std::fabs(camera.y), 5.0f * ramp + 0.03f) << frame;
        EXPECT_FLOAT_EQ(camera.z, 1.0f);
        float& band = largest[std::min(frame - 1, 999) / 100];
        band = std::max(band, std::fabs(camera.x));
    }
    EXPECT_LT(largest[0], 2.6f) << "starts gently";
    EXPECT_GT(largest[5], 4.0f) << "full strength in the middle";
    EXPECT_LT(largest[9], 2.6f) << "ends gently";
    EXPECT_TRUE(Lens::getEffects().empty()) << "finished and deleted";
    EXPECT_EQ(Lens::getBaseCameraPos(), V3f(0, 0, 1)) << "a shake only adds offsets";
    Lens::animate(0.016);
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1));
}

TEST_F(LensStack, EffectsWithoutTimeFinishOnTheirFirstFrame)
{
    Lens::pushEffect(new Lens::Shake(0.0, 5.0f));
    Lens::pushEffect(new Lens::Shake(-1.0, 5.0f));
    EXPECT_DOUBLE_EQ(Lens::getEffects()[1]->remaining, 31536000.0) << "a year";
    Lens::animate(0.016);
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1));
}

}  // namespace
