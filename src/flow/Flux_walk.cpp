// The short scripted walks before or after the main part of a transition,
// the sword put away first, and the camera's zoom in and back out.
#include <cmath>
#include <set>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/GearComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "play/GameScene.h"
#include "systems/CollisionSystem.h"
#include "systems/GearSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/Blocks.h"

using namespace Flux;

namespace {

// The length a walk keeps when its branch in PhaseWalkTo::begin sets none, as for the two elevator
// types and the ending.
constexpr double kWalkSeconds = 0.5;
constexpr FluxType kWalkDownstairs = 2;
constexpr FluxType kWalkLiftSword = 6;
constexpr FluxType kWalkLiftSword2 = 7;
constexpr FluxType kWalkElevatorUp = 8;
constexpr FluxType kWalkElevatorDown = 9;
constexpr FluxType kWalkRefill = 15;
constexpr FluxType kWalkBikeMount = 18;
constexpr FluxType kWalkWalkTo = 23;
constexpr FluxType kWalkDownToSwordless = 24;
// Offset 0 and scale 1. PhaseWalkTo::begin compares its zoom with this value to see whether a
// branch asked for one, so a branch that wants no zoom simply leaves it.
const V3f kWalkNoZoom(0, 0, 1);
const V3f kWalkVozOffset(16, 0, 0);

// With fewer than two heroes the result has eid 0, so callers test eid before they use it or store
// a position under it.
System::Ent secondHero()
{
    return System::Ent(GameScene::_heroEids.size() > 1 ? GameScene::_heroEids[1] : 0);
}

// Reads both position tables, so the new position has to be stored before the call. Walking from x
// 100 to 80 flips the sprite; an equal x leaves it unflipped.
void mirrorWhenLeft(System::Ent& ent)
{
    if (ent.render->full()) {
        ent.render->setFlipX(oldHeroPos[ent.eid].x > newHeroPos[ent.eid].x);
    }
}

// The average place of those who speak here, heroes left out; (0, 0, 0)
// when no one does.
V3f speakersAt()
{
    // Speakers at (10, 0) and (30, 20) give (20, 10). Those without a position count neither in
    // the sum nor in n.
    V3f sum(0, 0, 0);
    int n = 0;
    for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
        if (GameScene::isHero(eid)) {
            continue;
        }
        const System::Ent e(eid);
        if (e.position->full()) {
            sum += e.position->pos;
            ++n;
        }
    }
    return n > 0 ? sum * (1.0f / static_cast<float>(n)) : sum;
}

}  // namespace

// ---- walking ---------------------------------------------------------------------

void PhaseWalkTo::begin(System::Ent& ent)
{
    // Kept in the object because end hands it to placeItem; the item branch below replaces it.
    placeSlot = 0;
    fluxDuration = kWalkSeconds;
    V3f zoom = kWalkNoZoom;
    Anims::destroyTophat(0);
    StorySystem::cancelAllDialogue();
    // Runs ahead of the branches, so a duration or target they assign replaces one the hook has
    // set.
    runHook(&Phase::onWalkToBegin, HookTarget::kMainOrNext);

    System::Ent second = secondHero();
    const uint32_t e = fluxEid;
    if (fluxType == kWalkDownstairs || fluxType == kWalkDownToSwordless) {
        if (ent.render->full()) {
            // The walk must not turn the sprite; end takes this flag off again.
            ent.render->flags |= RenderComponent::kNoFlipX;
        }
        fluxSetsLastCompassDir = false;
        if (const uint32_t exit = findExit()) {
            const V3f x = System::Ent(exit).position->pos;
            // A hero within 4 units of the exit on both axes is put on it and does not walk. With
            // the exit at (100, 60), a hero at (103, 58) gets length 0, while one at (105, 60)
            // walks for 0.15 seconds.
            if (std::fabs(x.x - oldHeroPos[e].x) <= 4 && std::fabs(x.y - oldHeroPos[e].y) <= 4) {
                fluxDuration = 0;
                oldHeroPos[e] = x;
            } else {
                fluxDuration = 0.15;
            }
            newHeroPos[e] = x;
            if (second.eid != 0 && second.position->full()) {
                const V3f& from = second.position->pos;
                const gx::Vec2 step = vecScaled(gx::Vec2(newHeroPos[e].x - from.x, newHeroPos[e].y - from.y), 4);
                // Added to the target the second hero already has, not put in its place, so it
                // moves a little towards the stairs while the first hero walks onto them.
                newHeroPos[second.eid] += V3f(step.x, step.y, 0);
            }
        }
    } else if (fluxType == kFluxUpstairs) {
        if (ent.render->full()) {
            ent.render->flags |= RenderComponent::kNoFlipX;
        }
        fluxSetsLastCompassDir = false;
        // One block height and one unit further down: with blocks 10 high, a target at y 50
        // becomes 39. It is tested with the hero's own mask and size before it is accepted.
        const V3f below = newHeroPos[e] - V3f(0, 1 + Area::blockSize.y, 0);
        if (ent.collision->full() && ent.move->full() &&
            CollisionSystem::getCollision(e, ent.move->mask, below, ent.collision->size) != 0) {
            fluxDuration = 0.1;  // something stands below: the hero stays on the stairs
        } else {
            fluxDuration = 0.25;
            newHeroPos[e] = below;
        }
    } else if (fluxType == kWalkLiftSword || fluxType == kWalkLiftSword2) {
        fluxDuration = 0.518;
        // When the entity is not found, the targets stay as they were, yet the duration, zoom and
        // hidden HUD below still apply.
        if (const uint32_t sword = NameComponent::find("Vovuverad", 0, 0)) {
            const V3f n = System::Ent(sword).position->pos;
            const bool right = ent.position->pos.x > n.x;
            // Rounded to whole units, then moved to the side the hero comes from. With the sword
            // at x 100.4, a hero on its right goes to 109 and one on its left to 92. The z given
            // here is replaced by the block height near the end of begin.
            V3f at(std::round(n.x), std::round(n.y), 0);
            at.x += right ? 9.0f : -8.0f;
            at.y -= static_cast<float>(Area::area().getTileMaxZ(n));
            newHeroPos[e] = at;
            mirrorWhenLeft(ent);
            if (second.eid != 0) {
                oldHeroPos[second.eid] = second.position->pos;
                // The second hero ends up across the sword from the first: 27 back from 109 is 82,
                // and 27 on from 92 is 119.
                newHeroPos[second.eid] = at + V3f(27.0f * (right ? -1.0f : 1.0f), -4, 0);
            }
        }
        // This type alone adds the zoom and the music fade, and its longer duration replaces the
        // 0.518 set above.
        if (fluxType == kWalkLiftSword) {
            zoom = V3f(-10, 36, 0.5f);
            MusicSystem::fade(0.5);
            fluxDuration = 0.707;
        }
        GameScene::showHud(false);
    } else if (fluxType == kWalkElevatorUp || fluxType == kWalkElevatorDown) {
        RenderSystem::setHeroLightExact(true);
        if (const uint32_t exit = findExit()) {
            newHeroPos[e] = System::Ent(exit).position->pos + V3f(3, 10, 0);
            mirrorWhenLeft(ent);
            setAltHeroPos(second.eid, kWalkVozOffset);
            if (second.eid != 0) {
                // The second hero's walk starts from where it stands now.
                oldHeroPos[second.eid] = second.position->pos;
            }
            GameScene::showHud(false);
        }
    } else if (fluxType == kWalkRefill) {
        if (const uint32_t refill = NameComponent::find("Refill", 0, 0)) {
            const V3f r = System::Ent(refill).position->pos;
            newHeroPos[e] = r + V3f(3, 29, 0);
            zoom = V3f(0, 25, 0.618f);
            fluxDuration = 1.0;
            mirrorWhenLeft(ent);
            if (second.eid != 0) {
                oldHeroPos[second.eid] = second.position->pos;
                newHeroPos[second.eid] = r + V3f(-88, 10, 0);
            }
        }
    } else if (fluxType == kFluxPlaceItem) {
        // Gathers the item types already in the area, so that a held item with one of its type
        // lying there is not put down again.
        std::set<ItemType> lying;
        for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
            lying.insert(System::Ent(eid).item().type);
        }
        // The loop does not stop at the first match: when both crafting slots hold something to
        // place, slot 1 wins. With nothing to place, -1 remains, no place is looked up and end
        // passes -1 on.
        placeSlot = -1;
        if (ent.gear->full()) {
            for (int j = 0; j < 2; ++j) {
                const ItemType held = ent.gear->crafting[static_cast<size_t>(j)];
                if (held != 0 && lying.count(held) == 0) {
                    placeSlot = j;
                }
            }
        }
        // Slots count from 0 and the named places from 1, so slot 0 looks for "ItemPlace1".
        const uint32_t place =
            placeSlot >= 0 ? NameComponent::find("ItemPlace" + std::to_string(placeSlot + 1), 0, 0) : 0;
        if (place != 0) {
            // Slot 0 is served from 20 units to the right of its place and slot 1 from 20 units to
            // the left.
            newHeroPos[e] = System::Ent(place).position->pos + V3f(placeSlot == 0 ? 20.0f : -20.0f, 5, 0);
            const bool west = oldHeroPos[e].x > newHeroPos[e].x;
            if (ent.move->full()) {
                ent.move->lastDir = west ? kCompassW : kCompassE;
            }
            if (ent.render->full()) {
                ent.render->setFlipX(west);
            }
            fluxDuration = getHeroMovementDuration();
        }
    } else if (fluxType == kWalkBikeMount) {
        if (const uint32_t bike = NameComponent::find("Bike", 0, 0)) {
            const System::Ent b(bike);
            // The hero stops above the bike by the height of its collision box, or right at its
            // position when it has none.
            const float h = b.collision->full() ? static_cast<float>(b.collision->size.y) : 0.0f;
            newHeroPos[e] = b.position->pos + V3f(0, h, 0);
            if (ent.move->full()) {
                ent.move->lastDir = kCompassS;
            }
            fluxDuration = getHeroMovementDuration();
        }
    } else if (fluxType == kFluxEnding) {
        // Target and present place are the same, so the hero stands still for the default half
        // second.
        newHeroPos[e] = ent.position->pos;
        if (ent.move->full()) {
            ent.move->lastDir = kCompassS;
        }
    } else if (fluxType == kWalkWalkTo) {
        fluxDuration = 0.707;
        const V3f a = speakersAt();
        const V3f& p = ent.position->pos;
        const gx::Vec2 d = vecScaled(gx::Vec2(a.x - p.x, a.y - p.y), 1);
        // A quarter of the 0.707 seconds, about 0.177. At a speed of 100 and a direction of (1, 0)
        // the hero goes about 17.7 units, a short step towards the speakers and not the whole way.
        const float reach = static_cast<float>(0.25 * fluxDuration);
        const V3f speed = ent.move->full() ? ent.move->speed : V3f(0, 0, 0);
        const V3f walked = p + V3f(d.x * reach * speed.x, d.y * reach * speed.y, 0);
        // The target is replaced only after getAnyValidPosition has answered for it, which needs
        // the hero's size and mask; without those components it stays as it was.
        if (ent.collision->full() && ent.move->full()) {
            newHeroPos[e] = MoveSystem::getAnyValidPosition(e, walked, ent.collision->size, ent.move->mask, false);
        }
        mirrorWhenLeft(ent);
        if (second.eid != 0 && second.position->full()) {
            oldHeroPos[second.eid] = second.position->pos;
            V3f at = newHeroPos[e];
            // Placed beside the first hero's target: on its right when the speakers are left of
            // the second hero, otherwise on its left. Vertically it goes towards the middle: in an
            // area 200 high, a second hero at y 150 is put 30 lower.
            at.x += a.x < second.position->pos.x ? 40.0f : -40.0f;
            at.y += second.position->pos.y > 0.5f * Area::area().size.y ? -30.0f : 30.0f;
            if (second.collision->full() && second.move->full()) {
                at = MoveSystem::getAnyValidPosition(second.eid, at, second.collision->size, second.move->mask,
                                                     false);
            }
            newHeroPos[second.eid] = at;
        }
    }

    // Gives each target the height of the block it lies on, read from newAreaPos. The two downward
    // types are left out because they take their whole position, z included, from the exit.
    if (fluxType != kWalkDownstairs && fluxType != kWalkDownToSwordless) {
        for (const System::Ent& hero : GameScene::_heroes) {
            auto it = newHeroPos.find(hero.eid);
            if (it == newHeroPos.end()) {
                continue;
            }
            V3f& to = it->second;
            // The half is taken off because x counts from a block's edge to its middle: with
            // blocks 16 wide, x 40 is 2.5 blocks and gives column 2. Rows are rounded without it.
            const int column = static_cast<int>(std::lround(to.x / Area::blockSize.x - 0.5f));
            const int row = static_cast<int>(std::lround(to.y / Area::blockSize.y));
            to.z = static_cast<float>(Blocks::getZ(newAreaPos, column, row));
        }
    }
    // A camera that is zoomed in already keeps its zoom. Type 23 gets none here, since the story
    // pushes its own before it asks for that walk.
    if (fluxType != kWalkWalkTo && zoom != kWalkNoZoom && !Lens::isCameraZoomed()) {
        Lens::pushEffect(new Lens::Zoom(fluxDuration, kWalkNoZoom, zoom, 0));
    }
}

// Undoes the flip lock begin may have set and returns the hero to its idle animation before an
// item is placed.
void PhaseWalkTo::end(System::Ent& ent)
{
    if (ent.render->full()) {
        ent.render->flags &= ~RenderComponent::kNoFlipX;
        ent.setAnimation(RenderSystem::getAnimKey(ent, kIdle, false), -1);
    }
    if (fluxType == kWalkBikeMount && ent.move->full()) {
        ent.move->lastDir = kCompassS;
    }
    if (fluxType == kFluxPlaceItem) {
        placeItem(ent, placeSlot);
    }
}

// ---- the sword away, the camera in and out ----------------------------------------

void PhaseSheath::begin(System::Ent& ent)
{
    // Stays 0 when sheathSword answers false, so the phase then takes no time. Otherwise the
    // animation's length counts within limits: 0.3 seconds becomes 0.5, and 3 becomes 2.
    fluxDuration = 0;
    if (GearSystem::sheathSword()) {
        fluxDuration = clampd(ent.getAnimDuration(), 0.5, 2.0);
    }
    GameScene::showHud(false);
}

// Starts from wherever the camera is now, so a zoom under way goes on without a jump. The outside
// additive effect goes off here and comes back on in PhaseZoomout::end.
void PhaseZoomin::begin(System::Ent&)
{
    StorySystem::cancelAllDialogue();
    fluxDuration = 1.0;
    V3f target = kWalkNoZoom;
    if (fluxType == kWalkLiftSword) {
        fluxDuration = 0.5;
        GameScene::showHud(false);
        target = V3f(-10, 20, 0.5f);
    }
    Lens::pushEffect(new Lens::Zoom(fluxDuration, Lens::getCameraPos(), target, 1));
    Lens::enableOutsideAdditive(false);
}

void PhaseZoomout::begin(System::Ent& ent)
{
    // The camera is not touched yet: this phase is a wait, as long as the sword animation when
    // that one is playing, and the zoom starts in end.
    fluxDuration = 1.0;
    if (ent.render->full() && ent.render->animName.find("liftSwordEnd") != std::string::npos) {
        fluxDuration = clampd(ent.getAnimDuration(), 0.1, 2.0);
    }
}

void PhaseZoomout::end(System::Ent&)
{
    // The zoom runs on while the next phase begins.
    Lens::pushEffect(new Lens::Zoom(1.0, Lens::getCameraPos(), kWalkNoZoom, 1));
    Lens::enableOutsideAdditive(true);
}

// The neutral zoom is pushed after the clearing, so it is not among the effects cleared, and with
// length 0 it applies at once.
void resetZoom()
{
    Lens::clearTemporaryEffects();
    Lens::pushEffect(new Lens::Zoom(0, kWalkNoZoom, kWalkNoZoom, 0));
}
