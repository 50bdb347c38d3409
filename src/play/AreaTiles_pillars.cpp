// Pillars: plain ones that may hide a pickup, lit ones, pushable, fire,
// toggle, bombable, ghost and acid pillars, and the pillar under a floating
// platform.
#include <algorithm>
#include <cstdio>
#include <string>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// Turns pillar tiles into entities and settles what depends on the place: the drop inside, the
// shadow and reflection at the foot of a stack, and whether the pillar counts for the area's
// puzzle. Bombable, ghost and acid pillars go through gatePillar and then joinPuzzle, and the two
// toggle kinds share togglePillar. A fire pillar with health left makes a second entity for its
// unlit fire, which names the pillar as owner and carries the puzzle flag in its place. Sprite
// nudges come from the tile's own random numbers.
constexpr uint32_t kPatternKeepsPuzzle = 0x1000;  // pattern flag: pillars store no state
constexpr PatternType kPatternShield2 = 105;

bool listed(const std::vector<TileType>& list, TileType t)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

// The lowest pillar of a stack casts the stack's one shadow; a pillar over
// water or open floor shows in it.
void pillarBase(const Area& area, uint32_t eid, int x, int y)
{
    const TileType below = Blocks::get(area.pos, x, y - 1);
    if (!listed(*kTilesPillars, below)) {
        castShadow(eid);
    }
    // Tested apart from the shadow, so a pillar whose lower neighbour is in both lists gets
    // neither.
    if (listed(*kTilesReflection, below)) {
        auto* reflection = new ReflectionComponent(true);
        reflection->offsetY = 4;
        Entity::addComponent(ReflectionComponent::cid, eid, reflection);
    }
}

void tileHeight(const Area& area, uint32_t eid, int x, int y)
{
    raiseZ(eid, static_cast<float>(Blocks::getZ(area.pos, x, y)) * 0.5f);
}

// What a whole plain pillar holds, 0 for nothing.
ItemType pillarDrop(const Area& area, int x, int y)
{
    const GearComponent& gear = firstHeroGear();
    // The hidden place is settled before anything else: it gives the area's item, or nothing once
    // the hero has it, and never falls back to a random drop.
    if (area.hiddenKind == 2 && area.hiddenPos.x == x && area.hiddenPos.y == y) {
        const ItemType item = area.getItem();
        return item != 0 && gear.count(item) <= 0 ? item : 0;
    }
    if (area.pattern == kPatternTowerBrain) {
        // The middle column stays empty here. With a width of 15, columns 0 to 6 hold bombs and 8
        // to 14 hold cactus, until the hero has the ending item.
        if (gear.count(kItemEnding) > 0 || x == area.width / 2) {
            return 0;
        }
        return x < area.width / 2 ? kItemBomb : kItemCactus;
    }
    const float rf = Blocks::getRand3f(area.pos, x, y);
    // Only values under 0.25 hold anything, so with an even spread three pillars in four are
    // empty.
    if (rf >= 0.25f) {
        return 0;
    }
    // Stretches the remaining range back to 0 to 1. An rf of 0.16 becomes 0.64, which passes the
    // diamond limit and gives a life.
    const float t = 4.0f * rf;
    const bool bombs = gear.countBombContainers() > 0;
    // In an area whose item is a bomb container, a hero who can already carry bombs gets bombs
    // from all pillars that hold something.
    if (Constants::isBombContainer(area.getItem()) && bombs) {
        return kItemBomb;
    }
    if (t < 0.567f) {
        return kItemDiamond;
    }
    if (t < 0.7f) {
        return kItemLife;
    }
    // A missing container passes the draw on to the next test. A t of 0.75 without a cactus
    // container gives a super bomb if the hero can hold one, else a bomb, else nothing.
    if (t < 0.8f && gear.countCactusContainers() > 0) {
        return kItemCactus;
    }
    if (t < 0.9f && gear.countSuperBombContainers() > 0) {
        return kItemSuperBomb;
    }
    return bombs ? kItemBomb : 0;
}

// Bombable, ghost and acid pillars.
uint32_t gatePillar(Area& area, const char* name, int x, int y, int spreadX)
{
    const uint32_t eid = area.autoEntity(name, tilePoint(x, y));
    if (eid == 0) {
        return 0;
    }
    const int r2 = Blocks::getRand2(area.pos, x, y);
    const int r3 = Blocks::getRand3(area.pos, x, y);
    // Subtracting half the spread centres the nudge: a spreadX of 3 gives -1 to 1 and 7 gives -3
    // to 3. An odd spread is needed for both sides to reach equally far. The other direction runs
    // from -2 to 2.
    shiftSprite(eid, static_cast<float>(r2 % spreadX - spreadX / 2), static_cast<float>(r3 % 5 - 2));
    return eid;
}

}  // namespace

void joinPuzzle(const Area& area, uint32_t eid, TileType tile)
{
    // The pillar counts only in a puzzle area without a gate, a backtrack door or a locked door
    // whose gate number belongs to this tile type.
    if ((area.flags & kFlagPuzzle) == 0 || area.hasDoor(kDoorGate) || area.hasDoor(kDoorBacktrack) ||
        area.hasDoor(kDoorLocked, World::getGateNum(tile))) {
        return;
    }
    if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
        Entity::getWritable<CollisionComponent>(eid).flags |= CollisionComponent::kActivatePuzzle;
    }
}

void Area::createPillarTile(int x, int y)
{
    const uint32_t eid = autoEntity("pillar", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    const HealthComponent& health = System::Ent::getHealth(eid);
    // Only an untouched pillar gets a drop. One rebuilt with less than full health stays empty, so
    // its content cannot be had again.
    if (isValidPos(x, y) && health.hp == health.maxHp) {
        const ItemType item = pillarDrop(*this, x, y);
        if (item != 0) {
            Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
        }
    }
    tileHeight(*this, eid, x, y);
    const int r1 = Blocks::getRand1(pos, x, y);
    // An r1 of 9 gives 9 % 5 - 2 = 2 sideways and 9 % 3 - 1 = -1 in the other direction.
    shiftSprite(eid, static_cast<float>(r1 % 5 - 2), static_cast<float>(r1 % 3 - 1));
    pillarBase(*this, eid, x, y);
    Sprite* sprite = spriteOf(eid);
    if (isStyleDark(style) && sprite != nullptr) {
        const gx::Color3B dark = mix(sprite->getColor(), gx::Color3B::BLACK, 0.38);
        sprite->setColor(dark);
        // The base colour is stored with the sprite's, so both agree on the darkened shade.
        Entity::getWritable<RenderComponent>(eid).baseColor = dark;
    }
    createDeepFog(*this, eid, x, y);
}

void Area::createLightPillarTile(int x, int y)
{
    if (y < 0) {
        return;
    }
    const ValTree& tmpl = World::getAnyEntityData("lightPillar", styleChar);
    if (tmpl.isNull()) {
        return;
    }
    std::string image = tmpl.query("images.format").getStr();
    format(image, Blocks::getRand1(pos, x, y));
    const V3f at = tilePoint(x, y);
    const uint32_t eid = createEntity(tmpl, image, at, true);
    if (eid == 0) {
        return;
    }
    // This entity comes from createEntity, so it has to be entered in the area's list here.
    entities.push_back(eid);
    flipSprite(eid, Blocks::getRand3(pos, x, y) <= 127);
    tileHeight(*this, eid, x, y);
    pillarBase(*this, eid, x, y);
    // On level -1 a light pillar always counts for the puzzle; the door checks of joinPuzzle are
    // not applied.
    if (pos.z == -1 && Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
        Entity::getWritable<CollisionComponent>(eid).flags |= CollisionComponent::kActivatePuzzle;
    }
    Sprite* sprite = spriteOf(eid);
    if (pos.z <= 0 && sprite != nullptr) {
        // On level 0 and below, the rock colour at the pillar's own position replaces the sprite's
        // colour, so the pillar blends with the ground around it.
        sprite->setColor(getColorMix(kTileColorRock, System::Ent::getPosition(eid).pos));
    }
    const HealthComponent& health = System::Ent::getHealth(eid);
    // A light is added only if no entity names this pillar as owner yet, the pillar has health,
    // and it does not recharge at once.
    if (NameComponent::find("", eid, 0) == 0 && health.hp > 0 && (health.flags & HealthComponent::kInstantRecharge) == 0) {
        const uint32_t light = autoEntity("light", V3f(at.x, at.y, at.z + 25.0f));
        if (light != 0) {
            // The name ties the light to the pillar, which is what the ownership test above looks
            // for.
            Entity::addComponent(NameComponent::cid, light, new NameComponent("PillarLight", eid, 0));
        }
    }
}

void Area::createPushPillarTile(int x, int y)
{
    const uint32_t eid = autoEntity("pushPillar", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    if (Entity::getComponent(PositionComponent::cid, eid) != nullptr) {
        PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
        // The ground height is read at the pillar's actual position, not at the tile, since a
        // pushed pillar may stand elsewhere.
        p.pos.z = static_cast<float>(getTileMaxZClamped(p.pos));
        p.lastPos.z = p.pos.z;
    }
    if ((Constants::getPatternFlags(pattern) & kPatternKeepsPuzzle) != 0) {
        if (Entity::getComponent(HealthComponent::cid, eid) != nullptr) {
            // The cast comes before the inversion so that the mask is 64 bits wide. Inverting a
            // narrower unsigned value would leave the upper bits zero and clear the flags kept
            // there.
            Entity::getWritable<HealthComponent>(eid).flags &= ~static_cast<uint64_t>(HealthComponent::kStoreHP);
        }
        if (Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
            Entity::getWritable<CollisionComponent>(eid).flags &= ~static_cast<uint64_t>(CollisionComponent::kActivatePuzzle);
        }
    }
}

void Area::createFirePillarTile(int x, int y)
{
    // Both fire pillar tiles arrive here, and the block itself tells which of them is meant.
    const bool permanent = Blocks::get(pos, x, y) == kTileFirePermanentPillar;
    const uint32_t eid = autoEntity(permanent ? "FirePermanentPillar" : "FirePillar", tilePoint(x, y));
    if (eid == 0) {
        return;
    }
    pillarBase(*this, eid, x, y);
    tileHeight(*this, eid, x, y);
    // The nudge is kept in dx and dy because the fire below must move by the same amount to stay
    // on top of the shifted sprite.
    const float dx = static_cast<float>(Blocks::getRand2(pos, x, y) % 3 - 1);
    const float dy = static_cast<float>(Blocks::getRand3(pos, x, y) % 3 - 1);
    shiftSprite(eid, dx, dy);
    // A broken pillar carries no fire.
    if (System::Ent::getHealth(eid).hp <= 0) {
        return;
    }
    const V3f at = System::Ent::getPosition(eid).pos;
    const uint32_t fire = autoEntity("unlitFire", V3f(at.x + dx, at.y + dy, at.z));
    if (fire == 0) {
        return;
    }
    if (Entity::getComponent(NameComponent::cid, fire) != nullptr) {
        // Makes the pillar the fire's owner, so the pair can be found through the name component.
        Entity::getWritable<NameComponent>(fire).owner = eid;
    }
    // Lighting the fire counts only in a puzzle or secret area, outside the patterns that are
    // excluded here, and only if the hero can light fires or the area is marked swordless.
    // Otherwise the puzzle would wait for something the hero cannot do.
    if (Entity::getComponent(CollisionComponent::cid, fire) != nullptr && (flags & (kFlagPuzzle | kFlagSecret)) != 0 &&
        (Constants::getPatternFlags(pattern) & kPatternKeepsPuzzle) == 0 && pattern != kPatternShield2 &&
        (firstHeroGear().canLightFire() || (flags & kFlagSwordless) != 0)) {
        Entity::getWritable<CollisionComponent>(fire).flags |= CollisionComponent::kActivatePuzzle;
    }
    if (permanent && Entity::getComponent(HealthComponent::cid, fire) != nullptr) {
        // The fire on a permanent pillar does not store its health, so its state is not carried
        // over.
        Entity::getWritable<HealthComponent>(fire).flags &= ~static_cast<uint64_t>(HealthComponent::kStoreHP);
    }
}

namespace {

void togglePillar(Area& area, const char* name, int x, int y)
{
    const uint32_t eid = area.autoEntity(name, tilePoint(x, y));
    if (eid == 0 || Entity::getComponent(CollisionComponent::cid, eid) == nullptr) {
        return;
    }
    // A sunk pillar blocks nothing; the built category stays for later.
    const bool standing = System::Ent::getHealth(eid).hp > 0;
    Entity::getWritable<CollisionComponent>(eid).category = standing ? uint64_t{CollisionComponent::kStatic} : 0;
}

}  // namespace

void Area::createTogglePillar0Tile(int x, int y)
{
    togglePillar(*this, "togglePillar0", x, y);
}

void Area::createTogglePillar1Tile(int x, int y)
{
    togglePillar(*this, "togglePillar1", x, y);
}

void Area::createPlatformPillarTile(int x, int y)
{
    // The tile diagonally below to the right picks the picture: an empty one gives
    // Platform1Pillar03t.png, any other gives Platform1Pillar05t.png.
    const int variant = Blocks::get(pos, x + 1, y - 1) == kTileEmpty ? 3 : 5;
    const V3f at = tilePoint(x, y);
    char name[40];
    std::snprintf(name, sizeof name, "Platform1Pillar%d%dt.png", 0, variant);
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
    Entity::addComponent(RenderComponent::cid, eid, new RenderComponent(name, 1.0f, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kSky, 0, blockSize, 0, 0));
    entities.push_back(eid);
    // Without a main layer there is nothing to hang the foot on; the pillar itself is already
    // complete and listed.
    if (GameScene::getMainLayer() == nullptr) {
        return;
    }
    std::snprintf(name, sizeof name, "Platform1Pillar%d%db.png", 0, variant);
    const float pixel = static_cast<float>(Kit::pixel());
    // The foot is a bare sprite on the main layer, not an entity, so its place is scaled to pixels
    // by hand. The order of -999 puts it far behind.
    Sprite* foot = Kit::spriteBlend(nullptr, name, true, gx::Vec2(at.x * pixel, (at.y - 19.0f) * pixel),
                                    gx::Vec2(0.5f, 0.0f), GameScene::getMainLayer(), -999.0f, gx::Color3B::WHITE);
    if (foot != nullptr) {
        // The user data holds the area's hash as a number, which marks the foot as belonging to
        // this area. It is not an address and must not be dereferenced.
        foot->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(pos.hashVP())));
    }
}

void Area::createBombablePillarTile(int x, int y)
{
    const uint32_t eid = gatePillar(*this, "BombablePillar", x, y, 3);
    if (eid != 0) {
        // The tile type is passed along because joinPuzzle derives the gate number from it.
        joinPuzzle(*this, eid, kTileBombablePillar);
    }
}

void Area::createGhostPillarTile(int x, int y)
{
    const uint32_t eid = gatePillar(*this, "GhostPillar", x, y, 3);
    if (eid == 0) {
        return;
    }
    Sprite* sprite = spriteOf(eid);
    if (sprite != nullptr) {
        // Mixes half of a pale blue into the sprite's colour: a white pillar ends up near 199,
        // 204, 255.
        sprite->setColor(mix(sprite->getColor(), gx::Color3B(0x90, 0x99, 0xFF), 0.5));
    }
    joinPuzzle(*this, eid, kTileGhostPillar);
}

void Area::createAcidPillarTile(int x, int y)
{
    const uint32_t eid = gatePillar(*this, "AcidPillar", x, y, 7);
    if (eid == 0) {
        return;
    }
    // Flips the pillars in a chequered order, so direct neighbours face opposite ways: column 2,
    // row 4 is flipped and column 3, row 4 is not.
    if ((x + y) % 2 == 0) {
        flipSprite(eid, true);
    }
    joinPuzzle(*this, eid, kTileAcidPillar);
}
