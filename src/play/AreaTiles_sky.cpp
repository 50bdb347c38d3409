// The holes of an area: sky tiles with their edge frames, invisible sky
// blockers, secret ground over a hole, and the sky bridges that rise or fall.
#include <cstdio>
#include <string>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "world/Blocks.h"

namespace {


// What falls through: a tile-sized box of the sky category.
void addSkyBlocker(uint32_t eid)
{
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kSky, 0, Area::blockSize, 0, 0));
}

// The frame of the styled name, else of the plain one (the name without its
// leading style letter). The names are short enough to need no allocation.
gx::SpriteFrame* skyFrame(const char* styled)
{
    gx::SpriteFrame* frame = Kit::getSpriteFrame(std::string(styled));
    return frame != nullptr ? frame : Kit::getSpriteFrame(std::string(styled + 1));
}

// The edge frame of a sky tile from its sky neighbours and the depth of the
// run of sky north of it (the cliff face seen through the hole).
void chooseSkyFrame(Area& area, uint32_t eid, int x, int y)
{
    int j = 1;
    while (j < area.height && Blocks::get(area.pos, x, y + j) == kTileSky) {
        ++j;
    }
    const int f = area.getFrame(x, y, kTileSky);
    char name[32];
    if (f == 9 && j > 2) {
        std::snprintf(name, sizeof name, "%cSky0%d.png", area.styleChar, clampi(j - 2, 0, 5));
    } else if (f > 8) {
        std::snprintf(name, sizeof name, "%cSkyB%c.png", area.styleChar, static_cast<char>('0' + f - 9));
    } else {
        int depth = clampi(j - 2, 0, 5);
        if (f == 3 || f == 4 || f == 5) {
            depth = 0;
        } else if (f == 2 || f == 6 || f == 8) {
            depth = clampi(j - 2, 0, 4);
        }
        std::snprintf(name, sizeof name, "%cSky%d%d.png", area.styleChar, f, depth);
    }
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
    System::Ent ent(eid);
    render.setFrame(ent, skyFrame(name));
    if ((area.styleChar == '0' || area.styleChar == 'C') && render.sprite != nullptr) {
        // The hole takes the darker ground of its own area and of the one two
        // rows south, so a hole on an area's edge matches both sides.
        const Area* here = area.getArea(x, y);
        const Area* below = area.getArea(x, y - 2);
        const gx::Color3B a = here != nullptr ? here->getColor(kTileColorDirt, gx::Color3B::WHITE) : gx::Color3B::WHITE;
        const gx::Color3B b = below != nullptr ? below->getColor(kTileColorDirt, gx::Color3B::WHITE) : gx::Color3B::WHITE;
        render.sprite->setColor(ColorHSV::getBrightness(b) < ColorHSV::getBrightness(a) ? b : a);
    }
    render.flags |= RenderComponent::kShadowMask;
    RenderComponent::setZOrder(eid, kZOrderLow, 4.0f);
}

// The sky tile's entity, 0 when none could be made.
uint32_t buildSkyTile(Area& area, int x, int y)
{
    uint32_t eid = 0;
    if (area.groundStyle == kGroundTiles1 && area.isSecretPath(x, y)) {
        eid = area.createGroundTile(x, y, false, true);
        if (eid != 0) {
            addSkyBlocker(eid);
            makeSecretPath(area, eid, x, y, false);
        }
    } else {
        eid = Entity::create();
        if (eid != 0) {
            Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(tilePoint(x, y)));
            Entity::addComponent(RenderComponent::cid, eid,
                                 new RenderComponent("Empty.png", 1.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
            addSkyBlocker(eid);
            area.entities.push_back(eid);
        }
    }
    if (eid == 0) {
        return 0;
    }
    if (area.groundStyle == kGroundDirt1 || area.groundStyle == kGroundImage1 || area.groundStyle == kGroundImage2) {
        chooseSkyFrame(area, eid, x, y);
    }
    createDeepFog(area, eid, x, y);
    return eid;
}

}  // namespace

void Area::createSkyTile(int x, int y)
{
    buildSkyTile(*this, x, y);
}

void Area::createSkyBridgeFallTile(int x, int y)
{
    // The sky tile's own entity: when none was made there is nothing to take
    // the collision from (the last owned entity would be a neighbour's).
    const uint32_t eid = buildSkyTile(*this, x, y);
    if (eid != 0) {
        Entity::removeComponent(CollisionComponent::cid, eid);
    }
}

void Area::createSkyBridgeRiseTile(int x, int y)
{
    const uint32_t eid = autoEntity("SkyBridge", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    if (!isValidPos(x, y) && Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
        Entity::getWritable<CollisionComponent>(eid).flags &= ~static_cast<uint64_t>(CollisionComponent::kActivateComplete);
    }
    const int hp = System::Ent::getHealth(eid).hp;
    const RenderComponent& render = System::Ent::getRender(eid);
    if (hp <= 0) {
        Entity::removeComponent(CollisionComponent::cid, eid);  // risen already
    } else if (render.sprite != nullptr) {
        render.sprite->setVisible(false);
    }
    if (count(kTileButtonUpward) > 0 && Entity::getComponent(RenderComponent::cid, eid) != nullptr) {
        Entity::getWritable<RenderComponent>(eid).skin = "-B";
        if (hp <= 0) {
            Anims::death(eid, false);
        }
    }
}

void createSkyEmptyTile(Area& area, int x, int y)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(tilePoint(x, y)));
    addSkyBlocker(eid);
    area.entities.push_back(eid);
}

void createSkySecretTile(Area& area, int x, int y)
{
    const uint32_t eid = area.createGroundTile(x, y, false, true);
    if (eid == 0) {
        return;
    }
    addSkyBlocker(eid);
    makeSecretPath(area, eid, x, y, false);
}
