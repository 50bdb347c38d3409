// The overworld's special cells once its dungeons are numbered: refills,
// places of interest, stores, secrets, corridors and the pathway to the
// first dungeon; then the final shape of the style regions, open blocks,
// the gates around the start and the last checks.
#include "world/Maze.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Introsort.h"
#include "base/Kit.h"
#include "world/World.h"

namespace {



// Each mask pairs a kind flag with a number bit, so a lookup asks for one particular cell: the
// entrance numbered 1 or 2, or the interest cell numbered 1.
constexpr uint64_t kDungeon1 = kFlagEntrance | flagNumberBit(1);
constexpr uint64_t kDungeon2 = kFlagEntrance | flagNumberBit(2);
constexpr uint64_t kVellesCave = kFlagInterest | flagNumberBit(1);

bool within(const std::vector<StyleType>& styles, StyleType style)
{
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

// Keeps the cells that pass when any does; otherwise leaves the list.
template <typename Test>
void prefer(std::vector<V3i>& cells, Test test)
{
    // Matches are collected in a second list so the input stays whole when nothing passes. Calls
    // made one after another therefore rank: a later test chooses among the cells an earlier one
    // kept and cannot bring back the rest. The order of the cells is kept.
    std::vector<V3i> kept;
    for (const V3i& c : cells) {
        if (test(c)) {
            kept.push_back(c);
        }
    }
    if (!kept.empty()) {
        cells.swap(kept);
    }
}

// The strict counterpart of prefer: it may leave the list empty, so callers test for that before
// they index. The remaining cells keep their order, which matters because later picks go by
// position.
template <typename Test>
void dropIf(std::vector<V3i>& cells, Test test)
{
    cells.erase(std::remove_if(cells.begin(), cells.end(), test), cells.end());
}

}  // namespace

// The order of the steps is part of the result, since each step places its flags around those
// already set. The first step that fails has set the error text and ends the sequence.
bool Maze::placeRefillsInterestsStores()
{
    placeRefills();
    if (!placeTopInterests() || !placeInterests()) {
        return false;
    }
    // Has to run before the check below, which rejects gate numbers of 2 and up on the way to the
    // first two dungeons; this call brings the gates on those paths down to 1.
    lowerGatesOnTheWay();
    if (!checkFirstDungeonsReachable()) {
        return false;
    }
    return placeStores();
}

// Collects unflagged cells in the 5 x 5 window around each gate that lie in a different, positive
// section, then sorts them and takes up to four. A cell close to two gates is listed twice.
// Without sections the list stays empty and no refill is placed, which is not treated as an error.
void Maze::placeRefills()
{
    const int W = _sizeX;
    const std::vector<StyleType> water = {kStyleRiver, kStyleSea, kStyleLake, kStyleWaterfall};
    std::vector<SortedVec2> candidates;
    for (int gy = 0; gy < _sizeY; ++gy) {
        for (int gx = 0; gx < W; ++gx) {
            if (!hasFlag(gx, gy, kFlagGate)) {
                continue;
            }
            for (int y = gy - 2; y <= gy + 2; ++y) {
                for (int x = gx - 2; x <= gx + 2; ++x) {
                    if (!isValidPos(x, y) || (x == gx && y == gy) || getFlags(x, y) != 0 || !_hasSections ||
                        getSection(x, y) <= 0 || getSection(x, y) == getSection(gx, gy) ||
                        hasNearbyFlag(x, y, 1, true, kFlagEntrance) || hasStyles(x, y, water) ||
                        countOpenings(x, y) <= 1) {
                        continue;
                    }
                    // The key is the distance to the gate plus the cell's weight, less 1 if the
                    // cell lies directly through the gate. For a gate on the east side of (10, 5),
                    // the cell (11, 5) gets 1 + weight - 1, so just its weight.
                    float key = static_cast<float>(manhattanDist(gx, gy, x, y)) + getPosWeight(x, y);
                    for (Dir d : kDirs) {
                        if (hasGate(gx, gy, d) && addDirX(d, gx) == x && addDirY(d, gy) == y) {
                            key -= 1.0f;
                        }
                    }
                    candidates.emplace_back(gx::Vec2(static_cast<float>(x), static_cast<float>(y)), key, 0u);
                }
            }
        }
    }
    introsort(candidates.begin(), candidates.end());
    if (verbosity > 1) {
        Kit::log("  %d possible refill locations", static_cast<int>(candidates.size()));
    }
    // Passes 0 and 1 accept the right half, passes 2 and 3 the left half. With W = 16 that means x
    // from 8 to 15 first, then 0 to 7. The nearby test spreads the refills out, and a pass that
    // finds no fitting candidate places nothing.
    for (int i = 0; i < 4; ++i) {
        for (size_t k = 0; k < candidates.size(); ++k) {
            const int x = static_cast<int>(lroundf(candidates[k].pos.x));
            const int y = static_cast<int>(lroundf(candidates[k].pos.y));
            if ((i < 2) != (x >= W / 2) || hasNearbyFlag(x, y, 4, true, kFlagRefill)) {
                continue;
            }
            setFlag(x, y, kFlagRefill);
            setOpenInterior(x, y);
            if (verbosity > 1) {
                Kit::log("  Refill at %d,%d", x, y);
            }
            // Erasing shifts the later candidates down, so k is stale from here on; the break
            // leaves the scan at once and also limits the pass to one refill.
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
    }
}

// Places two adjoining interest cells in the row with the highest y: number 16 first, then number
// 15 directly west of it. With 16 at x = 9, 15 goes to x = 8.
bool Maze::placeTopInterests()
{
    _numInterests = 0;
    const std::vector<StyleType> river = {kStyleRiver};
    for (int k = 0; k < 2; ++k) {
        const int number = 16 - k;
        std::vector<V3i> cells;
        getPossibleFlagLocations(cells, 0.25f);
        dropIf(cells, [&](const V3i& c) { return c.y != _sizeY - 1; });
        if (k == 0) {
            // The first pick is vetted together with its western neighbour wx, because the second
            // pass has no other place to go. Without these tests on wx, 16 could land where 15
            // cannot follow.
            dropIf(cells, [&](const V3i& c) {
                const int wx = c.x - 1;
                return c.x == 0 || (std::abs(wx - _startX) <= 1 && std::abs(c.y - _startY) <= 1) ||
                       getFlags(wx, c.y) != 0 || hasStyles(wx, c.y, river) || countOpenings(wx, c.y) == 0 ||
                       doFlagsOpenTo(c.x, c.y, kFlagEntrance) || doFlagsOpenTo(wx, c.y, kFlagEntrance) ||
                       hasNonTraversable(c.x, c.y) || hasNonTraversable(wx, c.y);
            });
        } else {
            // Leaves the cell whose eastern neighbour already carries an interest flag, which is
            // the one west of number 16.
            dropIf(cells, [&](const V3i& c) { return !hasFlag(c.x + 1, c.y, kFlagInterest); });
        }
        if (cells.empty()) {
            World::setError(Kit::format("Not enough possible interest locations at top edge for %d", number));
            return false;
        }
        // The shared table, not the maze's: these two picks are the only
        // draws of it in the overworld.
        const V3i cell = cells[static_cast<size_t>(drand(static_cast<unsigned long>(cells.size())))];
        setFlag(cell.x, cell.y, kFlagInterest | flagNumberBit(number));
        setOpenInterior(cell.x, cell.y);
        if (k == 0) {
            // Joined to the cell west of it through the south halves only.
            setOpenSq(2 * cell.x, 2 * cell.y, kDirWest, true);
            // An opening is stored on both squares it joins, so each change is made twice. For
            // cell.x = 5 the cell's western column is square 10 and the neighbour's eastern column
            // is square 9. The square 2 * cell.x - 1 exists because x = 0 was dropped above.
            setOpenSq(2 * cell.x - 1, 2 * cell.y, kDirEast, true);
            setOpenSq(2 * cell.x, 2 * cell.y + 1, kDirWest, false);
            setOpenSq(2 * cell.x - 1, 2 * cell.y + 1, kDirEast, false);
        }
    }
    return true;
}

// Hands out numbers 1 to 14 group by group. Each round either places one cell or fails, so the cap
// on c gives the first three groups four cells each and the last group two. Strict rules use
// dropIf, wishes use prefer, and running out of cells is an error.
bool Maze::placeInterests()
{
    const std::vector<std::vector<StyleType>> groups = {
        {kStyleLight1, kStyleLight2, kStyleLight3},
        {kStyleSand},
        {kStyleDark1, kStyleDark2, kStyleDark3},
        {kStyleMountain1, kStyleMountain2, kStyleMountain3},
    };
    int c = 0;
    _interest3 = V3i::INVALID;
    for (const std::vector<StyleType>& group : groups) {
        for (int rep = 0; rep < 4 && c <= 13; ++rep) {
            std::vector<V3i> cells;
            getPossibleFlagLocations(cells, 0.25f);
            dropIf(cells, [&](const V3i& v) { return hasNearbyFlag(v.x, v.y, 1, true, kFlagInterest); });
            dropIf(cells, [&](const V3i& v) {
                for (Dir d : kDirs) {
                    const int nx = addDirX(d, v.x);
                    const int ny = addDirY(d, v.y);
                    // The opening is read from the dungeon's side: the neighbour in direction d
                    // must be open towards v, hence the opposite direction.
                    if (hasFlags(nx, ny, kDungeon1) && isOpen(nx, ny, opposite(d))) {
                        return true;
                    }
                }
                return false;
            });
            // The third interest skips the style and position filters and takes the first
            // remaining candidate. Cutting the list to one also makes the index below 0 without a
            // draw.
            if (c == 2) {
                // The size test matters: resizing an empty list to 1 would invent a cell and slip
                // past the check for an empty list below.
                if (cells.size() > 1) {
                    cells.resize(1);
                }
            } else {
                dropIf(cells, [&](const V3i& v) { return hasNonTraversable(v.x, v.y); });
                // In the lower half of the map the two outermost columns on either side are
                // barred. On a 16 x 8 map, rows 0 to 3 lose x = 0, 1, 14 and 15.
                dropIf(cells, [&](const V3i& v) { return v.y < _sizeY / 2 && (v.x < 2 || v.x >= _sizeX - 2); });
                // The order of these four wishes is their priority: a matching style outranks an
                // open interior, which outranks distance from other interests, which outranks not
                // opening to an entrance.
                prefer(cells, [&](const V3i& v) { return hasStyles(v.x, v.y, group); });
                prefer(cells, [&](const V3i& v) { return isOpenInterior(v.x, v.y); });
                prefer(cells, [&](const V3i& v) { return !hasNearbyFlag(v.x, v.y, 2, true, kFlagInterest); });
                prefer(cells, [&](const V3i& v) { return !doFlagsOpenTo(v.x, v.y, kFlagEntrance); });
            }
            if (cells.empty()) {
                World::setError(Kit::format("Unable to place interest %d", c + 1));
                return false;
            }
            // The low bit of the draw chooses between the first two cells. Index 1 is valid
            // because the list is neither empty nor of size 1 here. The offset c * 70 gives each
            // interest its own place in the table, wrapped to the table's length.
            const size_t index = cells.size() == 1 ? 0 : (getRand(0, 0, (c * 70) % kNumRands) & 1u);
            const V3i cell = cells[index];
            setFlag(cell.x, cell.y, kFlagInterest | flagNumberBit(c + 1));
            setOpenInterior(cell.x, cell.y);
            if (c == 2) {
                // Remembered for placeStores, which looks for a store site in relation to this
                // cell.
                _interest3 = cell;
                if (isOpen(cell.x, cell.y, kDirNorth)) {
                    setOpen(cell.x, cell.y + 1, kQuadrantSE, kDirWest, false);
                }
            }
            ++c;
            _numInterests = c;
        }
    }
    // The two added here are numbers 15 and 16 from placeTopInterests, so a full run ends with 14
    // + 2 = 16.
    _numInterests = c + 2;
    return true;
}

// Follows the path from the start to each of the first four dungeons and lowers gate numbers above
// the batch limit: 1 for dungeons 1 and 2, 2 for dungeons 3 and 4. An entrance that is not found
// is skipped.
void Maze::lowerGatesOnTheWay()
{
    struct Batch {
        int limit;
        uint64_t dungeons[2];
    };
    const Batch batches[] = {
        {1, {kDungeon1, kDungeon2}},
        {2, {kFlagEntrance | flagNumberBit(3), kFlagEntrance | flagNumberBit(4)}},
    };
    for (const Batch& batch : batches) {
        for (uint64_t mask : batch.dungeons) {
            const V3i entrance = findFlags(mask);
            if (entrance == V3i::INVALID) {
                continue;
            }
            CellList path;
            getPath(Cell(2 * _startX, 2 * _startY), Cell(2 * entrance.x, 2 * entrance.y), path, kPathSteps);
            for (const Cell& square : path) {
                const int x = square.first >> 1;
                const int y = square.second >> 1;
                // Numbers at or below the limit are left alone, so the second batch does not raise
                // a gate the first one set to 1. The path runs over sub-squares and can meet the
                // same cell more than once.
                if (getGateNum(x, y) > batch.limit) {
                    // The expression works out to the limit itself: for limit 2 it is clampi(1, 0,
                    // 8) + 1 = 2, so a gate numbered 5 becomes 2.
                    resetGateNum(x, y, clampi(batch.limit - 1, 0, 8) + 1);
                }
            }
        }
    }
}

// Passes when the highest gate number between the start and each of the three targets is 0 or 1.
bool Maze::checkFirstDungeonsReachable()
{
    // Kept in a member because placeStartGates passes the same targets on later, so this must have
    // run before finishOverworld. The order matches the texts below, which are picked by the same
    // index.
    _gateTargets = {findFlags(kDungeon1), findFlags(kDungeon2), findFlags(kVellesCave)};
    for (const V3i& target : _gateTargets) {
        if (target == V3i::INVALID) {
            World::setError("Invalid dungeon 1, 2 or Velle's cave position");
            return false;
        }
    }
    const char* texts[] = {"Dungeon 1 is blocked by gate number %d", "Dungeon 2 is blocked by gate number %d",
                           "Velle's cave is blocked by gate number %d"};
    for (size_t i = 0; i < _gateTargets.size(); ++i) {
        const int g = getMaxGateNum(_startX, _startY, _gateTargets[i].x, _gateTargets[i].y);
        if (g >= 2) {
            World::setError(Kit::format(texts[i], g));
            return false;
        }
    }
    return true;
}

// Gathers candidate cells, tries one site chosen by its distance to the third interest and the
// start, then offers the list from both ends. left and right carry the tally through all the
// calls, and fewer than five in total is a failure.
bool Maze::placeStores()
{
    int left = 0;
    int right = 0;
    std::vector<V3i> cells;
    getPossibleFlagLocations(cells, 1.0f);
    int waterfalls = 0;
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (hasFlag(x, y, kFlagWaterfall) && getFlagNumber(getFlags(x, y)) == 0 &&
                isOpenSq(2 * x, 2 * y, kDirEast)) {
                // The waterfall takes the last place; on an empty list it is
                // simply appended.
                if (!cells.empty()) {
                    cells.pop_back();
                }
                // Being last in the list makes this cell the first one the backward pass below
                // offers.
                cells.emplace_back(x, y, 0);
                ++waterfalls;
            }
        }
    }
    if (verbosity > 1) {
        Kit::log("  %d possible store locations (%d waterfall)", static_cast<int>(cells.size()), waterfalls);
    }
    if (_interest3 != V3i::INVALID) {
        std::vector<SortedVec2> near;
        for (const V3i& c : cells) {
            if (manhattanDist(c.x, c.y, _interest3.x, _interest3.y) <= 2) {
                continue;
            }
            const int ix = c.x - _interest3.x;
            const int iy = c.y - _interest3.y;
            const int sx = c.x - _startX;
            const int sy = c.y - _startY;
            // The key sums the squared distances to the third interest and to the start, which is
            // smallest midway between them. With the interest at (4, 6) and the start at (8, 0),
            // cell (6, 3) gets 4 + 9 + 4 + 9 = 26.
            near.emplace_back(gx::Vec2(static_cast<float>(c.x), static_cast<float>(c.y)),
                              static_cast<float>(ix * ix + iy * iy + sx * sx + sy * sy), 0u);
        }
        introsort(near.begin(), near.end());
        if (!near.empty()) {
            placeStore(static_cast<int>(near.front().pos.x), static_cast<int>(near.front().pos.y), 5, left, right);
        }
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!placeStore(cells[i].x, cells[i].y, 3, left, right)) {
            break;
        }
    }
    // Counts down with an unsigned index: the test reads i before the decrement, so the body sees
    // size - 1 down to 0 and an empty list is skipped.
    for (size_t i = cells.size(); i-- > 0;) {
        if (!placeStore(cells[i].x, cells[i].y, 5, left, right)) {
            break;
        }
    }
    if (left + right < 5) {
        World::setError(Kit::format("%d unplaced stores", 5 - (left + right)));
        return false;
    }
    return true;
}

// Secrets go first, then corridors, so the corridor candidates are gathered with the secret flags
// in place. Styles come last, as bleedStyles skips interest cells and needs those flags set.
bool Maze::placeSecretsAndStyles()
{
    placeSecrets();
    // A 16 x 8 map gives 128 * 0.0234375 = 3 corridors; 17 x 8 gives 3.1875, rounded up to 4.
    const int count = static_cast<int>(std::ceil(static_cast<float>(_sizeX * _sizeY) * 0.0234375f));
    std::vector<V3i> corridors;
    getPossibleFlagLocations(corridors, 1.0f);
    chooseFlagLocations(corridors, count, 3.0f);
    for (const V3i& c : corridors) {
        setFlag(c.x, c.y, kFlagCorridor);
    }
    const V3i first = findFlags(kDungeon1);
    if (first != V3i::INVALID) {
        CellList path;
        getPath(Cell(2 * _startX, 2 * _startY), Cell(2 * first.x, 2 * first.y), path, kPathSteps);
        // Starts at 1 because a direction needs the square before it, so the first square of the
        // path gets no mark and a path of fewer than two squares marks nothing.
        for (size_t i = 1; i < path.size(); ++i) {
            setPathwaySq(path[i].first, path[i].second, Pathfinder::getDir(path[i - 1], path[i]));
        }
    }
    bleedStyles();
    const std::vector<StyleType> water = {kStyleRiver, kStyleLake, kStyleSea, kStyleWaterfall};
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (!hasNearbyFlag(x, y, 1, true, kFlagEntrance | flagNumberBit(9))) {
                continue;
            }
            for (int q = 0; q < 4; ++q) {
                // Repainting goes by quarter, so water keeps its shape inside a cell that
                // otherwise turns dark. It follows bleedStyles so that no bleeding rule can paint
                // over it.
                if (!within(water, getStyle(x, y, static_cast<Quadrant>(q)))) {
                    setStyle(x, y, static_cast<Quadrant>(q), kStyleDark1);
                }
            }
        }
    }
    // Runs last because both repaints above can leave a cell whose style none of its neighbours
    // shares.
    fixOrphanedStyles();
    return true;
}

// Sorts the unflagged cells outside the 3 x 3 block around the start, then draws numbers 1 to 16
// from the front of the list and 31 down to 17 from its back. If the cells run out early, the
// remaining numbers are simply not placed.
void Maze::placeSecrets()
{
    std::vector<SortedVec2> sorted;
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (getFlags(x, y) != 0 || (std::abs(x - _startX) <= 1 && std::abs(y - _startY) <= 1)) {
                continue;
            }
            // Distance is scaled by the map width: with _sizeX = 16, 15 steps add 1.0, and the
            // width must be above 1. The last term grows by 0.01 per candidate, which separates
            // otherwise equal cells in scan order.
            const float key = getDifficulty(x, y) +
                              static_cast<float>(manhattanDist(x, y, _startX, _startY)) /
                                  static_cast<float>(_sizeX - 1) +
                              static_cast<float>(sorted.size()) / 100.0f;
            sorted.emplace_back(gx::Vec2(static_cast<float>(x), static_cast<float>(y)), key, 0u);
        }
    }
    introsort(sorted.begin(), sorted.end());
    std::vector<V3i> cells;
    for (const SortedVec2& s : sorted) {
        cells.emplace_back(static_cast<int>(s.pos.x), static_cast<int>(s.pos.y), 0);
    }
    for (int k = 0; k <= 30 && !cells.empty(); ++k) {
        const int n = static_cast<int>(cells.size());
        const int m = std::min(2, n);
        // Must not be negative, or r % m would give a negative offset into the list.
        const int r = clampi0(static_cast<int>(getRand(0, 0, k)));
        int index = 0;
        int number = 0;
        if (k <= 15) {
            index = r % m;
            number = k + 1;
        } else {
            // Picks one of the last two cells. With n = 40, k = 20 and r = 5 the index is 38 + 1 =
            // 39 and the number is 47 - 20 = 27.
            index = (n - m) + r % m;
            number = 47 - k;
        }
        index = clampi(index, 0, n - 1);
        // A copy, not a reference: the dropIf below moves the elements of cells while its test
        // still reads this one.
        const V3i cell = cells[index];
        setFlag(cell.x, cell.y, kFlagSecret | flagNumberBit(number));
        ++_numSecrets;
        // Removes the chosen cell and its four side neighbours, so two secrets never share a side;
        // diagonal cells, at distance 2, stay available.
        dropIf(cells, [&](const V3i& c) { return manhattanDist(c.x, c.y, cell.x, cell.y) <= 1; });
    }
}

void Maze::bleedStyles()
{
    // Copied because a rule may be appended below, which must not change the shared table.
    std::vector<StyleBleed> rules = *kStyleBleeds;
    const std::vector<StyleType> light = {kStyleLight1, kStyleLight2, kStyleLight3};
    if ((!_hasSections || getSection(_startX, _startY) == 0) && getRand(_startX, _startY, 0) < getDrandMax() / 2) {
        for (int y = 0; y < _sizeY; ++y) {
            for (int x = 0; x < _sizeX; ++x) {
                for (int q = 0; q < 4; ++q) {
                    const StyleType style = getStyle(x, y, static_cast<Quadrant>(q));
                    // The style is read once and the branches exclude each other, so a quarter
                    // just turned to sand is not turned back. All former sand becomes
                    // kStyleLight1, whichever light styles were there before.
                    if (within(light, style)) {
                        setStyle(x, y, static_cast<Quadrant>(q), kStyleSand);
                    } else if (style == kStyleSand) {
                        setStyle(x, y, static_cast<Quadrant>(q), kStyleLight1);
                    }
                }
            }
        }
        rules.push_back({static_cast<int>(rules.size()), StyleBleed::thresholdFor(0.9f), V3i(1, 1), light, {kStyleSand}});
    }
    // Rules work in place, each on the map the previous one left. Cells repainted earlier in a
    // sweep can serve as sources for later ones, so the order of rules and the scan direction both
    // shape the result.
    for (const StyleBleed& rule : rules) {
        for (int y = 0; y < _sizeY; ++y) {
            for (int x = 0; x < _sizeX; ++x) {
                if (!within(rule.targetStyles, getDominantStyle(x, y)) ||
                    getRand(x, y, rule.keyOffset) >= rule.threshold || hasFlags(x, y, kFlagInterest)) {
                    continue;
                }
                // One match is enough, either the vertical or the horizontal neighbour; the
                // diagonal is not looked at. Getting past this test also proves sourceStyles is
                // not empty, which front() below relies on.
                if (!within(rule.sourceStyles, getDominantStyle(x, y + rule.step.y)) &&
                    !within(rule.sourceStyles, getDominantStyle(x + rule.step.x, y))) {
                    continue;
                }
                for (int q = 0; q < 4; ++q) {
                    if (within(rule.targetStyles, getStyle(x, y, static_cast<Quadrant>(q)))) {
                        setStyle(x, y, static_cast<Quadrant>(q), rule.sourceStyles.front());
                    }
                }
            }
        }
    }
}

// Makes the last changes to openings and gates before it checks anything, so the two checks see
// the final map: at least one secret opening must exist, and no open square may be cut off from
// the start.
bool Maze::finishOverworld()
{
    placeOpenBlocks();
    placeStartGates();
    bool secretOpening = false;
    for (int y = 0; y < _sizeY && !secretOpening; ++y) {
        for (int x = 0; x < _sizeX && !secretOpening; ++x) {
            for (Dir d : kDirs) {
                secretOpening = secretOpening || isSecretOpening(x, y, d);
            }
        }
    }
    if (!secretOpening) {
        World::setError("Overworld has no secret openings");
        return false;
    }
    // Measured afresh because placeOpenBlocks has opened new passages since any earlier
    // measurement.
    setDistances();
    for (int sy = 0; sy < 2 * _sizeY; ++sy) {
        for (int sx = 0; sx < 2 * _sizeX; ++sx) {
            // Distance 0 means the search did not reach the square, since setDistances clears the
            // table first. Squares without any opening are accepted as solid. The error gives cell
            // units, so square 7 is reported as 3.5.
            if (getDistanceSq(sx, sy) == 0 && !hasNonTraversableSq(sx, sy) && isOpenSq(sx, sy)) {
                World::setError(Kit::format("Overworld has an unconnected maze segment at %.1f,%.1f",
                                            static_cast<double>(static_cast<float>(sx) * 0.5f),
                                            static_cast<double>(static_cast<float>(sy) * 0.5f)));
                return false;
            }
        }
    }
    return true;
}

// Scans for 2 x 2 groups of cells with one dominant style and no gate, home, entrance or reserved
// cell in the way, and removes the walls between the four. The first fit in scan order wins, and
// later groups must keep clear of it.
void Maze::placeOpenBlocks()
{
    if (_sizeY <= 1) {
        return;
    }
    std::vector<V3i> blocks;
    for (int y = 0; y <= _sizeY - 2; ++y) {
        for (int x = 0; x <= _sizeX - 2; ++x) {
            bool apart = true;
            for (const V3i& b : blocks) {
                // Compares the base cells of the blocks: after one at (2, 2), the next in that row
                // can start at x = 6, as x = 5 is only 3 away.
                apart = apart && manhattanDist(b.x, b.y, x, y) > 3;
            }
            if (!apart) {
                continue;
            }
            const StyleType style = getDominantStyle(x, y);
            bool fits = true;
            for (int q = 0; q < 4 && fits; ++q) {
                int cx = 0;
                int cy = 0;
                addQuadrant(x, y, static_cast<Quadrant>(q), cx, cy);
                // u1 and u2 are the two sides that face the other cells of the block. For q = 3
                // they are directions 0 and 1. A gate on either would stand inside the open area,
                // so it rules the block out.
                const Dir u1 = static_cast<Dir>((q + 5) % 4);
                const Dir u2 = static_cast<Dir>((q + 6) % 4);
                fits = !hasFlag(cx, cy, kFlagHome | kFlagEntrance) && !hasNonTraversable(cx, cy) &&
                       getDominantStyle(cx, cy) == style && !hasGate(cx, cy, u1) && !hasGate(cx, cy, u2) &&
                       !hasFlags(cx, cy, kFlagSecret | flagNumberBit(32));
            }
            if (!fits) {
                continue;
            }
            blocks.emplace_back(x, y, 0);
            for (int q = 0; q < 4; ++q) {
                int cx = 0;
                int cy = 0;
                addQuadrant(x, y, static_cast<Quadrant>(q), cx, cy);
                for (int u : {(q + 5) % 4, (q + 6) % 4}) {
                    // A side consists of two halves, held by quadrants u and u + 1, and both are
                    // opened. The cell across opens its own facing side on its turn in the loop
                    // over q, so the passage exists both ways.
                    setOpen(cx, cy, static_cast<Quadrant>(u), static_cast<Dir>(u), true);
                    setOpen(cx, cy, static_cast<Quadrant>((u + 1) % 4), static_cast<Dir>(u), true);
                }
                setFlag(cx, cy, kFlagOpenBlock);
            }
        }
    }
}

// Visits the cells beside the start and the three in the row above, and gates their outward sides.
// For a start at (8, 0) these are (7, 0), (9, 0), (7, 1), (8, 1) and (9, 1). Relies on
// _gateTargets being filled.
void Maze::placeStartGates()
{
    const auto numbered = [this](int x, int y) { return getFlagNumber(getFlags(x, y)) > 0; };
    for (int y = _startY; y <= _startY + 1; ++y) {
        for (int x = _startX - 1; x <= _startX + 1; ++x) {
            if (x == _startX && y == _startY) {
                continue;
            }
            if (x == _startX) {
                gateSectionBorder(x, y, kDirNorth, _gateTargets);
                continue;
            }
            const Dir outer = x < _startX ? kDirWest : kDirEast;
            if (y == _startY) {
                gateSectionBorder(x, y, outer, _gateTargets);
                continue;
            }
            const int ox = addDirX(outer, x);
            // The same border can be gated from either side. It goes on the outer cell, facing
            // back, unless that cell carries a number; then the inner cell takes it. The northern
            // border below follows the same rule.
            if (numbered(ox, y)) {
                gateSectionBorder(x, y, outer, _gateTargets);
            } else {
                gateSectionBorder(ox, y, opposite(outer), _gateTargets);
            }
            if (numbered(x, y + 1)) {
                gateSectionBorder(x, y, kDirNorth, _gateTargets);
            } else {
                gateSectionBorder(x, y + 1, kDirSouth, _gateTargets);
            }
        }
    }
}
