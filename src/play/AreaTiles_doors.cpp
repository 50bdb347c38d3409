// Doors of the outer wall with their lights, the boss door, and the
// entrances into dungeons, caves and underground levels.
//
// A door starts locked or open as its side's record and the hero's switches
// say; from then on the door system owns it.
#include <string>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "actions/GXAnimation.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"

namespace {

// Each creator here turns one tile into a door or entrance by building ready-made entities and
// then adjusting them to the state of the game. For a wall door, doorStart condenses the side's
// record and hero 0's gear into a DoorStart, which createDoorTile applies to both halves and to
// the light and glow of each. The boss door is built whole and stripped again where it should
// stand open. The entrance picks its template by level, and the flux written to its exit then
// decides on paths, draw order and glow.
constexpr FluxType kFluxElevatorUp = 8;
constexpr FluxType kFluxElevatorDown = 9;

// How a door tile's two halves start.
struct DoorStart {
    CompassDir side = kCompassNone;
    char letter = 'E';
    bool locked = false;
    gx::Color3B tint = gx::Color3B::WHITE;
    V3f at;
    float lightScale = 1.0f;
    // Names the animation whose first frame the resting door shows.
    const char* frameAnim = "lock";
};

// Works out once what both halves share, so that they cannot start in different states.
DoorStart doorStart(const Area& area, int x, int y)
{
    DoorStart s;
    const DungeonDoor& door = area.getDoor(area.getExitDir(x, y));
    s.side = door.dir;
    // Whatever is not north, south or west gets the letter E, a missing side included.
    s.letter = s.side == kCompassN ? 'N' : (s.side == kCompassS ? 'S' : (s.side == kCompassW ? 'W' : 'E'));
    // A backtrack door has no key, which is written as item 0.
    const ItemType key = door.type == kDoorBacktrack ? 0 : Constants::getItemTypeForDungeonKey(area.pos.z, door.condition);
    // Only a switch the hero already holds opens a locked door at this point. An ordinary key in
    // the inventory changes nothing here, and the door starts locked.
    s.locked = door.type == kDoorLocked && !(Constants::isSwitch(key) && firstHeroGear().count(key) > 0);
    // A door without a condition keeps the white tint; the others take their key's colour, at half
    // tone while locked.
    if (door.condition > 0) {
        s.tint = applyTone(DoorComponent::getColor(area, key, s.locked), s.locked ? 0.5f : 1.0f);
    }
    s.at = tilePoint(x, y);
    // North and south doors move up by 2. The others move 2 outwards, west to the left and the
    // rest to the right, and 1 down.
    if (s.side == kCompassS || s.side == kCompassN) {
        s.at.y += 2.0f;
    } else {
        s.at.x += s.side == kCompassW ? -2.0f : 2.0f;
        s.at.y -= 1.0f;
    }
    s.lightScale = s.side == kCompassN && (area.styleChar == '5' || area.styleChar == '9') ? 0.75f : 1.0f;
    // A resting door stands at the start of its next movement: a locked one shows the first frame
    // of unlocking, an open one the first frame of locking.
    s.frameAnim = s.locked ? "unlock" : "lock";
    return s;
}

// The wall depth behind half j and the offset its lights move by.
int lightOffset(const Area& area, CompassDir side, int j, float& dx, float& dy)
{
    const int cx = area.width / 2;
    const int cy = area.height / 2;
    // Stays at -1 for a door without a side, and a result below 0 makes createDoorTile hide the
    // lights.
    int v = -1;
    dx = 0;
    dy = 0;
    switch (side) {
    case kCompassS:
        // Half 0 measures the wall on the lower-coordinate side of the middle and half 1 on the
        // other, as the walls beside a door may differ in depth.
        v = area.getWallThicknessY(j == 0 ? cx - 2 : cx + 2, 0);
        // The light moves inwards by one block less than the wall's depth: a depth of 3 moves it
        // two blocks, a depth of 1 none. North and east use 1 - v, which gives the same distance
        // in the opposite direction.
        dy = v > 0 ? static_cast<float>(v - 1) * Area::blockSize.y : 0.0f;
        break;
    case kCompassW:
        v = area.getWallThicknessX(1, j == 0 ? cy - 3 : cy + 2);
        dx = v > 0 ? static_cast<float>(v - 1) * Area::blockSize.x : 0.0f;
        break;
    case kCompassN:
        v = area.getWallThicknessY(j == 0 ? cx - 2 : cx + 2, area.height - 3);
        dy = v > 0 ? static_cast<float>(1 - v) * Area::blockSize.y : 0.0f;
        break;
    case kCompassE:
        v = area.getWallThicknessX(area.width - 2, j == 0 ? cy - 3 : cy + 2);
        dx = v > 0 ? static_cast<float>(1 - v) * Area::blockSize.x : 0.0f;
        break;
    default:
        break;
    }
    return v;
}

// Shifts the last position along with the current one, so the correction does not show as
// movement.
void moveBy(uint32_t eid, float dx, float dy)
{
    if (Entity::getComponent(PositionComponent::cid, eid) == nullptr) {
        return;
    }
    PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
    p.pos.x += dx;
    p.pos.y += dy;
    p.lastPos.x += dx;
    p.lastPos.y += dy;
}

// The lights of the last doors before the end pulse orange.
void pulseOrange(Sprite* sprite)
{
    sprite->setColor(gx::Color3B(0xff, 0xa1, 0x0c));
    // Earlier actions are stopped first, as a fade still running would fight with the pulse over
    // the opacity.
    sprite->stopAllActions();
    sprite->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
        gx::EaseSineIn::create(gx::FadeTo::create(0.2f, 255)), gx::EaseSineIn::create(gx::FadeTo::create(0.2f, 127)))));
}

// The entity itself stays alive without its look, collision and door, so its id remains valid in
// the area's list and its children are not touched.
void stripDoor(uint32_t eid)
{
    Entity::removeComponent(RenderComponent::cid, eid);
    Entity::removeComponent(CollisionComponent::cid, eid);
    Entity::removeComponent(DoorComponent::cid, eid);
}

}  // namespace

void Area::createDoorTile(int x, int y)
{
    if (!isValidPos(x, y)) {
        return;
    }
    const DoorStart s = doorStart(*this, x, y);
    const GearComponent& gear = firstHeroGear();
    // Two of the first item or one of the second is enough, but only on levels -2 and 10.
    const bool finale = (pos.z == -2 || pos.z == 10) && (gear.count(kItemShipFall) >= 2 || gear.count(kItemEnding) >= 1);
    for (int j = 0; j < 2; ++j) {
        // The names come out as doorN0 and doorN1 for a north door. Both halves are placed at the
        // same point.
        const std::string name = std::string("door") + s.letter + static_cast<char>('0' + j);
        const uint32_t half = autoEntity(name, s.at);
        if (half == 0) {
            // A half that could not be made is passed over, and the other one is still set up.
            continue;
        }
        if (Entity::getComponent(DoorComponent::cid, half) != nullptr) {
            Entity::getWritable<DoorComponent>(half).locked = s.locked;
        }
        if (Entity::getComponent(RenderComponent::cid, half) != nullptr) {
            RenderComponent& render = Entity::getWritable<RenderComponent>(half);
            render.setAnimation("", -1);
            const ProfileComponent& profile = System::Ent::getProfile(half);
            gx::Animation* anim = profile.profile != nullptr ? profile.profile->getAnimation(s.frameAnim) : nullptr;
            gx::SpriteFrame* frame = Kit::getSpriteFrame(anim, 0);
            // Without a frame the half keeps the one it has; the tint below is applied in either
            // case.
            if (frame != nullptr) {
                System::Ent ent(half);
                render.setFrame(ent, frame);
            }
            if (render.sprite != nullptr) {
                render.sprite->setColor(s.tint);
            }
        }
        float dx = 0;
        float dy = 0;
        const int v = lightOffset(*this, s.side, j, dx, dy);
        // The shortened lights of a north door sit 3 units higher.
        if (s.side == kCompassN && s.lightScale < 1.0f) {
            dy += 3.0f;
        }
        const uint32_t light = NameComponent::find("DoorLight", half, 0);
        const uint32_t glow = NameComponent::find("DoorLightGlow", half, 0);
        for (uint32_t lamp : {light, glow}) {
            if (lamp == 0) {
                continue;
            }
            Sprite* sprite = spriteOf(lamp);
            if (sprite != nullptr) {
                sprite->setColor(s.tint);
                sprite->setScaleY(s.lightScale);
                // The glow starts fully transparent. On a locked door it is paused as well, so its
                // actions do not advance until it is resumed.
                if (lamp == glow) {
                    sprite->setOpacity(0);
                    if (s.locked) {
                        sprite->pause();
                    }
                }
            }
            moveBy(lamp, dx, dy);
        }
        // This pass comes after the tinting, because the orange of the finale has to replace the
        // door's own colour.
        for (uint32_t lamp : {light, glow}) {
            Sprite* sprite = lamp != 0 ? spriteOf(lamp) : nullptr;
            if (sprite == nullptr) {
                continue;
            }
            if (finale) {
                pulseOrange(sprite);
            }
            if (v < 0) {
                sprite->setVisible(false);
            }
        }
        // Tied to half 0 so that a door gets one scanner and not two. It stands 10 units to the
        // left of an east door and 10 to the right of others.
        if (j == 0 && pos.z == -2 && pattern == kPatternShipTeleport && s.locked) {
            const float scanner = s.side == kCompassE ? -10.0f : 10.0f;
            autoEntity("smithDoorScanner", V3f(s.at.x + scanner, s.at.y, 0));
        }
    }
}

void Area::createBossDoorTile(int x, int y)
{
    const bool tower = pos.z == 0 && area(exitDest).styleChar == 'T';
    const uint32_t door = autoEntity(tower ? "TbossDoor" : "bossDoor", tilePoint(x, y));
    if (door == 0) {
        return;
    }
    const Dungeon& dungeon = World::getDungeon(pos.z);
    // In these three cases the door stays just as it was created: a level without any width, a
    // dungeon with the boss switch flag, or a swordless area.
    if (dungeon.getWidth() < 1 || (dungeon.getFlags() & kDungeonBossSwitch) != 0 || (flags & kFlagSwordless) != 0) {
        return;
    }
    // Nothing guards it: open from the start, its lights and trim left.
    std::vector<uint32_t> children;
    // The children are gathered before anything is removed. Of these, only the ones with a door
    // component of their own are stripped.
    NameComponent::findAll(children, "", door, 0);
    stripDoor(door);
    for (uint32_t child : children) {
        if (!System::Ent::getDoor(child).empty()) {
            stripDoor(child);
        }
    }
}

void Area::createEntranceTile(int x, int y)
{
    const int level = Constants::getLevelZ(pos.z);
    std::string key;
    // An underground entrance counts as its dungeon's level, yet its
    // entrance is the way down into that dungeon, as an overworld one is:
    // the way's own style (the cave's) has no dungeon's way up.
    if (level >= 1 && level <= 10 && !Constants::isUndergroundEntrance(pos.z)) {
        // An area of style T asks for TentranceDungeon here; a flag number whose style is 5 asks
        // for 5entrance in the other branch.
        key = std::string(1, styleChar) + "entranceDungeon";
    } else {
        key = std::string(1, World::getStyleChar(getFlagNumber())) + "entrance";
    }
    const ValTree& tmpl = World::getEntityData(key);
    // Without a template the tile stays empty and only the log tells of it.
    if (tmpl.isNull()) {
        Kit::log("Area: no entity \"%s\" for the entrance on tile %d,%d of %d,%d,%d", key.c_str(), x, y, pos.x, pos.y,
                 pos.z);
        return;
    }
    const uint32_t eid = createEntity(tmpl, tilePoint(x, y), true);
    if (eid == 0) {
        return;
    }
    // Entered by hand on the owned list, unlike what autoEntity makes in the other creators.
    entities.push_back(eid);
    if (!System::Ent::getExit(eid).empty()) {
        // Overwrites the flux that came with the template, and the checks below read this new
        // value.
        Entity::getWritable<ExitComponent>(eid).flux = World::getElevatorFluxType(*this);
        if (System::Ent::getExit(eid).flux == kFluxElevatorUp) {
            std::vector<uint32_t> paths;
            NameComponent::findAll(paths, "EntrancePath", 0, 0);
            // With the paths destroyed, the tinting below may find no such part, which it allows
            // for by skipping it.
            for (uint32_t path : paths) {
                GameScene::destroyAnyEid(path);
            }
            RenderComponent::setZOrder(eid, kZOrderLow, 5.1f);
        }
    }
    const gx::Color3B c =
        applyTone(mix(getColorMix(kTileColorRock, x, y), getColorMix(kTileColorDirt, x, y), 0.25), 0.9f);
    for (const char* name : {"EntrancePath", "EntranceGround"}) {
        const uint32_t part = NameComponent::find(name, 0, 0);
        if (part != 0 && !System::Ent::getRender(part).empty() && spriteOf(part) != nullptr) {
            spriteOf(part)->setColor(c);
        }
    }
    const FluxType running = Flux::getType();
    const FluxType exitFlux = System::Ent::getExit(eid).flux;
    // The glow belongs to an elevator exit, but is left out when the transition now running is
    // itself an elevator ride.
    if (running != kFluxElevatorUp && running != kFluxElevatorDown &&
        (exitFlux == kFluxElevatorUp || exitFlux == kFluxElevatorDown)) {
        autoEntity("ElevatorGlow", x, y);
    }
}
