#pragma once
// One 64-bit hash of the whole generated world, and the worlds it is pinned
// for. The world tests and the world benchmark both check the pinned values,
// so a sanitized debug build and an optimised build must make the same
// worlds; any change to what a seed yields shows up here and is re-pinned on
// purpose (a mismatch prints the new value: a one-line update below).
//
// What is hashed, in a fixed order: every allocated level of the tile store
// (by z, all eight bytes of every tile), every area (by z, y, x) with what
// world creation gave it, every maze's cells (by z), every dungeon's rooms
// (by z), the style keys and item locations, and the salt of the attempt
// that succeeded. Floats are hashed by their bits, which is why the game
// library is built without fast-math and without contracted multiply-adds.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace worldhash {

struct Golden {
    const char* seed;
    uint64_t hash;
};

// The pinned worlds. Whoever changes what a seed yields on purpose pastes
// the printed values here and says so in the commit.
inline constexpr Golden kGolden[] = {
    {"AAAAAA", 0x4f4d94db23eb603dull},
    {"ABCDEF", 0x638b336ea216ee9cull},
    {"ZZZZZZ", 0x978d72c1ff88199full},
    {"QWERTY", 0xaf5833a4ffeb457aull},
    {"HALVAR", 0xf48c1625f0b33322ull},
};

// FNV-1a over the values added, each in its in-memory form.
class Hasher {
public:
    void bytes(const void* p, size_t n)
    {
        const auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            _h = (_h ^ c[i]) * 1099511628211ull;
        }
    }
    template <class T>
    void add(const T& v)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "add members one by one");
        bytes(&v, sizeof v);
    }
    void add(const std::string& s)
    {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(const V3i& v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const DungeonDoor& d)
    {
        add(d.condition);
        add(d.pos);
        add(d.type);
        add(d.dir);
        add(d.flags);
    }
    void add(const std::vector<DungeonDoor>& doors)
    {
        add(doors.size());
        for (const DungeonDoor& d : doors) {
            add(d);
        }
    }
    uint64_t value() const { return _h; }

private:
    uint64_t _h = 1469598103934665603ull;
};

inline void addArea(Hasher& hash, const Area& a)
{
    hash.add(a.pos);
    hash.add(a.flags);
    hash.add(a.constantDamage);
    hash.add(a.styleChar);
    hash.add(a.pattern);
    hash.add(a.width);
    hash.add(a.height);
    hash.add(a.wallThickness);
    hash.add(a.friction);
    hash.add(a.lightness);
    hash.add(a.outdoorness);
    hash.add(a.doors);
    hash.add(a.exitPoints.size());
    for (const Area::ExitPoint& e : a.exitPoints) {
        hash.add(e.opening);
        hash.add(e.openingWidth);
        hash.add(e.side);
    }
    hash.add(a.exitDest);
    hash.add(a.exitHidden);
    hash.add(a.exitSecret);
    hash.add(a.hiddenStairs);
    hash.add(a.hiddenPos);
    hash.add(a.itemPos);
    hash.add(a.hiddenKind);
    hash.add(a.items.size());
    for (ItemType item : a.items) {
        hash.add(item);
    }
    hash.add(a.style);
    hash.add(a.bgStyle);
    hash.add(a.groundStyle);
    hash.add(a.ambienceStyle);
    hash.add(a.rand);
    hash.add(a.names.size());
    for (const auto& name : a.names) {
        hash.add(name.first);
        hash.add(name.second);
    }
    hash.add(a.tileCounts.size());
    for (const auto& count : a.tileCounts) {
        hash.add(count.first);
        hash.add(count.second);
    }
}

inline uint64_t worldHash()
{
    using worldstate::world;
    Hasher hash;
    for (int z = Blocks::kMinZ; z <= Blocks::kMaxZ; ++z) {
        const Blocks::Level& level = Blocks::level(z);
        if (level.cells == nullptr) {
            continue;
        }
        hash.add(z);
        hash.add(level.width);
        hash.add(level.height);
        hash.bytes(level.cells, sizeof(Blocks::Cell) * static_cast<size_t>(level.width) * static_cast<size_t>(level.height));
    }

    std::vector<std::tuple<int, int, int, const Area*>> areas;
    areas.reserve(world.areas.size());
    for (const AreaMap::Entry& entry : world.areas) {
        const Area& a = entry.second;
        areas.emplace_back(a.pos.z, a.pos.y, a.pos.x, &a);
    }
    std::sort(areas.begin(), areas.end());
    hash.add(areas.size());
    for (const auto& entry : areas) {
        addArea(hash, *std::get<3>(entry));
    }

    std::vector<int> mazes;
    for (const auto& entry : world.mazes) {
        mazes.push_back(entry.first);
    }
    std::sort(mazes.begin(), mazes.end());
    for (int z : mazes) {
        const Maze& maze = world.mazes.at(z);
        hash.add(z);
        hash.add(maze.getSizeX());
        hash.add(maze.getSizeY());
        hash.add(maze.getLogText());
        for (int y = 0; y < maze.getSizeY(); ++y) {
            for (int x = 0; x < maze.getSizeX(); ++x) {
                hash.add(maze.getFlags(x, y));
                for (StyleType style : maze.getStyles(x, y)) {
                    hash.add(style);
                }
            }
        }
    }

    for (const auto& entry : world.dungeons) {  // a std::map: by z
        hash.add(entry.first);
        hash.add(entry.second.getPicture());
        for (const DungeonRoom& room : entry.second.getRooms()) {
            hash.add(room.pos);
            hash.add(room.flags);
            hash.add(room.item);
            hash.add(room.keyLevel);
            hash.add(room.difficulty);
            hash.add(room.doors);
        }
    }
    for (const auto& entry : world.styleKeys) {
        hash.add(entry.first);
        hash.add(entry.second);
    }
    for (const auto& entry : world.itemLocations) {
        hash.add(entry.first);
        hash.add(entry.second);
    }
    hash.add(World::getRetryCount());  // the salt that succeeded
    return hash.value();
}

// The hash as a constant to paste into kGolden.
inline std::string hashText(uint64_t h)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace worldhash
