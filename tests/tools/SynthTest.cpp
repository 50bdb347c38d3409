// The synthesiser, the song tracker and the Vorbis encoder on small recipes
// with known samples, and the "sounds" and "banks" commands run as the build
// runs them.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "halvaron_assets/Song.h"
#include "halvaron_assets/SoundBanks.h"
#include "halvaron_assets/SoundBuild.h"
#include "halvaron_assets/SoundEncoder.h"
#include "halvaron_assets/Synth.h"
#include "ToolTestSupport.h"
#include "support/TestSupport.h"

using testsupport::readFile;
using testsupport::writeFile;
using tooltest::quoted;
using tooltest::runTool;

namespace {

namespace fs = std::filesystem;

// Parses the text and hands back its first recipe for tests that need just one. A parse failure is
// recorded with EXPECT, since gtest's ASSERT macros need a function that returns void; the caller
// then goes on with a default recipe.
assets::SoundRecipe oneSound(const std::string& text)
{
    std::vector<assets::SoundRecipe> recipes;
    std::string error;
    EXPECT_TRUE(assets::parseSoundRecipes(text, "test.sfx", recipes, error)) << error;
    return recipes.empty() ? assets::SoundRecipe() : recipes[0];
}

// The song counterpart of oneSound, with the same rule: a failed parse marks the test as failed
// but still returns an empty song, so a caller that indexes its stems or patterns relies on the
// text being valid.
assets::SongRecipe oneSong(const std::string& text)
{
    std::vector<assets::SongRecipe> songs;
    std::string error;
    EXPECT_TRUE(assets::parseSongs(text, "test.song", songs, error)) << error;
    return songs.empty() ? assets::SongRecipe() : songs[0];
}

// 64-bit FNV-1a over the samples' bytes, low byte first, so the number doesn't depend on the
// machine's byte order. The cast to unsigned comes before the shift: -2 becomes 0xfffe and feeds
// in fe, then ff.
uint64_t pcmHash(const std::vector<int16_t>& samples)
{
    uint64_t hash = 14695981039346656037ull;
    for (int16_t s : samples) {
        for (int b = 0; b < 2; ++b) {
            hash = (hash ^ ((static_cast<uint16_t>(s) >> (8 * b)) & 0xff)) * 1099511628211ull;
        }
    }
    return hash;
}

// Each pattern holds 4 * 4 * 1 = 16 steps of 0.125 s, so it lasts 2 s and the song 4 s. Rest comes
// first so that the first sound and the loop point both fall at 2 s. The duty of 0.99 keeps the
// wave at +1 for nearly its whole period, which lets tests read gains directly from single
// samples. "loop 2" counts order entries from one.
const std::string kSong = R"(song Tune
  tempo 120
  beats 4
  steps 4
  bars 1
  instrument flat
    osc square duty 0.99
  end
  channel a flat gain 0.5
  channel b flat pan 1
  pattern Rest
    a - - - - - - - - - - - - - - - -
  end
  pattern Play
    a x . . . - - - - - - - - - - - -
    b - - - - - - - - A4 . . . . . . .
  end
  order Rest Play
  loop 2
  stem Tune_B b
end
)";

// Written in C; its tune is transposed, its drum is not.
const std::string kKeySong = R"(song Key
  tempo 60
  beats 1
  steps 1
  bars 2
  key C
  stemsonly
  instrument tone
    osc sine
  end
  instrument drum
    osc sine
  end
  channel tune tone gain 0.5
  channel beat drum gain 0.5
  pattern P
    tune A4 .
    beat x .
  end
  order P
  stem Key_Tune tune transposed
  stem Key_Beat beat
end
)";

TEST(Synth, RecipeAndSongFaultsNameTheFileAndLine)
{
    struct Case {
        const char* text;
        bool song;
        const char* error;
    };
    const Case cases[] = {
        {"sound A\n  length 1\n  osc sine 440\n  wobble 3\nend\n", false, "test.sfx:4: a sound has no setting 'wobble'"},
        {"sound A\n length 1\n osc hum 3\nend\n", false, "test.sfx:3: 'hum' is not a wave"},
        {"# a comment\nsound A\n osc sine 440\nend\n", false, "test.sfx:2: the sound A needs 'length SECONDS'"},
        {"sound A\n length 1\n osc sine 440\n amp 0 1 0 0\nend\n", false, "test.sfx:4: the times of 'amp' must rise"},
        {"sound A\n length 1\n osc sine 440\n", false, "test.sfx:1: the sound A has no 'end'"},
        {"sound A\n rate 100\nend\n", false, "test.sfx:2: '100' is not a whole number from 8000 to 96000"},
        {"sound A\n length 1\n osc sine\nend\n", false, "test.sfx:3: an effect's oscillator needs its frequency"},
        {"sound A\n length 1\n osc sine 9 gain\nend\n", false, "test.sfx:3: 'osc' needs a number here"},
        {"sound A\n length 1\n osc sine 9\nend\nsound A\n", false, "test.sfx:5: the sound A is made twice"},
        {"song S\n instrument i\n  osc sine\n end\n channel c i\n pattern P\n  c C4 . .\n end\n order P\nend\n",
         true, "test.song:7: a pattern line holds 16 steps (beats * steps * bars), not 3"},
        {"song S\n instrument i\n  osc sine\n end\n channel c i\n pattern P\n  c Q4\n end\nend\n", true,
         "test.song:7: 'Q4' is not a note"},
        {"song S\n instrument i\n  osc sine\n end\n pattern P\n  d C4\n end\nend\n", true,
         "test.song:6: no channel 'd' before this pattern"},
        {"song S\n bars 1\n beats 1\n steps 1\n instrument i\n  osc sine\n end\n channel c i\n pattern P\n  c C4\n "
         "end\n order P\n loop 2\nend\n",
         true, "test.song:13: the loop entry is past the order's end"},
        {"song S\n instrument i\n  osc sine\n end\nend\n", true, "test.song:5: the song S needs an 'order'"},
        {"song S\n channel c nothing\nend\n", true, "test.song:2: no instrument 'nothing' before this channel"},
    };
    // Both parsers take the same arguments, so the flag only picks the recipe type and the file
    // name expected at the front of the message.
    for (const Case& c : cases) {
        std::string error;
        bool ok = false;
        if (c.song) {
            std::vector<assets::SongRecipe> songs;
            ok = assets::parseSongs(c.text, "test.song", songs, error);
        } else {
            std::vector<assets::SoundRecipe> recipes;
            ok = assets::parseSoundRecipes(c.text, "test.sfx", recipes, error);
        }
        EXPECT_FALSE(ok) << c.text;
        // rfind from position 0 matches only at the start, so this is a prefix test: a table entry
        // may leave out the tail of a message, but its file and line must come first.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nwanted: " << c.error;
    }
}

// A sine changes sign twice a period, so 440 Hz gives 880 changes in the one second rendered here.
TEST(Synth, ASineOf440HertzCrossesZero880TimesASecond)
{
    const auto recipe = oneSound("sound A\n length 1\n rate 44100\n osc sine 440 gain 0.5\nend\n");
    const std::vector<int16_t> pcm = assets::renderSound(recipe);
    ASSERT_EQ(pcm.size(), 44100u);
    int crossings = 0;
    for (size_t i = 1; i < pcm.size(); ++i) {
        // Zero counts as positive, so the first sample, which is 0, starts no crossing of its own.
        // Sign changes fall at multiples of 1/880 s; the 880th lands just past the last sample,
        // hence the tolerance of one.
        crossings += (pcm[i - 1] < 0) != (pcm[i] < 0) ? 1 : 0;
    }
    EXPECT_NEAR(crossings, 880, 1);
    // Against the formula itself: the phase is summed sample by sample.
    const double expected = 0.5 * std::sin(2.0 * M_PI * 440.0 * 25.0 / 44100.0) * 32767.0;
    // Sample 25 lies 25 * 440 / 44100 = 0.249 periods in, almost at the crest, so the expected
    // value is about 16383.
    EXPECT_NEAR(pcm[25], expected, 1.0);
    const int16_t peak = *std::max_element(pcm.begin(), pcm.end());
    EXPECT_LE(peak, 16384);  // quantised once from 0.5 * 32767
    // Samples are 0.063 radians apart, so one lies within 0.031 of a crest, where the sine has
    // lost less than 0.05 percent: at least about 16375 even at worst.
    EXPECT_GE(peak, 16370);
}

// Times before the first point or after the last take that point's value. Between points the value
// is linear: 0.055 is halfway from 0.01 to 0.1, so it gives the mean of 1 and 0.5, 0.75.
TEST(Synth, EnvelopesHoldTheirEndsAndRunStraightBetweenPoints)
{
    assets::Envelope envelope;
    envelope.add(0.0, 0.0);
    envelope.add(0.01, 1.0);
    envelope.add(0.1, 0.5);
    EXPECT_DOUBLE_EQ(envelope.at(-1.0), 0.0);
    EXPECT_DOUBLE_EQ(envelope.at(0.005), 0.5);
    EXPECT_DOUBLE_EQ(envelope.at(0.01), 1.0);
    EXPECT_DOUBLE_EQ(envelope.at(0.055), 0.75);
    EXPECT_DOUBLE_EQ(envelope.at(5.0), 0.5);

    // A wave that stays at +1 for its first period shows the amplitude as it is.
    const auto recipe = oneSound("sound A\n length 0.2\n rate 8000\n osc square 1 duty 0.99\n amp 0 0 0.01 1 0.1 0.5\nend\n");
    const std::vector<int16_t> pcm = assets::renderSound(recipe);
    ASSERT_EQ(pcm.size(), 1600u);
    // Sample indices are seconds * 8000 and values are amplitude * 32767, rounded: sample 40 is
    // 0.005 s, 0.5 * 32767 = 16383.5, so 16384; sample 440 is 0.055 s, 24575.25, so 24575. The 1
    // Hz wave would drop only at 0.99 s, well after this sound's 0.2 s.
    const std::pair<size_t, int16_t> points[] = {{0, 0}, {40, 16384}, {80, 32767}, {440, 24575}, {800, 16384},
                                                 {1599, 16384}};
    for (const auto& [at, value] : points) {
        EXPECT_EQ(pcm[at], value) << "sample " << at;
    }
}

TEST(Synth, RecipesGiveTheSameSamplesInEveryBuild)
{
    // Noise, filters, crushing and echo, pinned: a change here changes
    // every built sound, so it must be meant (then update the number).
    const auto recipe = oneSound(
        "sound Mix\n length 0.05\n seed 9\n osc saw 300 gain 0.3\n osc noise gain 0.2\n osc noise 2000 gain 0.1\n"
        " osc triangle 150 gain 0.3 detune 20\n pitch 0 1 0.05 2\n amp 0 0 0.004 1 0.05 0.2\n lowpass 4000\n"
        " highpass 100\n crush 10\n echo 0.01 0.4\nend\n");
    const std::vector<int16_t> pcm = assets::renderSound(recipe);
    // No rate is given, so the default of 22050 applies: 0.05 s is 1102.5 frames, which goes up to
    // 1103.
    EXPECT_EQ(pcm.size(), 1103u);
    EXPECT_EQ(pcmHash(pcm), 3400482721306731393ull) << "new hash: " << pcmHash(pcm);
    // A second render in the same process must match, so the noise has to restart from the
    // recipe's seed and no filter or echo state may carry over between calls.
    EXPECT_EQ(assets::renderSound(recipe), pcm);
}

// Checks the step arithmetic first, then the rendered samples against it. The later checks rely on
// these frame numbers: the pattern change at 88200 is also the loop point.
TEST(Synth, NotesBeginOnTheirStepAtTheSongsTempo)
{
    const assets::SongRecipe song = oneSong(kSong);
    // 120 beats a minute, 4 beats a bar: bar 2 begins at 2 s.
    EXPECT_EQ(song.stepFrame(16), 88200);
    // Two order entries of 16 steps each make 32 steps * 0.125 s = 4 s at 44100 frames a second.
    EXPECT_EQ(song.frames(), 176400);
    EXPECT_EQ(song.loopFrame(), 88200);
    // Notes are equal-tempered around A4: C4 is nine semitones down, 440 * 2^(-9/12) = 261.63.
    // Both sharps and flats are read.
    EXPECT_DOUBLE_EQ(assets::noteHertz("A4"), 440.0);
    EXPECT_NEAR(assets::noteHertz("C4"), 261.6256, 1e-3);
    EXPECT_NEAR(assets::noteHertz("F#3"), 184.9972, 1e-3);
    EXPECT_NEAR(assets::noteHertz("Bb2"), 116.5409, 1e-3);

    const std::vector<int16_t> pcm = assets::renderSong(song);
    // Stereo samples are interleaved: frame f has its left sample at 2 * f and its right at 2 * f
    // + 1. The size is therefore twice the frame count.
    ASSERT_EQ(pcm.size(), 2u * 176400);
    size_t first = 0;
    while (first < pcm.size() && pcm[first] == 0) {
        ++first;
    }
    // Halving turns the sample index into a frame number, whichever side sounds first.
    EXPECT_EQ(first / 2, 88200u) << "the first note sounds at bar 2";
    // Centre pan leaves the side at the channel's full gain: 0.5 * 32767 = 16383.5, rounded to
    // 16384. The left side is read because the right one also carries the release of channel b at
    // this frame.
    EXPECT_EQ(pcm[2 * 88200], 16384);  // channel a: gain 0.5, panned centre
    // Channel b enters on step 8 of bar 2, hard right: only its stem holds it.
    const int64_t bEnters = song.stepFrame(24);
    EXPECT_EQ(bEnters, 88200 + 44100);
    // Rendering with a list of channel numbers mixes those channels alone, on the full song's
    // timeline, so frame numbers stay comparable with the mix.
    const std::vector<int16_t> stem = assets::renderSong(song, song.stems[0].channels);
    // b holds to the song's end; its release (0.02 s) sounds on from the
    // loop point, where the song goes on when it wraps, and nowhere else.
    const int64_t tail = 882;
    for (int64_t f = 0; f < bEnters; ++f) {
        ASSERT_EQ(stem[2 * f], 0) << f;
        if (f < 88200 || f > 88200 + tail) {
            ASSERT_EQ(stem[2 * f + 1], 0) << f;
        }
    }
    EXPECT_GT(std::abs(stem[2 * 88200 + 1]), 16000) << "the release goes on at the loop point";
    EXPECT_EQ(stem[2 * bEnters], 0);  // panned hard right
    // Channel b gives no gain and so plays at 1. With the pan hard right and no attack, its very
    // first sample is already at full scale.
    EXPECT_EQ(stem[2 * bEnters + 1], 32767);

    // A song played once ends its tails with it.
    const assets::SongRecipe once = oneSong(std::string(kSong).insert(kSong.find("  loop 2"), "  once\n"));
    // The same channel without the wrap: its right side, which above carried the release at the
    // loop point, must now be silent until the note itself begins.
    const std::vector<int16_t> onceStem = assets::renderSong(once, once.stems[0].channels);
    for (int64_t f = 0; f < bEnters; ++f) {
        ASSERT_EQ(onceStem[2 * f + 1], 0) << f;
    }
}

// Counts upward zero crossings of the left channel over frames [from, to).
int risingCrossings(const std::vector<int16_t>& stereo, int64_t from, int64_t to)
{
    // The loop starts one past "from" so that the frame before it still lies in the range. A sine
    // rises through zero once a period, so over 44100 frames the count is its frequency in hertz.
    int count = 0;
    for (int64_t f = from + 1; f < to; ++f) {
        count += stereo[2 * (f - 1)] < 0 && stereo[2 * f] >= 0 ? 1 : 0;
    }
    return count;
}

// Keys are numbered in semitones above A, so C is 3. The shift for file k is k - 3, brought into
// the range -5 to 6.
TEST(Synth, TransposedStemsMoveTheTuneToEveryKeyByTheSmallerStep)
{
    const assets::SongRecipe song = oneSong(kKeySong);
    EXPECT_EQ(song.key, 3);
    ASSERT_EQ(song.stems.size(), 2u);
    EXPECT_TRUE(song.stems[0].transposed);
    EXPECT_FALSE(song.stems[1].transposed);
    // Written in C (3 above A): file 3 is as written, file 0 (A) three
    // below, file 9 (F#) three above rather than nine below.
    const int shifts[12] = {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, -5, -4};
    // File 9 is 9 - 3 = 6 up, and that tie between six up and six down goes up. File 10 would be 7
    // up, so it goes 7 - 12 = 5 down instead.
    for (int k = 0; k < assets::kKeys; ++k) {
        EXPECT_EQ(assets::keyShift(song, k), shifts[k]) << k;
    }
    // One second of A4 moved up 4 semitones is C#5, 554 Hz; "x" does not move.
    const std::vector<int16_t> up = assets::renderSong(song, {0}, 4);
    // 440 * 2^(4/12) = 554.4. The note is held for two seconds, so the first second holds nothing
    // but the steady tone.
    EXPECT_NEAR(risingCrossings(up, 0, 44100), 554, 1);
    const std::vector<int16_t> drum = assets::renderSong(song, {1}, 4);
    EXPECT_NEAR(risingCrossings(drum, 0, 44100), 440, 1);

    std::vector<assets::SongRecipe> songs;
    std::string error;
    EXPECT_FALSE(assets::parseSongs("song S\n instrument i\n  osc sine\n end\n channel c i\n stem T c transposed\nend\n",
                                    "test.song", songs, error));
    EXPECT_EQ(error, "test.song:6: a transposed stem needs the song's 'key' before it");
}

// A loop of 0.5 s with "loop 0.1" is 11025 frames long, and its first 2205 are a fade from what
// would have followed the end into the sound's own start. A "#" within a word stays part of it;
// one standing apart begins a comment.
TEST(Synth, ALoopEndsRunningOnIntoItsStartAndSharpsAreNotComments)
{
    const auto recipe = oneSound("# a loop\nsound Hiss#2 # its name keeps the sharp\n length 0.5\n loop 0.1\n seed 4\n"
                                 " osc noise gain 0.5\n lowpass 3000\nend\n");
    EXPECT_EQ(recipe.name, "Hiss#2");
    EXPECT_DOUBLE_EQ(recipe.loop, 0.1);
    const std::vector<int16_t> pcm = assets::renderSound(recipe);
    ASSERT_EQ(pcm.size(), 11025u);
    // The frame after the end, in the recipe rendered on, is the loop's first.
    const std::vector<double> on = assets::renderVoice(recipe.voice, 1.0, 22050, 11025 + 2205, 11025 + 2205, 4);
    // At frame 0 the fade is still entirely the continued sound, so going from frame 11024 back to
    // 0 runs on as if the sound had never stopped.
    EXPECT_EQ(pcm[0], assets::quantise({on[11025]})[0]);
    for (size_t i = 2205; i < 11025; ++i) {
        ASSERT_EQ(pcm[i], assets::quantise({on[i]})[0]) << "past the fade the sound is as rendered: " << i;
    }
    EXPECT_EQ(oneSong("song S\n key F#\n instrument i\n  osc sine\n end\n channel c i\n pattern P\n"
                      "  c F#4 . . . . . . . . . . . . . . . # a sharp, then a comment\n end\n order P\nend\n")
                  .patterns[0][0][0],
              "F#4");
}

// Equal input must give equal bytes, since the build tests compare whole files. The name is part
// of that input: the same samples under another name give a different stream.
TEST(Synth, TheEncoderIsDeterministicAndKeepsFormatAndLength)
{
    const auto recipe = oneSound("sound A\n length 0.3\n rate 22050\n osc sine 660 gain 0.4\nend\n");
    const std::vector<int16_t> pcm = assets::renderSound(recipe);
    std::string first, again, renamed, error;
    ASSERT_TRUE(assets::encodeVorbis(pcm, 1, 22050, assets::kEffectQuality, "A", {}, first, error)) << error;
    ASSERT_TRUE(assets::encodeVorbis(pcm, 1, 22050, assets::kEffectQuality, "A", {}, again, error));
    ASSERT_TRUE(assets::encodeVorbis(pcm, 1, 22050, assets::kEffectQuality, "B", {}, renamed, error));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, renamed) << "the stream serial comes from the name";

    assets::VorbisFacts facts;
    std::vector<float> decoded;
    ASSERT_TRUE(assets::decodeVorbisBytes(first, facts, decoded));
    EXPECT_EQ(facts.channels, 1);
    EXPECT_EQ(facts.rate, 22050);
    // 0.3 s * 22050 = 6615 frames. The sound is mono, so the decoded sample count equals the frame
    // count as well.
    EXPECT_EQ(facts.frames, 6615);
    ASSERT_EQ(decoded.size(), pcm.size());
    double error2 = 0, signal2 = 0;
    // Vorbis is lossy, so samples are not compared one by one. The energy of the difference must
    // stay under 1 percent of the signal's, which is 20 dB below it.
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double s = pcm[i] / 32768.0;
        error2 += (decoded[i] - s) * (decoded[i] - s);
        signal2 += s * s;
    }
    EXPECT_LT(error2, signal2 * 0.01) << "the decoded sound is the sound";
}

// Every sound the build makes: decodes, is heard (all but the silent loop),
// stays below full scale and within its kind's length; a loop's ends meet at
// one level; every stem of an event lasts as long as the event.
TEST(Synth, TheBuiltSoundsAreHeardUnclippedWithinTheirLengthsAndLoopWithoutASeam)
{
    // Reads what the build has already written: the folder must exist before this test runs, as
    // directory_iterator throws when it doesn't.
    const std::string folder = std::string(HALVARON_BINARY_DIR) + "/sounds/";
    // Mean power of a run of samples in decibels relative to full scale. The added 1e-12 keeps
    // log10 away from zero, so pure silence gives -120. The caller must keep first + count within
    // the samples.
    const auto levelDb = [](const std::vector<float>& samples, size_t first, size_t count) {
        double energy = 0;
        for (size_t i = first; i < first + count; ++i) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        return 10.0 * std::log10(energy / static_cast<double>(count) + 1e-12);
    };
    std::map<std::string, int64_t> millis;
    size_t effects = 0;
    size_t songs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".ogg") {
            continue;
        }
        assets::VorbisFacts facts;
        std::vector<float> samples;
        ASSERT_TRUE(assets::decodeVorbisBytes(readFile(entry.path().string()), facts, samples)) << name;
        ASSERT_GT(facts.frames, 0) << name;
        // Lengths are kept by file name for the bank check below. This comes before the silent
        // file is skipped, so a bank may still use that file as a stem.
        millis[name] = std::llround(static_cast<double>(facts.frames) * 1000.0 / facts.rate);
        double peak = 0;
        for (float s : samples) {
            peak = std::max(peak, static_cast<double>(std::fabs(s)));
        }
        const bool loop = facts.loopStart >= 0;
        const double seconds = static_cast<double>(facts.frames) / facts.rate;
        if (name == "SilenceStereo.ogg") {
            EXPECT_EQ(peak, 0.0) << "digital silence";
            continue;
        }
        EXPECT_GT(levelDb(samples, 0, samples.size()), -50.0) << name << " is silent";
        EXPECT_LT(peak, 0.995) << name << " reaches full scale";
        // The sample rate tells the two kinds apart: 22050 is an effect, and anything else is held
        // to the rules for music, 44100 and stereo.
        if (facts.rate == 22050) {
            ++effects;
            EXPECT_EQ(facts.channels, 1) << name;
            EXPECT_LE(seconds, loop ? 10.0 : 1.5) << name;
            if (loop) {
                // 10 ms at 22050 is 220.5 frames, taken as 221; effects are mono, so samples and
                // frames are the same here.
                const size_t tenMs = 221;
                EXPECT_NEAR(levelDb(samples, 0, tenMs), levelDb(samples, samples.size() - tenMs, tenMs), 3.0)
                    << name << "'s ends meet at different levels";
            }
        } else {
            ++songs;
            EXPECT_EQ(facts.rate, 44100) << name;
            EXPECT_EQ(facts.channels, 2) << name;
            EXPECT_LE(seconds, 120.0) << name;
        }
    }
    // Without these lower limits an empty or half-built folder would pass, because the loop above
    // would have little or nothing to check.
    EXPECT_GT(effects, 50u);
    EXPECT_GT(songs, 100u);

    // The banks as written: events with their stems, none above the limit,
    // the strings bank naming every event.
    std::set<std::string> events;
    std::set<std::string> strings;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".bank") {
            continue;
        }
        const std::string bank = entry.path().filename().string();
        std::istringstream in(readFile(entry.path().string()));
        std::string line;
        std::string event;
        int64_t length = 0;
        size_t count = 0;
        // The event line's path and length stay in force for the stem lines after it. Lines that
        // begin with another word, such as the header or a "#" comment, match no branch and are
        // passed over.
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first == "string") {
                words >> first;
                strings.insert(first);
            } else if (first.rfind("event:/", 0) == 0) {
                event = first;
                words >> length;
                events.insert(event);
                ++count;
            } else if (first == "stem") {
                std::string stem;
                words >> stem;
                // Must stop the test here: indexing the map with an unknown stem would insert it
                // with length 0 and report a misleading difference.
                ASSERT_EQ(millis.count(stem), 1u) << bank << ": " << stem;
                // Banks hold whole milliseconds while a file's length is counted in frames, so
                // rounding may put the two 1 ms apart.
                EXPECT_NEAR(static_cast<double>(millis[stem]), static_cast<double>(length), 1.0)
                    << event << "'s stem " << stem << " is not as long as the event";
            }
        }
        EXPECT_LE(count, assets::kMostEventsABank) << bank;
    }
    // Comparing the sets works both ways: an event missing from the strings bank fails, and so
    // does a string that names no event.
    EXPECT_EQ(strings, events);
    EXPECT_GT(events.size(), 30u);
}

// Gives each test its own temporary folder with two effects in one recipe file, one song in a
// subfolder, and a text file that the build must pass over. Tests add or overwrite sources and
// then build into a folder they name.
class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(_dir.file("src/Bleeps.sfx"),
                  "sound Low\n length 0.2\n osc sine 220\nend\nsound High\n length 0.2\n osc square 2000 gain 0.2\nend\n");
        writeFile(_dir.file("src/music/Tune.song"), kSong);
        writeFile(_dir.file("src/notes.txt"), "not a recipe");
    }
    // Builds in the test's own process; encoded receives the count per kind.
    bool sounds(const std::string& out, std::string& error, size_t encoded[2] = nullptr)
    {
        std::vector<assets::SoundKindReport> reports;
        const bool ok = assets::buildSounds({_dir.file("src")}, _dir.file(out), reports, error);
        // Index 0 is effects and 1 is music. The counts are copied only after a successful build,
        // so after a failure the caller's array still holds its old values.
        for (size_t k = 0; ok && encoded != nullptr && k < 2; ++k) {
            encoded[k] = reports[k].encoded;
        }
        return ok;
    }
    bool banks(const std::string& text, std::string& error)
    {
        // Each call replaces the same source file. The "out" folder is both where the stems are
        // looked up and where the banks are written, so sounds("out", ...) has to run first for
        // any stem to be found.
        writeFile(_dir.file("banks/Test.txt"), text);
        std::vector<assets::BankReport> reports;
        return assets::buildBanks(_dir.file("banks"), _dir.file("out"), _dir.file("out"), reports, error);
    }
    testsupport::TempDir _dir;
};

TEST_F(SoundCommands, OnlyAChangedRecipeIsEncodedAgainAndTwoBuildsAgree)
{
    // As the build runs it: the report says files, encodings and bytes per kind.
    std::string output;
    ASSERT_EQ(runTool("sounds " + quoted(_dir.file("out")) + " " + quoted(_dir.file("src")), output), 0) << output;
    EXPECT_NE(output.find("effects     2 files    2 encoded"), std::string::npos) << output;
    // One song makes two files: its full mix, Tune, and its one stem, Tune_B.
    EXPECT_NE(output.find("music       2 files    2 encoded"), std::string::npos) << output;
    for (const char* name : {"Low.ogg", "High.ogg", "Tune.ogg", "Tune_B.ogg"}) {
        EXPECT_TRUE(fs::exists(_dir.file("out/") + name)) << name;
    }
    EXPECT_FALSE(fs::exists(_dir.file("out/notes.ogg")));

    std::string error;
    size_t encoded[2] = {9, 9};
    // A new, empty folder forces a full encoding, so the comparison below sets files made by the
    // tool's own process against files made in this one.
    ASSERT_TRUE(sounds("again", error, encoded)) << error;
    EXPECT_EQ(encoded[0], 2u);
    for (const char* name : {"Low.ogg", "High.ogg", "Tune.ogg", "Tune_B.ogg"}) {
        EXPECT_EQ(readFile(_dir.file("out/") + name), readFile(_dir.file("again/") + name)) << name;
    }

    // The time and the bytes are noted before the rebuilds, as the later checks need the first
    // build's state to compare with.
    const auto highTime = fs::last_write_time(_dir.file("out/High.ogg"));
    const std::string low = readFile(_dir.file("out/Low.ogg"));
    ASSERT_TRUE(sounds("out", error, encoded)) << error;
    EXPECT_EQ(encoded[0], 0u);
    EXPECT_EQ(encoded[1], 0u);

    // Only Low changes, from 220 to 330 Hz, though both sounds share this file. One encoding
    // afterwards shows that changes are tracked per sound and not per recipe file.
    writeFile(_dir.file("src/Bleeps.sfx"),
              "sound Low\n length 0.2\n osc sine 330\nend\nsound High\n length 0.2\n osc square 2000 gain 0.2\nend\n");
    ASSERT_TRUE(sounds("out", error, encoded)) << error;
    EXPECT_EQ(encoded[0], 1u);
    EXPECT_EQ(encoded[1], 0u);
    EXPECT_NE(readFile(_dir.file("out/Low.ogg")), low);
    EXPECT_EQ(fs::last_write_time(_dir.file("out/High.ogg")), highTime);

    // A sound no recipe makes goes; a fault stops the build with its place.
    writeFile(_dir.file("src/Bleeps.sfx"), "sound Low\n length 0.2\n osc sine 330\nend\n");
    // The output folder follows the recipes: High.ogg is removed by the build once its recipe is
    // gone.
    ASSERT_TRUE(sounds("out", error)) << error;
    EXPECT_FALSE(fs::exists(_dir.file("out/High.ogg")));
    writeFile(_dir.file("src/Bad.sfx"), "sound Tune\n length 1\n osc sine 3\nend\n");
    // Effects and songs share one folder of names, so an effect called Tune collides with the
    // song's mix and the build fails.
    EXPECT_FALSE(sounds("out", error));
    EXPECT_NE(error.find("Tune.ogg is made already"), std::string::npos) << error;
}

TEST_F(SoundCommands, BanksAreWrittenFromTheirSourcesAndRefuseWhatCannotPlay)
{
    std::string output;
    ASSERT_TRUE(sounds("out", output)) << output;
    // A bare "loop" takes the song's own loop, 2 s to the end, written as 2000 4000. Low has no
    // length of its own and gets its stem's 200 ms, while Blip has no stems and so must state one.
    ASSERT_TRUE(banks("# test\nevent event:/Tune loop\n  stem Tune.ogg Muffle Intensity\n  stem Tune_B.ogg Note1=2\n"
                    "event event:/Blip length 500 loop 100 400\nevent event:/Low\n  stem Low.ogg DrumNote=1\n",
                    output))
        << output;
    EXPECT_EQ(readFile(_dir.file("out/Test.bank")),
              "halvaron-bank 2\n"
              "event:/Tune 4000 loop 2000 4000\n"
              "stem Tune.ogg Muffle Intensity\n"
              "stem Tune_B.ogg Note1=2\n"
              "event:/Blip 500 loop 100 400\n"
              "event:/Low 200\n"
              "stem Low.ogg DrumNote=1\n");
    // Paths are listed in sorted order here, while the bank above keeps the order of its source,
    // with Tune first.
    EXPECT_EQ(readFile(_dir.file("out/Master.strings.bank")),
              "halvaron-bank 2\n# every event path of every bank\n"
              "string event:/Blip\nstring event:/Low\nstring event:/Tune\n");

    struct Case {
        std::string text;
        std::string error;
    };
    std::string tooMany;
    for (int i = 1; i <= 129; ++i) {
        tooMany += "event event:/E" + std::to_string(i) + " length 10\n";
    }
    const std::string file = _dir.file("banks/Test.txt");
    const Case cases[] = {
        {tooMany, file + ":129: a bank holds at most 128 events"},
        {"event event:/A\n  stem Low.ogg\n  stem Gone.ogg\n", file + ":3: the stem Gone.ogg is not among the sounds"},
        {"event event:/A\n  stem Low.ogg Loud\n", file + ":2: 'Loud' is not a stem parameter"},
        {"event event:/A\n", file + ":1: an event without stems needs 'length MS'"},
        {"event music/A length 5\n", file + ":1: 'event' takes a path that begins with \"event:/\""},
        {"stem Low.ogg\n", file + ":1: a stem belongs under an 'event' line"},
        {"event event:/A loop 0 900\n  stem Low.ogg\n", file + ":1: the loop 0..900 ms does not lie within"},
    };
    // The last case shows that a loop is checked against the length its stems give: Low lasts 200
    // ms, so 900 lies outside, and the fault is placed at the event's line, not the stem's.
    for (const Case& c : cases) {
        EXPECT_FALSE(banks(c.text, output)) << c.text;
        EXPECT_NE(output.find(c.error), std::string::npos) << output << "\nwanted: " << c.error;
    }
}

// The twelve files of a transposed stem are numbered 0 to 11 after the stem's name, while the
// plain stem is a single file without a number.
TEST_F(SoundCommands, ATransposedStemIsTwelveFilesAStemsOnlySongNoMixAndALoopIsTagged)
{
    writeFile(_dir.file("src/music/Key.song"), kKeySong);
    writeFile(_dir.file("src/Hum.sfx"), "sound Hum\n length 0.5\n loop 0.1\n osc sine 220\nend\n");
    std::string error;
    ASSERT_TRUE(sounds("out", error)) << error;
    for (int k = 0; k < assets::kKeys; ++k) {
        EXPECT_TRUE(fs::exists(_dir.file("out/Key_Tune" + std::to_string(k) + ".ogg"))) << k;
    }
    EXPECT_TRUE(fs::exists(_dir.file("out/Key_Beat.ogg")));
    EXPECT_FALSE(fs::exists(_dir.file("out/Key.ogg")));
    EXPECT_FALSE(fs::exists(_dir.file("out/Key_Tune12.ogg")));
    assets::VorbisFacts hum;
    ASSERT_TRUE(assets::probeVorbisBytes(readFile(_dir.file("out/Hum.ogg")), hum));
    EXPECT_EQ(hum.loopStart, 0);
    // The tagged loop is the whole sound, 0.5 s * 22050 = 11025 frames from frame 0. The 0.1 in
    // the recipe sets only the length of the fade and does not shorten it.
    EXPECT_EQ(hum.loopLength, 11025);
    assets::VorbisFacts low;
    ASSERT_TRUE(assets::probeVorbisBytes(readFile(_dir.file("out/Low.ogg")), low));
    EXPECT_EQ(low.loopStart, -1) << "a one-shot has no loop";
}

}  // namespace
