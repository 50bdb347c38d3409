// Items of a single press: the map and the compass of a level, spent on
// their first use; the charge, which charges on one press and strikes on
// the next; the teleport, where the teleport rules allow it.
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "systems/InputSystem_local.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/World.h"

namespace {

constexpr FluxType kFluxTeleport = 4;
constexpr double kSpentCooldown = 1.0;
// A refused map, compass or teleport waits this long: otherwise a held
// button would refuse, with its sound, on every step.
constexpr double kRefusalWait = 1.11;
constexpr double kChargeCooldown = 0.8;
constexpr double kChargeAttackCooldown = 0.5;

// What sets the map and the compass apart; useFinder does the rest. The last three fields shape
// the drone swarm shown on a first use.
struct Finder {
    bool (*usable)(int count);
    void (*firstUse)();
    int drones;
    float duration;
    unsigned color;
};

void launchMapDrones()
{
    GameScene::launchDrones();
}

// The boss status is kept by level, taken from the z of the current world position.
void findBoss()
{
    World::setBossStatus(BossStatus::tracked, World::getPos().z);
    GameScene::launchBioDrone();
}

const Finder kMapFinder{&World::canUseMap, &launchMapDrones, 6, 4.2f, 0xff0000};
const Finder kCompassFinder{&World::canUseCompass, &findBoss, 7, 4.0f, 0x00ff00};

// The item's count doubles as its state: 2 is unused, 1 is spent. A first use launches the drones
// and leaves 1; a later use that the rule still allows launches nothing but empties the slot and
// cools down all the same.
void useFinder(const Finder& finder, int slot, System::Ent& hero)
{
    GearComponent& gear = *hero.gear;
    // The item is read from the slot, so one handler serves every level's map or compass. This
    // must come before the slot is cleared below.
    const ItemType item = gear.equipped[static_cast<size_t>(slot)];
    const int count = gear.count(item);
    if (!finder.usable(count)) {
        hero.input->setCooldown(slot, kRefusalWait);
        itemuse::playCommonSound("invalid");
        return;
    }
    if (count == 2) {
        finder.firstUse();
        if (hero.profile->profile != nullptr) {
            hero.profile->profile->playSound("drones", false, hero.eid, false);
        }
        const V3f& at = hero.position->pos;
        float height = 0;
        if (hero.render->full() && hero.render->sprite != nullptr) {
            // Without a sprite the height stays 0 and the swarm starts at the hero's own position;
            // a sprite 40 high starts it 30 above.
            height = hero.render->sprite->getContentSize().height;
        }
        Anims::Effect swarm("drones", hero.eid, V3f(at.x, at.y + 0.75f * height, at.z), finder.drones,
                            finder.duration);
        swarm.color = finder.color;
        Anims::request(swarm);
    }
    // Set to 1 and not counted down, so a repeated use cannot bring the item to 0 and lose it.
    gear.counts[item] = 1;
    gear.equipped[static_cast<size_t>(slot)] = 0;
    GameScene::setItemImage(slot, 0);
    hero.input->setCooldown(slot, kSpentCooldown);
}

}  // namespace

void itemuse::useMap(int slot, System::Ent& hero)
{
    useFinder(kMapFinder, slot, hero);
}

void itemuse::useCompass(int slot, System::Ent& hero)
{
    useFinder(kCompassFinder, slot, hero);
}

// The slot's ready flag tells the two presses apart: while it is false a press charges, once true
// a press strikes. It is set before the profile is checked, so a hero without the charging
// animation still becomes ready, with no cooldown or sound.
void itemuse::useCharge(int slot, System::Ent& hero)
{
    GearComponent& gear = *hero.gear;
    const auto s = static_cast<size_t>(slot);
    if (!gear.ready[s]) {
        gear.ready[s] = true;
        const Profile* profile = hero.profile->profile;
        if (profile == nullptr || profile->getAnimation("chargeCharge") == nullptr) {
            return;
        }
        hero.input->setCooldown(slot, kChargeCooldown);
        hero.input->clearDirection();
        if (hero.render->full()) {
            hero.render->setAnimation("chargeCharge", 0);
            hero.render->flags |= RenderComponent::kAnimInputLocked;
        }
        profile->playSound("charge", false, hero.eid, false);
        return;
    }
    if (hero.render->full()) {
        // The strike names idle to follow it, whereas the charging animation above is started with
        // nothing after it.
        hero.render->setAnimation(RenderSystem::getAnimKey(hero, "chargeAttack", false), 0,
                                  RenderSystem::getAnimKey(hero, "idle", false), -1);
        hero.render->flags |= RenderComponent::kAnimInputLocked;
    }
    hero.input->setCooldown(slot, kChargeAttackCooldown);
    gear.setReady(kItemSword, false);
}

void itemuse::useTeleport(int slot, System::Ent& hero)
{
    if (InputSystem::canUseTeleport()) {
        StorySystem::setStatus("useTeleport", true);
        // The item is handed to Flux before the transition starts. The destination is the current
        // world position, and a teleport that goes through sets no cooldown here.
        Flux::setItem(kItemTeleport);
        Flux::transition(World::getPos(), hero.eid, kFluxTeleport);
        return;
    }
    playCommonSound("invalid");
    hero.input->setCooldown(slot, kRefusalWait);
}
