// The play scene's steady frame allocates nothing: a new game's start area
// built from the build's own archive, the hero in it, the display shown and
// every system of the game's loop running, then whole frames of the
// director (the loop's steps, the animate pass, the drawing and the swap)
// counted once the area has settled, with the hero standing and walking.
// A heap allocation per frame is a stutter waiting for a fragmented heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "support/AllocationCounter.h"
#include "support/HandClock.h"
#include "world/World.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 240;
constexpr char kSeed[] = "BADGER";
// Frames of a sixtieth of a second.
constexpr int kSettleFrames = 360;
constexpr int kCountedFrames = 100;
// The settling frames drawn before the count.
constexpr int kDrawnSettleFrames = 60;
// A walk turns back after this many frames, well inside the area.
constexpr int kLeg = 24;

class SteadyPlayFrame : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        if (!testsupport::countingAllocations()) {
            GTEST_SKIP() << "only the sanitized build counts allocations";
        }
        start(kWidth, kHeight, kSeed, 0);  // the game's default graphics
        _hero = playInCurrentArea();
        ASSERT_NE(_hero, 0u);
        GameScene::pingHud(false);  // the display stays
        _area = World::getPos();
    }
    void TearDown() override
    {
        if (_hero != 0) {
            endPlayLoop();
        }
        ArchiveScene::TearDown();
    }

    // Frame n of the hero's pattern: standing, or walking east for a leg and
    // back west for the next.
    void frame(int n, bool walking) const
    {
        if (walking && n % kLeg == 0) {
            System::Ent hero(_hero);
            hero.input->clearDirection();
            hero.input->setButtonDown((n / kLeg) % 2 == 0 ? kCompassE : kCompassW, true);
        }
        testsupport::fakeNow += 1.0 / 60;
        gx::Director::getInstance()->mainLoop();
    }

    // Counts our program's allocations over the steady frames.
    void expectSteadyFramesAllocateNothing(bool walking)
    {
        // The loop settles on a hidden scene (a software renderer's drawing
        // is most of a frame's time, and what settles there is the game's
        // state); the last settling frames are drawn, so the drawing's own
        // stores have grown before the count.
        _scene->setVisible(false);
        for (int n = 0; n < kSettleFrames; ++n) {
            _scene->setVisible(n >= kSettleFrames - kDrawnSettleFrames);
            frame(n, walking);
        }
        const V3f before = System::Ent::getPosition(_hero).pos;
        float farthest = 0;
        const testsupport::ProgramAllocationCount count;
        for (int n = kSettleFrames; n < kSettleFrames + kCountedFrames; ++n) {
            frame(n, walking);
            farthest = std::max(farthest, std::fabs(System::Ent::getPosition(_hero).pos.x - before.x));
        }
        const size_t allocations = count.allocations();
        EXPECT_EQ(allocations, 0u) << "over " << kCountedFrames << " frames, the first by\n"
                                   << count.firstAllocation();
        std::printf("%zu allocations by the GL driver and the window system\n", count.libraryAllocations());
        EXPECT_EQ(World::getPos(), _area) << "the hero left the area";
        EXPECT_FALSE(Flux::isFluxing()) << "a transition began";
        EXPECT_TRUE(GameScene::isHudVisible());
        if (walking) {
            EXPECT_GT(farthest, 8.0f) << "the hero did not walk";
        } else {
            EXPECT_EQ(farthest, 0.0f) << "the hero did not stand";
        }
    }

    uint32_t _hero = 0;
    V3i _area;
};

TEST_F(SteadyPlayFrame, StandingStillAllocatesNothing)
{
    expectSteadyFramesAllocateNothing(false);
}

TEST_F(SteadyPlayFrame, WalkingBackAndForthAllocatesNothing)
{
    expectSteadyFramesAllocateNothing(true);
}

}  // namespace
