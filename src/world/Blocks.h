#pragma once
// The tile store: every tile of the world, one 64-bit cell each.
//
// One grid per level z (-82..111) covers all areas of that level side by
// side. Every address is an area position (x, y its column and row in the
// level, z the level) and a tile (x, y) inside that area, x east and y
// north, row 0 the south edge. A tile just beyond an area's edge is
// therefore the neighbouring area's tile of the same level, and only what
// lies beyond the level's own edge is outside.
//
// Cell bytes, lowest first: 0 the TileType, 1..3 the tile's random bytes,
// 4 its height above its ground, 5 its ground level + 127 (0 unset), 6 the
// run-time data of its entity, 7 its path marks.
//
// Each accessor uses one of three ways to reach outside the level, and
// worlds depend on exactly which:
//   strict   outside reads 0 and writes are lost (they land in a scratch
//            cell that the next outside access zeroes again);
//   clamped  outside reads the nearest edge tile of the level;
//   wrapped  outside wraps around the level (see wrap in Blocks.cpp).
// A level never allocated, any z outside -82..111, and the whole store
// before alloc or after dealloc read as zeros and lose every write.
//
// Main thread only. Every accessor is a few integer operations on one
// array and allocates nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Constants.h"

struct V3i;

enum ShapeType : int {
    kShapeRectangle = 0,
    kShapeDiamond = 1,
    kShapeEllipse = 2,  // any other value fills nothing
};

class Blocks {
public:
    Blocks() = delete;

    using Cell = uint64_t;
    using TileList = std::vector<TileType>;
    // A list's tiles as a table: one lookup per tile where a loop tests many
    // tiles against the same list (a list scan each time cost world creation
    // more than the tiles' own work).
    class TileSet {
    public:
        explicit TileSet(const TileList& list);
        bool has(TileType t) const
        {
            const unsigned u = static_cast<unsigned>(t);
            return u < 256u && ((_bits[u >> 6] >> (u & 63u)) & 1u) != 0;
        }

    private:
        uint64_t _bits[4] = {0, 0, 0, 0};
    };
    // Decides per candidate tile whether a shape writes it (see shape).
    using ShapeFilter = std::function<bool(int, int)>;

    static constexpr int kMinZ = -82;
    static constexpr int kMaxZ = 111;
    static constexpr int kNumLevels = kMaxZ - kMinZ + 1;
    static constexpr int kMaxCount = 256;  // areas or tiles across or up a level

    // Path marks of byte 7.
    static constexpr unsigned kFlagOpenPath = 1;
    static constexpr unsigned kFlagOpenPathExterior = 2;
    static constexpr unsigned kFlagPathway = 4;

    // One level's grid. An unallocated level has every size 0.
    struct Level {
        Cell* cells;
        int areasX;
        int areasY;
        int tilesX;  // tiles across one area
        int tilesY;
        int width;   // areasX * tilesX
        int height;  // areasY * tilesY
    };

    // The size of one tile in world units, copied from the area's block size
    // when a world is made. A world point (px, py) lies on tile
    // (lroundf(px / blockSizeX - 0.5), lroundf(py / blockSizeY)).
    static float blockSizeX;
    static float blockSizeY;
    static float blockSizeZ;

    // ---- levels --------------------------------------------------------------
    // Gives level z its grid once: each count is kept within 1..256 and every
    // cell starts at 0. A level that already has one keeps it, whatever sizes
    // are asked for now. A z outside -82..111 is refused with a log line.
    static void alloc(int z, int areasX, int areasY, int tilesX, int tilesY);
    // Frees every level. The store then reads as if nothing were allocated.
    static void dealloc();
    // True before the first alloc and after dealloc.
    static bool empty();
    // The record of level z; outside -82..111 a blank one.
    static const Level& level(int z);

    static bool isValid(const V3i& area, int x, int y);        // inside the area's tile range
    static bool isValidBeyond(const V3i& area, int x, int y);  // inside the level

    // The whole cell. Outside the level (strict), or on a level without
    // cells (wrapped, clamped), the scratch cell, zeroed first.
    static Cell& raw(const V3i& area, int x, int y);
    // For loops over the tiles (0..w - 1, 0..h - 1) of an area: the cell of
    // its tile (0, 0), tile (x, y) being at x + y * rowStride from it. Null
    // when any of those tiles is not a cell of the level (then go through
    // the accessors, which say what such a tile reads).
    static Cell* areaCells(const V3i& area, int w, int h, int64_t& rowStride);
    static Cell& rawWrapped(const V3i& area, int x, int y);
    static Cell& rawClamped(const V3i& area, int x, int y);

    // ---- cell accessors --------------------------------------------------------
    static TileType get(const V3i& area, int x, int y);                   // clamped
    static void set(const V3i& area, int x, int y, TileType t);           // strict, byte 0 only
    // From becomes to: read clamped, written strict.
    static void set(const V3i& area, int x, int y, TileType from, TileType to);
    static bool is(const V3i& area, int x, int y, TileType t);            // clamped
    static bool is(const V3i& area, int x, int y, const TileList& list);  // clamped
    static bool is(const V3i& area, int x, int y, const TileSet& set);    // clamped

    // Ground level: clamped read, 0 when unset; the write keeps z within
    // -127..128, so -127 itself is stored as "unset".
    static int getZ(const V3i& area, int x, int y);
    static void setZ(const V3i& area, int x, int y, int z);
    static int getHeight(const V3i& area, int x, int y);                  // strict
    static void setHeight(const V3i& area, int x, int y, int h);          // low 8 bits
    static unsigned getData(const V3i& area, int x, int y);               // strict
    static void setData(const V3i& area, int x, int y, unsigned d);       // low 8 bits
    static unsigned getFlags(const V3i& area, int x, int y);              // strict
    static void addFlags(const V3i& area, int x, int y, unsigned f);      // ORs the low 8 bits
    static void setFlags(const V3i& area, int x, int y, unsigned f);

    // ---- random bytes (all wrapped) ---------------------------------------------
    static int getRand1(const V3i& area, int x, int y);
    static int getRand2(const V3i& area, int x, int y);
    static int getRand3(const V3i& area, int x, int y);
    static float getRand1f(const V3i& area, int x, int y);  // byte / 255
    static float getRand2f(const V3i& area, int x, int y);
    static float getRand3f(const V3i& area, int x, int y);
    // The three bytes of the area's i-th tile (row after row) as one number,
    // rand1 + 256 rand2 + 65536 rand3, taken mod n when n is not 0; 0 when
    // the level has no tiles. The float form divides by 16777215.
    static unsigned getRand(const V3i& area, unsigned i, unsigned n);
    static float getRandf(const V3i& area, int i);
    // "rand1", "rand2" or "rand3" (anything after the digit is ignored): that
    // byte, or that byte / 255; any other name -1.
    static int getRand(const V3i& area, int x, int y, const std::string& name);
    static float getRandf(const V3i& area, int x, int y, const std::string& name);
    // A data file's tile condition: "1" always holds; "randD > T" holds when
    // byte D / 255 >= T, "randD < T" when it is below T. Anything else fails.
    static bool isRandSuccess(const V3i& area, int x, int y, const std::string& condition);
    // The same condition read once, for loops that test it on every tile of
    // an area (parsing its number per tile cost more than the tile's work).
    class RandCondition {
    public:
        explicit RandCondition(const std::string& condition);
        bool holds(const V3i& area, int x, int y) const;
        // The same on a cell already at hand: holds(area, x, y) for the cell
        // that the wrapped read of (area, x, y) finds.
        bool holds(Cell cell) const;

    private:
        enum Kind : int { kNever, kAlways, kAtLeast, kBelow };
        Kind _kind = kNever;
        int _byte = 0;
        float _threshold = 0.0f;
    };

    // ---- neighbourhood queries (clamped reads unless said otherwise) -------------
    // A listed tile inside the level with a straight neighbour inside the
    // level that is not listed (strict).
    static bool isEdge(const V3i& area, int x, int y, const TileList& list);
    static bool isEdge(const V3i& area, int x, int y, const TileSet& set);
    // The tiles at distance d: flag 1 the four straight ones, flag 2 the four
    // diagonal ones, never the tile itself. areAll: every tested tile listed
    // (true when nothing is tested, false for any test against an empty list);
    // areAny: one of them listed.
    static bool areAll(const V3i& area, int x, int y, int d, unsigned flags, const TileList& list);
    static bool areAny(const V3i& area, int x, int y, int d, unsigned flags, const TileList& list);
    // The w by h window around centre (offsets -(w >> 1)..w >> 1), centre
    // included, offsets that leave the area skipped. Flag 1 keeps only the
    // cross through the centre, flag 2 only the diagonals, both the centre.
    static bool areAll(const V3i& area, const V3i& centre, int w, int h, const TileList& list,
                       unsigned flags);
    static bool areAny(const V3i& area, const V3i& centre, int w, int h, const TileList& list,
                       unsigned flags);
    static bool areAny(const V3i& area, const V3i& centre, int w, int h, const TileSet& set,
                       unsigned flags);
    // Tiles equal to t (or listed) in the inclusive rectangle between the two
    // x bounds and the two y bounds, in either order. Both x bounds first.
    static int count(const V3i& area, int x1, int x2, int y1, int y2, TileType t);
    static int count(const V3i& area, int x1, int x2, int y1, int y2, const TileList& list);
    // A listed tile in column x from row y to the area's top row.
    static bool hasAnyAbove(const V3i& area, int x, int y, const TileList& list);
    // The listed tile of the area nearest to (x, y) by Manhattan distance;
    // ties go to the lower row, then to the west. The outs stay as they are
    // when there is none.
    static void findClosest(const V3i& area, const TileList& list, int x, int y, int& outX,
                            int& outY);
    // How many rings around the tile (as areAll tests them) are all listed,
    // up to maxDepth.
    static int getDepth(const V3i& area, int x, int y, const TileList& list, int maxDepth,
                        unsigned flags);
    // Per quadrant (Quadrant order), the mean ground level of the four tiles
    // that meet at that corner of the tile, rounded down, times scale.
    static void getCornerDepths(const V3i& area, int x, int y, float scale, float out[4]);
    // Walks from the tile in steps of (dx, dy), at most n - 1 tiles, while
    // inside the level and until a tile's membership of the list equals
    // stopWhenIn, writing ground level z, z + dz, ... A tile whose level is
    // already set between 0 and the walk's target (on the side dz points to)
    // keeps it, and the walk goes on from that level.
    static void depthCast(const V3i& area, int x, int y, int dx, int dy, int z, int n, int dz,
                          bool stopWhenIn, const TileList& list);
    static void depthCast(const V3i& area, int x, int y, int dx, int dy, int z, int n, int dz,
                          bool stopWhenIn, const TileSet& set);

    // ---- fills: strict writes of byte 0 ----------------------------------------------
    static void rect(const V3i& area, int x1, int x2, int y1, int y2, TileType t);
    static void rect(const V3i& area, int x1, int x2, int y1, int y2, TileType from, TileType to);
    static void rect(const V3i& area, int x1, int x2, int y1, int y2, const TileList& list,
                     TileType to);
    // A shape of w by h tiles around centre. The rectangle writes across the
    // area's edge into its neighbours; the diamond and the ellipse stay in
    // the area. The filter is asked about each candidate: the rectangle and
    // the diamond pass it the offset from the centre, the ellipse the tile.
    static void shape(const V3i& area, const V3i& centre, ShapeType shape, int w, int h,
                      TileType t);
    static void shape(const V3i& area, const V3i& centre, ShapeType shape, int w, int h,
                      TileType t, const ShapeFilter& filter);

private:
    // The level records by z - kMinZ (see Blocks.cpp), here so the clamped
    // reads below can be inline: world creation makes tens of millions.
    static std::array<Level, kNumLevels> s_levels;
    friend struct BlocksTable;
    // The clamped cell of an allocated level.
    static Cell clampedRead(const Level& level, const V3i& area, int x, int y)
    {
        int64_t px = x + int64_t(level.tilesX) * area.x;
        int64_t py = y + int64_t(level.tilesY) * area.y;
        px = px < 0 ? 0 : (px >= level.width ? level.width - 1 : px);
        py = py < 0 ? 0 : (py >= level.height ? level.height - 1 : py);
        return level.cells[px + py * level.width];
    }
    // The allocated level of z, or null.
    static const Level* gridOf(int z)
    {
        const unsigned i = static_cast<unsigned>(z) - static_cast<unsigned>(kMinZ);
        if (i >= static_cast<unsigned>(kNumLevels)) {
            return nullptr;
        }
        const Level& level = s_levels[i];
        return level.width > 0 && level.height > 0 ? &level : nullptr;
    }
    // The cell of a tile inside an allocated level, else null (the strict
    // accessors' way: outside reads 0 and writes are lost).
    static Cell* strictCell(const V3i& area, int x, int y)
    {
        const Level* level = gridOf(area.z);
        if (level == nullptr) {
            return nullptr;
        }
        const int64_t px = x + int64_t(level->tilesX) * area.x;
        const int64_t py = y + int64_t(level->tilesY) * area.y;
        if (px < 0 || px >= level->width || py < 0 || py >= level->height) {
            return nullptr;
        }
        return &level->cells[px + py * level->width];
    }
    static unsigned strictByte(const V3i& area, int x, int y, int shift)
    {
        const Cell* cell = strictCell(area, x, y);
        return cell != nullptr ? static_cast<unsigned>(*cell >> shift) & 255u : 0u;
    }
    static void setStrictByte(const V3i& area, int x, int y, int shift, unsigned value)
    {
        if (Cell* cell = strictCell(area, x, y)) {
            *cell = (*cell & ~(Cell(255) << shift)) | (Cell(value & 255u) << shift);
        }
    }
    // The out-of-line forms, for levels without cells.
    static TileType getSlow(const V3i& area, int x, int y);
    static int getZSlow(const V3i& area, int x, int y);
};

inline TileType Blocks::get(const V3i& area, int x, int y)
{
    const Level* level = gridOf(area.z);
    return level ? static_cast<TileType>(clampedRead(*level, area, x, y) & 255u) : getSlow(area, x, y);
}

inline bool Blocks::is(const V3i& area, int x, int y, TileType t)
{
    return get(area, x, y) == t;
}

inline bool Blocks::is(const V3i& area, int x, int y, const TileSet& set)
{
    return set.has(get(area, x, y));
}

// Inline: the height pass asks it of every tile of every area and its rim.
inline bool Blocks::isEdge(const V3i& area, int x, int y, const TileSet& set)
{
    const Level* level = gridOf(area.z);
    if (level == nullptr) {
        return false;
    }
    const int64_t px = x + int64_t(level->tilesX) * area.x;
    const int64_t py = y + int64_t(level->tilesY) * area.y;
    if (px < 0 || px >= level->width || py < 0 || py >= level->height) {
        return false;
    }
    const Cell* cell = &level->cells[px + py * level->width];
    if (!set.has(static_cast<TileType>(*cell & 255u))) {
        return false;
    }
    // South, west, north, east, each only where it lies inside the level.
    return (py > 0 && !set.has(static_cast<TileType>(cell[-level->width] & 255u))) ||
           (px > 0 && !set.has(static_cast<TileType>(cell[-1] & 255u))) ||
           (py + 1 < level->height && !set.has(static_cast<TileType>(cell[level->width] & 255u))) ||
           (px + 1 < level->width && !set.has(static_cast<TileType>(cell[1] & 255u)));
}

inline int Blocks::getZ(const V3i& area, int x, int y)
{
    const Level* level = gridOf(area.z);
    if (level == nullptr) {
        return getZSlow(area, x, y);
    }
    const unsigned stored = static_cast<unsigned>(clampedRead(*level, area, x, y) >> 40) & 255u;
    return stored == 0 ? 0 : static_cast<int>(stored) - 127;
}

// The strict accessors are inline too: the layouts and path passes set and
// mark tiles some ten million times a world, and a call each cost more than
// the byte it touched.
inline void Blocks::set(const V3i& area, int x, int y, TileType t)
{
    setStrictByte(area, x, y, 0, static_cast<unsigned>(t));
}

inline bool Blocks::is(const V3i& area, int x, int y, const TileList& list)
{
    const TileType t = get(area, x, y);
    const TileType* tiles = list.data();
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        if (tiles[i] == t) {
            return true;
        }
    }
    return false;
}

inline void Blocks::setZ(const V3i& area, int x, int y, int z)
{
    setStrictByte(area, x, y, 40, static_cast<unsigned>((z < -127 ? -127 : (z > 128 ? 128 : z)) + 127));
}

inline int Blocks::getHeight(const V3i& area, int x, int y)
{
    return static_cast<int>(strictByte(area, x, y, 32));
}

inline void Blocks::setHeight(const V3i& area, int x, int y, int h)
{
    setStrictByte(area, x, y, 32, static_cast<unsigned>(h));
}

inline unsigned Blocks::getData(const V3i& area, int x, int y)
{
    return strictByte(area, x, y, 48);
}

inline void Blocks::setData(const V3i& area, int x, int y, unsigned d)
{
    setStrictByte(area, x, y, 48, d);
}

inline unsigned Blocks::getFlags(const V3i& area, int x, int y)
{
    return strictByte(area, x, y, 56);
}

inline void Blocks::addFlags(const V3i& area, int x, int y, unsigned f)
{
    setStrictByte(area, x, y, 56, getFlags(area, x, y) | (f & 255u));
}

inline void Blocks::setFlags(const V3i& area, int x, int y, unsigned f)
{
    setStrictByte(area, x, y, 56, f);
}
