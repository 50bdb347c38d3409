#pragma once
// The story runner's state, shared by its source files; the part that tests
// reach is StorySystem_testing.h, included here. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "systems/StorySystem_testing.h"
#include "entity/System.h"

class Area;
class PositionComponent;

namespace storysystem {

// The statuses of the current story step; all false again at its end (the
// names are kept, so that steps do not allocate).
extern std::map<std::string, bool> storyStatus;
// Whether the dialogue lines wait for the player.
extern bool dialogueIsModal;
// A waiting dialogue paused the sound loops; they resume once no dialogue
// waits, however the wait ended.
extern bool dialogueLoopsPaused;
// 0 when no dialogue waits for the player; else the wall-clock time at
// which the current line began to wait, and the area where it did.
extern double waitingForInput;
extern V3i waitingForInputPos;
extern int verbosity;
// The area of the story's last spawn; INVALID at start and after clear.
extern V3i lastSpawnPos;

// The action may run in the area at pos: the same level (a z outside
// -82..111 matches every level) and, unless negative, the same x and y.
bool belongsTo(const StoryAction& action, const V3i& pos);
// Every condition of the node holds in the area for the hero, with these
// statuses, in a step of dt seconds (0 for a question outside the step).
bool canRun(double dt, const StoryNode& node, const Area& area, const System::Ent& hero,
            const std::map<std::string, bool>& statuses);
// Runs or waits on the front action; true when it belongs to the current
// area (so the step is spent on it).
bool runAction(double dt);
// Some key has a non-zero story value.
bool hasData(const std::vector<std::string>& keys);
// Some entity of that name with a position lies within distance of the
// hero on the ground plane; count gets how many of that name exist.
bool isNear(const PositionComponent& hero, const std::string& name, float distance, int& count);
// The entities of a name, in attachment order (none for an empty name), as
// one walk over the named entities found them. A step asks "exists" and
// "near" of hundreds of nodes: one walk over thousands of entities per
// question was nearly all of its time. The walk looks only for the names
// asked about since the last clear and holds until forgetNames, which the
// step calls at its start and after running an action (anything may have
// come, gone or been renamed by then), as does every question from outside.
const std::vector<uint32_t>& findNamed(const std::string& name);
void forgetNames();
// Forgets the names asked about as well (a new script asks others).
void clearNames();
// The mark a node leaves in the story data when it runs.
int markOf(const StoryNode& node);
// Completes a modal line still being written, or hides the boxes and shows
// the next line.
void nextDialogueLine();
// Takes the "hold to skip" label away; made again when a dialogue waits.
void dropHoldLabel();
// Appends the nodes of "Story.txt" in file order.
void parseStoryNodes();

}  // namespace storysystem
