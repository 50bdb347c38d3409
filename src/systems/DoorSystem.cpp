// Doors: placement, their step, opening and closing for the player, keys and
// switches, and room locks.
#include "systems/DoorSystem.h"

#include <cmath>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "entity/System.h"
#include "world/World.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/CollisionSystem.h"
#include "systems/StorySystem.h"

namespace {

// Area colour that getColor uses for doors whose item is not a key.
constexpr ColorType kColorRock = 2;
// What a closing door waits for to leave its doorway.
constexpr uint64_t kDoorwayMask = CollisionComponent::kNeutral | CollisionComponent::kFriend | CollisionComponent::kFoe;
// Seconds the temporary blocker made by lockDoors stays in a doorway.
constexpr float kBlockerLife = 0.3f;

// Level number for looking up keys and switches, taken from the area's z through keyLevel.
int levelOf(const Area& area)
{
    return DoorSystem::keyLevel(area.pos.z);
}

// Squared distance in x and y; z plays no part. Callers compare it with squared limits, which
// saves the root: a limit of 50 is tested as 2500.
float distance2(const V3f& a, const V3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The doors in attachment order, copied: opening and locking may create and
// delete entities.
const std::vector<uint32_t>& doorEids()
{
    // Kept between calls so its memory is reused; each call refills it from the current door list.
    static std::vector<uint32_t> eids;
    const std::vector<uint32_t>& all = Entity::getAll(DoorComponent::cid);
    eids.assign(all.begin(), all.end());
    return eids;
}

void playSound(System::Ent& e, const std::string& key)
{
    e.profile->profile->playSound(key, false, e.eid, false);
}

// Shows the lock state the door has now, so callers must set door.locked first. A door without a
// sprite component, or whose skin lacks the animation, gets no tint and no sound either.
void animateLock(const Area& area, System::Ent& e, DoorComponent& door)
{
    const std::string name = door.locked ? "lock" : "unlock";
    RenderComponent& render = *e.render;
    if (render.empty() || !e.profile->profile->hasAnimation(name + render.skin)) {
        return;
    }
    // A door unlocked while it still stands open shows its open look; playing "unlock" would show
    // a shut door being released.
    if (!door.locked && door.open && e.profile->profile->hasAnimation("open" + render.skin)) {
        render.setAnimation("open", 0, "", 0);
    } else {
        render.setAnimation(name, 0, "", 0);
    }
    // The tint also goes into baseColor, which is set even when there is no sprite yet.
    render.baseColor = DoorComponent::getColor(area, door.item, door.locked);
    if (render.sprite != nullptr) {
        render.sprite->setColor(render.baseColor);
    }
    playSound(e, Game::isPermadeath() ? name + "Permadeath" : name);
}

// Starts the slide back, unless the door is flagged to stay open or something stands in the
// doorway. The test box lies at basePos, the shut position, because the door itself has slid
// aside. A refusal changes nothing, so openDoors simply asks again on its next call.
void closeDoor(System::Ent& e, DoorComponent& door)
{
    if (!door.open || (door.flags & DoorComponent::kStayOpen) != 0 ||
        CollisionSystem::getCollision(e.eid, kDoorwayMask, door.basePos, e.collision->size) != 0) {
        return;
    }
    // Only the timer starts here. door.open stays true until tick has finished the slide, and tick
    // reads it to know the direction.
    door.timer = door.duration;
    playSound(e, "close");
    // A locked door keeps the look that animateLock gave it.
    if (!door.locked && e.render->full() && e.profile->profile->hasAnimation("close" + e.render->skin)) {
        e.render->setAnimation("close", 0, "", 0);
    }
}

// Counterpart of closeDoor: door.open is still false here, so tick slides the door from basePos
// out along its movement and turns the flag when the timer runs out.
void startOpening(System::Ent& e, DoorComponent& door)
{
    door.timer = door.duration;
    playSound(e, "open");
    if (e.render->full() && e.profile->profile->hasAnimation("open" + e.render->skin)) {
        e.render->setAnimation("open", 0, "", 0);
    }
}


// Tries to open one door; d2 is the squared distance of the opener. False means the door is
// already open or out of reach, and openDoors then considers closing it. True means the opener is
// at a shut door, even if that door stays shut for lack of a key or because an animation still
// plays.
bool openDoor(uint32_t openerEid, System::Ent& e, float d2)
{
    DoorComponent& door = e.door();
    if (door.open || d2 >= door.openDistance * door.openDistance) {
        return false;
    }
    Area& area = Area::area();
    if (door.locked) {
        System::Ent opener(openerEid);
        // In an area flagged as locked, a key is of no use until isComplete reports true, so it is
        // not spent during the challenge.
        const bool keyUsable = Constants::isKey(door.item) &&
                               ((area.flags & kFlagLocked) == 0 || CollisionSystem::isComplete());
        const ItemType key = keyUsable && opener.gear->full() ? DoorSystem::findKey(*opener.gear, levelOf(area)) : 0;
        if (key == 0) {
            // Message, flash and sound come once per approach. The flag is cleared when the opener
            // gets beyond closeDistance, or by closeDoorManually.
            if (!door.lockReported) {
                if (Constants::isKey(door.item)) {
                    StorySystem::setStatus("doorLocked", true);
                } else if (Constants::isSwitch(door.item)) {
                    StorySystem::setStatus("bossDoorLocked", true);
                }
                Anims::flash(e.render->sprite, 1.28f, 2.0f, 0.1318f, 4);
                playSound(e, "locked");
                door.lockReported = true;
            }
            return true;
        }
        // The key is spent, and the key display and map refreshed, only when setDoorType returns
        // true; the doors below are unlocked either way.
        if (area.setDoorType(door.dir, kDoorUnlocked)) {
            opener.gear->counts[key] = 1;  // spent
            StorySystem::setStatus("doorUnlocked", true);
            GameScene::setKeys(opener.gear->countKeys(World::getPos().z));
            // The map shows the door open from now on.
            GameScene::drawMap(World::getPos());
        }
        // Both halves of a double door open with the one key.
        for (uint32_t eid : doorEids()) {
            System::Ent half(eid);
            DoorComponent& other = half.door();
            if (other.full() && other.locked && other.dir == door.dir) {
                // The approached door is in this list too, so its own lock is cleared here and not
                // separately. The flag must change before animateLock, which reads it.
                other.locked = false;
                animateLock(area, half, other);
            }
        }
    }
    // After an unlock the door normally opens on a later call, once "unlock" has given way to an
    // idle animation. By then door.locked is false, so no second key is spent.
    if (e.render->full() && !e.render->animName.empty() && e.render->animName.find("idle") == std::string::npos) {
        // A lock or unlock animation still plays: the next step tries again.
        return true;
    }
    startOpening(e, door);
    if (Constants::isSwitch(door.item)) {
        StorySystem::setStatus("bossDoorUnlocked", true);
    }
    return true;
}

// The door the player came through stands open when the area appears.
void preOpen(System::Ent& e, DoorComponent& door)
{
    // basePos must be taken before the shift, since it is the shut position that later slides
    // start from. With pos.x 100 and movement.x 32, basePos.x stays 100 and the door stands at
    // 132. A basePos that is no longer zero also keeps openDoors from coming back here.
    door.basePos = e.position->pos;
    e.position->pos = e.position->pos + door.movement;
    // The last position moves along, so the jump does not count as motion.
    e.position->lastPos = e.position->pos;
    // Without a category the open door does not block the doorway.
    e.collision->category = 0;
    door.open = true;
    if (e.render->full()) {
        e.render->setAnimation("", -1, "", 0);
    }
}

}  // namespace

// ---- placement --------------------------------------------------------------------------------

void DoorComponent::setDataWithPos(uint32_t eid, const ValTree&, const V3f& pos, Area& area)
{
    // Fills in the door component found through eid: where it was placed, its side of the area,
    // the item that opens it and, for some doors, the lock. Other key doors keep the lock state
    // they came with.
    System::Ent e(eid);
    DoorComponent& door = e.door();
    if (eid == 0 || door.empty()) {
        return;
    }
    door.placePos = pos;
    // This one door ignores the area's door records: it is always locked, faces north and takes a
    // fixed item.
    if (area.pos.z == 0 && Area::area(area.exitDest).styleChar == 'T') {
        door.item = Constants::getItemTypeForDungeonKey(9, 15);
        door.locked = true;
        door.dir = kCompassN;
        return;
    }
    // A direction that is already set wins; otherwise it follows from the position. Without either
    // there is no door record to read, so the door keeps the item it had.
    if (door.dir == kCompassNone) {
        door.dir = area.getCompassDir(pos, kCompassStraight);
        if (door.dir == kCompassNone) {
            return;
        }
    }
    // Through a const reference only a const getDoor can be called, so this lookup cannot use an
    // overload that changes the area.
    const Area& constArea = area;
    door.item = Constants::getItemTypeForDungeonKey(levelOf(area), constArea.getDoor(door.dir).condition);
    if (Constants::isSwitch(door.item)) {
        // A switch door starts open to use when hero 0 already holds its switch.
        door.locked = GameScene::hero(0)->gear->count(door.item) < 1;
        if ((area.flags & kFlagSwordless) == 0 && e.render->full()) {
            ColorHSV hsv(Constants::getItemColor(door.item));
            // The hue turns half way round the colour circle and wraps at 1: 0.7 becomes 1.2 and
            // then 0.2. Low saturation and 85% brightness keep the door paler and darker than its
            // switch.
            hsv.h = std::fmod(hsv.h + 0.5f, 1.0f);
            hsv.s = 0.2f;
            hsv.v = hsv.v * 0.85f;
            e.render->baseColor = hsv.toRGB();
            if (e.render->sprite != nullptr) {
                e.render->sprite->setColor(e.render->baseColor);
            }
        }
    }
}

// Key doors keep the hue of their key and are paler while locked (saturation 0.375 against 0.5).
// For other doors the lock makes no difference to the colour.
gx::Color3B DoorComponent::getColor(const Area& area, ItemType item, bool locked)
{
    if (Constants::isKey(item)) {
        ColorHSV hsv(Constants::getItemColor(item));
        hsv.s = locked ? 0.375f : 0.5f;
        return hsv.toRGB();
    }
    return ColorHSV::saturate(area.getColor(kColorRock, gx::Color3B(255, 255, 255)), 0.5f);
}

// ---- the step ------------------------------------------------------------------------------------

void DoorSystem::tick(double dt)
{
    // Steps each door through shut, opening, open and closing. A positive timer means it is
    // moving, and door.open names the state it is leaving until the timer runs out.
    const bool fluxing = Flux::isFluxing();
    for (uint32_t eid : doorEids()) {
        System::Ent e(eid);
        DoorComponent& door = e.door();
        if (door.empty() || e.position->empty()) {
            continue;
        }
        PositionComponent& position = *e.position;
        position.lastPos = position.pos;
        // A zero basePos means the door has not been set up; its present position becomes the shut
        // one. After that openDoors no longer opens it at once, so openDoors has to see a new door
        // before the first tick does.
        if (door.basePos == V3f(0, 0, 0)) {
            door.basePos = position.pos;
        }
        if (door.timer > 0) {
            door.timer -= dt;
            // Share of the slide still to go; a duration of 0 counts as finished instead of
            // dividing by zero.
            const double left = door.duration > 0 ? door.timer / door.duration : 0.0;
            // Quarter sine: fast at first, slow at the end. With half the time left the door has
            // covered sin(45°), about 71% of its way. The clamp makes a timer that overshot below
            // 0 end exactly at 1.
            const float g = static_cast<float>(std::sin(M_PI / 2 * (1 - std::min(1.0, std::max(0.0, left)))));
            // Share of the movement away from basePos: it grows from 0 to 1 when opening and falls
            // from 1 to 0 when closing. For a movement of 32, half way in time is about 22.6 when
            // opening and 9.4 when closing.
            const float t = door.open ? 1 - g : g;
            position.pos.x = door.basePos.x + door.movement.x * t;
            position.pos.y = door.basePos.y + door.movement.y * t;
            if (door.timer <= 0) {
                door.timer = 0;
                // The category changes together with the flag, so an opening door blocks until it
                // is fully open and an ordinarily closing one blocks only when fully shut.
                door.open = !door.open;
                if (e.collision->full()) {
                    e.collision->category = door.open ? door.categoryOpened : CollisionComponent::kStatic;
                }
            }
        } else if (!fluxing && door.open && door.locked) {
            // The doorway blocks before the door has moved.
            door.timer = door.duration;
            playSound(e, "lock");
            if (e.collision->full()) {
                e.collision->category = CollisionComponent::kStatic;
            }
        }
    }
}

// Doors with a basePos follow the opener's distance; doors still without one are in a new area and
// may be put open without a slide.
void DoorSystem::openDoors(uint32_t openerEid)
{
    if (openerEid == 0) {
        return;
    }
    const V3f opener = System::Ent::getPosition(openerEid).pos;
    const bool fluxing = Flux::isFluxing();
    for (uint32_t eid : doorEids()) {
        System::Ent e(eid);
        DoorComponent& door = e.door();
        // A door that is sliding finishes first, so it cannot turn round half way.
        if (door.empty() || door.timer > 0) {
            continue;
        }
        if (!(door.basePos == V3f(0, 0, 0))) {
            if (fluxing) {
                continue;
            }
            // Measured to where the door was placed, not to where it has slid, so its own motion
            // cannot change the answer.
            const float d2 = distance2(opener, door.placePos);
            // Between the two distances nothing happens, which keeps a door from flapping at the
            // limit. With an opening distance of 40 and a closing distance of 60, an opener at 50
            // leaves the door as it is.
            if (!openDoor(openerEid, e, d2) && d2 >= door.closeDistance * door.closeDistance) {
                if (door.open) {
                    closeDoor(e, door);
                } else {
                    door.lockReported = false;
                }
            }
            continue;
        }
        // Locked doors and doors flagged to stay open are not moved ahead of time, nor is any door
        // during a segue.
        if (door.locked || Flux::getType() == kFluxSegue || (door.flags & DoorComponent::kStayOpen) != 0 ||
            e.position->empty()) {
            continue;
        }
        // Reaches twice the closing distance, as the 4 is under the square: for 50 the test is
        // 10000, or 100 units.
        if (distance2(opener, e.position->pos) < 4 * door.closeDistance * door.closeDistance) {
            preOpen(e, door);
        }
    }
}

// Passes distance 0, which is below any opening distance other than 0. Keys, reports and the wait
// for animations work as in openDoor.
void DoorSystem::openDoorManually(uint32_t openerEid, uint32_t doorEid)
{
    System::Ent e(doorEid);
    if (e.door().full()) {
        openDoor(openerEid, e, 0);
    }
}

void DoorSystem::closeDoorManually(uint32_t, uint32_t doorEid)
{
    System::Ent e(doorEid);
    DoorComponent& door = e.door();
    // Doors with a closing distance above 999 are left alone, even when asked directly.
    if (door.empty() || door.closeDistance * door.closeDistance > 999.0f * 999.0f) {
        return;
    }
    if (door.open) {
        closeDoor(e, door);
    } else {
        door.lockReported = false;
    }
}

// Reads the live list without a copy, since nothing here creates or deletes entities.
bool DoorSystem::isLocked()
{
    for (uint32_t eid : Entity::getAll(DoorComponent::cid)) {
        const DoorComponent& door = System::Ent::getDoor(eid);
        if (door.full() && door.locked) {
            return true;
        }
    }
    return false;
}

// Doors already in the wanted state are skipped, so a repeated call plays and reports nothing.
void DoorSystem::lockDoors(Area& area, bool lock)
{
    const char* const status = lock ? "regularDoorLocked" : "regularDoorUnlocked";
    for (uint32_t eid : doorEids()) {
        System::Ent e(eid);
        DoorComponent& door = e.door();
        if (door.empty() || door.locked == lock) {
            continue;
        }
        // Only doors without an item count as regular doors in the story.
        if (door.item == 0) {
            StorySystem::setStatus(status, true);
        }
        if (!lock) {
            // The end of a challenge must not open what needs a key or switch: a key door is
            // released only if the area records it as unlocked, a switch door only if hero 0 holds
            // the switch.
            const bool opens = door.item == 0 ||
                               (Constants::isKey(door.item) && area.getDoor(door.dir).type == kDoorUnlocked) ||
                               (Constants::isSwitch(door.item) && GameScene::hero(0)->gear->count(door.item) > 0);
            if (opens) {
                door.locked = false;
                // Counts as already reported, so a player standing at the door gets no "locked"
                // message on top of the change.
                door.lockReported = true;
                animateLock(area, e, door);
            }
            continue;
        }
        // For an open door this flag is all tick needs to slide it shut.
        door.locked = true;
        door.lockReported = true;
        animateLock(area, e, door);
        // Block the doorway at once; the door itself takes its duration.
        const uint32_t blocker = Entity::create();
        // Without an entity the door is still locked; only the instant block is missing.
        if (blocker == 0) {
            continue;
        }
        // The blocker stands at basePos, in the doorway, because an open door is elsewhere.
        Entity::addComponent(PositionComponent::cid, blocker, new PositionComponent(door.basePos));
        Entity::addComponent(CollisionComponent::cid, blocker,
                             new CollisionComponent(CollisionComponent::kStatic, 0, e.collision->size, 0, 0));
        area.entities.push_back(blocker);
        area.deleteEntity(blocker, kBlockerLife);
    }
}

int DoorSystem::keyLevel(int z)
{
    return z == -2 ? 10 : Constants::getLevelZ(z);
}

// Tries the level's eight key items in order and returns the first with a count of exactly 2. A
// count of 1 is a key already spent, as openDoor leaves it: counts of 1, 2, 2 give the second key.
ItemType DoorSystem::findKey(const GearComponent& gear, int level)
{
    for (int n = 1; n <= 8; ++n) {
        const ItemType key = Constants::getItemTypeForDungeonKey(level, n);
        if (gear.count(key) == 2) {
            return key;
        }
    }
    return 0;
}
