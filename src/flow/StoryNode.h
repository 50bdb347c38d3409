#pragma once
// One rule of the story script ("Story.txt"): the area it fits (the world's
// area rule), what the hero must hold, which story marks and statuses must
// or must not be set, which entities must or must not exist, how long the
// hero must have idled or the area been up, and the actions to queue when
// the rule is chosen. The story runner decides when the conditions hold;
// this record only reads them from the script.
//
// Reading never stops: an entry that names nothing known is left out (or,
// in "has", taken as a story mark that is never set, so the rule never runs).
// Lists are cut without trimming: a blank after a comma belongs to the next
// piece. What the script's author most likely got wrong (an unknown key, a
// number that does not read, a blank after a comma) is told as a problem
// for the reader to report. Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "base/Constants.h"
#include "world/World.h"

class ValTree;

class StoryNode : public World::Matcher {
public:
    // Fills the record from one top-level child of the script. Every list
    // key but "quantity" is read from its first child only; keys with an
    // empty value set nothing; a flag word counts only as a key of its own.
    // With problems, one text per entry that reads as something other than
    // its author meant is added to it.
    void parse(const ValTree& tree, std::vector<std::string>* problems = nullptr);

    // "has" / "alsoHas": "a,b" needs all, "a|b" needs one, "!a" forbids a.
    // A group word ("lifeContainer", ...) needs one of its family in either
    // form. Pieces that are no item are story-data keys.
    void parseHas(const std::string& text);
    // "is": "a,!b": status a set this step, status b not.
    void parseIs(const std::string& text);
    // "exists": "A,!B": an entity named A exists, none named B does.
    void parseExists(const std::string& text);
    // "quantity": "item count" (at least) or "item = count" (exactly).
    void parseQuantity(const std::string& text);
    // "near": "Name distance".
    void parseNear(const std::string& text);
    // "defeated": dungeon levels "3 7", or "style" and a style letter.
    void parseDefeated(const std::string& text);

    // "item" and a decimal index (a word longer than 4 characters): that
    // entry of the overworld's item pool; 0 for any other word or an index
    // the pool does not have.
    static ItemType parseWorldItem(const std::string& word);
    // The whole text is one decimal number ("-2", "0.618", "1e3").
    static bool isNumber(const std::string& text);

    std::vector<ItemType> hasItems;
    std::vector<ItemType> hasAnyItems;
    std::vector<ItemType> hasNoItems;
    std::vector<std::string> hasWords;
    std::vector<std::string> hasAnyWords;
    std::vector<std::string> hasNoWords;
    std::vector<std::string> isStatuses;
    std::vector<std::string> isNotStatuses;
    std::vector<std::string> existNames;
    std::vector<std::string> notExistNames;
    std::vector<std::pair<std::string, std::string>> actions;  // word, argument
    std::vector<std::pair<ItemType, int>> quantities;
    std::vector<std::pair<ItemType, int>> exactQuantities;
    std::string nearName;
    float nearDistance = 0.0f;
    std::vector<int> defeatedLevels;
    double idle = -1.0;    // seconds; -1 when not asked
    double uptime = -1.0;  // seconds; -1 when not asked
    int positions = 0;     // map positions visited
    int flags = 0;         // Words::kStoryFlags

    // Words::kStoryFlags bits.
    static constexpr int kNoSave = 0x1;
    static constexpr int kSaveOnComplete = 0x2;
    static constexpr int kSaveOnMusicComplete = 0x4;
    static constexpr int kSameArea = 0x8;
    static constexpr int kOverride = 0x10;
};
