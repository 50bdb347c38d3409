#pragma once
// The shipped story script as the tests read it: what its nodes hand over.

#include <string>
#include <utility>
#include <vector>

#include "base/Constants.h"

class StoryNode;

namespace shippedstory {

// The items a node's "item" actions hand over, with their counts (an
// action without a count hands over the item's maximum).
std::vector<std::pair<ItemType, int>> givenItems(const StoryNode& node);

// The count of the item that the shipped script's node of this name hands
// over (the last of its actions that does); 0 when it hands none over, so
// a test of what the game does with that count fails once the give is gone.
int gives(const std::string& nodeName, ItemType item);

}  // namespace shippedstory
