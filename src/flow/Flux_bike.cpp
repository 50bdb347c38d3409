// The bike: the hero mounts it, rises onto the seat and rides off to the
// right, faster and faster, while the companion drifts after; then the
// screen fades and the doors open elsewhere.
#include "area/Area.h"
#include "base/Constants.h"
#include "components/CollisionComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "actions/GXAnimation.h"

using namespace Flux;

namespace {

constexpr double kBikeLiftPause = 0.7;
constexpr float kBikeStartSpeed = 20;
constexpr float kBikeSpeedGain = 250;
constexpr float kBikeCompanionSpeed = 100;

}  // namespace

// If no entity named Bike is found, mountLength and pause stay 0 and the hero keeps its place and
// animation, so tick goes straight to the ride.
void PhaseBikeMount::begin(System::Ent& ent)
{
    mountPos = V3f(0, 0, 0);
    mountLength = 0;
    pause = 0;
    fluxDuration = kSeconds;
    const uint32_t bike = NameComponent::find("Bike", 0, 0);
    if (bike != 0) {
        // The closure keeps the bike's entity number and looks its components up again when it
        // runs, so it has to test render and sprite at that moment.
        Tick::scheduleBeforeTick(
            [bike] {
                const System::Ent b(bike);
                if (b.render->full() && b.render->sprite != nullptr) {
                    b.render->sprite->setVisible(false);
                }
            },
            0);
        if (ent.profile->full() && ent.profile->profile != nullptr && ent.render->full()) {
            if (gx::Animation* mount = ent.profile->profile->getAnimation("bikeMount", ent.render->skin)) {
                mountLength = mount->getDuration();
                // The lift takes time only if the mount animation exists; without it both times
                // stay 0 and the ride starts at once.
                pause = kBikeLiftPause;
            }
        }
        if (ent.render->full()) {
            ent.render->setAnimation("bikeMount", 0, "bikeRide", -1);
        }
        const System::Ent b(bike);
        if (ent.position->full()) {
            ent.position->pos.y -= b.collision->full() ? static_cast<float>(b.collision->size.y) : 0.0f;
            ent.position->lastPos = ent.position->pos;
            mountPos = ent.position->pos;
        }
    }
    // The phase places the hero itself.
    newHeroPos[ent.eid] = V3f(0, 0, 0);
    oldHeroPos[ent.eid] = V3f(0, 0, 0);
}

// Time is read as fluxDuration minus the falling fluxTimer. With a mount animation of 1 s the hero
// stays put until 1 s, rises until 1.7 s and rides from then on.
void PhaseBikeMount::tick(double step)
{
    const System::Ent ent(fluxEid);
    const double elapsed = fluxDuration - fluxTimer;
    const double c = mountLength;
    const double d = pause;
    if (elapsed > c + d) {
        // The hero stops once it is half an area's width from where it mounted; the companion has
        // no such limit and goes on until the phase ends.
        if (ent.position->full() && ent.position->pos.x - mountPos.x < 0.5f * Area::area().size.x) {
            // r grows from 0 to 1 over the ride, so the speed climbs from 20 to 270 units a
            // second.
            const double r = (elapsed - c - d) / (fluxDuration - c - d);
            ent.position->lastPos = ent.position->pos;
            ent.position->pos.x += static_cast<float>((kBikeStartSpeed + kBikeSpeedGain * r) * step);
        }
        const System::Ent voz(NameComponent::find("Voz", 0, 0));
        if (voz.eid != 0 && voz.position->full()) {
            voz.position->lastPos = voz.position->pos;
            voz.position->pos.x += static_cast<float>(kBikeCompanionSpeed * step);
            if (voz.render->full()) {
                voz.render->setAnimation(kIdle, -1);
            }
        }
    } else if (elapsed > c && ent.position->full()) {
        // The rise is measured against all the time left after the mount, so the pause covers just
        // a part of kLift: with 4 s left, 0.7 / 4 or 17.5 percent. The ride changes x alone and
        // keeps the height reached here.
        ent.position->lastPos = ent.position->pos;
        ent.position->pos =
            V3f(mountPos.x, static_cast<float>(mountPos.y + kLift * (elapsed - c) / (fluxDuration - c)), mountPos.z);
    }
}

void PhaseBikeMount::end(System::Ent& ent)
{
    if (ent.render->full()) {
        ent.render->skin.clear();
        ent.render->setAnimation("lyingDown", 0);
    }
    if (ent.shadow().full()) {
        ent.shadow().offsetY = 9;
    }
}
