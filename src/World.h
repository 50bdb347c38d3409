#pragma once
// The world: everything generated from the seed lives in one record,
// `world` (WorldInfo), owned by the World code and reached by everyone else
// through the static functions of World. Beside it the World code keeps the
// world data trees, the dungeon style names, the colour cache, the foe kinds
// and the door kinds that let a secret room count; all of them exist from
// before main until exit.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Area.h"
#include "Constants.h"
#include "Dungeon.h"
#include "KitTypes.h"
#include "Maze.h"
#include "PerlinNoise.h"

enum class BossStatus : int {
    undefeated = 0,
    defeated = 1,
    tracked = 2,  // the second compass sent its drones towards the boss
};

struct WorldInfo {
    V3i pos;                  // the current area; the first member
    V3i startPos;             // the world's start area
    std::string seedText;     // the six-letter seed
    std::string error;        // why the last world creation failed
    int retryCount = 0;
    double creationDuration = 0.0;
    double creationTime = 0.0;
    std::unordered_map<int, Maze> mazes;  // per level z, built in place
    std::map<int, Dungeon> dungeons;      // per dungeon-shaped level z
    std::unordered_map<uint64_t, Area> areas;  // keyed by V3i::hash of the coordinate
    std::map<int, std::string> styleKeys;  // World.txt style of each z
    std::map<int, char> styleChars;
    std::vector<BossStatus> bossStatuses;  // 0 the overworld, 1..10 the dungeons
    PerlinNoise terrainNoise;
    std::map<int, std::map<std::string, int>> foeKindCounts;
    std::map<int, std::map<int, std::map<int, std::string>>> foeKindNames;  // z, y, x
    std::map<int, std::vector<PatternType>> usedPatterns;
    std::map<int, TileType> gateTiles;  // per gate number 1..9
    std::vector<std::pair<int, int>> tunnelPairs;
    std::vector<ItemType> overworldItems;
    std::vector<ItemType> storeItems;
    std::vector<ItemType> interestItems;
    std::vector<ItemType> secretItems;
    std::vector<ItemType> goalItems;   // per dungeon, index level - 1
    std::vector<ItemType> extraItems;  // per dungeon, index level - 1
    std::vector<ItemType> levelItems;
    std::map<ItemType, V3i> itemLocations;
    std::function<void(int, int, int)> mazeGenCallback;  // handed to every maze
    std::map<std::string, int> values;
    std::vector<double> bossVictoryTimes;
};

class World {
public:
    // A rule that tests an area (level, style, flags, pattern, doors): the
    // foe kinds and the story's nodes carry one.
    class Matcher {
    public:
        std::string ruleName;
        bool hasZ = false;
        V2f zRange;
        std::vector<char> styleCharList;
        std::vector<char> notStyleChars;
        uint64_t requiredFlags = 0;
        uint64_t excludedFlags = 0;
        uint64_t flagsToSet = 0;
        uint64_t flagsToClear = 0;
        ItemType itemToSet = 0;
        ItemType requiredGoalItem = 0;
        ItemType requiredGateItem = 0;
        std::vector<StyleType> allowedStyles;
        PatternType requiredPattern = 0;
        PatternType excludedPattern = 0;
        bool hasRequiredPattern = false;
        bool hasExcludedPattern = false;
        PatternType patternToSet = 0;
        bool hasPatternToSet = false;
        std::vector<DoorType> doorTypes;
        std::vector<int> doorCounts;
        int rulePriority = 0;
    };

    // Stores the text of the last world-creation failure; the last one
    // wins.
    static void setError(const std::string& text);
    static const std::string& getError();

    // The name of level z's style in the world data; a z never given one
    // takes the default style ("defaults.style") on its first lookup and
    // keeps it until the world is cleared.
    static std::string& getStyleKey(int z);

    // The current area's coordinate (z the level).
    static V3i& getPos();

    static int getVerbosity();
    static void setVerbosity(int level);
};

// A kind of foe population and the areas it fits ("Foes.txt").
struct FoeKind : World::Matcher {
    V2f difficultyRange;  // (0, 0): any difficulty
    int maxUses = 0;      // per dungeon level; 0: no limit
    std::map<std::string, V2f> foeCounts;  // foe name to lowest and highest count
};
