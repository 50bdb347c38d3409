// Marks on the ground and the water (ripples, foam, footprints, scorch
// marks, shadow and reflection offsets) and the one-shot puffs of smoke,
// dust, steam, drones and energy rings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "look/DrawNode.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "renderer/GXMathBase.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "systems/RenderSystem.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr ColorType kMarksDirt = 0;
constexpr ColorType kMarksWater = 4;
constexpr PatternType kMarksSphere = 144;
constexpr int kSmokeTag = 7;
constexpr EaseType kMarksExpIn = 4;

// Columns run from edge to edge, while rows are centred on multiples of the block height, hence
// the half block taken off x alone. With blocks of 16 units, say, x = 44 gives round(2.25) = 2 and
// y = 44 gives round(2.75) = 3.
TileType marksTileAt(float x, float y)
{
    return Blocks::get(World::getPos(), static_cast<int>(std::lround(x / Blocks::blockSizeX - 0.5f)),
                       static_cast<int>(std::lround(y / Blocks::blockSizeY)));
}

bool marksIsOneOf(TileType tile, const std::vector<TileType>& list)
{
    return std::find(list.begin(), list.end(), tile) != list.end();
}

// Smoke and dust lose half their puffs in a storm outdoors.
bool marksStormy()
{
    const int weather = World::getWeatherType();
    return Area::area().outdoorness > 0 && (weather == 3 || weather == 4);
}

// The area's dirt, nearly white: what white smoke and dust take.
gx::Color3B paleGround()
{
    // Only the hue of the ground comes through unchanged: a saturation of 0.6 is cut to 0.125 and
    // a value of 0.4 is raised to 0.9.
    const Area& area = Area::area();
    ColorHSV hsv(area.getColorMix(kMarksDirt, area.pos.x, area.pos.y));
    hsv.s = clampf(hsv.s, 0.0f, 0.125f);
    hsv.v = clampf(hsv.v, 0.9f, 1.0f);
    return hsv.toRGB();
}

}  // namespace

void Anims::ripple(const V3f& pos, int type)
{
    request(Effect{"ripple", 0, pos, type, 0});
    const Area& area = Area::area();
    // An area can allow ripples everywhere through its data; without that entry they appear on
    // water tiles only.
    const bool anywhere = area.data != nullptr && area.data->query("ground.ripples").getInt() != 0;
    if (!anywhere && !marksIsOneOf(marksTileAt(pos.x, pos.y), *kTilesWater)) {
        return;
    }
    gx::Animation* animation =
        Profile::get(kCommon)->getAnimation(type == kRippleSmall ? "rippleSmall" : "rippleBig");
    gx::SpriteFrame* first = Kit::getSpriteFrame(animation, 0);
    gx::Layer* layer = GameScene::getMainLayer();
    if (first == nullptr || layer == nullptr) {
        return;
    }
    const bool night = RenderSystem::isNight();
    // Turns into the opacity below as 188 * k: a small ripple gets 188 by day and 94 by night, a
    // big one 116 and 58. Every type but the small one counts as big.
    const float k = type == kRippleSmall ? (night ? 0.5f : 1.0f) : (night ? 0.309f : 0.618f);
    // From the pool: when it is spent, all this goes to the blank sprite.
    const auto px = static_cast<float>(Kit::pixel());
    Sprite* sprite = Kit::sprite(first, "", false, gx::Vec2(px * pos.x, px * pos.y), gx::Vec2::ANCHOR_MIDDLE, layer,
                                 -990, gx::Color3B::WHITE);
    sprite->setUserData(Anims::areaKey());
    ReflectionComponent::setReflectionShader(*sprite);
    sprite->setOpacity(static_cast<uint8_t>(static_cast<int>(188 * k)));
    sprite->setCameraMask(Kit::getCameraFlag(), true);
    sprite->runAction(gx::Sequence::createWithTwoActions(gx::Animate::create(animation), gx::RemoveSelf::create(true)));
}

void Anims::foam(gx::Node& node, int count, int opacity, float fadeIn, float life, const gx::Vec2& span,
                 const gx::Color3B& color, float z)
{
    if (GameScene::getMainLayer() == nullptr) {
        return;
    }
    const gx::Size& size = node.getContentSize();
    for (int i = 0; i < count; ++i) {
        const float a = drandf();
        const float rise = 4 * drandf01();
        // Has the sign of a, so a puff born left of the middle drifts further left and one on the
        // right further right, and the foam spreads outward.
        const float sway = std::sin(a * gx::kPi / 4);
        const float c = drandf();
        const gx::Vec2 start(0.5f * span.x * a + 0.5f * size.width, 4 * c);
        const float d = drandf();
        // The one draw d serves three ends: values near zero add a ripple, and below it also sets
        // the length of life and the choice of smoke image.
        if (std::fabs(d) < 0.3f) {
            const gx::Vec2& at = node.getPosition();
            ripple(V3f(at.x + start.x, at.y + start.y - 2, 0), kRippleBig);
        }
        const float m = 0.618f * d + 1;
        struct Puff {
            std::string image;
            float life;
            int peak;
            float rise;
        };
        // Each round makes a short, strong puff and a long, faint one that rises 4 units higher.
        // With life 2, opacity 100 and d = 0 the first lasts 0.5 s and peaks at 100, the second
        // lasts 2 s and peaks at 36.
        const Puff puffs[2] = {
            {"CircleSmall.png", 0.25f * life * m, opacity, rise},
            {std::fabs(a) >= 0.1f ? std::string("CircleGradient.png")
                                  : std::string(Kit::format("Smoke%d.png", static_cast<int>(std::lround((0.5f * d + 0.5f) * 3)))),
             life * m, static_cast<int>(0.36f * static_cast<float>(opacity)), rise + 4},
        };
        for (const Puff& puff : puffs) {
            Sprite* sprite = Kit::sprite(nullptr, puff.image, false, start, gx::Vec2::ANCHOR_MIDDLE, &node, z + 10,
                                         gx::Color3B::WHITE);
            sprite->setUserData(Anims::areaKey());
            sprite->setScale(0.2f + 0.4f * drandf01());
            sprite->setOpacity(1);
            sprite->setColor(color);
            if (std::fabs(a) >= 0.9f) {
                sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
            }
            // The fade-in is part of the puff's life and the fade-out gets the rest. A short puff
            // may live less than fadeIn; the rest is then held at zero instead of going negative,
            // and the puff goes when the fade-in is over.
            sprite->runAction(gx::Sequence::create(
                gx::FadeTo::create(fadeIn, static_cast<uint8_t>(clampi(puff.peak, 0, 255))),
                gx::EaseSineIn::create(gx::FadeTo::create(std::max(puff.life - fadeIn, 0.0f), 0)),
                gx::RemoveSelf::create(), nullptr));
            sprite->runAction(gx::EaseSineOut::create(gx::MoveBy::create(puff.life, gx::Vec2(sway, puff.rise))));
        }
    }
}

void Anims::footprint(uint32_t eid, bool left)
{
    request(Effect{"footprint", eid, V3f(), left ? 1 : 0, 0});
    System::Ent ent(eid);
    gx::Layer* layer = GameScene::getMainLayer();
    if (eid == 0 || ent.move->empty() || layer == nullptr) {
        return;
    }
    const gx::Vec2 d = vectorFromCompassDirection(ent.getAnyDir());
    const V3f& p = ent.position->pos;
    const gx::Vec2 base(p.x, p.y + 0.5f * ent.collision->size.y);
    // Each foot stands 2 units to the side of the walking line, at a right angle to the direction
    // d: facing (1, 0), the left print lies at (0, 2) from the base and the right one at (0, -2).
    const gx::Vec2 offset = left ? gx::Vec2(-2 * d.y, 2 * d.x) : gx::Vec2(2 * d.y, -2 * d.x);
    DrawNode* print = Kit::solidRect(layer, base + offset, gx::Vec2(-2, -1), gx::Vec2(2, 1), gx::Color3B::BLACK, 255,
                                     RenderComponent::getZOrder(kZOrderLow, 2));
    print->setUserData(Anims::areaKey());
    // The angle of d is turned from radians to degrees, and negated because the node's rotation
    // runs clockwise while atan2 counts the other way.
    print->setRotation(-std::atan2(d.y, d.x) * 180.0f / gx::kPi);
    print->runAction(gx::Sequence::create(gx::DelayTime::create(2), gx::FadeTo::create(1, 0), gx::RemoveSelf::create(),
                                          nullptr));
}

void Anims::burnMark(const gx::Vec2& pos, const std::string& pattern, float scale)
{
    Effect record{"burnMark", 0, V3f(pos.x, pos.y, 0), 1, scale};
    record.text = pattern;
    request(record);
    const TileType tile = marksTileAt(pos.x, pos.y);
    gx::Layer* layer = GameScene::getMainLayer();
    if (Area::area().pattern == kMarksSphere || marksIsOneOf(tile, *kTilesWater) || marksIsOneOf(tile, *kTilesSky) ||
        layer == nullptr) {
        return;
    }
    const std::string name = Anims::drawnFrame(pattern);
    Sprite* mark = Kit::sprite(nullptr, name, true, pos, gx::Vec2::ANCHOR_MIDDLE, layer, -995, gx::Color3B::WHITE);
    // Without an image there is no mark, and the return comes before the save below, so the area
    // does not store a blank one.
    if (mark->isBlank()) {
        return;
    }
    mark->setUserData(Anims::areaKey());
    mark->setFlippedX(drandf01() < 0.5f);
    mark->setScale(scale);
    // Made only after flip and scale are set, since it is built from the sprite. The opacity is
    // then replaced by 157, where the 30 s fade below ends, so the stored mark is the settled one
    // and not the fresh one.
    SavedSprite saved(*mark);
    saved.opacity = 157;
    Area::area().pushSavedSprite(saved);
    mark->runAction(Kit::ease(kMarksExpIn, gx::FadeTo::create(30, 157)));
}

// The shadow is looked up when the delay is over, not at the call, so an entity that has gone by
// then is passed over. The offset loses its fraction towards zero: 2.7 becomes 2 and -2.7 becomes
// -2.
void Anims::setShadowOffsetY(unsigned eid, float offsetY, float delay)
{
    Tick::scheduleBeforeTick(
        [eid, offsetY] {
            auto* shadow = static_cast<ShadowComponent*>(Entity::getComponent(ShadowComponent::cid, eid));
            if (shadow != nullptr && shadow->full()) {
                shadow->offsetY = static_cast<int>(offsetY);
            }
        },
        delay);
}

// Works as setShadowOffsetY does, on the reflection.
void Anims::setReflectionOffsetY(unsigned eid, float offsetY, float delay)
{
    Tick::scheduleBeforeTick(
        [eid, offsetY] {
            auto* reflection =
                static_cast<ReflectionComponent*>(Entity::getComponent(ReflectionComponent::cid, eid));
            if (reflection != nullptr && reflection->full()) {
                reflection->offsetY = static_cast<int>(offsetY);
            }
        },
        delay);
}

void Anims::smoke(const gx::Vec2& pos, const gx::Vec2& spread, int count, float duration, float size, int opacity,
                  const gx::Color3B& color, float z)
{
    Effect record{"smoke", 0, V3f(pos.x, pos.y, z), count, duration};
    record.extent = V3f(spread.x, spread.y, 0);
    record.value = size;
    record.other = static_cast<uint32_t>(opacity);
    record.color = hex(color);
    request(record);

    gx::Animation* animation = Profile::get(kCommon)->getAnimation("smokeCircle");
    gx::Layer* layer = GameScene::getMainLayer();
    // An empty frame list has to stop here, because a frame is drawn by its index further down.
    if (animation == nullptr || animation->getFrames().empty() || layer == nullptr) {
        return;
    }
    const auto frames = static_cast<unsigned long>(animation->getFrames().size());
    const bool fluxing = Flux::isFluxing();
    // Scales the climb by spread.y: with a spread of 4, black smoke rises up to 32 units and other
    // colours up to 2.
    const float k = color == gx::Color3B::BLACK ? 8.0f : 0.5f;
    // Exact white is a request for the colour of the ground, so no caller can get pure white smoke
    // from it by passing white.
    const gx::Color3B tint = color == gx::Color3B::WHITE ? paleGround() : color;
    if (marksStormy()) {
        // The shift rounds down, so a single puff becomes none in a storm.
        count >>= 1;
        opacity >>= 1;
    }
    for (int i = 0; i < count; ++i) {
        const float jx = drandf();
        const float jy = drandf();
        const gx::Vec2 p(pos.x + 0.5f * spread.x * jx, pos.y + 0.5f * spread.y * jy);
        // A z of 0 stands for "sort by place": the depth is then worked out for each puff from its
        // own position. Outside a flux the puff is also moved by -12, 0 or 12, so that a cloud
        // mixes with what stands in it.
        float puffZ = z != 0 ? z : RenderComponent::getZOrder(kZOrderMid, 0, V3f(p.x, p.y, 0));
        if (!fluxing) {
            puffZ += static_cast<float>(drand(3) - 1) * 12;
        }
        const float target = mixf(0.5f * size, size, drandf01());
        const long f = drand(frames);
        Sprite* puff = Kit::sprite(animation->getFrames().at(f)->getSpriteFrame(), "", false, p,
                                   gx::Vec2::ANCHOR_MIDDLE, layer, puffZ, gx::Color3B::WHITE);
        // A spent pool hands out the shared blank sprite, which must not be given a colour or
        // actions.
        if (puff->isBlank()) {
            continue;
        }
        puff->setUserData(Anims::areaKey());
        puff->setColor(tint);
        puff->setOpacity(1);
        puff->setScale(0.01f);
        puff->setTag(kSmokeTag);
        puff->setRotation(360 * drandf01());
        // Swells to its size in the first 6.75 percent of the time, 0.135 s of 2 s, while the
        // drift and the fade take the whole duration.
        puff->runAction(gx::EaseSineOut::create(gx::ScaleTo::create(0.0675f * duration, target)));
        const float r = drandf01();
        const float x = drandf();
        puff->runAction(
            gx::EaseSineOut::create(gx::MoveBy::create(duration, gx::Vec2(0.5f * spread.x * x, k * spread.y * r))));
        puff->runAction(gx::Sequence::create(gx::FadeTo::create(0, static_cast<uint8_t>(clampi(opacity, 0, 255))),
                                             gx::FadeOut::create(duration), gx::RemoveSelf::create(), nullptr));
    }
}

namespace {

// A dust puff in flight: a pooled sprite that grows over the first quarter
// of its time, drifts over the first half (both easing out) and fades out
// over the whole, then goes back to the pool.
struct Puff {
    Sprite* sprite = nullptr;
    // The number the pool gave with this loan of the sprite. The puff may touch the sprite only
    // while isHandout still accepts it; after that the sprite may be serving someone else.
    uint32_t handout = 0;
    float time = 0;
    float duration = 0;
    float scale = 0;
    gx::Vec2 from;
    gx::Vec2 drift;
    float opacity = 0;
};

// Steps every dust puff of the layer it is on. A hero's every turn raises
// dust; made of actions, each puff cost seven engine objects and the action
// manager's entry, all allocated in the frame of the turn. The stepper and
// its room are made once; it is never drawn.
class DustStepper : public gx::Node {
public:
    static constexpr size_t kRoom = 256;
    // dust sets this scale on a new sprite as well, so the puff does not jump in size at its first
    // step.
    static constexpr float kStartScale = 0.01f;

    // The layer's stepper, made and attached on the first call. It lives and
    // goes with its layer, so no puff outlives the play scene whose pool
    // lent its sprite.
    static DustStepper& on(gx::Layer& layer)
    {
        static const std::string kName = "dustStepper";
        if (auto* found = dynamic_cast<DustStepper*>(layer.getChildByName(kName))) {
            return *found;
        }
        // A new node starts with one reference of its own. addChild takes a second and the release
        // below gives up the first, leaving the layer as sole owner; releasing before addChild
        // would destroy the stepper.
        auto* stepper = new DustStepper();
        stepper->init();
        stepper->setName(kName);
        stepper->setVisible(false);
        layer.addChild(stepper);
        stepper->release();
        stepper->scheduleUpdate();
        return *stepper;
    }

    // Gives back the references taken in add for puffs still in flight when the stepper goes.
    ~DustStepper() override
    {
        while (_count > 0) {
            drop(0);
        }
    }

    // A full room ends the oldest puff early. The sprite is held while its
    // puff lives, so a pool taken down under it leaves no dangling pointer.
    void add(const Puff& puff)
    {
        // The slot has to be freed before the write below, which would otherwise land past the end
        // of the array.
        if (_count == kRoom) {
            finish(0);
        }
        puff.sprite->retain();
        _puffs[_count++] = puff;
    }

    // A step either moves a puff on or ends it. When one ends, the last puff is moved into its
    // slot, so i stays where it is and the newcomer gets its step too. The handout is tested
    // before anything else, so that a sprite lent out again is not changed.
    void update(float dt) override
    {
        for (size_t i = 0; i < _count;) {
            Puff& p = _puffs[i];
            if (!p.sprite->isHandout(p.handout)) {
                drop(i);  // the pool took its sprite back
                continue;
            }
            p.time += dt;
            if (p.time >= p.duration) {
                finish(i);
                continue;
            }
            // With a duration of 0.8 s the puff is full grown at 0.2 s and done drifting at 0.4 s,
            // when an opacity of 128 has fallen to 64.
            const float grown = easeOut(p.time, 0.25f * p.duration);
            p.sprite->setScale(kStartScale + (p.scale - kStartScale) * grown);
            p.sprite->setPosition(p.from + p.drift * easeOut(p.time, 0.5f * p.duration));
            p.sprite->setOpacity(static_cast<uint8_t>(std::lround(p.opacity * (1 - p.time / p.duration))));
            ++i;
        }
    }

private:
    // The sine ease out of time over span, 1 once span has passed.
    static float easeOut(float time, float span)
    {
        // A span of 0 is caught by the comparison, so it never reaches the division.
        return time >= span ? 1.0f : std::sin(0.5f * gx::kPi * time / span);
    }

    // The normal end of a puff. The sprite goes back to the pool first, because drop overwrites
    // the slot that holds its pointer and handout.
    void finish(size_t i)
    {
        Sprites::unget(_puffs[i].sprite, _puffs[i].handout);
        drop(i);
    }

    // Balances the retain in add and closes the gap with the last puff, so removal costs the same
    // however many there are, but the order of the puffs is not kept. Release may destroy the
    // sprite; do not use it afterwards.
    void drop(size_t i)
    {
        _puffs[i].sprite->release();
        _puffs[i] = _puffs[--_count];
    }

    // Only the first _count slots are in use; what lies behind them is left over and its sprites
    // are not held.
    Puff _puffs[kRoom];
    size_t _count = 0;
};

}  // namespace

// Builds each puff by hand and gives it to the layer's stepper, which moves, fades and returns it;
// no actions run on the sprite. In a storm the count is halved and the opacity drops to 24.
void Anims::dust(const gx::Vec2& pos, int count, float duration)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    const gx::Color3B color = paleGround();
    int opacity = 128;
    if (marksStormy()) {
        count >>= 1;
        opacity = 24;
    }
    DustStepper& stepper = DustStepper::on(*layer);
    for (int i = 0; i < count; ++i) {
        const float t = drandf01();
        const float jx = drandf();
        const float jy = drandf();
        const gx::Vec2 p(pos.x + 4 * jx, pos.y + 4 * jy);
        const bool pixel = t < 0.5f;
        Sprite* puff = Kit::sprite(nullptr, pixel ? "Pixel.png" : "Circle.png", false, p, gx::Vec2::ANCHOR_MIDDLE,
                                   layer, RenderComponent::getZOrder(kZOrderMid, 0, V3f(p.x, p.y, 0)),
                                   gx::Color3B::WHITE);
        if (puff->isBlank()) {
            continue;
        }
        puff->setUserData(Anims::areaKey());
        puff->setColor(color);
        puff->setOpacity(static_cast<uint8_t>(opacity));
        puff->setScale(DustStepper::kStartScale);
        Puff record;
        record.sprite = puff;
        record.handout = puff->getHandout();
        record.duration = duration;
        record.scale = (pixel ? 2.0f : 0.05f) * drandf01();
        const float r = drandf01();
        const float x = drandf();
        record.from = p;
        // Sideways the puff may go either way, but r is not negative, so it never sinks.
        record.drift = gx::Vec2((pixel ? 3.0f : 2.0f) * x, (pixel ? 2.0f : 3.0f) * r);
        record.opacity = static_cast<float>(opacity);
        stepper.add(record);
    }
}

void Anims::skid(uint32_t eid, int count, float duration)
{
    request(Effect{"skid", eid, V3f(), count, duration});
    const V3f& p = System::Ent::getPosition(eid).pos;
    dust(gx::Vec2(p.x, p.y), count, duration);
}

// Picks one of the numbered frames that fit the pattern: with 3 frames, a draw of 7 gives index 1.
// If none is found the modulo is skipped, as it would divide by zero, and index 0 is used;
// burnMark then catches the missing image by its blank sprite.
std::string Anims::drawnFrame(const std::string& pattern)
{
    const int frames = Kit::countSpriteframes(pattern);
    const unsigned long k = drandu(0);
    return Kit::formatImage(pattern, frames > 0 ? static_cast<int>(k % static_cast<unsigned long>(frames)) : 0);
}

// One pass is an S: the control points lie on opposite sides at a third and two thirds of the
// height, and the end is straight above the start. The path is relative, so repeats stack: rise 4
// and times 3 climb 12 in 3 * seconds. Fewer than one pass is raised to one.
gx::ActionInterval* Anims::swayRise(float seconds, float rise, float sway, int times)
{
    gx::gxBezierConfig bezier;
    bezier.endPosition = gx::Vec2(0, rise);
    bezier.controlPoint_1 = gx::Vec2(sway, 0.333f * rise);
    bezier.controlPoint_2 = gx::Vec2(-sway, 0.667f * rise);
    return gx::Repeat::create(gx::BezierBy::create(seconds, bezier), static_cast<unsigned>(std::max(times, 1)));
}

void Anims::steam(const V3f& pos, int count, float duration)
{
    gx::Layer* layer = GameScene::getMainLayer();
    // Fading in takes 30 percent of the duration and fading out the rest, so both together fill it
    // exactly.
    const float t1 = 0.3f * duration;
    const gx::Color3B color = mix(gx::Color3B::WHITE, Area::area().getColorMix(kMarksWater, pos), 0.5);
    if (count < 1 || layer == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float jy = drandf();
        const float jx = drandf();
        const gx::Vec2 p(pos.x + 4 * jx, pos.y + 4 * jy);
        Sprite* wisp = Kit::sprite(nullptr, "CircleGradient.png", false, p, gx::Vec2::ANCHOR_MIDDLE, layer, 2000,
                                   gx::Color3B::WHITE);
        wisp->setCameraMask(GameScene::getLastCameraFlag(), true);
        wisp->setUserData(Anims::areaKey());
        wisp->setColor(color);
        wisp->setScale(0.05f + 0.1f * drandf01());
        wisp->setOpacity(1);
        wisp->runAction(gx::Sequence::create(gx::FadeTo::create(t1, 82), gx::FadeOut::create(duration - t1),
                                             gx::RemoveSelf::create(), nullptr));
        const float h = 4 + 4 * drandf();
        const float w = drandf01();
        const float s = w < 0.5f ? -h : h;
        const float rise = 2 + 4 * drandf();
        // Three passes of a third each end with the fade, so the wisp sways until it is removed.
        wisp->runAction(swayRise(duration / 3, rise, s, 3));
    }
}

void Anims::steam(unsigned eid, int count, float duration)
{
    System::Ent ent(eid);
    V3f p = ent.position->pos;
    if (ent.render->full() && ent.render->sprite != nullptr) {
        // Lets the steam leave from the upper part of the body: for a frame 40 high, about 28
        // above the entity's position.
        p.y += 0.707f * ent.render->sprite->getSpriteFrame()->getRect().size.height;
    }
    steam(p, count, duration);
}

void Anims::thaw(unsigned eid, float duration)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (render.empty() || render.sprite == nullptr) {
        return;
    }
    // One flash for every 0.2 s, rounded down: 1.5 s gives 7.
    render.sprite->runAction(Flash::create(duration, static_cast<int>(duration / 0.2f)));
}

// Spreads the drones evenly by their starting angle, a quarter turn apart for 4 of them. All start
// 20 pixels below the point, rise to it in a ninth of the duration and then spiral for the full
// duration: with 9 s, 1 s of rising and 9 s of spiral, after which they remove themselves.
void Anims::drones(const gx::Vec2& pos, int count, float duration, const gx::Color3B& color)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (count < 1 || layer == nullptr) {
        return;
    }
    const auto px = static_cast<float>(Kit::pixel());
    const float step = 2 * gx::kPi / static_cast<float>(count);
    const float t = duration / 9;
    for (int i = 0; i < count; ++i) {
        Sprite* drone = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(pos.x, pos.y - 20 * px),
                                    gx::Vec2::ANCHOR_MIDDLE, layer, 5000, gx::Color3B::WHITE);
        drone->setUserData(Anims::areaKey());
        drone->setScale(2);
        drone->setColor(color);
        drone->setOpacity(1);
        drone->runAction(gx::RepeatForever::create(
            gx::Sequence::createWithTwoActions(gx::EaseExponentialOut::create(gx::FadeTo::create(0.2f, 255)),
                                               gx::EaseExponentialOut::create(gx::FadeTo::create(0.3f, 128)))));
        drone->runAction(gx::EaseSineOut::create(gx::MoveBy::create(t, gx::Vec2(0, 20 * px))));
        drone->runAction(gx::Sequence::create(
            gx::DelayTime::create(t),
            gx::EaseSineInOut::create(
                Spiral::create(duration, static_cast<float>(i) * step, 12.566371f, 250)),
            gx::RemoveSelf::create(), nullptr));
        const gx::Size& box = drone->getContentSize();
        Sprite* glow = Kit::sprite(nullptr, "CircleGradient.png", true, gx::Vec2(box.width / 2, box.height / 2),
                                   gx::Vec2::ANCHOR_MIDDLE, drone, 5001, gx::Color3B::WHITE);
        glow->setBlendFunc(gx::BlendFunc::ADDITIVE);
        glow->setCameraMask(GameScene::getLastCameraFlag(), true);
        // The glow is a child of the drone and inherits its scale of 2, so 0.5 brings it back to
        // the image's own size.
        glow->setScale(0.5f);
        glow->setOpacity(1);
        glow->setColor(color);
        glow->runAction(gx::FadeTo::create(duration / 6, 61));
    }
}

void Anims::energyWave(const gx::Vec2& pos, float duration, float widthScale, int opacity, const gx::Color3B& color)
{
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return;
    }
    Sprite* ring = Kit::sprite(nullptr, "CircleSmallThin.png", false, pos, gx::Vec2::ANCHOR_MIDDLE, layer,
                               RenderComponent::getZOrder(kZOrderMid, 0, pos.x, pos.y - 4, 0), gx::Color3B::WHITE);
    ring->setScale(0.25f);
    ring->setColor(color);
    ring->setOpacity(static_cast<uint8_t>(clampi(opacity, 0, 255)));
    ring->setUserData(Anims::areaKey());
    ring->runAction(gx::FadeTo::create(duration, 0));
    // The ring starts at scale 0.25 and the steps multiply it, the height less than the width,
    // which makes it look flat. With widthScale 8 it reaches 2 wide and 1.41 high in an eighth of
    // the duration, then grows by another 10 to 30 percent. The wait of 0.1 s puts the removal
    // just after the fade has ended.
    ring->runAction(gx::Sequence::create(
        gx::DelayTime::create(0.1f),
        gx::EaseSineIn::create(gx::ScaleBy::create(0.125f * duration, widthScale, 0.707f * widthScale)),
        gx::EaseSineOut::create(gx::ScaleBy::create(0.875f * duration, 1.1f + 0.2f * drandf01())),
        gx::RemoveSelf::create(), nullptr));
}
