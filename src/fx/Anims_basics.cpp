// The effect basics that every other effect builds on: the element
// palettes, delayed callbacks, flashes, random frames, sinking, jostles,
// item removal and the pulsing glow.
#include <algorithm>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "scene/GXSpriteFrame.h"
#include "actions/GXPropertyActions.h"
#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"

// Puts small visual effects on scene nodes and entities, mostly by building a chain of timed
// actions, handing it to the node and returning at once, so the effect plays out over later
// frames. No effect state is kept here: what is running is read back from the node itself, through
// action tags for the flashes and through named timers for the jostle. Stopping a node's actions
// therefore also ends the effects built from them. Functions that take an entity id look up its
// components first and do nothing when the ones they need are empty. The colour lists are fixed
// palettes of three shades each.
LAZY_LIST(gx::Color3B, Anims::kFireColors, gx::Color3B(0xE7, 0xCF, 0x2C), gx::Color3B(0xF7, 0xA8, 0x2D),
          gx::Color3B(0xE7, 0x80, 0x2D));
LAZY_LIST(gx::Color3B, Anims::kIceColors, gx::Color3B(0xE3, 0xFB, 0xFF), gx::Color3B(0xAB, 0xDF, 0xEE),
          gx::Color3B(0x85, 0xBF, 0xCB));
LAZY_LIST(gx::Color3B, Anims::kLightningColors, gx::Color3B(0xFF, 0xFF, 0xDF), gx::Color3B(0xFA, 0xFA, 0xDA),
          gx::Color3B(0xF8, 0xF8, 0xD9));
LAZY_LIST(gx::Color3B, Anims::kPoisonColors, gx::Color3B(0x2D, 0x63, 0x47), gx::Color3B(0x79, 0x9D, 0x45),
          gx::Color3B(0x47, 0x95, 0x45));
LAZY_LIST(gx::Color3B, Anims::kFearColors, gx::Color3B(0x32, 0x29, 0x28), gx::Color3B(0x36, 0x24, 0x23),
          gx::Color3B(0x4E, 0x22, 0x21));
LAZY_LIST(gx::Color3B, Anims::kCourageColors, gx::Color3B(0xEA, 0xEA, 0xB0), gx::Color3B(0xEA, 0xD2, 0xA3),
          gx::Color3B(0xEE, 0xCA, 0xC3));

namespace {

constexpr EaseType kSineIn = 1;
// A deeper sink is a fall: the node is drawn below the ground on its way.
constexpr float kFallDepth = 24.0f;
constexpr TileType kSkyTile = 20;
// Counted from the start of a jostle, not from its end, because both timers are set together.
constexpr float kJostleCoolDown = 1.5f;

// Shakes one entity, then recurses along its position chain. Offsets add up on the way: an offset
// of (2, 0) with a link offset of (0, 10) reaches the linked entity as (2, 10). An entity without
// a position or sprite ends its branch, so nothing linked behind it moves. The recursion relies on
// the chain having no loops.
void doJostle(unsigned eid, const gx::Vec2& offset, float duration)
{
    System::Ent ent(eid);
    if (ent.position->empty() || ent.render->empty()) {
        return;
    }
    Sprite* node = ent.render->sprite;
    // Must be read before the shift below, since the timer puts back exactly this value.
    const gx::Vec2 anchor = node->getAnchorPoint();
    // Moving the anchor shakes what is drawn without moving the entity.
    node->setAnchorPoint(Kit::anchorOffset(node, offset));
    node->scheduleOnce([node, anchor](float) { node->setAnchorPoint(anchor); }, duration, "jostle");
    // The callback is empty on purpose: the pending timer is itself the cool-down, which jostle()
    // tests with isScheduled.
    node->scheduleOnce([](float) {}, kJostleCoolDown, "jostle2");
    for (const PositionComponent::Chain& link : ent.position->chain) {
        doJostle(link.eid, gx::Vec2(offset.x + link.offset.x, offset.y + link.offset.y), duration);
    }
}

}  // namespace

// The wait runs as an action on the node, so the callback is lost if the node's actions are
// stopped first, as removeItem does. With a null node it never runs at all. Several callbacks can
// wait on one node, since earlier ones are not cancelled.
void Anims::schedule(gx::Node* node, const std::function<void()>& callback, float delay)
{
    if (node == nullptr) {
        return;
    }
    gx::Action* action =
        gx::Sequence::createWithTwoActions(gx::DelayTime::create(delay), gx::CallFunc::create(callback));
    action->setTag(kScheduleTag);
    node->runAction(action);
}

// Blinks the node and leaves it hidden, with its opacity at 255. A period of 0.2 with 3 times
// takes 0.6 seconds. A flash already running under the same tag is replaced.
void Anims::flashHide(gx::Node* node, float period, int times)
{
    if (node == nullptr || times <= 0) {
        return;
    }
    node->stopActionByTag(kFlashTag);
    gx::Vector<gx::FiniteTimeAction*> blink;
    blink.pushBack(gx::FadeTo::create(0, 0));
    blink.pushBack(gx::DelayTime::create(period / 2));
    // Each round ends with Hide, so the next one has to show the node again before its opacity can
    // matter.
    blink.pushBack(gx::Show::create());
    blink.pushBack(gx::FadeTo::create(0, 255));
    blink.pushBack(gx::DelayTime::create(period / 2));
    blink.pushBack(gx::Hide::create());
    gx::Action* action = gx::Repeat::create(gx::Sequence::create(blink), static_cast<unsigned>(times));
    action->setTag(kFlashTag);
    node->runAction(action);
}

// Alternates a toned colour with the node's own and ends on its own. Each round lasts twice half,
// so 0.1 with 3 times takes 0.6 seconds.
void Anims::flash(gx::Node* node, float tone, float greyTone, float half, int times)
{
    // A second flash is refused, not restarted: it could read the lit colour as the node's own and
    // leave it there for good.
    if (node == nullptr || times <= 0 || node->getActionByTag(kFlashTag) != nullptr) {
        return;
    }
    const gx::Color3B c = node->getColor();
    // A grey node would barely change at the usual tone.
    const float t = c.r == c.g && c.g == c.b ? greyTone : tone;
    const gx::Color3B lit = applyTone(c, t);
    gx::Vector<gx::FiniteTimeAction*> steps;
    steps.pushBack(gx::TintTo::create(0, lit.r, lit.g, lit.b));
    steps.pushBack(gx::DelayTime::create(half));
    steps.pushBack(gx::TintTo::create(0, c.r, c.g, c.b));
    steps.pushBack(gx::DelayTime::create(half));
    gx::Action* action = gx::Repeat::create(gx::Sequence::create(steps), static_cast<unsigned>(times));
    action->setTag(kFlashTag);
    node->runAction(action);
}

void Anims::randomAnim(Sprite* sprite, gx::Animation* animation, bool flipOuter, bool flipInner)
{
    if (sprite == nullptr || animation == nullptr || animation->getFrames().empty()) {
        return;
    }
    // The step holds its own references to the frames, so it outlives
    // whoever owned the animation.
    gx::Vector<gx::SpriteFrame*> frames;
    for (const gx::AnimationFrame* frame : animation->getFrames()) {
        frames.pushBack(frame->getSpriteFrame());
    }
    // One random number picks both frame and flip, which ties them together. With 4 frames, 0.6
    // gives 2.4 and so frame 2, in the inner half. The min keeps a draw of exactly 1 on the last
    // frame. If both flips are asked for, the inner test runs last and decides.
    auto step = gx::CallFunc::create([sprite, frames, flipOuter, flipInner] {
        const float r = drandf01();
        const auto count = static_cast<int>(frames.size());
        const int index = std::min(static_cast<int>(static_cast<float>(count) * r), count - 1);
        sprite->setSpriteFrame(frames.at(index));
        if (flipOuter) {
            sprite->setFlippedX(r < 0.25f || r > 0.75f);
        }
        if (flipInner) {
            sprite->setFlippedX(r >= 0.25f && r <= 0.75f);
        }
    });
    // The delay comes first, so the sprite keeps its current frame for one unit. The loop runs
    // until the sprite's actions are stopped.
    sprite->runAction(gx::RepeatForever::create(
        gx::Sequence::createWithTwoActions(gx::DelayTime::create(animation->getDelayPerUnit()), step)));
}

void Anims::setFrame(unsigned eid, const std::string& animation, int index)
{
    System::Ent ent(eid);
    if (ent.render->empty()) {
        return;
    }
    gx::SpriteFrame* frame =
        Kit::getSpriteFrame(ent.profile->profile->getAnimation(animation, ent.render->skin), index);
    // When no frame is found, the current picture stays.
    if (frame != nullptr) {
        ent.render->setFrame(ent, frame);
    }
}

// After the delay, fades and lowers the node together. Without remove, the node stays in the
// scene, transparent and moved down by depth.
void Anims::sink(gx::Node* node, float duration, float depth, float delay, bool remove)
{
    if (node == nullptr) {
        return;
    }
    const GroundStyle ground = Area::area().groundStyle;
    const float zOffset = ground == kGroundDirt1 || ground == kGroundImage1 ? 5.0f : 0.0f;
    // Done as a step after the delay, so the node keeps its drawing order while it waits.
    auto lower = gx::CallFuncN::create([depth, zOffset](gx::Node* self) {
        if (depth > kFallDepth) {
            self->setGlobalZOrder(RenderComponent::getZOrder(kZOrderLow, zOffset));
        }
    });
    gx::Vector<gx::FiniteTimeAction*> together;
    together.pushBack(lower);
    together.pushBack(Kit::ease(kSineIn, gx::FadeTo::create(duration, 0)));
    together.pushBack(Kit::ease(kSineIn, gx::MoveBy::create(duration, gx::Vec2(0, -depth))));
    gx::Vector<gx::FiniteTimeAction*> steps;
    steps.pushBack(gx::DelayTime::create(delay));
    steps.pushBack(gx::Spawn::create(together));
    if (remove) {
        steps.pushBack(gx::RemoveSelf::create(true));
    }
    node->runAction(gx::Sequence::create(steps));
}

void Anims::sinkOrFall(gx::Node* node, TileType tile, bool remove)
{
    // Tile 0 leaves the node untouched, even when remove is set.
    if (tile == 0) {
        return;
    }
    // The depth of 80 is above kFallDepth, so this drop also changes the drawing order; the slow
    // sink of 9 does not.
    if (tile == kSkyTile) {
        sink(node, 0.4f, 80.0f, 0.0f, remove);
    } else {
        sink(node, 1.9f, 9.0f, 0.0f, remove);
    }
}

bool Anims::jostle(unsigned eid, const gx::Vec2& offset, float duration)
{
    const RenderComponent& render = Entity::get<RenderComponent>(eid);
    if (render.empty() || render.sprite == nullptr) {
        return false;
    }
    if (render.sprite->isScheduled("jostle") || render.sprite->isScheduled("jostle2")) {
        return false;
    }
    // Drawn once and passed down the chain, so all linked entities snap back after the same time.
    const float r = drandf01();
    doJostle(eid, offset, mixf(0.5f * duration, duration, r));
    return true;
}

void Anims::removeItem(unsigned eid, float duration)
{
    System::Ent ent(eid);
    if (ent.render->empty() || ent.collision->empty()) {
        return;
    }
    gx::Node* node = ent.render->sprite;
    // Running blinks or fades would otherwise fight the fade-out over the opacity.
    node->stopAllActions();
    ent.collision->category = 0;  // nothing meets it while it fades
    node->runAction(gx::FadeTo::create(duration, 0));
    // Direct children get their own fade; deeper descendants are not visited.
    for (gx::Node* child : node->getChildren()) {
        child->runAction(gx::FadeTo::create(duration, 0));
    }
    // Given the same duration as the fades, so keep the two equal.
    Area::area().deleteEntity(eid, duration);
}

void Anims::pulsingGlow(gx::Node* node, float period, const gx::Color3B& color, int opacity)
{
    if (node == nullptr) {
        return;
    }
    const gx::Size& size = node->getContentSize();
    Sprite* glow = Kit::sprite(nullptr, "SpiralGradient0.png", false, gx::Vec2(size.width / 2, size.height / 2),
                               gx::Vec2::ANCHOR_MIDDLE, node, -1, gx::Color3B::WHITE);
    glow->setColor(color);
    // Adding black to a picture changes nothing, so a black glow keeps the normal blending to
    // darken instead.
    if (color != gx::Color3B::BLACK) {
        glow->setBlendFunc(gx::BlendFunc::ADDITIVE);
    }
    // Clamped before the cast, as 300 would otherwise wrap to 44.
    glow->setOpacity(static_cast<uint8_t>(clampi(opacity, 0, 255)));
    // Starts almost at nothing, so the first swell grows from a point; later ones grow from 0.1.
    glow->setScale(0.001f);
    glow->runAction(gx::RepeatForever::create(
        gx::Sequence::createWithTwoActions(gx::EaseSineIn::create(gx::ScaleTo::create(period / 2, 0.444f)),
                                           gx::EaseSineOut::create(gx::ScaleTo::create(period / 2, 0.1f)))));
}
