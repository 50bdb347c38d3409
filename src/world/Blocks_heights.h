#pragma once
// What the height pass asks of the tile store, for a whole area at once or
// with its tile sets made once per area (Blocks.cpp): the pass casts from
// every boundary tile in eight directions and rings every mountain tile, a few
// hundred thousand times a world, so these walk the level's grid directly.

#include "world/Blocks.h"

struct V3i;

namespace blockheights {

// From every edge tile of the set (a tile of the set beside one that is not,
// see Blocks::isEdge) in the area's tiles and a rim of two around them, taken
// row by row from the south-west: the tile's level becomes -1; then, for each
// compass step k in order, a cast inwards (level -2, falling one a tile, at
// most reach / 2 long) along the even steps when the tile behind is not in the
// set (never northwards on the overworld), and a cast outwards (level 1,
// rising one a tile, at most reach long) when the tile ahead is not in the
// set. Exactly Blocks::setZ and Blocks::depthCast called in that order.
void fromEdges(const V3i& area, int w, int h, const Blocks::TileSet& set, int reach, bool overworld);

// Blocks::getDepth with the set made once.
int depth(const V3i& area, int x, int y, const Blocks::TileSet& set, int maxDepth, unsigned flags);

// depth(area, x, y, set, maxDepth, 3) for every tile of a w by h area at
// once, row after row into out (w * h values): each ring tests the rows
// d above and below and the columns d either side as bit masks of whole
// rows. False, with out untouched, for an area wider than 64 - 2 maxDepth
// tiles, a maxDepth outside 0..8 or a level without cells; then ask depth.
bool depths(const V3i& area, int w, int h, const Blocks::TileSet& set, int maxDepth, unsigned char* out);

}  // namespace blockheights
