#pragma once
// A plan: what the play tool does with the buttons of player 0 while it
// records a game. One command per line; "#" starts a comment.
//
//   seed BADGER                 a new game of this world seed, or
//   start attract0.start        the slot text of a saved game (a file beside the plan)
//   steps 15                    steps per frame, 1 (the default) to 15
//   press right up              these buttons go down at the current step
//   release right               and up again
//   wait 2.5                    this many seconds of game steps pass
//   until area 1,2,0 within 20  hold on until the hero is in that area,
//   until tile 10,4 within 8    stands on that tile of its area,
//   until mark wakeUp within 9  or the story has that mark; past the
//                               limit (seconds) the plan fails
//   walk to area 3,2,0 within 60  steers the hero there with the arrow
//   walk to tile 10,4 within 8    buttons (an area of the level it is on,
//                                 or a tile of its area), along the ways
//                                 the level's map and the area's tiles
//                                 leave open; past the limit the plan fails
//
// Buttons are the game's words: up, left, down, right, a, b, x, y, l, r,
// select, start. A plan names exactly one of seed and start.

#include <string>
#include <vector>

#include "base/KitTypes.h"

namespace playtool {

struct PlanStep {
    enum Kind { kPress, kRelease, kWait, kUntilArea, kUntilTile, kUntilMark, kWalkArea, kWalkTile };
    Kind kind = kWait;
    std::vector<int> buttons;  // kPress, kRelease: ButtonType values
    double seconds = 0;        // kWait: the time; kUntil*: the limit
    V3i area;                  // kUntilArea, kWalkArea
    int tileX = 0;             // kUntilTile, kWalkTile
    int tileY = 0;
    std::string mark;          // kUntilMark
    int line = 0;              // where it stands in the plan, for messages
};

struct Plan {
    std::string file;       // as given to readPlan
    std::string seed;       // a new game of this seed, or
    std::string startSave;  // this slot text file (resolved beside the plan)
    int stepsPerFrame = 1;
    std::vector<PlanStep> steps;
};

// Reads a plan's text; false with `error` set to "file:line: what" for the
// first line that is not a valid command (line 0 for a fault of the whole).
bool parsePlan(const std::string& text, const std::string& file, Plan& plan, std::string& error);
// The same for a file on disk.
bool readPlan(const std::string& path, Plan& plan, std::string& error);

}  // namespace playtool
