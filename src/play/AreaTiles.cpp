// What the tile creators share: secret passages through blocking tiles, deep
// fog over fields of one kind, pickups hidden in shaken scenery, and the
// effect requests they hand to the play scene.
#include "play/AreaTiles.h"

#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "play/Game.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "world/Blocks.h"
#include "world/Maze.h"
#include "world/World.h"

// These helpers work on entities the tile creators have already made, reached by their entity id,
// and decide what a single tile adds to them. Answers about the ground come from Blocks and the
// Area's own fields, while answers about the inventory come from hero 0 through firstHeroGear. A
// pickup goes from addJostleItem, which settles whether there is one, through jostleDrop, which
// picks the kind, to giveJostleItem, which attaches it. Fog goes from createDeepFog's tests to
// requestDeepFog, and like the wind it is handed on to Anims.
const GearComponent& firstHeroGear()
{
    return System::Ent::getGear(GameScene::hero(0)->eid);
}

// The half tile is added across but not upwards: tile (3, 2) gives 3.5 block widths and exactly 2
// block heights.
V3f tilePoint(int x, int y)
{
    return V3f((static_cast<float>(x) + 0.5f) * Area::blockSize.x, static_cast<float>(y) * Area::blockSize.y, 0);
}

bool makeSecretPath(Area& area, uint32_t eid, int x, int y, bool check)
{
    if (check && !area.isSecretPath(x, y)) {
        return false;
    }
    // Tested before getWritable and before the secret is attached, so an entity without a
    // collision box is refused and stays unchanged.
    if (Entity::getComponent(CollisionComponent::cid, eid) == nullptr) {
        return false;
    }
    CollisionComponent& box = Entity::getWritable<CollisionComponent>(eid);
    const CompassDir side = area.getSecretDir(x, y, -1, -1);
    if (side == kCompassW || side == kCompassE) {
        // Low enough for the hero to slip through sideways.
        const float heroHeight = System::Ent::getCollision(GameScene::hero(0)->eid).size.y;
        // The hero's height and 2 units of slack come off the box. A box 32 high and a hero 10
        // high leave 20; a box 8 high would come to -4 and is held at 1, so the height stays
        // positive.
        box.size.y = clampf(box.size.y - heroHeight - 2.0f, 1.0f, 2.0f * Area::blockSize.y);
    } else {
        // The box stays on the entity at its old size and only loses its category.
        box.category = 0;
    }
    Entity::addComponent(SecretComponent::cid, eid, new SecretComponent(kDoorSecretPath));
    return true;
}

// Collects the area's fog kinds, then holds the tile and its neighbours against that one list. The
// kinds count together, so water beside a pillar still counts as surrounded when both are listed.
void createDeepFog(Area& area, uint32_t eid, int x, int y)
{
    constexpr PatternType kPatternCold = 132;
    // At most four kinds; a fixed array keeps the per-tile call free of
    // allocation.
    TileType kinds[4];
    int n = 0;
    if ((area.flags & kFlagSwordless) != 0) {
        kinds[n++] = area.getWallTile();
    }
    if (area.pos.z == 0 && World::getMaze(0).hasStyles(area.pos.x, area.pos.y, *kStylesWaterDeepFog)) {
        kinds[n++] = kTileWater;
    }
    if (area.styleChar == 'T' && area.outdoorness > 0.5f) {
        kinds[n++] = kTileSky;
    }
    if (area.pattern == kPatternCold) {
        kinds[n++] = kTilePillar;
    }
    // An area without a fog kind is finished before a single block is read.
    if (n == 0) {
        return;
    }
    const TileType here = Blocks::get(area.pos, x, y);
    bool listed = false;
    for (int i = 0; i < n; ++i) {
        listed = listed || kinds[i] == here;
    }
    if (!listed) {
        return;
    }
    // Both loops also test this flag, so the first neighbour of an unlisted kind ends the search.
    bool surrounded = true;
    for (int dy = -1; dy <= 1 && surrounded; ++dy) {
        for (int dx = -1; dx <= 1 && surrounded; ++dx) {
            if (dx == 0 && dy == 0) {
                continue;
            }
            const TileType near = Blocks::get(area.pos, x + dx, y + dy);
            bool found = false;
            for (int i = 0; i < n; ++i) {
                found = found || kinds[i] == near;
            }
            surrounded = found;
        }
    }
    // A tile outside the area is excused from the neighbour test only; its own kind must still
    // have passed the list above.
    if (!area.isValidPos(x, y) || surrounded) {
        requestDeepFog(area, eid, x, y);
    }
}

namespace {

// The small pickup a shaken bush, tree or lamp lets fall: q is the chance
// value scaled to the probability.
ItemType jostleDrop(float q, float probability, const GearComponent& gear)
{
    // The bands are tried in rising order, and one whose condition fails passes q on to the next.
    // A q of 0.2 gives a cactus, without cactus containers a bomb, then a super bomb, and at last
    // a diamond. A probability of 1 rules out the life and turns the plain diamond into the 20
    // one.
    if (q < 0.133f && probability < 1.0f) {
        return kItemLife;
    }
    if (q < 0.233f && gear.countCactusContainers() > 0) {
        return kItemCactus;
    }
    if (q < 0.333f && gear.countBombContainers() > 0) {
        return kItemBomb;
    }
    if (q < 0.36f && gear.countSuperBombContainers() > 0) {
        return kItemSuperBomb;
    }
    return probability < 1.0f ? kItemDiamond : kItemDiamond20;
}

void giveJostleItem(uint32_t eid, ItemType item)
{
    Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
    if (Entity::getComponent(HealthComponent::cid, eid) != nullptr) {
        Entity::getWritable<HealthComponent>(eid).rechargeDuration = 0;
    }
}

}  // namespace

void addJostleItem(Area& area, int x, int y, uint32_t eid, float value, float probability)
{
    if (!area.isValidPos(x, y) || eid == 0) {
        return;
    }
    const HealthComponent& health = System::Ent::getHealth(eid);
    // Scenery that has already lost hit points gets nothing, neither the hidden item nor a drop.
    if (health.hp != health.maxHp) {
        return;
    }
    const bool hiddenHere = (area.hiddenKind == 0 || area.hiddenKind == 1 || area.hiddenKind == 4) &&
                            area.hiddenPos.x == x && area.hiddenPos.y == y;
    if (hiddenHere) {
        if (area.hiddenKind == 1 && Entity::getComponent(HealthComponent::cid, eid) != nullptr) {
            // Only fire opens it: no shaking, and only ground and fire touch it.
            Entity::getWritable<HealthComponent>(eid).flags &= ~static_cast<uint64_t>(HealthComponent::kJostle);
        }
        if (area.hiddenKind == 1 && Entity::getComponent(CollisionComponent::cid, eid) != nullptr) {
            // This replaces the whole mask instead of adding to it, so whatever the box reacted to
            // before is gone.
            Entity::getWritable<CollisionComponent>(eid).mask = CollisionComponent::kFire | CollisionComponent::kGround;
        }
        const ItemType item = area.getItem();
        if (item != 0 && firstHeroGear().count(item) <= 0) {
            giveJostleItem(eid, item);
        }
        // The return stands outside the item test: a hidden place whose item is missing or already
        // held stays empty and does not fall back to a random drop.
        return;
    }
    // For values from 0 up this also protects the division below, since a probability of 0 returns
    // here.
    if (value >= probability) {
        return;
    }
    if (probability < 1.0f && !area.areAnySurroundingTiles(x, y, *kTilesOpen)) {
        return;
    }
    // Dividing stretches the values that passed over the full range from 0 to 1. A value of 0.05
    // under a probability of 0.2 becomes 0.25, which lands in the bomb band if the hero can carry
    // bombs.
    giveJostleItem(eid, jostleDrop(value / probability, probability, firstHeroGear()));
}

void shiftSprite(uint32_t eid, float dx, float dy)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (render.empty() || render.sprite == nullptr) {
        return;
    }
    render.sprite->setAnchorPoint(Kit::anchorOffset(render.sprite, gx::Vec2(dx, dy)));
}

void raiseZ(uint32_t eid, float dz)
{
    if (Entity::getComponent(PositionComponent::cid, eid) == nullptr) {
        return;
    }
    PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
    // Both positions rise together, so the difference between them does not change and the lift
    // does not look like a movement.
    p.pos.z += dz;
    p.lastPos.z += dz;
}

Sprite* spriteOf(uint32_t eid)
{
    return System::Ent::getRender(eid).sprite;
}

void flipSprite(uint32_t eid, bool flip)
{
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
    render.flipX = flip;
    if (render.sprite != nullptr) {
        render.sprite->setFlippedX(flip);
    }
}

void castShadow(uint32_t eid)
{
    // Without a render component neither the shadow nor the flag is set.
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    Entity::addComponent(ShadowComponent::cid, eid, new ShadowComponent(true, 0));
    Entity::getWritable<RenderComponent>(eid).flags |= RenderComponent::kInterpolate;
}

void requestWind(const Area& area, int x, int y, uint32_t eid, const std::string& image)
{
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    // Only the horizontal part of the game's wind is passed on.
    Anims::wind(area, x, y, System::Ent::getRender(eid).sprite, image, Game::getWindVector().x);
}

void addFogSprite(Area& area, const V3f& pos, const V3f& size, float scale, float opacity,
                  const gx::Color3B& color, float r1, float r2, float r3)
{
    // The effect is flat: the z of both the position and the size is dropped here.
    Anims::fogSprite(area, gx::Vec2(pos.x, pos.y), gx::Vec2(size.x, size.y), scale, opacity, color, r1, r2, r3);
}

void requestDeepFog(Area& area, uint32_t eid, int x, int y)
{
    Anims::deepFog(area, eid, x, y);
}
