// Reading the story script's rules. The runner (systems/StorySystem) tests
// them; here only the text becomes fields.
#include "flow/StoryNode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "base/Words.h"

namespace {

// Words that stand for a numbered family of item keys: "lifeContainer" is
// "lifeContainer1" to "lifeContainer11". Such a word always asks for one of
// the family (or forbids all of it), whatever list it is written in.
struct ItemGroup {
    const char* word;
    int last;
};
constexpr ItemGroup kItemGroups[] = {
    {"bombContainer", 13}, {"superBombContainer", 3}, {"lifeContainer", 11},
    {"cactusContainer", 9}, {"flaskFull", 3},        {"flaskEmpty", 3},
};

const ItemGroup* findGroup(const std::string& word)
{
    for (const ItemGroup& group : kItemGroups) {
        if (word == group.word) {
            return &group;
        }
    }
    return nullptr;
}

// An item key, else an entry of the overworld's pool; 0 for neither.
ItemType parseItem(const std::string& word)
{
    const ItemType item = Constants::getItemType(word);
    return item != 0 ? item : StoryNode::parseWorldItem(word);
}

// The story flag bits a key names. A flag is written as a key on a line of
// its own; every other key (the conditions, "actions") names no flag and,
// unlike a flag list in a value, is not worth a log line.
int keyFlags(const std::string& key)
{
    std::vector<std::string> words;
    split(key, contains(key, ',') ? ',' : ' ', words, true);
    int64_t bits = 0;
    for (const std::string& word : words) {
        bits |= Words::lookup(Words::kStoryFlags, word);
    }
    return static_cast<int>(bits);
}

// Cuts at commas into plain pieces and pieces marked with "!".
void splitNegated(const std::string& text, std::vector<std::string>& plain,
                  std::vector<std::string>& negated)
{
    std::vector<std::string> pieces;
    split(text, ',', pieces, true);
    for (const std::string& piece : pieces) {
        if (piece[0] == '!') {
            if (piece.size() > 1) {
                negated.push_back(piece.substr(1));
            }
        } else {
            plain.push_back(piece);
        }
    }
}

// The keys a story node reads: the area rule's, then its own. Flag words
// are keys too.
bool isNodeKey(const std::string& key)
{
    static const char* const kKeys[] = {"z",       "styles",   "styleChar", "flags",    "pattern",   "goalItem",
                                        "gateItem", "setFlags", "setItem",   "setPattern", "doors",   "priority",
                                        "has",     "alsoHas",  "is",        "exists",   "quantity",  "near",
                                        "defeated", "idle",    "uptime",    "positions", "actions"};
    for (const char* known : kKeys) {
        if (key == known) {
            return true;
        }
    }
    return keyFlags(key) != 0;
}

// A z range: a level, or two joined by "-" ("-2", "1-4", "-17--8").
bool isRange(const std::string& text)
{
    const size_t cut = text.find('-', 1);
    if (cut == std::string::npos) {
        return StoryNode::isNumber(text);
    }
    return StoryNode::isNumber(text.substr(0, cut)) && StoryNode::isNumber(text.substr(cut + 1));
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// What the node's author most likely got wrong, one text per entry: keys
// the node does not read, numbers that do not read, list pieces that begin
// with a blank (which then name nothing). The actions are the reader's to
// check: it knows the action words.
void checkNode(const ValTree& tree, std::vector<std::string>& problems)
{
    const auto number = [&](const std::string& key, const std::string& text) {
        if (!StoryNode::isNumber(text)) {
            problems.push_back("the number " + quoted(text) + " of " + quoted(key) + " does not read");
        }
    };
    for (const ValTree& child : tree) {
        const std::string& key = child.getKey();
        const std::string& text = child.getStr();
        if (!isNodeKey(key)) {
            problems.push_back("unknown key " + quoted(key));
            continue;
        }
        if (text.empty()) {
            continue;
        }
        if (key == "has" || key == "alsoHas" || key == "is" || key == "exists") {
            if (contains(text, ", ") || contains(text, "| ")) {
                problems.push_back("a blank after a separator in " + quoted(key) + " " + quoted(text));
            }
        } else if (key == "z") {
            if (!isRange(text)) {
                problems.push_back("the range " + quoted(text) + " of \"z\" does not read");
            }
        } else if (key == "idle" || key == "uptime" || key == "positions") {
            number(key, text);
        } else if (key == "quantity" || key == "near") {
            std::vector<std::string> pieces;
            split(text, ' ', pieces, true);
            pieces.erase(std::remove(pieces.begin(), pieces.end(), "="), pieces.end());
            if (pieces.size() >= 2) {
                number(key, pieces[1]);
            }
        } else if (key == "defeated") {
            std::vector<std::string> pieces;
            split(text, ' ', pieces, true);
            if (pieces.empty() || pieces[0] != "style") {
                for (const std::string& piece : pieces) {
                    number(key, piece);
                }
            }
        }
    }
}

}  // namespace

bool StoryNode::isNumber(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    size_t digits = 0;
    for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        ++digits;
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        size_t exponent = 0;
        for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            ++exponent;
        }
        if (exponent == 0) {
            return false;
        }
    }
    return i == n;
}

ItemType StoryNode::parseWorldItem(const std::string& word)
{
    if (word.size() <= 4 || word.compare(0, 4, "item") != 0 ||
        !std::isdigit(static_cast<unsigned char>(word[4]))) {
        return 0;
    }
    return World::getItem(0, std::atoi(word.c_str() + 4));
}

void StoryNode::parse(const ValTree& tree, std::vector<std::string>* problems)
{
    World::Matcher::parse(tree);
    if (problems != nullptr) {
        checkNode(tree, *problems);
    }

    // The first child of the key, and only when it holds a value.
    const auto read = [&](const char* key, void (StoryNode::*parser)(const std::string&)) {
        const std::string& text = tree.getChild(key).getStr();
        if (!text.empty()) {
            (this->*parser)(text);
        }
    };
    read("has", &StoryNode::parseHas);
    read("alsoHas", &StoryNode::parseHas);
    read("is", &StoryNode::parseIs);
    for (const ValTree& child : tree) {
        if (child.getKey() == "quantity" && !child.getStr().empty()) {
            parseQuantity(child.getStr());
        }
    }
    read("exists", &StoryNode::parseExists);
    read("near", &StoryNode::parseNear);
    for (const ValTree& action : tree.getChild("actions")) {
        actions.emplace_back(action.getKey(), action.getStr());
    }
    const ValTree& visited = tree.getChild("positions");
    if (!visited.getStr().empty()) {
        positions = static_cast<int>(visited.getInt());
    }
    for (const ValTree& child : tree) {
        flags |= keyFlags(child.getKey());
    }
    const std::string& idleText = tree.getChild("idle").getStr();
    if (!idleText.empty()) {
        idle = parseDouble(idleText);
    }
    const std::string& uptimeText = tree.getChild("uptime").getStr();
    if (!uptimeText.empty()) {
        uptime = parseDouble(uptimeText);
    }
    read("defeated", &StoryNode::parseDefeated);
}

void StoryNode::parseHas(const std::string& text)
{
    const bool any = contains(text, '|');
    std::vector<std::string> pieces;
    split(text, any ? '|' : ',', pieces, true);
    for (std::string piece : pieces) {
        const bool none = piece[0] == '!';
        if (none) {
            piece.erase(0, 1);
            if (piece.empty()) {
                continue;
            }
        }
        if (const ItemGroup* group = findGroup(piece)) {
            std::vector<ItemType>& to = none ? hasNoItems : hasAnyItems;
            for (int n = 1; n <= group->last; ++n) {
                const ItemType item = Constants::getItemType(piece + std::to_string(n));
                if (item != 0) {
                    to.push_back(item);
                }
            }
            continue;
        }
        const ItemType item = parseItem(piece);
        if (item != 0) {
            (none ? hasNoItems : any ? hasAnyItems : hasItems).push_back(item);
        } else {
            (none ? hasNoWords : any ? hasAnyWords : hasWords).push_back(piece);
        }
    }
}

void StoryNode::parseIs(const std::string& text)
{
    splitNegated(text, isStatuses, isNotStatuses);
}

void StoryNode::parseExists(const std::string& text)
{
    splitNegated(text, existNames, notExistNames);
}

void StoryNode::parseQuantity(const std::string& text)
{
    std::vector<std::string> pieces;
    split(text, ' ', pieces, true);
    if (pieces.size() < 2) {
        return;
    }
    bool exact = false;
    std::vector<std::string> kept;
    for (const std::string& piece : pieces) {
        if (piece == "=") {
            exact = true;
        } else {
            kept.push_back(piece);
        }
    }
    if (kept.size() < 2) {
        return;
    }
    const ItemType item = parseItem(kept[0]);
    if (item == 0) {
        return;
    }
    (exact ? exactQuantities : quantities).emplace_back(item, parseInt(kept[1]));
}

void StoryNode::parseNear(const std::string& text)
{
    std::vector<std::string> pieces;
    split(text, ' ', pieces, true);
    if (pieces.size() >= 2) {
        nearName = pieces[0];
        nearDistance = parseFloat(pieces[1]);
    }
}

void StoryNode::parseDefeated(const std::string& text)
{
    std::vector<std::string> pieces;
    split(text, ' ', pieces, true);
    if (pieces.size() == 2 && pieces[0] == "style" && pieces[1].size() == 1) {
        const int z = World::getLevelZForStyleChar(pieces[1][0]);
        if (Constants::isLevel(z)) {
            defeatedLevels.push_back(z);
        }
        return;
    }
    for (const std::string& piece : pieces) {
        const int z = parseInt(piece);
        if (Constants::isLevel(z)) {
            defeatedLevels.push_back(z);
        }
    }
}
