// Teleporting: the hero leaves in a flash (dropping its cube first when the
// teleport item sends it, and choosing the destination on the map) and
// appears in the new area, picking the cube up again. The fade pair between
// the two stores the return point and places the heroes.
#include <functional>

#include "area/Area.h"
#include "base/Constants.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "systems/GearSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

using namespace Flux;

namespace {

// The only type for which leaving with the item opens the map to choose a destination.
constexpr FluxType kTeleportType = 4;

// Silent for eid 0 and for an entity without a profile. The delayed steps rely on this, as their
// entity may be gone by the time they run.
void playOn(uint32_t eid, const char* key)
{
    const System::Ent ent(eid);
    if (eid != 0 && ent.profile->full() && ent.profile->profile != nullptr) {
        ent.profile->profile->playSound(key, false, eid, false);
    }
}

// The step runs on the hero's sprite under the key after the delay; without
// a sprite (or a delay) it runs at once.
void onSprite(const System::Ent& ent, float delay, const char* key, const std::function<void()>& step)
{
    // The step is copied into the schedule and may run long after the caller has returned, so the
    // steps passed in capture ids and values, not references to entities. The key lets a waiting
    // step be cancelled, as PhaseTeleportIn::begin does.
    gx::Sprite* sprite = ent.render->full() ? ent.render->sprite : nullptr;
    if (sprite == nullptr || delay <= 0) {
        step();
        return;
    }
    sprite->scheduleOnce([step](float) { step(); }, delay, key);
}

// The hero sets its cube down and the cube wakes up.
void dropCube(uint32_t eid, const V3f& offset, double duration)
{
    const System::Ent ent(eid);
    if (!ent.position->full()) {
        return;
    }
    // Plays the drop once and then settles into idle.
    ent.setAnimation(RenderSystem::getAnimKey(ent, "drop", false), 0, RenderSystem::getAnimKey(ent, kIdle, false),
                     -1);
    const uint32_t cube = Area::area().createTeleportCube(ent.position->pos + offset, false);
    playOn(eid, "dropItem");
    if (cube == 0) {
        return;
    }
    // Both delays count from the drop: the cube opens at 0.9 s and warms up at 1.38 s. Only the
    // cube's id is kept, and its position is looked up again when the waves start.
    onSprite(ent, 0.9f, "teleportCubeOpen", [cube] { playOn(cube, "open"); });
    onSprite(ent, 1.38f, "teleportCubeAnim", [cube, duration] {
        const System::Ent c(cube);
        if (c.position->full()) {
            const V3f& at = c.position->pos;
            // For a phase of 2.72 s the waves last 1.62 s, and with a sword to sheathe first, 3.52
            // - 1.1 = 2.42 s.
            Lens::pushEffect(new Lens::CubeWaves(duration - 1.1, gx::Vec2(at.x, at.y + 16), 121.8f));
        }
        playOn(cube, "warmUp");
    });
}

}  // namespace

// ---- leaving -----------------------------------------------------------------------

V3f teleportCubeOffset(bool flipped, bool north)
{
    // Mirroring the hero changes only the sign of x. Facing north the cube lies close and above,
    // otherwise further to the side and below.
    if (flipped) {
        return north ? V3f(-3, 4, 0) : V3f(-10, -4, 0);
    }
    return north ? V3f(3, 4, 0) : V3f(10, -4, 0);
}

void PhaseTeleportOut::begin(System::Ent& ent)
{
    GameScene::showHud(false);
    const bool withItem = fluxItem == kItemTeleport;
    // Read before sheathSword is called below, since both the duration and the delay of the cube
    // depend on the sword still being out.
    const bool swordOut = ent.gear->full() && ent.gear->isReady(kItemSword);
    // Gives 0.5 s plain, 1.3 s with the sword out, 2.72 s with the item and 3.52 s with both.
    fluxDuration = (withItem ? 2.72 : 0.5) + (swordOut ? 0.8 : 0.0);
    const bool flipped = ent.render->full() && ent.render->sprite != nullptr && ent.render->sprite->isFlippedX();
    const bool north = ent.move->full() && ent.move->lastDir == kCompassN;
    const V3f offset = teleportCubeOffset(flipped, north);
    const uint32_t eid = ent.eid;
    if (withItem) {
        const double duration = fluxDuration;
        // The 0.8 s leaves room for sheathing. With no sword out the delay is 0 and the cube is
        // dropped at once, within begin.
        onSprite(ent, swordOut ? 0.8f : 0.0f, "stopAnim", [eid, offset, duration] { dropCube(eid, offset, duration); });
    } else {
        ent.setAnimation(kIdle, -1);
    }
    // The vanishing takes the last second of the phase. A plain teleport of 0.5 s gives a delay of
    // -0.5, which onSprite runs immediately.
    onSprite(ent, static_cast<float>(fluxDuration - 1.0), "teleportAnim", [eid] {
        System::Ent(eid).setAnimation("teleport", 0);
        playOn(eid, "teleportOut");
        for (const System::Ent& hero : GameScene::_heroes) {
            if (hero.eid != eid) {
                hero.setAnimation("teleport", 0);
                if (hero.render->full()) {
                    hero.render->flags &= ~RenderComponent::kAnimOverridable;
                }
            }
        }
    });
    GearSystem::sheathSword();
    Anims::destroyTophat(0);
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.eid != eid) {
            hero.setAnimation(kIdle, -1);
        }
    }
    if (RenderSystem::hasCountdown()) {
        // With the clock running there is one way out: the start.
        newAreaPos = World::getStartPos(0);
    } else if (fluxType == kTeleportType && withItem && fluxPreviousPhase != kPhaseTeleportIn) {
        // Put at the front of the queue, so the map opens right after this phase and before the
        // phases already waiting. Coming straight from an arrival, the choice is not offered.
        fluxPhases.push_front(kPhaseGear);
        fluxString = "Map";
    }
}

void PhaseTeleportOut::end(System::Ent&)
{
    // The hook may be unset, and calling an empty one would fail.
    if (menuFrontEnd().clear) {
        menuFrontEnd().clear(0);
    }
    // Leaving a goal area for layer 0 closes instead of fading out. The entries are replaced in
    // place, so the order and length of the queue stay the same.
    if ((Area::area(oldAreaPos).flags & kFlagGoal) != 0 && newAreaPos.z == 0) {
        for (int& phase : fluxPhases) {
            if (phase == kPhaseFadeout) {
                phase = kPhaseClose;
            }
        }
    }
}

// ---- arriving ----------------------------------------------------------------------

PhaseTeleportIn::PhaseTeleportIn()
{
    // Coming up from another layer to layer 0 moves the song on by one, from 3 to 4 for example. A
    // value of 0 is left alone.
    onFadeinBegin = [] {
        const int song = World::getValue("overworldSongIndex");
        if (oldAreaPos.z != 0 && newAreaPos.z == 0 && song != 0) {
            World::setValue("overworldSongIndex", song + 1);
        }
    };
}

void PhaseTeleportIn::begin(System::Ent& ent)
{
    const bool withItem = fluxItem == kItemTeleport;
    // With the item the phase has to outlast the pickup at 1.5 s below.
    fluxDuration = withItem ? 1.6 : 0.5;
    const auto appear = [](const System::Ent& hero) {
        if (hero.render->full() && hero.render->sprite != nullptr) {
            // Undoes any hiding or fading of the sprite before the arrival animation plays.
            hero.render->sprite->setOpacity(255);
            hero.render->sprite->setVisible(true);
        }
        hero.setAnimation("teleportIn", 0, kIdle, -1);
    };
    if (ent.render->full() && ent.render->sprite != nullptr) {
        // Cancels a departure step that is still waiting, which would otherwise play the leaving
        // animation over the arrival.
        ent.render->sprite->unschedule("teleportAnim");
    }
    if (ent.move->full()) {
        ent.move->lastDir = kCompassS;
    }
    appear(ent);
    playOn(ent.eid, "teleportIn");
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.eid != ent.eid) {
            appear(hero);
            if (hero.render->full()) {
                hero.render->flags &= ~RenderComponent::kAnimOverridable;
            }
        }
    }
    if (withItem) {
        const uint32_t eid = ent.eid;
        onSprite(ent, 1.0f, "pickupCubeAnim", [eid] { System::Ent(eid).setAnimation("pickup", 0, kIdle, -1); });
        // Half a second into the pickup animation the cube is found by name, as the eid from the
        // departure is not carried over, and then deleted. If there is none, neither sound nor
        // deletion follows.
        onSprite(ent, 1.5f, "pickupCube", [eid] {
            if (const uint32_t cube = NameComponent::find("TeleportCube", 0, 0)) {
                playOn(eid, "pickup");
                Area::area().deleteEntity(cube);
            }
        });
    }
}

void PhaseTeleportIn::end(System::Ent& ent)
{
    // The engine does not clear the item itself, so without this the next teleport would still
    // count as sent by the item.
    fluxItem = 0;
    if (ent.health->full() && ent.health->hp == ent.health->maxHp) {
        disableRefill();
    }
}
