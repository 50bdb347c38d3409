// The tile store.
//
//   levels        the table, alloc and dealloc
//   addressing    strict, clamped and wrapped cells
//   accessors     bytes of one cell, random bytes, tile conditions
//   queries       neighbourhoods, counts, nearest tiles, depths
//   fills         rectangles and shapes
#include "world/Blocks.h"
#include "world/Blocks_heights.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/Kit.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"

float Blocks::blockSizeX = 16.0f;
float Blocks::blockSizeY = 16.0f;
float Blocks::blockSizeZ = 16.0f;

// The store's own way to its level records.
struct BlocksTable {
    static std::array<Blocks::Level, Blocks::kNumLevels>& levels() { return Blocks::s_levels; }
};

namespace {

using Cell = Blocks::Cell;
using Level = Blocks::Level;
using TileList = Blocks::TileList;

// ---- levels ----------------------------------------------------------------------

// What every level without a grid points at. Nothing hands out a reference
// into it, so it stays zero.
Cell _blankCells[4] = {};
// Where references to cells outside a level go; zeroed before each use.
Cell _scratch = 0;

constexpr Level kBlankLevel{_blankCells, 0, 0, 0, 0, 0, 0};

constexpr std::array<Level, Blocks::kNumLevels> blankTable()
{
    std::array<Level, Blocks::kNumLevels> table{};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = kBlankLevel;
    }
    return table;
}

}  // namespace

// Records stay in place from start to exit, so a freed store still answers
// (with zeros) whoever asks after dealloc; only the grids come and go.
std::array<Blocks::Level, Blocks::kNumLevels> Blocks::s_levels = blankTable();

namespace {

std::array<std::unique_ptr<Cell[]>, Blocks::kNumLevels> _grids;
bool _hasTable = false;

bool isLevelZ(int z)
{
    return static_cast<unsigned>(z) - static_cast<unsigned>(Blocks::kMinZ) <
           static_cast<unsigned>(Blocks::kNumLevels);
}

const Level& levelOrBlank(int z)
{
    return isLevelZ(z) ? BlocksTable::levels()[static_cast<unsigned>(z) - static_cast<unsigned>(Blocks::kMinZ)]
                       : kBlankLevel;
}

// ---- addressing ------------------------------------------------------------------
// Level coordinates in 64 bits, so no area position can overflow them.

struct Abs {
    int64_t x;
    int64_t y;
};

Abs absolute(const Level& level, const V3i& area, int x, int y)
{
    return {x + int64_t(level.tilesX) * area.x, y + int64_t(level.tilesY) * area.y};
}

bool inside(const Level& level, Abs p)
{
    return p.x >= 0 && p.x < level.width && p.y >= 0 && p.y < level.height;
}

Cell& cellAt(const Level& level, Abs p)
{
    return level.cells[p.x + p.y * level.width];
}

Cell& zeroedScratch()
{
    _scratch = 0;
    return _scratch;
}

Cell& clampedCell(const V3i& area, int x, int y)
{
    const Level& level = levelOrBlank(area.z);
    if (level.width <= 0 || level.height <= 0) {
        return zeroedScratch();
    }
    const Abs p = absolute(level, area, x, y);
    return cellAt(level, {std::clamp<int64_t>(p.x, 0, level.width - 1),
                          std::clamp<int64_t>(p.y, 0, level.height - 1)});
}

// Off the level a coordinate becomes |(size + v) rem size|: the usual wrap
// for v from -size on, and a mirror-like fold beyond that which stored worlds
// rely on.
int64_t wrap(int64_t v, int size)
{
    if (v < 0 || v >= size) {
        v = std::llabs((size + v) % size);
    }
    return v;
}

Cell& wrappedCell(const V3i& area, int x, int y)
{
    const Level& level = levelOrBlank(area.z);
    if (level.width <= 0 || level.height <= 0) {
        return zeroedScratch();
    }
    const Abs p = absolute(level, area, x, y);
    return cellAt(level, {wrap(p.x, level.width), wrap(p.y, level.height)});
}

// ---- bytes of a cell -----------------------------------------------------------------

enum Byte : int { kTile = 0, kRand1 = 1, kRand2 = 2, kRand3 = 3, kHeight = 4, kZ = 5, kData = 6, kFlags = 7 };

unsigned byteOf(Cell cell, Byte b)
{
    return static_cast<unsigned>(cell >> (8 * b)) & 255u;
}

void setByte(Cell& cell, Byte b, unsigned value)
{
    const int shift = 8 * b;
    cell = (cell & ~(Cell(255) << shift)) | (Cell(value & 255u) << shift);
}

int zOf(Cell cell)
{
    const unsigned stored = byteOf(cell, kZ);
    return stored == 0 ? 0 : static_cast<int>(stored) - 127;
}

void setZOf(Cell& cell, int z)
{
    setByte(cell, kZ, static_cast<unsigned>(clampi(z, -127, 128) + 127));
}

// A plain loop over the list's storage: world creation asks this for nearly
// every tile it places, and in unoptimised builds (the sanitized test build)
// std::find's iterator calls cost several times the comparisons.
bool tileListed(TileType t, const TileList& list)
{
    const TileType* tiles = list.data();
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        if (tiles[i] == t) {
            return true;
        }
    }
    return false;
}

TileType cellTile(Cell cell)
{
    return static_cast<TileType>(byteOf(cell, kTile));
}

int wrappedByte(const V3i& area, int x, int y, Byte b)
{
    return static_cast<int>(byteOf(wrappedCell(area, x, y), b));
}

// The byte that "rand1".."rand3" names by its fifth character; kTile for
// any other name.
Byte randByteNamed(const std::string& name)
{
    if (name.size() <= 4 || name.compare(0, 4, "rand") != 0) {
        return kTile;
    }
    switch (name[4]) {
    case '1': return kRand1;
    case '2': return kRand2;
    case '3': return kRand3;
    default: return kTile;
    }
}

}  // namespace

// ---- levels -------------------------------------------------------------------------

void Blocks::alloc(int z, int areasX, int areasY, int tilesX, int tilesY)
{
    if (!isLevelZ(z)) {
        Kit::log("Blocks: level %d is outside %d..%d: not allocated", z, kMinZ, kMaxZ);
        return;
    }
    _hasTable = true;
    const unsigned i = static_cast<unsigned>(z) - static_cast<unsigned>(kMinZ);
    Level& level = BlocksTable::levels()[i];
    if (level.width > 0 && level.height > 0) {
        return;
    }
    level.areasX = clampi(areasX, 1, kMaxCount);
    level.areasY = clampi(areasY, 1, kMaxCount);
    level.tilesX = clampi(tilesX, 1, kMaxCount);
    level.tilesY = clampi(tilesY, 1, kMaxCount);
    level.width = level.areasX * level.tilesX;
    level.height = level.areasY * level.tilesY;
    _grids[i].reset(new Cell[size_t(level.width) * size_t(level.height)]());
    level.cells = _grids[i].get();
}

void Blocks::dealloc()
{
    for (size_t i = 0; i < BlocksTable::levels().size(); ++i) {
        BlocksTable::levels()[i] = kBlankLevel;
        _grids[i].reset();
    }
    _hasTable = false;
}

bool Blocks::empty()
{
    return !_hasTable;
}

const Blocks::Level& Blocks::level(int z)
{
    return levelOrBlank(z);
}

bool Blocks::isValid(const V3i& area, int x, int y)
{
    const Level& level = levelOrBlank(area.z);
    return x >= 0 && x < level.tilesX && y >= 0 && y < level.tilesY;
}

bool Blocks::isValidBeyond(const V3i& area, int x, int y)
{
    const Level& level = levelOrBlank(area.z);
    return inside(level, absolute(level, area, x, y));
}

Blocks::Cell& Blocks::raw(const V3i& area, int x, int y)
{
    Cell* cell = strictCell(area, x, y);
    return cell ? *cell : zeroedScratch();
}

Blocks::Cell* Blocks::areaCells(const V3i& area, int w, int h, int64_t& rowStride)
{
    const Level& level = levelOrBlank(area.z);
    const Abs p = absolute(level, area, 0, 0);
    rowStride = level.width;
    if (w <= 0 || h <= 0 || !inside(level, p) || !inside(level, {p.x + w - 1, p.y + h - 1})) {
        return nullptr;
    }
    return &cellAt(level, p);
}

Blocks::Cell& Blocks::rawWrapped(const V3i& area, int x, int y)
{
    return wrappedCell(area, x, y);
}

Blocks::Cell& Blocks::rawClamped(const V3i& area, int x, int y)
{
    return clampedCell(area, x, y);
}

// ---- cell accessors -------------------------------------------------------------------

TileType Blocks::getSlow(const V3i& area, int x, int y)
{
    return cellTile(clampedCell(area, x, y));
}

void Blocks::set(const V3i& area, int x, int y, TileType from, TileType to)
{
    if (get(area, x, y) == from) {
        set(area, x, y, to);
    }
}


Blocks::TileSet::TileSet(const TileList& list)
{
    for (TileType t : list) {
        const unsigned u = static_cast<unsigned>(t);
        if (u < 256u) {
            _bits[u >> 6] |= uint64_t(1) << (u & 63u);
        }
    }
}

int Blocks::getZSlow(const V3i& area, int x, int y)
{
    return zOf(clampedCell(area, x, y));
}

// ---- random bytes -----------------------------------------------------------------------

int Blocks::getRand1(const V3i& area, int x, int y) { return wrappedByte(area, x, y, kRand1); }
int Blocks::getRand2(const V3i& area, int x, int y) { return wrappedByte(area, x, y, kRand2); }
int Blocks::getRand3(const V3i& area, int x, int y) { return wrappedByte(area, x, y, kRand3); }
float Blocks::getRand1f(const V3i& area, int x, int y) { return getRand1(area, x, y) / 255.0f; }
float Blocks::getRand2f(const V3i& area, int x, int y) { return getRand2(area, x, y) / 255.0f; }
float Blocks::getRand3f(const V3i& area, int x, int y) { return getRand3(area, x, y) / 255.0f; }

unsigned Blocks::getRand(const V3i& area, unsigned i, unsigned n)
{
    const Level& level = levelOrBlank(area.z);
    if (level.tilesX <= 0 || level.tilesY <= 0) {
        return 0;
    }
    const unsigned tilesX = static_cast<unsigned>(level.tilesX);
    const unsigned tilesY = static_cast<unsigned>(level.tilesY);
    const Cell cell = wrappedCell(area, static_cast<int>(i % tilesX),
                                  static_cast<int>((i / tilesX) % tilesY));
    const unsigned value = static_cast<unsigned>(cell >> 8) & 0xFFFFFFu;
    return n == 0 ? value : value % n;
}

float Blocks::getRandf(const V3i& area, int i)
{
    return static_cast<float>(getRand(area, static_cast<unsigned>(i), 0)) / 16777215.0f;
}

int Blocks::getRand(const V3i& area, int x, int y, const std::string& name)
{
    const Byte b = randByteNamed(name);
    return b == kTile ? -1 : wrappedByte(area, x, y, b);
}

float Blocks::getRandf(const V3i& area, int x, int y, const std::string& name)
{
    const Byte b = randByteNamed(name);
    return b == kTile ? -1.0f : wrappedByte(area, x, y, b) / 255.0f;
}

bool Blocks::isRandSuccess(const V3i& area, int x, int y, const std::string& condition)
{
    return RandCondition(condition).holds(area, x, y);
}

// The form is "randD > T" or "randD < T": the digit at index 4, the
// operator at 6 and the number from 8 on, so the blanks are required.
Blocks::RandCondition::RandCondition(const std::string& condition)
{
    if (condition == "1") {
        _kind = kAlways;
        return;
    }
    const Byte b = randByteNamed(condition);
    if (b == kTile || condition.size() < 9 || (condition[6] != '>' && condition[6] != '<')) {
        return;
    }
    _kind = condition[6] == '>' ? kAtLeast : kBelow;
    _byte = b;
    _threshold = std::strtof(condition.c_str() + 8, nullptr);
}

bool Blocks::RandCondition::holds(const V3i& area, int x, int y) const
{
    switch (_kind) {
    case kAlways: return true;
    case kAtLeast: return wrappedByte(area, x, y, static_cast<Byte>(_byte)) / 255.0f >= _threshold;
    case kBelow: return wrappedByte(area, x, y, static_cast<Byte>(_byte)) / 255.0f < _threshold;
    default: return false;
    }
}

bool Blocks::RandCondition::holds(Cell cell) const
{
    const int byte = static_cast<int>(byteOf(cell, static_cast<Byte>(_byte)));
    switch (_kind) {
    case kAlways: return true;
    case kAtLeast: return byte / 255.0f >= _threshold;
    case kBelow: return byte / 255.0f < _threshold;
    default: return false;
    }
}

// ---- neighbourhood queries ------------------------------------------------------------------

namespace {

// The straight and the diagonal neighbours, in the order they are tested.
constexpr int kStraight[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
constexpr int kDiagonal[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};

// One walk for both questions: "all" stops at the first tile not listed,
// "any" at the first listed one. listed(t) answers for a list or a set.
template <class Listed>
bool testRing(const V3i& area, int x, int y, int d, unsigned flags, Listed listed, bool all)
{
    for (int set = 0; set < 2; ++set) {
        if ((flags & (1u << set)) == 0) {
            continue;
        }
        const int(&steps)[4][2] = set == 0 ? kStraight : kDiagonal;
        for (const auto& step : steps) {
            if (listed(Blocks::get(area, x + step[0] * d, y + step[1] * d)) != all) {
                return !all;
            }
        }
    }
    return all;
}

// The cells of an area's first tile and the step between its rows, or null
// where its tiles are not all cells of the level (a level without cells, an
// area beyond the level's areas): those read through the clamped accessor.
const Cell* areaOrigin(const Level& level, const V3i& area)
{
    if (level.width <= 0 || level.height <= 0 || area.x < 0 || area.x >= level.areasX || area.y < 0 ||
        area.y >= level.areasY) {
        return nullptr;
    }
    return &level.cells[int64_t(level.tilesX) * area.x + int64_t(level.tilesY) * area.y * level.width];
}

bool testWindow(const V3i& area, const V3i& centre, int w, int h, const Blocks::TileSet& set,
                unsigned flags, bool all)
{
    const Level& level = levelOrBlank(area.z);
    const int hw = w >> 1;
    const int hh = h >> 1;
    // Offsets that leave the area are skipped: clip them once, not per tile.
    const int64_t dxLo = std::max<int64_t>(-hw, -int64_t(centre.x));
    const int64_t dxHi = std::min<int64_t>(hw, int64_t(level.tilesX) - 1 - centre.x);
    const int64_t dyLo = std::max<int64_t>(-hh, -int64_t(centre.y));
    const int64_t dyHi = std::min<int64_t>(hh, int64_t(level.tilesY) - 1 - centre.y);
    const Cell* origin = areaOrigin(level, area);
    for (int64_t dy = dyLo; dy <= dyHi; ++dy) {
        const int ty = static_cast<int>(centre.y + dy);
        for (int64_t dx = dxLo; dx <= dxHi; ++dx) {
            if ((flags & 1) && dx != 0 && dy != 0) {
                continue;
            }
            if ((flags & 2) && std::abs(dx) != std::abs(dy)) {
                continue;
            }
            const int tx = static_cast<int>(centre.x + dx);
            const TileType t = origin != nullptr ? cellTile(origin[tx + int64_t(ty) * level.width])
                                                 : Blocks::get(area, tx, ty);
            if (set.has(t) != all) {
                return !all;
            }
        }
    }
    return all;
}

// Calls f(x, y) for every tile of the inclusive rectangle, rows from the
// south, each row from the west.
template <class F>
void forRect(int x1, int x2, int y1, int y2, F f)
{
    const int64_t xHi = std::max(x1, x2);
    const int64_t yHi = std::max(y1, y2);
    for (int64_t y = std::min(y1, y2); y <= yHi; ++y) {
        for (int64_t x = std::min(x1, x2); x <= xHi; ++x) {
            f(static_cast<int>(x), static_cast<int>(y));
        }
    }
}

// How many steps of d from p, counted from the first, stay within 0..size - 1
// before the first that does not (none when the first leaves already).
int64_t stepsInside(int64_t p, int d, int size)
{
    const int64_t first = p + d;
    if (first < 0 || first >= size) {
        return 0;
    }
    // The unit steps of the casts without a division: they are most calls.
    switch (d) {
    case 0: return INT64_MAX;
    case 1: return size - 1 - p;
    case -1: return p;
    default: return d > 0 ? (size - 1 - p) / d : p / -int64_t(d);
    }
}

}  // namespace

bool Blocks::isEdge(const V3i& area, int x, int y, const TileList& list)
{
    return isEdge(area, x, y, TileSet(list));
}

bool Blocks::areAll(const V3i& area, int x, int y, int d, unsigned flags, const TileList& list)
{
    return testRing(area, x, y, d, flags, [&list](TileType t) { return tileListed(t, list); }, true);
}

bool Blocks::areAny(const V3i& area, int x, int y, int d, unsigned flags, const TileList& list)
{
    return testRing(area, x, y, d, flags, [&list](TileType t) { return tileListed(t, list); }, false);
}

bool Blocks::areAll(const V3i& area, const V3i& centre, int w, int h, const TileList& list,
                    unsigned flags)
{
    return testWindow(area, centre, w, h, TileSet(list), flags, true);
}

bool Blocks::areAny(const V3i& area, const V3i& centre, int w, int h, const TileList& list,
                    unsigned flags)
{
    return testWindow(area, centre, w, h, TileSet(list), flags, false);
}

bool Blocks::areAny(const V3i& area, const V3i& centre, int w, int h, const TileSet& set,
                    unsigned flags)
{
    return testWindow(area, centre, w, h, set, flags, false);
}

int Blocks::count(const V3i& area, int x1, int x2, int y1, int y2, TileType t)
{
    int n = 0;
    forRect(x1, x2, y1, y2, [&](int x, int y) { n += get(area, x, y) == t; });
    return n;
}

int Blocks::count(const V3i& area, int x1, int x2, int y1, int y2, const TileList& list)
{
    const TileSet set(list);
    int n = 0;
    forRect(x1, x2, y1, y2, [&](int x, int y) { n += set.has(get(area, x, y)); });
    return n;
}

bool Blocks::hasAnyAbove(const V3i& area, int x, int y, const TileList& list)
{
    const TileSet set(list);
    const int top = levelOrBlank(area.z).tilesY;
    for (int row = y; row < top; ++row) {
        if (set.has(get(area, x, row))) {
            return true;
        }
    }
    return false;
}

void Blocks::findClosest(const V3i& area, const TileList& list, int x, int y, int& outX,
                         int& outY)
{
    const Level& level = levelOrBlank(area.z);
    int best = 9999;
    for (int ty = 0; ty < level.tilesY; ++ty) {
        for (int tx = 0; tx < level.tilesX; ++tx) {
            if (!tileListed(get(area, tx, ty), list)) {
                continue;
            }
            const int distance = manhattanDist(tx, ty, x, y);
            if (distance < best) {
                best = distance;
                outX = tx;
                outY = ty;
            }
        }
    }
}

int Blocks::getDepth(const V3i& area, int x, int y, const TileList& list, int maxDepth,
                     unsigned flags)
{
    // One table for all the rings: each ring tests up to eight tiles.
    return blockheights::depth(area, x, y, TileSet(list), maxDepth, flags);
}

int blockheights::depth(const V3i& area, int x, int y, const Blocks::TileSet& set, int maxDepth, unsigned flags)
{
    const auto listed = [&set](TileType t) { return set.has(t); };
    // Where every ring lies inside the level no read is clamped, and the
    // rings are read as offsets from the tile's cell.
    const Level& level = levelOrBlank(area.z);
    const Abs p = absolute(level, area, x, y);
    if (maxDepth > 0 && level.width > 0 && p.x - maxDepth >= 0 && p.x + maxDepth < level.width &&
        p.y - maxDepth >= 0 && p.y + maxDepth < level.height) {
        const Blocks::Cell* centre = &cellAt(level, p);
        const int64_t w = level.width;
        for (int d = 1; d <= maxDepth; ++d) {
            const bool straight = (flags & 1u) == 0 ||
                                  (set.has(cellTile(centre[-d * w])) && set.has(cellTile(centre[-d])) &&
                                   set.has(cellTile(centre[d * w])) && set.has(cellTile(centre[d])));
            const bool diagonal = (flags & 2u) == 0 ||
                                  (set.has(cellTile(centre[d - d * w])) && set.has(cellTile(centre[-d - d * w])) &&
                                   set.has(cellTile(centre[-d + d * w])) && set.has(cellTile(centre[d + d * w])));
            if (!straight || !diagonal) {
                return d - 1;
            }
        }
        return maxDepth;
    }
    for (int ring = 1; ring <= maxDepth; ++ring) {
        if (!testRing(area, x, y, ring, flags, listed, true)) {
            return ring - 1;
        }
    }
    return std::max(maxDepth, 0);
}

bool blockheights::depths(const V3i& area, int w, int h, const Blocks::TileSet& set, int maxDepth, unsigned char* out)
{
    const Level& level = levelOrBlank(area.z);
    if (level.width <= 0 || level.height <= 0 || w <= 0 || h <= 0 || maxDepth < 0 || maxDepth > 8 ||
        w + 2 * maxDepth > 64 || h > Blocks::kMaxCount) {
        return false;
    }
    // Bit i of a row's mask is column i - maxDepth, read clamped as
    // Blocks::get reads it; rows run from -maxDepth to h - 1 + maxDepth.
    const int D = maxDepth;
    const Abs origin = absolute(level, area, 0, 0);
    std::array<uint64_t, Blocks::kMaxCount + 16> rows;
    for (int r = 0; r < h + 2 * D; ++r) {
        const Blocks::Cell* row = &level.cells[std::clamp<int64_t>(origin.y + r - D, 0, level.height - 1) * level.width];
        uint64_t bits = 0;
        for (int i = 0; i < w + 2 * D; ++i) {
            const int64_t x = std::clamp<int64_t>(origin.x + i - D, 0, level.width - 1);
            bits |= uint64_t(set.has(cellTile(row[x]))) << i;
        }
        rows[static_cast<size_t>(r)] = bits;
    }
    // The three tiles of a row d apart, at each bit: beside and straight
    // above or below a tile.
    const auto three = [](uint64_t m, int d) { return (m << d) & m & (m >> d); };
    for (int y = 0; y < h; ++y) {
        const size_t r = static_cast<size_t>(y + D);
        // Columns whose rings so far were all in the set, one mask per ring.
        uint64_t whole[9];
        uint64_t alive = ~uint64_t(0);
        for (int d = 1; d <= D; ++d) {
            const uint64_t own = rows[r];
            alive &= three(rows[r - static_cast<size_t>(d)], d) & three(rows[r + static_cast<size_t>(d)], d) &
                     (own << d) & (own >> d);
            whole[d] = alive;
        }
        for (int x = 0; x < w; ++x) {
            int n = 0;
            while (n < D && ((whole[n + 1] >> (x + D)) & 1u) != 0) {
                ++n;
            }
            out[x + y * w] = static_cast<unsigned char>(n);
        }
    }
    return true;
}

void Blocks::getCornerDepths(const V3i& area, int x, int y, float scale, float out[4])
{
    int z[3][3];  // [dy + 1][dx + 1]
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            z[dy + 1][dx + 1] = getZ(area, x + dx, y + dy);
        }
    }
    // The south-west cell of each corner's 2 x 2 block, in Quadrant order.
    static constexpr int kCornerBlock[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
    for (int q = 0; q < 4; ++q) {
        const int col = kCornerBlock[q][0];
        const int row = kCornerBlock[q][1];
        const int sum = z[row][col] + z[row][col + 1] + z[row + 1][col] + z[row + 1][col + 1];
        // Rounded down for negative levels too: an arithmetic shift.
        out[q] = static_cast<float>(sum >> 2) * scale;
    }
}

namespace {

// The steps of a depth cast, one loop for each sign of dz and each stop rule
// (the cast's commonest calls come from the height pass, a few million a
// world): a tile already at a level between 0 and the target, on dz's side,
// keeps it and the walk goes on from there.
template <int Sign, bool StopWhenIn, typename Set>
void castSteps(Cell* next, int64_t stride, int64_t steps, int target, int dz, const Set& set)
{
    for (int64_t step = 0; step < steps; ++step, next += stride) {
        Cell& cell = *next;
        if (set.has(cellTile(cell)) == StopWhenIn) {
            return;
        }
        const int existing = zOf(cell);
        const bool keeps = (Sign > 0 && existing > 0 && target >= existing) ||
                           (Sign < 0 && existing < 0 && target <= existing);
        if (keeps) {
            target = existing + dz;
        } else {
            setZOf(cell, target);
            target += dz;
        }
    }
}

template <int Sign>
void castSteps(Cell* next, int64_t stride, int64_t steps, int target, int dz, bool stopWhenIn,
               const Blocks::TileSet& set)
{
    if (stopWhenIn) {
        castSteps<Sign, true>(next, stride, steps, target, dz, set);
    } else {
        castSteps<Sign, false>(next, stride, steps, target, dz, set);
    }
}

// The rising casts of the height pass (start 1, one more a tile), most of
// whose steps meet a tile already lower: castSteps<1, true> with no lower
// clamp, the target never being below 1. A tile's level of 1 or more is
// kept where it is at most the target: each tile takes the lower of its own
// level (none counting as higher than any target) and the target, and the
// next target is one more. Written so, only that minimum waits on the step
// before.
//
// The work is done on the stored level byte (a level z is stored as
// z + 127) with its top bit flipped: a level of 1 or more then reads z - 1,
// 0 to 127, and a tile without one reads 128 or more. The target is kept in
// the same terms. While it is below 128 the minimum is the true one; once
// it reaches 128 every step writes the highest level, 128, unless the tile
// keeps a lower one, and the minimum's own value no longer matters, so the
// byte of a tile without a level may stand in for the target. The written
// byte differs from the old one in the bits that the two values differ in.
template <typename Set>
void riseSteps(Cell* next, int64_t stride, int64_t steps, const Set& set)
{
    unsigned target = 0;
    for (; steps > 0; --steps, next += stride) {
        const Cell cell = *next;
        if (set.has(cellTile(cell))) {
            return;
        }
        const unsigned own = (static_cast<unsigned>(cell >> 40) & 255u) ^ 128u;
        const unsigned lower = std::min(own, target);
        *next = cell ^ (Cell(own ^ std::min(lower, 127u)) << 40);
        target = lower + 1u;
    }
}

// A tile set as one byte per tile type, for the height pass's scans and
// casts: a load and a compare a step, against the set's shifts and masks.
struct ByteSet {
    explicit ByteSet(const Blocks::TileSet& set)
    {
        for (unsigned u = 0; u < 256u; ++u) {
            in[u] = set.has(static_cast<TileType>(u));
        }
    }
    bool has(TileType t) const { return in[static_cast<unsigned>(t) & 255u]; }
    bool in[256];
};

}  // namespace

void blockheights::fromEdges(const V3i& area, int w, int h, const Blocks::TileSet& tiles, int reach, bool overworld)
{
    const Level& level = levelOrBlank(area.z);
    const int64_t width = level.width;
    const int64_t height = level.height;
    if (width <= 0 || height <= 0) {
        return;
    }
    // Off the level nothing is an edge; the tiles behind and ahead are read
    // clamped, as Blocks::is reads them.
    const Abs origin = absolute(level, area, 0, 0);
    const int64_t y0 = std::max<int64_t>(origin.y - 2, 0);
    const int64_t y1 = std::min<int64_t>(origin.y + h + 1, height - 1);
    const int64_t x0 = std::max<int64_t>(origin.x - 2, 0);
    const int64_t x1 = std::min<int64_t>(origin.x + w + 1, width - 1);
    if (y0 > y1 || x0 > x1) {
        return;
    }
    const ByteSet set(tiles);
    // Which tiles of the scanned rows and columns, and of a ring of one more,
    // are in the set: one byte each, read once (the edge test and the tests
    // behind and ahead read each tile up to thirteen times). The ring is read
    // clamped, so a tile on the level's edge finds itself where its
    // neighbour would be: in the set, which makes no edge, as an edge test
    // that skips tiles off the level decides, and the clamped tile behind or
    // ahead that Blocks::is reads.
    const int64_t cols = x1 - x0 + 3;
    const int64_t rows = y1 - y0 + 3;
    thread_local std::vector<unsigned char> inSet;
    inSet.resize(static_cast<size_t>(cols * rows));
    for (int64_t r = 0; r < rows; ++r) {
        const Blocks::Cell* row = &level.cells[std::clamp<int64_t>(y0 - 1 + r, 0, height - 1) * width];
        unsigned char* out = &inSet[static_cast<size_t>(r * cols)];
        out[0] = set.has(cellTile(row[std::max<int64_t>(x0 - 1, 0)]));
        for (int64_t c = 1; c + 1 < cols; ++c) {
            out[c] = set.has(cellTile(row[x0 - 1 + c]));
        }
        out[cols - 1] = set.has(cellTile(row[std::min<int64_t>(x1 + 1, width - 1)]));
    }
    // What each of the eight directions needs is the same for every edge
    // tile of the call: its step in the grid and in the map. Directions are
    // bits 0..7 of a mask in compass order; the even ones sink too, all but
    // north on the overworld.
    int64_t strides[8];
    int64_t mapSteps[8];
    for (int k = 0; k < 8; ++k) {
        strides[k] = kCompassSteps[k][0] + kCompassSteps[k][1] * width;
        mapSteps[k] = kCompassSteps[k][0] + kCompassSteps[k][1] * cols;
    }
    const unsigned sinking = overworld ? 0x45u & ~(1u << kCompassN) : 0x55u;
    for (int64_t py = y0; py <= y1; ++py) {
        const unsigned char* mapRow = &inSet[static_cast<size_t>((py - y0 + 1) * cols + 1)];
        Blocks::Cell* const cellRow = &level.cells[py * width];
        for (int64_t px = x0; px <= x1; ++px) {
            const unsigned char* in = mapRow + (px - x0);
            if (!*in || (in[-cols] & in[cols] & in[-1] & in[1]) != 0) {
                continue;
            }
            Blocks::Cell* cell = cellRow + px;
            setZOf(*cell, -1);
            // The neighbours in the set, and the casts they call for, in order:
            // rising where the tile ahead is not in the set, sinking where the
            // tile behind is not (a sinking cast whose first tile is not in the
            // set stops there, so it needs the tile ahead in the set).
            unsigned near = 0;
            for (int k = 0; k < 8; ++k) {
                near |= unsigned(in[mapSteps[k]]) << k;
            }
            const unsigned behind = ((near >> 4) | (near << 4)) & 0xFFu;
            const unsigned rising = ~near & 0xFFu;
            const unsigned sinks = sinking & near & ~behind;
            // How far the level reaches west, east, south and north of the tile.
            const int64_t room[2][3] = {{px, INT64_MAX, width - 1 - px}, {py, INT64_MAX, height - 1 - py}};
            for (unsigned todo = rising | sinks; todo != 0; todo &= todo - 1) {
                const int k = __builtin_ctz(todo);
                const int64_t stride = strides[k];
                const int64_t steps = std::min(room[0][kCompassSteps[k][0] + 1], room[1][kCompassSteps[k][1] + 1]);
                if (sinks & (1u << k)) {
                    const int64_t n = std::min<int64_t>(reach / 2 - 1, steps);
                    if (n > 0) {
                        castSteps<-1, false>(cell + stride, stride, n, -2, -1, set);
                    }
                }
                if (rising & (1u << k)) {
                    const int64_t n = std::min<int64_t>(reach - 1, steps);
                    if (n > 0) {
                        riseSteps(cell + stride, stride, n, set);
                    }
                }
            }
        }
    }
}

void Blocks::depthCast(const V3i& area, int x, int y, int dx, int dy, int z, int n, int dz,
                       bool stopWhenIn, const TileList& list)
{
    depthCast(area, x, y, dx, dy, z, n, dz, stopWhenIn, TileSet(list));
}

void Blocks::depthCast(const V3i& area, int x, int y, int dx, int dy, int z, int n, int dz,
                       bool stopWhenIn, const TileSet& set)
{
    if (n < 2) {
        return;
    }
    // The walk is counted out first (n - 1 tiles at most, none beyond the
    // level's edge), so each step is one pointer move: world creation casts
    // over a million steps.
    const Level& level = levelOrBlank(area.z);
    const Abs start = absolute(level, area, x, y);
    const int64_t steps = std::min({int64_t(n) - 1, stepsInside(start.x, dx, level.width),
                                    stepsInside(start.y, dy, level.height)});
    if (steps <= 0) {
        return;
    }
    const int64_t stride = dx + int64_t(dy) * level.width;
    Cell* first = &level.cells[start.x + dx + (start.y + dy) * level.width];
    if (dz > 0) {
        castSteps<1>(first, stride, steps, z, dz, stopWhenIn, set);
    } else if (dz < 0) {
        castSteps<-1>(first, stride, steps, z, dz, stopWhenIn, set);
    } else {
        castSteps<0>(first, stride, steps, z, dz, stopWhenIn, set);
    }
}

// ---- fills ----------------------------------------------------------------------------------

namespace {

// Calls f(cell) for every cell of the inclusive rectangle that lies in the
// level, row after row: the writes of a fill are strict, so the others are
// lost, and a clamped read of a tile beyond the level only ever decides a
// lost write.
template <class F>
void forLevelRect(const V3i& area, int x1, int x2, int y1, int y2, F f)
{
    const Level& level = levelOrBlank(area.z);
    if (level.width <= 0 || level.height <= 0) {
        return;
    }
    const Abs lo = absolute(level, area, std::min(x1, x2), std::min(y1, y2));
    const Abs hi = absolute(level, area, std::max(x1, x2), std::max(y1, y2));
    const int64_t xa = std::max<int64_t>(lo.x, 0);
    const int64_t xb = std::min<int64_t>(hi.x, level.width - 1);
    for (int64_t y = std::max<int64_t>(lo.y, 0), yb = std::min<int64_t>(hi.y, level.height - 1); y <= yb; ++y) {
        Cell* row = &level.cells[y * level.width];
        for (int64_t x = xa; x <= xb; ++x) {
            f(row[x]);
        }
    }
}

void setTile(Cell& cell, TileType t)
{
    setByte(cell, kTile, static_cast<unsigned>(t));
}

}  // namespace

void Blocks::rect(const V3i& area, int x1, int x2, int y1, int y2, TileType t)
{
    forLevelRect(area, x1, x2, y1, y2, [t](Cell& cell) { setTile(cell, t); });
}

void Blocks::rect(const V3i& area, int x1, int x2, int y1, int y2, TileType from, TileType to)
{
    forLevelRect(area, x1, x2, y1, y2, [from, to](Cell& cell) {
        if (cellTile(cell) == from) {
            setTile(cell, to);
        }
    });
}

void Blocks::rect(const V3i& area, int x1, int x2, int y1, int y2, const TileList& list,
                  TileType to)
{
    forLevelRect(area, x1, x2, y1, y2, [&list, to](Cell& cell) {
        if (tileListed(cellTile(cell), list)) {
            setTile(cell, to);
        }
    });
}

void Blocks::shape(const V3i& area, const V3i& centre, ShapeType shape, int w, int h, TileType t)
{
    Blocks::shape(area, centre, shape, w, h, t, [](int, int) { return true; });
}

void Blocks::shape(const V3i& area, const V3i& centre, ShapeType shape, int w, int h, TileType t,
                   const ShapeFilter& filter)
{
    const int hw = w >> 1;
    const int hh = h >> 1;
    switch (shape) {
    case kShapeRectangle:
        for (int dy = -hh; dy <= hh; ++dy) {
            for (int dx = -hw; dx <= hw; ++dx) {
                if (filter(dx, dy)) {
                    set(area, centre.x + dx, centre.y + dy, t);
                }
            }
        }
        break;
    case kShapeDiamond: {
        const int r = (hw + hh) >> 1;
        for (int dy = -hh; dy <= hh; ++dy) {
            for (int dx = -hw; dx <= hw; ++dx) {
                if (filter(dx, dy) && std::abs(dx) + std::abs(dy) < r &&
                    isValid(area, centre.x + dx, centre.y + dy)) {
                    set(area, centre.x + dx, centre.y + dy, t);
                }
            }
        }
        break;
    }
    case kShapeEllipse: {
        const int r = std::max(hw, hh);
        // The shorter side is squeezed. A shape with no height at all keeps
        // both scales at 1 rather than dividing 0 by 0.
        float sx = 1.0f;
        float sy = 1.0f;
        if (w > h) {
            sy = static_cast<float>(h) / static_cast<float>(w);
        } else if (h != 0) {
            sx = static_cast<float>(w) / static_cast<float>(h);
        }
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const int u = static_cast<int>(static_cast<float>(dx) * sx + static_cast<float>(centre.x));
                const int v = static_cast<int>(static_cast<float>(centre.y) + static_cast<float>(dy) * sy);
                if (!isValid(area, u, v)) {
                    continue;
                }
                const float du = static_cast<float>(u - centre.x);
                const float dv = static_cast<float>(v - centre.y);
                if (std::lroundf(std::sqrt(du * du + dv * dv)) <= r && filter(u, v)) {
                    set(area, u, v, t);
                }
            }
        }
        break;
    }
    default:
        break;
    }
}
