// Streams of element motes around a shot or a bomb, the skulls of a
// panicking creature, the life icons and sparks that pop up over healing
// and achievements, and the glitter over items and stairs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "world/World.h"

namespace {

// Puts short-lived sprites on the play scene's main layer in two ways. An element stream goes
// through stream, which has a keyed timer call mote; each call reads the entity's position and
// facing afresh, so the motes trail a moving one. The panic, healing and achievement effects build
// their sprites up front, hidden, and give them to statusParticle, which places each at its turn
// if showing still holds. Both kinds end by removing themselves, so no list of them is kept here.
// Item glitter stands apart and goes through Particles.
enum class Stream { kGhost, kIce, kFire, kLightning, kPoison, kFear };

// Opposite directions folded together: 0 north or south, 1 south-west or
// north-east, 2 west or east, 3 north-west or south-east.
int folded(int dir)
{
    // Clearing the bit of value 4 makes 5 into 1 and 7 into 3. A negative direction stays negative
    // (-1 gives -5), so it matches none of the folded cases and takes the callers' fallback.
    return dir & ~4;
}

// Shifting keeps the sizes to powers of two: draws of 0, 1 and 2 give 1, 2 and 4.
float scaleDraw()
{
    return static_cast<float>(1 << drand(3));
}

// One mote of the stream, made when its callback fires.
void mote(Stream stream, unsigned eid, const gx::Color3B& color, float duration)
{
    gx::Layer* layer = GameScene::getMainLayer();
    // The timer can fire when there is no world layer; that mote is simply dropped.
    if (layer == nullptr) {
        return;
    }
    System::Ent ent(eid);
    const V3f P = ent.position->pos;
    const CompassDir facing = ent.getAnyDir();
    const gx::Vec2 v = vectorFromCompassDirection(facing);
    const float side = v.x > 0 ? 6.18f : 2.0f;
    const auto px = static_cast<float>(Kit::pixel());
    const int d = folded(static_cast<int>(facing));
    gx::Vec2 spawn;
    // Ghost and poison motes keep this height; the other streams work out their own below.
    float z = 2000;
    bool additive = true;
    int opacity = 255;
    float scale = 0;  // 0: the sprite's own
    float rotation = 0;
    gx::Vec2 bar;     // the lightning mote's scale pair
    gx::FiniteTimeAction* fade = nullptr;
    gx::FiniteTimeAction* motion = nullptr;
    gx::Color3B tint = color;
    switch (stream) {
        case Stream::kFire: {
            // The same offset serves the start and the drift, so a mote moves further out on the
            // side it began: with 3 it starts 3 to the right and ends 6 to the right.
            const float xoff = drandf() * side;
            const float r2 = drandf();
            // Taking the facing vector away from the position starts the flame behind the entity.
            // The draws sit in locals because C++ leaves the order of evaluating arguments open,
            // and drawing inside the call could swap them.
            spawn = gx::Vec2(P.x - 8 * v.x + xoff, P.y - 8 * v.y + 12 + 2 * r2);
            z = RenderComponent::getZOrder(kZOrderMid, 0, V3f(spawn.x, spawn.y, P.z));
            additive = false;
            // Replaces the caller's colour, so the white that fireParticles passes is never seen.
            tint = Anims::kFireColors->at(static_cast<size_t>(drand(3)));
            // This is the length of the whole stream, not of the mote. At 0.2 seconds or less
            // scale stays 0 and the sprite keeps its own.
            if (duration > 0.2f) {
                scale = scaleDraw();
            }
            fade = gx::Sequence::create(gx::DelayTime::create(0.5f), gx::FadeOut::create(0.5f), gx::RemoveSelf::create(),
                                        nullptr);
            motion = gx::EaseSineOut::create(gx::MoveBy::create(1.0f, gx::Vec2(xoff, 4 * px)));
            break;
        }
        case Stream::kGhost: {
            const float r1 = drandf();
            const float r2 = drandf();
            // The spread follows the AI's direction here, not the facing used by the other
            // streams: narrow for north or south, twice as wide otherwise.
            const float spread = folded(ent.ai->dir) == 0 ? 4.0f : 8.0f;
            spawn = gx::Vec2(P.x + spread * r2, P.y + 14 + 2 * r1);
            scale = scaleDraw();
            const float r3 = drandf();
            motion = gx::EaseExponentialIn::create(gx::MoveBy::create(1.0f, gx::Vec2(6.18f * r3, -14 * px)));
            break;
        }
        case Stream::kIce: {
            const float xoff = drandf() * side;
            const float r2 = drandf();
            spawn = gx::Vec2(P.x - 2 * v.x + xoff, P.y - 2 * v.y + 14 + 2 * r2);
            // A hair below the entity's own sprite, so the ice is drawn just behind it; without a
            // sprite to measure from it falls to 0.
            z = ent.render->full() && ent.render->sprite != nullptr ? ent.render->sprite->getGlobalZOrder() - 0.01f
                                                                    : 0.0f;
            scale = scaleDraw();
            motion = gx::EaseExponentialIn::create(gx::MoveBy::create(1.0f, gx::Vec2(xoff, -14 * px)));
            break;
        }
        case Stream::kLightning: {
            // The long side starts at 2 and the short one at 1. A long draw of 0 and a short draw
            // of 1 both give 2, so a square mote is possible.
            const auto longSide = static_cast<float>(2 << drand(3));
            const auto shortSide = static_cast<float>(1 << drand(2));
            const float r1 = drandf();
            spawn = gx::Vec2(P.x, P.y + 14 + 2 * r1);
            z = RenderComponent::getZOrder(kZOrderMid, 0, V3f(spawn.x, spawn.y, P.z));
            // The bar stands upright for north or south and lies flat otherwise; the two diagonals
            // then tilt it by the same angle in opposite senses.
            bar = d == 0 ? gx::Vec2(shortSide, longSide) : gx::Vec2(longSide, shortSide);
            rotation = d == 1 ? -17.675f : d == 3 ? 17.675f : 0.0f;
            const float r2 = drandf();
            const float r3 = drandf();
            motion = gx::EaseSineOut::create(gx::MoveBy::create(1.0f, gx::Vec2(6.18f * r3, 2 * r2)));
            break;
        }
        case Stream::kPoison: {
            const float life = 0.5f + 0.5f * drandf01();
            const float a = drandf01();
            const float b = drandf01();
            const float h = 2 + 4 * drandf01();
            // Life and height are divided by the same n that swayRise receives, so the shares add
            // up to the whole: a life of 0.8 with n at 2 passes 0.4. That keeps the sway as long
            // as the fade, which also lasts life.
            const auto n = static_cast<int>(1 + drand(2));
            const float r1 = drandf();
            const float r2 = drandf();
            spawn = gx::Vec2(P.x + r2 * (d == 0 ? 4.0f : 8.0f), P.y + 14 + 2 * r1);
            additive = false;
            scale = scaleDraw();
            // Two separate coin tosses, one for the sign of the height share and one for the sign
            // of the sway, give four kinds of path.
            const float s = b < 0.5f ? -1.0f : 1.0f;
            const float w = a < 0.5f ? -8.0f : 8.0f;
            // The mote darkens to black in the first half of its life and fades in the second.
            fade = gx::Sequence::create(gx::TintTo::create(life / 2, 0, 0, 0), gx::FadeOut::create(life / 2),
                                        gx::RemoveSelf::create(), nullptr);
            motion = Anims::swayRise(life / static_cast<float>(n), s * h / static_cast<float>(n), w, n);
            break;
        }
        case Stream::kFear: {
            const float r1 = drandf();
            const float r2 = drandf();
            spawn = gx::Vec2(P.x + 2 * r2, P.y + 12 + 2 * r1);
            z = RenderComponent::getZOrder(kZOrderMid, 0, V3f(spawn.x, spawn.y, P.z));
            additive = false;
            opacity = 180;
            scale = scaleDraw();
            const float r3 = drandf();
            fade = gx::Sequence::create(gx::DelayTime::create(0.5f), gx::FadeOut::create(0.5f), gx::RemoveSelf::create(),
                                        nullptr);
            motion = gx::EaseSineOut::create(gx::MoveBy::create(1.0f, gx::Vec2(6.18f * r3, 4 * px)));
            break;
        }
    }
    Sprite* sprite = Kit::sprite(nullptr, "Pixel.png", true, spawn, gx::Vec2(0.5f, 0), layer, z, gx::Color3B::WHITE);
    sprite->setUserData(Anims::areaKey());
    if (additive) {
        sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    }
    sprite->setColor(tint);
    sprite->setOpacity(static_cast<uint8_t>(opacity));
    if (stream == Stream::kLightning) {
        sprite->setScale(bar.x, bar.y);
        sprite->setRotation(rotation);
    } else if (scale > 0) {
        sprite->setScale(scale);
    }
    // Streams that set no fade get one as long as their one-second motion. Any fade added above
    // must end in RemoveSelf too, since the motion never removes the sprite and spent motes would
    // pile up.
    if (fade == nullptr) {
        fade = gx::Sequence::createWithTwoActions(gx::FadeOut::create(1.0f), gx::RemoveSelf::create());
    }
    sprite->runAction(fade);
    sprite->runAction(motion);
}

void stream(Stream kind, unsigned eid, float duration, float step, const char* keyPattern, const gx::Color3B& color)
{
    // Everything is captured by value because the callback runs after this returns; a reference to
    // color could outlive the caller's temporary.
    Anims::scheduleKeyed(eid, duration, step, keyPattern,
                         [kind, eid, color, duration] { mote(kind, eid, color, duration); });
}

bool showing(unsigned eid)
{
    // The place callbacks lean on this test: it runs right before them, so they may use the sprite
    // without checking it again.
    const RenderComponent& render = System::Ent::getRender(eid);
    return render.full() && render.sprite != nullptr && render.sprite->isVisible();
}

// A hidden sprite on the world layer that waits delay seconds on itself,
// then shows (place decides where, from the entity) or goes when the
// entity has gone or hidden meanwhile.
void statusParticle(Sprite* sprite, unsigned eid, float delay, const std::function<void(Sprite&)>& place)
{
    sprite->setUserData(Anims::areaKey());
    sprite->setVisible(false);
    sprite->setOpacity(0);
    // The timer belongs to the sprite it touches, so it goes when the sprite is removed and the
    // captured pointer stays good. The place function is copied, as it must outlast this call.
    sprite->scheduleOnce(
        [sprite, eid, place](float) {
            if (!showing(eid)) {
                sprite->removeFromParentAndCleanup(true);
                return;
            }
            sprite->setVisible(true);
            place(*sprite);
            // The two fades take 0.0809 and 1.5371 seconds, 1.618 together, the same as the moves
            // that the place functions start. Change one and the other must follow, or the sprite
            // vanishes before its move ends.
            sprite->runAction(gx::Sequence::create(gx::EaseSineIn::create(gx::FadeTo::create(0.05f * 1.618f, 255)),
                                                   gx::EaseSineOut::create(gx::FadeTo::create(0.95f * 1.618f, 0)),
                                                   gx::RemoveSelf::create(), nullptr));
        },
        delay, "actions");
}

void lifeParticles(unsigned eid, float duration, const gx::Color3B& color, int count, const std::string& image,
                   float scale)
{
    gx::Layer* layer = GameScene::getMainLayer();
    // Turning away a count of 0 here also guards the division below.
    if (!showing(eid) || count <= 0 || layer == nullptr) {
        return;
    }
    // With a duration of 2 and a count of 4 the particles start at 0, 0.5, 1 and 1.5 seconds. The
    // last one outlives the duration, since it still has its 1.618 seconds to run.
    const float step = duration / static_cast<float>(count);
    System::Ent ent(eid);
    // The dialogue height, less 4, tells how far up the particles appear; a height of 4 or less
    // falls back to the sprite's height. It is measured once for the batch, while the position is
    // read at each particle's turn.
    float radius = ent.dialogue().height - 4;
    if (radius <= 0) {
        radius = ent.render->sprite->getTextureRect().size.height;
    }
    radius = clampf(radius, 4, 128);
    for (int j = 0; j < count; ++j) {
        Sprite* particle =
            Kit::sprite(nullptr, image, true, gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE, layer, 2001, gx::Color3B::WHITE);
        particle->setColor(color);
        particle->setScale(scale);
        statusParticle(particle, eid, static_cast<float>(j) * step, [eid, radius](Sprite& self) {
            const V3f& P = System::Ent::getPosition(eid).pos;
            const float r1 = drandf();
            const float r2 = drandf();
            self.setPosition(P.x + 6 * r2, P.y + radius + 2 + 8 * r1);
            self.runAction(gx::MoveBy::create(1.618f, gx::Vec2(0, 12)));
        });
    }
}

}  // namespace

void Anims::ghostParticles(unsigned eid, float duration)
{
    stream(Stream::kGhost, eid, duration, 0.025f, "ghostParticle%d", Constants::getItemColor(37));
}

void Anims::iceParticles(unsigned eid, float duration)
{
    stream(Stream::kIce, eid, duration, 0.025f, "iceParticle%d", Constants::getItemColor(39));
}

void Anims::fireParticles(unsigned eid, float duration)
{
    stream(Stream::kFire, eid, duration, 0.025f, "fireParticle%d", gx::Color3B::WHITE);
}

void Anims::lightningParticles(unsigned eid, float duration)
{
    // A step of 0.02 asks for about 50 motes a second, against 40 for the other streams.
    stream(Stream::kLightning, eid, duration, 0.02f, "lightningParticle%d", Constants::getItemColor(40));
}

void Anims::poisonParticles(unsigned eid, float duration)
{
    stream(Stream::kPoison, eid, duration, 0.025f, "poisonParticle%d", Constants::getItemColor(41));
}

void Anims::fearParticles(unsigned eid, float duration)
{
    stream(Stream::kFear, eid, duration, 0.025f, "fearParticle%d", Constants::getItemColor(42));
}

void Anims::panicParticles(unsigned eid, float duration)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (!showing(eid) || layer == nullptr) {
        return;
    }
    // One sixteenth of the duration, to match the 16 skulls below: over 4 seconds they start 0.25
    // apart, the last at 3.75.
    const float step = duration * 0.0625f;
    for (int j = 0; j < 16; ++j) {
        Sprite* skull = Kit::sprite(nullptr, "HudSkull.png", true, gx::Vec2::ZERO, gx::Vec2::ANCHOR_MIDDLE, layer,
                                    RenderComponent::getZOrder(kZOrderHigh, 1), gx::Color3B::WHITE);
        skull->setScale(mixf(0.62f, 1.0f, drandf01()));
        skull->setBlendFunc(gx::BlendFunc::ADDITIVE);
        statusParticle(skull, eid, static_cast<float>(j) * step, [eid](Sprite& self) {
            const gx::Size size = System::Ent::getRender(eid).sprite->getTextureRect().size;
            const V3f& P = System::Ent::getPosition(eid).pos;
            const float r = drandf01();
            gx::Vec2 at;
            // One draw picks the side: below 0.333 the skull starts to the left, from there to
            // 0.667 to the right. For a sprite 20 wide that is 14.2 from the creature's position.
            if (r < 0.667f) {
                at.x = P.x + (r < 0.333f ? -0.71f : 0.71f) * size.width;
                at.y = P.y + drandf01() * 1.42f * size.height;
            } else {
                at.x = P.x + drandf01() * 1.42f * size.width;
                at.y = P.y + 1.42f * size.height;
            }
            self.setPosition(at);
            // The target is fixed when the skull appears, so if the creature walks on, the skull
            // still closes on the spot it left.
            self.runAction(gx::MoveTo::create(1.618f, gx::Vec2(P.x, P.y + 0.5f * size.height)));
        });
    }
}

void Anims::healingParticles(unsigned eid, float duration, int count)
{
    const bool foe = (System::Ent::getCollision(eid).category & CollisionComponent::kFoe) != 0;
    lifeParticles(eid, duration, gx::Color3B::WHITE, count, "ItemLife.png", foe ? 0.75f : 0.5f);
}

void Anims::achievementParticles(unsigned eid, float duration)
{
    // One spark for each tenth of a second: 0.5 seconds gives 5. Under 0.05 the count rounds to 0
    // and lifeParticles shows nothing.
    lifeParticles(eid, duration, rgb(0xFFFFF9), static_cast<int>(std::lround(duration / 0.1f)), "Pixel.png", 1.0f);
}

void Anims::itemParticles(uint32_t eid, float height, int opacity)
{
    // The request goes out before the checks, so it is made even when no glitter follows. Its
    // height loses any fraction: 24.9 is sent as 24, while the particles below get the full value.
    request(Effect{"itemParticles", eid, V3f(), static_cast<int>(height), static_cast<float>(opacity)});
    const RenderComponent& render = System::Ent::getRender(eid);
    if (eid == 0 || render.empty() || render.sprite == nullptr) {
        return;
    }
    const gx::Color3B glitter(252, 250, 206);
    Particles::create(1, 24, height, gx::Vec2(0, 1), 0.1f, height <= 32 ? 5.0f : 3.5f, 1.0f, 1.0f, 0, opacity, 0,
                      glitter, glitter, glitter, render.sprite);
}
