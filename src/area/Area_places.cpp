// Named spots of the finished layout that creature behaviour looks for by
// name, and the area's harmless characters.
#include "area/Area.h"

#include <string>

#include "base/KitTypes.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "base/ValTree.h"
#include "entity/Entity.h"
#include "look/Profile.h"
#include "world/Blocks.h"

namespace {

// An invisible entity of a name and a position only.
uint32_t createPlace(Area& area, const std::string& name, int x, int y)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    Entity::addComponent(PositionComponent::cid, eid,
                         new PositionComponent((static_cast<float>(x) + 0.5f) * Area::blockSize.x,
                                               static_cast<float>(y) * Area::blockSize.y, 0));
    area.entities.push_back(eid);
    return eid;
}

}  // namespace

void Area::createNamedPlaces()
{
    // Rows from the south, each west to east: open water and the edges of
    // the sky, where swimmers and fliers go.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const TileType t = Blocks::get(pos, x, y);
            if (t == kTileWater && areSurroundingTiles(x, y, kTileWater)) {
                createPlace(*this, "OpenWater", x, y);
            } else if (t == kTileEmpty && areAnySurroundingTiles(x, y, kTileSky)) {
                createPlace(*this, "SkyEdge", x, y);
            }
        }
    }
}

void Area::createNPCs()
{
    createZeroNPC();
    // A butterfly over a light area's open middle, seeded by the area's own
    // tiles so every visit has the same one.
    if (isStyleLight(style) && outdoorness > 0 && Blocks::getRand1(pos, 2, 2) < 128) {
        int x = centerX + Blocks::getRand2(pos, 2, 2) % 5 - 2;
        int y = centerY + Blocks::getRand3(pos, 2, 2) % 5 - 2;
        clampWithinWalls(x, y, 0);
        if (Blocks::get(pos, x, y) == kTileEmpty && !Profile::get("Butterfly")->getAttributes().isNull()) {
            const uint32_t eid = createBeing("Butterfly", V3f((static_cast<float>(x) + 0.5f) * blockSize.x,
                                                              static_cast<float>(y) * blockSize.y, 0),
                                             true, 0, 0, Blocks::getRand1f(pos, 2, 3));
            if (eid != 0) {
                entities.push_back(eid);
                ++npcCount;
            }
        }
    }
}
