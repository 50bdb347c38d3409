#pragma once
// The story runner's state, shared by its source files (tests may include
// it to queue actions directly). Main thread only.

#include <map>
#include <string>
#include <vector>

#include "KitTypes.h"

namespace storysystem {

// One queued action of a story node.
struct StoryAction {
    std::string name;      // the action word, or a wait word
    std::string argument;  // the rest of the action's line
    double number = 0.0;   // the argument as a number; 0 when empty
    V3i area;              // where it may run: x and y of the area (-1 any), z the level
};

// Per node name: 1 done (saved), -1 ran but never saved, -2 ran and done
// once its area is completed, -3 done when the music completes.
extern std::map<std::string, int> storyData;
// The action queue; the front runs first.
extern std::vector<StoryAction> storyActions;
// Per node name: the area where it was queued.
extern std::map<std::string, V3i> storyAreas;
// The statuses of the current story step.
extern std::map<std::string, bool> storyStatus;

// The action may run in the area at pos: the same level (a z outside
// -82..111 matches every level) and, unless negative, the same x and y.
bool belongsTo(const StoryAction& action, const V3i& pos);

}  // namespace storysystem
