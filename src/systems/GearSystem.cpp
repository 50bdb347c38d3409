// The inventory's work each step, the ways items reach an inventory, and
// what containers give up.
#include "systems/GearSystem.h"

#include <algorithm>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "entity/System.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/RenderSystem.h"

// Checks everything before it changes anything, so a refusal leaves the sword, sound and animation
// as they were.
bool GearSystem::sheathSword()
{
    System::Ent& hero = *GameScene::hero(0);
    GearComponent& gear = *hero.gear;
    const int slot = gear.getEquipIndex(kItemSword);
    // The slot is tested before it is used as an index, because an unequipped sword has no valid
    // one.
    if (!Constants::isValidEquipIndex(slot) || !gear.ready[static_cast<size_t>(slot)]) {
        return false;
    }
    RenderComponent& render = *hero.render;
    if (render.empty() || gear.empty()) {
        return false;
    }
    // The slot is put down first, so the hero states and animation keys below are made with the
    // sword already away.
    gear.ready[static_cast<size_t>(slot)] = false;
    hero.profile->profile->playSound("sheath", false, hero.eid, false);
    GameScene::setHeroStates();
    render.setAnimation(RenderSystem::getAnimKey(hero, "sheath", false), 0, RenderSystem::getAnimKey(hero, kIdle, false),
                        -1);
    render.flags &= ~uint32_t(RenderComponent::kAnimOverridable);
    render.flags |= RenderComponent::kAnimInputLocked;
    return true;
}

// Looks for a bomb first and for an item only if none was found. Each call therefore does one
// thing at most: hook a bomb or hand over an item.
bool GearSystem::pickupWithTophat(Area& area, System::Ent& hat)
{
    if (hat.attack->empty()) {
        return false;
    }
    V3f at;
    V3f box;
    AttackSystem::getAttackRect(hat, at, box);
    // The depth of the box is the mean of the two attack depths: 10 and 20 give 15.
    box.z = static_cast<float>(mix(hat.attack->sizeH.z, hat.attack->sizeV.z, 0.5));
    if ((hat.attack->category & CollisionComponent::kTophat) == 0) {
        return false;
    }

    System::Ent* hero = GameScene::hero(0);
    // An empty chain is required, so the hat hooks one bomb at a time and afterwards goes on to
    // items.
    if (hero != nullptr && hero->gear->count(kItemTophatBombs) > 0 && hat.position->full() &&
        hat.position->chain.empty()) {
        const uint32_t bomb =
            CollisionSystem::getCollision(hat.eid, CollisionComponent::kBomb, hat.position->pos, box);
        if (bomb != 0) {
            System::Ent lit(bomb);
            // A bomb in this mood is not hooked, and it also ends the search for items in this
            // call.
            if (lit.ai->mood == kMoodTree) {
                return false;
            }
            hat.position->chain.emplace_back(bomb);
            if (lit.render->full()) {
                lit.render->zOffset = -11;
                if (lit.render->sprite != nullptr) {
                    lit.render->sprite->setAnchorPoint(Kit::anchorOffset(lit.render->sprite, gx::Vec2(-1, 9)));
                }
                lit.render->setAnimation("magnet", -1);
            }
            hero->profile->profile->playSound("pickup", false, 0, false);
            // Hooking a bomb is not reported as a catch, and items wait for the next call.
            return false;
        }
    }

    const uint32_t found = CollisionSystem::getCollision(hat.eid, CollisionComponent::kItem, at, box);
    if (found == 0) {
        return false;
    }
    System::Ent item(found);
    const ItemType type = item.item().type;
    // Goods with a price are never taken by the hat; they stay for an ordinary touch.
    if (item.item().price > 0 || !area.canPickupWithTophat(type)) {
        return false;
    }
    // The item is stopped before the pickup, so no slide or fall carries it on.
    if (item.move->full()) {
        item.move->slide = V2f();
        item.move->zVelocity = 0;
        item.move->zStep = 0;
    }
    // The hat's ai target is its thrower. The thrower becomes the picker, while the hat is named
    // as the entity that touched the item.
    System::Ent thrower(hat.ai->target);
    pickupItem(area, thrower, item.eid, hat.eid);
    return true;
}

// First decides whether the item survives and how it moves, then creates it, plays the effects and
// empties the container last, since the item type is read along the way.
bool GearSystem::emitItem(System::Ent& container, bool force)
{
    ItemComponent& item = container.item();
    if (item.empty()) {
        return false;
    }
    const std::string& title = container.profile->profile->getTitle();
    Area& area = Area::area();
    // A container stays if it is flagged against removal and does not jostle; a bush in an area of
    // hidden kind 1 counts as one that breaks.
    const bool stays = (container.collision->flags & CollisionComponent::kNoRemove) != 0 &&
                       (container.health->flags & HealthComponent::kJostle) == 0 &&
                       !(title == "Bush" && area.hiddenKind == 1);
    float hover = 6.0f;
    V3f velocity(0.0f, 0.1f, 0.0f);
    bool record = false;
    if (stays) {
        // From a container that stays, the item hovers high with no starting velocity; from one
        // that breaks, it keeps the low hover and the small push set above.
        hover = 32.0f;
        velocity = V3f();
    } else if ((container.collision->category & CollisionComponent::kWater) != 0) {
        // floats: not remembered
    } else if (force) {
        record = true;
    } else {
        item.type = 0;  // lost with the container
        return false;
    }
    // This title overrides the values chosen above, whichever branch set them.
    if (title == "Lampatron9009") {
        velocity = V3f(0.0f, 0.1f, 0.0f);
        hover = 0.0f;
    }
    const V3f& pos = container.position->pos;
    Kit::log("%s gives up %s", NameComponent::getAnyName(container.eid).c_str(), Constants::getItemKey(item.type).c_str());
    const uint32_t eid = area.createItem(item.type, V3f(pos.x, pos.y + 1.0f, pos.z), record, velocity, hover);
    auto* box = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    if (box != nullptr) {
        box->size.z = 40.0f;
        if (title == "Chest") {
            // The pickup box reaches down into the chest.
            const float h = 0.5f * Area::blockSize.y;
            auto* position = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
            position->pos.y -= h;
            position->lastPos = position->pos;
            box->size.x += 4.0f;
            box->size.y += h;
            // The sprite stays where it rose; only the box reaches down.
            auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
            if (render != nullptr && render->sprite != nullptr) {
                // Moving the anchor by the same h cancels the drop for the eye. The position is
                // then set in pixels at once, so the sprite matches its new anchor straight away.
                render->sprite->setAnchorPoint(Kit::anchorOffset(render->sprite, gx::Vec2(0.0f, h)));
                const float pixel = static_cast<float>(Kit::pixel());
                render->sprite->setPosition(gx::Vec2(position->pos.x * pixel, position->pos.y * pixel));
            }
        }
    }
    // Items that are not stockable are announced with the "secret" voice.
    if (!Constants::isStockableItem(item.type)) {
        Anims::vozTalk("secret", 5, 0.707f, true);
    }
    if (container.render->full() && container.render->sprite != nullptr) {
        Sprite* sprite = container.render->sprite;
        const gx::Size& size = sprite->getContentSize();
        Anims::sparks(*sprite, gx::Vec2(size.width / 2, size.height / 2), gx::Vec2(32, 32), 8, 1.0f,
                      gx::Color3B::WHITE);
    }
    container.profile->profile->playSound("ambience", true, container.eid, false);
    // A glow drifts up from where the item came out, raised out of a chest
    // or pot that stays.
    Anims::Effect glow("emitGlow", container.eid, pos, 5, 10.0f);
    glow.value = stays ? 27.0f : 0.0f;
    glow.value2 = 30.0f;
    glow.color = 0xFCFACE;
    Anims::request(glow);
    // The shake is three times as strong when the container stays, 1.5 against 0.5.
    Lens::pushEffect(new Lens::Shake(0.618, stays ? 1.5f : 0.5f));
    if (title == "Chest") {
        Anims::lightBeam(gx::Vec2(pos.x, pos.y), 0.5f, gx::Color3B::WHITE, 2.0f);
    }
    item.type = 0;
    // The container is emptied and the effects have played even when no entity could be made; only
    // the return value tells the difference.
    return eid != 0;
}
