// The elevators: a platform carries the heroes up or down one level. Each
// elevator phase runs in the area left and again in the area reached, and
// tells the runs apart by the elevator kind of the current area.
#include "area/Area.h"
#include "base/Constants.h"
#include "components/AIComponent.h"
#include "components/ExitComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "services/Kit_sound.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

using namespace Flux;

namespace {

// Runs the platform ride of an elevator trip in two runs, one before the screen fades and one
// after it. A run is a departure when the phase's direction matches the elevator kind of the
// current area, otherwise an arrival. begin sets the height the hero moves to, and each tick hangs
// the platform on the hero, so only the hero needs moving. end puts the platform back and, on
// arrival, resets the world and grounds the heroes. Start heights for the arrival come from the
// fade-in.
constexpr FluxType kElevatorUpType = 8;
constexpr double kElevatorSeconds = 4.0;
constexpr double kElevatorShortSeconds = 1.0;
constexpr float kElevatorRise = 200;
constexpr float kElevatorDrop = 49;
// The green light the platform rides in.
const gx::Color3B kElevatorBeam(161, 241, 8);

void showExit(uint32_t exit, bool visible)
{
    const System::Ent e(exit);
    if (e.render->full() && e.render->sprite != nullptr) {
        e.render->sprite->setVisible(visible);
    }
}

void arrived()
{
    if (World::getPos().z != 0) {
        arrivedDungeon();
    } else {
        arrivedOverworld();
    }
}

void stopElevatorSounds()
{
    RenderSystem::setHeroLightExact(false);
    for (int id : fluxSoundIds) {
        Kit::fadeSound(id, kFadeOut, 0.618, 0);
    }
    fluxSoundIds.clear();
}

}  // namespace

void tickElevate()
{
    const uint32_t exit = findExit();
    const System::Ent hero(fluxEid);
    const System::Ent platform(exit);
    if (exit == 0 || !hero.position->full() || !platform.position->full()) {
        return;
    }
    // Both positions get the same offset, so the platform keeps exactly the hero's step from
    // lastPos to pos.
    platform.position->pos = hero.position->pos + kElevatorHeroOffset;
    platform.position->lastPos = hero.position->lastPos + kElevatorHeroOffset;
    // The fade-in hides the platform's sprite after building the area; this shows it again once it
    // is in place.
    showExit(exit, true);
}

void removeElevatorGlow()
{
    const uint32_t glow = NameComponent::find("ElevatorGlow", 0, 0);
    const System::Ent e(glow);
    if (glow == 0 || !e.render->full() || !e.ai->full()) {
        return;
    }
    // The AI check above makes a second call return early, so the fade is started once.
    Entity::removeComponent(AIComponent::cid, glow);
    if (e.render->sprite != nullptr) {
        Anims::fade(e.render->sprite, 0.2f, e.render->sprite->getOpacity(), 0, true);
    }
}

void PhaseElevator::begin(System::Ent&)
{
    fluxDuration = kElevatorSeconds;
    Area& area = Area::area();
    isUpArea = World::getElevatorFluxType(area) == kElevatorUpType;
    const uint32_t exit = findExit();
    if (exit != 0) {
        // Ticks overwrite the platform's position, so its resting place is kept here for end to
        // restore.
        exitPos = System::Ent(exit).position->pos;
        RenderComponent::setZOrder(exit, kZOrderMid, -16);
        V3f& to = newHeroPos[fluxEid];
        const bool departure = up == isUpArea;
        if (!departure) {
            to.z = static_cast<float>(area.getTileMaxZ(to));
        } else {
            // The hero leaves upwards by 200 or downwards by 49, while an arrival ends on the
            // ground tile. From height 0, a departure up ends at 200 and one down at -49.
            to.z += up ? kElevatorRise : -kElevatorDrop;
        }
        if (up != departure) {
            // Arriving from below and going down take a second.
            fluxDuration = kElevatorShortSeconds;
        }
        Anims::addLightBeam(kElevatorBeam, 0.667f, 1.0f);
        const char* sound = !up ? "Elevate2.wav" : departure ? "Elevate1.wav" : "Elevate3.wav";
        const int id = Kit::playSound(sound, false, 1, 0, false);
        // A negative id means there is no sound to fade later, so it stays out of the list.
        if (id >= 0) {
            fluxSoundIds.push_back(id);
        }
    }
    setAltHeroPos(secondHeroEid(), kVozElevateOffset);
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.move->full()) {
            hero.move->lastDir = kCompassS;
        }
        hero.setAnimation(kIdle, -1);
    }
    removeElevatorGlow();
}

void PhaseElevator::tick(double)
{
    tickElevate();
}

void PhaseElevator::animate(double alpha)
{
    const bool departure = up == isUpArea;
    const double t = departure ? 1 - alpha : alpha;
    // Departure dims from 1 to 0.25 and arrival brightens from 0.25 to 1. The fades between them
    // cover 0.25 to 0 and back, so the light does not jump where phases meet.
    RenderSystem::setFluxAlpha(static_cast<float>(0.25 * (1 - t) + t));
    const Area& area = Area::area();
    area.setMusicIndexParam(static_cast<float>(area.ambienceIndex * alpha));
    MusicSystem::setParameter("Intensity", static_cast<float>(area.getIntensity() * alpha));
}

void PhaseElevator::end(System::Ent&)
{
    const uint32_t exit = findExit();
    const bool departure = up == isUpArea;
    if (!up && !departure) {
        arrived();
    }
    const System::Ent platform(exit);
    if (exit != 0 && platform.position->full()) {
        platform.position->pos = exitPos;
        platform.position->lastPos = exitPos;
        if (departure) {
            showExit(exit, false);
        } else if (!up) {
            RenderComponent::setZOrder(exit, kZOrderLow, 5.1f);
        }
    }
    if (up && !departure) {
        arrived();
    }
    stopElevatorSounds();
}
