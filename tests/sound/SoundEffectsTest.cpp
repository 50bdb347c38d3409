// Effects, fades, positional sounds, reverb, music and the debug text,
// against our sound layer with its call log and its hand-stepped clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "entity/Entity.h"
#include "base/Kit.h"
#include "SoundFixture.h"
#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "base/Words.h"
#include "fmod/FmodLowLevel.h"
#include "fmod/FmodStandIn.h"
#include "fx/Anims.h"
#include "play/Game_testing.h"
#include "renderer/GXVec2.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXNode.h"
#include "support/AllocationCounter.h"

namespace {

using soundtest::advanceSoundClock;
using soundtest::advanceWallClock;
using soundtest::callsStartingWith;
using soundtest::inGame;
using soundtest::linesWith;
namespace StandIn = FMOD::StandIn;

using Lines = std::vector<std::string>;

// Fixes the last two arguments, so that a test varies just the name, the looping and the volume.
// The answer is the new sound's id, or -1 when nothing was started.
int play(const char* name, bool loop = false, float volume = 1.0f)
{
    return Kit::playSound(name, loop, volume, 0.0f, false);
}

// The names of the playing channels, in the order they started.
Lines playing()
{
    Lines names;
    for (const StandIn::ChannelState& channel : StandIn::channels()) {
        names.push_back(channel.sound);
    }
    return names;
}

// Kit's own account of its sounds and fades, caught as one string. It complements playing(), which
// asks the layer underneath.
std::string described()
{
    std::ostringstream out;
    Kit::logSound(out);
    return out.str();
}

// The two limits are counted apart: 64 one-shots fill theirs without costing a loop its place, and
// the silent loop takes one of the sixteen. A refused play answers -1 and uses up no id.
TEST(SoundEffects, SixtyFourOneShotsAndSixteenLoopsAtMost)
{
    inGame([] {
        Kit::startSoundEngine();  // the silent loop is id 0 and one of the loops
        for (int i = 1; i <= 64; ++i) {
            // Two clocks are at work. The wall clock feeds the duplicate check, the sound clock
            // moves the channels on. Stepping just the wall clock lets the same half-second sound
            // start 64 times with none of them ending.
            advanceWallClock(0.2);  // out of the duplicate window; the sounds play on
            ASSERT_EQ(play("Step.wav"), i);
        }
        // Without this step the next -1 could come from the duplicate check instead of the limit.
        advanceWallClock(0.2);
        EXPECT_EQ(play("Step.wav"), -1);
        // Stereo.wav plays in the loops' channel group, yet it is refused here because it counts
        // as a one-shot.
        EXPECT_EQ(play("Stereo.wav"), -1);
        // Fifteen more loops join the silent one and take ids 65 to 79. That the first is 65 shows
        // that the two refusals above used no id.
        for (int i = 65; i < 65 + 15; ++i) {
            EXPECT_EQ(play("Wind.wav", true), i);
        }
        EXPECT_EQ(play("Wind.wav", true), -1);
        // The first 21 characters are the two count lines: 12 for "64 oneshots" with its line
        // break and 9 for "16 loops" with its own.
        EXPECT_EQ(described().substr(0, 21), "64 oneshots\n16 loops\n");

        // Once they have played out, one-shots may start again; loops still may not.
        advanceSoundClock(0.6);
        // Step.wav lasts 0.5 s, so 0.6 s on the sound clock ends the 64 channels. The id is 80
        // because the loops ended at 79 and the refused seventeenth loop took none.
        EXPECT_EQ(play("Step.wav"), 80);
        EXPECT_EQ(play("Wind.wav", true), -1);
    });
}

// Each case starts Step once, waits for its gap and asks again under the other extension. The rows
// place the default window between 0.1 s and 0.16 s.
TEST(SoundEffects, TheSameOneShotWithinTheWindowPlaysOnce)
{
    struct Case {
        const char* name;
        double window;  // -1: the default
        double gap;
        bool plays;
    };
    // The rows run in order on one engine. The last one repeats the first after a window of 0.07 s
    // was in force, which shows that -1 brings the default back.
    const Case cases[] = {
        {"default window, 0.1 s later", -1, 0.1, false},
        {"default window, 0.16 s later", -1, 0.16, true},
        {"0.07 s window, 0.1 s later", 0.07, 0.1, true},
        {"0.07 s window, 0.05 s later", 0.07, 0.05, false},
        {"default again, 0.1 s later", -1, 0.1, false},
    };
    const std::string log = inGame([&] {
        Kit::startSoundEngine();
        Kit::setSoundVerbosity(1);
        for (const Case& c : cases) {
            // Keeps the cases apart: a full second is longer than the windows used here, so the
            // first play of a case is not refused because of the case before.
            advanceWallClock(1.0);
            Kit::setSoundDuplicateDuration(c.window);
            EXPECT_GE(play("Step.wav"), 0) << c.name;
            advanceWallClock(c.gap);
            // Step.wav and Step.ogg are one file.
            EXPECT_EQ(play("Step.ogg") >= 0, c.plays) << c.name;
        }
        // Loops are never refused as duplicates.
        EXPECT_GE(play("Wind.wav", true), 0);
        EXPECT_GE(play("Wind.wav", true), 0);
    });
    // Three of the five rows are refused: the first, the fourth and the fifth. The line carries
    // the name as asked for, hence Step.ogg, and the two loops add no such line.
    EXPECT_EQ(linesWith(log, "already playing"),
              Lines(3, "FMOD: already playing sound Step.ogg"));
}

// Ids come from one counter that goes on through failed plays, stops and an engine restart. A
// caller that still holds an old id therefore cannot hit a newer sound with it.
TEST(SoundEffects, IdsCountOnAndAreNeverReused)
{
    const std::string log = inGame([] {
        Kit::setSoundVerbosity(1);
        Kit::startSoundEngine();
        EXPECT_EQ(play("Step.wav"), 1);
        EXPECT_EQ(play("Noise.wav"), -1);  // not a sound: no id used
        EXPECT_EQ(play("Missing.wav"), -1);
        EXPECT_EQ(play("Stereo.wav"), 2);
        Kit::stopSound(1);
        // The restart starts the silent loop anew as id 3, so the next effect below gets 4 and not
        // 1.
        Kit::endSoundEngine();
        Kit::startSoundEngine();
        advanceWallClock(1.0);  // the duplicate window outlives a restart
        EXPECT_EQ(play("Step.wav"), 4);
    });
    // The log keeps the names as the callers gave them, here .wav, while the channels are named
    // after the .ogg files. Ids 0 and 3 are the silent loops of the two engine starts.
    EXPECT_EQ(linesWith(log, "playing sound"),
              Lines({"FMOD: playing sound 0, SilenceStereo.wav", "FMOD: playing sound 1, Step.wav",
                     "FMOD: playing sound 2, Stereo.wav", "FMOD: playing sound 3, SilenceStereo.wav",
                     "FMOD: playing sound 4, Step.wav"}));
    // Matches just the beginning, since a channel number follows that this test does not fix.
    EXPECT_EQ(linesWith(log, "stopping sound 1 (channel ").size(), 1u) << log;
}

// Effect ids step over the event range, so stopping or fading an effect id
// never reaches an event, nor the other way round.
TEST(SoundEffects, EffectAndEventIdsNeverMeet)
{
    inGame([] {
        Kit::startSoundEngine();
        // Uses up ids 1 to 8998. Each loop is stopped at once, so there are never more than two
        // loops and the limit of sixteen plays no part.
        for (int i = 1; i < 8999; ++i) {
            ASSERT_EQ(play("Wind.wav", true), i);
            Kit::stopSound(i);
        }
        // The event takes 9000 from its own range and leaves the effect counter alone, which still
        // stands at 8999.
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), 9000);
        const int wind = play("Wind.wav", true);
        const int step = play("Step.wav");
        EXPECT_EQ(wind, 8999);
        // After 8999 the counter jumps over 9000 to 9999, the range kept for events, and goes on
        // at 10000.
        EXPECT_EQ(step, 10000);

        // An id in the event range goes to the event: the bank falls out of use while the three
        // effect channels play on.
        Kit::stopSound(9000);
        EXPECT_FALSE(Kit::isBankInUse("Master.bank"));
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg", "Wind.ogg", "Step.ogg"}));
        Kit::startSoundEvent("event:/Music/Boss");
        // The other direction: a fade-out of no duration stops the effect with id 10000 at once,
        // and the restarted event keeps its bank in use.
        Kit::fadeSound(step, kFadeOut, 0.0, 0);
        EXPECT_TRUE(Kit::isBankInUse("Master.bank"));
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg", "Wind.ogg"}));
    });
}

// The channel group depends on looping and on the number of channels in the file: a mono one-shot
// goes to the Once Group, while loops and stereo files go to the Loop Group.
TEST(SoundEffects, GroupsFollowLoopingAndChannels)
{
    inGame([] {
        Kit::startSoundEngine();
        play("Stereo.wav");
        play("Step.wav", false, 0.5f);
        play("Wind.wav", true, 0.8f);
        struct Expected {
            const char* sound;
            const char* group;
            int loopCount;
        };
        // A loop count of -1 repeats without end and 0 plays once. Stereo.ogg shows that the group
        // alone does not tell whether a sound loops.
        const Expected expected[] = {{"SilenceStereo.ogg", "Loop Group", -1},
                                     {"Stereo.ogg", "Loop Group", 0},
                                     {"Step.ogg", "Once Group", 0},
                                     {"Wind.ogg", "Loop Group", -1}};
        const auto channels = StandIn::channels();
        // An assertion that ends the block, because the loop below indexes the expected rows by
        // channel number.
        ASSERT_EQ(channels.size(), 4u);
        for (size_t i = 0; i < channels.size(); ++i) {
            EXPECT_EQ(channels[i].sound, expected[i].sound);
            EXPECT_EQ(channels[i].group, expected[i].group) << expected[i].sound;
            EXPECT_EQ(channels[i].loopCount, expected[i].loopCount) << expected[i].sound;
        }
        // The stereo one-shot plays among the loops but counts as a one-shot.
        EXPECT_EQ(described(),
                  "2 oneshots\n2 loops\n"
                  "0 SilenceStereo.ogg: 100 loop\n"
                  "1 Stereo.ogg: 100 \n"
                  "2 Step.ogg: 50 \n"
                  "3 Wind.ogg: 80 loop\n");
    });
}

// Each sound gets a line with its id, its volume in percent, the word loop if it loops, and its
// fade. A fade whose id has no saved channel, such as an event's, is listed by its bare id at the
// end.
TEST(SoundEffects, TheDescriptionNamesFadesAndFadesWithoutAChannel)
{
    inGame([] {
        Kit::startSoundEngine();
        play("Stereo.wav");
        play("Step.wav", false, 0.5f);
        play("Wind.wav", true, 0.8f);
        const int boss = Kit::startSoundEvent("event:/Music/Boss");
        Kit::fadeSound(3, kFadeOut, 2.0, 0);
        Kit::fadeSound(2, kFadeIn, 2.0, 0);
        Kit::fadeSound(1, kFadeFollow, 0.0, 7);
        // Following entity 0 adds nothing to the line, in contrast to the "eid 7" of the sound
        // above.
        Kit::fadeSound(0, kFadeFollow, 0.0, 0);
        Kit::fadeSound(boss, kFadeOut, 2.0, 0);
        // No soundUpdate has run, so the fades are noted but have not moved a volume yet: the loop
        // still reads 80 and the mono one-shot 50.
        EXPECT_EQ(described(),
                  "2 oneshots\n2 loops\n"
                  "0 SilenceStereo.ogg: 100 loop\n"
                  "1 Stereo.ogg: 100  eid 7\n"
                  "2 Step.ogg: 50  fade in\n"
                  "3 Wind.ogg: 80 loop fade out\n"
                  "9000\n");
        Kit::stopSound(boss);
        Kit::stopSound(1);
        EXPECT_EQ(described(),
                  "1 oneshots\n2 loops\n"
                  "0 SilenceStereo.ogg: 100 loop\n"
                  "2 Step.ogg: 50  fade in\n"
                  "3 Wind.ogg: 80 loop fade out\n");
    });
}

// A one-shot that ends by itself stays in Kit's records until a later play clears it out.
// Verbosity 2 makes that clearing visible in the log.
TEST(SoundEffects, FinishedOneShotsAreForgottenWhenTheNextStarts)
{
    const std::string log = inGame([] {
        Kit::startSoundEngine();
        Kit::setSoundVerbosity(2);
        const int step = play("Step.wav");  // 0.5 s
        play("Thud.wav");                   // 1 s at 22050 Hz
        advanceSoundClock(0.2);
        auto channels = StandIn::channels();
        ASSERT_EQ(channels.size(), 3u);
        EXPECT_NEAR(channels[1].remainingMs, 300.0, 1e-6);
        // Thud.wav has a lower sample rate, so 800 ms left of its 1 s after a step of 0.2 s shows
        // that time is reckoned at the file's own frequency.
        EXPECT_NEAR(channels[2].remainingMs, 800.0, 1e-6);
        EXPECT_EQ(channels[2].frequency, 22050.0f);
        // 0.6 s have now passed in total: past the 0.5 s of Step.wav, with 0.4 s of Thud.wav still
        // to come.
        advanceSoundClock(0.4);
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg", "Thud.ogg"}));
        // The finished channel answers no more, so the next play forgets its id.
        Kit::setVolume(step, 0.5f);
        // Keeps the second Step.wav from being refused as a duplicate, since it is the start of a
        // sound that does the clearing.
        advanceWallClock(1.0);
        play("Step.wav");
    });
    const Lines erased = linesWith(log, "erasing saved channel");
    ASSERT_EQ(erased.size(), 1u) << log;
    // The last six characters hold the id. The channel number before them is left open.
    EXPECT_EQ(erased[0].substr(erased[0].size() - 6), ", id 1");
    // Silence, step and thud were saved; dropping the finished step leaves two before the new one
    // is added.
    EXPECT_EQ(linesWith(log, "saved channels"), Lines({"FMOD: 3 => 2 saved channels"}));
}

// A voice may start in any frame of a speech box's reveal: a sound made
// once (read in ahead, or played before) starts again without taking from
// the heap, its channels coming and going.
TEST(SoundEffects, ASoundMadeOnceStartsAgainWithoutAllocating)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    inGame([] {
        Kit::startSoundEngine();
        // The two sounds are made in the two ways a game may do it: Step.wav by a preload alone,
        // Thud.wav by a first play. Their one-time allocations fall before the counting.
        ASSERT_NE(Kit::preloadSound("Step.wav"), nullptr);
        ASSERT_GE(play("Thud.wav"), 0);
        StandIn::recordCalls(false);  // the test's call log allocates its lines
        size_t made = 0;
        int started = 0;
        for (int i = 0; i < 60; ++i) {
            // 0.2 s between starts is beyond the default duplicate window, so two Step.wav in a
            // row are both accepted.
            advanceWallClock(0.2);
            // At 0.3 s a round a Step.wav is over after two rounds and a Thud.wav after four, so
            // the rounds keep clearing old channels while new ones start, well below the limit of
            // 64.
            advanceSoundClock(0.3);  // some channels play out and are forgotten
            // Made after the clocks have moved, so that just the play itself is measured.
            const testsupport::AllocationCount count;
            started += play(i % 3 == 0 ? "Thud.wav" : "Step.wav") >= 0 ? 1 : 0;
            made += count.allocations();
        }
        // A refused play would allocate nothing either. The count of starts makes sure that the
        // zero below comes from sounds that really began.
        EXPECT_EQ(started, 60);
        EXPECT_EQ(made, 0u);
    });
}

// A preload hands the file to the background and returns (the launch
// waited a few milliseconds a sound on a busy machine); a play that comes
// before the file lands waits for it. A file that cannot be read is
// forgotten at its first play, so that a later preload reads it again.
TEST(SoundEffects, PreloadsAreReadInTheBackgroundAndAPlayWaitsForThem)
{
    inGame([] {
        Kit::startSoundEngine();
        StandIn::recordCalls(true);
        // Holds the background reads open, so that the loading state can be seen reliably instead
        // of depending on how fast the disk is.
        StandIn::holdLoads(true);
        FMOD::Sound* step = Kit::preloadSound("Step.wav");
        ASSERT_NE(step, nullptr);
        // The file exists but is no sound. With the read still pending the preload cannot know
        // that yet and hands out a sound; the failure shows at the first play.
        ASSERT_NE(Kit::preloadSound("Noise.wav"), nullptr);
        EXPECT_EQ(Kit::preloadSound("Missing.wav"), nullptr) << "no such file";
        EXPECT_EQ(Kit::preloadSound("Step.wav"), step) << "made once";
        // Set to the wrong answer beforehand, so a query that left it untouched would fail the
        // check below.
        FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
        EXPECT_EQ(step->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
        EXPECT_EQ(state, FMOD_OPENSTATE_LOADING) << "the preload waited for the file";
        // Four preloads, two creations: the missing file is turned down before the layer is asked,
        // and the second Step.wav finds the first one's sound.
        EXPECT_EQ(callsStartingWith("System::createSound"),
                  Lines({"System::createSound Assets/Sounds/Step.ogg 0x10002",
                         "System::createSound Assets/Sounds/Noise.ogg 0x10002"}));
        // Has to come before the play, which waits for the pending read to finish.
        StandIn::holdLoads(false);

        EXPECT_GE(play("Step.wav"), 0);
        EXPECT_EQ(playing(), (Lines{"SilenceStereo.ogg", "Step.ogg"}));
        StandIn::clearCalls();
        EXPECT_EQ(play("Noise.wav"), -1);
        // The play's own attempt uses mode 0x2, the preload's 0x10002, so the mode in the log
        // tells which of the two made the call.
        EXPECT_EQ(callsStartingWith("System::createSound"),
                  Lines({"System::createSound Assets/Sounds/Noise.ogg 0x2 failed 41"}))
            << "forgotten, then looked for again as a play does";
        StandIn::clearCalls();
        (void)Kit::preloadSound("Noise.wav");
        // The failed play left no entry behind. If it had, this preload would find it and make no
        // call.
        EXPECT_EQ(callsStartingWith("System::createSound"),
                  Lines({"System::createSound Assets/Sounds/Noise.ogg 0x10002"}));
    });
}

// Loops are picked by whether they repeat, not by channel group: Stereo.wav sits in the Loop Group
// and still plays on.
TEST(SoundEffects, StoppingAllLoopsLeavesOneShotsAndRestartsTheSilence)
{
    const std::string log = inGame([] {
        Kit::startSoundEngine();
        play("Wind.wav", true);
        play("Step.wav");
        play("Stereo.wav");
        // Gives the loop an entry in the fade list, to show that stopping the loop takes this with
        // it: no "eid 3" is left in the description.
        Kit::fadeSound(1, kFadeFollow, 0.0, 3);
        Kit::stopAllLoops();
        // The silence comes last because it is a new channel, started after the old loops were
        // stopped, and its id is a new one too, 4.
        EXPECT_EQ(playing(), Lines({"Step.ogg", "Stereo.ogg", "SilenceStereo.ogg"}));
        EXPECT_EQ(described(),
                  "2 oneshots\n1 loops\n"
                  "2 Step.ogg: 100 \n"
                  "3 Stereo.ogg: 100 \n"
                  "4 SilenceStereo.ogg: 100 loop\n");
    });
    const Lines stopped = linesWith(log, "stopping loop");
    ASSERT_EQ(stopped.size(), 2u) << log;
    // The loops are stopped in the order of their ids, the old silence first and then the wind.
    EXPECT_EQ(stopped[0].substr(stopped[0].size() - 6), ", id 0");
    EXPECT_EQ(stopped[1].substr(stopped[1].size() - 6), ", id 1");
}

// Each update moves the volume by its share of the duration. With 2 s and frames of 0.5 s that is
// a quarter of the full way, so from 0.8 the steps are 0.2.
TEST(SoundEffects, FadesStepWithTheFrameTime)
{
    struct Case {
        const char* name;
        float global;
        FadeType type;
        float volume;  // the sound's, as played
        Lines volumes;  // what the four updates of 0.5 s set
        bool stops;
    };
    // The global volume is applied after the step: at half volume 0.6 becomes 0.3. A fade-in aims
    // at the volume the sound was played with, or at 1 if that was 0, so a sound started silent
    // still becomes audible.
    const Case cases[] = {
        {"out from 0.8", 1.0f, kFadeOut, 0.8f, {"0.6", "0.4", "0.2", "0"}, true},
        {"out from 0.8 at half volume", 0.5f, kFadeOut, 0.8f, {"0.3", "0.2", "0.1", "0"}, true},
        {"in to 0.8", 1.0f, kFadeIn, 0.8f, {"0.2", "0.4", "0.6", "0.8"}, false},
        {"in from silence", 1.0f, kFadeIn, 0.0f, {"0.25", "0.5", "0.75", "1"}, false},
        {"an unknown type fades in", 1.0f, 9, 0.0f, {"0.25", "0.5", "0.75", "1"}, false},
    };
    for (const Case& c : cases) {
        inGame([&] {
            Kit::setGlobalSoundVolume(c.global);
            Kit::startSoundEngine();
            const int wind = play("Wind.wav", true, c.volume);
            Kit::fadeSound(wind, c.type, 2.0, 0);
            StandIn::recordCalls(true);
            // Four updates finish the fade of 2 s. The fifth must set nothing more, otherwise the
            // list of volumes would be one longer.
            for (int frame = 0; frame < 5; ++frame) {
                Kit::soundUpdate(0.5, gx::Vec2());
            }
            Lines volumes;
            for (const std::string& call : callsStartingWith("Channel::setVolume Wind.ogg ")) {
                // Cuts off the call's name and the sound's, leaving the volume as the call log
                // prints it.
                volumes.push_back(call.substr(std::string("Channel::setVolume Wind.ogg ").size()));
            }
            EXPECT_EQ(volumes, c.volumes) << c.name;
            // A fade-out ends by stopping the channel; a fade-in leaves it playing at its final
            // volume.
            EXPECT_EQ(callsStartingWith("Channel::stop").size(), c.stops ? 1u : 0u) << c.name;
            // Finished fades are gone from the list.
            EXPECT_EQ(linesWith(described(), "fade").size(), 0u) << c.name;
        });
    }
}

TEST(SoundEffects, FadesOfNoDurationAndOfEvents)
{
    inGame([] {
        Kit::startSoundEngine();
        const int wind = play("Wind.wav", true);
        StandIn::recordCalls(true);
        // A fade-in of zero or negative length, or a fade for id -1, has no effect at once and
        // leaves nothing for the update below to work on.
        Kit::fadeSound(wind, kFadeIn, 0.0, 0);
        Kit::fadeSound(wind, kFadeIn, -1.0, 0);
        Kit::fadeSound(-1, kFadeOut, 1.0, 0);
        Kit::soundUpdate(0.5, gx::Vec2());
        EXPECT_TRUE(StandIn::calls().empty());
        // A fade-out of no duration is a plain stop, carried out in this call without waiting for
        // an update.
        Kit::fadeSound(wind, kFadeOut, 0.0, 0);
        EXPECT_EQ(StandIn::calls(), Lines({"Channel::stop Wind.ogg"}));

        // An event fades through its instance and stops at once at the end.
        const int boss = Kit::startSoundEvent("event:/Music/Boss");
        StandIn::clearCalls();
        Kit::fadeSound(boss, kFadeOut, 1.0, 0);
        // With a duration of 1 s the two updates set 0.5 and then 0. The stop follows in the same
        // update that reaches 0.
        Kit::soundUpdate(0.5, gx::Vec2());
        Kit::soundUpdate(0.5, gx::Vec2());
        EXPECT_EQ(StandIn::calls(), Lines({"EventInstance::setVolume event:/Music/Boss 0.5",
                                           "EventInstance::setVolume event:/Music/Boss 0",
                                           "EventInstance::stop event:/Music/Boss immediate"}));
        EXPECT_FALSE(Kit::isBankInUse("Master.bank"));
    });
}

// The pan depends on the horizontal distance. It jumps from side to side close to the listener,
// crosses zero again at 49.44 units and stays at 0.618 from about 148 units on. Apart from the
// lean at 0, the left mirrors the right.
TEST(SoundEffects, ThePanCurve)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float dx;
        float pan;
    } cases[] = {
        {0.0f, -0.1805f},   {1.0f, 0.1736f},     {-1.0f, -0.1736f},     {49.44f, 0.0f},
        {100.0f, 0.1883f},  {-100.0f, -0.1883f}, {148.47f, 0.618f},     {-148.47f, -0.618f},
        {1000.0f, 0.618f},  {-1e9f, -0.618f},    {std::nanf(""), -0.1805f}, {inf, 0.618f},
    };
    // The listener is not at the origin, so that using the sound's own x instead of the difference
    // would show up.
    const gx::Vec2 listener(50.0f, 7.0f);
    for (const auto& c : cases) {
        EXPECT_NEAR(Kit::getPanning(gx::Vec2(listener.x + c.dx, -40.0f), listener), c.pan, 5e-4) << c.dx;
    }
}

// An entity standing at x, y, with a collision category when it has one.
unsigned entityAt(float x, float y, const char* category = nullptr)
{
    // Builds an entity with just the components these tests need. The position is always there;
    // without a category no collision component is added, which is a case of its own in the table
    // below.
    const unsigned eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(x, y, 0.0f));
    if (category != nullptr) {
        // Turns the category's name into its filter bits through the word table, so the tests can
        // write "foe" instead of a number.
        const auto bits = static_cast<uint64_t>(Words::lookup(Words::kFilters, category));
        Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(bits, 0, V3f(), 0, 0));
    }
    return eid;
}

// The volume falls in a straight line with the distance and reaches 0 at 330 units, or at 264 for
// a foe. At 165 units that gives 1 - 165/330 = 0.5 and 1 - 165/264 = 0.375. The pan follows the
// curve tested above.
TEST(SoundEffects, PositionalSoundsFollowTheirEntity)
{
    struct Case {
        const char* name;
        float x;  // from the listener
        float y;
        const char* category;  // null: no collision component; "": no entity at all
        float global;
        float volume;
        float pan;
    };
    // The row "beyond" is 500 units away, where the line would go below zero, so it checks the
    // floor at 0. In the row with global volume 0.5 that factor multiplies what the distance
    // leaves: 0.5 * (1 - 100/330), about 0.35.
    const Case cases[] = {
        {"165 units away: half volume", 165, 0, "neutral", 1.0f, 0.5f, 0.618f},
        {"a foe is heard from 264 units only", 165, 0, "foe", 1.0f, 0.375f, 0.618f},
        {"straight below: the curve's centre lean", 0, -165, nullptr, 1.0f, 0.5f, -0.1805f},
        {"330 units: silent", 330, 0, nullptr, 1.0f, 0.0f, 0.618f},
        {"beyond", -400, 300, nullptr, 1.0f, 0.0f, -0.618f},
        {"the global volume applies", 100, 0, nullptr, 0.5f, 0.5f * (1.0f - 100.0f / 330.0f), 0.1883f},
        {"no entity: at the origin", 0, 0, "", 1.0f, 1.0f, -0.1805f},
    };
    const gx::Vec2 listener(50.0f, 20.0f);
    inGame([&] {
        Kit::startSoundEngine();
        for (const Case& c : cases) {
            const bool none = c.category != nullptr && *c.category == '\0';
            // Id 0 stands for no entity. Other rows place theirs relative to the listener.
            const unsigned entity = none ? 0 : entityAt(listener.x + c.x, listener.y + c.y, c.category);
            Kit::setGlobalSoundVolume(c.global);
            const int id = play("Wind.wav", true);
            Kit::fadeSound(id, kFadeFollow, 0.0, entity);
            for (int frame = 0; frame < 3; ++frame) {
                // Without an entity the sound is taken to be at the origin. The listener is put
                // there too, so the distance is 0 and the full volume is expected.
                Kit::soundUpdate(1.0 / 60.0, none ? gx::Vec2() : listener);
            }
            // The newest channel is the last in the list, here the loop started in this round.
            const StandIn::ChannelState channel = StandIn::channels().back();
            EXPECT_NEAR(channel.volume, c.volume, 1e-6) << c.name;
            EXPECT_NEAR(channel.pan, c.pan, 5e-4) << c.name;
            // It follows until stopped.
            EXPECT_EQ(linesWith(described(), std::to_string(id) + " Wind.ogg").size(), 1u);
            Kit::stopSound(id);
            // Ends the round with the silent loop alone, so the next case starts from the same
            // state and the newest channel is again its own.
            EXPECT_EQ(described(), "0 oneshots\n1 loops\n0 SilenceStereo.ogg: 100 loop\n");
        }
    });
}

// Music is kept apart from the effects: playMusic answers 0 for success rather than an id, and a
// new piece replaces the old one.
TEST(SoundEffects, MusicStreamsOneFileAtATime)
{
    const std::string log = inGame([] {
        Kit::startSoundEngine();
        Kit::setSoundVerbosity(1);
        Kit::setGlobalMusicVolume(0.8f);
        StandIn::recordCalls(true);
        EXPECT_EQ(Kit::playMusic("Song.wav", true), 0);
        EXPECT_EQ(callsStartingWith("System::"),
                  Lines({"System::createSound Assets/Sounds/Song.ogg 0x18008a",
                         "System::playSound Song.ogg Music Group"}));
        // The same file under its other extension counts as already playing. The answer is still
        // 0, but no second stream is opened.
        EXPECT_EQ(Kit::playMusic("Song.ogg", true), 0);
        EXPECT_EQ(callsStartingWith("System::createSound").size(), 1u) << "not started again";
        EXPECT_EQ(StandIn::channels().back().group, "Music Group");
        EXPECT_EQ(StandIn::channels().back().volume, 0.8f);

        Kit::setMusicVolume("", 0.5f);
        // The music's own volume is multiplied by the global music volume: 0.5 * 0.8 = 0.4, and
        // below 0.25 * 0.8 = 0.2.
        EXPECT_EQ(StandIn::channels().back().volume, 0.4f);
        Kit::setMusicVolume("Song.wav", 0.25f);  // the current music, by its own name
        EXPECT_EQ(StandIn::channels().back().volume, 0.2f);
        // A name that is not the current music's changes nothing, so the volume stays at 0.2.
        Kit::setMusicVolume("Other.wav", 1.0f);
        EXPECT_EQ(StandIn::channels().back().volume, 0.2f);
        Kit::pauseMusic(true);
        EXPECT_TRUE(StandIn::channels().back().paused);

        EXPECT_EQ(Kit::playMusic("", true), -1);
        EXPECT_EQ(Kit::playMusic("Missing.wav", true), -1);
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg", "Song.ogg"})) << "nothing to play: the music goes on";
        // This file exists, so the running music is given up before the layer finds that it cannot
        // be played. A missing file is noticed earlier and leaves the music alone.
        EXPECT_EQ(Kit::playMusic("Noise.wav", true), -1);
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg"}));

        StandIn::clearCalls();
        EXPECT_EQ(Kit::playMusic("Song.wav", false), 0);
        // Playing once gives mode 0x180089, where looping gave 0x18008a.
        EXPECT_EQ(callsStartingWith("System::createSound"),
                  Lines({"System::createSound Assets/Sounds/Song.ogg 0x180089"}));
        advanceSoundClock(3.1);  // played once through
        // Being the same file is not enough to count as already playing: the stream ended at its 3
        // s, so it is opened again.
        EXPECT_EQ(Kit::playMusic("Song.wav", false), 0);
        EXPECT_EQ(callsStartingWith("System::createSound").size(), 2u) << "over: started again";
        Kit::stopMusic();
        // Two releases since the log was cleared: the finished stream when its successor started,
        // and that successor by stopMusic.
        EXPECT_EQ(callsStartingWith("Sound::release"), Lines(2, "Sound::release Song.ogg"));
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg"}));
        Kit::setMusicVolume("", 1.0f);  // no music: nothing to set
    });
    // The empty, missing and unreadable pieces leave no line, so the four lines are two real
    // starts, the refused repeat and the last restart.
    EXPECT_EQ(linesWith(log, "music"),
              Lines({"FMOD: playing music Assets/Sounds/Song.ogg, looping 1",
                     "FMOD: already playing music 'Assets/Sounds/Song.ogg'",
                     "FMOD: playing music Assets/Sounds/Song.ogg, looping 0",
                     "FMOD: playing music Assets/Sounds/Song.ogg, looping 0"}));
}

TEST(SoundEffects, AMusicFadeStepsThirtyTimesAndStopsTheMusicAtTheTwentyNinth)
{
    inGame([] {
        Kit::startSoundEngine();
        // Started before the recording begins, so that the first call heard is the fade's own.
        ASSERT_EQ(Kit::playMusic("Song.wav", true), 0);
        // The fade runs on the run's scene, stepped by the director.
        gx::Node* scene = gx::Node::create();
        // Held by the test until the end, where the release answers this retain.
        scene->retain();
        scene->onEnter();
        GameLocal::setParent(scene);
        gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
        scheduler->update(0);
        StandIn::recordCalls(true);
        Anims::musicFade(3.0f);
        scheduler->update(0);  // the new actions start
        // Frames of 10 ms; each call is noted with the frame it came in.
        struct Heard {
            int frame;
            std::string call;
        };
        std::vector<Heard> heard;
        // Takes over the calls that came since the last look. The number already heard serves as
        // the index into the call log, so the two lists have to be cleared together.
        auto listen = [&](int frame) {
            for (size_t i = heard.size(); i < StandIn::calls().size(); ++i) {
                heard.push_back(Heard{frame, StandIn::calls()[i]});
            }
        };
        // Stops at 2.95 s, between the 29th step at 2.9 s and the thirtieth at 3.0 s, so the two
        // can be checked apart.
        for (int frame = 1; frame <= 295; ++frame) {
            scheduler->update(0.01f);
            listen(frame);
        }
        // Steps 1 to 29, 0.1 s apart, take the volume from 1 down to 0 in
        // even steps; the 29th stops the music.
        const std::string volume = "Channel::setVolume Song.ogg ";
        // 29 volumes, then one stop and one release.
        ASSERT_EQ(heard.size(), 31u);
        for (int i = 0; i < 29; ++i) {
            const Heard& h = heard[static_cast<size_t>(i)];
            ASSERT_EQ(h.call.compare(0, volume.size(), volume), 0) << h.call;
            // Step 1 sets 1 and step 29 sets 1 - 28/28 = 0, hence the division by 28 and not by 29
            // or 30.
            EXPECT_NEAR(std::stof(h.call.substr(volume.size())), 1.0f - static_cast<float>(i) / 28, 1e-4f) << i;
            // One frame of tolerance, because adding up 0.01 as a float can put a step just before
            // or after its frame.
            EXPECT_NEAR(h.frame, (i + 1) * 10, 1) << "step " << i + 1;
        }
        EXPECT_EQ(heard[29].call, "Channel::stop Song.ogg");
        EXPECT_EQ(heard[30].call, "Sound::release Song.ogg");
        EXPECT_NEAR(heard[29].frame, 290, 1);
        EXPECT_EQ(playing(), Lines({"SilenceStereo.ogg"}));

        // The thirtieth step stops again whatever music plays by then, and
        // then the fade is over.
        ASSERT_EQ(Kit::playMusic("Song.wav", true), 0);
        StandIn::clearCalls();
        heard.clear();
        // Runs 0.4 s past the thirtieth step. A further step would add calls and break the count
        // of three below.
        for (int frame = 296; frame <= 340; ++frame) {
            scheduler->update(0.01f);
            listen(frame);
        }
        ASSERT_EQ(heard.size(), 3u);
        // The last step sets the volume to 0 as well, so the new piece is silenced and then
        // stopped.
        EXPECT_EQ(heard[0].call, volume + "0");
        EXPECT_EQ(heard[1].call, "Channel::stop Song.ogg");
        EXPECT_EQ(heard[2].call, "Sound::release Song.ogg");
        EXPECT_NEAR(heard[0].frame, 300, 1);

        // Undoes the set-up in reverse: the scene is taken out as parent while it is still held,
        // then leaves the stage and is released.
        GameLocal::setParent(nullptr);
        scene->onExit();
        scene->release();
        gx::Director::getInstance()->end();
        gx::Director::getInstance()->mainLoop();
    });
}

// The twelve values go to the layer with a 0 in front, and the two effect groups are then
// connected to the reverb. No call names the Music Group.
TEST(SoundEffects, ReverbReachesTheEffectGroupsOnly)
{
    struct Case {
        const char* name;
        float values[12];
        const char* applied;
    };
    // If the first three values are all 0, a fixed set is applied and the other nine are ignored.
    // One of them being nonzero, as the 5 in the last row, is enough for the values to be passed
    // on as given.
    const Case cases[] = {
        {"off", {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0 1000 7 11 5000 100 100 100 250 0 20 96 -80"},
        {"a cave", {2900, 15, 22, 5000, 100, 100, 100, 250, 0, 20, 100, -10},
         "0 2900 15 22 5000 100 100 100 250 0 20 100 -10"},
        {"late delay only", {0, 0, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "0 0 0 5 1 2 3 4 5 6 7 8 9"},
    };
    for (const Case& c : cases) {
        inGame([&] {
            const float* v = c.values;
            StandIn::recordCalls(true);
            Kit::setReverbProperties(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
            EXPECT_TRUE(StandIn::calls().empty()) << "the engine is off";
            Kit::startSoundEngine();
            // Drops the calls of the start-up, so that the comparison below sees the reverb's
            // alone.
            StandIn::clearCalls();
            Kit::setReverbProperties(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
            EXPECT_EQ(StandIn::calls(),
                      Lines({std::string("System::setReverbProperties ") + c.applied,
                             "ChannelGroup::setReverbProperties Once Group 0 1",
                             "ChannelGroup::setReverbProperties Loop Group 0 1"}))
                << c.name;
        });
    }
}

TEST(SoundEffects, VerboseLinesForStopsPausesVolumesAndPans)
{
    const std::string log = inGame([] {
        Kit::startSoundEngine();
        Kit::setSoundVerbosity(2);
        const int wind = play("Wind.wav", true);
        Kit::pauseSound(wind, true);
        EXPECT_TRUE(StandIn::channels().back().paused);
        Kit::pauseSound(wind, false);
        Kit::setVolume(wind, 0.5f);
        // Logs the same line as setVolume above, which is why two volume lines are expected.
        Kit::setVolumeOfMusicEffect(wind, 0.5f);
        Kit::setPanning(wind, -0.5f);
        EXPECT_EQ(StandIn::channels().back().pan, -0.5f);
        Kit::stopSound(wind);
        // Id -1 is what a refused play returns, so callers may pass it on unchecked. It does
        // nothing and logs nothing.
        Kit::stopSound(-1);
        Kit::pauseSound(-1, true);
    });
    // Just the beginnings are compared, as channel numbers follow. Pausing and resuming share one
    // wording, so the pair counts as two "paused" lines.
    const struct {
        const char* begins;
        size_t count;
    } expected[] = {
        {"FMOD: playing sound 1, Wind.wav", 1},
        {"FMOD: paused sound 1 (channel ", 2},
        {"FMOD: setting volume for 1 (channel ", 2},
        {"FMOD: setting panning for 1 (channel ", 1},
        {"FMOD: stopping sound 1 (channel ", 1},
        {"FMOD: stopping sound -1", 0},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(linesWith(log, e.begins).size(), e.count) << e.begins << "\n" << log;
    }
}

}  // namespace
