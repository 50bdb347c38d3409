#pragma once
// The world: everything generated from the seed lives in one record,
// `world` (WorldInfo), owned by the World code and reached by everyone else
// through the static functions of World and through Area::area(). Beside it
// the World code keeps the world data trees ("World.txt", "Entities.txt"),
// the dungeon style names, the colour cache, the foe kinds ("Foes.txt") and
// the door kinds that let a secret room count; all of them exist from before
// main until exit.
//
// Nothing here fails loudly: a missing area is the blank area (width 0), a
// missing maze or dungeon the blank one, a missing coordinate V3i::INVALID,
// a missing data node the shared blank tree.
//
// Files: World.cpp (the record, the area map and the current position),
// World_seed.cpp (the six-letter seed), World_data.cpp (the data files and
// style lookups), World_rules.cpp (area rules and foe kinds),
// World_progress.cpp (boss states, opened doors, the map share, item pools
// and locations, restoring tiles), World_navigation.cpp (start positions
// and guidance), World_create.cpp (the creation driver and the dungeon
// table), World_createMaze.cpp (maze levels), World_createDungeon.cpp
// (dungeon-shaped levels), World_foes.cpp (foe placement), World_player.cpp
// (the player's starting place in the current area), World_finish.cpp (the
// second thread that finishes levels while creation goes on). World_local.h
// holds the objects those files share.
//
// Main thread only: world creation hands some of its own work to a thread
// of its own, and waits for it before createWorld returns.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/AreaMap.h"
#include "base/Constants.h"
#include "world/Dungeon.h"
#include "base/KitTypes.h"
#include "world/Maze.h"
#include "world/PerlinNoise.h"

class ValTree;

enum class BossStatus : int {
    undefeated = 0,
    defeated = 1,
    tracked = 2,  // the second compass sent its drones towards the boss
};

// Which text World::getSeed answers with.
enum class SeedType : int {
    current = 0,
    saved = 1,
    filtered = 2,
};

struct WorldInfo {
    V3i pos;                  // the current area; the first member
    V3i startPos;             // the world's start area
    std::string seedText;     // the six-letter seed
    std::string error;        // why the last world creation failed
    int retryCount = 0;
    double creationDuration = 0.0;
    double creationTime = 0.0;  // Kit::time() when the last world was finished; 0 before
    std::unordered_map<int, Maze> mazes;  // per level z, built in place
    std::map<int, Dungeon> dungeons;      // per dungeon-shaped level z
    AreaMap areas;                        // keyed by V3i::hash of the coordinate
    std::map<int, std::string> styleKeys;  // World.txt style of each z
    std::map<int, char> styleChars;
    std::vector<BossStatus> bossStatuses;  // 0 the overworld, 1..10 the dungeons
    PerlinNoise terrainNoise;
    std::map<int, std::map<std::string, int>> foeKindCounts;  // per level number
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

    // Empties everything that belongs to one world, frees the tile store
    // and leaves exactly 11 undefeated bosses. The retry count, the creation
    // duration and the maze callback stay.
    void clear();
    // Clears the record and reads the data files: "World.txt" and
    // "Entities.txt" every time, "Foes.txt" until it has been read.
    void parse();
};

class World {
public:
    // A rule that tests an area (level, style, flags, pattern, doors): the
    // foe kinds and the story's nodes carry one. A default rule holds no
    // requirement.
    class Matcher {
    public:
        // Fills the rule from its tree: the rule's name is the tree's key,
        // "priority" is always read, and every other key that is absent or
        // empty leaves its members as they are.
        void parse(const ValTree& tree);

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

    // ---- the record, the area map and the current position -------------------------
    // The current position: the record's first member.
    static V3i& getPos();
    // An area of width above 0 lies there.
    static bool hasPos(const V3i& pos);
    // True at once for the current position; false, with the position kept,
    // where no area lies; else the position moves there.
    static bool setPos(const V3i& pos);
    // Builds the scene of the current area (Area::create); the blank area,
    // when no area lies at the current position, builds nothing.
    static void createArea();
    // The coordinate of the first area (in the map's order) whose coordinate
    // hashes to key; INVALID when none does.
    static V3i findPos(uint64_t key);
    // One draw of drand(number of areas): the coordinate of the area that
    // many steps along the map's order; INVALID, without a draw, when there
    // is none.
    static V3i getRandomPos();
    // Draws as above until the area lies on z. INVALID, without a draw, when
    // no area lies on z.
    static V3i getRandomPos(int z);
    // Resets every area of level z for a replay of it.
    static void reset(int z);
    // The maze or dungeon of level z; a blank one (size 0) when it has none.
    static Maze& getMaze(int z);
    static bool hasMaze(int z);  // z has a maze of width above 0
    static Dungeon& getDungeon(int z);
    static bool isClear();  // no area
    // The start area of level z: its maze's start cell, else its first
    // entrance area, else the world's start area.
    static V3i getStartPos(int z);
    // Puts the player at its starting place in the current area: near the
    // middle (moved for refills, swordless entrances and the second
    // entrance), then on the nearest free spot, standing on the tile top;
    // it wakes lying down in a swordless entrance or a first visit home,
    // and the companion wakes beside it.
    static void setValidPlayerPosition(System::Ent& e);
    // Whether a recording played back in the area starts its player 78 lower
    // than the area's usual starting place: anywhere but the start of the
    // overworld or the ship (or a refill at a level's start), as a recording
    // made there began at the doorway.
    static bool playbackStartsLower(const Area& area);
    // The musical key of a level: 4 on the overworld, else rand1 of tile
    // (0, 1) of the level's start area modulo 12.
    static int getRootKey(int z);

    // ---- guidance (World_navigation.cpp) ------------------------------------------------------
    // A level of fewer than 4 cells stands for the place its start area
    // leads to; any other coordinate stands for itself.
    static V3i getParentPos(const V3i& p);
    // The first area of level z (map order) that is the entrance numbered
    // n, that carries every bit of flags, that has a named place holding
    // text, or that has the pattern; INVALID when none.
    static V3i getEntrancePos(int z, int n);
    static V3i findFlag(int z, uint64_t flags);
    static V3i findName(int z, const std::string& text);
    static V3i findPattern(int z, PatternType pattern);
    // The room before the boss of z's dungeon, on the level or its extra
    // levels; INVALID off the dungeons.
    static V3i findBeforeBoss(int z);
    // Removes the named place from the first area of z that has it.
    static bool clearName(int z, const std::string& name);
    // The first dungeon 1..10 whose boss is not defeated and that is
    // (is not) swordless; -1 when none.
    static int getFirstUndefeatedBossZ();
    static int getUnfinishedSwordlessZ();
    // The area of p's level nearest to p that the map shows in neither
    // form (secret rooms of dungeons skipped); INVALID when none.
    static V3i getUnexploredMapPos(const V3i& p);
    // Whether the map (compass) item may be used here with that many held.
    static bool canUseMap(int count);
    static bool canUseCompass(int count);
    // The elevator transition (8 up, 9 down) that leaves the area.
    static FluxType getElevatorFluxType(const Area& area);
    // How clever the area's foes are (two factors 0..1): the dungeon's depth
    // (or the overworld cell's difficulty) plus the hero's gear power.
    static void getIntelligence(const Area& area, float& first, float& second);
    // The defeated bosses among entries 0..9, modulo 6.
    static int getWeatherType();
    // A random neighbour of p that has an area (one draw); INVALID when none.
    static V3i getNextBirdsPos(const V3i& p);
    // One area from p towards the entrance of the next dungeon to play.
    static V3i getNextCrowPos(const V3i& p);
    // Appends where the teleport item may take the player from current:
    // home, the ship, the last target, then the visited refills.
    static void getTeleportDestinations(std::vector<V3i>& out, const V3i& current);
    // The teleport menu's label ("<text>.") and the map's letter of p.
    static void describePos(const V3i& p, std::string& label, char& letter);
    // Moves p to the map page it is shown on.
    static void filterPos(V3i& p);
    static void clearWorld();
    // Reads the data files; once at launch.
    static void init();
    static int getVerbosity();
    static void setVerbosity(int level);
    // Stores the text of the last world-creation failure; the last one
    // wins.
    static void setError(const std::string& text);
    static const std::string& getError();
    static int getRetryCount();
    static double getCreationDuration();
    // Seconds since the last world was finished; 0 before any.
    static double getUptime();
    static PerlinNoise& getTerrain();
    static void setMazeGenCallback(const std::function<void(int, int, int)>& callback);

    // ---- creation (World_create.cpp) ----------------------------------------------------
    // Builds the whole world from the seed (an empty text takes the saved
    // one): up to 255 salted attempts, one when the debug setting "seed" is
    // set. Answers the creation time (Kit::time) of the world built, or 0
    // when every attempt failed; the last reason is then in getError.
    static double createWorld(const std::string& seed);
    // How many threads world creation uses: 2 (the default) finishes each
    // level on a second thread while the next one is laid out, 1 does
    // everything on the calling thread. Both make the same world.
    static void setCreationThreads(int n);
    static int getCreationThreads();

    // ---- the seed (World_seed.cpp) ------------------------------------------------------
    // The number of the current seed text: 279061952 plus, for each of its
    // first six characters c (i from 0), ((c - 65) % 26) x 13 x 26^i, in
    // wrapping 32-bit arithmetic. Lower-case letters count six places on,
    // digits negatively. The debug setting "seed" would replace it; debug
    // settings are not read from the save, so it never does.
    static uint32_t getSeedAsLong();
    // Makes the text the seed, cut to six characters. A shorter one is
    // completed with letters drawn after seeding the random table with its
    // own number (or, for no text, with the clock).
    static void setSeed(const std::string& text);
    // Chooses the seed (the text when it has exactly six characters, else
    // the saved game's "megaSeed") and seeds the random table with its
    // number plus salt, wrapping at 2^32.
    static void seed(const std::string& text, unsigned salt);
    // The seed to show: the saved game's ("megaSeed"; filtered:
    // "megaSeed_Filtered", else "megaSeed"), else the current one. Empty
    // saved texts fall through.
    static std::string getSeed(SeedType type);

    // ---- data files and style lookups (World_data.cpp) ------------------------------------
    static ValTree& getData();       // the World.txt root
    static ValTree& getData(int z);  // the style record of level z
    // The name of level z's style in the world data; a z never given one
    // takes the default style ("defaults.style") on its first lookup and
    // keeps it until the world is cleared.
    static std::string& getStyleKey(int z);
    // The first letter of the style's "attributes.styleChar", remembered per
    // z; '_' (not remembered) when the text is empty.
    static char getStyleChar(int z);
    // The lowest z >= 0 already asked for whose style letter is c; 0 when
    // none.
    static int getLevelZForStyleChar(char c);
    static bool isSwordless(int z);
    // The n-th (from 0) of the dungeon levels 1..10 that are not swordless
    // (are swordless); -1 when there are fewer.
    static int getSwordedZ(int n);
    static int getSwordlessZ(int n);
    // Five colours, one per colour type (white where the style gives none):
    // the style's "colors" record, its child for the StyleType or for the
    // StyleType's group overriding. Remembered per z and style.
    static void getColors(int z, StyleType style, std::vector<gx::Color3B>& out);
    // The tile that bars gate n (1..9); 0 for any other n, without noting it.
    static TileType getGateTile(int n);
    static int getGateNum(TileType tile);  // the lowest gate with that tile; 0 for none
    // Level z has a maze of fewer than 4 cells.
    static bool isSmall(int z);
    static int getValue(const std::string& name);  // 0 when absent
    static void setValue(const std::string& name, int value);
    // The Entities.txt node at a dotted path.
    static ValTree& getEntityData(const std::string& path);
    // The template c + name, else "0" + name, else name; the blank tree.
    static ValTree& getAnyEntityData(const std::string& name, char c);
    // Sprite names: '@' becomes the style letter of level z; '*' a variant
    // r modulo the number of variants; '#' the frame f modulo the frames.
    static void formatStyle(std::string& text, int z);
    static void formatRand(std::string& text, int r);
    static void formatFrame(std::string& text, int f);
    static void format(std::string& text, int z, int r, int f);

    // ---- progress (World_progress.cpp) ----------------------------------------------------
    // Entry i of the boss list (0 the overworld, 1..10 the dungeons);
    // undefeated outside it. Setting outside it is ignored.
    static BossStatus getBossStatus(int i);
    static void setBossStatus(BossStatus status, int i);
    // How many of the dungeons 1..10 have that status.
    static int countBosses(BossStatus status);
    // The "bosses" save text: every entry in decimal, joined by ",".
    static std::string getBosses();
    // Part k (from 0) of the text split at "," (empty parts skipped) sets
    // entry k, clamped to 0..2; later entries keep their values and surplus
    // parts are ignored. Unreadable numbers read as 0.
    static void setBosses(const std::string& text);
    static const std::vector<double>& getBossVictoryTimes();
    static void setBossVictoryTime(double playTime);  // appends
    // The "doors" save text: "x,y,z,side" for every unlocked or opened
    // secret door that leads somewhere, by area in map order and sides
    // north, south, east, west; records joined by one blank.
    static std::string getDoors();
    // Opens the doors of a "doors" text again (a locked door becomes
    // unlocked, a secret one opened) and turns the secret tiles beside
    // them to debris. Malformed records change nothing.
    static void setDoors(const std::string& text);
    // Every locked door of level z and its twin become unlocked.
    static void unlockDoors(int z);
    // Every area of dungeon z's levels is complete; false off the dungeons.
    static bool checkDungeonCompletion(int z);
    // Area::restoreTileData on every area (of level z).
    static void restoreTiles();
    static void restoreTiles(int z);
    // Marks the current area visited and restores the tile data of its four
    // neighbours, except the one at except.
    static void restoreAdjacentTiles(const V3i& except);
    // The visited share (0..1) of the overworld's cells and the dungeons'
    // countable rooms; 0 when there are none. Logs every unexplored one:
    // not for every frame.
    static float getMapPercent();
    // Entry i of level z's item pool; 0 when out of range or without pool.
    static ItemType getItem(int z, int i);
    // Takes the first item of level z's pool; 0 when it is empty.
    static ItemType popItem(int z);
    // Where an item was placed; item 0 is ignored.
    static void setItemLocation(ItemType item, const V3i& pos);
    // INVALID for item 0 and for an item never placed.
    static V3i getItemLocation(ItemType item);
    // The location lies in a dungeon room one of whose doors only a
    // kilobomb opens (false outside a laid-out dungeon): what is placed
    // there is not counted towards completion.
    static bool isBehindKilobombableDoor(const V3i& pos);
    // Appends the items placed at pos in ascending order; nothing for an
    // invalid pos.
    static void getItemsForLocation(const V3i& pos, std::vector<ItemType>& out);
};

// A kind of foe population and the areas it fits ("Foes.txt"). `parse` is
// its one virtual operation; nothing derives from it.
struct FoeKind final : World::Matcher {
    // The rule's keys, then "difficulty", "max" and one count range per key
    // that begins with a capital letter (a foe's name).
    virtual void parse(const ValTree& tree);
    // Whether the kind may populate the area at that difficulty (0..1): the
    // level range (compared with the dungeon number when it starts at 0..10),
    // the difficulty range, style letters, styles, flags, patterns and door
    // counts. Draws nothing.
    bool fits(const Area& area, float difficulty) const;

    V2f difficultyRange;  // (0, 0): any difficulty
    int maxUses = 0;      // per dungeon level; 0: no limit
    std::map<std::string, V2f> foeCounts;  // foe name to lowest and highest count
};
