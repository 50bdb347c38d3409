#pragma once
// What tests reach of the music's state: the pending and playing music, the
// running fades, the bar clock's length and fade length, the loaded banks,
// the queued parameters, the listener, and the clock's debug text. The
// MusicSystem files get it through MusicSystem_local.h. Main thread only.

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

extern std::string newMusicFile;  // pending: starts on the clock's next step
extern int newMusicId;            // the playing file music's sound; -1 for none and for events
extern double newMusicStart;      // wall clock when the current music started
extern gx::Vec2 listenerPos;
extern double bpb;       // beats per bar
extern double fadeBars;  // a bar-synchronised fade's length in bars
extern std::vector<Fader> fades;
extern std::map<std::string, float> parameters;     // queued for the current event
extern std::vector<std::string> currentBanks;
extern std::vector<std::string> oldBanks;  // waiting to be unloaded
extern std::vector<float> reverbParams;  // in kReverbKeys order

// The tick label's text at the current debug level.
std::string clockText();

}  // namespace musicsystem
