#pragma once
// The story runner's state, shared by its source files (tests may include
// it to queue actions or read the nodes directly). Main thread only.

#include <map>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "flow/StoryNode.h"
#include "entity/System.h"

class Area;
class PositionComponent;

namespace storysystem {

// One queued action of a story node.
struct StoryAction {
    std::string name;      // the action word, or a wait word
    std::string argument;  // the rest of the action's line
    double number = 0.0;   // the argument as a number; 0 when empty
    V3i area;              // where it may run: x and y of the area (-1 any), z the level
};

// The nodes of the story script that may still run on the current level,
// in file order.
extern std::vector<StoryNode> storyNodes;
// Per node name: 1 done (saved), -1 ran but never saved, -2 ran and done
// once its area is completed, -3 done when the music completes. Dialogue
// keys that a sequence used hold 1 too.
extern std::map<std::string, int> storyData;
// The name of the node queued last.
extern std::string storyKey;
// The action queue; the front runs first.
extern std::vector<StoryAction> storyActions;
// Per node name: the area where it was queued.
extern std::map<std::string, V3i> storyAreas;
// The statuses of the current story step; all false again at its end (the
// names are kept, so that steps do not allocate).
extern std::map<std::string, bool> storyStatus;
// Dialogue lines still to show, front first, and whether they wait for
// the player.
extern std::vector<std::string> dialogueLines;
extern bool dialogueIsModal;
// 0 when no dialogue waits for the player; else the wall-clock time at
// which the current line began to wait, and the area where it did.
extern double waitingForInput;
extern V3i waitingForInputPos;
// While above 0 (seconds) no further action starts.
extern double timer;
extern int verbosity;
// The area of the story's last spawn; INVALID at start and after clear.
extern V3i lastSpawnPos;

// The handlers of the action words, by word.
using ActionFunc = void (*)(const std::string& argument);
const std::map<std::string, ActionFunc>& actionFuncs();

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
// The mark a node leaves in the story data when it runs.
int markOf(const StoryNode& node);
// Appends the nodes of "Story.txt" in file order.
void parseStoryNodes();

}  // namespace storysystem
