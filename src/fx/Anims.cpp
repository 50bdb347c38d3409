// The game's animated effects and notices.
#include "fx/Anims.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "area/Area.h"
#include "entity/Entity.h"
#include "fx/Particles.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "look/Kit_sprites.h"
#include "services/Kit_sound.h"
#include "base/Kit_random.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "entity/System.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "runtime/GXDirector.h"
#include "systems/AttackSystem.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

// Puts short-lived visuals into the play scene and changes sprites that are already there: damage
// frames, glows, sparks, the fade of a whole area. Effects to be handled elsewhere are not drawn
// but queued by request in one shared ring, which takeEffects empties in order of arrival. Sprites
// placed directly in the main layer carry a hash of the current world position as user data. Some
// of them remove themselves when their action ends, while looping ones stay until someone else
// removes them. Methods that need the main layer do nothing without it, or hand out a blank
// sprite.
constexpr size_t kMaxEffects = 256;
// The render flags "fadeout" and "fadeoutChildren": what an area being
// left fades out.
constexpr uint32_t kRenderFadeout = 0x4000;
// Alone, this flag fades what hangs below an entity but not the entity's own sprite, which needs
// kRenderFadeout. For the children, fadeEntities accepts either flag.
constexpr uint32_t kRenderFadeoutChildren = 0x8000;

// A queue of fixed size: first is the slot of the oldest effect and count the number held, so the
// live ones are the count slots from first on, wrapping at the end. Keep first below kMaxEffects
// and count at most kMaxEffects.
struct EffectRing {
    Anims::Effect items[kMaxEffects];
    size_t first = 0;
    size_t count = 0;

    void push(const Anims::Effect& e)
    {
        // A full ring gives up its oldest effect. With first 0 and count 256, first becomes 1 and
        // count 255, and the new effect goes to slot (1 + 255) % 256 = 0, the one just given up.
        if (count == kMaxEffects) {
            first = (first + 1) % kMaxEffects;
            --count;
        }
        items[(first + count) % kMaxEffects] = e;
        ++count;
    }
};

EffectRing& effects()
{
    static EffectRing ring;
    return ring;
}

}  // namespace

// Rounds the lost share of health to a frame. With 5 frames, 5 of 10 hp gives 0.5 * 4 = frame 2; 1
// of 10 gives 3.6, rounded to 4 but held at 3; 0 hp gives 4.
int Anims::hpFrameIndex(float hp, float maxHp, int frames)
{
    if (frames <= 0) {
        return 0;
    }
    // Below a maximum of 2 there are no stages of damage to show, so frame 0 is used, even at 0
    // hp. This also keeps a maximum of 0 out of the division.
    const float lost = maxHp >= 2 ? clampf01(1.0f - hp / maxHp) : 0.0f;
    // The last frame is the broken one: only an entity at 0 hp shows it.
    const int last = frames - 1 - (hp != 0 ? 1 : 0);
    // With a single frame and some hp left, last is -1; raising it to 0 keeps the clamp's range
    // valid.
    return clampi(static_cast<int>(std::lround(lost * static_cast<float>(frames - 1))), 0, std::max(last, 0));
}

// Shows damage as a still: the frame is picked from the animation by hpFrameIndex and the
// animation is not played. An entity whose animation may not be overridden, such as Voz while
// talking, is left as it is.
void Anims::hpToFrame(uint32_t eid)
{
    System::Ent ent(eid);
    if (ent.render->empty() || (ent.render->flags & RenderComponent::kAnimOverridable) == 0) {
        return;
    }
    gx::Animation* hit = ent.profile->empty() ? nullptr : ent.profile->profile->getAnimation("hit", ent.render->skin);
    // The profile's "hit" animation for the skin comes first. If it is missing or has no frames,
    // the frames of the entity's own render format serve instead; without either the sprite stays
    // unchanged.
    if (hit == nullptr || hit->getFrames().empty()) {
        hit = nullptr;
        if (!ent.render->format.empty()) {
            gx::Animation* drawn = Kit::anim(ent.render->format, 0.1f, false, false, -1, -1);
            if (drawn != nullptr && !drawn->getFrames().empty()) {
                hit = drawn;
            }
        }
    }
    if (hit == nullptr) {
        return;
    }
    const int n = static_cast<int>(hit->getFrames().size());
    const int index = hpFrameIndex(static_cast<float>(ent.health->hp), static_cast<float>(ent.health->maxHp), n);
    ent.render->setFrame(ent, hit->getFrames().at(static_cast<ssize_t>(index))->getSpriteFrame());
    ent.render->setAnimation("", 0);
}

// Compares the text of the kind, so the caller need not pass the same pointer. The ring is left as
// it is, and effects already taken or pushed out are not counted.
int Anims::countEffects(const char* kind)
{
    const EffectRing& ring = effects();
    int n = 0;
    for (size_t i = 0; i < ring.count; ++i) {
        if (std::string(ring.items[(ring.first + i) % kMaxEffects].kind) == kind) {
            ++n;
        }
    }
    return n;
}

void Anims::request(const Effect& effect)
{
    effects().push(effect);
}

void Anims::vozTalk(const std::string& soundKey, int loops, float delay, bool flag)
{
    // A delayed call schedules itself again with delay 0, so Voz is looked up and tested when the
    // line is due, not when it was asked for. The key is captured by value because the caller's
    // string may be gone by then.
    if (delay > 0.0f) {
        Tick::scheduleBeforeTick([soundKey, loops, flag] { vozTalk(soundKey, loops, 0.0f, flag); }, delay);
        return;
    }
    System::Ent voz(NameComponent::find("Voz", 0, 0));
    // While a talk animation is set, a new line is dropped completely, its sound included.
    if (voz.render->empty() || voz.render->animName.find("talk") != std::string::npos) {
        return;
    }
    voz.setAnimation("talk", loops, "idle", -1);
    // Keeps hpToFrame from replacing the talk animation with a damage frame.
    voz.render->flags &= ~RenderComponent::kAnimOverridable;
    voz.profile->profile->playSound(soundKey, false, 0, flag);
}

void Anims::debugDiamond(const V3f& point, const gx::Color3B& color, float size, float duration)
{
    gx::Layer* world = GameScene::getMainLayer();
    if (world == nullptr) {
        return;
    }
    Sprite* diamond = Kit::sprite("Pixel.png", world, 20000);
    // The pointer holds a number, the hash of the world position, and must never be dereferenced.
    diamond->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP())));
    diamond->setCameraMask(GameScene::getLastCameraFlag(), true);
    diamond->setScale(size);
    diamond->setRotation(45);
    diamond->setPosition(point.x, point.y);
    diamond->setColor(color);
    // The diamond stays for the duration and then fades for as long again, so a duration of 2
    // keeps it for 4 s. A negative duration counts as 0.
    diamond->runAction(gx::Sequence::create(gx::DelayTime::create(std::max(duration, 0.0f)),
                                            gx::FadeTo::create(std::max(duration, 0.0f), 0), gx::RemoveSelf::create(),
                                            nullptr));
}

// The per-step dot and the open-path overlay are left empty on purpose:
// the game ships without them, and callers keep calling them so a
// development build can fill them in one place.
void Anims::debugDot(const V3f& /*point*/, const gx::Color3B& /*color*/, float /*size*/) {}

void Anims::debugOpenPaths() {}

// Hands over the effects oldest first and empties the ring, so each is delivered once. With first
// 254 and count 4 it reads slots 254, 255, 0 and 1.
std::vector<Anims::Effect> Anims::takeEffects()
{
    EffectRing& ring = effects();
    std::vector<Effect> taken;
    taken.reserve(ring.count);
    for (size_t i = 0; i < ring.count; ++i) {
        taken.push_back(ring.items[(ring.first + i) % kMaxEffects]);
    }
    ring.count = 0;
    ring.first = 0;
    return taken;
}

// A loops of -1 repeats forever, 0 plays once, and a positive number counts the extra rounds: 2
// plays three times. In separateAnim, 2 plays twice.
void Anims::animate(Sprite* sprite, gx::Animation* animation, int loops)
{
    if (sprite == nullptr || animation == nullptr || animation->getTotalDelayUnits() <= 0.0f) {
        return;
    }
    gx::ActionInterval* action = gx::Animate::create(animation);
    if (loops == -1) {
        action = gx::RepeatForever::create(action);
    } else if (loops > 0) {
        action = gx::Repeat::create(action, static_cast<unsigned>(loops) + 1);
    }
    // The tag goes on the outermost action, since that is the one the sprite runs and the one a
    // search by tag finds.
    action->setTag(kAnimateTag);
    sprite->runAction(action);
}

// ---- the effect basics that need the scene -------------------------------------------

void Anims::musicFade(float duration)
{
    // Shared by overlapping fades: a new one starts the count again.
    static int _musicFadeCount = 0;
    _musicFadeCount = 0;
    gx::Node* scene = Game::parent();
    if (scene == nullptr) {
        return;
    }
    constexpr int kSteps = 30;
    // The volume falls from 1 at count 0 to 0 at count 28 (28 / 28). That same step raises the
    // count to 29, which stops the music and puts the volume back to 1 for the next piece.
    auto step = gx::CallFunc::create([] {
        Kit::setMusicVolume("", 1.0f - clampf01(static_cast<float>(_musicFadeCount) / (kSteps - 2)));
        ++_musicFadeCount;
        // One more step follows the stop and sets the volume to 0 again. The test must therefore
        // hold for it too; with an equality the volume would stay at 0.
        if (_musicFadeCount >= kSteps - 1) {
            Kit::stopMusic();
            Kit::setMusicVolume("", 1.0f);
        }
    });
    scene->runAction(gx::Repeat::create(
        gx::Sequence::createWithTwoActions(gx::DelayTime::create(duration / kSteps), step), kSteps));
}

void Anims::fadeEntities(const Area& area, float duration)
{
    // Running actions are stopped first, so that none of them works against the fade.
    auto fadeOut = [duration](gx::Node& node) {
        node.stopAllActions();
        node.runAction(gx::EaseExponentialIn::create(gx::FadeTo::create(duration, 0)));
    };
    std::vector<uint32_t> owned;
    for (const unsigned eid : area.entities) {
        RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
        if (render.empty()) {
            continue;
        }
        if ((render.flags & (kRenderFadeout | kRenderFadeoutChildren)) != 0) {
            Kit::forAllChildren(render.sprite, false, fadeOut);
            // The vector is reused from entity to entity, so the children of the last one are
            // removed first.
            owned.clear();
            NameComponent::findAll(owned, eid);
            for (const uint32_t child : owned) {
                RenderComponent& own = Entity::getWritable<RenderComponent>(child);
                if (own.empty()) {
                    continue;
                }
                Kit::forAllChildrenAndSelf(own.sprite, false, fadeOut);
                // A child may also be in the area's own list; with the flag gone, its turn later
                // in the loop does not start its own sprite's fade again.
                own.flags &= ~uint32_t{kRenderFadeout};
            }
        }
        if ((render.flags & kRenderFadeout) != 0) {
            fadeOut(*render.sprite);
            render.flags &= ~uint32_t{kRenderFadeout};
        }
        // Fog is recognised by its name and by having no collision, whatever its flags. Its nodes
        // fade evenly and keep their running actions, unlike those given to fadeOut.
        if (Entity::get<CollisionComponent>(eid).empty() &&
            Entity::get<NameComponent>(eid).name.find("Fog") != std::string::npos) {
            Kit::forAllChildren(render.sprite, true,
                                [duration](gx::Node& node) { node.runAction(gx::FadeTo::create(duration, 0)); });
        }
    }
    // Marks each listed entity that has a render component, also those that had no fade flag and
    // were not faded above.
    for (const unsigned eid : area.entities) {
        RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
        if (render.full()) {
            render.flags |= RenderComponent::kFadingOut;
        }
    }
}

// The node argument is not used; the sprite goes into the main layer. The result is never null: a
// sprite without a parent is the shared blank, which callers should leave unchanged because the
// next caller gets the same one.
Sprite* Anims::separateAnim(gx::Node* /*node*/, float z, gx::Animation* animation, const gx::Vec2& pos, int loops)
{
    // Handed out when there is nothing to show; never in the scene.
    static Sprite* blank = [] {
        Sprite* made = Kit::sprite(nullptr, "Pixel.png", false, gx::Vec2::ZERO, gx::Vec2::ZERO, nullptr, 0,
                                   gx::Color3B::WHITE);
        // Without a parent nothing else owns the blank, so this reference keeps the static pointer
        // valid.
        made->retain();
        return made;
    }();
    gx::SpriteFrame* first = Kit::getSpriteFrame(animation, 0);
    gx::Layer* layer = GameScene::getMainLayer();
    if (first == nullptr || layer == nullptr) {
        return blank;
    }
    Sprite* sprite = Kit::sprite(first, "", true, pos, gx::Vec2::ANCHOR_MIDDLE_BOTTOM, layer, z, gx::Color3B::WHITE);
    sprite->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP())));
    if (loops == -1) {
        sprite->runAction(gx::RepeatForever::create(gx::Animate::create(animation)));
    } else if (loops > 0) {
        // After the last round the sprite stays in the layer, and the caller has to remove it.
        // Only a loops of 0 or below -1 ends with the sprite removing itself.
        sprite->runAction(gx::Repeat::create(gx::Animate::create(animation), static_cast<unsigned>(loops)));
    } else {
        sprite->runAction(gx::Sequence::createWithTwoActions(gx::Animate::create(animation), gx::RemoveSelf::create()));
    }
    return sprite;
}

Sprite* Anims::additiveAnim(unsigned eid, gx::Animation* animation, float scale, int opacity, int loops)
{
    System::Ent ent(eid);
    const V3f& at = ent.position->pos;
    gx::Node* node = ent.render->sprite;
    const float z = node != nullptr ? node->getGlobalZOrder() : 0.0f;
    Sprite* sprite = separateAnim(GameScene::getMainLayer(), z, animation, gx::Vec2(at.x, at.y), loops);
    // Without a parent this is the shared blank and must not be restyled. Without a sprite on the
    // entity there is no height or flip to copy, so the animation is returned plain.
    if (sprite->getParent() == nullptr || node == nullptr) {
        return sprite;
    }
    // The sprite stands on its bottom edge and would grow only upwards. Lowering it by half the
    // added height makes it grow about its middle: at height 40 and scale 1.5 it moves down 10,
    // half of the 20 gained.
    sprite->setPositionY(sprite->getPositionY() - (scale - 1) * node->getContentSize().height * 0.5f);
    sprite->setFlippedX(ent.render->sprite->isFlippedX());
    sprite->setScale(sprite->getScale() * scale);
    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    sprite->setOpacity(static_cast<uint8_t>(clampi(opacity, 0, 255)));
    return sprite;
}

// Black stands for an item without a glow. The halo and the ring are children of the node and run
// forever, so they last as long as it does, and a second call would add a second pair.
void Anims::itemGlow(gx::Node& node, ItemType item)
{
    const gx::Color3B color = Constants::getItemColor(item);
    if (color == gx::Color3B::BLACK) {
        return;
    }
    const gx::Size& size = node.getContentSize();
    const gx::Vec2 middle(node.getScaleX() * size.width / 2, node.getScaleY() * size.height / 2);
    const float z = RenderComponent::getZOrder(kZOrderHigh, 0.0f, V3f(0, 0, 0));

    // The halo breathes.
    Sprite* halo = Kit::sprite(nullptr, "CircleGradient.png", false, middle, gx::Vec2::ANCHOR_MIDDLE, &node, z,
                               gx::Color3B::WHITE);
    halo->setCameraMask(GameScene::getLastCameraFlag(), false);
    halo->setColor(color);
    halo->setScale(0.475f);
    halo->setOpacity(160);
    halo->setBlendFunc(gx::BlendFunc::ADDITIVE);
    halo->setFlippedX(drandf01() < 0.5f);
    // The two factors multiply to 1, so the halo swings between 0.475 and about 0.769 without
    // drifting over many rounds.
    halo->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
        gx::EaseSineInOut::create(gx::ScaleBy::create(1.618f, 1.618f)),
        gx::EaseSineInOut::create(gx::ScaleBy::create(1.618f, 1.0f / 1.618f)))));

    // The ring grows and fades, again and again.
    Sprite* ring = Kit::sprite(nullptr, "CircleBigThin.png", false, middle, gx::Vec2::ANCHOR_MIDDLE, &node, z + 1,
                               gx::Color3B::WHITE);
    ring->setColor(color);
    // Invisible until the pulse's own first steps set its scale and opacity.
    ring->setOpacity(0);
    ring->setBlendFunc(gx::BlendFunc::ADDITIVE);
    pulseRing(ring, 0.3f, 0.2424f, 1.618f, 1.1f);

    // Motes of the same colour drift up from it and fade.
    Particles::create(1, 0.618f * size.width, 41.8f, gx::Vec2(0, 1), 0.3f, 1, 1, 2, 255, 255, 20, color, color, color,
                      &node);
}

// The steps run one after the other: the ring grows at a steady opacity, then fades at full size,
// so a round takes twice the duration. For the item glow that is 2.2 s, with the width scale going
// from 0.3 to about 0.485.
void Anims::pulseRing(Sprite* ring, float scaleX, float scaleY, float factor, float duration)
{
    gx::Vector<gx::FiniteTimeAction*> pulse;
    // Growth is relative and the fade ends at 0, so each round must first set scale and opacity
    // back. Otherwise the ring would get larger by the factor every time and stay invisible.
    pulse.pushBack(gx::ScaleTo::create(0.0f, scaleX, scaleY));
    pulse.pushBack(gx::FadeTo::create(0.0f, 111));
    pulse.pushBack(gx::EaseSineOut::create(gx::ScaleBy::create(duration, factor)));
    pulse.pushBack(gx::EaseSineOut::create(gx::FadeOut::create(duration)));
    ring->runAction(gx::RepeatForever::create(gx::Sequence::create(pulse)));
}

void Anims::sparkle(unsigned eid, const gx::Vec2& from)
{
    const RenderComponent& render = Entity::get<RenderComponent>(eid);
    if (render.empty() || GameScene::getMainLayer() == nullptr) {
        return;
    }
    const long k = drand(0);
    const float pixel = static_cast<float>(Kit::pixel());
    V3f at;
    PositionComponent::get(eid, at);
    gx::Vec2 p = render.sprite->getPosition();
    // A sprite at exactly the origin is taken as not placed yet; the point is then worked out from
    // the entity's position, divided by the pixel size.
    if (p.x == 0.0f && p.y == 0.0f) {
        p = gx::Vec2(at.x / pixel, at.y / pixel);
    }
    // Starts a quarter of the sprite's height up, with the height held between 1 and 64: a height
    // of 40 gives 10, and no sprite gives more than 16.
    p.y += clampf(render.sprite->getContentSize().height, 1.0f, 64.0f) * 0.25f;
    // Points from the given place towards the entity, so the spark flies off on the far side.
    // Normalizing makes the distance the same however far away that place is.
    gx::Vec2 away(at.x - from.x, at.y - from.y);
    away.normalize();
    away *= pixel * 6.18f;
    const float z = RenderComponent::getZOrder(kZOrderMid, Area::blockSize.y, V3f(p.x, p.y, 0.0f));

    // The remainder keeps the sign of k in C++, so 9 is added before the second one: -4 becomes 5,
    // and the frame number stays within 0 to 8.
    const std::string frame = "Sparks" + std::to_string(((k % 9) + 9) % 9) + ".png";
    Sprite* spark = Kit::sprite(nullptr, frame, true, p, gx::Vec2::ANCHOR_MIDDLE, GameScene::getMainLayer(), z,
                                gx::Color3B::WHITE);
    spark->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP())));
    spark->setColor(gx::Color3B::WHITE);
    // Runs beside the jump below and lasts as long, so the spark has just faded out when it is
    // removed.
    spark->runAction(gx::FadeOut::create(0.618f));
    spark->runAction(gx::Sequence::createWithTwoActions(
        gx::EaseExponentialOut::create(gx::JumpBy::create(0.618f, away, pixel * 10.0f, 1)), gx::RemoveSelf::create()));
    spark->setFlippedX(drandf01() < 0.5f);
    spark->setFlippedY(drandf01() < 0.5f);
}

// An eid of 0 means the caller does not know the entity; it is then looked up by its collision
// kind, and nothing happens if there is none.
void Anims::destroyTophat(uint32_t eid)
{
    if (eid == 0) {
        eid = AttackSystem::find(CollisionComponent::kTophat);
        if (eid == 0) {
            return;
        }
    }
    for (const PositionComponent::Chain& link : System::Ent::getPosition(eid).chain) {
        System::Ent carried(link.eid);
        if (link.eid == 0 || carried.render->empty()) {
            continue;
        }
        if (carried.render->sprite != nullptr) {
            // What was carried stands on its bottom edge again and goes back to its idle
            // animation.
            carried.render->sprite->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE_BOTTOM);
        }
        carried.render->setAnimation(kIdle, -1);
    }
    // Comes last, because the loop above still reads the chain in this entity's position.
    GameScene::destroyAnyEid(eid);
}
