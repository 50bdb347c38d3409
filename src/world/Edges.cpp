/*
 * Chooses where one styled region of a maze opens into another and sets gates there. findGates
 * collects the possible edges between fromStyles and toStyles, filters them in several passes,
 * sorts them by angle around a reference point and picks a spread-out set; placeGates then passes
 * the picks to the gateSetter callback. The steps hand data on through candidates and gates, so
 * the styles and gate numbers must be filled in before findGates, and clear called before the
 * object is reused. Positions come in two scales, cells and sub-squares, with two sub-squares to a
 * cell along each axis.
 */
#include "world/Edges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "base/Introsort.h"
#include "base/Kit.h"
#include "world/Maze.h"
#include "world/World.h"
#include "renderer/GXMathBase.h"

// Water styles that findEdges refuses at the diagonal square beside a possible gate.
const std::vector<StyleType> Edges::notStyle = {kStyleLake, kStyleSea, kStyleWaterfall};

namespace {

// The target of an edge: the sub-square and the cell across its side.
Cell targetSquare(const Edge& edge)
{
    Cell square(edge.sx, edge.sy);
    addDir(edge.dir, square.first, square.second);
    return square;
}

// The same step in cell units, used for style and section lookups, which work on whole cells.
Cell targetCell(const Edge& edge)
{
    Cell cell(edge.x, edge.y);
    addDir(edge.dir, cell.first, cell.second);
    return cell;
}

// The remaining edges keep their order, so a list sorted by angle stays sorted. Elements shift,
// however, so a reference into the list must not be held across a call.
template <class Drop>
void removeWhere(std::vector<Edge>& edges, Drop drop)
{
    edges.erase(std::remove_if(edges.begin(), edges.end(), drop), edges.end());
}

}  // namespace

// Only the maze's address is kept, so the maze must outlive this object.
Edges::Edges(Maze& maze, GateSetter gateSetter) : maze(&maze), gateSetter(std::move(gateSetter)) {}

// Shared by all Edges objects and left alone by clear, so the entries from placeGates build up
// over successive regions.
std::map<StyleType, std::vector<StyleType>> Edges::stylesUsed;

void Edges::clear()
{
    fromStyles.clear();
    toStyles.clear();
    gateNumbers.clear();
    candidates.clear();
    gates.clear();
}

// The sort has to come last before the choice, because chooseGates2 reads the smallest and largest
// angle from the two ends of the list. False means fewer than minimum gates were found, with the
// world error set.
bool Edges::findGates(int minimum, const char* label)
{
    findEdges();
    removeCorners();
    removeSingles();
    removeTraversed();
    removeNearby();
    introsort(candidates.begin(), candidates.end());
    return chooseGates2(minimum, label);
}

// Averages the positions of the cells in fromStyles and rounds to the nearest cell, halves upward:
// columns 2 and 3 give 3. Without a matching cell the maze's start is used, which also avoids
// dividing by zero.
void Edges::findStyleMidpoint(int& x, int& y) const
{
    long sumX = 0;
    long sumY = 0;
    int count = 0;
    for (int cy = 0; cy < maze->getSizeY(); ++cy) {
        for (int cx = 0; cx < maze->getSizeX(); ++cx) {
            if (maze->hasStyles(cx, cy, fromStyles)) {
                sumX += cx;
                sumY += cy;
                ++count;
            }
        }
    }
    if (count == 0) {
        maze->getStart(x, y);
        return;
    }
    x = static_cast<int>(std::lroundf(static_cast<float>(sumX) / static_cast<float>(count)));
    y = static_cast<int>(std::lroundf(static_cast<float>(sumY) / static_cast<float>(count)));
}

void Edges::findEdges()
{
    int refX = 0;
    int refY = 0;
    if (fromStyles.size() == 3 && isStyleLight(fromStyles[0])) {
        maze->getStart(refX, refY);
    } else {
        findStyleMidpoint(refX, refY);
    }
    for (int y = 0; y < maze->getSizeY(); ++y) {
        for (int x = 0; x < maze->getSizeX(); ++x) {
            // Cells that already have an opening are left out. The next test also asks for a
            // neighbour in fromStyles, so an isolated cell offers no edge.
            if (maze->countOpenings(x, y) > 0) {
                continue;
            }
            if (!maze->hasStyles(x, y, fromStyles) ||
                !(maze->hasStyles(x - 1, y, fromStyles) || maze->hasStyles(x + 1, y, fromStyles) ||
                  maze->hasStyles(x, y - 1, fromStyles) || maze->hasStyles(x, y + 1, fromStyles))) {
                continue;
            }
            for (Dir d : kDirs) {
                int nx = x;
                int ny = y;
                addDir(d, nx, ny);
                for (int which = 0; which < 2; ++which) {
                    // Each side touches two sub-squares, quadrants d and d + 1. The mask wraps the
                    // last direction round, so 3 yields quadrants 3 and 0.
                    const auto k = static_cast<Quadrant>((d + which) & 3);
                    int sx = 0;
                    int sy = 0;
                    getX2Y2(x, y, k, sx, sy);
                    if (maze->getTraversedSq(sx, sy) != 0) {
                        continue;
                    }
                    if (!maze->isValidPos(nx, ny) || !maze->hasStyles(nx, ny, toStyles)) {
                        continue;
                    }
                    // The diagonal step outward from the cell's south-west
                    // sub-square, as worlds have always been made.
                    const V3i out(k);
                    const int dx = 2 * x + out.x;
                    const int dy = 2 * y + out.y;
                    // A diagonal position outside the maze does not reject the edge; only a water
                    // style found there does.
                    if (maze->isValidPosSq(dx, dy) && maze->hasStylesSq(dx, dy, notStyle)) {
                        continue;
                    }
                    int tx = sx;
                    int ty = sy;
                    addDir(d, tx, ty);
                    // The reference point is doubled to match sub-square units. With the reference
                    // cell 5,5 and target square 14,10 this is atan2(0, 4), an angle of 0.
                    const float angle = std::atan2(static_cast<float>(ty - 2 * refY), static_cast<float>(tx - 2 * refX));
                    candidates.push_back({x, y, sx, sy, k, d, angle});
                }
            }
        }
    }
}

// A target square reached from two candidates lies in an inner corner. All edges leading to it are
// dropped, not just the surplus one, and the counts are taken beforehand so removals cannot change
// them.
void Edges::removeCorners()
{
    std::multiset<Cell> targets;
    for (const Edge& edge : candidates) {
        targets.insert(targetSquare(edge));
    }
    removeWhere(candidates, [&](const Edge& edge) { return targets.count(targetSquare(edge)) > 1; });
}

// The cell beyond the edge needs at least one neighbour with its own dominant style; otherwise the
// gate would lead into a lone cell.
void Edges::removeSingles()
{
    removeWhere(candidates, [&](const Edge& edge) {
        const Cell cell = targetCell(edge);
        const std::vector<StyleType> style = {maze->getDominantStyle(cell.first, cell.second)};
        for (Dir d : kDirs) {
            Cell neighbour = cell;
            addDir(d, neighbour.first, neighbour.second);
            if (maze->hasStyles(neighbour.first, neighbour.second, style)) {
                return false;
            }
        }
        return true;
    });
}

void Edges::removeTraversed()
{
    removeWhere(candidates, [&](const Edge& edge) {
        const Cell square = targetSquare(edge);
        // Halving turns the sub-square into its cell, so square 7 belongs to cell 3. findEdges
        // checked the near side for traversal, and this checks the far side.
        return maze->isTraversed(square.first >> 1, square.second >> 1);
    });
}

// This sees only gates already in the maze. The picks of the current run are kept apart in
// chooseGates2.
void Edges::removeNearby()
{
    removeWhere(candidates, [&](const Edge& edge) {
        return maze->hasNearbyFlag(edge.x, edge.y, 1, true, kFlagGate);
    });
}

bool Edges::chooseGates2(int minimum, const char* label)
{
    const int wanted = static_cast<int>(gateNumbers.size());
    const float minAngle = candidates.empty() ? -gx::kPi : candidates.front().angle;
    const float maxAngle = candidates.empty() ? gx::kPi : candidates.back().angle;
    std::vector<Edge> left = candidates;
    // From four gates on, one gate is kept back for the widest gap.
    const int evenPicks = wanted >= 4 ? wanted - 1 : wanted;
    int chosen = 0;
    while (chosen < evenPicks && !left.empty()) {
        ++chosen;
        // Targets divide the angle range evenly and leave out both ends. Three picks between -1
        // and 3 aim at 0, 1 and 2, and each takes the closest remaining edge.
        const float target = (static_cast<float>(chosen) / static_cast<float>(evenPicks + 1)) * (maxAngle - minAngle) + minAngle;
        size_t best = 0;
        float bestDistance = 4.0f * gx::kPi;
        for (size_t i = 0; i < left.size(); ++i) {
            const float distance = std::fabs(left[i].angle - target);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        // A copy is needed, since the removal below shifts the elements of left while still
        // comparing against this edge.
        const Edge picked = left[best];
        gates.push_back(picked);
        const Cell pickedTarget = targetCell(picked);
        const int section = maze->getSection(pickedTarget.first, pickedTarget.second);
        // This also removes the picked edge itself, so it cannot be chosen twice. Close neighbours
        // survive if they lead into a different section.
        removeWhere(left, [&](const Edge& edge) {
            const Cell cell = targetCell(edge);
            return maze->getSection(cell.first, cell.second) == section &&
                   manhattanDist(edge.x, edge.y, picked.x, picked.y) <= 1;
        });
    }
    if (wanted >= 4 && !gates.empty() && !left.empty()) {
        // Takes the leftover edge with the largest mean angle difference to the picks. With gates
        // at 0, 1 and 2, an edge at 3 has a mean of 2 and beats one at 1.5 with about 0.83.
        const Edge* widest = nullptr;
        float widestMean = 0.0f;
        for (const Edge& edge : left) {
            float sum = 0.0f;
            for (const Edge& gate : gates) {
                sum += std::fabs(gate.angle - edge.angle);
            }
            const float mean = sum / static_cast<float>(gates.size());
            if (mean > widestMean) {
                widestMean = mean;
                widest = &edge;
            }
        }
        if (widest != nullptr) {
            gates.push_back(*widest);
            ++chosen;
        }
    }
    // Fewer gates than wanted is still a success as long as minimum is met; the message names the
    // wanted number.
    if (chosen < minimum) {
        World::setError(Kit::format("Unable to place %d gates %s", wanted, label));
        return false;
    }
    return true;
}

void Edges::placeGates()
{
    // Gates and numbers are paired by position, so the order of picking decides which gate gets
    // which number, and a surplus on either side is ignored.
    const size_t count = std::min(gates.size(), gateNumbers.size());
    for (size_t k = 0; k < count; ++k) {
        const Edge& gate = gates[k];
        // A side that already has a gate is passed over, and its number is not handed to another
        // edge.
        if (!maze->hasGate(gate.x, gate.y, gate.dir)) {
            gateSetter(gate.x, gate.y, gate.dir, gateNumbers[k]);
            int bx = 0;
            int by = 0;
            addDir(gate.x, gate.y, gate.dir, bx, by);
            // The first use of a target style creates an empty list here. Each source style is
            // then recorded in it once.
            std::vector<StyleType>& used = stylesUsed[maze->getDominantStyle(bx, by)];
            for (StyleType style : fromStyles) {
                if (std::find(used.begin(), used.end(), style) == used.end()) {
                    used.push_back(style);
                }
            }
        }
    }
}
