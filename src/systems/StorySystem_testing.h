#pragma once
// What tests reach of the story runner's state: the nodes, the story data,
// the action queue and its timer, to queue actions or read the nodes
// directly, and the handlers of the action words. The StorySystem files get
// it through StorySystem_local.h. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "flow/StoryNode.h"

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
// While above 0 (seconds) no further action starts.
extern double timer;

// Replaces the dialogue lines by those of a dialogue key ("a", "a,b" one of
// them at random, "a+b" the first not yet used, which then counts as used);
// false, lines untouched, when the key has no text.
bool getDialogueLines(const std::string& key);
// The dialogue lines still to show, front first.
extern std::vector<std::string> dialogueLines;

// The handlers of the action words, by word.
using ActionFunc = void (*)(const std::string& argument);
const std::map<std::string, ActionFunc>& actionFuncs();

}  // namespace storysystem
