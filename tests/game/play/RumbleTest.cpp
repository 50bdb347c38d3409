// Rumble played on pads: the envelope on a constant or periodic force, the
// effect's life (upload, modify, remove), requests that find no pad, and the
// service's controllers' haptic pulses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/FakePads.h"
#include "game/GameFixture.h"
#include "play/Controllers.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Steam.h"
#include "steam/SteamStandIn.h"
#include "systems/InputSystem.h"

namespace {

using gametest::FeedbackCall;
using gametest::PlayerPad;

class PadRumble : public gametest::GameFixture {
protected:
    void TearDown() override
    {
        Input::clearRumbles();
        // One test leaves rumble switched off; without this line the requests of the next test
        // would be dropped.
        Input::enableControllerRumble(true);
        SteamStandIn::reset();
    }

    // Steps until the queue is empty (at most 40 s); the steps taken.
    static int playOut()
    {
        int steps = 0;
        // 2400 steps of 1/60 s are the 40 s: a rumble that never leaves the queue ends the loop
        // instead of hanging the run.
        while (!Input::getRumbles().empty() && steps < 2400) {
            Controllers::get().preTick(Tick::kStep);
            ++steps;
        }
        return steps;
    }
};

TEST_F(PadRumble, TheEnvelopeRisesHoldsAndFadesOnAConstantForce)
{
    PlayerPad pad;
    Input::rumbleController(0, 0.1f, 0.2f, 0.3f, 1.0f, 0.0f);
    ASSERT_EQ(Input::getRumbles().size(), 1u);
    // The length is the sum of the three parts in microseconds: 0.1 + 0.2 + 0.3 s.
    EXPECT_EQ(Input::getRumbles()[0].effect->replay_length, 600000u);
    const int steps = playOut();
    const std::vector<FeedbackCall>& calls = pad.feedback->calls;
    ASSERT_EQ(static_cast<int>(calls.size()), steps);
    // 0.6 s at 60 steps a second makes 36; rounding in the summed step times may shift the end by
    // one.
    EXPECT_NEAR(steps, 36, 1);
    EXPECT_EQ(calls[0].op, "upload");
    EXPECT_EQ(calls[0].type, OIS::Effect::Constant);
    // Full force is 10000. One step covers 1/60 s of the 0.1 s attack, so 10000 / 6 is cut to
    // 1666; three steps reach half.
    EXPECT_EQ(calls[0].level, 1666) << "a sixth of the attack";
    EXPECT_EQ(calls[2].level, 5000);
    for (int i = 1; i + 1 < steps; ++i) {
        EXPECT_EQ(calls[static_cast<size_t>(i)].op, "modify") << i;
    }
    for (int i = 5; i < 17; ++i) {
        EXPECT_EQ(calls[static_cast<size_t>(i)].level, 10000) << "step " << i + 1;
    }
    EXPECT_NEAR(calls[23].level, 6666, 2) << "0.4 s: two thirds of the fade left";
    // Index 29 is step 30, at 0.5 s: 0.1 s of the 0.3 s fade remains, a third.
    EXPECT_NEAR(calls[29].level, 3333, 2);
    EXPECT_EQ(calls.back().op, "remove");
    for (size_t i = 1; i < calls.size(); ++i) {
        if (i >= 18) {
            EXPECT_LE(calls[i].level, calls[i - 1].level) << i;
        }
    }
    EXPECT_FLOAT_EQ(pad.feedback->gain, 1.0f) << "full master gain";
}

TEST_F(PadRumble, APeriodicOnlyPadShakesWithItsEffect)
{
    struct Case {
        std::vector<OIS::Effect::EType> supported;
        int played;  // 0: never
    };
    // Triangle must win over Square although it is listed second, and a pad that has only Ramp
    // gets no call at all.
    const Case cases[] = {
        {{OIS::Effect::Sine}, OIS::Effect::Sine},
        {{OIS::Effect::Square, OIS::Effect::Triangle}, OIS::Effect::Triangle},
        {{OIS::Effect::Ramp}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        PlayerPad pad(c.supported);
        Input::rumbleController(0, 0.0f, 0.1f, 0.0f, 2.0f, 0.0f);
        playOut();
        if (c.played == 0) {
            EXPECT_TRUE(pad.feedback->calls.empty());
            continue;
        }
        ASSERT_FALSE(pad.feedback->calls.empty());
        const FeedbackCall& first = pad.feedback->calls.front();
        EXPECT_EQ(first.type, c.played);
        EXPECT_EQ(first.level, 10000) << "no attack, a strength of 2 plays as 1";
        EXPECT_EQ(first.period, 400000u);
    }
}

TEST_F(PadRumble, RequestsWithoutAPadOfThePlayerAreDropped)
{
    PlayerPad pad;
    Input::rumbleController(1, 0.1f, 0.1f, 0.1f, 1.0f, 0.0f);
    EXPECT_TRUE(Input::getRumbles().empty()) << "player 1 has no pad";

    Input::rumbleController(0, -1.0f, 45.0f, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(Input::getRumbles().size(), 1u);
    // The -1 becomes 0 and the 45 becomes 30, so the total is 0 + 30 + 0.
    EXPECT_FLOAT_EQ(Input::getRumbles()[0].duration, 30.0f) << "each part is clamped";
    Input::clearRumbles();

    Input::rumbleController(0, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f);
    Input::enableControllerRumble(false);
    Input::rumbleController(0, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(Input::getRumbles().size(), 1u) << "switched off: nothing new";
    EXPECT_EQ(playOut(), 30) << "what was queued plays out";
    EXPECT_EQ(pad.feedback->calls.back().op, "remove");
}

TEST_F(PadRumble, APadThatGoesLetsItsRumbleAgeOut)
{
    PlayerPad pad;
    Input::rumbleController(0, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f);
    Controllers::get().preTick(Tick::kStep);
    pad.pads.clear();
    Controllers::get().enableRefresh(true);
    Controllers::get().refresh();
    // One of the 30 steps has played and none runs after the refresh, so the reopening empties the
    // queue, not time.
    EXPECT_TRUE(Input::getRumbles().empty()) << "the devices were opened anew";
}

TEST_F(PadRumble, TheServicesControllersGetAlternatePulses)
{
    gametest::FakePads none;
    gametest::useFakePads(none);
    SteamStandIn::startService(480, 1, "Me");
    SteamStandIn::defineActionSet("InGameControls", {"A"});
    SteamStandIn::connectController(77);
    Kit::communityLogin();
    Controllers::get().preTick(Tick::kStep);
    ASSERT_EQ(Input::getControllerCount(), 1);

    // Six steps: an upload, four changes and the removal, whatever the
    // strength and jitter.
    Input::rumbleController(0, 0.1f, 0.0f, 0.0f, 0.3f, 0.9f);
    // The rumble takes six of these steps; the two extra ones show that no pulse follows its
    // removal.
    for (int i = 0; i < 8; ++i) {
        Controllers::get().preTick(Tick::kStep);
    }
    const std::vector<SteamStandIn::Pulse>& pulses = SteamStandIn::pulses();
    ASSERT_EQ(pulses.size(), 5u) << "one per step until the rumble ends";
    for (size_t i = 0; i < pulses.size(); ++i) {
        EXPECT_EQ(pulses[i].controller, 77u);
        EXPECT_EQ(pulses[i].pad, i % 2 == 0 ? 1 : 0) << "right first, then left";
        EXPECT_EQ(pulses[i].duration, 16666u);
    }
    EXPECT_TRUE(Input::getRumbles().empty());
    gametest::restoreDesktopPads();
}

}  // namespace
