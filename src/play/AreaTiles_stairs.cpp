// Flights of stairs that span several tiles: each tile cuts its own part out
// of one large frame (centre stairs, side stairs, and the cliff face around
// the open path of an area's edge).
#include <algorithm>
#include <cmath>
#include <string>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "renderer/GXGeometry.h"
#include "world/Blocks.h"

namespace {

// How many tiles of kind t follow (x, y) in steps of (dx, dy), at most limit.
int runOf(const Area& area, int x, int y, int dx, int dy, TileType t, int limit)
{
    // The tile at (x, y) is not counted, since the first one looked at is already a step away.
    // From x = 5 with dx = -1, matches at 4 and 3 but not at 2 give 2.
    int n = 0;
    while (n < limit && Blocks::get(area.pos, x + dx * (n + 1), y + dy * (n + 1)) == t) {
        ++n;
    }
    return n;
}

}  // namespace

// Works out the tile's place in the flight from its neighbours of the same kind, then narrows the
// sprite's texture rect to that part of the frame. The neighbours must therefore already be in the
// block data when this runs.
void createStairsCTile(Area& area, int x, int y)
{
    const uint32_t eid = area.autoEntity("stairsC", tilePoint(x, y));
    Sprite* sprite = spriteOf(eid);
    if (sprite == nullptr) {
        return;
    }
    const TileType t = kTileStairsC;
    const bool up = Blocks::get(area.pos, x, y + 1) == t;
    const bool left = Blocks::get(area.pos, x - 1, y) == t;
    // A flight one column wide has no stairs to its left, so it is cut as a left edge and never as
    // a right one.
    const bool rightEdge = left && Blocks::get(area.pos, x + 1, y) != t;
    const int west = runOf(area, x, y, -1, 0, t, area.width - 1);
    const int south = runOf(area, x, y, 0, -1, t, area.height - 1);
    const float bw = Area::blockSize.x;
    const float bh = Area::blockSize.y;
    const gx::Rect rect = sprite->getTextureRect();
    const float columns = std::floor(rect.size.width / bw);
    const float rows = std::floor(rect.size.height / bh);
    gx::Rect cut;
    // Edge columns are cut 3 wider than a tile, inner ones exactly one tile. The left edge starts
    // at 1 and ends at bw + 4, which is just where the column with west = 1 begins. The right edge
    // ignores west and takes the frame's last whole column.
    cut.size.width = left && !rightEdge ? bw : bw + 3.0f;
    cut.size.height = bh;
    cut.origin.x = rightEdge ? rect.origin.x + bw * (columns - 1.0f) + 2.0f
                             : (left ? rect.origin.x + bw * static_cast<float>(west) + 4.0f : rect.origin.x + 1.0f);
    // The top tile takes the start of the frame, and so does a flight of a single row. The others
    // count up from the bottom: south = 0 starts at rows * bh - 10, and each tile further north
    // starts one bh earlier.
    cut.origin.y = up ? rect.origin.y + bh * (rows - static_cast<float>(south)) - 10.0f : rect.origin.y - 2.0f;
    sprite->setTextureRect(cut);
}

// Serves left and right flights from the same stairsL frame: a right flight is worked out mirrored
// and its sprite is flipped at the end.
void createStairsLRTile(Area& area, int x, int y)
{
    if (!Blocks::isValid(area.pos, x, y)) {
        return;
    }
    const TileType t = Blocks::get(area.pos, x, y);
    const bool noUp = Blocks::get(area.pos, x, y + 1) != t;
    // A single row is top and bottom at once; testing noUp first makes it a top.
    const bool noDown = !noUp && Blocks::get(area.pos, x, y - 1) != t;
    bool noLeft = x == 0 || Blocks::get(area.pos, x - 1, y) != t;
    bool noRight = x == area.width - 1 || Blocks::get(area.pos, x + 1, y) != t;
    if (noLeft && noRight) {
        // One column wide: the top of a left flight is its left column, the
        // rest its right; a right flight the other way round.
        const bool key = t == kTileStairsLeft ? noUp : noDown;
        noLeft = key;
        noRight = !key;
    }
    // From here on the two flags speak of the frame's columns, not the map's, because the flip
    // will exchange the sides.
    if (t == kTileStairsRight) {
        std::swap(noLeft, noRight);
    }
    const int west = runOf(area, x, y, -1, 0, t, area.width - 1);
    const int south = runOf(area, x, y, 0, -1, t, area.height - 1);
    // The full height of this column, counted up from its lowest tile, which lies south rows
    // below.
    const int run = 1 + runOf(area, x, y - south, 0, 1, t, area.height - 1);
    const uint32_t eid = area.autoEntity("stairsL", tilePoint(x, y));
    Sprite* sprite = spriteOf(eid);
    if (sprite == nullptr) {
        return;
    }
    const float bw = Area::blockSize.x;
    const float bh = Area::blockSize.y;
    const gx::Rect rect = sprite->getTextureRect();
    const int columns = static_cast<int>(std::floor(rect.size.width / bw));
    const int rows = static_cast<int>(std::floor(rect.size.height / bh));
    int column = west;
    int row = 0;
    // The frame steps down one row per column: tops sit in rows 0, 1 and 2, bottoms in rows - 3,
    // rows - 2 and rows - 1. Between them the row counts down from the top. In the right column
    // with run = 5, the tile below the top has south = 3 and takes row 5 + 1 - 3 = 3, right after
    // the top's row 2.
    if (noRight) {
        column = columns - 1;
        row = noUp ? 2 : (noDown ? rows - 1 : run + 1 - south);
    } else if (noLeft) {
        column = 0;
        row = noUp ? 0 : (noDown ? rows - 3 : run - 1 - south);
    } else {
        row = noUp ? 1 : (noDown ? rows - 2 : run - south);
    }
    sprite->setTextureRect(gx::Rect(rect.origin.x + static_cast<float>(column) * bw,
                                    rect.origin.y + static_cast<float>(row) * bh, bw, bh));
    if (t == kTileStairsRight) {
        flipSprite(eid, true);
    }
}

// Builds two cliff faces, left and right, that leave a gap as wide as the open path tiles in the
// area's outermost row. The north side also gets rubble at the foot of its cliff.
void Area::createCliffStairsTile(int x, int y)
{
    const bool southCase = y < centerY - 1;
    const int row = southCase ? 0 : height - 1;
    int n = 0;
    for (int tx = 0; tx < width; ++tx) {
        n += isOpenPath(tx, row) ? 1 : 0;
    }
    const V3f at = tilePoint(x, southCase ? y - 1 : y + 1);
    // The face on the south side takes its colour and darkness from the area below it, or from
    // this one when there is no such neighbour.
    const Area* colourArea = southCase ? getArea(kCompassS) : this;
    if (colourArea == nullptr) {
        colourArea = this;
    }
    const float gap = static_cast<float>(n) * blockSize.x * 0.5f;
    const gx::Color3B colour = colourArea->getColorMix(kTileColorRock, centerX, centerY);
    const float offset = southCase ? 4.9f : 5.1f;
    uint32_t first = 0;
    for (int j = 0; j < 2; ++j) {
        const uint32_t eid = Entity::create();
        if (eid == 0) {
            continue;
        }
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        Entity::addComponent(RenderComponent::cid, eid, new RenderComponent("CliffFace0.png", 0.0f, colour, gx::Vec2(0, 0), false));
        entities.push_back(eid);
        first = j == 0 ? eid : first;
        RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
        PositionComponent& position = Entity::getWritable<PositionComponent>(eid);
        if (render.sprite != nullptr) {
            const gx::Rect rect = render.sprite->getTextureRect();
            // Each half loses gap from its outer end and is then set against the area's edge, so
            // the opening appears in the middle. With a frame and area both 400 wide and gap = 20,
            // each piece is 180 wide and 40 stay open.
            gx::Rect cut = rect;
            cut.size.width = 0.5f * rect.size.width - gap;
            cut.origin.x = j == 0 ? rect.origin.x + gap : rect.origin.x + 0.5f * rect.size.width;
            // The south face reaches from three blocks below the area up to one block above at.y,
            // so its height follows from those two ends.
            if (southCase) {
                cut.size.height = 3.0f * blockSize.y + at.y + blockSize.y;
                position.pos.y = -3.0f * blockSize.y;
            } else {
                // Origin and height change by opposite amounts, so the far end of the cut stays
                // where it was in the frame.
                const float lift = at.y - 0.5f * Kit::getFramebufferSize().height;
                cut.origin.y += lift;
                cut.size.height -= lift;
            }
            render.sprite->setTextureRect(cut);
            position.pos.x = j == 0 ? cut.size.width * 0.5f : size.x - cut.size.width * 0.5f;
            // The entity was created at another place; lastPos is set along with pos so that the
            // two agree.
            position.lastPos = position.pos;
            if (isStyleDark(colourArea->style)) {
                const gx::Color3B dark = mix(render.sprite->getColor(), gx::Color3B::BLACK, 0.38);
                render.sprite->setColor(dark);
                render.baseColor = dark;
            }
        }
        render.flags |= RenderComponent::kShadowMask;
        RenderComponent::setZOrder(eid, kZOrderLow, offset);
    }
    if (southCase || first == 0) {
        return;
    }
    // Rubble hangs from the last entity made: the first face stands last
    // while it is added, then the order is as built.
    const auto firstAt = std::find(entities.begin(), entities.end(), first);
    std::iter_swap(firstAt, entities.end() - 1);
    for (int r = y; r <= y + 4; ++r) {
        if (r > y && r - 1 >= height) {
            break;
        }
        for (int k = 0; k < width; ++k) {
            // Columns of the open path get no rubble. With width = 15 and n = 3, columns 6 to 8
            // are left out.
            const bool outside = k < width / 2 - n / 2 || k > width / 2 + n / 2;
            // A static tile with an empty one directly south of it is the foot of the cliff.
            if (outside && Blocks::get(pos, k, r) == kTileStatic && Blocks::get(pos, k, r - 1) == kTileEmpty) {
                const gx::Vec2 p = getTilePos(k - x - 2, r - y - 2);
                createRubble(k, r - 1, first, gx::Vec2(p.x, p.y + 6.0f), false);
            }
        }
    }
    std::iter_swap(firstAt, entities.end() - 1);
}
