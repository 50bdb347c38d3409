// Area rules (World::Matcher) and the foe kinds of "Foes.txt" built on them.
//
// A rule is one tree: its key names it, its children say which areas it
// fits ("z", "styleChar", "styles", "flags", "pattern", "doors") and what it
// does to an area it is given to ("setFlags", "setItem", "setPattern").
// Words become values through the word tables; a word the table lacks adds
// nothing (and is logged by the flag reader).
#include <algorithm>
#include <cmath>

#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_local.h"

using namespace worldstate;

namespace {

// Reads "z": a dungeon level and an extra level ("3 x 2"), a side level
// ("store x 2"), a negative level ("-12") or a range ("3-5", "0").
void parseZ(const std::string& text, V2f& range)
{
    int low = 0;
    int high = 0;
    bool done = false;
    if (text[0] == '-') {
        const int n = parseInt(text);
        if (n != 0) {
            low = high = n;
            done = true;
        }
    }
    if (!done && text.size() > 3 && !contains(text, '-')) {
        std::vector<std::string> words;
        split(text, ' ', words, true);
        const int n = words.size() >= 3 ? parseInt(words[2]) : 0;
        const std::string& first = words.empty() ? text : words[0];
        if (first.size() <= 2) {
            low = high = Constants::getExtraLevelZ(parseInt(first), n + 4);
        } else if (first == "sword") {
            low = high = -1;
        } else if (first == "ship") {
            low = high = -2;
        } else if (first == "store") {
            low = high = -3 - n;
        } else if (first == "underground") {
            low = high = -8 - n;
        } else if (first == "interest") {
            low = high = -18 - n;
        } else if (first == "secret") {
            low = high = -34 - n;
        }
    }
    if (low == 0 && high == 0) {
        Kit::parseVector(text, low, high, '-');
    }
    range.set(static_cast<float>(low), static_cast<float>(high));
}

// Entries of a "flags" or "setFlags" list: "~word" or "!word" goes to the
// second mask, every other entry to the first.
void parseFlagList(const std::string& text, uint64_t& plain, uint64_t& negated)
{
    std::vector<std::string> entries;
    split(text, ',', entries, true);
    for (const std::string& entry : entries) {
        if (entry[0] == '~' || entry[0] == '!') {
            negated |= static_cast<uint64_t>(Kit::parseFlags(entry.substr(1), Words::kFlags));
        } else {
            plain |= static_cast<uint64_t>(Kit::parseFlags(entry, Words::kFlags));
        }
    }
}

}  // namespace

void World::Matcher::parse(const ValTree& tree)
{
    ruleName = tree.getKey();

    const std::string& z = tree.getChild("z").getStr();
    if (!z.empty()) {
        hasZ = true;
        parseZ(z, zRange);
    }

    std::vector<std::string> entries;
    split(tree.getChild("styleChar").getStr(), ',', entries, true);
    for (const std::string& entry : entries) {
        if (entry.size() >= 2 && entry[0] == '~') {
            notStyleChars.push_back(entry[1]);
        } else {
            styleCharList.push_back(entry[0]);
        }
    }

    std::vector<std::string> styles;
    split(tree.getChild("styles").getStr(), ',', styles, true);
    for (const std::string& word : styles) {
        const StyleType style = static_cast<StyleType>(Kit::parseFlags(word, Words::kStyles));
        if (style != 0) {
            allowedStyles.push_back(style);
        }
    }

    parseFlagList(tree.getChild("flags").getStr(), requiredFlags, excludedFlags);
    parseFlagList(tree.getChild("setFlags").getStr(), flagsToSet, flagsToClear);

    const std::string& setItem = tree.getChild("setItem").getStr();
    if (!setItem.empty()) {
        itemToSet = Constants::getItemType(setItem);
    }
    const std::string& goalItem = tree.getChild("goalItem").getStr();
    if (!goalItem.empty()) {
        requiredGoalItem = Constants::getItemType(goalItem);
    }
    const std::string& gateItem = tree.getChild("gateItem").getStr();
    if (!gateItem.empty()) {
        requiredGateItem = Constants::getItemType(gateItem);
    }

    const std::string& pattern = tree.getChild("pattern").getStr();
    if (!pattern.empty()) {
        if (pattern[0] == '~' || pattern[0] == '!') {
            excludedPattern = static_cast<PatternType>(Kit::parseFlags(pattern.substr(1), Words::kPatterns));
            hasExcludedPattern = true;
        } else {
            requiredPattern = static_cast<PatternType>(Kit::parseFlags(pattern, Words::kPatterns));
            hasRequiredPattern = true;
        }
    }
    const std::string& setPattern = tree.getChild("setPattern").getStr();
    if (!setPattern.empty()) {
        patternToSet = static_cast<PatternType>(Kit::parseFlags(setPattern, Words::kPatterns));
        hasPatternToSet = true;
    }

    // "counts types": "1,2 locked,bombable". Fewer than two words: no test.
    std::vector<std::string> words;
    split(tree.getChild("doors").getStr(), ' ', words, true);
    if (words.size() >= 2) {
        std::vector<std::string> counts;
        split(words[0], ',', counts, true);
        for (const std::string& count : counts) {
            doorCounts.push_back(parseInt(count));
        }
        std::vector<std::string> types;
        split(words[1], ',', types, true);
        for (const std::string& type : types) {
            doorTypes.push_back(static_cast<DoorType>(Kit::parseFlags(type, Words::kDoors)));
        }
    }

    rulePriority = static_cast<int>(tree.getChild("priority").getInt());
}

void FoeKind::parse(const ValTree& tree)
{
    World::Matcher::parse(tree);

    const std::string& difficulty = tree.getChild("difficulty").getStr();
    if (!difficulty.empty()) {
        gx::Vec2 range = difficultyRange;
        Kit::parseVector(difficulty, range, '-');
        difficultyRange = range;
    }
    maxUses = static_cast<int>(tree.getChild("max").getInt());

    // Foe names begin with a capital letter; their counts are "low-high" or
    // one number, in either order.
    for (const ValTree& child : tree) {
        const std::string& name = child.getKey();
        if (name.empty() || name[0] < 'A' || name[0] > 'Z') {
            continue;
        }
        int low = 0;
        int high = 0;
        Kit::parseVector(child.getStr(), low, high, '-');
        if (high < low) {
            std::swap(low, high);
        }
        foeCounts[name] = V2f(static_cast<float>(low), static_cast<float>(high));
    }
}

bool FoeKind::fits(const Area& area, float difficulty) const
{
    if (hasZ) {
        const float lower = zRange.x;
        const float upper = zRange.y;
        // A range that starts on the overworld or a dungeon level speaks of
        // dungeon numbers: an extra level counts as its dungeon.
        const int levelZ = Constants::getLevelZ(area.pos.z);
        const float t = static_cast<float>(lower >= 0.0f && lower <= 10.0f ? levelZ : area.pos.z);
        if (t < lower || t > upper) {
            return false;
        }
    }
    if (!difficultyRange.isZero()) {
        const long d = lroundf(difficulty * 100.0f);
        if (d < lroundf(difficultyRange.x * 100.0f) || d > lroundf(difficultyRange.y * 100.0f)) {
            return false;
        }
    }
    const char c = World::getStyleChar(area.pos.z);
    if (!styleCharList.empty() && std::find(styleCharList.begin(), styleCharList.end(), c) == styleCharList.end()) {
        return false;
    }
    if (std::find(notStyleChars.begin(), notStyleChars.end(), c) != notStyleChars.end()) {
        return false;
    }
    if (!allowedStyles.empty() &&
        std::find(allowedStyles.begin(), allowedStyles.end(), area.style) == allowedStyles.end()) {
        return false;
    }
    if ((area.flags & requiredFlags) != requiredFlags || (area.flags & excludedFlags) != 0) {
        return false;
    }
    if (hasRequiredPattern && area.pattern != requiredPattern) {
        return false;
    }
    if (hasExcludedPattern && area.pattern == excludedPattern) {
        return false;
    }
    if (!doorCounts.empty() && !doorTypes.empty()) {
        const int doors = DungeonRoom::countDoors(area.doors, doorTypes);
        if (std::find(doorCounts.begin(), doorCounts.end(), doors) == doorCounts.end()) {
            return false;
        }
    }
    return true;
}
