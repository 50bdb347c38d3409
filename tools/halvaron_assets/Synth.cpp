/*
 * Reads effect recipes and turns them into 16-bit samples by plain arithmetic. Text is split into
 * numbered lines of words by recipeLines; parseSoundRecipes walks these, handles the settings of a
 * sound itself and passes the rest to readVoiceLine. RecipeReader checks numbers and keeps the
 * first error. For output, renderSound has renderVoice compute one channel of doubles, folds in
 * the loop fade and passes the result to quantise. Noise comes from a seeded generator, so the
 * same recipe repeats the same noise.
 */
#include "halvaron_assets/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace assets {

// Gives the lines that have words, each with its number counted from 1 over all lines, blank ones
// included, so that messages point to the right place. A RecipeLine from here has at least one
// word, and the readers use words[0] without a check.
std::vector<RecipeLine> recipeLines(const std::string& text)
{
    std::vector<RecipeLine> lines;
    std::istringstream in(text);
    std::string raw;
    size_t number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // A comment begins with a word that begins with "#": within a word
        // it is a sharp (F#3) or part of a name (EntranceAmbienceC#).
        for (size_t hash = raw.find('#'); hash != std::string::npos; hash = raw.find('#', hash + 1)) {
            // In "play F#3 # high" the first # follows a letter and stays; the second follows a
            // space and cuts off the rest.
            if (hash == 0 || raw[hash - 1] == ' ' || raw[hash - 1] == '\t') {
                raw.erase(hash);
                break;
            }
        }
        std::istringstream words(raw);
        RecipeLine line;
        line.number = number;
        std::string word;
        while (words >> word) {
            line.words.push_back(word);
        }
        if (!line.words.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// Only the first message is kept, so an outer caller may report again without hiding the more
// exact cause. Returning false lets callers write "return fail(...)".
bool RecipeReader::fail(size_t line, const std::string& message)
{
    if (_error.empty()) {
        _error = _file + ":" + std::to_string(line) + ": " + message;
    }
    return false;
}

// Reads the word at index at as a number from low to high, both included. A missing word is an
// error too, so callers need not check the length. On failure out keeps its value.
bool RecipeReader::number(const RecipeLine& line, size_t at, double low, double high, double& out)
{
    if (at >= line.words.size()) {
        return fail(line.number, "'" + line.words[0] + "' needs a number here");
    }
    const std::string& word = line.words[at];
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The whole word must be a number, so "3s" is refused; strtod also accepts "inf" and "nan",
    // which isfinite turns away.
    if (*end != '\0' || !std::isfinite(value) || value < low || value > high) {
        std::ostringstream range;
        range << low << " to " << high;
        return fail(line.number, "'" + word + "' is not a number from " + range.str());
    }
    out = value;
    return true;
}

bool RecipeReader::whole(const RecipeLine& line, size_t at, long low, long high, long& out)
{
    if (at >= line.words.size()) {
        return fail(line.number, "'" + line.words[0] + "' needs a whole number here");
    }
    const std::string& word = line.words[at];
    char* end = nullptr;
    // Base 10 only: "010" is 10 and "0x10" is refused. A value too large for long comes back as
    // the largest long and fails the range check wherever high is below that.
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || value < low || value > high) {
        return fail(line.number, "'" + word + "' is not a whole number from " + std::to_string(low) + " to " +
                                     std::to_string(high));
    }
    out = value;
    return true;
}

// Straight lines between the points, flat before the first and after the last; without points, the
// constant _value. With points (0, 1) and (2, 0), 0.5 seconds gives 0.75. The times must rise, or
// the division could be by zero.
double Envelope::at(double seconds) const
{
    if (_points.empty()) {
        return _value;
    }
    if (seconds <= _points.front().seconds) {
        return _points.front().value;
    }
    for (size_t i = 1; i < _points.size(); ++i) {
        const Point& a = _points[i - 1];
        const Point& b = _points[i];
        if (seconds < b.seconds) {
            return a.value + (b.value - a.value) * (seconds - a.seconds) / (b.seconds - a.seconds);
        }
    }
    return _points.back().value;
}

namespace {

// Fills an envelope from "KEY TIME VALUE TIME VALUE ..."; times go up to 3600 seconds and values
// from 0 to high.
bool readEnvelope(RecipeReader& reader, const RecipeLine& line, double high, Envelope& envelope)
{
    if (!envelope.empty()) {
        return reader.fail(line.number, "'" + line.words[0] + "' is given twice");
    }
    // The keyword plus whole pairs is an odd count of at least 3: "amp 0 1 0.5 0" has 5 words and
    // gives two points.
    if (line.words.size() < 3 || line.words.size() % 2 == 0) {
        return reader.fail(line.number, "'" + line.words[0] + "' takes pairs of a time and a value");
    }
    // Below the lowest time allowed, so that a first point at 0 passes the check for rising times.
    double last = -1;
    for (size_t i = 1; i + 1 < line.words.size(); i += 2) {
        double seconds = 0;
        double value = 0;
        if (!reader.number(line, i, 0, 3600, seconds) || !reader.number(line, i + 1, 0, high, value)) {
            return false;
        }
        if (seconds <= last) {
            return reader.fail(line.number, "the times of '" + line.words[0] + "' must rise");
        }
        last = seconds;
        envelope.add(seconds, value);
    }
    return true;
}

// Reads the wave, then a frequency, then pairs of a setting and its value, as in "osc square 440
// duty 0.25 gain 0.5". For an effect the frequency is in Hz; for an instrument it is a factor on
// the note's pitch and may be left out.
bool readOscillator(RecipeReader& reader, const RecipeLine& line, bool instrument, Oscillator& osc)
{
    static const std::pair<const char*, Oscillator::Wave> kWaves[] = {
        {"sine", Oscillator::Wave::Sine},         {"square", Oscillator::Wave::Square},
        {"saw", Oscillator::Wave::Saw},           {"triangle", Oscillator::Wave::Triangle},
        {"noise", Oscillator::Wave::Noise},
    };
    if (line.words.size() < 2) {
        return reader.fail(line.number, "'osc' needs a wave: sine, square, saw, triangle or noise");
    }
    bool found = false;
    for (const auto& [name, wave] : kWaves) {
        if (line.words[1] == name) {
            osc.wave = wave;
            found = true;
        }
    }
    if (!found) {
        return reader.fail(line.number, "'" + line.words[1] + "' is not a wave: sine, square, saw, triangle or noise");
    }
    size_t at = 2;
    // Only a word that starts with a digit is taken as the frequency; anything else is read as the
    // name of a setting.
    if (at < line.words.size() && (std::isdigit(static_cast<unsigned char>(line.words[at][0])) != 0)) {
        if (!reader.number(line, at, instrument ? 0.01 : 1, instrument ? 64 : 20000, osc.hertz)) {
            return false;
        }
        ++at;
    } else if (!instrument && osc.wave != Oscillator::Wave::Noise) {
        return reader.fail(line.number, "an effect's oscillator needs its frequency in Hz");
    }
    // A setting without its value is caught by reader.number, which finds no word at that index. A
    // setting given twice keeps the later value.
    for (; at < line.words.size(); at += 2) {
        const std::string& key = line.words[at];
        if (key == "duty") {
            if (!reader.number(line, at + 1, 0.01, 0.99, osc.duty)) {
                return false;
            }
        } else if (key == "gain") {
            if (!reader.number(line, at + 1, 0, 4, osc.gain)) {
                return false;
            }
        } else if (key == "detune") {
            if (!reader.number(line, at + 1, -1200, 1200, osc.detuneCents)) {
                return false;
            }
        } else {
            return reader.fail(line.number, "an oscillator has no setting '" + key + "' (duty, gain, detune)");
        }
    }
    return true;
}

// Noise of our own, so that no library's generator decides the samples.
class Noise {
public:
    // Multiplying spreads neighbouring seeds far apart, so seed and seed + 1 give unlike noise.
    // The added constant keeps seed 0 from giving the state 0, which the shifts below could never
    // leave.
    explicit Noise(uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // An xorshift step followed by a multiplication. The upper 53 bits divided by 2^52 give 0 up
    // to just under 2, and taking 1 away centres that on 0.
    double next()
    {
        _state ^= _state >> 12;
        _state ^= _state << 25;
        _state ^= _state >> 27;
        const uint64_t bits = _state * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(bits >> 11) / 4503599627370496.0 - 1.0;  // -1..1
    }

private:
    uint64_t _state;
};

}  // namespace

// known tells two kinds of false apart: known true means a bad line whose error is already
// recorded, known false means the keyword is no voice setting and nothing was recorded, so the
// caller must report it.
bool readVoiceLine(RecipeReader& reader, const RecipeLine& line, bool instrument, Voice& voice, bool& known)
{
    known = true;
    const std::string& key = line.words[0];
    // Refuses extra words as well as a missing number, which reader.number alone would not.
    const auto single = [&](double low, double high, double& out) {
        return line.words.size() == 2 ? reader.number(line, 1, low, high, out)
                                      : reader.fail(line.number, "'" + key + "' takes one number");
    };
    if (key == "osc") {
        Oscillator osc;
        if (!readOscillator(reader, line, instrument, osc)) {
            return false;
        }
        // Each "osc" line adds one more oscillator, while a repeated single setting such as
        // "lowpass" replaces the former value.
        voice.oscillators.push_back(osc);
        return true;
    }
    if (key == "pitch") {
        return readEnvelope(reader, line, 64, voice.pitch);
    }
    if (key == "amp") {
        return readEnvelope(reader, line, 4, voice.amp);
    }
    // For an effect this falls through to the end, and "release" is reported as an unknown
    // setting.
    if (key == "release" && instrument) {
        return single(0, 10, voice.release);
    }
    if (key == "lowpass") {
        return single(10, 20000, voice.lowpass);
    }
    if (key == "highpass") {
        return single(10, 20000, voice.highpass);
    }
    if (key == "crush") {
        long bits = 0;
        if (line.words.size() != 2 || !reader.whole(line, 1, 1, 16, bits)) {
            // When the number itself was bad, reader.whole has recorded its message already and
            // this one is dropped.
            return reader.fail(line.number, "'crush' takes the bits kept, 1 to 16");
        }
        voice.crush = static_cast<int>(bits);
        return true;
    }
    if (key == "echo") {
        if (line.words.size() != 3) {
            return reader.fail(line.number, "'echo' takes a delay in seconds and a feedback");
        }
        return reader.number(line, 1, 0.001, 4, voice.echoDelay) &&
               reader.number(line, 2, 0, 0.95, voice.echoFeedback);
    }
    known = false;
    return false;
}

// Sums the oscillators, then applies envelope and release, low-pass, high-pass, crush and echo, in
// that order. Changing the order changes the sound: the echo, for one, repeats samples that are
// already crushed. A frames value of 0 or less gives an empty result.
std::vector<double> renderVoice(const Voice& voice, double base, int rate, int64_t frames, int64_t gateFrames,
                                uint64_t seed)
{
    std::vector<double> out(static_cast<size_t>(std::max<int64_t>(0, frames)), 0.0);
    const double step = 1.0 / rate;
    for (size_t o = 0; o < voice.oscillators.size(); ++o) {
        const Oscillator& osc = voice.oscillators[o];
        // An oscillator without a frequency plays at base itself. With base 440, a factor of 2 and
        // a detune of 1200 cents, this is 440 * 2 * 2 = 1760 Hz.
        const double hertz = base * (osc.hertz > 0 ? osc.hertz : 1.0) * std::pow(2.0, osc.detuneCents / 1200.0);
        // Seeded for each oscillator apart, so two noise oscillators in a voice do not play the
        // same samples.
        Noise noise(seed + o);
        double phase = 0;
        double held = noise.next();
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) * step;
            double value = 0;
            switch (osc.wave) {
            case Oscillator::Wave::Sine:
                value = std::sin(2.0 * M_PI * phase);
                break;
            case Oscillator::Wave::Square:
                value = phase < osc.duty ? 1.0 : -1.0;
                break;
            case Oscillator::Wave::Saw:
                value = 2.0 * phase - 1.0;
                break;
            case Oscillator::Wave::Triangle:
                // Starts at 1, falls to -1 at half the cycle and rises back.
                value = 4.0 * std::fabs(phase - 0.5) - 1.0;
                break;
            case Oscillator::Wave::Noise:
                // With a frequency, one random value is held for a whole cycle, which makes the
                // noise coarser: at 1000 Hz and a rate of 22050 it changes about every 22 samples.
                // Without one, each sample is new.
                value = osc.hertz > 0 ? held : noise.next();
                break;
            }
            out[i] += osc.gain * value;
            // The phase is added up step by step instead of computed from t, so a change of pitch
            // bends the wave without a jump.
            phase += hertz * voice.pitch.at(t) * step;
            if (phase >= 1.0) {
                // floor rather than 1, because a frequency above the sample rate moves the phase
                // by more than one cycle a sample.
                phase -= std::floor(phase);
                held = noise.next();
            }
        }
    }
    const double releaseFrames = voice.release * rate;
    for (size_t i = 0; i < out.size(); ++i) {
        double gain = voice.amp.at(static_cast<double>(i) * step);
        // Frames since the gate closed, negative while it is open. From there the gain falls in a
        // straight line: with a release of 4410 frames it is half at 2205 and 0 from 4410 on.
        // Without a release the sound stops at the gate.
        const auto past = static_cast<double>(static_cast<int64_t>(i) - gateFrames);
        if (past >= 0) {
            gain *= releaseFrames > 0 ? std::max(0.0, 1.0 - past / releaseFrames) : 0.0;
        }
        out[i] *= gain;
    }
    if (voice.lowpass > 0) {
        // One-pole filter: each sample moves y by the share a towards the input. At 1000 Hz and a
        // rate of 22050, a is about 0.248; a higher cutoff brings it nearer to 1, where the input
        // passes almost unchanged.
        const double a = 1.0 - std::exp(-2.0 * M_PI * voice.lowpass / rate);
        double y = 0;
        for (double& x : out) {
            y += a * (x - y);
            x = y;
        }
    }
    if (voice.highpass > 0) {
        // The same filter as above, but its output is taken away from the signal, which leaves the
        // high part.
        const double a = 1.0 - std::exp(-2.0 * M_PI * voice.highpass / rate);
        double low = 0;
        for (double& x : out) {
            low += a * (x - low);
            x -= low;
        }
    }
    if (voice.crush > 0) {
        // Steps for each unit of level: 8 bits give 128, so 0.3 becomes 38 / 128 = 0.296875. With
        // 1 bit, samples within -1 to 1 end as -1, 0 or 1.
        const double levels = std::ldexp(1.0, voice.crush - 1);
        for (double& x : out) {
            x = std::round(x * levels) / levels;
        }
    }
    if (voice.echoDelay > 0) {
        const auto delay = static_cast<size_t>(std::llround(voice.echoDelay * rate));
        // Must run forwards and in place: out[i - delay] already holds its own echo, so repeats
        // come back fainter each time. With a feedback of 0.5 a click returns at 0.5, then 0.25.
        // Echoes past the last frame are cut off.
        for (size_t i = delay; i < out.size(); ++i) {
            out[i] += voice.echoFeedback * out[i - delay];
        }
    }
    return out;
}

// Clamps before scaling, so oscillators that add up beyond 1 flatten instead of overflowing the 16
// bits. The scale of 32767 is the same on both sides: -1 becomes -32767, and 0.5 becomes 16384
// after rounding.
std::vector<int16_t> quantise(const std::vector<double>& samples)
{
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const double v = std::clamp(samples[i], -1.0, 1.0);
        out[i] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return out;
}

// Reads blocks from "sound NAME" to "end" and stops at the first fault. After false, recipes may
// hold the sounds read so far, the last one perhaps unfinished.
bool parseSoundRecipes(const std::string& text, const std::string& file, std::vector<SoundRecipe>& recipes,
                       std::string& error)
{
    RecipeReader reader(file);
    const std::vector<RecipeLine> lines = recipeLines(text);
    // The lines as written, comments included, for the recipe's text. They are split just as
    // recipeLines splits them, so line number n is found at index n - 1.
    std::vector<std::string> rawLines;
    {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            rawLines.push_back(raw);
        }
    }
    // The sound being read, or null between sounds. It points into recipes, which grows only while
    // this is null, so the pointer is not left dangling.
    SoundRecipe* open = nullptr;
    // Finds repeats within this file only; buildSounds catches those between files.
    std::set<std::string> seen;
    bool ok = true;
    for (const RecipeLine& line : lines) {
        const std::string& key = line.words[0];
        if (open == nullptr) {
            if (key != "sound" || line.words.size() != 2) {
                ok = reader.fail(line.number, "a sound begins with 'sound NAME'");
                break;
            }
            if (!seen.insert(line.words[1]).second) {
                ok = reader.fail(line.number, "the sound " + line.words[1] + " is made twice");
                break;
            }
            recipes.emplace_back();
            open = &recipes.back();
            open->name = line.words[1];
            open->file = file;
            open->line = line.number;
            continue;
        }
        // This text goes into the key that decides on a new encode. Blank lines and lines of
        // comment alone never get here, so editing them changes nothing, while a comment behind a
        // setting counts as a change.
        open->text += rawLines[line.number - 1] + "\n";
        if (key == "end") {
            // Settings may come in any order, so what depends on the whole block is checked at its
            // end and reported at the line where the sound began.
            if (open->length <= 0) {
                ok = reader.fail(open->line, "the sound " + open->name + " needs 'length SECONDS'");
                break;
            }
            // The fade is laid over the start of the sound by renderSound, so it has to fit within
            // its length.
            if (open->loop > open->length) {
                ok = reader.fail(open->line, "the sound " + open->name + "'s loop fade is longer than the sound");
                break;
            }
            if (open->voice.oscillators.empty()) {
                ok = reader.fail(open->line, "the sound " + open->name + " needs at least one 'osc'");
                break;
            }
            open = nullptr;
            continue;
        }
        long whole = 0;
        if (key == "length") {
            ok = reader.number(line, 1, 0.001, 600, open->length);
        } else if (key == "rate") {
            // When this fails whole is still 0 and is stored all the same, but ok ends the loop
            // below and the parse returns false.
            ok = reader.whole(line, 1, 8000, 96000, whole);
            open->rate = static_cast<int>(whole);
        } else if (key == "channels") {
            ok = reader.whole(line, 1, 1, 2, whole);
            open->channels = static_cast<int>(whole);
        } else if (key == "seed") {
            ok = reader.whole(line, 1, 0, 2147483647, whole);
            open->seed = static_cast<uint64_t>(whole);
        } else if (key == "loop") {
            ok = reader.number(line, 1, 0.001, 10, open->loop);
        } else {
            bool known = false;
            ok = readVoiceLine(reader, line, false, open->voice, known);
            if (!known) {
                ok = reader.fail(line.number, "a sound has no setting '" + key + "'");
            }
        }
        if (!ok) {
            break;
        }
    }
    // Text that ends inside a block is an error. Asking for ok first skips this when the loop
    // broke off on a fault, which also leaves open set.
    if (ok && open != nullptr) {
        ok = reader.fail(open->line, "the sound " + open->name + " has no 'end'");
    }
    error = reader.error();
    return ok;
}

std::vector<int16_t> renderSound(const SoundRecipe& recipe)
{
    const auto frames = static_cast<int64_t>(std::llround(recipe.length * recipe.rate));
    // With 2 seconds, a loop fade of 0.5 and a rate of 22050, frames is 44100 and fade 11025:
    // 55125 frames are rendered and 44100 kept. Without a loop the fade is 0 and the mixing below
    // does not run.
    const auto fade = static_cast<int64_t>(std::llround(recipe.loop * recipe.rate));
    // The base is 1 because an effect's oscillators are given in Hz. The gate is as long as the
    // sound, so no release sets in.
    std::vector<double> mono = renderVoice(recipe.voice, 1.0, recipe.rate, frames + fade, frames + fade, recipe.seed);
    // The frames past the end fade out over the start as the start fades
    // in: the last frame then runs on into the first as it did into the
    // frame after it. Equal power, so noise keeps its level through the fade.
    for (int64_t i = 0; i < fade; ++i) {
        // Runs from 0 to just under 1. Halfway, both parts are scaled by about 0.707, whose
        // squares add up to 1.
        const double in = static_cast<double>(i) / static_cast<double>(fade);
        const auto at = static_cast<size_t>(i);
        mono[at] = mono[at] * std::sqrt(in) + mono[static_cast<size_t>(frames + i)] * std::sqrt(1.0 - in);
    }
    // Drops the extra frames, now mixed into the start, so the length is what the recipe says.
    mono.resize(static_cast<size_t>(frames));
    std::vector<double> interleaved;
    interleaved.reserve(mono.size() * static_cast<size_t>(recipe.channels));
    for (double v : mono) {
        // A voice has one channel; a stereo effect gets the same value on both sides.
        for (int c = 0; c < recipe.channels; ++c) {
            interleaved.push_back(v);
        }
    }
    return quantise(interleaved);
}

}  // namespace assets
