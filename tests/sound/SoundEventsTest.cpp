// Events that play: stems and banks made by the asset tool, packed by
// Info-ZIP's zip, read back through the archive callbacks, and heard through
// the layer's mix on its manual clock; and the game's own archive, whose
// banks must load and whose music must sound.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit.h"
#include "services/FileUtilsZip.h"
#include "SoundFixture.h"
#include "fmod/FmodLowLevel.h"
#include "fmod/FmodStandIn.h"
#include "fmod/FmodStudio.h"
#include "systems/MusicSystem.h"
#include "systems/MusicSystem_testing.h"
#include "tools/ToolTestSupport.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

namespace StandIn = FMOD::StandIn;
using Lines = std::vector<std::string>;

// Frames per second of the rendered mix. It turns seconds into frames in render and frame numbers
// into time in toneLevel, so both have to use the one rate the mix runs at, or a tone would be
// looked for at the wrong pitch.
constexpr int kMixRate = 48000;

// The stems and the bank, made once per build folder.
const std::string& eventsFolder()
{
    // Change the number when the files change.
    static const std::string folder = soundtest::keptFolder("sound-events-1", [](const std::string& aside) {
        const std::string sounds = aside + "/Assets/Sounds";
        // Four one-second tones whose pitches lie far enough apart for toneLevel to tell them
        // apart in one mix. 220 Hz lies under the 2 kHz low-pass that Muffle closes and 6000 Hz
        // above it, and at gain 0.5 two of them together stay within full scale.
        testsupport::writeFile(aside + "/src/Stems.sfx",
                               "sound Low\n length 1\n rate 44100\n osc sine 220 gain 0.5\nend\n"
                               "sound High\n length 1\n rate 44100\n osc sine 6000 gain 0.5\nend\n"
                               "sound Lead0\n length 1\n rate 44100\n osc sine 330 gain 0.5\nend\n"
                               "sound Lead1\n length 1\n rate 44100\n osc sine 660 gain 0.5\nend\n");
        // The three events cover a loop over part of the stems, a bare loop over their whole
        // length, and an event with no stems that has only a stated length. The 500 ms region
        // holds 110 whole cycles of Low and 3000 of High, so the wrap joins without a jump.
        testsupport::writeFile(aside + "/banks/Test.txt",
                               "event event:/Test/Mix loop 0 500\n"
                               "  stem Low.ogg Intensity\n"
                               "  stem High.ogg Muffle\n"
                               "event event:/Test/Notes loop\n"
                               "  stem Lead0.ogg Note1=0\n"
                               "  stem Lead1.ogg Note1=1\n"
                               "event event:/Test/Quiet length 250\n");
        std::string output;
        // The second run reads the stems that the first one wrote, so it starts only when the
        // first returns 0. Whichever run fails leaves its text in output for the failure message.
        if (tooltest::runTool("sounds " + tooltest::quoted(sounds) + " " + tooltest::quoted(aside + "/src"), output) !=
                0 ||
            tooltest::runTool("banks " + tooltest::quoted(aside + "/banks") + " " + tooltest::quoted(sounds) + " " +
                                  tooltest::quoted(sounds),
                              output) != 0) {
            ADD_FAILURE() << output;
        }
        // Run from inside the folder, so that entry names begin with Assets/, as in the path given
        // to loadBankFile. The -n list stores banks and stems uncompressed, which lets the archive
        // callbacks seek in them, and -x keeps .cache folders out.
        const std::string zip = "cd '" + aside + "' && zip -q -r -n .bank:.ogg Assets.zp Assets -x '*/.cache/*'";
        if (testsupport::runCommand(zip) != 0) {
            ADD_FAILURE() << zip;
        }
    });
    return folder;
}

// The amplitude of one frequency in the left channel.
double toneLevel(const std::vector<float>& stereo, double hertz)
{
    // Correlates the left samples, at even indexes, with a rotating unit vector at the wanted
    // pitch. Only a tone of that pitch adds up; others cancel when the block holds whole cycles of
    // them, as 0.1 s does for 220, 330, 660 and 6000 Hz.
    std::complex<double> sum = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; ++i) {
        sum += static_cast<double>(stereo[2 * i]) * std::polar(1.0, -2.0 * M_PI * hertz * static_cast<double>(i) / kMixRate);
    }
    // A sine of amplitude A sums to A times half the frames, hence the factor 2. For 0.5 over 4800
    // frames the sum is 1200, and 2 * 1200 / 4800 gives 0.5 again. The block must not be empty,
    // since the result divides by its frames.
    return 2.0 * std::abs(sum) / static_cast<double>(frames);
}

std::vector<float> render(double seconds)
{
    std::vector<float> out(2 * static_cast<size_t>(seconds * kMixRate));
    StandIn::render(out.data(), static_cast<int>(out.size() / 2));
    return out;
}

// The largest absolute sample over both channels, 0 for an empty block. Tests compare it with
// exactly 0.0, so a single non-zero sample counts as sound.
double peakOf(const std::vector<float>& stereo)
{
    double peak = 0;
    for (float s : stereo) {
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    }
    return peak;
}

// Gives each test a fresh studio system with Test.bank loaded out of the packed archive, and takes
// it down again. The tests drive the FMOD interface directly; where Kit is needed they go through
// soundtest::inGame instead.
class Events : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called for its effect: the first test to get here makes the stems, bank and archive if
        // the build folder has none yet, and later calls return the same path.
        eventsFolder();
        StandIn::reset();
        StandIn::allowDevice(false);
        StandIn::useManualClock(true);
        // Handed to setDelegate below and not deleted here; TearDown ends it through
        // destroyInstance.
        auto* files = new FileUtilsZip(eventsFolder() + "/Assets.zp");
        ASSERT_TRUE(files->init());
        ASSERT_TRUE(files->loadFiles());
        gx::FileUtils::setDelegate(files);
        ASSERT_EQ(FMOD::Studio::System::create(&_studio), FMOD_OK);
        ASSERT_EQ(_studio->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        FMOD::System* low = nullptr;
        ASSERT_EQ(_studio->getLowLevelSystem(&low), FMOD_OK);
        // Set before the bank is loaded, so that the bank and the stems it names are read from the
        // archive. The two nulls leave out asynchronous reading, and -1 keeps FMOD's own block
        // alignment.
        ASSERT_EQ(low->setFileSystem(FileUtilsZip::useropen, FileUtilsZip::userclose, FileUtilsZip::userread,
                                     FileUtilsZip::userseek, nullptr, nullptr, -1),
                  FMOD_OK);
        ASSERT_EQ(_studio->loadBankFile("Assets/Sounds/Test.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &_bank), FMOD_OK);
    }
    void TearDown() override
    {
        // Null when creation failed or when a test has already released the system. The release
        // comes before destroyInstance, so the file layer is still there while the system closes.
        if (_studio != nullptr) {
            _studio->release();
        }
        gx::FileUtils::destroyInstance();
        StandIn::reset();
    }

    // Looks the event up by path in the bank's list, then creates and starts a new instance.
    // Starting one path twice therefore gives two independent instances. An unknown path records a
    // failure and returns null, which callers check before use. The list has room for 8 events;
    // Test.bank has three.
    FMOD::Studio::EventInstance* start(const std::string& path)
    {
        FMOD::Studio::EventDescription* list[8];
        int count = 0;
        EXPECT_EQ(_bank->getEventList(list, 8, &count), FMOD_OK);
        for (int i = 0; i < count; ++i) {
            char text[256];
            list[i]->getPath(text, sizeof text, nullptr);
            if (path == text) {
                FMOD::Studio::EventInstance* instance = nullptr;
                EXPECT_EQ(list[i]->createInstance(&instance), FMOD_OK);
                EXPECT_EQ(instance->start(), FMOD_OK);
                return instance;
            }
        }
        ADD_FAILURE() << "no event " << path;
        return nullptr;
    }

    FMOD::Studio::System* _studio = nullptr;
    FMOD::Studio::Bank* _bank = nullptr;
};

TEST_F(Events, ABankRoundTripsThroughTheArchiveWithItsStemsAndLoops)
{
    const std::vector<StandIn::EventLayout> events = StandIn::events();
    ASSERT_EQ(events.size(), 3u);
    // Compares one layout field by field with EXPECT, so one wrong field doesn't hide the others,
    // and puts the path in the message to show which event differs.
    const auto same = [](const StandIn::EventLayout& e, const char* path, int length, int start, int end,
                         const Lines& stems) {
        EXPECT_EQ(e.path, path);
        EXPECT_EQ(e.lengthMs, length) << path;
        EXPECT_EQ(e.loopStartMs, start) << path;
        EXPECT_EQ(e.loopEndMs, end) << path;
        EXPECT_EQ(e.stems, stems) << path;
    };
    // The length 1000 is not written in Test.txt: it follows from the one-second stems.
    same(events[0], "event:/Test/Mix", 1000, 0, 500, {"Low.ogg Intensity", "High.ogg Muffle"});
    // A loop without a range covers the whole event, so its end equals the length.
    same(events[1], "event:/Test/Notes", 1000, 0, 1000, {"Lead0.ogg Note1=0", "Lead1.ogg Note1=1"});
    // No loop is reported as -1 at both ends, since 0 would be a valid start.
    same(events[2], "event:/Test/Quiet", 250, -1, -1, {});

    // The game finds them by name, and the strings bank names all of them.
    _studio->release();
    // Cleared so that TearDown doesn't release the system a second time. The bank went with it and
    // must not be used from here on.
    _studio = nullptr;
    const std::string log = soundtest::inGame(
        [] {
            Kit::startSoundEngine();
            Kit::loadBank("Test.bank");
            std::vector<std::string> found;
            EXPECT_TRUE(Kit::findSoundEvents("event:/Test/", found));
            EXPECT_EQ(found, Lines({"event:/Test/Mix", "event:/Test/Notes", "event:/Test/Quiet"}));
            EXPECT_GE(Kit::startSoundEvent("event:/Test/Mix"), 9000);
        },
        soundtest::Files::Archive, eventsFolder() + "/Assets.zp");
    // The strings bank comes in with startSoundEngine, ahead of loadBank. It counts 0 events
    // because it holds only path names.
    EXPECT_EQ(soundtest::linesWith(log, "FMOD loaded"),
              Lines({"FMOD loaded 'Master.strings.bank' with 0 events", "FMOD loaded 'Test.bank' with 3 events"}));
    EXPECT_EQ(testsupport::readFile(eventsFolder() + "/Assets/Sounds/Master.strings.bank"),
              "halvaron-bank 2\n# every event path of every bank\n"
              "string event:/Test/Mix\nstring event:/Test/Notes\nstring event:/Test/Quiet\n");
}

TEST_F(Events, ParametersSelectScaleAndMuffleStemsOnTheNextBlock)
{
    FMOD::Studio::EventInstance* mix = start("event:/Test/Mix");
    ASSERT_NE(mix, nullptr);
    // Neither parameter has been set yet, so this block shows both stems at their full 0.5.
    std::vector<float> block = render(0.1);
    const double low = toneLevel(block, 220);
    const double high = toneLevel(block, 6000);
    EXPECT_NEAR(low, 0.5, 0.05);
    EXPECT_NEAR(high, 0.5, 0.05);

    // Set between two renders and expected in full in the very next block: a slow fade would leave
    // more than 0.001 of the tone.
    ASSERT_EQ(mix->setParameterValue("Intensity", 0.0f), FMOD_OK);
    block = render(0.1);
    EXPECT_LT(toneLevel(block, 220), 0.001) << "Intensity 0 silences the stems it scales";
    EXPECT_NEAR(toneLevel(block, 6000), 0.5, 0.05);

    ASSERT_EQ(mix->setParameterValue("Intensity", 0.5f), FMOD_OK);
    // Both parameters act at once, each on its own stem. Low is scaled to 0.5 * 0.5 = 0.25 and not
    // muffled, while High is muffled and not scaled.
    ASSERT_EQ(mix->setParameterValue("Muffle", 1.0f), FMOD_OK);
    block = render(0.1);
    EXPECT_NEAR(toneLevel(block, 220), 0.25, 0.03);
    // Measured against the open level, because a low-pass weakens a tone above its cutoff and
    // doesn't remove it entirely.
    EXPECT_LT(toneLevel(block, 6000), high * 0.1) << "Muffle 1 closes the low-pass over 2 kHz";
    ASSERT_EQ(mix->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
    EXPECT_EQ(peakOf(render(0.05)), 0.0);

    FMOD::Studio::EventInstance* notes = start("event:/Test/Notes");
    ASSERT_NE(notes, nullptr);
    block = render(0.1);
    // Nothing has set Note1, so it stands at 0 and the stem marked Note1=0 is the one heard.
    EXPECT_NEAR(toneLevel(block, 330), 0.5, 0.05);
    EXPECT_LT(toneLevel(block, 660), 0.01);
    ASSERT_EQ(notes->setParameterValue("Note1", 1.0f), FMOD_OK);
    block = render(0.1);
    EXPECT_LT(toneLevel(block, 330), 0.01);
    EXPECT_NEAR(toneLevel(block, 660), 0.5, 0.05) << "Note1 picks its stem";
}

TEST_F(Events, PlaybackFollowsPauseVolumePositionAndTheLoopRegion)
{
    FMOD::Studio::EventInstance* mix = start("event:/Test/Mix");
    ASSERT_NE(mix, nullptr);
    const std::vector<float> first = render(0.5);
    const std::vector<float> wrapped = render(0.5);  // the loop region is 0..500 ms
    ASSERT_EQ(first.size(), wrapped.size());
    // The largest difference between samples at the same place in the two halves. A single maximum
    // also catches a short click, which an average would hide.
    double most = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        most = std::max(most, static_cast<double>(std::fabs(first[i] - wrapped[i])));
    }
    EXPECT_LT(most, 1e-3) << "the second half second plays the loop region again";

    ASSERT_EQ(mix->setPaused(true), FMOD_OK);
    EXPECT_EQ(peakOf(render(0.05)), 0.0);
    ASSERT_EQ(mix->setPaused(false), FMOD_OK);
    // Measured again after the resume, so that the half volume below is compared with what this
    // instance now plays.
    const double full = toneLevel(render(0.1), 220);
    ASSERT_EQ(mix->setVolume(0.5f), FMOD_OK);
    EXPECT_NEAR(toneLevel(render(0.1), 220), full * 0.5, 0.02);

    // A position set plays from there: 250 ms in is the middle of the first block.
    ASSERT_EQ(mix->setVolume(1.0f), FMOD_OK);
    ASSERT_EQ(mix->setTimelinePosition(250), FMOD_OK);
    // The volume is back at 1 because these samples are compared with first, which was recorded at
    // full volume.
    const std::vector<float> moved = render(0.1);
    // 250 ms is 12000 frames, so index 24000 in the interleaved block. The 9600 floats of moved
    // end at 33600, well inside the 48000 of first.
    const size_t offset = 2 * static_cast<size_t>(0.25 * kMixRate);
    for (size_t i = 0; i < moved.size(); ++i) {
        ASSERT_NEAR(moved[i], first[offset + i], 1e-3) << i;
    }
}

// A start does not wait for its stems: they are decoded in the background,
// and until they land the event is starting, silent, its timeline held at
// its start however long that takes; then it plays from its first sample,
// exactly as an event whose stems were ready.
TEST_F(Events, AStartDecodesItsStemsInTheBackgroundAndBeginsAtItsFirstSample)
{
    // Holds back the decoding, so that the starting state lasts until the test has looked at it.
    // It has to come before the start, and the system is new, so no stems are kept from earlier.
    StandIn::holdLoads(true);
    FMOD::Studio::EventInstance* early = start("event:/Test/Mix");
    ASSERT_NE(early, nullptr);
    FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
    ASSERT_EQ(early->getPlaybackState(&state), FMOD_OK);
    EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STARTING);
    // Time passes while the samples are missing. A timeline tied to the clock alone would now
    // stand at 300, not 0.
    StandIn::advanceClock(300);
    int position = -1;
    ASSERT_EQ(early->getTimelinePosition(&position), FMOD_OK);
    EXPECT_EQ(position, 0) << "the timeline waits for the samples";
    EXPECT_EQ(peakOf(render(0.05)), 0.0) << "nothing is heard while starting";
    // A second instance stopped while starting stays stopped when the samples land.
    FMOD::Studio::EventInstance* dropped = start("event:/Test/Mix");
    ASSERT_NE(dropped, nullptr);
    ASSERT_EQ(dropped->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);

    StandIn::holdLoads(false);
    // Holds early alone. Had dropped come to life as well, both would play the same samples and
    // the tones would measure about 1.0 instead of 0.5.
    const std::vector<float> heard = render(0.3);
    ASSERT_EQ(early->getPlaybackState(&state), FMOD_OK);
    EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
    ASSERT_EQ(dropped->getPlaybackState(&state), FMOD_OK);
    EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_STOPPED);
    // Stopped before the next start, so that the block compared below has only one instance in it.
    ASSERT_EQ(early->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);

    // Its stems now kept, the same event starts at once: the same samples.
    FMOD::Studio::EventInstance* ready = start("event:/Test/Mix");
    ASSERT_NE(ready, nullptr);
    ASSERT_EQ(ready->getPlaybackState(&state), FMOD_OK);
    EXPECT_EQ(state, FMOD_STUDIO_PLAYBACK_PLAYING);
    // Exact equality, with no tolerance: a late start must not lose or shift even one sample.
    EXPECT_EQ(render(0.3), heard);
    // Two silent blocks would be equal too, so the levels show that the matching samples are the
    // stems.
    EXPECT_NEAR(toneLevel(heard, 220), 0.5, 0.05);
    EXPECT_NEAR(toneLevel(heard, 6000), 0.5, 0.05);

    // A bank unloaded while its stems are still being decoded: they land on nothing.
    ASSERT_EQ(ready->stop(FMOD_STUDIO_STOP_IMMEDIATE), FMOD_OK);
    StandIn::holdLoads(true);
    // Uses Notes because its stems have not been decoded yet. Those of Mix are kept, so Mix would
    // start at once and leave no load pending.
    FMOD::Studio::EventInstance* notes = start("event:/Test/Notes");
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(_bank->unload(), FMOD_OK);
    // Cleared because the unload ends the bank. The notes instance isn't touched again either.
    _bank = nullptr;
    StandIn::holdLoads(false);
    EXPECT_EQ(peakOf(render(0.05)), 0.0);
}

TEST(GameSounds, TheGamesArchiveLoadsItsBanksAndPlaysTheTitleTheme)
{
    const std::string log = soundtest::inGame(
        [] {
            Kit::startSoundEngine();
            Kit::loadBank("Title.bank");
            EXPECT_EQ(Kit::startSoundEvent("event:/TitleTheme"), 9000);
            double energy = 0;
            // Twenty blocks of 0.1 s make the two seconds. The clock is moved by the same 0.1 s
            // after each block, so that what runs on the clock keeps pace with the rendered sound.
            for (int block = 0; block < 20; ++block) {
                for (float s : render(0.1)) {
                    energy += static_cast<double>(s) * s;
                }
                soundtest::advanceSoundClock(0.1);
            }
            // The mean runs over 2 s * 2 channels * 48000 = 192000 samples. For scale, a steady
            // sine of amplitude 0.5 has an rms of about 0.35, inside the two bounds.
            const double rms = std::sqrt(energy / (2.0 * 2 * kMixRate));
            EXPECT_GT(rms, 0.02) << "two seconds of the title theme are not silent";
            EXPECT_LT(rms, 0.7);
            bool silence = false;
            for (const StandIn::ChannelState& channel : StandIn::channels()) {
                // The negative remaining time is the point here: it marks a channel that loops
                // without end, where a sound played once would have a time left.
                silence = silence || (channel.sound == "SilenceStereo.ogg" && channel.remainingMs < 0);
            }
            EXPECT_TRUE(silence) << "the silent loop plays for the whole run";
        },
        soundtest::Files::Archive, HALVARON_ASSETS_ARCHIVE);
    EXPECT_EQ(soundtest::linesWith(log, "FMOD loaded"),
              Lines({"FMOD loaded 'Master.bank' with 11 events", "FMOD loaded 'Master.strings.bank' with 0 events",
                     "FMOD loaded 'Title.bank' with 1 events"}));
}

// The music of four places from the game's own archive: the title, an
// overworld area, a dungeon room and its boss room each start the event the
// music system picks for them with their zone's banks, with the notes of the
// place's key; three seconds of each are heard, and the drums follow the
// intensity. Every bank the places name loads.
TEST(GameSounds, TheTitleTheOverworldADungeonAndItsBossEachPlayTheirMusic)
{
    soundtest::inGame(
        [] {
            Kit::startSoundEngine();
            // Recording begins once the engine is up, so the checks at the end see only the calls
            // made for the four places.
            StandIn::clearCalls();
            StandIn::recordCalls(true);
            worldstate::world.parse();
            // Set after parse, so that these values stand over whatever it put there. Zones 0 and
            // 1 are the two that the places below use.
            worldstate::world.styleKeys[0] = "overworld";
            worldstate::world.styleKeys[1] = "stone1";
            worldstate::world.bossStatuses.assign(11, BossStatus::undefeated);
            // The world's position has to point at an area that exists, so one is placed at the
            // origin and the position set to it.
            Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
            area.setup(21, 20, 1, '1', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
            worldstate::world.pos = V3i::ZERO;
            struct Place {
                const char* name;
                int z;         // the zone whose banks load; -1: the title's own
                const char* asked;
                const char* picked;
                NoteType root;
            };
            const Place places[] = {
                {"title", -1, "event:/TitleTheme", "event:/TitleTheme", 4},
                {"overworld", 0, "event:/World", "event:/World", 4},
                {"dungeon", 1, "event:/Level1", "event:/Level1", 7},
                {"boss room", 1, "event:/Boss", "event:/Boss", 7},
            };
            for (const Place& place : places) {
                if (place.z < 0) {
                    MusicSystem::loadBank("Title.bank");
                } else {
                    MusicSystem::setAttributes(place.z);
                }
                MusicSystem::setMusicFile(place.asked);
                // The name the music system settled on, which is then started through Kit
                // directly.
                const std::string event = musicsystem::newMusicFile;
                EXPECT_EQ(event, place.picked) << place.name;
                ASSERT_NE(Kit::startSoundEvent(event), -1) << place.name << ": " << event;
                std::vector<NoteType> notes;
                Constants::getMusicKey(place.root, notes);
                // Parameter names count from 1 and the key's notes from 0, so notes[0] goes to
                // Note1 and notes[3] to Note4. The key has to supply at least four notes.
                for (int n = 0; n < 4; ++n) {
                    Kit::setSoundParameter(event, "Note" + std::to_string(n + 1), static_cast<float>(notes[n]));
                }
                Kit::setSoundParameter(event, "DrumNote", static_cast<float>(Constants::getDrumNote(place.root)));
                // The rms of the next three seconds: 30 blocks of 9600 samples, 288000 in all.
                // Each call carries on where the last one ended, so full and calm measure
                // consecutive stretches of the same music.
                const auto level = [] {
                    double energy = 0;
                    size_t count = 0;
                    for (int block = 0; block < 30; ++block) {
                        for (float s : render(0.1)) {
                            energy += static_cast<double>(s) * s;
                            ++count;
                        }
                        soundtest::advanceSoundClock(0.1);
                    }
                    return std::sqrt(energy / static_cast<double>(count));
                };
                const double full = level();
                EXPECT_GT(full, 0.02) << place.name << ": three seconds of " << event << " are silent";
                // Lowered only after full was measured. The event plays on, so the difference
                // between the two levels comes from the stems that Intensity scales and from the
                // passage heard.
                Kit::setSoundParameter(event, "Intensity", 0.0f);
                const double calm = level();
                EXPECT_GT(calm, 0.005) << place.name << ": the tune plays on without its drums";
                EXPECT_LT(calm, full * 0.95) << place.name << ": intensity 0 leaves out the drums";
                // Stopped before the next place starts, so that its level isn't measured over this
                // music.
                Kit::stopSoundEvent(event, false);
            }
            std::vector<std::string> failed;
            // Failures inside the layer don't stop the test, so the recorded calls are searched
            // for them. Comparing with an empty list prints the offending calls.
            for (const std::string& call : StandIn::calls()) {
                if (call.find(" failed") != std::string::npos || call.find(" refused") != std::string::npos) {
                    failed.push_back(call);
                }
            }
            EXPECT_EQ(failed, std::vector<std::string>{});
            // The dungeon and its boss room both set zone 1, yet the bank is loaded once.
            EXPECT_EQ(soundtest::callsStartingWith("Studio::System::loadBankFile Assets/Sounds/Level1.bank").size(), 1u);
        },
        soundtest::Files::Archive, HALVARON_ASSETS_ARCHIVE);
}

}  // namespace
