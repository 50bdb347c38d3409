#pragma once
// What tests and benchmarks reach of the World code's machinery: the world
// record, the data trees and tables it was made from, and the steps of world
// creation one by one. The World files get all of it through World_local.h,
// beside what stays theirs alone. Main thread only.

#include <string>
#include <vector>

#include "world/World.h"
#include "base/ValTree.h"

namespace worldstate {

extern ValTree worldData;   // "World.txt"
extern ValTree entityData;  // "Entities.txt"
extern std::vector<std::string> allDungeonStyles;  // the styles a dungeon may be given
extern std::vector<FoeKind> kFoes;  // "Foes.txt", in file order; read once
extern WorldInfo world;

// ---- world creation (World_create.cpp, World_createMaze.cpp,
// World_createDungeon.cpp, World_foes.cpp) ------------------------------------------
// Each builder answers false when its level cannot be built; the reason is
// then in world.error.

// Level z's maze, made once: an existing maze is kept untouched. The
// overworld's also runs its passes before and after carving.
bool createMaze(int z, int w, int h, int sx, int sy);
// Binds a style (or, when it is not a listed dungeon style, the listed one
// at |z| mod count) to dungeon z, its entrance and extra levels, and records
// its goal item and the gate tile of gate z + 1. False, with a reason, when
// the world data lists no dungeon style.
bool setupDungeon(int z, const std::string& style, ItemType goal, TileType gate,
                  const std::string& entranceStyle, const std::vector<std::string>& extraStyles);
// Takes one number within lo..hi out of free (one draw); 1, without a draw
// and without a change, when none lies there.
int chooseZ(std::vector<int>& free, int lo, int hi);
// The dungeon style at r mod count among those containing prefix; "" for
// none.
std::string getRandomDungeonStyle(const std::string& prefix, int r);

bool createMazeZ(int z, int w, int h, int sx, int sy);
// The pattern of an ordinary cell: one draw, a pattern no neighbour has,
// fresh on the level where possible; none when every one is next door.
PatternType choosePattern(const V3i& pos, uint64_t flags);
// The area at pos, made from its level's style (without a width) when
// missing.
Area& areaGuaranteed(const V3i& pos);

bool createDungeonZ(int z);
// The room friction range of a style's "friction" text; an end of 0 or
// below means full grip (1).
void readFrictionRange(const std::string& text, float& lo, float& hi);
// Where the stairs of a room with flag number n on dungeon z lead: extra
// level 0 for number 1, else extra clampi(n / 2, 1, 4), column n mod 2.
V3i stairsExit(int z, int n);
// The tile size of "defaults.blockSize"; all three 0 (or no text) gives 16s.
V3f readBlockSize(const std::string& text);

// Gives the area at most one foe kind of "Foes.txt" and its foes.
void addFoes(Area& area, float difficulty);

// Where the time of the last world creation went, in seconds, summed over
// its attempts. Filled as creation runs; cleared by World::createWorld.
struct CreationStages {
    double tables = 0;       // seeding, the dungeon table, items and pools
    double noise = 0;        // the terrain noise
    double overworldPre = 0;
    double overworldCarve = 0;
    double overworldPost = 0;
    double dungeons = 0;     // dungeon levels 1..10, tile passes included
    double overworldAreas = 0;
    double sideLevels = 0;
    double extraLevels = 0;
    double tilePasses = 0;   // the passes after every area of a level exists
    double tileZs = 0;       // the tile heights
    double waits = 0;        // the main thread waiting for levels to finish
    int attempts = 0;
};
extern CreationStages creationStages;

}  // namespace worldstate
