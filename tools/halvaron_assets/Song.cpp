/*
 * Parses song text into SongRecipe values and renders them as interleaved 16-bit stereo.
 * parseSongs hands the text to a SongParser, whose nested readers share one cursor over the split
 * lines: run takes the 'song' line, readSong handles each setting, and the block readers consume
 * lines up to their own 'end'. Names become indexes while reading, so an instrument comes before
 * its channels and a pattern before the order; checks that depend on later lines wait for finish.
 * renderSong then walks the order step by step, places notes with stepFrame and mixes one voice
 * per note.
 */
#include "halvaron_assets/Song.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace assets {

// Multiplies before dividing and counts from the song's start, so rounding does not pile up. At
// tempo 120 with 4 steps a beat a step lasts 5512.5 frames: step 1 begins at 5512, step 2 at
// 11025. tempo and steps must not be 0.
int64_t SongRecipe::stepFrame(int64_t step) const
{
    return step * 60 * kSongRate / (static_cast<int64_t>(tempo) * steps);
}

// Reads a letter A to G, an optional # or b and one octave digit 0 to 8. Anything else gives 0,
// which the parser uses as its test for a valid note.
double noteHertz(const std::string& word)
{
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (word.size() < 2 || word[0] < 'A' || word[0] > 'G') {
        return 0;
    }
    int semitone = kSemitones[word[0] - 'A'];
    size_t at = 1;
    if (word[at] == '#') {
        ++semitone;
        ++at;
    } else if (word[at] == 'b') {
        --semitone;
        ++at;
    }
    // Exactly one character must be left. This refuses C10, and also C#, where at already equals
    // the size.
    if (at + 1 != word.size() || word[at] < '0' || word[at] > '8') {
        return 0;
    }
    const int octave = word[at] - '0';
    // Octaves change at C, and A is 9 semitones above it: C4 gives -9, A4 gives 0 and Bb2 gives
    // -24 + 10 - 9 = -23. Cb4 has semitone -1 and so lands on B3 without a special case.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

namespace {

// Returns names.size() when the name is absent; callers must compare with that before using the
// result as an index.
template <typename T>
size_t indexOf(const std::vector<T>& names, const std::string& name)
{
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// _at is one past the last line taken. _lines does not change after the constructor, so a reader's
// reference to its line stays valid while nested readers move _at on.
class SongParser {
public:
    SongParser(const std::string& text, const std::string& file) : _reader(file), _file(file)
    {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            _raw.push_back(raw);
        }
        _lines = recipeLines(text);
    }

    bool run(std::vector<SongRecipe>& songs)
    {
        std::set<std::string> seen;
        while (_at < _lines.size()) {
            const RecipeLine& line = _lines[_at++];
            if (line.words[0] != "song" || line.words.size() != 2) {
                return _reader.fail(line.number, "a song begins with 'song NAME'");
            }
            if (!seen.insert(line.words[1]).second) {
                return _reader.fail(line.number, "the song " + line.words[1] + " is made twice");
            }
            // The song is filled in place, so after a failure the last entry can be half read. The
            // reference holds only until the next emplace_back, which may move the entries.
            songs.emplace_back();
            SongRecipe& song = songs.back();
            song.name = line.words[1];
            song.file = _file;
            song.line = line.number;
            const size_t first = line.number;
            if (!readSong(song)) {
                return false;
            }
            for (size_t n = first; n < _lines[_at - 1].number; ++n) {
                song.text += _raw[n] + "\n";
            }
        }
        return true;
    }

    const std::string& error() const { return _reader.error(); }

private:
    bool readSong(SongRecipe& song)
    {
        bool sawOrder = false;
        while (_at < _lines.size()) {
            const RecipeLine& line = _lines[_at++];
            const std::string& key = line.words[0];
            long whole = 0;
            if (key == "end") {
                return finish(song, line, sawOrder);
            }
            if (key == "tempo" || key == "beats" || key == "steps" || key == "bars" || key == "seed") {
                // Tempo runs from 1 to 400, seed from 0 to 2147483647, the others from 1 to 16.
                // The lower limit of 1 keeps the divisor in stepFrame above 0.
                const long high = key == "tempo" ? 400 : key == "seed" ? 2147483647 : 16;
                if (line.words.size() != 2 || !_reader.whole(line, 1, key == "seed" ? 0 : 1, high, whole)) {
                    return _reader.fail(line.number, "'" + key + "' takes one whole number");
                }
                if (key == "seed") {
                    song.seed = static_cast<uint64_t>(whole);
                } else {
                    int& field = key == "tempo" ? song.tempo : key == "beats" ? song.beats
                                                           : key == "steps" ? song.steps : song.bars;
                    field = static_cast<int>(whole);
                }
            } else if (key == "instrument") {
                if (!readInstrument(song, line)) {
                    return false;
                }
            } else if (key == "channel") {
                if (!readChannel(song, line)) {
                    return false;
                }
            } else if (key == "pattern") {
                if (!readPattern(song, line)) {
                    return false;
                }
            } else if (key == "order") {
                if (line.words.size() < 2) {
                    return _reader.fail(line.number, "'order' lists patterns");
                }
                // A second 'order' line adds to the first instead of replacing it.
                for (size_t i = 1; i < line.words.size(); ++i) {
                    const size_t p = indexOf(song.patternNames, line.words[i]);
                    if (p == song.patternNames.size()) {
                        return _reader.fail(line.number, "no pattern '" + line.words[i] + "' before the order");
                    }
                    song.order.push_back(p);
                }
                sawOrder = true;
            } else if (key == "loop") {
                if (line.words.size() != 2 || !_reader.whole(line, 1, 1, 4096, whole)) {
                    return _reader.fail(line.number, "'loop' takes the order entry, from 1");
                }
                // Kept from 0, so 'loop 1' gives 0. The order may still follow, so finish checks
                // the range and needs this line number for its message.
                song.loopEntry = static_cast<size_t>(whole - 1);
                _loopLine = line.number;
            } else if ((key == "once" || key == "stemsonly") && line.words.size() == 1) {
                (key == "once" ? song.once : song.stemsOnly) = true;
            } else if (key == "key") {
                // The added 4 lets noteHertz check the name; a word with its own octave, such as
                // A4, becomes A44 and fails.
                const double hertz = line.words.size() == 2 ? noteHertz(line.words[1] + "4") : 0;
                if (hertz == 0) {
                    return _reader.fail(line.number, "'key' takes a note name without octave (A, C#, Bb)");
                }
                // Turns the pitch into semitones above A. D4 is 7 below A4, so -7 + 24 = 17 and 17
                // % 12 = 5. Without the 24, % would give a negative key for notes below A4.
                song.key = static_cast<int>(std::lround(12.0 * std::log2(hertz / 440.0)) + 2 * kKeys) % kKeys;
            } else if (key == "stem") {
                if (line.words.size() < 3) {
                    return _reader.fail(line.number, "'stem' takes a name and its channels");
                }
                SongStem stem{line.words[1], {}};
                // A last word 'transposed' is the flag, not a channel. 'stem X lead transposed'
                // gives channelsEnd 3 and one channel; 'stem X transposed' gives 2 and is refused
                // below.
                const size_t channelsEnd = line.words.size() - (line.words.back() == "transposed" ? 1 : 0);
                stem.transposed = channelsEnd != line.words.size();
                if (stem.transposed && song.key < 0) {
                    return _reader.fail(line.number, "a transposed stem needs the song's 'key' before it");
                }
                if (channelsEnd < 3) {
                    return _reader.fail(line.number, "'stem' takes a name and its channels");
                }
                for (size_t i = 2; i < channelsEnd; ++i) {
                    const size_t c = indexOf(channelNames(song), line.words[i]);
                    if (c == song.channels.size()) {
                        return _reader.fail(line.number, "no channel '" + line.words[i] + "'");
                    }
                    stem.channels.push_back(c);
                }
                song.stems.push_back(stem);
            } else {
                return _reader.fail(line.number, "a song has no setting '" + key + "'");
            }
        }
        return _reader.fail(song.line, "the song " + song.name + " has no 'end'");
    }

    // Holds the checks that need the whole block: 'beats', 'steps' and 'bars' may come after a
    // pattern, so its length can be judged only at the end.
    bool finish(SongRecipe& song, const RecipeLine& end, bool sawOrder)
    {
        if (!sawOrder) {
            return _reader.fail(end.number, "the song " + song.name + " needs an 'order'");
        }
        if (song.stemsOnly && song.stems.empty()) {
            return _reader.fail(end.number, "the song " + song.name + " writes stems only but has none");
        }
        // With two order entries 'loop 2' gives 1 and passes, 'loop 3' gives 2 and fails. Past
        // this check the loop has a length above 0.
        if (song.loopEntry >= song.order.size()) {
            return _reader.fail(_loopLine, "the loop entry is past the order's end");
        }
        for (size_t p = 0; p < song.patterns.size(); ++p) {
            for (size_t c = 0; c < song.patterns[p].size(); ++c) {
                // An empty list is a channel that rests for the pattern. The others must match
                // exactly, because renderSong indexes them by step % patternSteps; 4 beats, 4
                // steps and 2 bars need 32 words.
                if (!song.patterns[p][c].empty() &&
                    static_cast<int>(song.patterns[p][c].size()) != song.stepsPerPattern()) {
                    return _reader.fail(_patternLines[p][c],
                                        "a pattern line holds " + std::to_string(song.stepsPerPattern()) +
                                            " steps (beats * steps * bars), not " +
                                            std::to_string(song.patterns[p][c].size()));
                }
            }
        }
        return true;
    }

    static std::vector<std::string> channelNames(const SongRecipe& song)
    {
        std::vector<std::string> names;
        for (const SongChannel& channel : song.channels) {
            names.push_back(channel.name);
        }
        return names;
    }

    // Stores name and voice together, and only at 'end', so both lists keep the same length and
    // one index serves both. readChannel relies on that.
    bool readInstrument(SongRecipe& song, const RecipeLine& head)
    {
        if (head.words.size() != 2) {
            return _reader.fail(head.number, "an instrument begins with 'instrument NAME'");
        }
        if (indexOf(song.instrumentNames, head.words[1]) != song.instrumentNames.size()) {
            return _reader.fail(head.number, "the instrument " + head.words[1] + " is made twice");
        }
        Voice voice;
        while (_at < _lines.size()) {
            const RecipeLine& line = _lines[_at++];
            if (line.words[0] == "end") {
                if (voice.oscillators.empty()) {
                    return _reader.fail(head.number, "the instrument " + head.words[1] + " needs an 'osc'");
                }
                song.instrumentNames.push_back(head.words[1]);
                song.instruments.push_back(voice);
                return true;
            }
            bool known = false;
            if (!readVoiceLine(_reader, line, true, voice, known)) {
                return known ? false
                             : _reader.fail(line.number, "an instrument has no setting '" + line.words[0] + "'");
            }
        }
        return _reader.fail(head.number, "the instrument " + head.words[1] + " has no 'end'");
    }

    bool readChannel(SongRecipe& song, const RecipeLine& line)
    {
        // Three words and then pairs make an odd count: 'channel lead bell pan -0.2' has 5. This
        // also guarantees that words[i + 1] exists in the loop below.
        if (line.words.size() < 3 || line.words.size() % 2 == 0) {
            return _reader.fail(line.number, "'channel NAME INSTRUMENT' with optional 'pan P' and 'gain G'");
        }
        SongChannel channel;
        channel.name = line.words[1];
        if (indexOf(channelNames(song), channel.name) != song.channels.size()) {
            return _reader.fail(line.number, "the channel " + channel.name + " is made twice");
        }
        channel.instrument = indexOf(song.instrumentNames, line.words[2]);
        if (channel.instrument == song.instruments.size()) {
            return _reader.fail(line.number, "no instrument '" + line.words[2] + "' before this channel");
        }
        for (size_t i = 3; i < line.words.size(); i += 2) {
            if (line.words[i] == "pan") {
                if (!_reader.number(line, i + 1, -1, 1, channel.pan)) {
                    return false;
                }
            } else if (line.words[i] == "gain") {
                if (!_reader.number(line, i + 1, 0, 4, channel.gain)) {
                    return false;
                }
            } else {
                return _reader.fail(line.number, "a channel has no setting '" + line.words[i] + "' (pan, gain)");
            }
        }
        song.channels.push_back(channel);
        return true;
    }

    bool readPattern(SongRecipe& song, const RecipeLine& head)
    {
        if (head.words.size() != 2) {
            return _reader.fail(head.number, "a pattern begins with 'pattern NAME'");
        }
        if (indexOf(song.patternNames, head.words[1]) != song.patternNames.size()) {
            return _reader.fail(head.number, "the pattern " + head.words[1] + " is made twice");
        }
        std::vector<std::vector<std::string>> lines(song.channels.size());
        std::vector<size_t> numbers(song.channels.size(), head.number);
        while (_at < _lines.size()) {
            const RecipeLine& line = _lines[_at++];
            if (line.words[0] == "end") {
                song.patternNames.push_back(head.words[1]);
                song.patterns.push_back(lines);
                _patternLines.push_back(numbers);
                return true;
            }
            const size_t c = indexOf(channelNames(song), line.words[0]);
            if (c == song.channels.size()) {
                return _reader.fail(line.number, "no channel '" + line.words[0] + "' before this pattern");
            }
            if (!lines[c].empty()) {
                return _reader.fail(line.number, "the channel " + line.words[0] + " has two lines in this pattern");
            }
            numbers[c] = line.number;
            for (size_t i = 1; i < line.words.size(); ++i) {
                const std::string& word = line.words[i];
                // Dropped before counting, so 'C4 . | E4 .' gives four steps.
                if (word == "|") {
                    continue;
                }
                if (word != "." && word != "-" && word != "x" && noteHertz(word) == 0) {
                    return _reader.fail(line.number, "'" + word + "' is not a note (C4, F#3, Bb2, x, '.', '-')");
                }
                lines[c].push_back(word);
            }
            // An empty list means that the channel rests or has had no line yet, so a line of
            // nothing but '|' would pass for a rest.
            if (lines[c].empty()) {
                return _reader.fail(line.number, "the channel " + line.words[0] + " has no steps here");
            }
        }
        return _reader.fail(head.number, "the pattern " + head.words[1] + " has no 'end'");
    }

    RecipeReader _reader;
    std::string _file;
    std::vector<std::string> _raw;
    std::vector<RecipeLine> _lines;
    size_t _at = 0;
    size_t _loopLine = 0;
    std::vector<std::vector<size_t>> _patternLines;
};

}  // namespace

// Adds to songs without clearing it, and notices a repeated song name only within one text. error
// is overwritten in either case.
bool parseSongs(const std::string& text, const std::string& file, std::vector<SongRecipe>& songs, std::string& error)
{
    SongParser parser(text, file);
    const bool ok = parser.run(songs);
    error = parser.error();
    return ok;
}

// Takes the way up from the song's key to key K as 0 to 11, then turns anything over 6 into the
// shorter way down. From D (5) to A (0), -5 % 12 is -5 in C++, adding 12 makes 7, and 7 - 12 gives
// -5. A song without a key counts as A.
int keyShift(const SongRecipe& song, int k)
{
    const int up = ((k - std::max(song.key, 0)) % kKeys + kKeys) % kKeys;
    return up > kKeys / 2 ? up - kKeys : up;
}

std::vector<int16_t> renderSong(const SongRecipe& song, const std::vector<size_t>& channels, int shift)
{
    const int64_t frames = song.frames();
    std::vector<double> mix(static_cast<size_t>(2 * frames), 0.0);
    const int64_t patternSteps = song.stepsPerPattern();
    const int64_t totalSteps = static_cast<int64_t>(song.order.size()) * patternSteps;
    for (size_t c = 0; c < song.channels.size(); ++c) {
        if (!channels.empty() && std::find(channels.begin(), channels.end(), c) == channels.end()) {
            continue;
        }
        const SongChannel& channel = song.channels[c];
        const Voice& voice = song.instruments[channel.instrument];
        // Finds a step's word across the whole order: with 16 steps a pattern, step 35 is word 3
        // of the third entry. kRest is static because the lambda returns a reference, which must
        // outlive the call.
        const auto wordAt = [&](int64_t step) -> const std::string& {
            static const std::string kRest = "-";
            const auto& lines = song.patterns[song.order[static_cast<size_t>(step / patternSteps)]];
            const auto& words = lines[c];
            return words.empty() ? kRest : words[static_cast<size_t>(step % patternSteps)];
        };
        // Panning lowers the far side and leaves the near one at full gain: pan -0.2 with gain 0.7
        // gives left 0.7 and right 0.56.
        const double left = channel.gain * std::min(1.0, 1.0 - channel.pan);
        const double right = channel.gain * std::min(1.0, 1.0 + channel.pan);
        for (int64_t step = 0; step < totalSteps; ++step) {
            const std::string& word = wordAt(step);
            // Only pitches and "x" start a note. A "." was either counted into the note before it
            // or follows a rest, where it stays silent.
            if (word == "." || word == "-") {
                continue;
            }
            int64_t end = step + 1;
            // The hold looks past the pattern's end, so a "." that opens the next order entry
            // extends the note. It stops at the song's last step.
            while (end < totalSteps && wordAt(end) == ".") {
                ++end;
            }
            const int64_t onset = song.stepFrame(step);
            const int64_t gate = song.stepFrame(end) - onset;
            // A looping song's tails run on past its end into the loop
            // region, as they will sound when it wraps; a song played once
            // ends them with it.
            const int64_t loopLength = frames - song.loopFrame();
            // The release follows the gate: 0.5 seconds add 22050 frames. A looping song's note
            // may pass the end by at most one loop length, so the single subtraction below brings
            // each frame back inside.
            int64_t length = gate + static_cast<int64_t>(std::ceil(voice.release * kSongRate));
            length = song.once || loopLength <= 0 ? std::min(frames - onset, length)
                                                  : std::min(frames - onset + loopLength, length);
            const double hertz = word == "x" ? 440.0 : noteHertz(word) * std::pow(2.0, shift / 12.0);
            // The seed depends on the song, the channel index and the step, not on which channels
            // are chosen, so a channel gets the same seeds in a stem as in the full mix.
            const std::vector<double> note = renderVoice(voice, hertz, kSongRate, length, gate,
                                                         song.seed * 1000003u + c * 7919u + static_cast<uint64_t>(step));
            for (size_t i = 0; i < note.size(); ++i) {
                int64_t frame = onset + static_cast<int64_t>(i);
                if (frame >= frames) {
                    // With 1000 frames and a loop from 400, frame 1005 lands on 405, and 1599, the
                    // last one allowed, on 999.
                    frame -= loopLength;
                }
                const size_t at = 2 * static_cast<size_t>(frame);
                mix[at] += left * note[i];
                mix[at + 1] += right * note[i];
            }
        }
    }
    return quantise(mix);
}

}  // namespace assets
