#pragma once
// The song tracker: music written as note patterns (".song" files), played
// with instruments made like sound effects (Synth.h). Songs are stereo at
// 44,100 frames a second.
//
//   song TitleTheme             the file written is TitleTheme.ogg
//     tempo 100                 beats a minute (whole)
//     beats 4                   beats a bar
//     steps 4                   steps a beat: one note word a step
//     bars 2                    bars a pattern
//     seed 3
//     instrument bell           a voice (Synth.h) whose oscillator
//       osc sine gain 0.6         frequencies are multiples of the note;
//       osc sine 2 gain 0.2       "release" fades a note after its gate
//       amp 0 0 0.005 1 0.4 0.3
//       release 0.2
//     end
//     channel lead bell pan -0.2 gain 0.7    a channel plays one instrument
//     pattern A
//       lead C4 . . - E4 . G4 . | C5 . . . - - - -
//     end
//     order A A                 the patterns in play order
//     loop 1                    the order entry (from 1) the loop returns to
//     once                      plays once: no loop, its last notes' tails end
//                                 with it (otherwise they sound on from the
//                                 loop point, so the seam does not click)
//     stem TitleTheme_Lead lead an extra file of only these channels
//     stemsonly                 write the stems only, not TitleTheme.ogg
//     key D                     the key the song is written in (A .. G#)
//     stem Cave_Harm lead bass transposed
//                               twelve files, Cave_Harm0 .. Cave_Harm11: file
//                               K moves the channels' notes (not "x") to the
//                               key K semitones above A, by the smaller step
//                               up or down, as the music's Note1..4 number them
//   end
//
// A note word is a pitch (C4, F#3, Bb2; A4 is 440 Hz) or "x" (the
// instrument's own pitch, for drums: A4), "." holds the note before, "-"
// is silence; "|" only helps the eye. Each pattern line holds exactly
// beats * steps * bars words; a channel without a line in a pattern rests.
// Step n begins at frame n * 60 * 44100 / (tempo * steps), rounded down.

#include <cstdint>
#include <string>
#include <vector>

#include "halvaron_assets/Synth.h"

namespace assets {

constexpr int kSongRate = 44100;

struct SongChannel {
    std::string name;
    size_t instrument = 0;
    double pan = 0;
    double gain = 1;
};

struct SongStem {
    std::string name;
    std::vector<size_t> channels;
    bool transposed = false;
};

constexpr int kKeys = 12;

struct SongRecipe {
    std::string name;
    std::string file;
    size_t line = 0;
    std::string text;  // the block's own lines, for the build cache
    int tempo = 120;
    int beats = 4;
    int steps = 4;
    int bars = 1;
    uint64_t seed = 1;
    std::vector<std::string> instrumentNames;
    std::vector<Voice> instruments;
    std::vector<SongChannel> channels;
    std::vector<std::string> patternNames;
    // [pattern][channel] → one note word a step ("-" where the channel rests)
    std::vector<std::vector<std::vector<std::string>>> patterns;
    std::vector<size_t> order;
    size_t loopEntry = 0;  // from 0
    bool once = false;
    bool stemsOnly = false;
    int key = -1;  // semitones above A; -1 when not given
    std::vector<SongStem> stems;

    int stepsPerPattern() const { return beats * steps * bars; }
    int64_t stepFrame(int64_t step) const;
    int64_t frames() const { return stepFrame(static_cast<int64_t>(order.size()) * stepsPerPattern()); }
    int64_t loopFrame() const { return stepFrame(static_cast<int64_t>(loopEntry) * stepsPerPattern()); }
};

[[nodiscard]] bool parseSongs(const std::string& text, const std::string& file, std::vector<SongRecipe>& songs,
                              std::string& error);

// The frequency of a note word ("A4" = 440), 0 when it is none.
double noteHertz(const std::string& word);

// The semitones a transposed stem's file K moves the song's notes by: -5 .. 6.
int keyShift(const SongRecipe& song, int k);

// Interleaved stereo 16-bit samples of the given channels (all when empty),
// their notes moved by shift semitones.
std::vector<int16_t> renderSong(const SongRecipe& song, const std::vector<size_t>& channels = {}, int shift = 0);

}  // namespace assets
