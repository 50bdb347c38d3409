// Directions, quadrants and compass directions on the world grid.
#include "base/Kit_directions.h"

#include <cmath>
#include <cstdlib>

#include "base/KitTypes.h"
#include "base/Kit_random.h"

namespace {

// Unit steps, indexed by direction.
constexpr int kDirSteps[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
// Offsets of the quarters within their 2 by 2 block.
constexpr int kQuadrantOffsets[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

// A Dir or CompassDir can hold a number outside its table, so these checks come before every
// lookup by direction here.
bool isDir(int d) { return d >= 0 && d < 4; }
bool isCompass(int d) { return d >= 0 && d < 8; }

}  // namespace

// ---- Dir ------------------------------------------------------------------------

Dir dir(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    // Strictly greater, so an exact diagonal goes to the vertical axis: (0, 0) to (3, 3) is north.
    // Two equal points give south, since dy is not above 0.
    if (std::fabs(dx) > std::fabs(dy)) {
        return dx > 0.0f ? kDirEast : kDirWest;
    }
    return dy > 0.0f ? kDirNorth : kDirSouth;
}

int addDirX(Dir d, int x)
{
    // An out-of-range direction means no step rather than an error; the other addDir forms follow
    // the same rule.
    return isDir(d) ? x + kDirSteps[d][0] : x;
}

int addDirY(Dir d, int y)
{
    return isDir(d) ? y + kDirSteps[d][1] : y;
}

void addDir(Dir d, int& x, int& y)
{
    x = addDirX(d, x);
    y = addDirY(d, y);
}

void addDir(Dir d, float& x, float& y)
{
    if (isDir(d)) {
        x += static_cast<float>(kDirSteps[d][0]);
        y += static_cast<float>(kDirSteps[d][1]);
    }
}

void addDir(int x, int y, Dir d, int& outX, int& outY)
{
    outX = addDirX(d, x);
    outY = addDirY(d, y);
}

void getX2Y2(int x, int y, Dir d, int& outX, int& outY)
{
    // On the doubled grid cells sit at even coordinates and the edge between two neighbours falls
    // halfway. (3, 2) east gives (7, 4), and so does (4, 2) west, so both sides name the same
    // edge.
    addDir(2 * x, 2 * y, d, outX, outY);
}

const char* toStr(Dir d)
{
    switch (d) {
    case kDirSouth:
        return "s";
    case kDirNorth:
        return "n";
    case kDirEast:
        return "e";
    // West, and also any value outside the four directions.
    default:
        return "w";
    }
}

// ---- Quadrant ---------------------------------------------------------------------

Quadrant quadrant(int x, int y)
{
    // The low bit is right for negative coordinates too, where % would give -1 for odd ones. (3,
    // 2) has odd x and even y, so it is the south-east quarter of its block.
    const bool oddX = (x & 1) != 0;
    if ((y & 1) == 0) {
        return oddX ? kQuadrantSE : kQuadrantSW;
    }
    return oddX ? kQuadrantNE : kQuadrantNW;
}

int addQuadrantX(Quadrant q, int x)
{
    // Moves from the south-west corner of a 2 by 2 block to the chosen quarter, so the west
    // quarters add nothing.
    return (q == kQuadrantSE || q == kQuadrantNE) ? x + 1 : x;
}

int addQuadrantY(Quadrant q, int y)
{
    return (q == kQuadrantNW || q == kQuadrantNE) ? y + 1 : y;
}

int offsetQuadrantX(Quadrant q, int x)
{
    // Unlike addQuadrantX, west quarters step back by 1, so the move is to a diagonal neighbour
    // rather than within a block.
    switch (q) {
    case kQuadrantSW:
    case kQuadrantNW:
        return x - 1;
    case kQuadrantSE:
    case kQuadrantNE:
        return x + 1;
    default:
        return x;
    }
}

int offsetQuadrantY(Quadrant q, int y)
{
    switch (q) {
    case kQuadrantSE:
    case kQuadrantSW:
        return y - 1;
    case kQuadrantNW:
    case kQuadrantNE:
        return y + 1;
    default:
        return y;
    }
}

void addQuadrant(Quadrant q, int& x, int& y)
{
    x = addQuadrantX(q, x);
    y = addQuadrantY(q, y);
}

void addQuadrant(Quadrant q, float& x, float& y)
{
    if (q >= 0 && q < 4) {
        x += static_cast<float>(kQuadrantOffsets[q][0]);
        y += static_cast<float>(kQuadrantOffsets[q][1]);
    }
}

void addQuadrant(int x, int y, Quadrant q, int& outX, int& outY)
{
    outX = addQuadrantX(q, x);
    outY = addQuadrantY(q, y);
}

void getX2Y2(int x, int y, Quadrant q, int& outX, int& outY)
{
    // Undone by quadrant(): cell (3, 2) with north-east gives (7, 5), whose odd x and odd y read
    // back as north-east.
    addQuadrant(2 * x, 2 * y, q, outX, outY);
}

const char* toStr(Quadrant q)
{
    switch (q) {
    case kQuadrantSE:
        return "se";
    case kQuadrantNW:
        return "nw";
    case kQuadrantNE:
        return "ne";
    // South-west, and also any value outside the four quarters.
    default:
        return "sw";
    }
}

// ---- CompassDir ------------------------------------------------------------------------

void addCompassDir(CompassDir d, int& x, int& y)
{
    if (isCompass(d)) {
        x += kCompassSteps[d][0];
        y += kCompassSteps[d][1];
    }
}

CompassDir getCompassDir(const V3i& from, const V3i& to)
{
    if (!from.isValid() || !to.isValid()) {
        return kCompassNone;
    }
    // x is settled before y, so the result is one of the four main directions or none: (0, 0) to
    // (2, 5) is east. z plays no part.
    if (from.x != to.x) {
        return from.x > to.x ? kCompassW : kCompassE;
    }
    if (from.y != to.y) {
        return to.y < from.y ? kCompassS : kCompassN;
    }
    return kCompassNone;
}

CompassDir oppositeCompassDirection(CompassDir d)
{
    // Directions run around the compass in eighths, so half a turn is 4: south-west, 1, becomes
    // north-east, 5. None is not on that ring and has to be handled before the arithmetic.
    return d == kCompassNone ? kCompassNone : static_cast<CompassDir>((d + 4) % 8);
}

gx::Vec2 vectorFromCompassDirection(CompassDir d)
{
    // About 1 / sqrt(2), so the diagonal vectors have nearly the same length as the straight ones.
    static constexpr float kDiagonal = 0.707f;
    static constexpr gx::Vec2 kVectors[8] = {
        {0.0f, -1.0f},     {-kDiagonal, -kDiagonal}, {-1.0f, 0.0f}, {-kDiagonal, kDiagonal},
        {0.0f, 1.0f},      {kDiagonal, kDiagonal},   {1.0f, 0.0f},  {kDiagonal, -kDiagonal},
    };
    return isCompass(d) ? kVectors[d] : gx::Vec2();
}

CompassDir compassDirectionFromVector(float x, float y, unsigned mask)
{
    // A zero vector has no direction and would make the inverse length infinite.
    if (x == 0.0f && y == 0.0f) {
        return kCompassNone;
    }
    const double length = std::sqrt(static_cast<double>(x * x + y * y));
    const float inverse = static_cast<float>(1.0 / length);
    const float nx = x * inverse;
    const float ny = y * inverse;
    // Tried in this order; a direction the mask forbids falls through to the
    // next test.
    const struct {
        // Diagonals must stand before the straight direction they share a side with, whose looser
        // test they also pass. (-3, 1) scales to about (-0.95, 0.32) and is north-west; (-4, 1)
        // scales to about (-0.97, 0.24) and is west.
        bool fits;
        CompassDir dir;
    } tests[] = {
        {nx <= -0.5f && ny >= 0.25f, kCompassNW},
        {nx <= -0.5f && ny <= -0.25f, kCompassSW},
        {nx <= -0.5f, kCompassW},
        {nx >= 0.5f && ny >= 0.25f, kCompassNE},
        {nx >= 0.5f && ny <= -0.25f, kCompassSE},
        {nx >= 0.5f, kCompassE},
        {ny <= -0.5f && nx >= 0.25f, kCompassSE},
        {ny <= -0.5f && nx <= -0.25f, kCompassSW},
        {ny <= -0.5f, kCompassS},
        {ny >= 0.5f && nx >= 0.25f, kCompassNE},
        {ny >= 0.5f && nx <= -0.25f, kCompassNW},
        {ny >= 0.5f, kCompassN},
    };
    for (const auto& test : tests) {
        // With north-west masked out, (-3, 1) goes on to the plain west test and gives west. None
        // is returned if the mask forbids every direction that fits.
        if (test.fits && compassDirAllowed(test.dir, mask)) {
            return test.dir;
        }
    }
    return kCompassNone;
}

CompassDir compassDirectionFromVector(const gx::Vec2& v, unsigned mask)
{
    return compassDirectionFromVector(v.x, v.y, mask);
}

CompassDir oppositeEdgeDirection(CompassDir side, CompassDir d)
{
    // Each edge mirrors the three directions that point towards it.
    struct Mirror {
        // from[i] and to[i] are pairs, so their order must match. West and east edges flip the
        // horizontal part, south and north the vertical: at the west edge, north-west becomes
        // north-east.
        CompassDir side;
        CompassDir from[3];
        CompassDir to[3];
    };
    static constexpr Mirror kMirrors[] = {
        {kCompassW, {kCompassSW, kCompassW, kCompassNW}, {kCompassSE, kCompassE, kCompassNE}},
        {kCompassE, {kCompassSE, kCompassE, kCompassNE}, {kCompassSW, kCompassW, kCompassNW}},
        {kCompassS, {kCompassSE, kCompassS, kCompassSW}, {kCompassNE, kCompassN, kCompassNW}},
        {kCompassN, {kCompassNE, kCompassN, kCompassNW}, {kCompassSE, kCompassS, kCompassSW}},
    };
    for (const Mirror& mirror : kMirrors) {
        if (mirror.side != side) {
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            if (mirror.from[i] == d) {
                return mirror.to[i];
            }
        }
    }
    // Reached when d does not point towards the given edge, or when side is a diagonal or none.
    return kCompassNone;
}

bool compassDirAllowed(CompassDir d, unsigned mask)
{
    // Bit d of the mask stands for direction d. The range check has to come first, as shifting by
    // a negative or too large number is undefined.
    return isCompass(d) && (mask & (1u << d)) != 0;
}

CompassDir compassDirOnlyFour(CompassDir d)
{
    // Diagonals collapse to their horizontal side, never to north or south; straight directions
    // and none pass through.
    switch (d) {
    case kCompassSW:
    case kCompassNW:
        return kCompassW;
    case kCompassNE:
    case kCompassSE:
        return kCompassE;
    default:
        return d;
    }
}

CompassDir rotateCompassDir(CompassDir d, bool clockwise, unsigned mask)
{
    const int step = clockwise ? 1 : -1;
    // Seven steps visit every other direction once and stop short of d, so d is not returned even
    // if it is the only one allowed. From south, clockwise, with only west and east allowed, the
    // second step gives west.
    for (int k = 1; k <= 7; ++k) {
        // For none this counts from 7 (as if d were south-east), which is then
        // never tried itself.
        const int candidate = (((d + 8 + k * step) % 8) + 8) % 8;
        if (compassDirAllowed(static_cast<CompassDir>(candidate), mask)) {
            return static_cast<CompassDir>(candidate);
        }
    }
    return kCompassNone;
}

int getCompassDirDelta(CompassDir a, CompassDir b)
{
    const int k = std::abs(a - b);
    // The way round the other side. South, 0, and south-east, 7, differ by 7 one way and 1 the
    // other, so the result is 1; two real directions are at most 4 apart.
    const int around = std::abs(k - 8);
    return k < around ? k : around;
}

CompassDir randomCompassDir(unsigned mask)
{
    CompassDir allowed[8];
    unsigned count = 0;
    // Collected in numeric order, so a given draw picks the same direction for the same mask;
    // another order would change generated worlds.
    for (int d = 0; d < 8; ++d) {
        if (compassDirAllowed(static_cast<CompassDir>(d), mask)) {
            allowed[count++] = static_cast<CompassDir>(d);
        }
    }
    // World generation counts on exactly one draw when anything is allowed,
    // and none otherwise.
    if (count == 0) {
        return kCompassNone;
    }
    return allowed[drandu(count)];
}

// ---- sorting ------------------------------------------------------------------------------

void alternate(std::vector<SortedVec2>& list, const std::function<bool(const SortedVec2&)>& test)
{
    // Splitting first keeps the original order within each group and calls the test once per
    // element.
    std::vector<SortedVec2> failing;
    std::vector<SortedVec2> passing;
    for (const SortedVec2& element : list) {
        (test(element) ? passing : failing).push_back(element);
    }
    list.clear();
    // Each round takes a failing element, then a passing one; once a group runs out, the rest of
    // the other follows. P1, P2, P3, F1 becomes F1, P1, P2, P3.
    for (size_t i = 0; i < failing.size() || i < passing.size(); ++i) {
        if (i < failing.size()) {
            list.push_back(failing[i]);
        }
        if (i < passing.size()) {
            list.push_back(passing[i]);
        }
    }
}
