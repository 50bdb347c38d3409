// Bursts of bombs and story scenes, the small flash-and-ring explosion, a
// dying boss's blast, and the element explosions and trails: bursts of
// small burning particles that fly, land, burn out or go under.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr TileType kHoleTile = 20;
constexpr ColorType kBlastWater = 4;

// Turns a world position into block indexes and reads that block. The half-block shift applies to
// x only, so a column is picked by its span and a row by its nearest multiple. At 1.7 blocks on
// both axes the column is lround(1.2) = 1, while the row is lround(1.7) = 2.
TileType blastTileAt(const V3i& area, float x, float y)
{
    return Blocks::get(area, static_cast<int>(std::lround(x / Blocks::blockSizeX - 0.5f)),
                       static_cast<int>(std::lround(y / Blocks::blockSizeY)));
}

// One row of the burst table: the sprite, whether it is pixel art and
// additive, its colour and starting scale, and its two action sequences.
struct BurstLook {
    const char* image;
    bool snapped;
    bool additive;
    gx::Color3B color;
    // These are only the starting scale. The callers' scale actions are ScaleTo, so their targets
    // are absolute and don't multiply these values.
    float scaleX;
    float scaleY;
};

// Runs the fade and the scale side by side on a new sprite. The scale sequence carries the
// removal, so the length of the scale action decides how long the sprite lives, and a fade that
// takes longer is cut off.
Sprite* burst(gx::Node& parent, float z, const gx::Vec2& pos, const BurstLook& look, int startOpacity,
              gx::FiniteTimeAction* fade, gx::FiniteTimeAction* scale)
{
    if (GameScene::getMainLayer() == nullptr) {
        // Some callers go on to set properties on the returned sprite without checking it, so this
        // path hands back the shared blank. The two actions are not run.
        return Sprites::getBlank();  // no play scene (a run without a window): nothing to draw on
    }
    Sprite* sprite =
        Kit::sprite(nullptr, look.image, look.snapped, pos, gx::Vec2::ANCHOR_MIDDLE, &parent, z, gx::Color3B::WHITE);
    sprite->setUserData(Anims::areaKey());
    if (look.additive) {
        sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    }
    sprite->setColor(look.color);
    sprite->setScale(look.scaleX, look.scaleY);
    sprite->setOpacity(static_cast<uint8_t>(startOpacity));
    sprite->runAction(fade);
    // RemoveSelf must stay last in this sequence, because nothing else here takes the sprite out
    // of its parent.
    sprite->runAction(gx::Sequence::createWithTwoActions(scale, gx::RemoveSelf::create()));
    return sprite;
}

// Called before burst(), so the effect is requested even when there is no play layer and no sprite
// gets made.
void recordBurst(const char* kind, const gx::Vec2& pos, float duration)
{
    Anims::Effect record{kind, 0, V3f(pos.x, pos.y, 0), 1, duration};
    record.value = duration;
    Anims::request(record);
}

// The fade of the energy bursts: in over a third, held, out over a third.
gx::FiniteTimeAction* energyFade(float d)
{
    // With d = 3 this rises for about 1 s, holds for 1 s and falls for 1 s. The bursts that use it
    // scale for 1.25 * d, 3.75 s here, so they are already transparent for the last 0.75 s before
    // their removal.
    return gx::Sequence::create(gx::EaseSineIn::create(gx::FadeTo::create(0.3333f * d, 255)),
                                gx::DelayTime::create(0.3333f * d), gx::FadeTo::create(0.3333f * d, 0), nullptr);
}

// What one burning particle is made of.
struct Particle {
    float scale = 1;
    // Also the delay before a sinking particle goes under, so the jump, the fall and the landing
    // stay in step.
    float flightTime = 0.618f;
    float burnTime = 2.618f;
    // Also the upper bound of the random wait handed to the burn-out. At 0 a particle gets no such
    // wait.
    float fadeTime = 1;
    // How far above its landing height the particle starts. Any value other than 0 adds an
    // accelerating fall that lasts flightTime.
    float dropHeight = 0;
    // Above 0 it does more than add an arc: the particle also gets a random landing offset and a
    // fixed high z.
    float jumpHeight = 0;
    std::string loopPattern;
    std::string endPattern;
    std::string soundKey;
    std::string sinkSoundKey = "sizzle";
    // Has no usable default. littleExplosion dereferences it unchecked and picks an entry with
    // at(), so a caller must set it to a palette that has colours and outlives the call.
    const std::vector<gx::Color3B>* palette = nullptr;
};

// The seven rising circles and the ripple of a particle that lands in water.
void splash(const gx::Vec2& landing)
{
    Anims::ripple(V3f(landing.x, landing.y, 0), Anims::kRippleSmall);
    // An even mix of white and the area's own colour at the landing point, so the circles take on
    // half of the local tint.
    const gx::Color3B color =
        mix(gx::Color3B::WHITE, Area::area().getColorMix(kBlastWater, V3f(landing.x, landing.y, 0)), 0.5);
    gx::Layer* layer = GameScene::getMainLayer();
    for (int i = 0; i < 7; ++i) {
        // Each draw gets its own named local because C++ leaves the order of evaluation of call
        // arguments open. Moving the draws into the calls below could change which number goes
        // where.
        const float y1 = drandf();
        const float x1 = drandf();
        const float s = drandf01();
        const float m = drandf();
        const float k = drandf01();
        const float h = drandf();
        Sprite* circle = Kit::sprite(nullptr, "CircleGradient.png", false,
                                     gx::Vec2(landing.x + 4 * x1, landing.y + 4 * y1), gx::Vec2::ANCHOR_MIDDLE, layer,
                                     2000, gx::Color3B::WHITE);
        circle->setCameraMask(GameScene::getLastCameraFlag(), true);
        circle->setUserData(Anims::areaKey());
        circle->setColor(color);
        circle->setScale(0.05f + 0.1f * s);
        circle->setOpacity(1);
        // 0.9 s in and 2.1 s out make 3 s, the same 3 that is passed to swayRise below. Change
        // them together, or the circle is removed before or after its rise.
        circle->runAction(gx::Sequence::create(gx::FadeTo::create(0.9f, 82), gx::FadeOut::create(2.1f),
                                               gx::RemoveSelf::create(), nullptr));
        // k only picks the side of the first sway, and m sets its width. With m = 0.5 the width is
        // 6, to the left when k is below 0.5.
        const float w = 4 * m + 4;
        circle->runAction(Anims::swayRise(1.0f, 4 * h + 2, k < 0.5f ? -w : w, 3));
    }
}

// One burning particle thrown from pos: it flies (in an arc when it jumps,
// falling when it starts raised), then burns on the ground and fades, or
// goes under in water or down a hole.
void littleExplosion(const gx::Vec2& pos, const Particle& p)
{
    // A missing or empty loop animation or a missing layer ends the throw here, before any sound
    // or random draw.
    gx::Animation* loop = Kit::sharedAnim(p.loopPattern);
    gx::Layer* layer = GameScene::getMainLayer();
    if (loop == nullptr || loop->getFrames().empty() || layer == nullptr) {
        return;
    }
    // Remembered so that the landing callback can tell whether the player has since moved to
    // another area.
    const V3i area = World::getPos();
    // Stays zero without a jump, so the particle then comes down where it was thrown.
    gx::Vec2 offset;
    if (p.jumpHeight > 0) {
        // The vertical spread is 0.707 of the horizontal one, which makes the landing zone flatter
        // than it is wide. Draws of a = 0.5 and b = 0.4 land it 18 to the side and about 15.9 up.
        const float a = drandf();
        const float b = drandf();
        offset = gx::Vec2(45 * b, 45 * 0.707f * a);
    }
    const gx::Vec2 landing = pos + offset;
    // The tile is read once, at the throw, for the landing point and not the start. It decides
    // between burning and sinking here, and the callback below reuses the same value.
    const TileType tile = blastTileAt(area, landing.x, landing.y);
    // A jumping particle takes the fixed z of 2000. One that stays in place is sorted by depth
    // from the point it was thrown at.
    const float z =
        p.jumpHeight > 0 ? 2000.0f : RenderComponent::getZOrder(kZOrderMid, -2, V3f(pos.x, pos.y, 0));
    const bool sinks = std::find(kTilesSink->begin(), kTilesSink->end(), tile) != kTilesSink->end();
    gx::Animation* end = Kit::sharedAnim(p.endPattern);
    Profile* common = Profile::get(kCommon);
    common->playSound(p.soundKey, landing);
    const float u = drandf();
    const float v = drandf();
    // The small jitter moves only the sprite. The sound, the tile lookup and the splash use the
    // landing point without it.
    const gx::Vec2 start(pos.x + 2 * v, pos.y + 2 * u + p.dropHeight);

    // The colour is drawn next in any case, so the sprite is made in it.
    const std::vector<gx::Color3B>& palette = *p.palette;
    // drand() is used directly as an index, so the draw must stay below the palette's size; at()
    // throws if it doesn't.
    const gx::Color3B color = palette.at(static_cast<size_t>(drand(palette.size())));
    Sprite* sprite =
        Kit::sprite(loop->getFrames().at(0)->getSpriteFrame(), "", true, start, gx::Vec2(0.5f, 0), layer, z, color);
    if (sinks) {
        // Burns until it goes under; one that lands plays its loop in its burn-out.
        sprite->runAction(gx::RepeatForever::create(gx::Animate::create(loop)));
    }
    sprite->setScale(p.scale);
    sprite->setUserData(Anims::areaKey());

    if (!sinks) {
        BurnOut::Steps steps;
        steps.flightTime = p.flightTime;
        steps.groundZ = RenderComponent::getZOrder(kZOrderLow, 3);
        steps.burnTime = p.burnTime;
        steps.loop = loop;
        // A random share of fadeTime, so particles thrown together don't burn out at the same
        // moment. With a fadeTime of 3.3 and a draw of 0.5 the wait is 1.65 s.
        steps.wait = drandf01() * p.fadeTime;
        steps.end = end;
        steps.fadeTime = p.fadeTime;
        // Its arc goes in the burn-out: one action for the whole particle.
        steps.jumpHeight = p.jumpHeight;
        steps.jumpBy = offset;
        BurnOut::run(*sprite, steps);
    } else {
        const std::string sinkSound = p.sinkSoundKey;
        // The callback fires after flightTime, when the jump or fall ends. It captures copies,
        // because the Particle belongs to the caller and is gone by then.
        sprite->runAction(gx::Sequence::createWithTwoActions(
            gx::DelayTime::create(p.flightTime), gx::CallFuncN::create([area, landing, tile, sinkSound](gx::Node* self) {
                if (World::getPos() != area) {
                    return;  // the player left: the old area's sprites go with it
                }
                Profile::get(kCommon)->playSound(sinkSound, landing);
                // A hole gets the longer sink and no splash. Other sinking tiles get ripple and
                // circles, and the particle goes under almost at once.
                if (tile == kHoleTile) {
                    Anims::sink(self, 0.418f, 80, 0, true);
                    return;
                }
                splash(landing);
                Anims::sink(self, 0.05f, 2, 0, true);
            })));
    }
    // Only for sinking particles. A landing one got its jump through BurnOut above, and a second
    // JumpBy would move it twice.
    if (sinks && p.jumpHeight > 0) {
        sprite->runAction(gx::JumpBy::create(p.flightTime, offset, p.jumpHeight, 1));
    }
    // Runs alongside the other actions and brings the raised sprite down. The move is multiplied
    // by Kit::pixel(), while the start position above is not: a dropHeight of 14 at a pixel size
    // of 4 moves the sprite by -56.
    if (p.dropHeight != 0) {
        sprite->runAction(gx::EaseExponentialIn::create(
            gx::MoveBy::create(p.flightTime, gx::Vec2(0, -p.dropHeight * static_cast<float>(Kit::pixel())))));
    }
}

// The values index the table in elementRow, so a new element or a new order must be made in both
// places.
enum class Element { kFire, kIce, kLightning, kPoison, kFear, kCourage };

// kind names the effect in the request. keyPattern needs its %d, which scheduleKeyed fills with
// the particle's number to get one key per particle.
struct ElementRow {
    const char* kind;
    const char* keyPattern;
};

const ElementRow& elementRow(Element element)
{
    static const ElementRow rows[] = {
        {"fireExplosion", "fireExplosions%d"},         {"iceExplosion", "iceExplosions%d"},
        {"lightningExplosion", "lightningExplosions%d"}, {"poisonExplosion", "poisonExplosions%d"},
        {"fearExplosion", "fearExplosions%d"},         {"courageExplosion", "courageExplosions%d"},
    };
    return rows[static_cast<int>(element)];
}

// One particle of an element explosion, thrown when its callback fires.
void elementBurst(Element element, unsigned eid, float flightTime, float jumpHeight)
{
    // Looked up when the callback fires and not when it was scheduled, so later particles come
    // from wherever the entity has moved to.
    const V3f& at = System::Ent::getPosition(eid).pos;
    Particle p;
    // Ice, lightning and courage keep this single-image loop. Poison and fear replace it just
    // below, and fire in its case.
    p.loopPattern = "Pixel.png";
    if (element == Element::kPoison || element == Element::kFear) {
        p.loopPattern = Anims::drawnFrame("BloodWhite#.png");
        p.soundKey = "splat";
    }
    const float r = drandf01();
    // Keeps between 57.2 % and 100 % of the height asked for: 20 with r = 0.5 gives 15.72. A
    // height of 0 stays 0, so those particles don't scatter.
    p.jumpHeight = (1 - 0.428f * r) * jumpHeight;
    // Each case sets only what differs from the Particle defaults. Only fire uses the flightTime
    // argument; courage sets its own 0.4 and the rest keep 0.618.
    switch (element) {
        case Element::kFire:
            p.scale = 0.25f + 0.25f * drandf01();
            p.flightTime = flightTime;
            p.burnTime = 1.1f;
            // With no fade time the random wait in the burn-out is 0 as well, so it depends on
            // burnTime and the end animation.
            p.fadeTime = 0;
            p.loopPattern = "Fire#.png";
            p.endPattern = "FireDie#.png";
            p.soundKey = "burn";
            p.palette = &*Anims::kFireColors;
            break;
        case Element::kIce:
            // Whole-number scales, 2 to 5, where the other elements get fractional ones.
            p.scale = static_cast<float>(2 + drand(4));
            p.palette = &*Anims::kIceColors;
            break;
        case Element::kLightning:
            p.scale = 1 + 1.5f * drandf01();
            p.fadeTime = 0.1f;
            p.palette = &*Anims::kLightningColors;
            break;
        case Element::kPoison:
            p.scale = 1 + 0.25f * drandf01();
            p.palette = &*Anims::kPoisonColors;
            break;
        case Element::kFear:
            p.scale = 1 + drandf01();
            p.palette = &*Anims::kFearColors;
            break;
        case Element::kCourage:
            p.scale = 1 + 1.5f * drandf01();
            p.flightTime = 0.4f;
            p.fadeTime = 0.1f;
            // Starts raised, so it falls from 12 above as well as following whatever jump was
            // asked for.
            p.dropHeight = 12;
            p.palette = &*Anims::kCourageColors;
            break;
    }
    littleExplosion(gx::Vec2(at.x, at.y), p);
}

// Shared path of the element explosions: request the effect, then schedule single particles on the
// entity's own sprite.
void elementExplosionOf(Element element, unsigned eid, float duration, float flightTime, float jumpHeight)
{
    const ElementRow& row = elementRow(element);
    Anims::Effect record{row.kind, eid, V3f(), 0, duration};
    record.value = jumpHeight;
    record.value2 = flightTime;
    Anims::request(record);
    // A step of 0.01 s means about a hundred particles per second: a duration of 0.5 gives 50.
    // Only values are captured, so the entity is looked up again at each firing.
    Anims::scheduleKeyed(eid, duration, 0.01f, row.keyPattern,
                   [element, eid, flightTime, jumpHeight] { elementBurst(element, eid, flightTime, jumpHeight); });
}

}  // namespace

// ---- bursts ---------------------------------------------------------------------------

void Anims::explosionOval(gx::Node& parent, float z, const gx::Vec2& pos, float duration, int opacity)
{
    recordBurst("explosionOval", pos, duration);
    const float d = duration;
    // The scale swells to 1.5 by 1.2 in the first half and shrinks to almost nothing in the
    // second. With d = 1 the opacity rises for 0.1 s, holds for 0.8 s and falls for 0.1 s. Below d
    // = 0.2 the hold is 0 and the sprite goes before the fade is done.
    burst(parent, z, pos, {"Circle.png", false, true, gx::Color3B::WHITE, 0.5f, 0.4f}, 1,
          gx::Sequence::create(gx::FadeTo::create(0.1f, static_cast<uint8_t>(clampi(opacity, 0, 255))),
                               gx::DelayTime::create(std::max(d - 0.2f, 0.0f)), gx::FadeTo::create(0.1f, 0), nullptr),
          gx::Sequence::createWithTwoActions(gx::EaseExponentialIn::create(gx::ScaleTo::create(d / 2, 1.5f, 1.2f)),
                                             gx::EaseSineOut::create(gx::ScaleTo::create(d / 2, 0.01f, 0.008f))));
}

void Anims::explosionTriangle(gx::Node& parent, float z, const gx::Vec2& pos, float duration)
{
    recordBurst("explosionTriangle", pos, duration);
    const float d = duration;
    // Holds at half opacity and brightens to full over the last 15 %, while the exponential ease
    // does most of its growing. It is removed at its largest and brightest instead of fading away.
    Sprite* sprite = burst(parent, z, pos, {"TriangleBig.png", false, true, gx::Color3B::WHITE, 0.0625f, 0.05f}, 0,
                           gx::Sequence::create(gx::FadeTo::create(0.15f * d, 128), gx::DelayTime::create(0.7f * d),
                                                gx::FadeTo::create(0.15f * d, 255), nullptr),
                           gx::EaseExponentialIn::create(gx::ScaleTo::create(d, 5, 4)));
    Sprites::setImportant(sprite, true);
}

void Anims::explosionGram(gx::Node& parent, float z, const gx::Vec2& pos, float duration)
{
    recordBurst("explosionGram", pos, duration);
    const float d = duration;
    const RenderComponent& metatron = System::Ent::getRender(NameComponent::find("Metatron", 0, 0));
    // Falls back to 0 when that entity has no usable sprite, which the clamp then lifts to 0.5.
    // The result is therefore between 0.5 and 1 in either case.
    const float s =
        clampf(metatron.full() && metatron.sprite != nullptr ? metatron.sprite->getScale() : 0.0f, 0.5f, 1.0f);
    // With d = 2 the opacity takes 0.1 s to reach 200, holds for 0.15 s and fades over 1.75 s. The
    // scale goes on until 2.5 s, so the sprite is transparent for its last half second. The hold
    // is clamped because it would be negative below d = 0.8.
    Sprite* sprite = burst(parent, z, pos, {"Naga.png", true, false, rgb(0x2A1919), 0.125f, 0.125f}, 1,
                           gx::Sequence::create(gx::FadeTo::create(0.1f, 200),
                                                gx::DelayTime::create(std::max(0.125f * d - 0.1f, 0.0f)),
                                                gx::EaseExponentialOut::create(gx::FadeTo::create(0.875f * d, 0)),
                                                nullptr),
                           gx::ScaleTo::create(1.25f * d, 5, 5));
    // A sprite scales around its anchor, so moving the anchor moves the centre of the growth. The
    // offset follows the clamped scale: 24 at s = 0.5 and 48 at s = 1.
    sprite->setAnchorPoint(Kit::anchorOffset(sprite, gx::Vec2(0, 48 * s)));
}

void Anims::explosionZero(gx::Node& parent, float z, const gx::Vec2& pos, float duration)
{
    burst(parent, z, pos, {"ZeroEnergy.png", true, true, rgb(0xC582D7), 0.8f, 0.8f}, 1, energyFade(duration),
          gx::EaseExponentialInOut::create(gx::ScaleTo::create(1.25f * duration, 1.5f, 1.5f)));
}

void Anims::explosionFriend(gx::Node& parent, float z, const gx::Vec2& pos, float duration)
{
    burst(parent, z, pos, {"FriendEnergy.png", true, true, rgb(0xC582D7), 0.5f, 0.5f}, 1, energyFade(duration),
          gx::EaseExponentialInOut::create(gx::ScaleTo::create(1.25f * duration, 1, 1)));
}

// Draws a ring that spreads and fades and a flickering core that lives half as long. Given an
// entity with AI, it first moves the point toward the side that entity faces.
void Anims::smallExplosion(gx::Node& parent, const gx::Vec2& pos, unsigned eid, float scale,
                           const gx::Color3B& color)
{
    // Requested ahead of the layer check and with the position as passed in, before any shift for
    // the facing.
    Effect record{"smallExplosion", eid, V3f(pos.x, pos.y, 0), 0, 0};
    record.value = scale;
    record.color = hex(color);
    request(record);

    if (GameScene::getMainLayer() == nullptr) {
        return;
    }
    gx::Vec2 p = pos;
    System::Ent ent(eid);
    if (eid != 0 && ent.ai->full()) {
        const V3f& box = ent.collision->size;
        // With a box of 10 by 16, facing east shifts the point by (10, 16), west by (-10, 16) and
        // north by (0, 16). Other directions leave it alone.
        switch (ent.ai->dir) {
            case kCompassN: p += gx::Vec2(0, box.y); break;
            case kCompassE: p += gx::Vec2(box.x, box.y); break;
            case kCompassW: p += gx::Vec2(-box.x, box.y); break;
            default: break;
        }
    }
    const auto px = static_cast<float>(Kit::pixel());
    // Depth comes from the parent's position, not from the explosion's own. Dividing by the pixel
    // size brings it back to the units getZOrder is given elsewhere.
    const gx::Vec2& at = parent.getPosition();
    const float z = RenderComponent::getZOrder(kZOrderMid, 0.1f, V3f(at.x / px, at.y / px, 0));

    Sprite* ring = Kit::sprite(nullptr, "CircleSmallThin.png", false, p, gx::Vec2::ANCHOR_MIDDLE, &parent, z,
                               gx::Color3B::WHITE);
    ring->setUserData(Anims::areaKey());
    ring->setScale(0.25f * scale);
    ring->setColor(color);
    ring->runAction(gx::EaseSineOut::create(gx::FadeOut::create(0.618f)));
    // The ring starts at 0.25 * scale; times 8 that is 2 * scale, and the last stretch takes it to
    // between 2.2 and 2.6 * scale. The three steps add up to 0.618 s, the length of the fade
    // above, so it is removed just as it turns transparent.
    ring->runAction(gx::Sequence::create(gx::DelayTime::create(0.1f),
                                         gx::EaseSineIn::create(gx::ScaleBy::create(0.2f, 8)),
                                         gx::EaseSineOut::create(gx::ScaleBy::create(0.318f, 1.1f + 0.2f * drandf01())),
                                         gx::RemoveSelf::create(), nullptr));

    Sprite* core = Kit::sprite(nullptr, "CircleSmall.png", false, p, gx::Vec2::ANCHOR_MIDDLE, &parent, z,
                               gx::Color3B::WHITE);
    core->setUserData(Anims::areaKey());
    core->setScale((0.6f + 0.2f * drandf01()) * scale);
    core->setColor(color);
    core->runAction(Flicker::create(0.309f, 192, 255, 2 * scale, 2.5f * scale, 2 * scale, 2.5f * scale, color, color));
    // The same 0.309 s as the flicker, so the core goes when its flicker ends.
    core->runAction(gx::Sequence::createWithTwoActions(gx::DelayTime::create(0.309f), gx::RemoveSelf::create()));
}

// Draws one blast at a random spot on the body and drops the item. The drawing needs a layer, but
// the drop doesn't and happens without one too.
void Anims::bossExplosion(unsigned eid, const V2f& size, ItemType item)
{
    request(Effect{"bossExplosion", eid, V3f(size.x, size.y, 0), static_cast<int>(item), 0});
    gx::Layer* layer = GameScene::getMainLayer();
    const V3f P = System::Ent::getPosition(eid).pos;
    if (layer != nullptr) {
        // x is spread around the entity's position by half the width, while y runs upward from it
        // over the full height, so the position counts as the bottom middle of the body.
        const float cx = P.x + drandf() * size.x * 0.5f;
        const float cy = P.y + drandf01() * size.y;
        const gx::Vec2 c(cx, cy);
        const gx::Vec2 half(size.x / 2, size.y / 2);
        // The squared half-diagonal over 1108, kept within 1 to 8. A 64 by 64 body gives 2048 /
        // 1108 = 1.85, which makes 7 puffs in the first smoke call and 11 in the second after
        // truncation.
        const float smokeScale = clampf((half.x * half.x + half.y * half.y) / 1108, 1, 8);
        const float z = RenderComponent::getZOrder(kZOrderMid, -1, P);
        // Passing 0 as the entity skips the shift by facing, so the flash stays exactly on the
        // chosen point.
        smallExplosion(*layer, c, 0, 0.5f + 0.118f * drandf01(), gx::Color3B::WHITE);
        Profile::get("SmallExplosionFoe")->playSound("explosion", false, 0, true);
        sparks(*layer, c, gx::Vec2::ZERO, 5, 1, gx::Color3B::WHITE);
        blood(*layer, gx::Vec2(c.x, c.y - 15), gx::Vec2(0, 40), 20, gx::Color3B::BLACK, size.x, size.y);
        smoke(gx::Vec2(c.x, c.y - 24), half, static_cast<int>(smokeScale * 4), 3.5f, 0.5f, 200, gx::Color3B::BLACK,
              z);
        smoke(c, half, static_cast<int>(smokeScale * 6), 2.0f, 0.75f, 180, rgb(0x15100C), z);
    }
    if (item != 0) {
        // Two draws in a known order: never inside one call's arguments.
        const float dy = Area::blockSize.y * drandf() * 3;
        const float dx = Area::blockSize.x * drandf() * 3;
        Area::area().createItem(item, P, true, V3f(dx, dy, 15), 0);
    }
}

// ---- element explosions and trails --------------------------------------------------------

void Anims::elementExplosion(unsigned eid, float duration, float flightTime, float jumpHeight, uint64_t filterBits)
{
    // The first matching bit wins, so a filter with both fire and ice set gives fire only. With
    // none of these bits nothing happens. Courage has no branch here and is started through its
    // own method.
    if ((filterBits & CollisionComponent::kFire) != 0) {
        fireExplosion(eid, duration, flightTime, jumpHeight);
    } else if ((filterBits & CollisionComponent::kIce) != 0) {
        iceExplosion(eid, duration, jumpHeight);
    } else if ((filterBits & CollisionComponent::kLightning) != 0) {
        lightningExplosion(eid, duration, jumpHeight);
    } else if ((filterBits & CollisionComponent::kPoison) != 0) {
        poisonExplosion(eid, duration, jumpHeight);
    } else if ((filterBits & CollisionComponent::kFear) != 0) {
        fearExplosion(eid, duration, jumpHeight);
    }
}

void Anims::fireExplosion(unsigned eid, float duration, float flightTime, float jumpHeight)
{
    elementExplosionOf(Element::kFire, eid, duration, flightTime, jumpHeight);
}

void Anims::iceExplosion(unsigned eid, float duration, float jumpHeight)
{
    // For ice this 0.618 reaches only the effect request. elementBurst leaves the particle at its
    // own default, so a new flight time has to be set there too. Lightning, poison and fear work
    // the same way.
    elementExplosionOf(Element::kIce, eid, duration, 0.618f, jumpHeight);
}

void Anims::lightningExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementExplosionOf(Element::kLightning, eid, duration, 0.618f, jumpHeight);
}

void Anims::poisonExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementExplosionOf(Element::kPoison, eid, duration, 0.618f, jumpHeight);
}

void Anims::fearExplosion(unsigned eid, float duration, float jumpHeight)
{
    elementExplosionOf(Element::kFear, eid, duration, 0.618f, jumpHeight);
}

void Anims::courageExplosion(unsigned eid, float duration, float jumpHeight)
{
    // Matches the 0.4 that elementBurst sets for courage; the value passed here goes only into the
    // request.
    elementExplosionOf(Element::kCourage, eid, duration, 0.4f, jumpHeight);
}

void Anims::fireTrail(unsigned eid, float duration)
{
    // One flame every 0.05 s or so, about 20 for a duration of 1. They set no jump height, so each
    // falls straight down from 14 above the entity's position at that moment.
    Anims::scheduleKeyed(eid, duration, 0.05f, "fireTrail%d", [eid] {
        // Checked at each firing, because the entity can lose its collision while flames are still
        // waiting.
        if (System::Ent::getCollision(eid).empty()) {
            return;
        }
        const V3f& at = System::Ent::getPosition(eid).pos;
        Particle p;
        p.scale = 0.25f;
        p.burnTime = 5.1f;
        p.fadeTime = 3.3f;
        p.dropHeight = 14;
        p.loopPattern = "Fire#.png";
        p.endPattern = "FireDie#.png";
        p.soundKey = "burn";
        p.palette = &*kFireColors;
        littleExplosion(gx::Vec2(at.x, at.y), p);
    });
}

void Anims::poisonTrail(unsigned eid, float duration, float rise)
{
    // Computed once and captured, so the drops share one base colour and differ only by the random
    // tone applied to each.
    const gx::Color3B base = applyTone(Constants::getItemColor(41), 0.44f);
    Anims::scheduleKeyed(eid, duration, 0.05f, "poisonTrail%d", [eid, base, rise] {
        gx::Layer* layer = GameScene::getMainLayer();
        if (System::Ent::getCollision(eid).category == 0 || layer == nullptr) {
            return;
        }
        const V3i area = World::getPos();
        const V3f& at = System::Ent::getPosition(eid).pos;
        // y is drawn before x, each in its own statement, which fixes the order of the random
        // numbers.
        const float y = at.y + rise + 2 * drandf();
        const float x = at.x + 2 * drandf();
        const std::string image = Anims::drawnFrame("BloodWhite#.png");
        Sprite* drop = Kit::sprite(nullptr, image, true, gx::Vec2(x, y), gx::Vec2(0.5f, 0), layer, -996,
                                   gx::Color3B::WHITE);
        drop->setUserData(Anims::areaKey());
        drop->setColor(applyTone(base, 0.6f + 0.4f * drandf01()));
        // The first 0.618 s is the fall started below, so the sizzle sounds on landing. Then come
        // 5.1 s at rest and 3.3 s of fading, about 9 s in all.
        drop->runAction(gx::Sequence::create(
            gx::DelayTime::create(0.618f),
            gx::CallFunc::create([x, y] { Profile::get(kCommon)->playSound("sizzle", gx::Vec2(x, y)); }),
            gx::DelayTime::create(5.1f), gx::FadeOut::create(3.3f), gx::RemoveSelf::create(), nullptr));
        drop->runAction(gx::EaseExponentialIn::create(
            gx::MoveBy::create(0.618f, gx::Vec2(0, -rise * static_cast<float>(Kit::pixel())))));
        sinkOrFall(drop, blastTileAt(area, x, y), false);
    });
}

// Spreads count calls of callback over roughly duration, each as a one-shot timer on the entity's
// sprite. The timers belong to that node and go when it is cleaned up.
void Anims::scheduleKeyed(unsigned eid, float duration, float step, const char* keyPattern,
                          const std::function<void()>& callback)
{
    // Truncates, so a duration shorter than one step schedules nothing.
    const auto count = static_cast<int>(duration / step);
    const RenderComponent& render = System::Ent::getRender(eid);
    gx::Node* node = render.full() ? render.sprite : nullptr;
    for (int j = 0; j < count; ++j) {
        // Drawn before the node check, so the loop uses the same number of random draws whether or
        // not the entity has a sprite. The jitter is multiplied by j and grows along the series:
        // at j = 10, step 0.01 and a draw of 0.5 the delay is 0.2 instead of 0.1.
        const float delay = static_cast<float>(j) * (step + 0.02f * drandf());
        if (node == nullptr) {
            continue;
        }
        const std::string key = Kit::format(keyPattern, j);
        // A slot still waiting from an earlier call is left as it is. Repeated calls therefore
        // refill only the slots that have fired and don't pile up particles.
        if (node->isScheduled(key)) {
            continue;
        }
        // callback is copied into the lambda, since the reference ends with this call. The clamp
        // matters for small steps: at 0.01 a draw below -0.5 would make the delay negative.
        node->scheduleOnce([callback](float) { callback(); }, std::max(delay, 0.0f), key);
    }
}
