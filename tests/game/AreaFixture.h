#pragma once
// A world of hand-made areas for the terrain tests: areas set up at chosen
// coordinates of allocated levels, with their tiles' random bytes written
// straight into the tile store.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Kit_random.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"

struct AreaSpec {
    V3i pos;
    uint64_t flags = 0;
    StyleType style = kStyleLight1;
    PatternType pattern = 0;
    int wallThickness = 1;
    char styleChar = '1';
    std::vector<ItemType> items = {};
    V3i exitDest = V3i::INVALID;
    const ValTree* definition = nullptr;  // the level style's record; none by default
};

class AreaFixture : public ::testing::Test {
protected:
    static constexpr int kW = 21;
    static constexpr int kH = 20;

    void SetUp() override
    {
        World::clearWorld();
        seedDrands(11);
    }
    void TearDown() override { World::clearWorld(); }

    // Definitions outlive the areas that point at them.
    static const ValTree& definition(const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        static std::vector<std::unique_ptr<ValTree>> kept;
        kept.push_back(std::make_unique<ValTree>());
        for (const auto& a : attributes) {
            kept.back()->addChild("attributes." + a.first, a.second);
        }
        return *kept.back();
    }

    static Area& addArea(const AreaSpec& s, const ValTree& def = ValTree::null())
    {
        Area& area = worldstate::world.areas.emplace(s.pos.hash(), Area(def)).first;
        area.setup(kW, kH, s.wallThickness, s.styleChar, s.style, s.pattern, s.items, s.pos, s.exitDest, s.flags,
                   1.0f, 1.0f);
        return area;
    }

    // Byte 1..3 of the tile's cell: rand1..rand3.
    static void setRand(const V3i& area, int x, int y, int byte, int value)
    {
        Blocks::Cell& cell = Blocks::raw(area, x, y);
        cell &= ~(Blocks::Cell(0xFF) << (8 * byte));
        cell |= Blocks::Cell(value) << (8 * byte);
    }

    // A fresh world with level z of areasX x areasY areas and the area at
    // (x, y) of it, its pattern drawn by the caller.
    static Area& area(int z, const AreaSpec& spec, int areasX = 1, int areasY = 1)
    {
        World::clearWorld();
        Blocks::alloc(z, areasX, areasY, kW, kH);
        AreaSpec s = spec;
        s.pos.z = z;
        return addArea(s, spec.definition ? *spec.definition : ValTree::null());
    }

    // The area's tiles, rows from the south.
    static std::vector<TileType> snapshot(const Area& a)
    {
        std::vector<TileType> out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                out.push_back(Blocks::get(a.pos, x, y));
            }
        }
        return out;
    }

    static TileType at(const Area& a, int x, int y) { return Blocks::get(a.pos, x, y); }

    static void fill(const Area& area, TileType t) { Blocks::rect(area.pos, 0, kW - 1, 0, kH - 1, t); }

    static std::set<std::pair<int, int>> tilesOf(const Area& area, TileType t)
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                if (Blocks::get(area.pos, x, y) == t) {
                    out.emplace(x, y);
                }
            }
        }
        return out;
    }
};
