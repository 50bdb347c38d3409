// Two staged story events and a story reset: the evil awakening's picture
// on the black screen, the statue that topples, and the hero's "brutus"
// forgotten on arrival in a new layer of the world.
#include <cmath>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "actions/GXAnimate.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_random.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "systems/HealthSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/World.h"

using namespace Flux;

namespace {

// At 5/6 of this, 5.75 s in, the picture starts to fade, which leaves 1.15 s for the fade itself.
constexpr double kAwakeningSeconds = 6.9;
constexpr double kStatueSeconds = 1.0;
// Kept just under kStatueSeconds, so the fall is due 0.058 s before the phase's time is up.
constexpr float kStatueFallDelay = 0.942f;
constexpr float kStatueDustDelay = 0.2f;
constexpr int kStatueDustPuffs = 6;
constexpr ItemType kBrutusItem = 361;
// The picture and motes fade over the last sixth of the scene.
constexpr float kFadeFrom = 5.0f / 6.0f;
// Must stay equal to 1 - kFadeFrom, or the fade would not reach zero exactly at the end of the
// scene.
constexpr float kFadeSpan = 1.0f / 6.0f;

// Works as a pair: begin hides with false and end shows again with true. Heroes without a render
// component, a sprite or a shadow are passed over.
void showHeroesAndShadows(bool visible)
{
    for (System::Ent& hero : GameScene::_heroes) {
        if (hero.render->full() && hero.render->sprite != nullptr) {
            hero.render->sprite->setVisible(visible);
        }
        if (hero.shadow().full()) {
            hero.shadow().setVisible(visible);
        }
    }
}

// The field is made under the given parent and nothing is retained here, so the returned pointer
// is good only as long as the parent keeps its child.
gx::Node* motes(gx::Node* parent, float x)
{
    Particles* field = Particles::create(1, 136, 240, gx::Vec2(0, 1), 0.1f, 0.409f, 1.0f, 4.0f, 10, 48, 10,
                                         gx::Color3B::WHITE, gx::Color3B::WHITE, gx::Color3B::WHITE, parent);
    field->setPosition(x, 0);
    return field;
}

// The statue comes down: the pad rumbles, the companion speaks, dust rises
// along where it lands, the statue lies across five times its width and
// its trigger goes.
void statueFalls()
{
    // Looked up by name again, since this runs as a delayed task and the id found when the phase
    // began may no longer stand for anything.
    const uint32_t statue = NameComponent::find("StatueFalls", 0, 0);
    if (statue == 0) {
        return;
    }
    Area& area = Area::area();
    Input::rumbleController(0, 0, 0.5f, 0.125f, 1.0f, 0.5f);
    Anims::vozTalk("statueFalls", 4, 0.5f, false);
    const System::Ent e(statue);
    if (e.position->full()) {
        const gx::Vec2 at(e.position->pos.x, e.position->pos.y);
        // The position is copied into the task, which runs 0.2 s later and so does not depend on
        // the statue's component still being there.
        Tick::scheduleBeforeTick(
            [at] {
                // The six puffs lie 9 units apart towards smaller x, from the statue's own x down
                // to x - 45.
                for (int j = 0; j < kStatueDustPuffs; ++j) {
                    Anims::dust(gx::Vec2(at.x - 9.0f * static_cast<float>(j), at.y), 20, 0.75f + 0.5f * drandf01());
                }
            },
            kStatueDustDelay);
    }
    if (e.collision->full()) {
        // The width is multiplied in place, so a second run for the same statue would make it 25
        // times as wide.
        e.collision->size.x *= 5;
    }
    if (const uint32_t trigger = NameComponent::find("TriggerStatueFalls", 0, 0)) {
        area.deleteEntity(trigger);
    }
}

}  // namespace

// ---- the evil awakens ---------------------------------------------------------------

int PhaseEvilAwakening::fadeOpacity(double p)
{
    // Full until 5/6, then a straight line down to 0 at p = 1. For p = 11/12 the fade is half
    // done: 255 * 0.5 = 127.5, cut to 127. Past 1 the result is negative, and the caller has to
    // clamp it.
    const float at = static_cast<float>(p);
    if (at <= kFadeFrom) {
        return 255;
    }
    return static_cast<int>(255 * (1 - (at - kFadeFrom) / kFadeSpan));
}

// Lifts the black layer off a picture that drifts slowly downwards with motes on both sides. If
// the profile or the main layer is missing it returns early: the phase still runs its time, but
// with no picture and without clearing the area left behind.
void PhaseEvilAwakening::begin(System::Ent&)
{
    showHeroesAndShadows(false);
    // Cleared before the early return below, because tick, animate and end take a null pointer to
    // mean that nothing was made.
    holdLabel = nullptr;
    holdTime = 0;
    picture = nullptr;
    leftMotes = nullptr;
    rightMotes = nullptr;
    fluxDuration = kAwakeningSeconds;
    const uint16_t mask = GameScene::getLastCameraFlag();
    RenderSystem::setHeroLightExact(true);
    RenderSystem::setFocalPoint(Kit::getFramebufferSizeVec2() * 0.5f);
    resetZoom();
    Lens::pushEffect(new Lens::Zoom(0, V3f::UNIT_Z, V3f::UNIT_Z, 1));
    if (gx::Layer* scene = GameScene::getMainScene()) {
        holdLabel = Anims::addHoldLabel(*scene);
    }
    if (fadeLayer != nullptr) {
        // The black is gone after 0.618 * 6.9, about 4.26 s. The action may still be running if
        // the scene is cut short, which is why end stops it.
        fadeLayer->runAction(
            gx::EaseSineOut::create(gx::FadeTo::create(static_cast<float>(0.618 * fluxDuration), 0)));
    }
    Profile* profile = Profile::get("EvilAwakening");
    gx::Layer* layer = GameScene::getMainLayer();
    if (profile == nullptr || layer == nullptr) {
        return;
    }
    gx::Animation* idle = profile->getAnimation(kIdle);
    picture = Kit::sprite(Kit::getSpriteFrame(idle, 0), "", true, gx::Vec2(0, -16), gx::Vec2::ZERO, layer, 10000,
                          gx::Color3B::WHITE);
    picture->retain();  // kept by the phase as well until its end
    if (idle != nullptr) {
        // The picture is created with the first idle frame, stands on it for one second and then
        // plays the animation once.
        picture->runAction(gx::Sequence::create(gx::DelayTime::create(1.0f), gx::Animate::create(idle), nullptr));
    }
    picture->runAction(Kit::ease(0, gx::MoveBy::create(static_cast<float>(fluxDuration), gx::Vec2(0, -20))));
    const float p = static_cast<float>(Kit::pixel());
    leftMotes = motes(picture, 68 * p);
    rightMotes = motes(picture, 352 * p);
    // Set only after both mote fields hang on the picture, so that the recursive flag takes them
    // in as well.
    picture->setCameraMask(mask, true);
    // Captured by value, because oldAreaPos is a global that a later transition overwrites, while
    // the deletion runs after this method has returned.
    const V3i left = oldAreaPos;
    Tick::scheduleAfterUpdate([left] {
        Area::area(left).deleteEntities();
        GameScene::unpingHud();
    });
}

// Holding the label to its end skips the scene: the timer counts seconds left, so zero finishes
// the phase. Nulling holdLabel keeps end from removing it a second time.
void PhaseEvilAwakening::tick(double step)
{
    if (holdLabel != nullptr && Anims::didHoldLabel(holdLabel, step, holdTime, 0)) {
        holdLabel = nullptr;
        fluxTimer = 0;
    }
}

void PhaseEvilAwakening::animate(double alpha)
{
    // Compared as float, the way fadeOpacity does it, so both agree on which side of the threshold
    // a frame lies.
    if (static_cast<float>(alpha) <= kFadeFrom || picture == nullptr) {
        return;
    }
    // The clamp matters before the narrowing cast: an alpha of 1.1 gives about -153, which as
    // uint8_t would wrap to about 103 and make the picture flash up again.
    const auto o = static_cast<uint8_t>(std::max(0, fadeOpacity(alpha)));
    picture->setOpacity(o);
    // No null test is needed, since begin creates both fields right after the picture and end
    // clears all three together.
    leftMotes->setOpacity(o);
    rightMotes->setOpacity(o);
}

void PhaseEvilAwakening::end(System::Ent&)
{
    RenderSystem::setHeroLightExact(false);
    if (fadeLayer != nullptr) {
        fadeLayer->stopAllActions();
        // The layer is shared by the fades, so it goes back to full opacity whether or not the
        // fade above had finished.
        fadeLayer->setOpacity(255);
    }
    if (picture != nullptr) {
        // The texture is fetched while the sprite still exists and removed only after the sprite
        // has let go of it. The retain in begin keeps the sprite alive through
        // removeFromParentAndCleanup, and release gives that reference back.
        gx::Texture2D* texture = picture->getTexture();
        picture->removeFromParentAndCleanup(true);
        picture->release();
        Kit::removeTexture(texture);
        picture = nullptr;
        leftMotes = nullptr;
        rightMotes = nullptr;
    }
    showHeroesAndShadows(true);
    // Still set only when the label was not held to the end.
    if (holdLabel != nullptr) {
        Anims::removeHoldLabel(holdLabel);
        holdLabel = nullptr;
    }
}

// ---- the statue falls ---------------------------------------------------------------

void PhaseStatueFalls::begin(System::Ent& ent)
{
    fluxDuration = kStatueSeconds;
    // Older talk is silenced now. The companion's line for the fall comes 0.942 s later, from
    // statueFalls, and is not caught by this.
    StorySystem::cancelAllDialogue();
    StorySystem::cancelAllActions();
    StorySystem::clearDialogue();
    Lens::pushEffect(new Lens::Shake(1.0, 2.0f));
    newHeroPos[ent.eid].y -= 1;
    // The companion steps back six tiles south of where the hero stood.
    const uint32_t second = secondHeroEid();
    // A zero eid means there is no second hero, and writing under it would leave a stray entry in
    // the map.
    if (second != 0) {
        V3f back = oldHeroPos[ent.eid];
        back.y -= 6 * Area::blockSize.y;
        newHeroPos[second] = back;
    }
    Tick::scheduleBeforeTick(statueFalls, kStatueFallDelay);
    const uint32_t statue = NameComponent::find("StatueFalls", 0, 0);
    const System::Ent s(statue);
    // The id is tested first, so health is not read for a statue that was not found. Changing by
    // minus the current hp takes it to exactly zero.
    if (statue != 0 && s.health->full()) {
        HealthSystem::forceChangeHP(statue, -s.health->hp, 0);
    }
}

void PhaseStatueFalls::end(System::Ent&)
{
    // Set in end rather than begin, and since forceEndPhase runs the phase's end too, a transition
    // cut short still records the fall.
    StorySystem::setStatus("statueFalls", true);
}

// ---- arrivals -------------------------------------------------------------------------

void clearBrutus()
{
    // The name is cleared whatever the hero carries; the item count is touched only if there is
    // one to lose. The hero is taken from fluxEid, so this belongs inside a running transition.
    World::clearName(0, "Brutus");
    const System::Ent hero(fluxEid);
    if (hero.gear->full() && hero.gear->count(kBrutusItem) >= 1) {
        hero.gear->counts[kBrutusItem] = 0;
    }
}
