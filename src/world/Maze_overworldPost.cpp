// The overworld after it is carved: widened by the world's difficulty, the
// start area opened, every region joined to the start, gates repaired, the
// dead-end secret, cliff stairs, and the dungeon numbers by walking distance
// with the south-only entrances. The later placements live in
// Maze_overworldPlaces.cpp.
#include "world/Maze.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/Introsort.h"
#include "base/Kit.h"
#include "base/ValTree.h"
#include "world/World.h"

namespace {



// The two sides of its cell a quadrant touches, in Dir order.
void outwardSides(Quadrant q, Dir out[2])
{
    // Quadrant q touches the side numbered q and the one before it, wrapping below zero: q = 2
    // gives sides 2 and 1, put in order as 1, 2, while q = 0 gives 0 and 3.
    const Dir a = static_cast<Dir>(q);
    const Dir b = static_cast<Dir>((q + 3) & 3);
    out[0] = a < b ? a : b;
    out[1] = a < b ? b : a;
}

}  // namespace

bool Maze::generateOverworldPost()
{
    setRandIndex(0);
    const double difficulty = World::getData(0).query("maze.difficulty").getFloat();
    openByDifficulty(clampf01(1.0f - static_cast<float>(difficulty)));
    openStartArea();
    // Home, and a mountain quarter that marks it.
    setFlag(_startX, _startY, kFlagHome);
    setStyle(_startX, _startY, (getRand(_startX, _startY, 0) & 1) == 0 ? kQuadrantNE : kQuadrantNW,
             kStyleMountain1);
    // Joining and gate repair both add openings, so the search for one-sided ones follows them,
    // and gates are centred only on openings that have survived it.
    joinSections();
    repairGates();
    removeOneSidedOpenings();
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            for (Dir d : kDirs) {
                if (hasGate(x, y, d)) {
                    centerOpenings(x, y, d);
                }
            }
        }
    }
    // placeDeadEndSecret fills this list and takes the secret's cell out of it, so
    // placeCliffStairs, which reads it next, does not start from the secret's dead end.
    std::vector<V3i> dead;
    placeDeadEndSecret(dead);
    placeCliffStairs(dead);
    connectUnconnected();
    int partial = 0;
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            // A cell counts once however many empty parts it has. One empty part is tolerated; two
            // or more in a single cell fail the whole overworld.
            partial += countEmpty(x, y) > 1 ? 1 : 0;
        }
    }
    if (partial > 0) {
        World::setError(Kit::format("Overworld has %d partially empty areas", partial));
        return false;
    }
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (countOpenings(x, y) == 1 && !isOpenInterior(x, y) && !hasNonTraversable(x, y)) {
                setOpenInterior(x, y);
                if (verbosity > 1) {
                    Kit::log("  Opened the interior of %d,%d because it is a dead end", x, y);
                }
            }
        }
    }
    return orderDungeons() && placeRefillsInterestsStores() && placeSecretsAndStyles() && finishOverworld();
}

void Maze::openByDifficulty(float openness)
{
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (getRandf(x, y, 0) < openness && countOpenings(x, y) > 0 && !hasNonTraversable(x, y)) {
                setOpenInterior(x, y);
            }
        }
    }
}

void Maze::openStartArea()
{
    const std::vector<StyleType> sea = {kStyleSea};
    for (int y = _startY - 2; y <= _startY + 2; ++y) {
        for (int x = _startX - 2; x <= _startX + 2; ++x) {
            // The loops span a 5 by 5 square, but the Manhattan limit of 2 cuts it to a diamond of
            // 13 cells, fewer when the start lies near the map's edge.
            const int distance = manhattanDist(x, y, _startX, _startY);
            if (!isValidPos(x, y) || distance > 2) {
                continue;
            }
            const bool blocked = hasNonTraversable(x, y);
            bool southWest = false;
            if (blocked) {
                setOpen(x, y, kQuadrantNW, kDirEast, true);
                setOpen(x, y, kQuadrantNE, kDirWest, true);
            } else {
                setOpenInterior(x, y);
                southWest = !hasStyles(x - 1, y, sea);
            }
            // The west border first, then the east one. As x grows, a border between two cells of
            // the diamond is written twice, and the eastern cell's call comes last and stands: it
            // opens unless that cell is blocked or its western neighbour has sea.
            setOpenWE(x - 1, y, southWest);
            setOpenWE(x, y, !blocked && !hasStyles(x + 1, y, sea));
            if (distance == 0 || (distance == 1 && getRandf(x, y, 0) < 0.5f)) {
                setOpenNS(x, y, true);
            }
            if (hasFlag(x, y, kFlagGate)) {
                // The number bits go together with the gate bit, so no gate number stays behind;
                // the cell's other flags are kept.
                setAllFlags(x, y, getFlags(x, y) & ~(kFlagGate | kFlagNumbers));
            }
        }
    }
}

void Maze::joinSections()
{
    struct Join {
        int sx;
        int sy;
        Dir side;
    };
    // Distances are measured afresh each round, because the openings made in the last one have
    // brought more quadrants within reach. The limit of 100 ends the work even if some stay apart.
    for (int n = 0; n < 100; ++n) {
        setDistances();
        std::vector<Join> edges;
        bool haveSection = false;
        int section = 0;
        for (int sy = 0; sy < 2 * _sizeY; ++sy) {
            for (int sx = 0; sx < 2 * _sizeX; ++sx) {
                // Distance 0 means not reached, except at the start's own quadrant, the origin of
                // the walk, which is therefore passed over by position.
                if ((sx == 2 * _startX && sy == 2 * _startY) || getDistanceSq(sx, sy) != 0 ||
                    countOpeningsSq(sx, sy) == 0) {
                    continue;
                }
                const int own = _hasSections ? getSectionSq(sx, sy) : 0;
                // The first unreached quadrant fixes the section for this round, and quadrants of
                // other sections wait for a later one. Without sections all share 0 and are
                // handled together.
                if (!haveSection) {
                    haveSection = true;
                    section = own;
                } else if (own != section) {
                    continue;
                }
                Dir sides[2];
                outwardSides(getQuad(sx, sy), sides);
                for (Dir a : sides) {
                    const int ax = addDirX(a, sx);
                    const int ay = addDirY(a, sy);
                    // The far side must already be reached, so that the opening ties this pocket
                    // to the start and not to another pocket.
                    if (isSectionMatchSq(sx, sy, a) && !hasNonTraversableSq(ax, ay) && getDistanceSq(ax, ay) != 0) {
                        edges.push_back({sx, sy, a});
                    }
                }
            }
        }
        if (edges.empty()) {
            return;
        }
        // About half of the candidates are opened, at least 1 and at most 16: 1 edge gives 1, 7
        // give 3 and 50 give 16.
        const int k = clampi(static_cast<int>(edges.size()) / 2, 1, 16);
        for (int j = 0; j < k && !edges.empty(); ++j) {
            // The index wraps at the table's length, and the remainder is taken of the current
            // size because the list shrinks with each pick. Round 3's second pick reads the same
            // entry as round 4's first.
            const size_t pick = getRand(0, 0, (n + j) % kNumRands) % edges.size();
            const Join edge = edges[pick];
            setOpenSq(edge.sx, edge.sy, edge.side, true);
            // Both faces of the border are opened; with only one, removeOneSidedOpenings would
            // close it again.
            setOpenSq(addDirX(edge.side, edge.sx), addDirY(edge.side, edge.sy), opposite(edge.side), true);
            edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
}

void Maze::repairGates()
{
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            // A gate needs a way in and a way out, so a cell with two openings is left alone.
            // Otherwise each gated side is opened on both faces.
            if (!hasFlag(x, y, kFlagGate) || countOpenings(x, y) > 1) {
                continue;
            }
            if (verbosity > 1) {
                Kit::log("  Fixing overworld gate at %d,%d with only one opening", x, y);
            }
            for (Dir d : kDirs) {
                if (hasGate(x, y, d)) {
                    setOpenings(x, y, d, true);
                    setOpenings(addDirX(d, x), addDirY(d, y), opposite(d), true);
                }
            }
        }
    }
}

void Maze::removeOneSidedOpenings()
{
    for (int sy = 0; sy < 2 * _sizeY; ++sy) {
        for (int sx = 0; sx < 2 * _sizeX; ++sx) {
            Dir sides[2];
            outwardSides(getQuad(sx, sy), sides);
            for (Dir a : sides) {
                const int ax = addDirX(a, sx);
                const int ay = addDirY(a, sy);
                // The bounds check comes first, so the far quadrant is looked up only inside the
                // map. A face is closed only when its partner is shut or absent, so no matched
                // pair is broken and the scan order does not matter.
                if (isOpenSq(sx, sy, a) && (!isValidPosSq(ax, ay) || !isOpenSq(ax, ay, opposite(a)))) {
                    setOpenSq(sx, sy, a, false);
                }
            }
        }
    }
}

void Maze::placeDeadEndSecret(std::vector<V3i>& dead)
{
    _numSecrets = 0;
    getDeadEnds(dead);
    if (dead.empty()) {
        return;
    }
    std::vector<V3i> first;
    for (const V3i& c : dead) {
        if (!hasNearbyFlag(c.x, c.y, 1, true, kFlagEntrance)) {
            first.push_back(c);
        }
    }
    std::vector<V3i> inner;
    for (const V3i& c : first) {
        if (c.x != 0 && c.x != _sizeX - 1 && c.y != 0 && c.y != _sizeY - 1) {
            inner.push_back(c);
        }
    }
    // Cells off the map's rim are preferred, and rim cells serve only when there are no others.
    // Filtering kept the sorted order, so back() is the cell with the highest key.
    const std::vector<V3i>& use = inner.empty() ? first : inner;
    // Every dead end may sit beside an entrance: then there is no cell for
    // the secret, and it is left out.
    if (use.empty() || !isValidPos(use.back().x, use.back().y)) {
        return;
    }
    const V3i cell = use.back();
    setFlag(cell.x, cell.y, kFlagSecret | flagNumberBit(32));
    dead.erase(std::find(dead.begin(), dead.end(), cell));
    for (Dir d : kDirs) {
        centerOpenings(cell.x, cell.y, d);
    }
    _numSecrets = 1;
}

void Maze::placeCliffStairs(const std::vector<V3i>& dead)
{
    const uint64_t kept = kFlagHome | kFlagRefill | kFlagEntrance | kFlagWaterfall;
    const uint64_t gate6 = kFlagGate | flagNumberBit(6);
    const std::vector<StyleType> lake = {kStyleLake};
    for (const V3i& d : dead) {
        if (d.y <= 0 || !isOpen(d.x, d.y, kDirSouth)) {
            continue;
        }
        const int x = d.x;
        const int y = d.y - 1;
        if (hasFlag(x, y, kept) || hasFlags(x, y, gate6) || hasStyles(x, y, lake)) {
            continue;
        }
        // Read before anything is opened, because setOpenInterior may change the answer that is
        // needed at the end.
        const bool wasOpen = isQuadOpen(x, y, kQuadrantSW, kDirNorth);
        setOpenInterior(d.x, d.y);
        if (!hasNonTraversable(x, y)) {
            setOpenInterior(x, y);
        }
        setFlag(x, y, kFlagStairs);
        centerOpenings(d.x, d.y, kDirSouth);
        // Both faces of the border change together: the west half is shut and the east half
        // opened, and in each cell the eastern quadrant gets its way west.
        if (isOpen(x, y, kDirNorth)) {
            // The stairs climb on the east half.
            setOpen(x, y, kQuadrantNW, kDirNorth, false);
            setOpen(x, y, kQuadrantNE, kDirNorth, true);
            setOpen(x, y, kQuadrantNE, kDirWest, true);
            setOpen(d.x, d.y, kQuadrantSW, kDirSouth, false);
            setOpen(d.x, d.y, kQuadrantSE, kDirSouth, true);
            setOpen(d.x, d.y, kQuadrantSE, kDirWest, true);
        }
        // The north-west quadrant may just have lost its way north, so where it was joined to the
        // south-west one it gets a way east to the stairs.
        if (wasOpen) {
            setOpen(x, y, kQuadrantNW, kDirEast, true);
        }
        if (verbosity > 1) {
            Kit::log("  Cliff face / stairs at %d,%d", x, y);
        }
    }
}

void Maze::getDeadEnds(std::vector<V3i>& out) const
{
    out.clear();
    std::vector<SortedVec2> entries;
    const std::vector<StyleType> water = {kStyleLake, kStyleWaterfall};
    // Distance from the start's column adds up to 0.21, the position a tiny weight, and each entry
    // already listed 0.01. With a width of 16 and a start at 8, column 2 adds 6 / 8 times 0.21, or
    // 0.1575, and the eleventh entry 0.10. Widths below 2 would divide by zero, hence the test.
    const auto key = [&](int x, int y) {
        const float across = _sizeX / 2 == 0 ? 0.0f
                                              : clampf01(static_cast<float>(std::abs(x - _startX)) /
                                                         static_cast<float>(_sizeX / 2));
        return getDifficulty(x, y) + 0.21f * across + getPosWeight(x, y) / 1000.0f +
               static_cast<float>(entries.size()) / 100.0f;
    };
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            // An entrance is listed whatever its openings or water; the remaining tests apply to
            // the other cells.
            const bool listed = hasFlag(x, y, kFlagEntrance) ||
                                (!hasStyles(x, y, water) && countOpenings(x, y) == 1 && isOpenInterior(x, y) &&
                                 !hasFlag(x, y, kFlagGate));
            if (listed) {
                const float k = key(x, y);
                entries.emplace_back(gx::Vec2(static_cast<float>(x), static_cast<float>(y)), k, 0u);
            }
        }
    }
    // Corners not listed yet are added without the tests above, so with fewer than nine entries
    // the result may hold cells that are no dead ends.
    if (entries.size() < 9) {
        const V3i corners[] = {V3i(0, 0, 0), V3i(_sizeX - 1, 0, 0), V3i(0, _sizeY - 1, 0),
                               V3i(_sizeX - 1, _sizeY - 1, 0)};
        for (const V3i& c : corners) {
            const SortedVec2 probe(gx::Vec2(static_cast<float>(c.x), static_cast<float>(c.y)), 0.0f, 0u);
            if (std::find(entries.begin(), entries.end(), probe) == entries.end()) {
                const float k = key(c.x, c.y);
                entries.emplace_back(probe.pos, k, 0u);
            }
        }
    }
    introsort(entries.begin(), entries.end());
    std::string text;
    for (const SortedVec2& e : entries) {
        out.emplace_back(static_cast<int>(e.pos.x), static_cast<int>(e.pos.y), 0);
        if (verbosity > 2) {
            text += Kit::format("%s%ld,%ld x %ld", text.empty() ? "" : ",  ", lround(e.pos.x), lround(e.pos.y),
                                lround(static_cast<double>(e.value) * 1000000.0));
        }
    }
    if (verbosity > 2) {
        Kit::log("  Dead ends: %s", text.c_str());
    }
}

bool Maze::orderDungeons()
{
    setDistances();
    std::vector<SortedVec2> entrances;
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (hasFlag(x, y, kFlagEntrance)) {
                // The entrance number breaks ties: distance 12 with number 3 gives 12.03, stored
                // as -12.03, so of two equally far entrances the higher number comes first.
                const float key = static_cast<float>(getDistanceSq(2 * x, 2 * y)) +
                                  static_cast<float>(getFlagNumber(getFlags(x, y))) / 100.0f;
                entrances.emplace_back(gx::Vec2(static_cast<float>(x), static_cast<float>(y)), -key, 0u);
            }
        }
    }
    // Farthest first (the keys are negated to sort descending).
    introsort(entrances.begin(), entrances.end());
    std::vector<int> assigned;
    // South-only dungeons choose first, since not every entrance can serve them. d counts from 0
    // and stands for dungeon d + 1, matching the order in which generateOverworldPre filled the
    // options.
    for (int d = 8; d >= 0; --d) {
        if (d >= static_cast<int>(kIngressOptions.size()) || !contains(kIngressOptions[d], "southOnly")) {
            continue;
        }
        const int n = static_cast<int>(entrances.size());
        int taken = -1;
        const auto suits = [&](int i) {
            const int x = static_cast<int>(entrances[i].pos.x);
            const int y = static_cast<int>(entrances[i].pos.y);
            // A row must exist to the south, and both quadrants just across the border must be
            // passable: cell 5,3 asks for squares 10,5 and 11,5.
            return y != 0 && !hasNonTraversableSq(2 * x, 2 * y - 1) && !hasNonTraversableSq(2 * x + 1, 2 * y - 1);
        };
        if (d == 8) {
            // The last dungeon takes the nearest; the farthest is never examined.
            for (int i = n - 1; i >= 1 && taken < 0; --i) {
                taken = suits(i) ? i : -1;
            }
        } else {
            // The others search from the farthest on and stop short of the last entry, leaving the
            // nearest for another dungeon.
            for (int i = 0; i <= n - 2 && taken < 0; ++i) {
                taken = suits(i) ? i : -1;
            }
        }
        if (taken < 0) {
            World::setError(Kit::format("Couldn't relocate dungeon %d with south ingress", d + 1));
            return false;
        }
        const int x = static_cast<int>(entrances[taken].pos.x);
        const int y = static_cast<int>(entrances[taken].pos.y);
        entrances.erase(entrances.begin() + taken);
        assignIngress(x, y, d, assigned);
        openSouthOnly(x, y);
    }
    // What is left goes out by distance: the highest free number gets the farthest remaining
    // entrance, and so on down.
    for (int k = 8; k >= 0; --k) {
        if (std::find(assigned.begin(), assigned.end(), k) != assigned.end() || entrances.empty()) {
            continue;
        }
        const int x = static_cast<int>(entrances.front().pos.x);
        const int y = static_cast<int>(entrances.front().pos.y);
        entrances.erase(entrances.begin());
        assignIngress(x, y, k, assigned);
    }
    if (assigned.size() != 9) {
        World::setError(Kit::format("Couldn't relocate %d of %d dungeons", 9 - static_cast<int>(assigned.size()), 9));
        return false;
    }
    return true;
}

void Maze::openSouthOnly(int x, int y)
{
    if (isOpen(x, y, kDirNorth)) {
        setOpen(x, y, kQuadrantNW, kDirNorth, false);
        setOpen(x, y, kQuadrantNE, kDirNorth, false);
        setOpen(x, y + 1, kQuadrantSE, kDirSouth, false);
        setOpen(x, y + 1, kQuadrantSW, kDirSouth, false);
        // The neighbour's two quadrants along the shut border are joined, so a way that led
        // through this cell can pass beside it. The west and east sides are treated alike.
        setOpen(x, y + 1, kQuadrantSW, kDirEast, true);
        setOpen(x, y + 1, kQuadrantSE, kDirWest, true);
    }
    if (isOpen(x, y, kDirWest)) {
        setOpen(x, y, kQuadrantSW, kDirWest, false);
        setOpen(x, y, kQuadrantNW, kDirWest, false);
        setOpen(x - 1, y, kQuadrantNE, kDirEast, false);
        setOpen(x - 1, y, kQuadrantSE, kDirEast, false);
        setOpen(x - 1, y, kQuadrantNE, kDirSouth, true);
        setOpen(x - 1, y, kQuadrantSE, kDirNorth, true);
    }
    if (isQuadOpen(x, y, kQuadrantNE, kDirEast) || isQuadOpen(x, y, kQuadrantSE, kDirEast)) {
        setOpen(x, y, kQuadrantNE, kDirEast, false);
        setOpen(x, y, kQuadrantSE, kDirEast, false);
        setOpen(x + 1, y, kQuadrantSW, kDirWest, false);
        setOpen(x + 1, y, kQuadrantNW, kDirWest, false);
        setOpen(x + 1, y, kQuadrantNW, kDirSouth, true);
        setOpen(x + 1, y, kQuadrantSW, kDirNorth, true);
    }
    setOpen(x, y, kQuadrantSE, kDirSouth, true);
    setOpen(x, y, kQuadrantSW, kDirSouth, true);
    setOpen(x, y - 1, kQuadrantNW, kDirNorth, true);
    setOpen(x, y - 1, kQuadrantNE, kDirNorth, true);
    centerOpenings(x, y, kDirSouth);
    // Shutting up to three sides can cut off parts of the map, so this comes after all the
    // closings.
    connectUnconnected();
}
