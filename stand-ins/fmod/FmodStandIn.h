#pragma once
// What our sound layer shows to tests and tools beyond the calls the game
// makes: a log of the calls, switches that make creation, bank loads or
// playSound fail, a clock that can be stepped by hand, a look at the playing
// channels, and the mixer's output without a sound device.
//
// Main thread only, like the calls themselves.

#include <string>
#include <vector>

namespace FMOD {
class System;

namespace StandIn {

// ---- call log ------------------------------------------------------------------
// When recording, every call that changes state appends one line, for
// instance "System::playSound Step.ogg Once Group paused" or
// "Channel::setVolume Step.ogg 0.6". Objects are named by what they hold:
// a channel by its sound's name, a group by its name, an event instance by
// its event's path.
void recordCalls(bool on);
// Outside tests: when the environment variable HALVARON_SOUND_CALLS names a
// file, every such line is also appended to it, after the layer clock's
// milliseconds ("1234.5 EventInstance::start event:/Music/Title"), whether
// or not the log above records. The real program's own tests read it.
constexpr const char* kCallFileVariable = "HALVARON_SOUND_CALLS";
const std::vector<std::string>& calls();
void clearCalls();

// ---- failure switches (each stays on until switched off) ---------------------------
void failCreate(bool on);     // Studio::System::create fails
void failBankLoad(bool on);   // Studio::System::loadBankFile fails
void failPlaySound(bool on);  // System::playSound gives no channel

// ---- clock ---------------------------------------------------------------------------
// Channels and event timelines run on the layer's clock: the system's
// monotonic clock, or with a manual clock only what advanceClock adds.
void useManualClock(bool on);
// Sample data that an event's start decodes in the background has landed
// before the clock moves by hand (so loads take no time on it) and before
// render mixes, unless loads are held.
void advanceClock(double milliseconds);
// While held, background loads wait before they begin, so a test can see an
// event that is still starting; letting go lets them run.
void holdLoads(bool held);

// ---- output --------------------------------------------------------------------------
// Whether a system initialised from now on may open the sound device (true
// at start). Tests switch it off so that they run silently everywhere.
void allowDevice(bool allowed);
// Whether the newest system plays through a device.
bool deviceOpen();
// Mixes the next frames of the newest system into interleaved stereo at the
// mixer's rate, as the device would get them; 0 frames without a system.
// Only for systems without a device, whose mixer nobody else drives.
int render(float* stereo, int frames);

// ---- state -----------------------------------------------------------------------------
struct ChannelState {
    std::string sound;  // the sound's name
    std::string group;
    float volume;
    float pan;
    bool paused;
    int loopCount;
    float frequency;
    double remainingMs;  // -1 when it plays for ever
};
// The newest system's playing channels in the order they started.
std::vector<ChannelState> channels();
// 0 when no system lives.
System* lowLevelSystem();

// The newest studio system's loaded events, bank by bank, as their banks
// describe them; a stem reads as its bank line does ("Lead.ogg Note1=0 Muffle").
struct EventLayout {
    std::string path;
    int lengthMs;
    int loopStartMs;  // -1 without a loop region
    int loopEndMs;
    std::vector<std::string> stems;
};
std::vector<EventLayout> events();

// Everything back to the start: log cleared and off, switches off, the
// system clock, the device allowed.
void reset();

}  // namespace StandIn
}  // namespace FMOD
