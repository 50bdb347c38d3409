// Secrets: breaking secret walls open and the sides of the area they lie on.
#include "systems/SecretSystem.h"

#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "entity/System.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "components/CollisionComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"

namespace {

// Breaks secret walls and redraws what stands next to them. openSecretWall looks for a closed wall
// in reach, marks the doors of both areas open and turns the tiles to debris; only then do
// deleteSecretEntities and convertNearbyEntities work on the sprites, because the re-framing looks
// for debris tiles. A broken wall keeps its box and secret until a scheduled callback takes them
// away, so code running in between still meets the entity, and the door's type is what tells that
// it is open.
constexpr ColorType kColorRock = 2;
constexpr float kDebrisSaturation = 0.123f;
// Debris lies under everything else.
constexpr float kDebrisZOrder = -997.0f;

// The door types deleteSecretEntities may break; a secret with another door type on the same side
// is left standing.
bool isBreakable(DoorType door)
{
    return door == kDoorBombable || door == kDoorKilobombable || door == kDoorSpirit;
}

// The side of the area whose secret passage the entity's tile belongs to.
CompassDir sideOf(const Area& area, const V3f& pos)
{
    int tx = 0;
    int ty = 0;
    Area::getTilePos(pos, tx, ty);
    return area.getSecretDir(tx, ty, -1, -1);
}

// The entity goes from secret wall to plain debris: no box, no secret, and
// the wall tops standing on it are hidden. Checked against the entity that
// was broken, since eids are reused at once.
void becomeDebrisBeforeNextStep(uint32_t eid)
{
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, stamp] {
            if (Entity::getStamp(eid) != stamp) {
                return;
            }
            Entity::removeComponent(CollisionComponent::cid, eid);
            // Until this runs the broken wall is still listed under SecretComponent;
            // openSecretWall passes over it because its door is already kDoorSecretOpen.
            Entity::removeComponent(SecretComponent::cid, eid);
            std::vector<uint32_t> tops;
            NameComponent::findAll(tops, "WallTop", eid, 0);
            for (const uint32_t top : tops) {
                const RenderComponent& render = Entity::get<RenderComponent>(top);
                if (render.full()) {
                    render.sprite->setVisible(false);
                }
            }
        },
        0.0f);
}

bool isTile(const Area& area, int x, int y, TileType t)
{
    return Blocks::get(area.pos, x, y) == t;
}

}  // namespace

// Sorts secrets by their direction from the area's middle, where deleteSecretEntities asks the
// area for the side of the tile, so the two need not pick the same entities.
V3f SecretSystem::getCenterpoint(CompassDir dir, DoorType)
{
    const Area& area = Area::area();
    const float cx = 0.5f * area.size.x;
    const float cy = 0.5f * area.size.y;
    constexpr unsigned kStraight = 85;
    V3f sum;
    int n = 0;
    for (const uint32_t eid : Entity::getAll(SecretComponent::cid)) {
        V3f p;
        PositionComponent::get(eid, p);
        if (compassDirectionFromVector(p.x - cx, p.y - cy, kStraight) == dir) {
            sum += p;
            ++n;
        }
    }
    // Two walls at x 96 and x 112 sum to 208 and give a mean x of 104. The test on n keeps a side
    // without secrets from dividing by zero.
    return n > 0 ? sum / static_cast<float>(n) : V3f();
}

bool SecretSystem::deleteSecretEntities(CompassDir dir)
{
    Area& area = Area::area();
    bool counted = false;
    // Held in a list of its own, since deleteEntity below takes entities away while the loop is
    // still walking.
    const std::vector<uint32_t> secrets = Entity::getAll(SecretComponent::cid);
    for (const uint32_t eid : secrets) {
        System::Ent ent(eid);
        const SecretComponent& secret = ent.secret();
        if (secret.empty() || !isBreakable(secret.door) || ent.position->empty() ||
            sideOf(area, ent.position->pos) != dir) {
            continue;
        }
        // Set before the two ways part, so a wall deleted at once counts as much as one that
        // crumbles.
        counted = true;
        if (ent.collision->empty()) {
            area.deleteEntity(eid);
            continue;
        }
        int tx = 0;
        int ty = 0;
        Area::getTilePos(ent.position->pos, tx, ty);
        // The first argument is 0 on level 0 and 1 on every other level, below or above; the
        // second comes from the area and the tile.
        gx::Animation* debris = SecretComponent::getDebrisAnim(area.pos.z != 0 ? 1 : 0, Blocks::getRand1(area.pos, tx, ty));
        if (debris != nullptr && ent.render->full()) {
            Sprite* sprite = ent.render->sprite;
            // A fade started by revealSecrets may still be running; it would go on changing the
            // opacity after the next line has set it to 255.
            sprite->stopAllActions();
            sprite->setOpacity(255);
            sprite->setBlendFunc(kDefaultBlendFunc);
            sprite->runAction(gx::Animate::create(debris));
            sprite->setColor(ColorHSV::saturate(area.getColor(kColorRock, gx::Color3B::WHITE), kDebrisSaturation));
            sprite->removeAllChildren();
            sprite->setGlobalZOrder(kDebrisZOrder);
        } else {
            // With no animation or no sprite there is nothing to crumble, so the drawing goes now,
            // while box and secret still wait for the callback.
            Entity::removeComponent(RenderComponent::cid, eid);
        }
        becomeDebrisBeforeNextStep(eid);
    }
    return counted;
}

// Ignores the direction and looks at every drawn entity on a wall tile of the current area. The
// tile map decides, so the debris tiles must be set before the call.
void SecretSystem::convertNearbyEntities(CompassDir)
{
    const std::string base = World::getEntityData("wall").query("images.base").getStr();
    if (base.empty()) {
        return;
    }
    const Area& area = Area::area();
    const int halfW = area.width / 2;
    const int halfH = area.height / 2;
    const std::vector<uint32_t> drawn = Entity::getAll(RenderComponent::cid);
    for (const uint32_t eid : drawn) {
        System::Ent ent(eid);
        if (ent.render->empty()) {
            continue;
        }
        V3f p;
        PositionComponent::get(eid, p);
        int tx = 0;
        int ty = 0;
        Area::getTilePos(p, tx, ty);
        if (!isTile(area, tx, ty, kTileWall)) {
            continue;
        }
        const auto wall = [&](int x, int y) { return isTile(area, x, y, kTileWall); };
        const auto debris = [&](int x, int y) { return isTile(area, x, y, kTileDebris); };
        const bool lowerHalf = 0 <= ty && ty < halfH;
        // Stays -1 when the frame is to be kept and only the height changes.
        int n = -1;
        float scaleY = 1.0f;
        // The first match wins, so debris at ty - 1 outranks the other sides. The second tile
        // looked at lies towards the middle column: in an area 16 wide, a wall at tx 3 takes frame
        // 1 if tx 4 is wall, else 9, and a wall at tx 12 takes 1 if tx 11 is wall, else 3.
        if (debris(tx, ty - 1)) {
            n = tx < halfW ? (wall(tx + 1, ty) ? 1 : 9) : (wall(tx - 1, ty) ? 1 : 3);
        } else if (debris(tx, ty + 1)) {
            n = tx < halfW ? (wall(tx + 1, ty) ? 6 : 7) : (wall(tx - 1, ty) ? 6 : 5);
            scaleY = 0.6f;
        } else if (debris(tx, ty + 2)) {
            // Debris two tiles up squashes the sprite but leaves its frame alone.
            scaleY = 0.6f;
        } else if (debris(tx - 1, ty)) {
            // Here the second tile lies towards the middle row: in an area 10 high, ty 2 looks at
            // ty 3 and ty 7 looks at ty 6.
            n = lowerHalf ? (wall(tx, ty + 1) ? 4 : 5) : (wall(tx, ty - 1) ? 4 : 3);
            ent.render->zOffset += 1.0f;
        } else if (debris(tx + 1, ty)) {
            n = lowerHalf ? (wall(tx, ty + 1) ? 8 : 7) : (wall(tx, ty - 1) ? 8 : 9);
            ent.render->zOffset += 1.0f;
        } else {
            continue;
        }
        if (n >= 0) {
            // A fresh copy for each sprite, because the two format calls fill in the string they
            // are given.
            std::string frame = base;
            World::formatStyle(frame, area.pos.z);
            World::formatFrame(frame, n);
            // A style without this frame keeps the sprite's present one.
            if (Kit::hasSpriteframe(frame)) {
                Kit::setSpriteFrame(ent.render->sprite, frame);
            }
        }
        if (scaleY != 1.0f) {
            // Squashed within the game pixel every entity sprite is drawn at.
            ent.render->sprite->setScaleY(scaleY * static_cast<float>(Kit::pixel()));
        }
    }
}

bool SecretSystem::openSecretWall(const V3f& pos, int radius, DoorType type)
{
    Area& area = Area::area();
    // Compared squared, which spares a root. Radius 40 gives 1600: an offset of (24, 32) sums to
    // exactly 1600 and is out, (24, 31) sums to 1537 and is in.
    const float reach = static_cast<float>(radius) * static_cast<float>(radius);
    int pass = 0;
    // Each pass opens one side and then searches afresh, since the pass before may have deleted
    // entities. The count of finished passes is also the result.
    for (; pass < 4; ++pass) {
        uint32_t found = 0;
        CompassDir side = kCompassNone;
        for (const uint32_t eid : Entity::getAll(SecretComponent::cid)) {
            const SecretComponent& secret = Entity::get<SecretComponent>(eid);
            const PositionComponent& position = Entity::get<PositionComponent>(eid);
            if (secret.empty() || secret.door != type || position.empty()) {
                continue;
            }
            const float dx = position.pos.x - pos.x;
            const float dy = position.pos.y - pos.y;
            if (dx * dx + dy * dy >= reach) {
                continue;
            }
            const CompassDir s = sideOf(area, position.pos);
            const DungeonDoor& door = area.getDoor(s);
            // The open type set further down stops the next pass from finding the same side again.
            if (!Area::area(door.pos).validate() || door.type == kDoorSecretOpen) {
                continue;
            }
            found = eid;
            side = s;
            break;
        }
        if (found == 0) {
            break;
        }
        DungeonDoor& door = area.getDoor(side);
        door.type = kDoorSecretOpen;
        Area& behind = Area::area(door.pos);
        DungeonDoor& twin = behind.getDoor(oppositeCompassDirection(side));
        // The way back is marked only if the twin door itself leads to a valid area.
        if (Area::area(twin.pos).validate()) {
            twin.type = kDoorSecretOpen;
        }
        area.secretsToDebris();
        behind.secretsToDebris();
        Anims::vozTalk("secret", 4, 0.618f, true);
        Profile::get("Bomb")->playSound("release", false, found, false);
        // Breaks the whole side, including walls out of reach or of another breakable door type.
        // It comes after the sound, which is given an eid that may be deleted here.
        deleteSecretEntities(side);
        convertNearbyEntities(side);
        Anims::secretWall(side, pass == 0 && type == kDoorSpirit);
    }
    return pass > 0;
}
