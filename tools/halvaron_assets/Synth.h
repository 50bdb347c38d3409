#pragma once
// The synthesiser: sound effects made from text recipes (".sfx" files), and
// the voice that the song tracker (Song.h) plays its notes with.
//
// A ".sfx" file holds one sound a block; a word that begins with "#" starts
// a comment:
//
//   sound Chime                  the file written is Chime.ogg
//     length 0.6                 seconds
//     rate 22050                 frames a second (22050 when not given)
//     channels 1                 1 or 2 (1 when not given)
//     seed 7                     the noise's seed (1 when not given)
//     osc sine 880 gain 0.5      a wave: sine, square, saw, triangle or noise,
//     osc square 440 duty 0.25     its frequency in Hz (noise without one is
//     osc noise gain 0.1           white; with one it holds each value for a
//                                  period), duty (square), gain, detune cents
//     pitch 0 1  0.3 0.5         frequency multiplier at times (seconds)
//     amp 0 0  0.01 1  0.6 0     amplitude at times; straight lines between
//     lowpass 3000               one-pole filters, cut-off in Hz
//     highpass 80
//     crush 6                    bits kept
//     echo 0.12 0.35             delay in seconds, feedback
//     loop 0.2                   a loop: the recipe renders this many seconds
//                                  past its length and cross-fades them over
//                                  its start, so its end runs on into its start
//   end
//
// An envelope holds its first value before its first point and its last
// value after its last one. Everything is computed in double precision and
// quantised to 16 bits once at the end, so a recipe gives the same samples
// in every build.

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Splits text into lines of words, without comments; each line keeps its number.
struct RecipeLine {
    size_t number = 0;
    std::vector<std::string> words;
};
std::vector<RecipeLine> recipeLines(const std::string& text);

// Numbers read from words, failing with the file and line.
class RecipeReader {
public:
    explicit RecipeReader(std::string file) : _file(std::move(file)) {}
    bool fail(size_t line, const std::string& message);
    bool number(const RecipeLine& line, size_t at, double low, double high, double& out);
    bool whole(const RecipeLine& line, size_t at, long low, long high, long& out);
    const std::string& error() const { return _error; }
    const std::string& file() const { return _file; }

private:
    std::string _file;
    std::string _error;
};

class Envelope {
public:
    // Constant value until points are given.
    explicit Envelope(double value = 1.0) : _value(value) {}
    void add(double seconds, double value) { _points.push_back({seconds, value}); }
    bool empty() const { return _points.empty(); }
    double at(double seconds) const;

private:
    struct Point {
        double seconds;
        double value;
    };
    double _value;
    std::vector<Point> _points;
};

struct Oscillator {
    enum class Wave { Sine, Square, Saw, Triangle, Noise };
    Wave wave = Wave::Sine;
    double hertz = 0;  // for an effect in Hz; for an instrument a multiple of the note (0: 1)
    double duty = 0.5;
    double gain = 1.0;
    double detuneCents = 0;
};

// How one sound or one instrument's note is made.
struct Voice {
    std::vector<Oscillator> oscillators;
    Envelope pitch{1.0};
    Envelope amp{1.0};
    double release = 0.02;  // seconds of fade after a note's gate (instruments only)
    double lowpass = 0;
    double highpass = 0;
    int crush = 0;
    double echoDelay = 0;
    double echoFeedback = 0;
};

// Reads one voice setting ("osc", "pitch", "amp", "release", "lowpass",
// "highpass", "crush", "echo"); false without an error for another word.
bool readVoiceLine(RecipeReader& reader, const RecipeLine& line, bool instrument, Voice& voice, bool& known);

// Renders frames of the voice as mono samples. base scales the oscillators'
// frequencies (1 for an effect, the note's frequency for an instrument);
// after gateFrames (an instrument's note length) the voice fades over its
// release. seed starts the noise.
std::vector<double> renderVoice(const Voice& voice, double base, int rate, int64_t frames, int64_t gateFrames,
                                uint64_t seed);

struct SoundRecipe {
    std::string name;
    std::string file;
    size_t line = 0;
    std::string text;  // the block's own lines, for the build cache
    double length = 0;
    int rate = 22050;
    int channels = 1;
    uint64_t seed = 1;
    double loop = 0;  // seconds of cross-fade at the seam; 0 for a one-shot
    Voice voice;
};

[[nodiscard]] bool parseSoundRecipes(const std::string& text, const std::string& file,
                                     std::vector<SoundRecipe>& recipes, std::string& error);

// Interleaved 16-bit samples: the recipe's channels times round(length * rate) frames.
std::vector<int16_t> renderSound(const SoundRecipe& recipe);

// Quantises interleaved samples in -1..1 (clipped) to 16 bits.
std::vector<int16_t> quantise(const std::vector<double>& samples);

}  // namespace assets
