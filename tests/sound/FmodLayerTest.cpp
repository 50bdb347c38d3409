// Our sound layer on its own: channel handles and timing on the layer's
// clock, the mix it would hand to a sound device, the bank text, and files
// read through the game's archive callbacks on the layer's own threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#include "services/FileUtilsZip.h"
#include "SoundFixture.h"
#include "fmod/FmodLowLevel.h"
#include "fmod/FmodStandIn.h"
#include "fmod/FmodStudio.h"

namespace {

namespace StandIn = FMOD::StandIn;
using soundtest::soundPath;

// Checked while compiling: if Sound could be copied or Channel assigned, the build would stop here
// and no test would need to run.
static_assert(!std::is_copy_constructible_v<FMOD::Sound> && !std::is_copy_assignable_v<FMOD::Channel>,
              "layer objects are handles: copying one would copy nothing the layer knows");
static_assert(!std::is_default_constructible_v<FMOD::System> &&
                  !std::is_default_constructible_v<FMOD::Studio::EventInstance>,
              "only the layer makes its objects");

// Gives each test a freshly reset layer with no sound device and a clock that moves when told to,
// so times can be checked to the millisecond. A test calls start() to make the studio system, and
// TearDown releases it.
class Layer : public ::testing::Test {
protected:
    void SetUp() override
    {
        soundtest::assetsFolder();
        // The reset comes first so that it cannot undo the two settings made after it.
        StandIn::reset();
        StandIn::allowDevice(false);
        StandIn::useManualClock(true);
    }
    void TearDown() override
    {
        // Null if the test never called start() or has released the system itself. A test that
        // releases it early must set the pointer to null, or it would be released twice.
        if (_studio != nullptr) {
            _studio->release();
        }
        StandIn::reset();
    }

    // Creates and initialises the studio system, keeps it in _studio and returns its low-level
    // part, which belongs to the studio system and goes with it. Calling it again overwrites
    // _studio, so the earlier system has to be released first. The checks are EXPECTs because a
    // function that returns a value cannot use ASSERT.
    FMOD::System* start(int channels = 256)
    {
        EXPECT_EQ(FMOD::Studio::System::create(&_studio), FMOD_OK);
        EXPECT_EQ(_studio->initialize(channels, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        FMOD::System* low = nullptr;
        EXPECT_EQ(_studio->getLowLevelSystem(&low), FMOD_OK);
        EXPECT_FALSE(StandIn::deviceOpen());
        return low;
    }

    // The default mode loops, so a test that wants a single pass has to set the channel's loop
    // count to 0. Returns null when the sound could not be made, after noting the failure.
    FMOD::Sound* sound(FMOD::System* low, const std::string& name, FMOD_MODE mode = FMOD_LOOP_NORMAL)
    {
        FMOD::Sound* made = nullptr;
        EXPECT_EQ(low->createSound(name.c_str(), mode, nullptr, &made), FMOD_OK) << name;
        return made;
    }

    static void advance(double ms) { StandIn::advanceClock(ms); }

    FMOD::Studio::System* _studio = nullptr;
};

#ifndef _WIN32
// A player whose sound server is missing hears nothing; the layer still
// starts (the game plays silent) but must say so, with the reason, or the
// silence has no explanation anywhere.
TEST_F(Layer, AnUnreachableSoundServerIsSaidWithItsReason)
{
    const char* was = std::getenv("PULSE_SERVER");
    // Copied at once, because setenv may make the text getenv pointed to invalid. Afterwards the
    // old pointer is only compared with null.
    const std::string kept = was != nullptr ? was : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/halvaron-test/native", 1);
    // Overrides the fixture's setting, since the layer has to try a real device here to fail at
    // it.
    StandIn::allowDevice(true);
    ::testing::internal::CaptureStderr();
    // The checks up to the restoring of the variable are EXPECTs: an ASSERT would leave the test
    // with the false server still set for the whole process.
    EXPECT_EQ(FMOD::Studio::System::create(&_studio), FMOD_OK);
    EXPECT_EQ(_studio->initialize(64, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // A variable that was not set has to be removed again, not set to an empty text, because a
    // program can tell the two apart.
    if (was != nullptr) {
        ::setenv("PULSE_SERVER", kept.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
    EXPECT_FALSE(StandIn::deviceOpen());
    EXPECT_NE(said.find("Sound output cannot be opened: Connection refused"), std::string::npos) << said;
}
#endif

TEST_F(Layer, FinishedChannelsLoseTheirHandlesForGood)
{
    FMOD::System* low = start(1);  // one slot: every play reuses it
    FMOD::Sound* step = sound(low, soundPath("Step.ogg"));
    FMOD::Sound* wind = sound(low, soundPath("Wind.ogg"));
    FMOD::Channel* first = nullptr;
    ASSERT_EQ(low->playSound(step, nullptr, false, &first), FMOD_OK);
    // The sound was made looping; without this the channel would start over at 500 ms and never
    // finish.
    ASSERT_EQ(first->setLoopCount(0), FMOD_OK);
    // Step.ogg lasts 500 ms. At 499 the handle still works, and 2 ms later, at 501, it is dead.
    advance(499);
    FMOD::Sound* current = nullptr;
    EXPECT_EQ(first->getCurrentSound(&current), FMOD_OK);
    EXPECT_EQ(current, step);
    advance(2);
    EXPECT_EQ(first->getCurrentSound(&current), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(current, nullptr);
    // Starts as true, so the false read below must have been written by the layer even though the
    // call failed.
    bool isPlaying = true;
    EXPECT_EQ(first->isPlaying(&isPlaying), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(isPlaying);

    FMOD::Channel* second = nullptr;
    ASSERT_EQ(low->playSound(wind, nullptr, false, &second), FMOD_OK);
    // The slot is the same one but the handle is new, which is how the layer can tell a late call
    // for the finished sound from one for the sound now playing.
    EXPECT_NE(second, first);
    EXPECT_EQ(first->setVolume(0.1f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(first->stop(), FMOD_ERR_INVALID_HANDLE);
    float volume = 0.0f;
    EXPECT_EQ(second->getVolume(&volume), FMOD_OK);
    // Still full volume: the 0.1 sent through the old handle did not reach the channel that took
    // over its slot.
    EXPECT_EQ(volume, 1.0f);

    FMOD::Channel* third = nullptr;
    // With its one slot taken the layer refuses the new sound and does not cut off the one
    // playing. Stopping that one frees the slot at once, with no step of the clock.
    EXPECT_EQ(low->playSound(step, nullptr, false, &third), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(second->stop(), FMOD_OK);
    EXPECT_EQ(second->getCurrentSound(&current), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(low->playSound(step, nullptr, false, &third), FMOD_OK);

    // Releasing a sound stops what plays it.
    EXPECT_EQ(step->release(), FMOD_OK);
    EXPECT_EQ(third->getCurrentSound(&current), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(Layer, ChannelsPlayForTheirLengthOnTheClock)
{
    struct Case {
        const char* name;
        const char* file;
        FMOD_MODE mode;
        int loopCount;
        // Multiplied by the rate read back from the channel, as the files differ in rate.
        float speed;      // times the file's rate
        double pausedMs;  // of the channel, 100 ms in
        bool groupPause;  // the pause is its group's
        // Time on the clock from the start, pauses included. The paused rows play 100 ms, wait 300
        // and play the remaining 400, which makes 800. A loop count of 2 means two repeats after
        // the first pass: 3 x 500 = 1500.
        double endsAt;    // ms; 0: never
    };
    const Case cases[] = {
        {"one pass", "Step.ogg", FMOD_LOOP_NORMAL, 0, 1.0f, 0, false, 500},
        {"twice as fast", "Step.ogg", FMOD_LOOP_NORMAL, 0, 2.0f, 0, false, 250},
        {"three passes", "Step.ogg", FMOD_LOOP_NORMAL, 2, 1.0f, 0, false, 1500},
        {"a file at 22050 Hz", "Thud.ogg", FMOD_LOOP_NORMAL, 0, 1.0f, 0, false, 1000},
        {"made not to loop", "Step.ogg", FMOD_LOOP_OFF, -1, 1.0f, 0, false, 500},
        {"paused a while", "Step.ogg", FMOD_LOOP_NORMAL, 0, 1.0f, 300, false, 800},
        {"its group paused", "Step.ogg", FMOD_LOOP_NORMAL, 0, 1.0f, 300, true, 800},
        {"for ever", "Step.ogg", FMOD_LOOP_NORMAL, -1, 1.0f, 0, false, 0},
    };
    FMOD::System* low = start();
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(low->createChannelGroup("Effects", &group), FMOD_OK);
    for (const Case& c : cases) {
        FMOD::Sound* played = sound(low, soundPath(c.file), c.mode);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(low->playSound(played, group, false, &channel), FMOD_OK);
        channel->setLoopCount(c.loopCount);
        float rate = 0.0f;
        channel->getFrequency(&rate);
        channel->setFrequency(rate * c.speed);
        double elapsed = 0;
        if (c.pausedMs > 0) {
            advance(100);
            // Channel and ChannelGroup share the base ChannelControl, but the two arms of ?: need
            // one common type, so one of them is cast to it.
            FMOD::ChannelControl* paused = c.groupPause ? static_cast<FMOD::ChannelControl*>(group) : channel;
            paused->setPaused(true);
            advance(c.pausedMs);
            paused->setPaused(false);
            elapsed = 100 + c.pausedMs;
        }
        bool isPlaying = false;
        if (c.endsAt == 0) {
            // Ten thousand seconds, or 20000 passes of the half-second file.
            advance(1e7);
            EXPECT_EQ(channel->isPlaying(&isPlaying), FMOD_OK) << c.name;
            EXPECT_EQ(StandIn::channels().back().remainingMs, -1) << c.name;
            // This channel would never end by itself, so it is stopped before the test moves on;
            // the other rows expect an empty channel list when they finish.
            channel->stop();
            continue;
        }
        // Stops 1 ms short of the end. For the paused rows that is 800 - 1 - 400 = 399 ms more.
        advance(c.endsAt - 1 - elapsed);
        EXPECT_EQ(channel->isPlaying(&isPlaying), FMOD_OK) << c.name;
        // What remains is counted in time on the clock, not in length of the file: the row at
        // double speed also shows 1 ms here, though 2 ms of its sound are left.
        EXPECT_NEAR(StandIn::channels().back().remainingMs, 1.0, 1e-6) << c.name;
        advance(2);
        EXPECT_EQ(channel->isPlaying(&isPlaying), FMOD_ERR_INVALID_HANDLE) << c.name;
        EXPECT_TRUE(StandIn::channels().empty()) << c.name;
    }
}

struct Measured {
    double leftRms = 0;
    double rightRms = 0;
    int crossings = 0;  // of the left side
};

// Renders the next frames of the mix and sums them up as loudness per side and sign changes on the
// left. The samples are interleaved, left at 2 * i and right at 2 * i + 1. Each call moves
// playback on, so two calls measure different stretches of the sound.
Measured measure(int frames)
{
    std::vector<float> out(static_cast<size_t>(2 * frames));
    EXPECT_EQ(StandIn::render(out.data(), frames), frames);
    Measured m;
    for (int i = 0; i < frames; ++i) {
        m.leftRms += out[2 * i] * out[2 * i];
        m.rightRms += out[2 * i + 1] * out[2 * i + 1];
        // A tone changes sign twice in each cycle, so its pitch can be read from the count: 440 Hz
        // over 0.1 s is 44 cycles and 88 crossings.
        if (i > 0 && (out[2 * i - 2] < 0) != (out[2 * i] < 0)) {
            ++m.crossings;
        }
    }
    m.leftRms = std::sqrt(m.leftRms / frames);
    m.rightRms = std::sqrt(m.rightRms / frames);
    return m;
}

TEST_F(Layer, TheMixFollowsVolumePanPitchAndPause)
{
    FMOD::System* low = start();
    FMOD::Sound* step = sound(low, soundPath("Step.ogg"));      // mono 440 Hz at half scale
    FMOD::Sound* stereo = sound(low, soundPath("Stereo.ogg"));  // 330 Hz on both sides
    FMOD::Channel* channel = nullptr;
    // Started paused, so the first row can show that a paused channel adds nothing to the mix.
    ASSERT_EQ(low->playSound(step, nullptr, true, &channel), FMOD_OK);
    const int frames = 4800;  // 0.1 s at the mixer's 48 kHz
    // The RMS of a sine is its peak divided by the square root of 2: 0.5 / 1.414 is about 0.354.
    const double sine = 0.5 / std::sqrt(2.0);

    struct Case {
        const char* name;
        float volume;
        float pan;
        float speed;
        bool paused;
        double left;
        double right;
        // Zero leaves the crossings unchecked, as in the rows whose left side is silent and has no
        // pitch to measure.
        int crossings;
    };
    // A mono sound is panned at equal power: in the centre each side gets the square root of 0.5,
    // about 0.71 of the tone, and at one end that side gets all of it. An octave down is 220 Hz,
    // hence 44 crossings.
    const Case cases[] = {
        {"paused", 1.0f, 0.0f, 1.0f, true, 0.0, 0.0, 0},
        {"left", 0.5f, -1.0f, 1.0f, false, 0.5 * sine, 0.0, 88},
        {"centre", 1.0f, 0.0f, 1.0f, false, sine * std::sqrt(0.5), sine * std::sqrt(0.5), 88},
        {"right, an octave up", 1.0f, 1.0f, 2.0f, false, 0.0, sine, 0},
        {"an octave down", 1.0f, -1.0f, 0.5f, false, sine, 0.0, 44},
    };
    // The rows share one channel, so each has to set volume, pan, frequency and pause, or it would
    // inherit them from the row before.
    for (const Case& c : cases) {
        channel->setVolume(c.volume);
        channel->setPan(c.pan);
        channel->setFrequency(44100.0f * c.speed);
        channel->setPaused(c.paused);
        const Measured m = measure(frames);
        EXPECT_NEAR(m.leftRms, c.left, 0.05 * sine) << c.name;
        EXPECT_NEAR(m.rightRms, c.right, 0.05 * sine) << c.name;
        if (c.crossings > 0) {
            // The stretch measured may begin anywhere within a cycle, so the count can be off by a
            // crossing or so.
            EXPECT_NEAR(m.crossings, c.crossings, 2) << c.name;
        }
    }
    channel->stop();

    // Stereo sounds balance instead of panning.
    ASSERT_EQ(low->playSound(stereo, nullptr, false, &channel), FMOD_OK);
    // Full right silences the left side entirely and leaves the right at its own level; the left
    // is not folded into it.
    channel->setPan(1.0f);
    Measured m = measure(frames);
    EXPECT_EQ(m.leftRms, 0.0);
    EXPECT_NEAR(m.rightRms, sine, 0.05 * sine);
    channel->setPan(0.0f);
    m = measure(frames);
    // In the centre a stereo sound keeps its full level on both sides, where a mono one drops to
    // 0.71.
    EXPECT_NEAR(m.leftRms, sine, 0.05 * sine);
    EXPECT_NEAR(m.crossings, 66, 2);
    channel->stop();

    // Each side of a stereo sound stays on its own side.
    ASSERT_EQ(low->playSound(sound(low, soundPath("Sides.ogg")), nullptr, false, &channel), FMOD_OK);
    m = measure(frames);
    EXPECT_NEAR(m.leftRms, sine, 0.05 * sine);
    // The right side of this file is all but silent, so a left tone leaking across or a swap of
    // the sides would show here.
    EXPECT_LT(m.rightRms, 0.01 * sine);
    EXPECT_NEAR(m.crossings, 88, 2);
}

// The archive's callbacks, watched: which thread calls them and how often.
struct Watched {
    // Guards the fields below, because the callbacks can run on the layer's loading thread while
    // the test's own thread is mixing.
    std::mutex lock;
    std::vector<std::thread::id> opens;
    int reads = 0;
    int seeks = 0;
};
// The callbacks use this without checking it for null, so it has to be set before they are
// installed and stay set until the studio system is released.
Watched* _watched = nullptr;

// Notes the calling thread, then passes the call on to the archive. The lock is let go first, so
// it covers the note and not the opening itself.
FMOD_RESULT watchedOpen(const char* name, unsigned* size, void** handle, void* user)
{
    {
        std::lock_guard<std::mutex> guard(_watched->lock);
        _watched->opens.push_back(std::this_thread::get_id());
    }
    return FileUtilsZip::useropen(name, size, handle, user);
}
FMOD_RESULT watchedRead(void* handle, void* buffer, unsigned size, unsigned* read, void* user)
{
    {
        std::lock_guard<std::mutex> guard(_watched->lock);
        ++_watched->reads;
    }
    return FileUtilsZip::userread(handle, buffer, size, read, user);
}
FMOD_RESULT watchedSeek(void* handle, unsigned position, void* user)
{
    {
        std::lock_guard<std::mutex> guard(_watched->lock);
        ++_watched->seeks;
    }
    return FileUtilsZip::userseek(handle, position, user);
}

// Renders seconds of the file played as a stream or as a sample, looping.
std::vector<float> renderWhole(FMOD::System* low, const std::string& name, FMOD_MODE mode, double seconds)
{
    FMOD::Sound* made = nullptr;
    EXPECT_EQ(low->createSound(name.c_str(), mode, nullptr, &made), FMOD_OK) << name;
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(low->playSound(made, nullptr, false, &channel), FMOD_OK);
    // At the mixer's 48 kHz, 3.5 seconds are 168000 frames, rendered below in 35 steps of 4800.
    // The min keeps a shorter last step inside the buffer.
    const int frames = static_cast<int>(seconds * 48000);
    std::vector<float> out(static_cast<size_t>(2 * frames));
    for (int at = 0; at < frames; at += 4800) {
        StandIn::render(out.data() + 2 * at, std::min(4800, frames - at));
    }
    // Releasing the sound also stops its channel, so the next rendering starts with nothing else
    // in the mix.
    made->release();
    return out;
}

// Plays one song three ways, from the disk, as an archived sample and as an archived stream, and
// wants the same output from all three, sample for sample. The length of 3.5 seconds takes
// playback past the song's end, so the join of the loop is compared as well.
TEST_F(Layer, ArchivedFilesReadThroughTheCallbacksOnOtherThreadsPlayAsTheirSource)
{
    // Straight from the source file on disk: the reference.
    FMOD::System* low = start();
    const std::vector<float> reference = renderWhole(low, soundPath("Song.ogg"), FMOD_LOOP_NORMAL, 3.5);
    // start() below overwrites _studio, so the first system has to be gone by then. Clearing the
    // pointer also keeps TearDown from releasing it again should an ASSERT end the test in
    // between.
    _studio->release();
    _studio = nullptr;

    auto* files = new FileUtilsZip(soundtest::archivePath());
    ASSERT_TRUE(files->init());
    ASSERT_TRUE(files->loadFiles());
    gx::FileUtils::setDelegate(files);
    Watched watched;
    _watched = &watched;
    low = start();
    // Installed before anything is loaded, so that the bank and both forms of the song go through
    // the watched callbacks.
    ASSERT_EQ(low->setFileSystem(watchedOpen, FileUtilsZip::userclose, watchedRead, watchedSeek, nullptr, nullptr, -1),
              FMOD_OK);
    FMOD::Studio::Bank* bank = nullptr;
    ASSERT_EQ(_studio->loadBankFile("Assets/Sounds/Forest.bank", FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK);
    const std::vector<float> sample = renderWhole(low, "Assets/Sounds/Song.ogg", FMOD_LOOP_NORMAL, 3.5);
    // Taken before the stream is made, so that what the stream opens is not counted among the
    // loads.
    const size_t loadingOpens = watched.opens.size();
    // A stream is read while it plays, here by the thread that mixes: across
    // its end it is sought back to the start.
    const int seeksBefore = watched.seeks;
    const std::vector<float> stream =
        renderWhole(low, "Assets/Sounds/Song.ogg", FMOD_LOOP_NORMAL | FMOD_CREATESTREAM, 3.5);
    EXPECT_EQ(sample, reference);
    EXPECT_EQ(stream, reference);
    // Going back to the start for the second pass takes at least one seek while the stream plays.
    EXPECT_GT(watched.seeks, seeksBefore);
    EXPECT_GT(watched.reads, 3);

    // Has to stop the test if it fails, as the loop below indexes the list up to this count.
    ASSERT_EQ(loadingOpens, 2u);  // the bank and the sample
    for (size_t i = 0; i < loadingOpens; ++i) {
        EXPECT_NE(watched.opens[i], std::this_thread::get_id()) << "loads run on the loading thread";
    }
    // The place for the result is null, and that is reported ahead of the file being missing.
    EXPECT_EQ(low->createSound("Assets/Sounds/Missing.ogg", FMOD_LOOP_NORMAL, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    FMOD::Sound* missing = nullptr;
    EXPECT_EQ(low->createSound("Assets/Sounds/Missing.ogg", FMOD_LOOP_NORMAL, nullptr, &missing),
              FMOD_ERR_FILE_NOTFOUND);
    // This file is found but cannot be read as sound, which gives a different error from a missing
    // one.
    EXPECT_EQ(low->createSound("Assets/Sounds/Noise.ogg", FMOD_LOOP_NORMAL, nullptr, &missing), FMOD_ERR_FORMAT);
    EXPECT_EQ(missing, nullptr);
    // The order matters: the system goes first, so that none of its threads can still call back
    // once _watched is null and the archive is taken down.
    _studio->release();
    _studio = nullptr;
    _watched = nullptr;
    gx::FileUtils::destroyInstance();
}

// A sound made without blocking is there at once and read in the
// background: until it lands it is loading and plays nothing, then it plays
// exactly as one made blocking. A missing file says so once it is looked at;
// one released while loading lands on nothing.
TEST_F(Layer, ASoundMadeWithoutBlockingIsReadInTheBackground)
{
    FMOD::System* low = start();
    const std::string song = soundPath("Song.ogg");
    // Rendered first, by a blocking sound from its very start, to compare with what the background
    // one plays later.
    const std::vector<float> reference = renderWhole(low, song, FMOD_LOOP_NORMAL, 0.5);
    FMOD::Sound* blocking = sound(low, song);
    unsigned blockingLength = 0;
    ASSERT_EQ(blocking->getLength(&blockingLength), FMOD_OK);
    ASSERT_EQ(blocking->release(), FMOD_OK);

    // Keeps the background loads from finishing, so the loading state below can be looked at
    // without racing the loading thread.
    StandIn::holdLoads(true);
    FMOD::Sound* made = sound(low, song, FMOD_LOOP_NORMAL | FMOD_NONBLOCKING);
    // Making it succeeds even though there is no such file: without blocking, the error cannot be
    // known yet and is reported later.
    FMOD::Sound* missing = sound(low, soundPath("Missing.ogg"), FMOD_NONBLOCKING);
    FMOD::Sound* dropped = sound(low, song, FMOD_NONBLOCKING);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(missing, nullptr);
    // Starts as READY, so the LOADING read below must come from the layer.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    bool busy = false;
    EXPECT_EQ(made->getOpenState(&state, nullptr, nullptr, &busy), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_LOADING);
    EXPECT_TRUE(busy);
    unsigned length = 0;
    EXPECT_EQ(made->getLength(&length), FMOD_ERR_NOT_READY);
    FMOD::Channel* channel = nullptr;
    // Playing too early is refused and not put off: no channel is made and none will start once
    // the load lands.
    EXPECT_EQ(low->playSound(made, nullptr, false, &channel), FMOD_ERR_NOT_READY);
    EXPECT_EQ(channel, nullptr);
    EXPECT_TRUE(StandIn::channels().empty());
    // Released while its load is still held back, so the load finishes with no sound left to
    // receive it.
    ASSERT_EQ(dropped->release(), FMOD_OK);
    StandIn::holdLoads(false);
    advance(0);  // what was started lands before the hand-stepped clock moves

    EXPECT_EQ(made->getOpenState(&state, nullptr, nullptr, &busy), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
    EXPECT_FALSE(busy);
    ASSERT_EQ(made->getLength(&length), FMOD_OK);
    EXPECT_EQ(length, blockingLength);
    ASSERT_EQ(low->playSound(made, nullptr, false, &channel), FMOD_OK);
    std::vector<float> heard(reference.size());
    // The buffer holds two floats a frame. Half a second is 24000 frames, rendered in the same
    // steps of 4800 as the reference.
    const int frames = static_cast<int>(heard.size() / 2);
    for (int at = 0; at < frames; at += 4800) {
        StandIn::render(heard.data() + 2 * at, std::min(4800, frames - at));
    }
    EXPECT_EQ(heard, reference);

    // The error comes back twice, as the result of the call and as the state, and the calls below
    // give the same reason.
    EXPECT_EQ(missing->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
    EXPECT_EQ(missing->getLength(&length), FMOD_ERR_FILE_NOTFOUND);
    EXPECT_EQ(low->playSound(missing, nullptr, false, &channel), FMOD_ERR_FILE_NOTFOUND);
    // A sound that failed to load is still a handle of the caller's and is released like any
    // other.
    EXPECT_EQ(missing->release(), FMOD_OK);
    EXPECT_EQ(made->release(), FMOD_OK);
}

TEST_F(Layer, BanksAreTextWithOneEventALine)
{
    struct Case {
        const char* name;
        std::string text;
        FMOD_RESULT result;
        // An empty list means a good bank without events in the rows that load; the rows that fail
        // never reach the comparison.
        std::vector<std::string> events;  // path and length
    };
    // "event:/" has 7 characters, and 248 more make 255, which with the closing zero just fills
    // the buffer of 256 below. The row that adds a "y" reaches 256 and must be refused.
    const std::string longPath = "event:/" + std::string(248, 'x');  // 255 characters
    const std::vector<Case> cases = {
        {"comments, blank lines and CR LF",
         "halvaron-bank 1\r\n# music\r\n\r\nevent:/A 10\r\n  event:/B   0  \r\n",
         FMOD_OK,
         {"event:/A 10", "event:/B 0"}},
        {"only the header", "halvaron-bank 1\n", FMOD_OK, {}},
        {"the longest path", "halvaron-bank 1\n" + longPath + " 5\n", FMOD_OK, {longPath + " 5"}},
        {"empty", "", FMOD_ERR_FORMAT, {}},
        {"no header", "event:/A 10\n", FMOD_ERR_FORMAT, {}},
        {"another version", "halvaron-bank 3\nevent:/A 10\n", FMOD_ERR_FORMAT, {}},
        {"a third field", "halvaron-bank 1\nevent:/A 10 loop\n", FMOD_ERR_FORMAT, {}},
        {"no length", "halvaron-bank 1\nevent:/A\n", FMOD_ERR_FORMAT, {}},
        {"a word for a length", "halvaron-bank 1\nevent:/A ten\n", FMOD_ERR_FORMAT, {}},
        {"a negative length", "halvaron-bank 1\nevent:/A -5\n", FMOD_ERR_FORMAT, {}},
        {"a path too long", "halvaron-bank 1\n" + longPath + "y 5\n", FMOD_ERR_FORMAT, {}},
    };
    start();
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        // Named after its row, so each bank has a path of its own and cannot be taken for one
        // loaded before.
        const std::string path = dir.file(std::string(c.name) + ".bank");
        testsupport::writeFile(path, c.text);
        FMOD::Studio::Bank* bank = nullptr;
        ASSERT_EQ(_studio->loadBankFile(path.c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), c.result) << c.name;
        // A refused bank leaves the pointer null, so there are no events to list and nothing to
        // unload.
        if (c.result != FMOD_OK) {
            EXPECT_EQ(bank, nullptr);
            continue;
        }
        // Room for eight events, more than any row holds.
        FMOD::Studio::EventDescription* list[8];
        int count = 0;
        ASSERT_EQ(bank->getEventList(list, 8, &count), FMOD_OK);
        std::vector<std::string> events;
        for (int i = 0; i < count; ++i) {
            char text[256];
            int length = 0;
            list[i]->getPath(text, sizeof text, nullptr);
            list[i]->getLength(&length);
            events.push_back(std::string(text) + " " + std::to_string(length));
        }
        EXPECT_EQ(events, c.events) << c.name;
        FMOD::Studio::Bank* again = nullptr;
        // The same path cannot be loaded twice while the first bank is still there.
        EXPECT_EQ(_studio->loadBankFile(path.c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &again), FMOD_ERR_ALREADY_LOADED);
        EXPECT_EQ(bank->unload(), FMOD_OK);
    }

    // Paths that do not fit the caller's buffer are cut and say so.
    FMOD::Studio::Bank* bank = nullptr;
    ASSERT_EQ(_studio->loadBankFile(soundPath("Master.bank").c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank), FMOD_OK);
    FMOD::Studio::EventDescription* first = nullptr;
    int count = 0;
    ASSERT_EQ(bank->getEventList(&first, 1, &count), FMOD_OK);
    EXPECT_EQ(count, 1);
    // Room for four characters and the closing zero, so the path is cut to "even".
    char text[5];
    int retrieved = 0;
    EXPECT_EQ(first->getPath(text, sizeof text, &retrieved), FMOD_ERR_TRUNCATED);
    EXPECT_STREQ(text, "even");
    // The size the whole path would need, 17 characters and the zero, and not the 5 bytes written;
    // a caller can use it to make a buffer that fits.
    EXPECT_EQ(retrieved, 18);  // "event:/Music/Boss" and its zero

    StandIn::failBankLoad(true);
    EXPECT_EQ(_studio->loadBankFile(soundPath("Forest.bank").c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank),
              FMOD_ERR_FILE_BAD);
    // The pointer still held the Master bank from above, so null here shows that a failed load
    // clears it.
    EXPECT_EQ(bank, nullptr);
}

}  // namespace
