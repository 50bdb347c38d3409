#pragma once
// The play tool's two runs of the real game: recording a plan and
// replaying a recording. Both start the game shell (window, settings,
// strings, the archive) in a fresh folder of their own, start the play
// scene the way the title's attract mode does (save slot 3, the opening
// transition) and step the game on a hand-moved clock: each frame moves it
// by the file's steps per frame and draws once, without waiting for the
// wall clock. An X display must be open (run under Xvfb).
//
// A recording is made in the replay's own mode: the game plays back the
// button changes the plan makes as it makes them, so whatever the game does
// differently in a replay (a story dialogue is a remark that does not stop
// play) it does while recording too, and the replay meets the same game.
//
// A recording file is a save slot's tree text: the start save, "playback"
// (the recorded buttons and areas) and "replay", what the replay must meet:
//
//   replay
//       plan  assets/recordings/attract0.plan
//       steps  1
//       endTick  4321
//       area  1,2,0
//       hp  12
//       items  voz=2
//       story  wakeUp
//       hero  412.500,388.125,0.000
//       foes  Blob=2; Blob@301.2,140.0
//       kept  BombablePillar@10,14=0/0
//       gear  a=sword b=bomb y=poison r=blink
//       counter  7:0/0 22:0/0 ... 735:50/5 750:50/10 ...
//
// The replay compares the hero's area with the recording's area records
// at every step and, at endTick, the whole end state. "hero" (the hero's
// place) and "foes" (the area's records of named creatures, then where each
// living one stands) are compared when the recording has them: recordings
// made before they were written still replay. So is "kept", what the area
// keeps of its things that remember their health (a gate pillar brought
// down stays down): "name@tile=hp/kept" of each one hurt or with a kept
// record, the kept number "-" while none is. So is "gear", the item on
// each button at the end (the gear screen, which pauses play, lays them
// there; its steps still count, and a recording presses its buttons by
// them as in play). So is "counter", the HUD's
// diamond counter at every drawn frame of play ("tick:held/shown",
// Counter.h), frame by frame. Both runs also check that the counter follows
// the diamonds: each rise of them by exactly what the diamonds taken are
// worth, counted up a few a frame from the old number to the new one, which
// then stays; a run whose counter does not fails ("the diamond counter: ...")
// and a passing one names each change in its summary.

#include <string>

#include "base/KitTypes.h"
#include "halvaron_play/Plan.h"

namespace playtool {

// What a recording must reach.
struct EndState {
    V3i area;
    int hp = 0;           // quarter hearts of the hero
    std::string items;    // "key=count" pieces of the hero's inventory, by key
    std::string story;    // the story's marks, "name" or "name=value", by name
    std::string hero;     // the hero's place, "x,y,z" in thousandths
    std::string foes;     // "record=count" pieces of the area, then "name@x,y" of each living one
    std::string kept;     // "name@x,y=hp/kept" of each thing whose health the area keeps, hurt or kept
    std::string gear;     // "button=item" of each button holding an item, A to R
    std::string tile;     // the hero's tile "x,y", shown only (the place above holds it)

    bool operator==(const EndState& other) const
    {
        return area == other.area && hp == other.hp && items == other.items && story == other.story &&
               hero == other.hero && foes == other.foes && kept == other.kept && gear == other.gear;
    }
    std::string describe() const;
};

struct Outcome {
    bool ok = false;
    std::string message;  // what went wrong, or a summary of the run
    std::string folder;   // the failed game's own folder, kept with its log
};

// Runs the plan and writes the recording file to `out`. `planPath` names
// the plan in the file; a start save is found beside it. With `endSave`,
// the game saved at the run's end (a slot text) is written there too: the
// start of a plan that goes on from where this one ends.
Outcome record(const Plan& plan, const std::string& planPath, const std::string& out, const std::string& archive,
               const std::string& endSave = "");

// Replays the recording file to its end. A run that leaves the recorded
// areas fails at once with "diverged at step N: area expected X,Y,Z, met
// X,Y,Z"; one that ends elsewhere fails with both end states. With a
// pictures folder, the frames around the hero's first blow are written
// there ("before.ppm", "hit.ppm" and "after.ppm", 0.3 s later); a replay in
// which the hero takes no blow then fails.
//
// stepsPerFrame (1 to 15; 0 for the recording's own) plays it at that many
// steps a drawn frame instead, as a faster or slower machine would: the
// game must meet the same areas and end in the same state (places and
// health to the thousandth), and a gate must open and let the hero through
// at the same steps. What is bound to the drawn frames (the counter's
// frames, the steps the gate's pictures were read at) is then checked by its
// own rules only, not against the recording.
//
// drawEvery (1 or more) draws only one frame in that many, the others run
// the whole loop on a hidden scene: the steps and what they decide are the
// same, and a software renderer's drawing was half of a replay's time. A
// run that reads the window (blow pictures, a recorded gate) draws every
// frame whatever it says.
Outcome replay(const std::string& file, const std::string& archive, const std::string& pictures = "",
               int stepsPerFrame = 0, int drawEvery = 1);

}  // namespace playtool
