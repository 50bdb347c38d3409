// How changes of state show on the hero and on creatures: the shield
// outline, the courage pose with its rays, the charred tint of something
// burnt, the release (death) look and the end of an attack's input lock.
// Later steps run on the step clock and look their entity up again, so a
// vanished entity makes them do nothing. They reach the camera stack, the
// gear and the move system, so they live beside the play scene.
#include "fx/Anims.h"

#include <cmath>
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "systems/GearSystem.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"

namespace {

// The render flag "noColor": the entity's colour is not the element
// effects' to change while it is set.
constexpr uint32_t kNoColorFlag = 0x10000;

// A released entity lies on the ground, below what still stands.
void lowerReleased(uint32_t eid)
{
    // Runs at once or from a scheduled step, so the entity may be gone; a null render then leaves
    // nothing to lower. An entity carrying kNoZOrderOnDeath keeps the order it had.
    const RenderComponent* render = Anims::liveRender(eid);
    if (render != nullptr && (render->flags & RenderComponent::kNoZOrderOnDeath) == 0) {
        RenderComponent::setZOrder(eid, kZOrderLow, 5);
    }
}

// The courage rays' burst: the hero stands still facing north, hero and
// rays go to the last game camera, and the ground shakes.
void courageBurst(uint32_t eid, gx::Node* rays, float t)
{
    // Called from the rays' own action sequence at 5t, so the hero is wrapped afresh from its id
    // and each component is tested before use. The camera mask set here stays on the hero until
    // the step that courage() schedules for 10.25t puts the normal camera back.
    System::Ent hero(eid);
    if (hero.move->full()) {
        hero.move->dir = kCompassNone;
        hero.move->lastDir = kCompassN;
    }
    const uint16_t camera = GameScene::getLastCameraFlag();
    if (!hero.render->empty()) {
        hero.render->sprite->setCameraMask(camera, true);
    }
    rays->setCameraMask(camera, true);
    Lens::pushEffect(new Lens::Shake(6 * t, 2.618f));
}

}  // namespace

// Adds three copies of the body's current frame as children of the body, one pixel to the left,
// one to the right and one up. For a body 40 wide they stand at x 19, x 21 and x 20 with y 1, so
// just a thin rim shows around it. The frame is the one shown at the time of the call, and each
// call adds another three.
void Anims::createShieldSprites(uint32_t eid)
{
    RenderComponent* render = Anims::liveRender(eid);
    if (render == nullptr) {
        return;
    }
    Sprite* body = render->sprite;
    gx::SpriteFrame* frame = body->getSpriteFrame();
    // One below the body's global order, so the body covers the copies except at their edges.
    const float z = body->getGlobalZOrder() - 1;
    const float w = body->getContentSize().width;
    const gx::Vec2 offsets[3] = {gx::Vec2(w / 2 - 1, 0), gx::Vec2(w / 2 + 1, 0), gx::Vec2(w / 2, 1)};
    for (const gx::Vec2& at : offsets) {
        Sprite* outline = Kit::sprite(frame, "", true, at, gx::Vec2(0.5f, 0), body, z, gx::Color3B::WHITE);
        Kit::setShader(outline, "Shield");
        outline->setTag(kShieldTag);
        // Drawn one below the hero by the frame pass.
        outline->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
        // The copies start hidden; they are listed in extraSprites and tagged so that other code
        // can find them and switch them on.
        outline->setVisible(false);
        render->extraSprites.push_back(outline);
    }
}

// Returns the seconds the pose will take, for the caller to wait. That is 0 without a render or a
// usable animation, and the sheathing time plus the pose when the sword has to go away first.
float Anims::courage(uint32_t eid)
{
    System::Ent hero(eid);
    if (hero.render->empty()) {
        return 0.0f;
    }
    const System::Ent* first = GameScene::hero(0);
    if (first != nullptr && first->eid == eid && GearSystem::sheathSword()) {
        // The sword goes away first; the pose follows.
        const float d = clampf(hero.getAnimDuration(), 0.5f, 2.0f);
        // The whole function runs again after the wait, and its own return value is dropped. This
        // timer is not bound to the entity, so the empty-render test at the top is what stops it
        // for a hero that has gone. A sheathing animation of 0.3 s still waits 0.5 s, and one of 3
        // s waits 2 s.
        Tick::scheduleBeforeTick([eid] { courage(eid); }, d);
        return d + hero.getAnimDuration("courage");
    }
    if (hero.move->full()) {
        hero.move->dir = kCompassN;
        hero.move->lastDir = kCompassN;
        hero.move->lastDirY = kCompassN;
    }
    hero.setAnimation("courage", 0, kIdle, -1);
    hero.render->flags &= ~uint32_t(RenderComponent::kAnimOverridable);
    // The name and skin are read back from the render component, after setAnimation, so the timing
    // below comes from the animation really set. Rejecting zero delay units also protects the
    // division that gives t.
    const gx::Animation* pose =
        hero.profile->empty() ? nullptr : hero.profile->profile->getAnimation(hero.render->animName, hero.render->skin);
    if (pose == nullptr || pose->getTotalDelayUnits() <= 0) {
        return 0.0f;
    }
    const float duration = pose->getDuration();
    // All later steps are multiples of t, so the effect keeps pace with the pose. With 24 delay
    // units lasting 2.4 s, t is 0.2 s: the burst comes at 5t = 1.0 s and the rays are gone at 12t
    // = 2.4 s.
    const float t = 2 * duration / pose->getTotalDelayUnits();  // two frame delays
    const V3f& at = hero.position->pos;
    const gx::Vec2 p(at.x, at.y + hero.render->sprite->getContentSize().height / 2);
    request(Effect{"courage", eid, at, 0, duration});

    destroyTophat(0);
    MoveSystem::syncLastPos();
    hero.profile->profile->playSound("courage", false, 0, false);

    // Above everything until the rays have burst.
    const float oldOffset = hero.render->zOffset;
    // The old offset has to be read before this, as the scheduled step restores it from its
    // captured copy. The layer is not saved: it goes back to kZOrderMid whatever it was.
    hero.render->zLayer = kZOrderHigh;
    hero.render->zOffset = 2.0f;
    // 10.25t falls just after the rays begin to fade at 10t, so the hero changes layer and camera
    // while they still cover the screen.
    Tick::scheduleForEntity(eid, 10.25f * t, [oldOffset](uint32_t id) {
        RenderComponent* render = Anims::liveRender(id);
        if (render == nullptr) {
            return;
        }
        render->zLayer = kZOrderMid;
        render->zOffset = oldOffset;
        render->sprite->setCameraMask(Kit::getCameraFlag(), true);
        // Worked out from the position at that moment, not from the one the pose began at.
        render->sprite->setGlobalZOrder(render->getZOrder(System::Ent::getPosition(id).pos));
    });

    const Area& area = Area::area();
    // Columns are centred half a block in, hence the 0.5, while rows are measured from their lower
    // edge. With blocks 80 wide, x = 200 gives 2.5 - 0.5 = column 2.
    const auto tileX = static_cast<int>(std::lround(at.x / Blocks::blockSizeX - 0.5f));
    const auto tileY = static_cast<int>(std::lround(at.y / Blocks::blockSizeY));
    // With centerX 10 and quarterX 5, columns 5 to 15 count as near the middle. Elsewhere the view
    // is not zoomed and the HUD is hidden instead.
    if (std::abs(tileX - area.centerX) <= area.quarterX && std::abs(tileY - area.centerY) <= area.quarterY) {
        zoomInOn(gx::Vec2(p.x, p.y + 110), 0.7f, 3 * t, 10 * t);
    } else {
        GameScene::showHud(false);
    }

    gx::Layer* layer = GameScene::getMainLayer();
    // Without a main layer the pose, sound and timers already started go on; just the rays are
    // left out.
    if (layer == nullptr) {
        return duration;
    }
    const gx::Size& framebuffer = Kit::getFramebufferSize();
    gx::LayerGradient* rays = Kit::layerGradient(layer, gx::Color4B(0xF4, 0xD3, 0xFF, 255),
                                                 gx::Color4B(0xFF, 0xF8, 0xA7, 255), gx::Vec2(0, -1),
                                                 RenderComponent::getZOrder(kZOrderHigh, 1.0f));
    rays->setOpacity(0);
    rays->setContentSize(gx::Size(1, 1));
    rays->setPosition(p);
    rays->setScale(1, 2 * framebuffer.height);
    rays->setRotation(180 * drandf01());
    // Timeline: visible by 0.5t, one and a half turns until 3t, still until 5t, burst, widened by
    // 6t, held until 10t, faded out by 12t and then removed.
    gx::Vector<gx::FiniteTimeAction*> steps;
    steps.pushBack(gx::EaseExponentialIn::create(gx::FadeTo::create(0.5f * t, 255)));
    steps.pushBack(gx::EaseSineOut::create(gx::RotateBy::create(2.5f * t, 540)));
    steps.pushBack(gx::DelayTime::create(2 * t));
    // The raw rays pointer holds because this callback is run by an action on that very node,
    // which is removed only at the end of the sequence.
    steps.pushBack(gx::CallFunc::create([eid, rays, t] { courageBurst(eid, rays, t); }));
    steps.pushBack(
        gx::EaseExponentialIn::create(gx::ScaleTo::create(t, 2 * framebuffer.width, 2 * framebuffer.height)));
    steps.pushBack(gx::DelayTime::create(4 * t));
    steps.pushBack(gx::EaseExponentialOut::create(gx::FadeTo::create(2 * t, 0)));
    steps.pushBack(gx::RemoveSelf::create());
    rays->runAction(gx::Sequence::create(steps));
    return duration;
}

void Anims::burnt(uint32_t eid)
{
    RenderComponent* render = Anims::liveRender(eid);
    // The flag doubles as a guard: a second burn during the first one, or on an entity whose
    // colour is reserved, does nothing.
    if (render == nullptr || (render->flags & kNoColorFlag) != 0) {
        return;
    }
    render->flags |= kNoColorFlag;
    const uint64_t living = CollisionComponent::kFriend | CollisionComponent::kFoe;
    // Friends and foes stay charred briefly, other things for 5 s. Both values exceed the 0.5 s of
    // the darkening tint, so it has ended before the tint back begins.
    const float d = (System::Ent::getCollision(eid).category & living) != 0 ? 0.618f : 5.0f;
    render->sprite->runAction(gx::TintTo::create(0.5f, applyTone(render->baseColor, 0.3f)));
    Tick::scheduleForEntity(eid, d, [](uint32_t id) {
        if (const RenderComponent* again = Anims::liveRender(id)) {
            again->sprite->runAction(gx::TintTo::create(2.0f, again->baseColor));
        }
    });
    // One sixtieth of a second after the 2 s tint back has ended, so no new burn can start during
    // it: about 2.63 s for a creature, 7.02 s for the rest.
    Tick::scheduleForEntity(eid, 2 + d + 1.0f / 60, [](uint32_t id) {
        if (RenderComponent* again = Anims::liveRender(id)) {
            again->flags &= ~kNoColorFlag;
        }
    });
}

// The effect request goes out before the render is looked at, so it is made even for an entity
// without one. With animate false the final look is set at once; otherwise the lowering waits for
// the animation.
void Anims::death(uint32_t eid, bool animate)
{
    request(Effect{"death", eid, V3f(), animate ? 1 : 0, 0});
    System::Ent ent(eid);
    if (ent.render->empty()) {
        return;
    }
    const Profile* profile = ent.profile->empty() ? nullptr : ent.profile->profile;
    RenderComponent& render = *ent.render;
    if (!animate) {
        // Already released: its last frame at once.
        gx::SpriteFrame* last = profile != nullptr ? profile->getSpriteFrame("release", render.skin, -1) : nullptr;
        if (last != nullptr) {
            render.setFrame(ent, last);
        }
        render.setAnimation("", 0);
        lowerReleased(eid);
        return;
    }
    if (profile != nullptr && render.sprite->isVisible()) {
        const std::string skinned = "release" + render.skin;
        // A skin's own sound wins: skin "Ice" plays "releaseIce" if the profile has it, otherwise
        // plain "release".
        profile->playSound(profile->hasSound(skinned) ? skinned : "release", false, eid, true);
    }
    render.setAnimation(RenderSystem::getAnimKey(ent, "release", false), 0);
    float after = 0;
    // Measured after setAnimation, since it reads the animation now set. With no length, the flag
    // is left alone and the lowering is scheduled with no delay; a 1 s animation gives 1.05 s.
    const float length = ent.getAnimDuration();
    if (length > 0) {
        render.flags &= ~uint32_t(RenderComponent::kAnimOverridable);
        after = length + 0.05f;
    }
    Tick::scheduleForEntity(eid, after, &lowerReleased);
}

// Call this after the attack's animation has been set: the name current at the call is copied and
// later compared.
void Anims::removeInputLock(uint32_t eid, float delay)
{
    const RenderComponent* render = Anims::liveRender(eid);
    if (render == nullptr) {
        return;
    }
    // Another animation started meanwhile keeps the lock it set.
    Tick::scheduleForEntity(eid, delay, [name = render->animName](uint32_t id) {
        RenderComponent* now = Anims::liveRender(id);
        if (now != nullptr && now->animName == name) {
            now->flags &= ~uint32_t(RenderComponent::kAnimInputLocked);
        }
    });
}
