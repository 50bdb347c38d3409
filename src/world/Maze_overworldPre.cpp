// The overworld before it is carved: style regions (mountains, sea, lakes
// with their rivers, sand, light and dark country), the sections, the gates
// between the regions, the dungeon entrances and the four tunnel waterfalls.
// Every choice comes from the maze's own table, so a seed always shapes the
// same overworld.
#include "world/Maze.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/Edges.h"
#include "base/Introsort.h"
#include "base/Kit.h"
#include "base/ValTree.h"
#include "world/World.h"

namespace {



float cellDistance(int x1, int y1, float x2, float y2)
{
    const float dx = static_cast<float>(x1) - x2;
    const float dy = static_cast<float>(y1) - y2;
    return std::sqrt(dx * dx + dy * dy);
}

// The quadrant a lake's outlet crosses on each side.
constexpr Quadrant kLakeCrossing[] = {kQuadrantSE, kQuadrantSW, kQuadrantNE, kQuadrantSE};

int sign(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}

}  // namespace

bool Maze::generateOverworldPre()
{
    const int W = _sizeX;
    const int H = _sizeY;

    // Preparation.
    setRandIndex(1);
    // This column steers the mountains, sea, lakes and light country below. It lies in 0..W-1, and
    // the test for a zero width keeps the remainder from dividing by zero.
    const int p = W == 0 ? 0 : static_cast<int>(getRand(0, 0, 1) % static_cast<unsigned>(W));
    setRoomsEnabled(true);
    // The list outlives this call and orderDungeons reads it by index, entry 0 being dungeon 1, so
    // it is emptied before nine new entries are added.
    kIngressOptions.clear();
    for (int d = 1; d <= 9; ++d) {
        kIngressOptions.push_back(World::getData(d).query("attributes.ingress").getStr());
    }

    // The order settles who keeps contested ground. Mountains and sea are painted outright, lakes
    // seek cells clear of both, and sand and light country fill only quadrants that have no style
    // yet.
    paintMountains(p);
    int seaX = 0;
    int seaY = 0;
    paintSea(p, seaX, seaY);
    const std::vector<V3i> lakes = placeLakes(p);

    int sandX = 0;
    int sandY = 0;
    if (!placeSand(seaX, seaY, sandX, sandY)) {
        World::setError("Unable to place sand");
        return false;
    }
    paintLight(p, sandX);

    // Lakes joined to light country take its style.
    for (const V3i& lake : lakes) {
        if (getDominantStyle(lake.x, lake.y) == kStyleLight1) {
            continue;
        }
        // placeLakes opens one outlet per lake, so a lake joins light country only where its
        // outlet leads there, not by merely lying next to it.
        for (Dir d : kDirs) {
            int nx = 0;
            int ny = 0;
            addDir(lake.x, lake.y, d, nx, ny);
            const StyleType style = getDominantStyle(nx, ny);
            if (isOpen(lake.x, lake.y, d) && style == kStyleLight1) {
                setFourStyles(lake.x, lake.y, style);
            }
        }
    }
    // Dark country everywhere else.
    for (int sy = 0; sy < 2 * H; ++sy) {
        for (int sx = 0; sx < 2 * W; ++sx) {
            if (getStyleSq(sx, sy) == 0) {
                setStyleSq(sx, sy, kStyleDark1);
            }
        }
    }
    // The start area shares the start's style.
    const StyleType startStyle = getDominantStyle(_startX, _startY);
    for (int y = _startY - 1; y <= _startY + 1; ++y) {
        for (int x = _startX - 1; x <= _startX + 1; ++x) {
            if (isValidPos(x, y)) {
                setFourStyles(x, y, startStyle);
            }
        }
    }
    fixOrphanedStyles();

    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // A cell dominated by another style, such as lake or sea, keeps the section it had.
            // placeDungeonSites compares these numbers when it picks a way out.
            switch (getDominantStyle(x, y)) {
                case kStyleLight1: setSection(x, y, 0); break;
                case kStyleSand: setSection(x, y, 1); break;
                case kStyleDark1: setSection(x, y, 2); break;
                case kStyleMountain1: setSection(x, y, 3); break;
                default: break;
            }
        }
    }

    // Gates go first because dungeon sites avoid cells that a gate faces, and tunnels come last
    // because they avoid flagged cells and those open to an entrance.
    if (!placeRegionGates()) {
        return false;
    }
    if (!placeDungeonSites(lakes)) {
        return false;
    }
    return placeTunnels();
}

void Maze::paintMountains(int p)
{
    const int W = _sizeX;
    const int H = _sizeY;
    const int half = W / 2;
    if (W == 0 || H == 0) {
        return;
    }
    // Mountains are laid row by row from the top. The first reach runs from half the width, with p
    // at column 0, to about the full width, with p in the middle.
    const float share = clampf01(static_cast<float>(half - std::abs(half - p)) / static_cast<float>(half));
    int reach = static_cast<int>(std::floor(share * static_cast<float>(half)) + static_cast<float>(half));
    // A 16 by 8 map has a goal of 28 cells, 128 times 0.219. With p = 4 the first reach is 12 and
    // the step 3, so the rows hold 12, 9 and 6 cells, and a last one the single cell still
    // missing.
    const int count = static_cast<int>(lroundf(static_cast<float>(W * H) * 0.219f));
    int step = ((half - std::abs(p - half)) >> 1) + 1;
    if (reach == W) {
        step = 0;
    } else if (reach == W - 1) {
        step = 1;
    }
    int done = 0;
    for (int y = H - 1; y >= 0 && done < count; --y) {
        const int remaining = count - done;
        int x0 = 0;
        int x1 = 0;
        // With p in the east half the rows grow from the east edge and are one cell narrower than
        // reach; otherwise they start at column 0. Capping by what remains keeps the total from
        // passing the goal.
        if (p > half) {
            x0 = W - std::min(remaining, reach - 1);
            x1 = W - 1;
        } else {
            x0 = 0;
            x1 = std::min(remaining, reach) - 1;
        }
        for (int x = x0; x <= x1; ++x) {
            setFourStyles(x, y, kStyleMountain1);
            ++done;
        }
        reach = clampi(reach - step, 1, W);
    }
}

void Maze::paintSea(int p, int& centreX, int& centreY)
{
    const int W = _sizeX;
    const int H = _sizeY;
    const int half = W / 2;
    const float f = getRandf();
    // The goal below counts quadrants, two per cell of length: a width of 16 and a draw of 0.5
    // give a length of 10 and a goal of 20.
    const int length = static_cast<int>(std::ceil((0.25f * f + 0.5f) * static_cast<float>(W)));
    const int target = 2 * length;
    const int d = (half - p) - (p > half ? 1 : 0);
    const float ratio = half == 0 ? 0.0f : clampf01(static_cast<float>(std::abs(d)) / static_cast<float>(half));
    // The nearer p is to the middle, the shorter the side column. With W = 16, H = 8 and p = 4, d
    // is 4, the ratio 0.5 and the sine about 0.707, so top is 10 out of at most 15.
    const int top = static_cast<int>(static_cast<float>(std::sin(static_cast<double>(ratio) * M_PI / 2.0)) *
                                     static_cast<float>(2 * H - 1));
    // The sea takes the edge opposite the mountains: west when p is in the east half, otherwise
    // east.
    const int sx = p > half ? 0 : 2 * W - 1;
    long sumX = 0;
    long sumY = 0;
    int count = 0;
    const auto paint = [&](int x, int y) {
        setStyleSq(x, y, kStyleSea);
        setTraversedSq(x, y, kDirSouth);
        sumX += x;
        sumY += y;
        ++count;
    };
    for (int y = top; y >= 0; --y) {
        paint(sx, y);
    }
    // Along the south coast; the corner counts twice, the start's columns
    // stay dry.
    const int stepX = p > half ? 1 : -1;
    // Only this stretch looks at the goal; the side column is painted in full even where it
    // exceeds it. Skipped columns are not counted, so the sea runs on past the start until the
    // goal or the map's end.
    for (int x = sx; count < target && x >= 0 && x < 2 * W; x += stepX) {
        if (std::abs(x / 2 - _startX) <= 1) {
            continue;
        }
        paint(x, 0);
    }
    centreX = count == 0 ? 0 : static_cast<int>(sumX / count) >> 1;
    centreY = count == 0 ? 0 : static_cast<int>(sumY / count) >> 1;
}

std::vector<V3i> Maze::placeLakes(int p)
{
    const int W = _sizeX;
    const int H = _sizeY;
    const int half = W / 2;
    const std::vector<StyleType> blocking = {kStyleMountain1, kStyleSea, kStyleLake};
    std::vector<SortedVec2> candidates;
    for (int y = 2; y <= H - 3; ++y) {
        for (int x = 2; x <= W - 3; ++x) {
            bool free = true;
            for (int by = y - 2; by <= y + 1 && free; ++by) {
                for (int bx = x - 2; bx <= x + 1 && free; ++bx) {
                    if ((bx == _startX && by == _startY) || (isValidPos(bx, by) && hasStyles(bx, by, blocking))) {
                        free = false;
                    }
                }
            }
            if (!free) {
                continue;
            }
            // Low keys win, so lakes favour the neighbourhood of column p in the top row. From
            // half the width onwards the distance part is 1, and only the small position weight
            // tells cells apart.
            const float key = clampf01(cellDistance(x, y, static_cast<float>(p), static_cast<float>(H - 1)) /
                                       (0.5f * static_cast<float>(W))) +
                              getPosWeight(x, y) / 1000.0f;
            candidates.emplace_back(gx::Vec2(static_cast<float>(x), static_cast<float>(y)), key, 0u);
        }
    }
    introsort(candidates.begin(), candidates.end());
    std::vector<V3i> lakes;
    for (const SortedVec2& c : candidates) {
        if (lakes.size() >= 2) {
            break;
        }
        const int x = static_cast<int>(c.pos.x);
        const int y = static_cast<int>(c.pos.y);
        bool apart = true;
        for (const V3i& lake : lakes) {
            // The second lake must share neither row nor column with the first. The distance then
            // rules out just the diagonal neighbour, at about 1.41; one column and two rows apart
            // is about 2.24 and passes.
            apart = apart && lake.x != x && lake.y != y &&
                    cellDistance(x, y, static_cast<float>(lake.x), static_cast<float>(lake.y)) >= 1.5f;
        }
        if (apart) {
            lakes.emplace_back(x, y, 0);
        }
    }

    // Rings and outlets, one lake after the other.
    for (size_t i = 0; i < lakes.size(); ++i) {
        const V3i& lake = lakes[i];
        const V3i* other = lakes.size() == 2 ? &lakes[1 - i] : nullptr;
        std::vector<Dir> sides;
        for (Dir d : kDirs) {
            // Of two lakes, the one nearer the middle column may not have its outlet north; at
            // equal distance both may.
            if (other && d == kDirNorth && std::abs(lake.x - half) < std::abs(other->x - half)) {
                continue;
            }
            int nx = 0;
            int ny = 0;
            addDir(lake.x, lake.y, d, nx, ny);
            // A side is dropped if its neighbour cell comes within 1.5 of the other lake: with
            // lakes at 4,4 and 5,6 the first loses north, since 4,5 is about 1.41 away.
            if (other &&
                cellDistance(nx, ny, static_cast<float>(other->x), static_cast<float>(other->y)) < 1.5f) {
                continue;
            }
            sides.push_back(d);
        }
        Dir outlet = _startX < lake.x ? kDirEast : kDirWest;
        if (!sides.empty()) {
            const int n = static_cast<int>(sides.size());
            const float f = getRandf();
            outlet = sides[clampi(static_cast<int>(std::floor(static_cast<float>(n) * f)), 0, n - 1)];
        }
        // Even values of c are the four sides, where the neighbour has two quadrants facing the
        // lake; odd ones are the corners, with one. Together they form a ring of 12 quadrants.
        for (int c = 0; c < 8; ++c) {
            const gx::Vec2 v = vectorFromCompassDirection(static_cast<CompassDir>(c));
            const int nx = lake.x + sign(v.x);
            const int ny = lake.y + sign(v.y);
            const int D = c / 2;
            std::vector<Quadrant> quads;
            if (c % 2 == 0) {
                quads = {static_cast<Quadrant>((D + 2) % 4), static_cast<Quadrant>((D + 3) % 4)};
            } else {
                quads = {static_cast<Quadrant>((D + 3) % 4)};
            }
            for (Quadrant q : quads) {
                if (!isValidPos(nx, ny)) {
                    continue;
                }
                int sx = 0;
                int sy = 0;
                getX2Y2(nx, ny, q, sx, sy);
                setStyleSq(sx, sy, kStyleLake);
                // The ring quadrant in front of the outlet is left unmarked, so the outlet opened
                // below has an untraversed quadrant to lead into.
                if (!(c == 2 * outlet && q == kLakeCrossing[opposite(outlet)])) {
                    setTraversedSq(sx, sy, kDirSouth);
                }
            }
        }
        setOpenInterior(lake.x, lake.y);
        setOpen(lake.x, lake.y, kLakeCrossing[outlet], outlet, true);
    }

    // Rivers from each lake towards the sea, the mountains or the edge.
    const std::vector<StyleType> stops = {kStyleRiver, kStyleLake};
    const std::vector<StyleType> ends = {kStyleSea, kStyleMountain1};
    for (const V3i& lake : lakes) {
        for (Dir d : kDirs) {
            bool river = false;
            // The probe starts at 2, beyond the lake's own ring. A river is drawn if the line
            // first meets the map's edge, sea or mountain; the start, another lake, an earlier
            // river, or nothing within half the width rules it out.
            for (int k = 2; k <= half - 1; ++k) {
                const int cx = lake.x + k * (addDirX(d, 0));
                const int cy = lake.y + k * (addDirY(d, 0));
                if (!isValidPos(cx, cy)) {
                    river = true;
                    break;
                }
                if ((cx == _startX && cy == _startY) || hasStyles(cx, cy, stops)) {
                    break;
                }
                if (hasStyles(cx, cy, ends)) {
                    river = true;
                    break;
                }
            }
            if (!river) {
                continue;
            }
            int sx = 2 * addDirX(d, lake.x);
            int sy = 2 * addDirY(d, lake.y);
            if (d == kDirSouth) {
                sx += lake.x > _startX ? 1 : 0;
            } else if (d == kDirNorth) {
                sx += getRandf() < 0.5f ? 1 : 0;
            } else {
                sy += getRandf() < 0.5f ? 1 : 0;
            }
            // Steps are quadrants, so W of them cover half the map's width. Squares off the map
            // are passed over, and the first cell holding any mountain receives a waterfall and
            // ends the river.
            for (int step = 0; step < W; ++step) {
                if (isValidPosSq(sx, sy)) {
                    if (countStyle(sx >> 1, sy >> 1, kStyleMountain1) > 0) {
                        setWaterfall(sx >> 1, sy >> 1);
                        break;
                    }
                    const StyleType style = getStyleSq(sx, sy);
                    if (style != kStyleLake && style != kStyleSea) {
                        setStyleSq(sx, sy, kStyleRiver);
                    }
                }
                sx = addDirX(d, sx);
                sy = addDirY(d, sy);
            }
        }
    }
    return lakes;
}

bool Maze::placeSand(int seaX, int seaY, int& centreX, int& centreY)
{
    const int W = _sizeX;
    const int H = _sizeY;
    const std::vector<StyleType> sea = {kStyleSea};
    // Sizes are tried from 5 by 5 downwards, width shrinking before height, and the first size
    // with a possible block is taken.
    for (int h = 5; h >= 2; --h) {
        for (int w = 5; w >= 2; --w) {
            const int hw = w / 2;
            const int hh = h / 2;
            std::vector<SortedVec2> kept;
            for (int yy = 0; yy <= H - h; ++yy) {
                for (int xx = 0; xx <= W - w; ++xx) {
                    // The tested block sits half a block up and right of
                    // the painted one.
                    const int bx = xx + hw;
                    const int by = yy + hh;
                    bool nearStart = false;
                    for (int y = by; y < by + h && !nearStart; ++y) {
                        for (int x = bx; x < bx + w; ++x) {
                            // Below 4 means the start and its eight neighbours: a diagonal step
                            // gives 2, while two cells straight away give 4 and pass.
                            const int dx = x - _startX;
                            const int dy = y - _startY;
                            if (isValidPos(x, y) && dx * dx + dy * dy < 4) {
                                nearStart = true;
                                break;
                            }
                        }
                    }
                    if (nearStart) {
                        continue;
                    }
                    int seaCells = 0;
                    for (int y = by - 1; y <= by + h; ++y) {
                        for (int x = bx - 1; x <= bx + w; ++x) {
                            seaCells += isValidPos(x, y) && hasStyles(x, y, sea) ? 1 : 0;
                        }
                    }
                    const float near = clampf01(cellDistance(bx, by, static_cast<float>(seaX), static_cast<float>(seaY)) /
                                                (0.5f * static_cast<float>(W)));
                    // The lowest key wins, rewarding in equal parts nearness to the sea's centre
                    // and sea cells in the block or its one-cell margin. Four sea cells earn the
                    // full share; near at 0.5 with two of them gives 0.5 before the position
                    // weight.
                    const float key = mixf(near, 1.0f - clampf01(0.25f * static_cast<float>(seaCells)), 0.5f) +
                                      getPosWeight(bx, by) / 1000.0f;
                    kept.emplace_back(gx::Vec2(static_cast<float>(xx), static_cast<float>(yy)), key, 0u);
                }
            }
            if (kept.empty()) {
                continue;
            }
            introsort(kept.begin(), kept.end());
            const int xx = static_cast<int>(kept.front().pos.x);
            const int yy = static_cast<int>(kept.front().pos.y);
            for (int y = yy; y < yy + h; ++y) {
                for (int x = xx; x < xx + w; ++x) {
                    if (!isValidPos(x, y)) {
                        continue;
                    }
                    const bool corner = (x == 0 || x == W - 1) && (y == 0 || y == H - 1);
                    // Only empty quadrants are filled, and outside the map's corners only in cells
                    // with at least two of them, so styles painted earlier stay.
                    if (countStyle(x, y, 0) >= 2 || corner) {
                        for (int q = 0; q < 4; ++q) {
                            if (getStyle(x, y, static_cast<Quadrant>(q)) == 0) {
                                setStyle(x, y, static_cast<Quadrant>(q), kStyleSand);
                            }
                        }
                    }
                }
            }
            centreX = xx + hw;
            centreY = yy + hh;
            return true;
        }
    }
    return false;
}

void Maze::paintLight(int p, int sandX)
{
    const int W = _sizeX;
    const int H = _sizeY;
    const int half = W / 2;
    int band = static_cast<int>(lroundf(0.5f * static_cast<float>(half))) + 2;
    // The goal counts quadrants, four to a cell: a 16 by 8 map gives 128, a quarter of its 512.
    const int target = 2 * static_cast<int>(lroundf(0.5f * static_cast<float>(W * H)));
    int count = 0;
    const std::vector<StyleType> sand = {kStyleSand};
    // Light country lies on the side of the sand column away from the sand.
    const auto paint = [&](int x, int y) {
        // With the sand column in the west half or the middle, cells must lie east of it;
        // otherwise on it or west of it. The cell just north of sand is refused too, and y > 0
        // guards that lookup.
        if (!isValidPos(x, y) || (y > 0 && hasStyles(x, y - 1, sand)) || ((sandX <= half) != (sandX < x))) {
            return;
        }
        for (int q = 0; q < 4; ++q) {
            if (getStyle(x, y, static_cast<Quadrant>(q)) == 0) {
                setStyle(x, y, static_cast<Quadrant>(q), kStyleLight1);
                // A cell is finished once begun, so the count may end up to three quadrants past
                // the goal.
                ++count;
            }
        }
    };
    // The first pass is a band that begins in the start's row, loses a cell on each side per row,
    // and drifts away from p. With a width of 16 and p = 4, its centre would be 4 columns east of
    // the start in the top row.
    for (int y = _startY; y < H && count < target; ++y) {
        const int width = std::min(band, target - count);
        const float rise = H > 1 ? clampf01(static_cast<float>(y) / static_cast<float>(H - 1)) : 0.0f;
        const int centre = static_cast<int>(static_cast<float>(_startX + (p > half ? 1 : 0)) -
                                            rise * static_cast<float>(p - half));
        for (int x = centre - width; x <= centre + width && count < target; ++x) {
            paint(x, y);
        }
        if (band == 0) {
            break;
        }
        band = clampi(band - 1, 0, W);
    }
    // A sweep that paints nothing more ends the fill: painting finishes a
    // cell, so a second sweep could never add anything.
    while (count < target) {
        const int before = count;
        for (int y = 0; y < H && count < target; ++y) {
            for (int x = 0; x < W && count < target; ++x) {
                paint(x, y);
            }
        }
        if (count == before) {
            break;
        }
    }
}

bool Maze::placeRegionGates()
{
    struct Stage {
        std::vector<StyleType> from;
        std::vector<StyleType> to;
        std::vector<int> numbers;
        int minimum;
        const char* label;
    };
    const std::vector<StyleType> light = {kStyleLight1, kStyleLight2, kStyleLight3};
    const std::vector<StyleType> dark = {kStyleDark1, kStyleDark2, kStyleDark3};
    const std::vector<StyleType> mountain = {kStyleMountain1, kStyleMountain2, kStyleMountain3};
    const std::vector<StyleType> sand = {kStyleSand};
    const auto join = [](std::vector<StyleType> a, const std::vector<StyleType>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Stages run in this order. A minimum of 0 marks one that may find no gates: its failure is
    // passed over, whereas failure with a higher minimum ends the generation.
    const Stage stages[] = {
        {light, join(join(dark, mountain), sand), {2, 2, 2, 2}, 4, "from light areas"},
        {sand, join(dark, mountain), {3, 3}, 1, "from sand"},
        {dark, mountain, {4, 4}, 1, "from dark areas"},
        {light, mountain, {4}, 0, "to mountains"},
        {sand, mountain, {4}, 0, "to mountains"},
        {dark, mountain, {4}, 0, "to mountains"},
    };
    Edges::stylesUsed.clear();
    Edges edges(*this, [this](int x, int y, Dir dir, int n) { setGate(x, y, dir, n); });
    for (const Stage& stage : stages) {
        edges.clear();
        edges.fromStyles = stage.from;
        edges.toStyles = stage.to;
        edges.gateNumbers = stage.numbers;
        if (edges.findGates(stage.minimum, stage.label)) {
            edges.placeGates();
        } else if (stage.minimum > 0) {
            return false;
        }
    }
    return true;
}

bool Maze::placeDungeonSites(const std::vector<V3i>& lakes)
{
    const int W = _sizeX;
    const int H = _sizeY;
    // One entry is used up per dungeon, so the list fixes which country each number is placed in:
    // without lakes the first three get light country and the last two mountains.
    std::vector<StyleType> styles = {kStyleLight1, kStyleLight1, kStyleLight1, kStyleSand,     kStyleSand,
                                     kStyleDark1,  kStyleDark1,  kStyleMountain1, kStyleMountain1};
    std::vector<V3i> candidates;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const bool gateIn = hasGate(x, y - 1, kDirNorth) || hasGate(x, y + 1, kDirSouth) ||
                                hasGate(x - 1, y, kDirEast) || hasGate(x + 1, y, kDirWest);
            // On a 16 by 8 map this bars columns 0 to 2 and 13 to 15 below row 4, and columns 3
            // and 12 as well below row 2.
            const bool coast = (y < H / 2 && (x <= 2 || x >= W - 3)) || (y < H / 4 && (x <= 3 || x >= W - 4));
            if (manhattanDist(x, y, _startX, _startY) >= 4 && getFlags(x, y) == 0 && !hasNonTraversable(x, y) &&
                !gateIn && !coast) {
                candidates.emplace_back(x, y, 0);
            }
        }
    }
    if (candidates.size() < 10) {
        World::setError("Not enough possible dungeon locations");
        return false;
    }
    const auto near = [](const V3i& a, const V3i& b, int radius) {
        return manhattanDist(a.x, a.y, b.x, b.y) <= radius;
    };
    std::vector<V3i> sites;
    for (int i = 0; i < 9; ++i) {
        V3i site;
        const bool onLake = i < static_cast<int>(lakes.size());
        if (onLake) {
            site = lakes[i];
            const auto found = std::find(styles.begin(), styles.end(), getDominantStyle(site.x, site.y));
            if (found != styles.end()) {
                styles.erase(found);
            }
        } else {
            const StyleType style = styles.empty() ? 0 : styles.front();
            std::vector<V3i> pool;
            for (const V3i& c : candidates) {
                if (getDominantStyle(c.x, c.y) == style) {
                    pool.push_back(c);
                }
            }
            // This spacing is a wish, not a condition: cells within 2 of an earlier site are
            // dropped only while others remain, so the filter never empties the pool.
            for (const V3i& placed : sites) {
                std::vector<V3i> rest;
                for (const V3i& c : pool) {
                    if (!near(c, placed, 2)) {
                        rest.push_back(c);
                    }
                }
                if (!rest.empty()) {
                    pool.swap(rest);
                }
            }
            if (pool.empty()) {
                World::setError(Kit::format("Not enough possible dungeon locations with style %d", style));
                return false;
            }
            site = pool[getRand(0, 0, 16 + 100 * i) % pool.size()];
            candidates.erase(std::remove(candidates.begin(), candidates.end(), site), candidates.end());
            if (!styles.empty()) {
                styles.erase(styles.begin());
            }
        }
        sites.push_back(site);
        setFlag(site.x, site.y, kFlagEntrance | flagNumberBit(i + 1));
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const V3i& c) { return near(c, site, 1); }),
                         candidates.end());
        setOpenInterior(site.x, site.y);
        if (onLake) {
            continue;  // the lake's outlet is the way out
        }
        std::vector<Dir> sides;
        for (Dir d : kDirs) {
            int nx = 0;
            int ny = 0;
            addDir(site.x, site.y, d, nx, ny);
            int sx = 0;
            int sy = 0;
            getX2Y2(site.x, site.y, d, sx, sy);
            // A way out must stay on the map and lead into the site's own section. South is the
            // fallback when no side qualifies.
            if (isValidPos(nx, ny) && !hasNonTraversableSq(sx, sy) && getSection(nx, ny) == getSection(site.x, site.y)) {
                sides.push_back(d);
            }
        }
        if (sides.empty()) {
            sides.push_back(kDirSouth);
        }
        const Dir e = sides[getRand(0, 0, 16 + 100 * i) % sides.size()];
        // A side is touched by two quadrants: e and e + 1, or 0 and 3 for East. The base picks
        // one, and a draw divisible by three shifts to the other: for East, 0 - 1 + 4 gives 3.
        const int base = e == kDirEast ? 0 : static_cast<int>(e);
        int shift = 0;
        if (getRand(0, 0, 32 + 100 * i) % 3 == 0) {
            shift = e == kDirEast ? -1 : 1;
        }
        setOpen(site.x, site.y, static_cast<Quadrant>((base + shift + 4) % 4), e, true);
    }
    return true;
}

bool Maze::placeTunnels()
{
    const int W = _sizeX;
    const int H = _sizeY;
    const V3i centres[] = {V3i(W - 2, 1, 0), V3i(1, 1, 0), V3i(1, H - 2, 0), V3i(W - 2, H - 2, 0)};
    // Each corner offers a 3 by 3 block without its innermost cell: on a 16 by 16 map the first
    // spans columns 13 to 15 and rows 0 to 2, less 13,2.
    const V3i excluded[] = {V3i(W - 3, 2, 0), V3i(2, 2, 0), V3i(2, H - 3, 0), V3i(W - 3, H - 3, 0)};
    for (int t = 0; t < 4; ++t) {
        std::vector<V3i> list;
        for (int y = centres[t].y - 1; y <= centres[t].y + 1; ++y) {
            for (int x = centres[t].x - 1; x <= centres[t].x + 1; ++x) {
                if (isValidPos(x, y) && !(x == excluded[t].x && y == excluded[t].y) && getFlags(x, y) == 0 &&
                    !hasNonTraversable(x, y) && !doFlagsOpenTo(x, y, kFlagEntrance)) {
                    list.emplace_back(x, y, 0);
                }
            }
        }
        if (list.empty()) {
            World::setError(Kit::format("Not enough possible overworld tunnel positions for %d,%d", centres[t].x,
                                        centres[t].y));
            return false;
        }
        std::vector<V3i> apart;
        for (const V3i& c : list) {
            // Cells with no entrance nearby are preferred, but if that leaves none the full list
            // stands, so the remainder below is taken of a count above zero.
            if (!hasNearbyFlag(c.x, c.y, 1, true, kFlagEntrance)) {
                apart.push_back(c);
            }
        }
        if (!apart.empty()) {
            list.swap(apart);
        }
        const V3i site = list[getRand(0, 0, t) % list.size()];
        setWaterfall(site.x, site.y);
        // Numbers 1 to 4 follow the order of the centres; the waterfalls that placeLakes sets for
        // its rivers are given no number there.
        setFlag(site.x, site.y, flagNumberBit(t + 1));
    }
    return true;
}
