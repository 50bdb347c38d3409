#pragma once
// Shared by the sound tests: real Ogg Vorbis files made by oggenc, our text
// banks, and an archive made by Info-ZIP's zip with the sounds stored, made
// once per build folder; and a way to run the game's sound in a forked
// child (the sound state, the log and the effect ids are process-wide) with
// the log open and both clocks stepped by hand.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace soundtest {

// What the fixture's files hold.
struct Tone {
    const char* name;
    int channels;
    int rate;
    double seconds;
    double hertz;  // 0 for silence
    bool leftOnly = false;  // the tone on the first channel, silence on the second
};
extern const std::vector<Tone> kTones;

// A folder kept in the build folder: ctest runs every test in a process of
// its own, and encoding is the slow part. make fills a folder aside, which
// is then renamed into place, so processes starting together never see half
// of one. The folder counts as made once it holds "Assets.zp".
std::string keptFolder(const std::string& name, const std::function<void(const std::string&)>& make);

// The folder with Assets/Sounds/... and the archive Assets.zp made from it.
const std::string& assetsFolder();
std::string archivePath();
std::string soundPath(const std::string& name);  // Assets/Sounds/name on disk

enum class Files { Archive, Disk };

// Runs body in a child: game root in a fresh folder, the log open, sounds
// from the archive (through the sound engine's file callbacks) or from the
// disk folder, the device off, the layer's clock and Kit::time manual.
// Returns the log; anything the body's checks report fails the test.
// With archive, sounds come from that archive instead of the fixture's.
std::string inGame(const std::function<void()>& body, Files files = Files::Archive,
                   const std::string& archive = std::string());

// Steps the wall clock the duplicate window reads, in seconds.
void advanceWallClock(double seconds);
// Steps the layer's clock, which channels and event timelines run on.
void advanceSoundClock(double seconds);

// The layer's recorded calls that begin with prefix, in order.
std::vector<std::string> callsStartingWith(const std::string& prefix);

// Lines of text that contain part.
std::vector<std::string> linesWith(const std::string& text, const std::string& part);

}  // namespace soundtest
