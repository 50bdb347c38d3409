// The set pieces: the sphere (and the thief's big one), the shield tower,
// the glove gate, the bike that carries the hero off and its crashed twin.
// What each shows follows from hero 0's inventory at the build; only the
// thief's sphere changes the area's records for good.
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr ItemType kSetsThief = 362;  // the thief's story counter: 1 freed, 2 beaten
constexpr ItemType kSetsFlaskEmpty2 = 144;
constexpr FluxType kSetsBikeMount = 18;
constexpr uint64_t kSetsDefaultMask = 0x3f7000;
constexpr char kSetsSphereLoop[] = "Sphere0.wav";

// The stash a crashed bike still holds, by the area's layout.
ItemType crashItem(PatternType pattern)
{
    switch (pattern) {
    case kPatternHome:
        return 341;
    case kPatternBikeCrash1:
        return 342;
    case kPatternBikeCrash2:
        return 343;
    case kPatternBikeCrash3:
        return 344;
    default:
        return 0;
    }
}

// The thief's sphere: gone for the thief's boss once the thief is beaten,
// released (white, no behaviour) once the thief is freed.
void thiefSphere(Area& area, int x, int y)
{
    const int thief = firstHeroGear().count(kSetsThief);
    if (!area.hasName("Thief")) {
        return;
    }
    if (thief == 2) {
        if (area.hasName("ThiefBoss")) {
            return;
        }
        area.clearName("Thief");
        area.addName("ThiefBoss", 1);
        area.items.push_back(kSetsFlaskEmpty2);
        area.removeLoopPosition(kSetsSphereLoop);
        return;
    }
    const uint32_t eid = area.autoEntity("SphereBig", x, y);
    if (thief != 1 || eid == 0 || System::Ent::getRender(eid).empty()) {
        return;
    }
    Sprite* sprite = spriteOf(eid);
    if (sprite != nullptr) {
        sprite->setColor(gx::Color3B::WHITE);
    }
    System::Ent(eid).setAnimation("released", -1);
    area.removeLoopPosition(kSetsSphereLoop);
    if (Entity::getComponent(AIComponent::cid, eid) != nullptr) {
        Entity::removeComponent(AIComponent::cid, eid);
    }
}

// A sphere that holds the area's hidden stash opens to bombs.
void sphereHoldsStash(uint32_t eid)
{
    Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(kItemDiamondStash6, 0));
    if (Entity::getComponent(HealthComponent::cid, eid) != nullptr) {
        HealthComponent& health = Entity::getWritable<HealthComponent>(eid);
        health.flags |= HealthComponent::kInstantRechargeOnDeath;
        health.activate |= CollisionComponent::kBomb | CollisionComponent::kSuperBomb;
    }
    if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
        CollisionComponent& collision = Entity::getWritable<CollisionComponent>(eid);
        collision.category = CollisionComponent::kContainer;
        collision.mask = kSetsDefaultMask;
        collision.flags |= CollisionComponent::kActivateZeroHP | CollisionComponent::kActivatePuzzle;
    }
}

// A piece built from its profile at the tile; 0 when the profile is not
// there (nothing is made of an empty one) or refuses the place.
uint32_t profilePiece(Area& area, const char* profile, const V3f& at)
{
    if (Profile::get(profile)->getAttributes().isNull()) {
        return 0;
    }
    return area.createEntity(profile, at, true);
}

// The shield tower and the glove gate: the profile at the tile, drawn up to
// a pixel aside and two up or down by the tile's own bytes, a piece of the
// room's puzzle by the gate rule. Works on the id it made: when the profile
// makes nothing, nothing else is touched.
void gatePiece(Area& area, const char* profile, TileType tile, int x, int y)
{
    const uint32_t eid = profilePiece(area, profile, tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    area.entities.push_back(eid);
    const int r2 = Blocks::getRand2(area.pos, x, y);
    const int r3 = Blocks::getRand3(area.pos, x, y);
    shiftSprite(eid, static_cast<float>(r2 % 3 - 1), static_cast<float>(r3 % 5 - 2));
    joinPuzzle(area, eid, tile);
}

}  // namespace

void Area::createSphereTile(int x, int y)
{
    if (pattern == kPatternSphere1) {
        thiefSphere(*this, x, y);
        return;
    }
    const uint32_t eid = autoEntity("Sphere", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    // Motes rising from the sphere in the rock's colour, half as saturated.
    const gx::Color3B rock = colors.size() > kTileColorRock ? colors[kTileColorRock] : gx::Color3B::WHITE;
    const gx::Color3B mote = ColorHSV::saturate(rock, 0.5f);
    Sprite* sprite = spriteOf(eid);
    Anims::Effect motes("sphereMotes", eid, tilePoint(x, y), 1, 1.0f);
    motes.extent = V3f(0.618f * (sprite != nullptr ? sprite->getContentSize().width : 0.0f), 21.8f, 0);
    motes.value = 0.3f;  // speed, straight up
    motes.value2 = 2.0f;  // particle scale
    motes.color = (static_cast<unsigned>(mote.r) << 16) | (static_cast<unsigned>(mote.g) << 8) | mote.b;
    Anims::request(motes);
    if (hiddenPos.x == x && hiddenPos.y == y && firstHeroGear().count(kItemDiamondStash6) <= 0) {
        sphereHoldsStash(eid);
    }
}

void Area::createShieldTowerTile(int x, int y)
{
    if (!isValidPos(x, y)) {
        return;
    }
    gatePiece(*this, "ShieldTower", kTileShieldTower, x, y);
}

void createGloveGateTile(Area& area, int x, int y)
{
    // Unlike the tower, a gate on a margin tile is still made.
    gatePiece(area, "GloveGate", kTileGloveGate, x, y);
}

void Area::createBikeTile(int x, int y)
{
    const V3f at = tilePoint(x, y);
    const uint32_t bike = profilePiece(*this, "Bike", at);
    if (bike != 0) {
        entities.push_back(bike);
    }
    // Whatever the bike's profile gave, touching its place rides off to
    // the overworld's start.
    const uint32_t trigger = Entity::create();
    if (trigger == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, trigger, new PositionComponent(at));
    Entity::addComponent(CollisionComponent::cid, trigger,
                         new CollisionComponent(CollisionComponent::kExit, 0, V3f(22, 12, 20), 0, 0));
    Entity::addComponent(ExitComponent::cid, trigger, new ExitComponent(World::getStartPos(0), kSetsBikeMount));
    entities.push_back(trigger);
}

void Area::createBikeCrashTile(int x, int y)
{
    const uint32_t crash = autoEntity("bikeCrash", tilePoint(x, y));
    if (crash == 0) {
        return;
    }
    std::vector<uint32_t> parts{crash};
    NameComponent::findAll(parts, "", crash, 0);
    // Each layout dresses its wreck: "-bikeCrash1" looks for "idle-bikeCrash1" first.
    const std::string skin = Kit::format("-%s", Words::reverseLookup(*Words::kPatterns, pattern).c_str());
    const ItemType item = crashItem(pattern);
    const bool taken = firstHeroGear().count(item) > 0;
    Kit::log("Bike crash at %d,%d holds %s", x, y, taken || item == 0 ? "nothing" : Constants::getItemKey(item).c_str());
    for (const uint32_t eid : parts) {
        if (!System::Ent::getRender(eid).empty()) {
            Entity::getWritable<RenderComponent>(eid).skin = skin;
            flipSprite(eid, x > centerX);
            System::Ent(eid).setAnimation(kIdle, -1);
        }
        if (Entity::getComponent(ItemComponent::cid, eid) != nullptr) {
            Entity::getWritable<ItemComponent>(eid).type = taken ? 0 : item;
        }
        if (taken && Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
            Entity::getWritable<CollisionComponent>(eid).flags &= ~uint64_t(CollisionComponent::kActivatePuzzle);
        }
    }
}
