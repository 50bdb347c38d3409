// What happens when an item is touched (bought, taken or refused), and the
// inventory's work each step and frame in a store. Pickups start
// transitions, pause the game, schedule on the clock and write the save,
// all of which stand above the systems room, so they live with the shell.
//
// Sections: the refill rune and the second player, the bench, the shop, the
// free pickups by family, the pickup gesture, the step and frame work.
#include "systems/GearSystem.h"
#include "play/GearSystem_testing.h"

#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/World.h"

namespace {

constexpr FluxType kPickupFluxLiftSword = 6;
constexpr FluxType kPickupFluxLiftSword2 = 7;
constexpr FluxType kPickupFluxItem = 12;
constexpr FluxType kPickupFluxBuyConfirm = 13;
constexpr FluxType kPickupFluxRefill = 15;

// A refused purchase says so at most this often.
constexpr double kRefusalInterval = 3.0;
// How long the rune must have been stood on before it refills.
constexpr double kRefillStill = 0.25;

// When the refusal sound last played (Kit::time seconds).
double gearLastRefusal = 0;

}  // namespace

double& GearSystemTesting::lastRefusal()
{
    return gearLastRefusal;
}

namespace {

// Where the sword's lift takes the hero: it is shown in the sword's own
// cave, and from anywhere else the hero is carried to the level's entrance.
struct SwordLift {
    V3i area;
    FluxType flux;
};

SwordLift swordLift()
{
    const V3i& here = World::getPos();
    if (here.z == -1) {
        return {here, kPickupFluxLiftSword};
    }
    return {World::getEntrancePos(here.z, 0), kPickupFluxLiftSword2};
}

bool pickerStandsStill(const System::Ent& ent)
{
    const V3f& p = ent.position->pos;
    const V3f& l = ent.position->lastPos;
    // A NaN coordinate compares unequal: it never counts as standing.
    return p.x == l.x && p.y == l.y && p.z == l.z && ent.move->dir == kCompassNone;
}

void playPickerSound(System::Ent& ent, const char* key)
{
    ent.profile->profile->playSound(key, false, 0, false);
}

void presentPickedItem(System::Ent& picker)
{
    Flux::transition(World::getPos(), picker.eid, kPickupFluxItem);
}

// The bench's two ingredients make exactly this item.
bool isBenchResultItem(const GearComponent& gear, ItemType type)
{
    for (const auto& recipe : Constants::kItemCombinations) {
        if (recipe[0] == type && ((gear.crafting[0] == recipe[1] && gear.crafting[1] == recipe[2]) ||
                                  (gear.crafting[0] == recipe[2] && gear.crafting[1] == recipe[1]))) {
            return true;
        }
    }
    return false;
}

// The gesture that shows the item was taken: the picker bends for it when it
// touched it itself, and the item's picture rises over whoever gets it.
void pickupItemGesture(System::Ent& picker, uint32_t itemEid, uint32_t toucher, ItemType type)
{
    const GearComponent& gear = *picker.gear;
    if (toucher == picker.eid && picker.move->lastDir != kCompassN && !gear.isReady(kItemSword) &&
        (picker.render->flags & RenderComponent::kAnimOverridable) != 0 &&
        !Constants::isStore(World::getPos().z) && picker.render->full()) {
        picker.render->setAnimation(RenderSystem::getAnimKey(picker, "pickup", false), 0,
                                    RenderSystem::getAnimKey(picker, kIdle, false), -1);
        const bool itemLeft = picker.position->pos.x > System::Ent::getPosition(itemEid).pos.x;
        picker.render->flipX = itemLeft;
        if (picker.render->sprite != nullptr) {
            picker.render->sprite->setFlippedX(itemLeft);
        }
    }
    System::Ent* second = GameScene::hero(1);
    const uint32_t secondEid = second != nullptr ? second->eid : 0;
    const bool toPicker = toucher != secondEid && picker.eid == Game::getMyPlayerEid(0);
    Anims::itemGotten(toPicker ? picker.eid : toucher, type, 0.3f, false);
}

// The hero's health display after its maximum changed.
void refillPickerHearts(System::Ent& picker, const GearComponent& gear)
{
    HealthSystem::setMaxHP(picker);
    if (picker.health->full()) {
        picker.health->hp = picker.health->maxHp;
    }
    GameScene::setLifeContainers(gear.countLifeContainers());
    GameScene::setLife(picker.health->hp);
}

// A container refill: the container is had, its item fills up and the save
// keeps the new count at once.
void takeItemContainer(System::Ent& picker, uint32_t itemEid, ItemType type, ItemType filled, const char* saveKey)
{
    GearComponent& gear = *picker.gear;
    Flux::setItem(gear.filterItemType(type));
    gear.counts[type] = 1;
    gear.counts[filled] = gear.getMax(filled);
    gear.clamp();
    gear.autoEquipItem(filled);
    Anims::removeItem(itemEid, 0.25f);
    presentPickedItem(picker);
    if (filled == kItemBomb) {
        GameScene::setBombs(gear.count(kItemBomb));
    } else if (filled == kItemCactus) {
        GameScene::setCacti(gear.count(kItemCactus));
    }
    GameScene::setItemImage(gear.getEquipIndex(filled), filled);
    Game::setSaveGameKeyVal(saveKey, std::to_string(gear.count(filled)));
}

// A key: the first of the game is presented, later ones only sound.
void takeItemKey(Area& area, System::Ent& picker, uint32_t itemEid, uint32_t toucher, ItemType type)
{
    GearComponent& gear = *picker.gear;
    bool first = true;
    for (int level = 1; level <= 10 && first; ++level) {
        for (int n = 1; n <= 8 && first; ++n) {
            first = gear.count(Constants::getItemTypeForDungeonKey(level, n)) <= 0;
        }
    }
    gear.counts[type] = static_cast<int>(Constants::getItemMax(type));
    gear.clamp();
    GameScene::setKeys(gear.countKeys(World::getPos().z));
    GameScene::drawMap(area.pos);
    gear.autoEquipItem(type);
    Anims::removeItem(itemEid, 0.25f);
    if (first) {
        presentPickedItem(picker);
    } else {
        playPickerSound(picker, "pickup");
        pickupItemGesture(picker, itemEid, toucher, type);
    }
}

void takeItemQuarter(System::Ent& picker, uint32_t itemEid, ItemType type)
{
    GearComponent& gear = *picker.gear;
    gear.counts[type] = static_cast<int>(Constants::getItemMax(type));
    Anims::removeItem(itemEid, 0.25f);
    presentPickedItem(picker);
    playPickerSound(picker, "pickup");
    if (gear.countLifeContainerQuarters() > 3) {
        constexpr ItemType kLastContainer = 109;
        if (gear.count(kLastContainer) <= 0) {
            gear.counts[kLastContainer] = 1;
        }
        int spent = 0;
        for (ItemType q = kItemLifeContainerQ1; q <= 117 && spent < 4; ++q) {
            if (gear.count(q) > 1) {
                gear.counts[q] = 1;
                ++spent;
            }
        }
        Anims::courage(picker.eid);
    }
    gear.clamp();
    refillPickerHearts(picker, gear);
}

void takeItemFlaskRefill(System::Ent& picker, ItemComponent& offered)
{
    GearComponent& gear = *picker.gear;
    constexpr ItemType kQuestComplete = 150;
    if (gear.count(kItemFlaskQuest) == 2) {
        gear.counts[kItemFlaskQuest] = 1;
        gear.counts[kQuestComplete] = 1;
        World::clearName(0, "Brutus");
    } else if (const ItemType empty = gear.getEmptyFlask(); empty != 0) {
        gear.useFlask(empty);
        gear.autoEquipItem(gear.getFullFlask());
        Flux::setItem(gear.getFullFlask());
    }
    playPickerSound(picker, "pickup");
    presentPickedItem(picker);
    offered.type = 0;  // the rune stays; only its offer is spent
}

// Anything else: one more of it through the inventory's rules, presented
// unless it is a plain refill of something had.
void takeItemOther(Area& area, System::Ent& picker, uint32_t itemEid, uint32_t toucher, const ItemComponent& offered)
{
    GearComponent& gear = *picker.gear;
    const ItemType type = offered.type;
    const bool presented = type != kItemBomb && type != kItemSuperBomb &&
                           !(type == kItemCactus && offered.price == 0 && gear.maybeHad(kItemCactus));
    // In a shop the table price was paid, whatever the component says now.
    const int value = Constants::isStore(area.pos.z) ? static_cast<int>(Constants::getItemPrice(type)) : offered.price;
    gear.increment(type, value);
    float removal = 0.25f;
    float presentation = 0.0f;
    if (Constants::isLifeContainer(type)) {
        refillPickerHearts(picker, gear);
        const float d = Anims::courage(picker.eid);
        removal = 0.15f * d;
        presentation = d;
    }
    Anims::removeItem(itemEid, removal);
    if (presented && presentation <= 0.0f) {
        presentPickedItem(picker);
    } else if (presented) {
        const uint32_t eid = picker.eid;
        Tick::scheduleAfterUpdate([eid] {
            Game::setPaused(true, "pickupItem");
            MoveSystem::syncLastPos();
            System::Ent hero(eid);
            if (hero.move->full()) {
                hero.move->dir = kCompassNone;
            }
            if (hero.render->full() && hero.render->animName.find("pickup") != std::string::npos) {
                hero.render->setAnimation(RenderSystem::getAnimKey(hero, kIdle, false), -1);
            }
        });
        Tick::scheduleBeforeTick(
            [eid] {
                Tick::scheduleAfterUpdate([] { Game::setPaused(false, "pickupItem"); });
                System::Ent hero(eid);
                presentPickedItem(hero);
            },
            presentation);
    } else {
        playPickerSound(picker, "pickup");
        pickupItemGesture(picker, itemEid, toucher, type);
    }
    GameScene::setHeroStates();
}

}  // namespace

void GearSystem::pickupItem(Area& area, System::Ent& picker, uint32_t itemEid, uint32_t toucher)
{
    System::Ent item(itemEid);
    ItemComponent& offered = item.item();
    const ItemType type = offered.type;

    // The refill rune has no offer of its own: standing on it asks for one.
    if (offered.empty()) {
        if (toucher == Game::getMyPlayerEid(0) && pickerStandsStill(picker) && picker.move->idleTime > kRefillStill &&
            item.name().name == "Refill" && !StorySystem::canRunAction("refill1", area, 1.0 / 30.0, false) &&
            !RenderSystem::hasCountdown()) {
            Flux::transition(World::getPos(), picker.eid, kPickupFluxRefill);
        }
        return;
    }

    // The second player's finds of money and keys go to the first hero.
    if (picker.eid != Game::getMyPlayerEid(0) && (picker.collision->category & CollisionComponent::kFriend) != 0) {
        const bool shared = Constants::isDiamonds(type) || Constants::isKey(type);
        System::Ent* first = GameScene::hero(0);
        if (picker.eid == Game::getMyPlayerEid(1) && shared && first != nullptr && first->eid != picker.eid) {
            pickupItem(area, *first, itemEid, toucher);
        }
        return;
    }

    if (picker.gear->empty()) {
        return;
    }
    GearComponent& gear = *picker.gear;

    // An ingredient taken back off the bench.
    for (unsigned entry = 0; entry < 2; ++entry) {
        if (type == gear.crafting[entry]) {
            gear.reEquipCrafting(entry);
            playPickerSound(picker, "pickup");
            area.deleteEntity(itemEid);
            GameScene::setHeroStates();
            return;
        }
    }

    // Only the bench's own result uses up its ingredients; anything else
    // picked up at the smith (a refused purchase, a diamond) leaves them.
    if (area.canCraft() && isBenchResultItem(gear, type)) {
        for (ItemType ingredient : gear.crafting) {
            gear.counts[ingredient] -= 1;
        }
        gear.clamp();
    }

    if (offered.price > 0) {
        if (!pickerStandsStill(picker)) {
            return;
        }
        const bool affordable = gear.count(kItemDiamond) >= offered.price && gear.count(type) < gear.getMax(type) &&
                                (type != kItemFlaskRefill || gear.count(kItemFlaskQuest) == 2 ||
                                 gear.countEmptyFlasks() > 0);
        if (affordable) {
            if (Flux::getItem() != type && Flux::getItem() != kItemTeleport) {
                Kit::log("[%d] Offered %s for %d diamonds", Tick::getTick(), Constants::getItemKey(type).c_str(),
                         offered.price);
                Flux::setItem(type);
                Flux::transition(area.pos, picker.eid, kPickupFluxBuyConfirm);
            }
        } else if (Kit::time() - gearLastRefusal > kRefusalInterval) {
            Kit::log("[%d] Refused %s for %d diamonds: %d held", Tick::getTick(), Constants::getItemKey(type).c_str(),
                     offered.price, gear.count(kItemDiamond));
            playPickerSound(picker, "notEnough");
            gearLastRefusal = Kit::time();
        }
        return;
    }

    // The sword is lifted by a transition; while another one runs it stays
    // in its stone to be taken later.
    SwordLift lift{};
    if (type == kItemSword) {
        lift = swordLift();
        if (!Flux::accepts(lift.area, lift.flux)) {
            return;
        }
    }
    // Taken: the contact pass, a slide or a flying hat must not take it
    // again in the steps before it is gone. The refill rune stays one.
    if (type != kItemFlaskRefill && item.collision->full()) {
        item.collision->category &= ~uint64_t{CollisionComponent::kItem};
    }

    Flux::setItem(type);
    ItemStatus status;
    area.getItemStatus(area.getItemStatusIndex(item.position->pos, type, ItemStatus::dropped), status);
    if (status.index >= 0) {
        status.type = ItemStatus::collected;
        area.setItemStatus(status);
    }
    const std::string& key = Constants::getItemKey(type);
    if (!key.empty()) {
        StorySystem::setStatus("got-" + key, true);
    }

    if (type == kItemSword) {
        Flux::transition(lift.area, picker.eid, lift.flux);
    } else if (type == kItemLife) {
        if (!HealthSystem::changeHP(picker.eid, Constants::hp(1), 0)) {
            playPickerSound(picker, "pickup");
        }
        Anims::removeItem(itemEid, 0.25f);
        pickupItemGesture(picker, itemEid, toucher, type);
    } else if (Constants::isDiamonds(type)) {
        gear.counts[kItemDiamond] += static_cast<int>(Constants::getItemPrice(type));
        gear.clamp();
        Anims::removeItem(itemEid, 0.25f);
        playPickerSound(picker, "diamond");
        GameScene::countDiamonds(gear.count(kItemDiamond));
        pickupItemGesture(picker, itemEid, toucher, type);
    } else if (Constants::isBombContainer(type)) {
        takeItemContainer(picker, itemEid, type, kItemBomb, "items.bomb");
    } else if (Constants::isSuperBombContainer(type)) {
        takeItemContainer(picker, itemEid, type, kItemSuperBomb, "items.superBomb");
    } else if (Constants::isCactusContainer(type)) {
        takeItemContainer(picker, itemEid, type, kItemCactus, "items.cactus");
    } else if (Constants::isKey(type)) {
        takeItemKey(area, picker, itemEid, toucher, type);
    } else if (Constants::isDiamondStash(type)) {
        gear.counts[type] = 1;
        gear.counts[kItemDiamond] += static_cast<int>(Constants::getItemPrice(type));
        gear.clamp();
        Anims::removeItem(itemEid, 0.25f);
        presentPickedItem(picker);
        GameScene::countDiamonds(gear.count(kItemDiamond));
        pickupItemGesture(picker, itemEid, toucher, type);
    } else if (Constants::isLifeContainerQuarter(type)) {
        takeItemQuarter(picker, itemEid, type);
    } else if (type == kItemFlaskRefill) {
        takeItemFlaskRefill(picker, offered);
    } else {
        takeItemOther(area, picker, itemEid, toucher, offered);
    }
    Kit::log("Picked up %s: %d held, %d diamonds", key.c_str(), gear.count(type), gear.count(kItemDiamond));
}

void GearSystem::tick(double /*step*/)
{
    System::Ent* hero = GameScene::hero(0);
    if (hero == nullptr) {
        return;
    }
    if (hero->gear->isReady(kItemSword)) {
        StorySystem::setStatus("swordReady", true);
    }
    const Area& area = Area::area();
    const bool visible = hero->render->full() && hero->render->sprite != nullptr && hero->render->sprite->isVisible();
    if ((area.flags & kFlagStore) == 0 || !Constants::isStore(area.pos.z) || !visible) {
        return;
    }
    animateStore(0);
    const ItemType offered = Flux::getItem();
    if (Anims::getItemInfoSize() == V2f() && offered != 0 && offered != kItemTeleport) {
        Flux::setItem(0);
    }
}

void GearSystem::animateStore(double /*frameTime*/)
{
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        Anims::showItemInfo(eid, 30.0f, 36.0f);
    }
}
