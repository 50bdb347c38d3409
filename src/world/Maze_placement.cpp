// Placing the overworld's special cells on a carved maze: candidate cells
// for flags and their random thinning, dungeon entrances, stores and gates on
// section borders, and the start-up tables the overworld passes read.
#include "world/Maze.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Introsort.h"
#include "base/Kit.h"

namespace {

bool hasRiver(const Maze& maze, int x, int y)
{
    return maze.countStyle(x, y, kStyleRiver) > 0;
}

bool hasOuterOpening(const Maze& maze, int x, int y)
{
    return maze.isOpen(x, y, kDirSouth) || maze.isOpen(x, y, kDirWest) || maze.isOpen(x, y, kDirNorth) ||
           maze.isOpen(x, y, kDirEast);
}

float straightDistance(int dx, int dy)
{
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

}  // namespace

// Candidates are appended to out without clearing it, in the order SortedVec2 gives them after
// sorting. chooseFlagLocations draws from such a list at random.
void Maze::getPossibleFlagLocations(std::vector<V3i>& out, float weightY) const
{
    const float weightX = 1.0f;
    const float span = static_cast<float>(std::max(_sizeX, _sizeY));
    std::vector<SortedVec2> candidates;
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            const int dx = x - _startX;
            const int dy = y - _startY;
            // This rules out the start cell and its eight neighbours, cells that already hold a
            // flag, river cells, and cells with no side open.
            if ((std::abs(dx) <= 1 && std::abs(dy) <= 1) || getFlags(x, y) != 0 || hasRiver(*this, x, y) ||
                !hasOuterOpening(*this, x, y)) {
                continue;
            }
            float distance = 0.0f;
            // weightX is fixed at 1, so weightY alone picks the measure. For dx 3 and dy 4, a
            // weightY of 1 gives the straight distance 5, while a weightY of 2 gives 4 * 2 + 3 =
            // 11.
            if (weightX == 1.0f && weightY == 1.0f) {
                distance = straightDistance(dx, dy);
            } else {
                distance = static_cast<float>(std::abs(dy)) * weightY + static_cast<float>(std::abs(dx)) * weightX;
            }
            // Dividing by the longer side keeps distance comparable between maze sizes: 10 cells
            // away on a 20 by 10 maze adds 0.5, as much as a position weight of 500.
            const float score = getPosWeight(x, y) / 1000.0f + (getDifficulty(x, y) + distance / span);
            candidates.emplace_back(gx::Vec2(static_cast<float>(x), static_cast<float>(y)), score, 0u);
        }
    }
    introsort(candidates.begin(), candidates.end());
    for (const SortedVec2& c : candidates) {
        out.emplace_back(static_cast<int>(c.pos.x), static_cast<int>(c.pos.y), 0);
    }
}

// Takes the candidates in locations and leaves the chosen cells there. Fewer than count come back
// when the pool runs out first, and a count of zero or less leaves the list empty.
void Maze::chooseFlagLocations(std::vector<V3i>& locations, int count, float minDistance)
{
    std::vector<V3i> pool;
    pool.swap(locations);
    while (!pool.empty() && static_cast<int>(locations.size()) < count) {
        const size_t pick = nextRand() % pool.size();
        const V3i cell = pool[pick];
        // The huge starting value lets the first pick pass, as there is no kept cell to measure
        // against yet.
        float nearest = 10000000.0f;
        for (const V3i& kept : locations) {
            nearest = std::min(nearest, straightDistance(cell.x - kept.x, cell.y - kept.y));
        }
        // The pick leaves the pool whether or not it is kept, so the loop must end. The cell was
        // copied beforehand because erasing shifts the elements.
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
        // The comparison is strict: with minDistance 5, a cell at offset (3, 4) from a kept one is
        // rejected.
        if (nearest > minDistance) {
            locations.push_back(cell);
        }
    }
}

// Here n counts from zero, while the number bits and findEntrance count from one, so n = 0 becomes
// entrance 1.
void Maze::assignIngress(int x, int y, int n, std::vector<int>& assigned)
{
    if (n < 0 || n > 31) {
        Kit::log("Maze: no entrance number %d", n + 1);
        return;
    }
    assigned.push_back(n);
    uint64_t flags = getFlags(x, y);
    const uint64_t numbers = flags & kFlagNumbers;
    // A value ANDed with its two's complement negation leaves its lowest set bit: 0110 gives 0010,
    // so 0100 remains. With no number present nothing is cleared.
    flags &= ~(numbers & (~numbers + 1));  // the lowest number goes
    setAllFlags(x, y, flags | flagNumberBit(n + 1));
    // A dungeon that wants no centred passage north of its entrance: the
    // cell above opens inside and loses only its south-east quarter's bend to
    // the west, so the passage still reaches the entrance.
    if (y < _sizeY - 1 && isOpen(x, y, kDirNorth) && areOpeningsCentered(x, y, kDirNorth) &&
        n < static_cast<int>(kIngressOptions.size()) && contains(kIngressOptions[n], "uncenterNorth")) {
        // The order matters, since opening the interior after the setOpen call would undo it.
        // areOpeningsCentered needs that quarter's west side open, so this border then stops
        // counting as centred.
        setOpenInterior(x, y + 1);
        setOpen(x, y + 1, kQuadrantSE, kDirWest, false);
    }
}

// The result says whether more stores are wanted, not whether one was placed here. left and right
// are the caller's running totals and must carry over between calls.
bool Maze::placeStore(int x, int y, int maxStores, int& left, int& right)
{
    const bool west = x < _sizeX / 2;
    const auto wanted = [&] { return left + right < maxStores; };
    // The stores alternate between the halves while the counts differ, but
    // the last one may go anywhere.
    if (left != right && left + right != maxStores - 1) {
        // With left 2, right 1 and maxStores 6, a western cell is refused. With maxStores 4 only
        // the last store remains, so this test is skipped.
        if ((right < left && west) || (left < right && !west)) {
            return wanted();
        }
    }
    // Number bits are shared with entrances and gates, so a cell that already has one can't take a
    // store number too.
    if (hasNearbyFlag(x, y, 4, true, kFlagStore) || (getFlags(x, y) & kFlagNumbers) != 0) {
        return wanted();
    }
    const int number = left + right + 1;
    if (number > 32 || !isValidPos(x, y)) {
        return wanted();
    }
    setFlag(x, y, kFlagStore | flagNumberBit(number));
    (west ? left : right) += 1;
    if (verbosity >= 2) {
        Kit::log("  Store at %d,%d (%d left, %d right)", x, y, left, right);
    }
    return wanted();
}

void Maze::gateSectionBorder(int x, int y, Dir dir, const std::vector<V3i>& keyCells)
{
    if (!hasOpening(x, y, dir) || hasGate(x, y, dir)) {
        return;
    }
    const int current = getGateNum(x, y);
    // The gate gets 2 unless the sections match or the way from the start to some key cell runs
    // through this cell, which lowers it to 1.
    int number = 2;
    if (isSectionMatch(x, y, dir)) {
        number = 1;
    } else {
        for (const V3i& key : keyCells) {
            if (isOnPath(x, y, _startX, _startY, key.x, key.y)) {
                number = 1;
                break;
            }
        }
    }
    // The number belongs to the cell, not to one side, so a lower one already there wins: 1 stays
    // 1, while 3 gives way to 2.
    if (Constants::isValidGateNum(current) && current < number) {
        number = current;
    }
    setGate(x, y, dir, number);
}

// ---- start-up tables -------------------------------------------------------------------------------

unsigned StyleBleed::thresholdFor(float p)
{
    return static_cast<unsigned>(static_cast<float>(getDrandMax()) * p);
}

namespace {

const std::vector<StyleBleed>& buildStyleBleeds()
{
    // A function-local static is built once, on the first call, and later calls return the same
    // vector.
    static const std::vector<StyleBleed> rules = [] {
        const std::vector<StyleType> light = {kStyleLight1, kStyleLight2, kStyleLight3};
        const std::vector<StyleType> dark = {kStyleDark1, kStyleDark2, kStyleDark3};
        const std::vector<StyleType> mountain = {kStyleMountain1, kStyleMountain2, kStyleMountain3};
        const std::vector<StyleType> sand = {kStyleSand};
        return std::vector<StyleBleed>{
            {0, StyleBleed::thresholdFor(0.75f), V3i(1, 1), mountain, dark},
            {1, StyleBleed::thresholdFor(0.5f), V3i(1, 1), sand, light},
            {2, StyleBleed::thresholdFor(0.5f), V3i(1, 1), light, sand},
            {3, StyleBleed::thresholdFor(0.3f), V3i(1, 1), dark, sand},
            {4, StyleBleed::thresholdFor(0.3f), V3i(1, 1), dark, light},
            {5, StyleBleed::thresholdFor(0.4f), V3i(-1, 1), light, dark},
        };
    }();
    return rules;
}

}  // namespace

const Lazy<std::vector<StyleBleed>> kStyleBleeds{&buildStyleBleeds};

// Indexed by the zero-based entrance number. An entrance beyond its end simply has no options, so
// assignIngress leaves its passage alone.
std::vector<std::string> kIngressOptions;
