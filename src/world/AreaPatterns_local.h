#pragma once
// The small drawing tools the area pattern files share: tile writes, boxes and
// random draws at a tile of the area being patterned, and lists of offsets.
// Only AreaPatterns_*.cpp include this.

#include <utility>
#include <vector>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"

namespace patterntools {

using Offsets = std::vector<std::pair<int, int>>;

inline int r1(const Area& a, int x, int y) { return Blocks::getRand1(a.pos, x, y); }
inline int r2(const Area& a, int x, int y) { return Blocks::getRand2(a.pos, x, y); }
inline int r3(const Area& a, int x, int y) { return Blocks::getRand3(a.pos, x, y); }

inline void set(const Area& a, int x, int y, TileType t) { Blocks::set(a.pos, x, y, t); }
inline void set(const Area& a, const V3i& at, TileType t) { Blocks::set(a.pos, at.x, at.y, t); }

inline void fill(const Area& a, int x1, int x2, int y1, int y2, TileType t) { Blocks::rect(a.pos, x1, x2, y1, y2, t); }

// Tiles of kind `from` inside the box become `to`.
inline void replace(const Area& a, int x1, int x2, int y1, int y2, TileType from, TileType to)
{
    Blocks::rect(a.pos, x1, x2, y1, y2, from, to);
}

// Whether (x, y) lies on an exit path to (tx, ty).
inline bool onPath(const Area& a, int x, int y, int tx, int ty) { return a.isExitPathTo(x, y, tx, ty); }

}  // namespace patterntools
