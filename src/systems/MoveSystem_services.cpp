// The movement services: knock-back, footsteps, trampling and treading,
// carried chains, last positions, the heroes' movement settings, bounds and
// free positions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "look/Profile.h"
#include "look/SavedSprite.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXLayer.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"

namespace {
// The transitions during which heroes keep walking when last positions are
// reset: lifting the sword (twice), down and up the stairs.
const FluxType kFluxsWalking[] = {6, 7, 2, 3};

// Delayed calls kept under a key per entity: a new call under the same key
// replaces the waiting one, and a call whose entity died (or whose id went
// to another entity) does nothing.
enum DelayKey { kKeyKnockback = 1, kKeyFootR = 2, kKeyFootL = 3 };

// Maps an entity id and key to the serial of the newest call scheduled under them. An entry exists
// only while that call is pending, so a missing or different serial tells a firing call that it is
// out of date.
std::map<std::pair<uint32_t, int>, uint64_t>& waiting()
{
    static std::map<std::pair<uint32_t, int>, uint64_t> calls;
    return calls;
}

// A replaced call is not taken out of the tick queue; it still fires and finds out for itself that
// it is stale. If serials 7 and 8 are scheduled under one key, 7 fires, reads 8 in the map and
// returns without touching the entry; 8 then fires, removes it and runs.
void scheduleOnce(uint32_t eid, DelayKey key, float delay, std::function<void(System::Ent&)> fn)
{
    static uint64_t lastSerial = 0;
    const uint64_t serial = ++lastSerial;
    // Taken now and compared when the call fires, because an id alone cannot tell this entity from
    // a later one that was given the same id.
    const uint64_t stamp = Entity::getStamp(eid);
    waiting()[{eid, key}] = serial;
    Tick::scheduleBeforeTick(
        [eid, key, serial, stamp, fn] {
            auto it = waiting().find({eid, key});
            if (it == waiting().end() || it->second != serial) {
                return;
            }
            // Erased before fn runs, so that fn may schedule again under the same key without
            // losing its new entry, and before the stamp test, so that a dead entity leaves no
            // entry behind.
            waiting().erase(it);
            if (Entity::getStamp(eid) != stamp) {
                return;
            }
            System::Ent e(eid);
            fn(e);
        },
        delay);
}

// Only forgets the serial. The queued call still fires, finds no entry and does nothing.
void unschedule(uint32_t eid, DelayKey key)
{
    waiting().erase({eid, key});
}

gx::Vec2 unitXY(float x, float y)
{
    gx::Vec2 v(x, y);
    v.normalize();
    return v;
}

TileType tileUnder(const Area& area, const V3f& pos)
{
    int x = 0;
    int y = 0;
    Area::getTilePos(pos, x, y);
    return Blocks::get(area.pos, x, y);
}

// Overwrites the speed with the profile's comma-separated values. As setState calls this before it
// applies any factor, repeated calls start from the base speed again instead of piling the factors
// up.
void setSpeed(MoveComponent& move, const ProfileComponent& profile)
{
    move.speed.set(profile.getString("move.speed", ""), ',');
}

// Carries the links of the entity reached from `from`, each entity once.
void carry(uint32_t eid, Entity::Visited& visited)
{
    const System::Ent owner(eid);
    if (owner.position->empty()) {
        return;
    }
    for (const PositionComponent::Chain& link : owner.position->chain) {
        // The visit comes before the position test, so an entity is marked even when it turns out
        // to have no position; its own links are then not followed from here.
        if (link.eid == 0 || !visited.visit(link.eid)) {
            continue;
        }
        const System::Ent carried(link.eid);
        if (carried.position->empty()) {
            continue;
        }
        // Position and last position take the same offset, so the carried entity shows the same
        // step as its owner: an owner going from x 8 to 10 with an offset of 3 takes it from 11 to
        // 13.
        carried.position->pos = owner.position->pos + link.offset;
        carried.position->lastPos = owner.position->lastPos + link.offset;
        // Recurses only after this entity has been placed, since its own links are offset from the
        // position just written.
        carry(link.eid, visited);
    }
}

// ---- trampled grass and moorings ----------------------------------------------------------

// The copy that stays where grass was trodden, on the play scene's world
// layer with the grass's frame, place, anchor, depth and colour; null when
// no scene is shown.
Sprite* flattenedCopy(const Sprite& grass)
{
    gx::Node* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return nullptr;
    }
    return Kit::spriteBlend(grass.getShownFrame(), "", true, grass.getPosition(), grass.getAnchorPoint(), layer,
                            grass.getGlobalZOrder(), grass.getColor());
}

// Laid down away from the trampler's way: turned by a random angle and
// squashed across its way. The factors scale the copy's pixel-art scale,
// so it keeps the game's pixel size.
void flatten(Sprite& flat, const MoveComponent& move)
{
    const float a = drandf01() * 45.0f;
    // A trampler that stands still has no current direction, so the last one it had decides. If
    // that is none of the four tested below, the copy stays unturned and unsquashed.
    const CompassDir d = move.dir != kCompassNone ? move.dir : move.lastDir;
    if (d == kCompassW || d == kCompassE) {
        // The random part of 0 to 45 degrees becomes -90 to -45 for west and 45 to 90 for east.
        // That lays the tuft's height towards the horizontal, which is why its own width is the
        // side thinned to a third.
        flat.setRotation(move.lastDirX == kCompassW ? a - 90.0f : a + 45.0f);
        flat.setScaleX(flat.getScaleX() * 0.333f);
    } else if (d == kCompassS || d == kCompassN) {
        // Here the turn stays within 22.5 degrees either way, so the tuft remains nearly upright
        // and its height is shortened instead: to 0.707 going north, to a quarter going south.
        flat.setRotation(a - 22.5f);
        flat.setScaleY(flat.getScaleY() * (move.lastDirY == kCompassN ? 0.707f : 0.25f));
    }
}

// One trodden tuft in fifty hides a diamond or, for a hurt trampler, a
// heart.
void dropFromGrass(Area& area, const System::Ent& trampler)
{
    if (drandf01() >= 0.02f) {
        return;
    }
    // Of the two in a hundred tufts that get this far, about 1.4 give a diamond and 0.6 a heart. A
    // heart drawn for a trampler at full health gives nothing; it is not exchanged for a diamond.
    const ItemType item = drandf01() < 0.707f ? kItemDiamond : kItemLife;
    if (item == kItemLife && trampler.health->hp >= trampler.health->maxHp) {
        return;
    }
    const float dx = drandf() * 4;
    const float dy = drandf() * 3;
    const V3f& pos = trampler.position->pos;
    area.createItem(item, V3f(pos.x + dx, pos.y + dy, pos.z), true, V3f(0, 0, 3), 0);
}

// A step on a mooring dips the near mooring posts ("Gate2") by a pixel; a
// post still bobbing is left alone.
void dipMoorings(const V3f& pos)
{
    static std::vector<uint32_t> posts;
    posts.clear();
    NameComponent::findAll(posts, "Gate2", 0, 0);
    const float pixel = static_cast<float>(Kit::pixel());
    for (uint32_t eid : posts) {
        const RenderComponent& render = System::Ent::getRender(eid);
        if (render.empty() || render.sprite == nullptr) {
            continue;
        }
        const gx::Vec2 at = render.sprite->getPosition();
        // Sprite positions are in screen pixels, so they are divided by the pixel size to compare
        // with world units. A post counts as near within 0.707 of a block on each axis separately,
        // which makes the reach a rectangle, not a circle.
        if (std::fabs(at.x / pixel - pos.x) > 0.707f * Area::blockSize.x ||
            std::fabs(at.y / pixel - pos.y) > 0.707f * Area::blockSize.y) {
            continue;
        }
        gx::Node* post = render.sprite->getChildByTag(1);
        if (post == nullptr) {
            post = render.sprite;
        }
        // The two moves cancel out, down at once and back up over 0.808 s, so the post ends where
        // it began. Starting only when no action runs keeps dips from stacking.
        if (post->getNumberOfRunningActions() == 0) {
            post->runAction(gx::Sequence::createWithTwoActions(gx::MoveBy::create(0.0f, gx::Vec2(0.0f, -1.0f)),
                                                               gx::MoveBy::create(0.808f, gx::Vec2(0.0f, 1.0f))));
        }
    }
}

}  // namespace

// ---- knock-back ---------------------------------------------------------------------------

void MoveSystem::knockBack(System::Ent& target, uint32_t sourceEid, const V3f& from, float strength, float resist)
{
    MoveComponent& move = *target.move;
    if (move.empty()) {
        return;
    }
    // The walking drive and the input are cleared at once, although the slide itself starts 0.1 s
    // later. This happens even when full resistance leaves no slide at all.
    move.accel = 0;
    move.momentumDir = kCompassNone;
    move.momentum = 0;
    if ((move.flags & MoveComponent::kStunResist) == 0 && target.input->full()) {
        target.input->clear();
    }
    const V3f& pos = target.position->pos;
    gx::Vec2 dir = unitXY(pos.x - from.x, pos.y - from.y);
    if (sourceEid != 0) {
        const V3f& source = System::Ent::getPosition(sourceEid).pos;
        const gx::Vec2 away = unitXY(pos.x - source.x, pos.y - source.y);
        // The mean of two unit vectors is shorter than 1 unless they agree, so it is normalised
        // again: pushes to the east and to the north give (0.5, 0.5), then about (0.707, 0.707).
        dir = unitXY(0.5f * dir.x + 0.5f * away.x, 0.5f * dir.y + 0.5f * away.y);
    }
    // With strength 200 and resist 0.25 the factor is 150, giving a horizontal speed of 150 and an
    // upward one of 18.75. A resist of 1 gives zero, and the method ends below without slide or
    // dust.
    const V3f v = V3f(dir.x, dir.y, 0.125f) * ((1.0f - resist) * strength);
    if (v.isZero()) {
        return;
    }
    // The velocity is captured by value and the entity is looked up afresh when the call fires, so
    // nothing refers to the caller's target. A second knock-back within the 0.1 s replaces this
    // one; the two do not add up.
    scheduleOnce(target.eid, kKeyKnockback, 0.1f, [v](System::Ent& e) {
        if (e.move->full()) {
            e.move->slide = V2f(v.x, v.y);
            e.move->zVelocity = v.z;
        }
    });
    // The upward part counts too: 150 across and 18.75 up give about 151, and 151 / 50 rounds to
    // 3.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    Anims::knockbackDust(target.eid, static_cast<int>(std::lround(length / 50.0f)), 0.01f, 0.04f);
}

// ---- footsteps ------------------------------------------------------------------------------

void MoveSystem::playFootsteps(const System::Ent& ent, double dt)
{
    MoveComponent& move = *ent.move;
    if (move.footstepDuration <= 0 || move.empty()) {
        return;
    }
    const PositionComponent& position = *ent.position;
    // Both a direction and a real change of place are needed, so a walker pressing against a wall
    // without moving counts as stopped.
    if (move.dir != kCompassNone && position.pos != position.lastPos) {
        move.footstepTimer += static_cast<float>(dt);
        if (move.footstepTimer < move.footstepDuration) {
            return;
        }
        // Subtracting the period instead of zeroing the timer keeps the remainder, so the rhythm
        // does not drift: 0.31 s with a period of 0.3 s leaves 0.01 s for the next step.
        move.footstepTimer -= move.footstepDuration;
        // A clear flag means the right foot is next. Stopping clears the flag, so each walk begins
        // with the right foot.
        const bool right = (move.flags & MoveComponent::kRightFoot) == 0;
        move.flags ^= MoveComponent::kRightFoot;
        const char* step = right ? "footR" : "footL";
        const TileType tile = tileUnder(Area::area(), position.pos);
        const std::string sound =
            std::string(step) + (tile == kTileWater || tile == kTileMooring ? "-water" : "-dirt");
        // Each foot has its own key, so scheduling one foot never cancels the other's waiting
        // sound.
        scheduleOnce(ent.eid, right ? kKeyFootR : kKeyFootL, 0.5f * move.footstepDuration,
                     [sound](System::Ent& e) {
                         if (e.move->full()) {
                             e.move->footstepSound = e.profile->profile->playSound(sound, false, e.eid, false);
                         }
                     });
        if ((move.flags & MoveComponent::kFootprints) != 0) {
            Anims::footprint(ent.eid, !right);
        }
        return;
    }
    // Reached when the walker stands: a step still waiting for its half period must not sound
    // after the stop.
    unschedule(ent.eid, kKeyFootL);
    unschedule(ent.eid, kKeyFootR);
    // The stop sound needs a step sound noted since the last stop. Resetting the field to -1 makes
    // it play once and not on every tick spent standing.
    if (move.footstepSound != -1) {
        move.footstepSound = -1;
        ent.profile->profile->playSound("footStop-dirt", false, ent.eid, false);
    }
    move.footstepTimer = 0;
    move.flags &= ~uint64_t(MoveComponent::kRightFoot);
}

// ---- trampling and treading -----------------------------------------------------------------

void MoveSystem::trample(Area& area, System::Ent& ent)
{
    static std::vector<uint32_t> grass;
    if (ent.position->empty() || ent.collision->empty()) {
        return;
    }
    CollisionSystem::getCollisions(grass, ent.eid, CollisionComponent::kGround, ent.position->pos,
                                   ent.collision->size);
    for (uint32_t eid : grass) {
        const RenderComponent& render = System::Ent::getRender(eid);
        // Grass already flattened lies turned: it is trodden only once.
        if (render.empty() || render.sprite == nullptr || render.sprite->getRotation() != 0.0f) {
            continue;
        }
        Sprite* sprite = render.sprite;
        sprite->stopAllActions();
        Profile::get("Common")->playSound("grass", false, eid, false);
        // The copy reads the grass sprite's frame, place and colour, so it has to be made before
        // deleteEntity removes the grass.
        Sprite* flat = flattenedCopy(*sprite);
        area.deleteEntity(eid);
        if (flat != nullptr && !flat->isBlank()) {
            flatten(*flat, *ent.move);
            // The user data holds the area's hash as a plain number cast to a pointer; it must
            // never be dereferenced. It is set, like the turn and squash, before the SavedSprite
            // is built from the copy.
            flat->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(area.pos.hashVP())));
            area.pushSavedSprite(SavedSprite(*flat));
        }
        dropFromGrass(area, ent);
    }
}

void MoveSystem::tread(Area& area, System::Ent& ent)
{
    const PositionComponent& position = *ent.position;
    // An entity that has not moved only tramples; dips and ripples need a step.
    if (position.pos == position.lastPos) {
        trample(area, ent);
        return;
    }
    // Moorings are tried on every eighth tick and ripples made on every second one. The tick test
    // comes first, so the tile is looked up only when it matters.
    if (Tick::getTick() % 8 == 0 && tileUnder(area, position.pos) == kTileMooring) {
        dipMoorings(position.pos);
    }
    trample(area, ent);
    if (Tick::getTick() % 2 == 0) {
        Anims::ripple(V3f(position.pos.x, position.pos.y + drandf01() * 4, position.pos.z), 0);
    }
}

// ---- chains and last positions ----------------------------------------------------------------

void MoveSystem::moveChain(System::Ent& ent)
{
    // Each entity of the chain is carried once, so a loop of links ends
    // where it closes.
    Entity::Visited visited;
    // The starting entity is marked as well, so a link leading back to it cannot move it.
    visited.visit(ent.eid);
    carry(ent.eid, visited);
}

void MoveSystem::syncLastPos()
{
    std::vector<FluxType> walkingFluxes(std::begin(kFluxsWalking), std::end(kFluxsWalking));
    const bool walking = Flux::is(walkingFluxes);
    for (uint32_t eid : Entity::getAll(PositionComponent::cid)) {
        PositionComponent& position = Entity::getWritable<PositionComponent>(eid);
        if (position.full()) {
            // With both positions equal, tread and playFootsteps see the entity as standing, so
            // the jump is not taken for a step.
            position.lastPos = position.pos;
        }
    }
    for (System::Ent& hero : GameScene::_heroes) {
        if (!walking && hero.render->full() && hero.render->animName.find("run") != std::string::npos) {
            hero.render->setAnimation("idle", -1, "", 0);
        }
        // Only heroes with an AI component lose their direction here; the others keep theirs.
        if (hero.ai->full()) {
            if (hero.move->full()) {
                hero.move->dir = kCompassNone;
            }
            if (hero.input->full()) {
                hero.input->clearDirection();
            }
        }
    }
}

// ---- the heroes' settings -----------------------------------------------------------------------

void MoveSystem::setState(System::Ent& ent)
{
    MoveComponent& move = *ent.move;
    const ProfileComponent& profile = *ent.profile;
    if (move.empty() || profile.empty()) {
        return;
    }
    const std::string& title = profile.profile->getTitle();
    // Voz and Velle take their speed bonus from the first hero's gear, while Vod is set from the
    // gear of the entity passed in.
    const GearComponent& heroGear = *GameScene::hero(0)->gear;
    if (title == "Vod") {
        setSpeed(move, profile);
        // If either x or y is below 50, all three components are replaced: (40, 90) becomes (50,
        // 50, 50).
        if (move.speed.x < 50 || move.speed.y < 50) {
            move.speed = V3f(50, 50, 50);
        }
        move.accelDuration = profile.getFloat("move.accelDuration", 0.3f);
        move.footstepDuration = profile.getFloat("move.footstepDuration", 0.3f);
        const GearComponent& gear = *ent.gear;
        const int swords = gear.count(kItemSword);
        const int tophats = gear.count(kItemTophat);
        const int boots = gear.count(kItemBoots);
        const double slower = boots > 0 ? 1.04 : 1.18;
        float factor = 1.0f;
        // A sword that is not ready gives 7 per cent more speed and leaves the acceleration time
        // alone. In the other cases that time is stretched, less so with boots: 0.3 s becomes
        // 0.312 with them and 0.354 without.
        if (swords > 0 && !gear.isReady(kItemSword)) {
            factor = 1.07f;
        } else if (swords > 0 || tophats > 0) {
            move.accelDuration *= slower;
        } else {
            factor = 0.85f;
            move.accelDuration *= slower;
        }
        // These flags are added to the mask the entity already has, whereas the Voz branch
        // replaces its mask with the profile's.
        move.mask |= CollisionComponent::kStatic | CollisionComponent::kWater | CollisionComponent::kSky |
                     CollisionComponent::kSwitch;
        // Each pair counted in boots adds 15 per cent before the factor applies. A base of 100
        // gives 115 with one and a ready sword, and 85 with no boots, sword or tophat.
        move.speed *= (1.0f + 0.15f * boots) * factor;
    } else if (title == "Voz") {
        move.mask = Kit::parseFlags(profile.getString("move.mask", ""), Words::kFilters);
        setSpeed(move, profile);
        if (heroGear.count(kItemVozSpeed) > 0) {
            move.speed *= 1.618f;
        }
    } else if (title == "Velle") {
        setSpeed(move, profile);
        if (heroGear.count(kItemVozSpeed) > 0) {
            move.speed *= 1.333f;
        }
    }
}

// ---- bounds and free positions ----------------------------------------------------------------------

bool MoveSystem::isValidPosition(const V3f& pos, const V3f& size, const V3f& areaSize)
{
    // The position is the middle of the box's lower edge, hence half the width at each side but
    // the whole height at the top. A box of 10 by 8 in an area of 100 by 80 may have x from 5 to
    // below 95 and y from 0 to below 72.
    return pos.x >= 0.5f * size.x && pos.y >= 0 && pos.x < areaSize.x - 0.5f * size.x &&
           pos.y < areaSize.y - size.y;
}

bool MoveSystem::isValidPosition(System::Ent& ent, const V3f& pos, const V3f& areaSize)
{
    // Only an entity with a move component can be exempt from the bounds; one without it is always
    // checked.
    if (ent.move->full() && (ent.move->flags & MoveComponent::kConfined) == 0) {
        return true;
    }
    return isValidPosition(pos, ent.collision->size, areaSize);
}

bool MoveSystem::isCompletelyOffscreen(const Area& area, const System::Ent& ent)
{
    float w = 0.0f;
    float h = 0.0f;
    if (ent.render->sprite != nullptr) {
        const gx::Size content = ent.render->sprite->getContentSize();
        w = content.width / static_cast<float>(Kit::pixel());
        h = content.height / static_cast<float>(Kit::pixel());
    }
    const V3f& p = ent.position->pos;
    // The tests are strict: with a sprite 16 wide and an area 320 wide, x must be below -16 or
    // above 336.
    return p.x + w < 0 || p.y + h < 0 || p.x > w + area.size.x || p.y > h + area.size.y;
}

V3f MoveSystem::getAnyValidPosition(uint32_t eid, const V3f& pos, const V3f& size, uint64_t mask, bool includeEdges)
{
    const Area& area = Area::area();
    int x0 = 0;
    int x1 = area.width - 1;
    int y0 = 0;
    int y1 = area.height - 1;
    // For an area 20 tiles wide this narrows the columns from 0..19 to 1..18. The widened mask
    // also applies to the test of the point itself, but the tile limits do not.
    if (!includeEdges) {
        x0 = 1;
        x1 = area.width - 2;
        y0 = 1;
        y1 = area.height - 2;
        mask |= CollisionComponent::kInvalidPos | CollisionComponent::kExit;
    }
    const float tileH = Area::blockSize.y;
    // Centres a box lower than a tile: a height of 10 in a tile of 16 is raised by 3. A taller box
    // starts at the tile's own y.
    const float yOff = size.y < tileH ? (tileH - size.y) / 2 : 0.0f;
    CollisionSystem::clearCache();

    // The point itself wins whenever it is free; then the nearest free tile,
    // the first in row order on a tie.
    const V3f here(pos.x, pos.y, 0);
    // Collisions are tested at height 0 for the point and for the tiles alike; the caller's z is
    // put back only in the result.
    if (area.isWithinArea(here, 0) && CollisionSystem::getCollision(eid, mask, here, size) == 0) {
        return V3f(pos.x, pos.y, pos.z);
    }
    bool found = false;
    float bestKey = 0;
    V3f best;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const gx::Vec2 tile = Area::getTilePos(x, y);
            const V3f p(tile.x, tile.y + yOff, 0);
            if (CollisionSystem::getCollision(eid, mask, p, size) != 0) {
                continue;
            }
            const float dx = pos.x - p.x;
            const float dy = pos.y - (p.y + 0.5f * tileH);
            const float key = std::sqrt(dx * dx + dy * dy);
            if (!found || key < bestKey) {
                found = true;
                bestKey = key;
                best = p;
            }
        }
    }
    if (!found) {
        return V3f(0, 0, 0);
    }
    return V3f(best.x, best.y, pos.z);
}

bool MoveSystem::setAnyValidPosition(uint32_t eid, uint64_t mask, bool includeEdges, const V3f& margin)
{
    System::Ent ent(eid);
    if (ent.position->empty() || ent.collision->empty()) {
        return true;
    }
    ent.addCollisionMargin(margin);
    const V3f found = getAnyValidPosition(eid, ent.position->pos, ent.collision->size, mask, includeEdges);
    // Takes back exactly the margin added above. It must stay ahead of the failure return, or the
    // entity would keep the grown box.
    ent.addCollisionMargin(V3f(0, 0, 0) - margin);
    if (found == V3f(0, 0, 0)) {
        return false;
    }
    ent.position->pos = found;
    // Setting both positions keeps the move from looking like a step.
    ent.position->lastPos = found;
    return true;
}
