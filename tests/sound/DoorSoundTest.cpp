// The doors' sound as the run opens: once, when they have parted a quarter
// of the way, however the frames fall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundFixture.h"
#include "base/Constants.h"
#include "base/Kit.h"
#include "base/ValTree.h"
#include "flow/Flux_phases.h"
#include "fmod/FmodStandIn.h"
#include "look/Profile.h"
#include "world/World.h"

namespace {

using soundtest::callsStartingWith;
using soundtest::inGame;
namespace StandIn = FMOD::StandIn;

TEST(DoorSound, TheOpeningPlaysItOnceWhereverItsFramesFall)
{
    struct Case {
        const char* label;
        std::vector<double> alphas;  // the phase's progress at each frame
        int soundsAfterEach[4];
    } cases[] = {
        {"small frames", {0.2, 0.25, 0.26, 0.9}, {0, 0, 1, 1}},
        {"one frame jumps past the quarter", {0.05, 0.9, 1.0, 1.0}, {0, 1, 1, 1}},
        {"the first frame is already open", {1.0, 1.0, 1.0, 1.0}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        inGame([&c] {
            Kit::startSoundEngine();
            ValTree common;
            common.parseData("sounds\n\topen  Step.wav\n");
            Profile::get(kCommon, common);
            World::clearWorld();
            StandIn::clearCalls();
            StandIn::recordCalls(true);

            PhaseOpen open;
            for (size_t i = 0; i < c.alphas.size(); ++i) {
                // Frames far enough apart that the window which merges
                // repeats of one sound would not hide a second play.
                soundtest::advanceWallClock(0.2);
                open.animate(c.alphas[i]);
                EXPECT_EQ(static_cast<int>(callsStartingWith("System::playSound Step.ogg").size()),
                          c.soundsAfterEach[i])
                    << c.label << ", frame " << i;
            }
        });
    }
}

}  // namespace
