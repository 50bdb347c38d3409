// Map: the shared helpers; shaking and shattering; shuffling; the fade-outs;
// turning off; waves and jumps; splitting rows and columns.
#include "actions/GXActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "actions/GXActionFactory.h"
#include "actions/GXGrid.h"
#include "renderer/GXMathBase.h"
#include "runtime/GXDirector.h"

namespace gx {

namespace {

// Asks ShuffleTiles and TurnOffTiles not to reseed the process's generator.
constexpr unsigned int kKeepSequence = 0xFFFFFFFFu;

// Visits every tile position, column by column.
template <class Visit>
void eachTile(const Size& gridSize, Visit visit)
{
    const int w = static_cast<int>(gridSize.width);
    const int h = static_cast<int>(gridSize.height);
    // Tile (i, j) is visit number i * h + j. ShuffleTiles fills and reads its tile list by this
    // order, and getDelta computes the same index, so the nesting of the loops must not be
    // swapped.
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            visit(i, j);
        }
    }
}

// Shuffles in place from the end: entry k trades places with a random entry among 0 .. k, itself
// included, and is then final. With k = 3 the partner is one of 0 to 3. A length of 0 starts at k
// = -1 and touches nothing.
void shuffleOrder(unsigned int* array, unsigned int len)
{
    for (int k = static_cast<int>(len) - 1; k >= 0; --k) {
        const unsigned int r = static_cast<unsigned int>(std::rand()) % static_cast<unsigned int>(k + 1);
        std::swap(array[k], array[r]);
    }
}

// The random offsets of a shake: each corner's x, then each y, then each z.
void shake(Quad3* coords, int range, bool alsoZ)
{
    // Range 3 gives rand() % 6 - 3, that is -3 to 2, so the upper bound itself is not reached.
    // Range must be at least 1, since 0 would make the remainder divide by zero; both callers
    // return early below 1.
    const auto offset = [range] { return std::rand() % (range * 2) - range; };
    Vec3* corners[4] = {&coords->bl, &coords->br, &coords->tl, &coords->tr};
    for (Vec3* corner : corners) {
        corner->x += static_cast<float>(offset());
    }
    for (Vec3* corner : corners) {
        corner->y += static_cast<float>(offset());
    }
    if (alsoZ) {
        for (Vec3* corner : corners) {
            corner->z += static_cast<float>(offset());
        }
    }
}

// Moves the four corners by the same amount, so the tile keeps its size and shape.
void addToAll(Quad3* coords, float dx, float dy, float dz)
{
    Vec3* corners[4] = {&coords->bl, &coords->br, &coords->tl, &coords->tr};
    for (Vec3* corner : corners) {
        corner->x += dx;
        corner->y += dy;
        corner->z += dz;
    }
}

// Reseeds the process's generator with the seed (unless asked not to) and
// makes the order 0 .. tiles-1 shuffled from it.
void seededOrder(unsigned int seed, const Size& gridSize, std::vector<unsigned int>* order)
{
    if (seed != kKeepSequence) {
        // The same seed makes the shuffle below repeat the same order. With kKeepSequence the
        // order depends on whatever rand calls came before.
        std::srand(seed);
    }
    const float count = gridSize.width * gridSize.height;
    // A 4 by 3 grid gives 12 entries, 0 to 11. An empty grid gives an empty order, and a negative
    // product is caught here because converting it to unsigned would be undefined.
    order->resize(count > 0 ? static_cast<unsigned int>(count) : 0u);
    for (size_t k = 0; k < order->size(); ++k) {
        (*order)[k] = static_cast<unsigned int>(k);
    }
    shuffleOrder(order->data(), static_cast<unsigned int>(order->size()));
}

}  // namespace

// ---- shaking and shattering ---------------------------------------------------------------

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ)
{
    return madeAction(new (std::nothrow) ShakyTiles3D(),
                [&](ShakyTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shakeZ); });
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const
{
    return create(_duration, _gridSize, _randrange, _shakeZ);
}

void ShakyTiles3D::update(float /*time*/)
{
    if (_randrange < 1 || tiledGrid() == nullptr) {
        return;
    }
    // Each call starts from the original tiles, so the offsets do not pile up and a tile stays
    // within the range of its home. The time is not used: every update simply throws new offsets.
    eachTile(_gridSize, [this](int i, int j) {
        const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        shake(&coords, _randrange, _shakeZ);
        setTile(pos, coords);
    });
}

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ)
{
    return madeAction(new (std::nothrow) ShatteredTiles3D(),
                [&](ShatteredTiles3D* a) { return a->initWithDuration(duration, gridSize, range, shatterZ); });
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const
{
    return create(_duration, _gridSize, _randrange, _shatterZ);
}

void ShatteredTiles3D::update(float /*time*/)
{
    if (_once || _randrange < 1 || tiledGrid() == nullptr) {
        return;
    }
    eachTile(_gridSize, [this](int i, int j) {
        const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        shake(&coords, _randrange, _shatterZ);
        setTile(pos, coords);
    });
    // Set only after the tiles have been written, so an update that finds no grid does not use up
    // the single scattering. Later updates return early and the tiles stay where they were thrown.
    _once = true;
}

// ---- shuffling ----------------------------------------------------------------------------

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return madeAction(new (std::nothrow) ShuffleTiles(),
                [&](ShuffleTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _seed = seed;
    _tilesOrder.clear();
    _tiles.clear();
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const
{
    return create(_duration, _gridSize, _seed);
}

void ShuffleTiles::shuffle(unsigned int* array, unsigned int len)
{
    shuffleOrder(array, len);
}

// Gives how many columns and rows the tile at pos must travel to reach the slot drawn for it. On a
// 4 by 3 grid, pos (1, 2) has index 1 * 3 + 2 = 5; if entry 5 of the order is 10, the slot is
// column 10 / 3 = 3, row 10 % 3 = 1, and the delta is (2, -1). The order must already be filled.
Size ShuffleTiles::getDelta(const Size& pos) const
{
    const auto h = static_cast<unsigned int>(_gridSize.height);
    const auto index = static_cast<size_t>(pos.width * _gridSize.height + pos.height);
    const unsigned int target = _tilesOrder[index];
    const float x = static_cast<float>(target / h);
    const float y = static_cast<float>(target % h);
    return Size(static_cast<float>(static_cast<int>(x - pos.width)),
                static_cast<float>(static_cast<int>(y - pos.height)));
}

void ShuffleTiles::placeTile(const Vec2& pos, Tile* t)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid == nullptr) {
        return;
    }
    Quad3 coords = getOriginalTile(pos);
    const Vec2 step = grid->getStep();
    // The tile's position is an offset counted in tiles; the grid's step turns it into grid units,
    // cut toward zero to whole ones. An offset of 0.5 with a step of 33 gives 16.5 and moves the
    // tile by 16.
    addToAll(&coords, static_cast<float>(static_cast<int>(step.x * t->position.x)),
             static_cast<float>(static_cast<int>(step.y * t->position.y)), 0.0f);
    setTile(pos, coords);
}

void ShuffleTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // The order has to exist before the tiles are listed, because getDelta looks up each tile's
    // slot in it.
    seededOrder(_seed, _gridSize, &_tilesOrder);
    _tilesCount = static_cast<unsigned int>(_tilesOrder.size());
    // Starting the action again must not append a second set of tiles behind the first.
    _tiles.clear();
    _tiles.reserve(_tilesCount);
    eachTile(_gridSize, [this](int i, int j) {
        const Size cell(static_cast<float>(i), static_cast<float>(j));
        _tiles.push_back(Tile{Vec2(cell.width, cell.height), Vec2(cell.width, cell.height), getDelta(cell)});
    });
}

void ShuffleTiles::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    // k counts along with eachTile, so it meets the tiles in the order startWithTarget stored
    // them; that call must have come first.
    size_t k = 0;
    eachTile(_gridSize, [&](int i, int j) {
        Tile& tile = _tiles[k++];
        // The way is covered in proportion to time: a tile with delta (2, -1) is at offset (1,
        // -0.5) at time 0.5 and in its new slot at time 1.
        tile.position = Vec2(tile.delta.width, tile.delta.height) * time;
        placeTile(Vec2(static_cast<float>(i), static_cast<float>(j)), &tile);
    });
}

// ---- fading out ---------------------------------------------------------------------------

#define GX_FADE_OUT_TILES(Name)                                                                     \
    Name* Name::create(float duration, const Size& gridSize)                                       \
    {                                                                                               \
        return madeAction(new (std::nothrow) Name(),                                                      \
                    [&](Name* a) { return a->TiledGrid3DAction::initWithDuration(duration, gridSize); }); \
    }                                                                                               \
    Name* Name::clone() const                                                                       \
    {                                                                                               \
        return create(_duration, _gridSize);                                                        \
    }

// These four have no settings beyond duration and grid size, so one macro writes create and clone
// for them; what sets them apart is the testFunc, and for some the transformTile, defined below.
GX_FADE_OUT_TILES(FadeOutTRTiles)
GX_FADE_OUT_TILES(FadeOutBLTiles)
GX_FADE_OUT_TILES(FadeOutUpTiles)
GX_FADE_OUT_TILES(FadeOutDownTiles)

#undef GX_FADE_OUT_TILES

float FadeOutTRTiles::testFunc(const Size& pos, float time)
{
    // The result tells update what to do with a tile: 0 hides it, below 1 shrinks it, 1 or more
    // shows it whole. At time 0 the sum is 0, and returning 1 shows every tile and avoids the
    // division.
    const float sum = _gridSize.width * time + time * _gridSize.height;
    if (sum == 0.0f) {
        return 1.0f;
    }
    // On a 4 by 4 grid at time 0.5 the sum is 4: tile (0, 0) gives 0, tile (1, 1) gives 0.5 to the
    // sixth, about 0.016, and tile (3, 1) gives 1. The high power keeps the band of visibly
    // shrinking tiles narrow.
    return powf((pos.width + pos.height) / sum, 6);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, Quad3());
}

// Pulls each corner inward by half a step times 1 - distance. With a step of 40 and distance 0.5,
// each side moves in by 10, so a tile 40 wide becomes 20 wide around the same centre.
void FadeOutTRTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid == nullptr) {
        return;
    }
    Quad3 coords = getOriginalTile(pos);
    const Vec2 step = grid->getStep();
    const float dx = step.x * 0.5f * (1.0f - distance);
    const float dy = 0.5f * step.y * (1.0f - distance);
    coords.bl.x += dx;
    coords.bl.y += dy;
    coords.br.x -= dx;
    coords.br.y += dy;
    coords.tl.x += dx;
    coords.tl.y -= dy;
    coords.tr.x -= dx;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

void FadeOutTRTiles::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    // Every tile is set anew from time alone, with no memory of the last update, so a time that
    // runs backwards brings hidden tiles back.
    eachTile(_gridSize, [&](int i, int j) {
        const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
        const float distance = testFunc(Size(pos.x, pos.y), time);
        if (distance == 0.0f) {
            turnOffTile(pos);
        } else if (distance < 1.0f) {
            transformTile(pos, distance);
        } else {
            turnOnTile(pos);
        }
    });
}

// Uses the same scale as FadeOutTRTiles::testFunc but with the fraction turned over, so tiles far
// from (0, 0) go first. On a 4 by 4 grid at time 0.5 tile (3, 3) gives (4 / 6) to the sixth, about
// 0.09, while tile (2, 2) still gives 1. The tile at (0, 0) would divide by zero and gets 1.
float FadeOutBLTiles::testFunc(const Size& pos, float time)
{
    const float sum = pos.width + pos.height;
    if (sum == 0.0f) {
        return 1.0f;
    }
    return powf((_gridSize.width * (1.0f - time) + (1.0f - time) * _gridSize.height) / sum, 6);
}

float FadeOutUpTiles::testFunc(const Size& pos, float time)
{
    // Only the row counts here. With 10 rows at time 0.5 this is 5: row 0 gives 0, row 3 gives 0.6
    // to the sixth, about 0.05, and row 5 and beyond give at least 1. At time 0 the early return
    // keeps all rows shown.
    const float rows = time * _gridSize.height;
    if (rows == 0.0f) {
        return 1.0f;
    }
    return powf(pos.height / rows, 6);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance)
{
    TiledGrid3D* grid = tiledGrid();
    if (grid == nullptr) {
        return;
    }
    Quad3 coords = getOriginalTile(pos);
    // Only y changes, so a row closes like a blind: its tiles keep their width and flatten toward
    // their middle line.
    const float dy = (1.0f - distance) * (grid->getStep().y * 0.5f);
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y -= dy;
    coords.tr.y -= dy;
    setTile(pos, coords);
}

float FadeOutDownTiles::testFunc(const Size& pos, float time)
{
    // The highest rows go first: with 10 rows at time 0.5, row 8 gives (5 / 8) to the sixth, about
    // 0.06. Row 0 is divided by 0.1 instead of 0, which keeps it whole until the last moments, yet
    // lets it reach 0 at time 1.
    const float rows = (1.0f - time) * _gridSize.height;
    return powf(rows / (pos.height > 0.0f ? pos.height : 0.1f), 6);
}

// ---- turning off --------------------------------------------------------------------------

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize)
{
    // 0 is an ordinary seed, not a request to keep the sequence, so actions made this way reseed
    // the generator on start and turn the tiles of equal grids off in the same order.
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed)
{
    return madeAction(new (std::nothrow) TurnOffTiles(),
                [&](TurnOffTiles* a) { return a->initWithDuration(duration, gridSize, seed); });
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _seed = seed;
    _tilesOrder.clear();
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const
{
    return create(_duration, _gridSize, _seed);
}

void TurnOffTiles::shuffle(unsigned int* array, unsigned int len)
{
    shuffleOrder(array, len);
}

void TurnOffTiles::turnOnTile(const Vec2& pos)
{
    setTile(pos, getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos)
{
    setTile(pos, Quad3());
}

void TurnOffTiles::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Drawn at each start rather than in initWithDuration, since the grid size and the seed are
    // all it needs and update reads nothing else but its length.
    seededOrder(_seed, _gridSize, &_tilesOrder);
    _tilesCount = static_cast<unsigned int>(_tilesOrder.size());
}

void TurnOffTiles::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    const auto h = static_cast<unsigned int>(_gridSize.height);
    // Counts the tiles that are off by now, rounded down: of 12 tiles at time 0.3 it gives 3.6, so
    // 3. The first l entries of the shuffled order are off and the others on.
    const auto l = static_cast<unsigned int>(time * static_cast<float>(_tilesCount));
    for (unsigned int k = 0; k < _tilesCount; ++k) {
        const unsigned int o = _tilesOrder[k];
        // Turns an entry back into column and row: with a height of 3, entry 7 is column 2, row 1.
        // A height of 0 leaves no entries, so the division is not reached.
        const Vec2 pos(static_cast<float>(o / h), static_cast<float>(o % h));
        if (k < l) {
            turnOffTile(pos);
        } else {
            turnOnTile(pos);
        }
    }
}

// ---- waves and jumps ----------------------------------------------------------------------

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    return madeAction(new (std::nothrow) WavesTiles3D(),
                [&](WavesTiles3D* a) { return a->initWithDuration(duration, gridSize, waves, amplitude); });
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _waves = waves;
    _amplitude = amplitude;
    // Scales the amplitude in update. A clone starts at 1 again, since clone hands over only the
    // amplitude itself.
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const
{
    return create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    eachTile(_gridSize, [&](int i, int j) {
        const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        // The first part runs through _waves full cycles as time goes from 0 to 1; the second
        // delays each tile by its place, 0.4 radians for a corner 40 units further along. With 2
        // waves at time 0.125, a tile at the origin is at its peak.
        const float phase = 2 * ((kPi * time) * static_cast<float>(_waves)) + (coords.bl.y + coords.bl.x) * 0.01f;
        const auto z = static_cast<float>(std::sin(static_cast<double>(phase)) * _amplitude * _amplitudeRate);
        // All corners get the height worked out from the bottom left one, so a tile rises and
        // sinks flat instead of bending. The original z is replaced, not added to.
        coords.bl.z = z;
        coords.br.z = z;
        coords.tl.z = z;
        coords.tr.z = z;
        setTile(pos, coords);
    });
}

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude)
{
    return madeAction(new (std::nothrow) JumpTiles3D(),
                [&](JumpTiles3D* a) { return a->initWithDuration(duration, gridSize, numberOfJumps, amplitude); });
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude)
{
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const
{
    return create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    const float jumps = static_cast<float>(_jumps);
    const auto up = static_cast<float>(std::sin(static_cast<double>(2 * ((kPi * time) * jumps))) * _amplitude *
                                       _amplitudeRate);
    // The added 1 shifts the sine by half a cycle, making this the opposite of up: with 1 jump at
    // time 0.25, up is the full amplitude and down is minus that.
    const auto down = static_cast<float>(std::sin(static_cast<double>(kPi * (2 * (jumps * time) + 1))) *
                                         _amplitude * _amplitudeRate);
    eachTile(_gridSize, [&](int i, int j) {
        const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        // Tiles alternate like a chessboard, by whether i + j is even, so direct neighbours move
        // in opposite directions.
        addToAll(&coords, 0.0f, 0.0f, (i + j) % 2 == 0 ? up : down);
        setTile(pos, coords);
    });
}

// ---- splitting ----------------------------------------------------------------------------

SplitRows* SplitRows::create(float duration, unsigned int rows)
{
    return madeAction(new (std::nothrow) SplitRows(), [&](SplitRows* a) { return a->initWithDuration(duration, rows); });
}

bool SplitRows::initWithDuration(float duration, unsigned int rows)
{
    _rows = rows;
    // The grid is one tile wide and has one tile per row, so each row can slide as a single piece.
    return TiledGrid3DAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const
{
    return create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    // Read once per start; a window resized while the action runs does not change how far the rows
    // travel.
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    for (unsigned int j = 0; j < static_cast<unsigned int>(_gridSize.height); ++j) {
        const Vec2 pos(0.0f, static_cast<float>(j));
        Quad3 coords = getOriginalTile(pos);
        // Even rows go toward negative x and odd ones toward positive x, each by the full window
        // width at time 1. With a width of 960, row 0 is at -480 at time 0.5.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        addToAll(&coords, (direction * _winSize.width) * time, 0.0f, 0.0f);
        setTile(pos, coords);
    }
}

SplitCols* SplitCols::create(float duration, unsigned int cols)
{
    return madeAction(new (std::nothrow) SplitCols(), [&](SplitCols* a) { return a->initWithDuration(duration, cols); });
}

bool SplitCols::initWithDuration(float duration, unsigned int cols)
{
    _cols = cols;
    // One tile per column and a single row, the counterpart of SplitRows, so whole columns slide.
    return TiledGrid3DAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

SplitCols* SplitCols::clone() const
{
    return create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target)
{
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time)
{
    if (tiledGrid() == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < static_cast<unsigned int>(_gridSize.width); ++i) {
        const Vec2 pos(static_cast<float>(i), 0.0f);
        Quad3 coords = getOriginalTile(pos);
        // Even columns move toward negative y and odd ones toward positive y, measured from the
        // original tile each time, so the shift depends only on time and not on how many updates
        // there were.
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        addToAll(&coords, 0.0f, (direction * _winSize.height) * time, 0.0f);
        setTile(pos, coords);
    }
}

}  // namespace gx
