#pragma once
// The music's state, shared by MusicSystem.cpp (starting, fading, zones,
// banks) and MusicSystem_clock.cpp (the per-frame pass). Tests may include
// it to read the clock's debug text. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "renderer/GXVec2.h"

namespace musicsystem {

// One sound being faded in or out.
struct Fader {
    int id = -1;       // the file sound's id; -1 for an event
    std::string name;  // the event's path; empty for a file sound
    float timer = 0;   // seconds since the fade began
    float duration = 0;
    bool fadeIn = false;
};

extern std::string oldMusicFile;  // playing now
extern std::string newMusicFile;  // pending: starts on the clock's next step
extern int newMusicId;            // the playing file music's sound; -1 for none and for events
extern double newMusicStart;      // wall clock when the current music started
extern bool paused;
extern double silenceTimer;  // seconds left during which no music starts
extern gx::Vec2 listenerPos;
extern int verbosity;
extern double bpm;
extern double bpb;       // beats per bar
extern double fadeBars;  // a bar-synchronised fade's length in bars
extern double accumulator;
extern int beatIndex;  // quarter bars within the bar, 0..3
extern int barIndex;   // bars since the current music started
extern std::vector<Fader> fades;
extern std::map<std::string, float> parameters;     // queued for the current event
extern std::map<std::string, float> oldParameters;  // what can be read back
extern std::vector<std::string> currentBanks;
extern std::vector<std::string> oldBanks;  // waiting to be unloaded
extern std::map<std::string, double> positions;
extern std::vector<float> reverbParams;  // in kReverbKeys order
extern const std::vector<std::string> kReverbKeys;

bool isEvent(const std::string& name);
// The long world pieces that resume where they stopped.
bool isPositioned(const std::string& name);
// 60 / bpm x beats per bar x fade bars.
double fadePeriod();
// Hands the queued parameters to the event and empties the queue; nothing
// (the queue kept) for an empty name or a file music. The reverb values
// that reach the event can be read back.
void setParameters(const std::string& event);
// Queues a parameter for the current event, reusing handed-over entries.
void queueParameter(const std::string& name, float value);
// The tick label's text at the current debug level.
std::string clockText();

}  // namespace musicsystem
