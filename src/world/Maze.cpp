// The maze's storage: set-up, its own random table, the primitive reads and
// writes of openings, marks, sections, styles, flags, distances and
// pathways, and the text dump.
#include "world/Maze.h"

#include <algorithm>

#include "base/Kit.h"
#include "base/Kit_randomBytes.h"

int Maze::verbosity = 0;

namespace {


// The two quadrants on side d of a cell.
Quadrant sideQuadrant(Dir d, int which)
{
    // Works because Quadrant is numbered so that side d touches quadrants d and d + 1. The mask
    // wraps the last side: east (3) gives 3 (ne) and then 0 (se).
    return static_cast<Quadrant>((d + which) & 3);
}

uint8_t bit(Dir d)
{
    return static_cast<uint8_t>(1u << d);
}

constexpr uint8_t kOpeningBits = 0x0F;
// Bits 32 to 40, nine in a row. They must stay the bits that flagNumberBit gives for 1..9, since
// resetGateNum clears the old number with this mask.
constexpr uint64_t kGateNumberBits = 0x1FF00000000;  // numbers 1..9

int lowestGateNumber(uint64_t flags)
{
    for (int n = 1; n <= 9; ++n) {
        if (flags & flagNumberBit(n)) {
            return n;
        }
    }
    return 0;
}

}  // namespace

Maze::Maze() = default;

Maze::~Maze() = default;

// ---- set-up -------------------------------------------------------------------------

void Maze::setup(int sizeX, int sizeY, int startX, int startY)
{
    // The size doubles as the mark of a finished set-up. A call refused below stores nothing, so
    // the maze can still be set up afterwards.
    if (_sizeX > 0 || _sizeY > 0) {
        return;
    }
    if (sizeX < 0 || sizeY < 0) {
        Kit::log("Maze: refusing the size %d x %d", sizeX, sizeY);
        return;
    }
    _sizeX = sizeX;
    _sizeY = sizeY;
    _startX = startX;
    _startY = startY;
    // Four sub-squares per cell: a 3 x 2 maze has 24. Openings, styles, distances and pathways are
    // sized by this, sections and flags by the 6 cells, so the two kinds of index must not be
    // mixed.
    _numSquares = (2 * sizeY) * (2 * sizeX);
    _openings.assign(_numSquares, 0);
    _styles.assign(_numSquares, 0);
    _sections.assign(sizeX * sizeY, 0);
    _distances.assign(_numSquares, 0);
    _pathways.assign(_numSquares, 0);
    _flags.assign(sizeX * sizeY, 0);
    // Reached only by the call that sizes the grid, so a refused or repeated set-up takes nothing
    // from the world's table and later draws there stay in step.
    setRands();
}

void Maze::getStart(int& x, int& y) const
{
    x = _startX;
    y = _startY;
}

bool Maze::isValidPos(int x, int y) const
{
    return x >= 0 && y >= 0 && x < _sizeX && y < _sizeY;
}

bool Maze::isValidPosSq(int sx, int sy) const
{
    return sx >= 0 && sy >= 0 && sx < 2 * _sizeX && sy < 2 * _sizeY;
}

Quadrant Maze::getQuad(int sx, int sy)
{
    return quadrant(sx, sy);
}

// Cells count row by row from the south-west: in a 4 x 4 maze cell (1, 2) gives 9 / 16 = 0.5625.
// The last cell gives 15 / 16, so 1 comes only from clamping a position beyond the grid.
float Maze::getPosWeight(int x, int y) const
{
    const int cells = _sizeX * _sizeY;
    if (cells == 0) {
        return 0.0f;
    }
    return clampf01(static_cast<float>(x + y * _sizeX) / static_cast<float>(cells));
}

void Maze::setVerbosity(int level)
{
    verbosity = level;
}

void Maze::setGenerateCallback(const GenerateCallback& callback)
{
    _generateCallback = callback;
}

// In a maze 4 cells wide, (5, 2) lies in cell (2, 1), quadrant se, and gives 4 * (2 + 4) + 0 = 24.
// The 0 for a position outside is also the real index of a sub-square, so writers must test the
// position before using the result.
int Maze::indexSq(int sx, int sy) const
{
    if (!isValidPosSq(sx, sy)) {
        return 0;
    }
    return index(sx >> 1, sy >> 1, getQuad(sx, sy));
}

int Maze::indexCell(int x, int y, Quadrant q) const
{
    return isValidPos(x, y) ? index(x, y, q) : 0;
}

// ---- the random table -----------------------------------------------------------------

unsigned Maze::nextRand()
{
    // The index moves before the read, so a fresh maze starts with entry 1 and reaches entry 0 on
    // its 1024th draw.
    _randIndex = (_randIndex + 1) % kNumRands;
    return _rands[_randIndex];
}

// One draw is spent whatever n is, even for n == 1, where the answer can only be 0. Skipping such
// a call would shift every later draw and change the maze.
unsigned Maze::getRand(int n)
{
    const unsigned value = nextRand();
    return n == 0 ? value : value % static_cast<unsigned>(n);
}

float Maze::getRandf()
{
    return static_cast<float>(nextRand()) / static_cast<float>(getDrandMax());
}

// Each cell has 16 entries of its own for k in 0..15; a larger k reads into the next cell's. With
// a width of 16, (3, 2) and k = 5 read entry 5 + 48 + 512 = 565. The table covers 64 cells, so
// cells 64 apart in row order share their values.
unsigned Maze::getRand(int x, int y, int k) const
{
    // Unsigned, so that a negative argument wraps instead of indexing
    // before the table.
    const unsigned i = static_cast<unsigned>(k) + 16u * static_cast<unsigned>(x) +
                       16u * static_cast<unsigned>(_sizeX) * static_cast<unsigned>(y);
    return _rands[i % kNumRands];
}

float Maze::getRandf(int x, int y, int k) const
{
    return static_cast<float>(getRand(x, y, k)) / static_cast<float>(getDrandMax());
}

void Maze::setRandIndex(int index)
{
    // The second modulo brings a negative remainder back into the table: -1 becomes 1023. As a
    // draw moves on first, setting 5 makes the next draw read entry 6.
    _randIndex = ((index % kNumRands) + kNumRands) % kNumRands;
}

// Replaces the values but leaves _randIndex alone, so drawing goes on from the same place in the
// new table.
void Maze::setRands()
{
    drandWords(_rands.data(), _rands.size());
}

// ---- openings ---------------------------------------------------------------------------------

void Maze::changeOpening(int i, int sx, int sy, Dir dir, bool open)
{
    // Expects an index the caller has already checked. Only the one direction bit changes; the
    // traversal marks in the upper half of the byte survive both opening and closing.
    if (open) {
        _openings[i] |= bit(dir);
    } else {
        _openings[i] &= static_cast<uint8_t>(~bit(dir));
    }
    // Called after the write, and even when the bit already had that value. The byte passed on
    // includes the traversal marks.
    if (_generateCallback) {
        _generateCallback(sx, sy, _openings[i]);
    }
}

// Writes one face of the wall only. For a passage open from both sides, the sub-square across
// needs its own call with the opposite direction.
void Maze::setOpen(int x, int y, Quadrant q, Dir dir, bool open)
{
    if (!isValidPos(x, y)) {
        return;
    }
    int sx = 0;
    int sy = 0;
    getX2Y2(x, y, q, sx, sy);
    changeOpening(index(x, y, q), sx, sy, dir, open);
}

void Maze::setOpenSq(int sx, int sy, Dir dir, bool open)
{
    if (!isValidPosSq(sx, sy)) {
        return;
    }
    changeOpening(indexSq(sx, sy), sx, sy, dir, open);
}

void Maze::setOpen(int index, Dir dir, bool open)
{
    if (index < 0 || index >= _numSquares) {
        return;
    }
    if (open) {
        _openings[index] |= bit(dir);
    } else {
        _openings[index] &= static_cast<uint8_t>(~bit(dir));
    }
}

void Maze::setOpenings(int x, int y, Dir dir, bool open)
{
    setOpen(x, y, sideQuadrant(dir, 0), dir, open);
    setOpen(x, y, sideQuadrant(dir, 1), dir, open);
}

// All four sides are written, so a false closes a side that was open. The neighbours' faces stay
// as they are.
void Maze::setOpenings(int x, int y, bool s, bool w, bool n, bool e)
{
    setOpenings(x, y, kDirSouth, s);
    setOpenings(x, y, kDirWest, w);
    setOpenings(x, y, kDirNorth, n);
    setOpenings(x, y, kDirEast, e);
}

// Quadrant k touches the outer sides k and k + 3, which leaves k + 1 and k + 2 as its inner
// directions. For se (0) the outer ones are south and east, the inner ones west and north.
void Maze::setOpenings(int x, int y, bool interior)
{
    for (int k = 0; k < 4; ++k) {
        const auto q = static_cast<Quadrant>(k);
        const int first = interior ? k + 1 : k;
        const int second = interior ? k + 2 : k + 3;
        setOpen(x, y, q, static_cast<Dir>(first & 3), true);
        setOpen(x, y, q, static_cast<Dir>(second & 3), true);
    }
}

void Maze::setOpenInterior(int x, int y)
{
    setOpenings(x, y, true);
}

// Sets both faces of both halves, so the two cells agree afterwards. (x, y) needs a northern
// neighbour: on the top row the writes to y + 1 are dropped while those to (x, y) still take
// effect.
void Maze::setOpenNS(int x, int y, bool east)
{
    setOpen(x, y, east ? kQuadrantNE : kQuadrantNW, kDirNorth, true);
    setOpen(x, y + 1, east ? kQuadrantSE : kQuadrantSW, kDirSouth, true);
    setOpen(x, y, east ? kQuadrantNW : kQuadrantNE, kDirNorth, false);
    setOpen(x, y + 1, east ? kQuadrantSW : kQuadrantSE, kDirSouth, false);
}

// The east-west counterpart of setOpenNS, with the same need for a neighbour, here at x + 1.
void Maze::setOpenWE(int x, int y, bool south)
{
    setOpen(x, y, south ? kQuadrantSE : kQuadrantNE, kDirEast, true);
    setOpen(x + 1, y, south ? kQuadrantSW : kQuadrantNW, kDirWest, true);
    setOpen(x, y, south ? kQuadrantNE : kQuadrantSE, kDirEast, false);
    setOpen(x + 1, y, south ? kQuadrantNW : kQuadrantSW, kDirWest, false);
}

namespace {

// The quadrant that keeps a narrowed passage on each side, and the way the
// passage turns inside both cells.
constexpr Quadrant kCentredQuadrant[] = {kQuadrantSE, kQuadrantSW, kQuadrantNE, kQuadrantSE};
// Both tables are indexed by Dir: south, west, north, east. Opposite directions share a turn and
// keep quadrants that face each other, so narrowing a passage gives the same shape from either
// cell. Change the entries only in such pairs.
constexpr Dir kCentredTurn[] = {kDirWest, kDirNorth, kDirWest, kDirNorth};

}  // namespace

// For (1, 1) and north, the kept sub-square is (3, 3), opened north and west; across the side (3,
// 4) is opened south and west. Then the other half closes: (2, 3) to the north and (2, 4) to the
// south.
void Maze::centerOpenings(int x, int y, Dir dir)
{
    if (!isOpen(x, y, dir)) {
        return;
    }
    const Quadrant kept = kCentredQuadrant[dir];
    // The kept quadrant may be either of the side's two: for south it is the first (se, so sw
    // closes), for north the second (ne, so nw closes).
    const Quadrant other = sideQuadrant(dir, 0) == kept ? sideQuadrant(dir, 1) : sideQuadrant(dir, 0);
    const Dir turn = kCentredTurn[dir];
    int sx = 0;
    int sy = 0;
    getX2Y2(x, y, kept, sx, sy);
    setOpenSq(sx, sy, dir, true);
    setOpenSq(sx, sy, turn, true);
    addDir(dir, sx, sy);
    setOpenSq(sx, sy, opposite(dir), true);
    setOpenSq(sx, sy, turn, true);
    // addDir has moved sx and sy into the neighbour, so the other half starts again from this
    // cell.
    getX2Y2(x, y, other, sx, sy);
    setOpenSq(sx, sy, dir, false);
    addDir(dir, sx, sy);
    setOpenSq(sx, sy, opposite(dir), false);
}

// Closes nothing: sides that are already open stay open. The half used is the one centerOpenings
// keeps, so the two shapes line up.
void Maze::setDeadEnd(int x, int y, Dir dir)
{
    setOpenInterior(x, y);
    setOpen(x, y, kCentredQuadrant[dir], dir, true);
}

// Looks at this cell's face only; the neighbour's may still be closed.
bool Maze::isOpen(int x, int y, Dir dir) const
{
    return isQuadOpen(x, y, sideQuadrant(dir, 0), dir) || isQuadOpen(x, y, sideQuadrant(dir, 1), dir);
}

bool Maze::isOpenSq(int sx, int sy) const
{
    // The mask drops the traversal marks, so a sub-square that was visited but has no opening
    // counts as closed.
    return (byteAt(indexSq(sx, sy)) & kOpeningBits) != 0;
}

bool Maze::isOpenSq(int sx, int sy, Dir dir) const
{
    return (byteAt(indexSq(sx, sy)) & bit(dir)) != 0;
}

bool Maze::isQuadOpen(int x, int y, Quadrant q, Dir dir) const
{
    return (byteAt(indexCell(x, y, q)) & bit(dir)) != 0;
}

// ---- traversal marks --------------------------------------------------------------------------

int Maze::getTraversedSq(int sx, int sy) const
{
    return byteAt(indexSq(sx, sy)) >> 4;
}

int Maze::getTraversedSq(int x, int y, Quadrant q) const
{
    return byteAt(indexCell(x, y, q)) >> 4;
}

// Marks add up: coming in from the east (3) sets 0x80 beside any mark already there.
void Maze::setTraversedSq(int sx, int sy, Dir from)
{
    if (isValidPosSq(sx, sy)) {
        _openings[indexSq(sx, sy)] |= static_cast<uint8_t>(0x10u << from);
    }
}

bool Maze::isTraversedSq(int sx, int sy) const
{
    // The position is tested first because the raw read would answer for sub-square 0 when
    // outside.
    return isValidPosSq(sx, sy) && getTraversedSq(sx, sy) != 0;
}

bool Maze::isTraversed(int x, int y, Quadrant q) const
{
    return isValidPos(x, y) && getTraversedSq(x, y, q) != 0;
}

bool Maze::isTraversed(int x, int y) const
{
    for (int q = 0; q < 4; ++q) {
        if (isTraversed(x, y, static_cast<Quadrant>(q))) {
            return true;
        }
    }
    return false;
}

// For each half of the side, looks at the inner sub-square and then the one across. At the border
// the outer ones count as unmarked.
bool Maze::isTraversed(int x, int y, Dir dir) const
{
    for (int which = 0; which < 2; ++which) {
        int sx = 0;
        int sy = 0;
        getX2Y2(x, y, sideQuadrant(dir, which), sx, sy);
        if (isTraversedSq(sx, sy)) {
            return true;
        }
        addDir(dir, sx, sy);
        if (isTraversedSq(sx, sy)) {
            return true;
        }
    }
    return false;
}

bool Maze::hasNonTraversableSq(int sx, int sy) const
{
    if (!isValidPosSq(sx, sy)) {
        return false;
    }
    const uint8_t b = byteAt(indexSq(sx, sy));
    // A byte of 0x10 is reserved; 0x14 is not, as it also opens north; 0 is merely untouched.
    return (b & kOpeningBits) == 0 && (b >> 4) != 0;
}

bool Maze::hasNonTraversable(int x, int y) const
{
    for (int q = 0; q < 4; ++q) {
        int sx = 0;
        int sy = 0;
        getX2Y2(x, y, static_cast<Quadrant>(q), sx, sy);
        if (hasNonTraversableSq(sx, sy)) {
            return true;
        }
    }
    return false;
}

// ---- sections ---------------------------------------------------------------------------------

void Maze::setSection(int x, int y, int section)
{
    if (isValidPos(x, y)) {
        _sections[x + _sizeX * y] = section;
        _hasSections = true;
    }
}

int Maze::getSection(int x, int y) const
{
    // Empty before set-up. Afterwards each cell starts in section 0, so hasSections is what tells
    // whether a section was ever assigned.
    if (_sections.empty()) {
        return 0;
    }
    return isValidPos(x, y) ? _sections[x + _sizeX * y] : -1;
}

int Maze::getSection(int x, int y, Dir dir) const
{
    addDir(dir, x, y);
    return getSection(x, y);
}

int Maze::getSectionSq(int sx, int sy) const
{
    // A shift rather than a division: -1 >> 1 stays -1 and is answered as outside, whereas -1 / 2
    // would give cell 0.
    return getSection(sx >> 1, sy >> 1);
}

bool Maze::isSectionMatchSq(int sx, int sy, Dir dir) const
{
    int nx = sx;
    int ny = sy;
    addDir(dir, nx, ny);
    if (!isValidPosSq(nx, ny)) {
        return false;
    }
    if (_sections.empty()) {
        return true;
    }
    return getSectionSq(sx, sy) == getSectionSq(nx, ny);
}

bool Maze::isSectionMatch(int x, int y, Dir dir) const
{
    int nx = x;
    int ny = y;
    addDir(dir, nx, ny);
    // In a maze 4 cells wide, cell (3, 0) towards the east passes this test, as 4 is below 8. The
    // comparison at the end then sets its section against -1, which no section from 0 up equals.
    if (!isValidPosSq(nx, ny)) {
        return false;
    }
    if (_sections.empty()) {
        return true;
    }
    return getSection(x, y) == getSection(nx, ny);
}

// ---- styles -----------------------------------------------------------------------------------

StyleType Maze::getStyle(int x, int y, Quadrant q) const
{
    return isValidPos(x, y) ? _styles[index(x, y, q)] : 0;
}

void Maze::setStyle(int x, int y, Quadrant q, StyleType style)
{
    if (isValidPos(x, y)) {
        _styles[index(x, y, q)] = style;
    }
}

StyleType Maze::getStyleSq(int sx, int sy) const
{
    return isValidPosSq(sx, sy) ? _styles[indexSq(sx, sy)] : 0;
}

void Maze::setStyleSq(int sx, int sy, StyleType style)
{
    if (isValidPosSq(sx, sy)) {
        _styles[indexSq(sx, sy)] = style;
    }
}

void Maze::setFourStyles(int x, int y, StyleType style)
{
    for (int q = 0; q < 4; ++q) {
        setStyle(x, y, static_cast<Quadrant>(q), style);
    }
}

// Outside the grid the styles read as 0, so asking for style 0 there counts 4.
int Maze::countStyle(int x, int y, StyleType style) const
{
    int count = 0;
    for (int q = 0; q < 4; ++q) {
        count += getStyle(x, y, static_cast<Quadrant>(q)) == style ? 1 : 0;
    }
    return count;
}

// Four entries in every case, indexed by quadrant and with duplicates kept; four zeros for a cell
// outside.
std::vector<StyleType> Maze::getStyles(int x, int y) const
{
    std::vector<StyleType> out;
    for (int q = 0; q < 4; ++q) {
        out.push_back(getStyle(x, y, static_cast<Quadrant>(q)));
    }
    return out;
}

namespace {

bool styleListed(const std::vector<StyleType>& styles, StyleType style)
{
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

}  // namespace

bool Maze::hasStyles(int x, int y, const std::vector<StyleType>& styles) const
{
    // Needed because getStyle answers 0 outside, which a list containing 0 would match.
    if (!isValidPos(x, y)) {
        return false;
    }
    for (int q = 0; q < 4; ++q) {
        if (styleListed(styles, getStyle(x, y, static_cast<Quadrant>(q)))) {
            return true;
        }
    }
    return false;
}

bool Maze::hasStyles(int x, int y, Dir dir, const std::vector<StyleType>& styles) const
{
    return isValidPos(x, y) &&
           (styleListed(styles, getStyle(x, y, sideQuadrant(dir, 0))) || styleListed(styles, getStyle(x, y, sideQuadrant(dir, 1))));
}

// Without a position test, unlike the cell forms: a sub-square outside counts as style 0.
bool Maze::hasStylesSq(int sx, int sy, const std::vector<StyleType>& styles) const
{
    return styleListed(styles, getStyleSq(sx, sy));
}

// The order of the list decides, not the number of quadrants: one light1 quadrant wins over three
// of sand.
StyleType Maze::getDominantStyle(int x, int y) const
{
    for (StyleType style : {kStyleLight1, kStyleDark1, kStyleMountain1, kStyleSand}) {
        if (countStyle(x, y, style) > 0) {
            return style;
        }
    }
    return 0;
}

// ---- flags and gates --------------------------------------------------------------------------

uint64_t Maze::getFlags(int x, int y) const
{
    return isValidPos(x, y) ? _flags[x + _sizeX * y] : 0;
}

bool Maze::hasFlag(int x, int y, uint64_t mask) const
{
    // An empty mask gives false here but true in hasFlags.
    return (getFlags(x, y) & mask) != 0;
}

bool Maze::hasFlags(int x, int y, uint64_t mask) const
{
    return (getFlags(x, y) & mask) == mask;
}

void Maze::setFlag(int x, int y, uint64_t mask)
{
    if (isValidPos(x, y)) {
        _flags[x + _sizeX * y] |= mask;
    }
}

void Maze::setAllFlags(int x, int y, uint64_t flags)
{
    if (isValidPos(x, y)) {
        _flags[x + _sizeX * y] = flags;
    }
}

void Maze::setGate(int x, int y, Dir dir, int n)
{
    if (!isValidPos(x, y) || !Constants::isValidGateNum(n)) {
        return;
    }
    // Flags are only added, so a second gate on the same cell joins the first: 2 to the north and
    // then 5 to the east leave both sides and both numbers set, and getGateNum answers 2. Which
    // number belongs to which side is not kept. The neighbour across the side is not marked.
    setFlag(x, y, kFlagGate | flagNumberBit(n) | gateSideBit(dir));
    _hasGates = true;
}

int Maze::getGateNum(int x, int y) const
{
    const uint64_t flags = getFlags(x, y);
    // The gate bit is asked for first because entrances use the same number bits.
    return (flags & kFlagGate) ? lowestGateNumber(flags) : 0;
}

bool Maze::hasGate(int x, int y, Dir dir) const
{
    return isValidPos(x, y) && hasFlags(x, y, kFlagGate | gateSideBit(dir));
}

void Maze::resetGateNum(int x, int y, int n)
{
    if (isValidPos(x, y)) {
        // Clears the nine number bits before setting one, so a cell with 2 and 5 reset to 3
        // carries 3 alone. The gate and side bits stay. Out of range numbers are clamped: 0
        // becomes 1 and 12 becomes 9.
        setAllFlags(x, y, (getFlags(x, y) & ~kGateNumberBits) | flagNumberBit(clampi(n, 1, 9)));
    }
}

// ---- distances and pathways ---------------------------------------------------------------------

int Maze::getDistanceSq(int sx, int sy) const
{
    return isValidPosSq(sx, sy) ? _distances[indexSq(sx, sy)] : 0;
}

void Maze::setDistanceSq(int sx, int sy, int distance)
{
    if (isValidPosSq(sx, sy)) {
        _distances[indexSq(sx, sy)] = distance;
    }
}

float Maze::getDifficultySq(int sx, int sy) const
{
    if (_maxDistance == 0) {
        return 0.0f;
    }
    // Clamped because setDistanceSq does not raise _maxDistance, so a stored distance may exceed
    // it.
    return clampf01(static_cast<float>(getDistanceSq(sx, sy)) / static_cast<float>(_maxDistance));
}

// Quadrants at distance 0 are left out of the mean. With distances 10, 14, 0 and 0 and a largest
// distance of 40 the result is 24 / (40 * 2) = 0.3, not 0.15.
float Maze::getDifficulty(int x, int y) const
{
    int sum = 0;
    int reached = 0;
    for (int q = 0; q < 4; ++q) {
        int sx = 0;
        int sy = 0;
        getX2Y2(x, y, static_cast<Quadrant>(q), sx, sy);
        const int distance = getDistanceSq(sx, sy);
        sum += distance;
        reached += distance > 0 ? 1 : 0;
    }
    if (reached == 0) {
        return 0.0f;
    }
    return clampf01(static_cast<float>(sum) / static_cast<float>(_maxDistance * reached));
}

void Maze::setPathwaySq(int sx, int sy, Dir dir)
{
    if (isValidPosSq(sx, sy)) {
        _pathways[indexSq(sx, sy)] |= bit(dir);
    }
}

bool Maze::hasPathwaySq(int sx, int sy) const
{
    return isValidPosSq(sx, sy) && _pathways[indexSq(sx, sy)] != 0;
}

// dir only picks the two quadrants to look at. Any pathway bit in them counts, whichever direction
// it was set for.
bool Maze::hasPathway(int x, int y, Dir dir) const
{
    if (!isValidPos(x, y)) {
        return false;
    }
    return _pathways[index(x, y, sideQuadrant(dir, 0))] != 0 || _pathways[index(x, y, sideQuadrant(dir, 1))] != 0;
}

// ---- the text dump ------------------------------------------------------------------------------

namespace {

// An entrance numbered 1..9 shows its digit before anything else. One without such a number falls
// through to the marks below.
char markOf(uint64_t flags)
{
    if (flags & kFlagEntrance) {
        for (int n = 1; n <= 9; ++n) {
            if (flags & flagNumberBit(n)) {
                return static_cast<char>('0' + n);
            }
        }
    }
    // The order is the precedence, as a cell has room for one character: a store that is also
    // secret shows S.
    const struct {
        uint64_t flag;
        char mark;
    } marks[] = {{kFlagHome, 'H'},     {kFlagRefill, 'R'},   {kFlagStore, 'S'},     {kFlagSecret, 's'},
                 {kFlagInterest, 'i'}, {kFlagRewardItem, 'r'}};
    for (const auto& m : marks) {
        if (flags & m.flag) {
            return m.mark;
        }
    }
    return ' ';
}

}  // namespace

std::string Maze::getLogText() const
{
    std::string text = "\n";
    // y grows northwards, so counting down puts north at the top. The cells of a row share their
    // text lines, which is why four strings grow side by side.
    for (int y = _sizeY - 1; y >= 0; --y) {
        std::string top, middle, bottom, spacer;
        for (int x = 0; x < _sizeX; ++x) {
            const uint64_t flags = getFlags(x, y);
            const bool corridor = (flags & kFlagCorridor) != 0;
            // Reads this cell's face only, so a passage open from one side shows as a gap in one
            // cell and a wall in its neighbour.
            const auto open = [&](Quadrant a, Quadrant b, Dir d) {
                return isQuadOpen(x, y, a, d) || isQuadOpen(x, y, b, d);
            };
            // Each line must gain exactly five characters per cell, or the columns drift apart. A
            // corridor cell draws its corners and its closed west and east sides with plus signs.
            top += corridor ? '+' : '/';
            top += open(kQuadrantNW, kQuadrantNE, kDirNorth) ? ' ' : '-';
            top += corridor ? "+  " : "\\  ";
            middle += open(kQuadrantSW, kQuadrantNW, kDirWest) ? ' ' : (corridor ? '+' : '|');
            middle += markOf(flags);
            middle += open(kQuadrantNE, kQuadrantSE, kDirEast) ? "   " : (corridor ? "+  " : "|  ");
            bottom += corridor ? '+' : '\\';
            bottom += open(kQuadrantSE, kQuadrantSW, kDirSouth) ? ' ' : '-';
            bottom += corridor ? "+  " : "/  ";
            spacer += "     ";
        }
        text += top + "\n" + middle + "\n" + bottom + "\n" + spacer + "\n";
    }
    return text;
}

void Maze::log() const
{
    Kit::log("%s", getLogText().c_str());
}
