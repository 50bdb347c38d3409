#pragma once
// The music's state, shared by MusicSystem.cpp (starting, fading, zones,
// banks) and MusicSystem_clock.cpp (the per-frame pass); the part that tests
// reach is MusicSystem_testing.h, included here. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "systems/MusicSystem_testing.h"

namespace musicsystem {

extern std::string oldMusicFile;  // playing now
extern bool paused;
extern double silenceTimer;  // seconds left during which no music starts
extern int verbosity;
extern double bpm;
extern double accumulator;
extern int beatIndex;  // quarter bars within the bar, 0..3
extern int barIndex;   // bars since the current music started
extern std::map<std::string, float> oldParameters;  // what can be read back
extern std::map<std::string, double> positions;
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

}  // namespace musicsystem
