/*
 * Turns the "item" actions of story nodes into item and count pairs, and finds one item's count by
 * parsing the story script afresh on each call.
 */
#include "support/ShippedStory.h"

#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "flow/StoryNode.h"
#include "support/TestSupport.h"

namespace shippedstory {

std::vector<std::pair<ItemType, int>> givenItems(const StoryNode& node)
{
    std::vector<std::pair<ItemType, int>> given;
    for (const auto& action : node.actions) {
        if (action.first != "item") {
            continue;
        }
        std::vector<std::string> w;
        split(action.second, ' ', w, true);
        if (w.empty()) {
            continue;
        }
        // The first word is tried as a world item, then through the constants; when both give 0
        // the action is skipped.
        ItemType item = StoryNode::parseWorldItem(w[0]);
        if (item == 0) {
            item = Constants::getItemType(w[0]);
        }
        if (item != 0) {
            given.emplace_back(item, w.size() > 1 ? parseInt(w[1]) : static_cast<int>(Constants::getItemMax(item)));
        }
    }
    return given;
}

int gives(const std::string& nodeName, ItemType item)
{
    ValTree script;
    if (!script.parseData(testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Story.txt"))) {
        return 0;
    }
    int count = 0;
    for (const ValTree& child : script) {
        if (child.getKey() != nodeName) {
            continue;
        }
        StoryNode node;
        node.parse(child);
        for (const auto& [given, n] : givenItems(node)) {
            // A later match replaces the count instead of adding to it: 3 and then 5 answer 5,
            // also across nodes of the same name.
            count = given == item ? n : count;
        }
    }
    return count;
}

}  // namespace shippedstory
