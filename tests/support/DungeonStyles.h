#pragma once
// Dungeon styles read from a tree-text file the way world creation reads
// them, and the world's retry loop around Dungeon::generate, for the
// generator's tests and its benchmark (tests/fixtures/DungeonStyles.txt).
//
// Header only, so the benchmark can use it without the test libraries.

#include <string>
#include <vector>

#include "base/Constants.h"
#include "world/Dungeon.h"
#include "base/Kit.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"

namespace dungeonstyles {

struct Style {
    DungeonType shape = kDungeonRandom;
    int width = 0;
    int height = 0;
    int numRooms = 0;
    int numKeys = 0;
    int numPuzzles = 0;
    int numSecrets = 0;
    int numDarkRooms = 0;
    int numOpenWalls = 0;
    int numTunnels = 0;
    uint64_t flags = 0;
    std::vector<ItemType> items;
};

struct Level {
    int z;
    Style style;
};

// A count at (z - 1) / 8 of the way through its range "lo-hi", clamped.
inline int readCount(const ValTree& attributes, const char* key, int z, int lo, int hi)
{
    const V2f range(attributes.getChild(key).getStr(), '-');
    const float t = static_cast<float>(z - 1) * 0.125f;
    return clampi(withinRange(static_cast<int>(range.x), static_cast<int>(range.y), t), lo, hi);
}

inline Style readStyle(const ValTree& style, int z)
{
    const ValTree& a = style.getChild("attributes");
    Style s;
    s.shape = static_cast<DungeonType>(Kit::parseEnumWord(a.getChild("shape").getStr(), Words::kDungeonTypes));
    s.width = static_cast<int>(a.getChild("width").getInt());
    s.height = static_cast<int>(a.getChild("height").getInt());
    s.numRooms = readCount(a, "numRooms", z, 3, 255);
    s.numKeys = readCount(a, "numKeys", z, 0, 16);
    s.numPuzzles = readCount(a, "numPuzzles", z, 0, 64);
    s.numSecrets = readCount(a, "numSecrets", z, 0, 64);
    s.numDarkRooms = readCount(a, "numDarkRooms", z, 0, 2);
    s.numOpenWalls = readCount(a, "numOpenWalls", z, 0, 64);
    s.numTunnels = readCount(a, "numTunnels", z, 0, 3);
    s.flags = static_cast<uint64_t>(Kit::parseFlags(a.getChild("flags").getStr(), Words::kDungeonFlags));
    std::vector<std::string> keys;
    split(a.getChild("items").getStr(), ',', keys, true);
    for (const std::string& key : keys) {
        const ItemType item = Constants::getItemTypeForZ(Constants::getItemType(key), Constants::getLevelZ(z));
        if (item) {
            s.items.push_back(item);
        }
    }
    return s;
}

// Every level of the file's "levels" list with its style.
inline std::vector<Level> readLevels(const ValTree& data)
{
    std::vector<Level> levels;
    for (const ValTree& entry : data.getChild("levels")) {
        const int z = parseInt(entry.getKey());
        levels.push_back(Level{z, readStyle(data.getChild(entry.getStr()), z)});
    }
    return levels;
}

inline ValTree readFixture()
{
    ValTree data;
    data.parse(std::string(HALVARON_FIXTURES_DIR) + "/DungeonStyles.txt");
    return data;
}

inline bool generateOnce(Dungeon& dungeon, const Style& s, int z, int tryNumber)
{
    return dungeon.generate(s.shape, s.width, s.height, z, s.numRooms, s.numKeys, s.numPuzzles, s.numSecrets,
                            s.numDarkRooms, s.numOpenWalls, s.numTunnels, s.items, s.flags, tryNumber);
}

// The world's loop: up to ten tries, clearing the dungeon and the error
// text after each failure. lastError gets the error of the last failed try.
inline bool generateWithRetries(Dungeon& dungeon, const Style& s, int z, int* tries = nullptr,
                                std::string* lastError = nullptr)
{
    for (int t = 0; t < 10; ++t) {
        if (generateOnce(dungeon, s, z, t)) {
            if (tries) {
                *tries = t;
            }
            return true;
        }
        if (lastError) {
            *lastError = World::getError();
        }
        dungeon.clear();
        World::setError("");
    }
    if (tries) {
        *tries = 10;
    }
    return false;
}

}  // namespace dungeonstyles
