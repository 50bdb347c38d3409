// The weather, the atmosphere's gradient layers and the light beams of an
// area's scene. Rain, snow and beams wait on the effect list for the frame
// pass to draw; the atmosphere sets the play scene's own gradients.
#include "fx/Anims.h"

#include <string>
#include <vector>

#include <cstdint>

#include "area/Area.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "fx/Particles.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "base/Kit_random.h"
#include "look/Kit_sprites.h"
#include "look/Kit_nodes.h"
#include "fx/Extensions.h"
#include "world/Blocks.h"
#include "actions/GXAnimate.h"
#include <cmath>
#include <cstdlib>
#include "actions/GXPropertyActions.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "scene/GXLayer.h"
#include "world/World.h"

namespace {

// The action tag of an atmosphere layer's pulse; a new one replaces it.
constexpr int kAtmosphereTag = 14;
// Seconds of one half of the pulse, and of a glide to a new look.
constexpr float kAtmospherePeriod = 1.618f;
constexpr float kAtmosphereGlide = 2.618f;

// The play scene's four gradients over the world, handed down when it
// builds them; null before and after.
gx::LayerGradient* atmosphereLayers[4] = {nullptr, nullptr, nullptr, nullptr};
// The play scene's world layer, where rain, snow and ceiling dust fall;
// handed down when the scene builds it.
gx::Node* weatherLayer = nullptr;
// Weather draws over everything of the world.
constexpr float kWeatherZ = 5000;

uint8_t opacityByte(int opacity)
{
    return static_cast<uint8_t>(clampi(opacity, 0, 255));
}

}  // namespace

void Anims::setWeatherLayer(gx::Node* layer)
{
    weatherLayer = layer;
}

namespace {

// The node belongs to the area at that coordinate, so area code can find it.
void markArea(gx::Node* node, const V3i& area)
{
    node->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(area.hashVP())));
}

}  // namespace

Particles* Anims::rain(const Area& area, float whiten, float windX, float speed, float density)
{
    if (weatherLayer == nullptr) {
        return nullptr;
    }
    const gx::Color3B base = area.getColorMix(4, area.centerX, area.centerY);
    const gx::Color3B c0 = mix(base, gx::Color3B::WHITE, whiten);
    const auto p = static_cast<float>(Kit::pixel());
    // The box covers the area (in the layer's pixels) and reaches half as
    // far again above it, so drops fall in from out of sight.
    Particles* rain = Particles::create(4, area.size.x * p, 1.5f * area.size.y * p, gx::Vec2(windX, -1), speed,
                                        density / p, 1, 1, 62, 85, 128, c0, ColorHSV::shiftHue(c0, -0.1f),
                                        ColorHSV::shiftHue(c0, 0.1f), weatherLayer);
    rain->setGlobalZOrder(kWeatherZ);
    rain->setPosition(0.5f * area.size.x * p, -0.25f * area.size.y * p);
    markArea(rain, area.pos);
    Kit::log("Rain over %s: %d drops, speed %.2f, wind %.2f", area.pos.desc().c_str(),
             static_cast<int>(rain->getMotes().size()), static_cast<double>(speed), static_cast<double>(windX));
    return rain;
}

Particles* Anims::snow(float windX, float speed, float density)
{
    if (weatherLayer == nullptr) {
        return nullptr;
    }
    const Area& area = Area::area();
    const gx::Color3B white = gx::Color3B::WHITE;
    const auto p = static_cast<float>(Kit::pixel());
    Particles* snow = Particles::create(1, area.size.x * p, (area.size.y + 16) * p, gx::Vec2(windX, -1), speed,
                                        density / p, 3, 2, 128, 158, 128, white, ColorHSV::shiftHue(white, -0.1f),
                                        ColorHSV::shiftHue(white, 0.1f), weatherLayer);
    snow->setGlobalZOrder(kWeatherZ);
    snow->setPosition(0.5f * area.size.x * p, 0);
    markArea(snow, area.pos);
    Kit::log("Snow over %s: %d flakes", area.pos.desc().c_str(), static_cast<int>(snow->getMotes().size()));
    return snow;
}

Particles* Anims::roofDebris(float duration)
{
    const Area& area = Area::area();
    // Only a ceiling sheds dust: nothing under the open sky of level 0.
    if (weatherLayer == nullptr || area.pos.z == 0) {
        return nullptr;
    }
    const gx::Color3B dirt = area.getColor(0, gx::Color3B::WHITE);
    const auto p = static_cast<float>(Kit::pixel());
    Particles* dust = Particles::create(1, area.size.x * p, area.size.y * p, gx::Vec2(0, -1), 0.1f, 0.5f / p, 3, 2,
                                        0, 128, 6, dirt, dirt, dirt, weatherLayer);
    markArea(dust, World::getPos());
    dust->setGlobalZOrder(kWeatherZ);
    dust->runAction(gx::Spawn::create(gx::EaseSineOut::create(gx::FadeOut::create(duration)),
                                      gx::Sequence::create(gx::DelayTime::create(duration),
                                                           gx::RemoveSelf::create(true), nullptr),
                                      nullptr));
    return dust;
}

namespace {

// Render flag words the fog sprite carries: it fades out with its area.
constexpr uint32_t kFogFadeOut = 0x4000;
// ... and a deep fog's children fade out with theirs.
constexpr uint32_t kFogFadeOutChildren = 0x8000;

// One drift of a fog sprite: two out-and-back swings of up to (16, 8)
// units, eased so the sprite slows at each end; lasts exactly period and
// ends where it began. Six draws, in this order.
void driftFog(gx::Node* sprite, float period)
{
    const float a1 = drandf();
    const float a2 = drandf();
    const float ay = 8 * drandf();
    const float ax = 16 * drandf();
    const float by = 8 * drandf();
    const float bx = 16 * drandf();
    const gx::Vec2 a(ax, ay);
    const gx::Vec2 b(bx, by);
    const float aShort = (0.125f - 0.06f * a1) * period;
    const float aLong = (0.125f + 0.06f * a1) * period;
    const float bShort = (0.125f - 0.06f * a2) * period;
    const float bLong = (0.125f + 0.06f * a2) * period;
    sprite->runAction(gx::Sequence::create(
        gx::EaseSineOut::create(gx::MoveBy::create(aLong, a)), gx::EaseSineIn::create(gx::MoveBy::create(aShort, -a)),
        gx::EaseSineIn::create(gx::MoveBy::create(aLong, -a)), gx::EaseSineOut::create(gx::MoveBy::create(aShort, a)),
        gx::EaseSineOut::create(gx::MoveBy::create(bLong, b)), gx::EaseSineIn::create(gx::MoveBy::create(bShort, -b)),
        gx::EaseSineIn::create(gx::MoveBy::create(bLong, -b)), gx::EaseSineOut::create(gx::MoveBy::create(bShort, b)),
        nullptr));
}

}  // namespace

uint32_t Anims::fogSprite(Area& area, const gx::Vec2& position, const gx::Vec2& size, float scale, float opacity,
                          const gx::Color3B& color, float f1, float f2, float f3)
{
    const char* pattern = drandf01() < 0.5f ? "SmokeCircle#.png" : "SpiralGradient#.png";
    gx::Animation* animation = Kit::anim(pattern, 0.1f, false, false, -1, -1);
    const int frames = animation != nullptr ? static_cast<int>(animation->getFrames().size()) : 0;
    if (frames == 0) {
        return 0;
    }
    const int index = clampi(static_cast<int>(static_cast<float>(frames - 1) * f2), 0, frames - 1);
    ColorHSV hsv(color);
    hsv.v = 0.05f + 0.05f * f3;
    const gx::Color3B tint = hsv.toRGB();
    const float z = RenderComponent::getZOrder(kZOrderMid, -120, position.x, position.y, 0);
    const float base = f1 < 0.5f ? 128.0f : 48.0f;
    const float strong = 255.0f * opacity;
    const float weak = base * opacity;
    const uint8_t first = opacityByte(static_cast<int>(f2 < 0.5f ? strong : weak));
    const uint8_t second = opacityByte(static_cast<int>(f2 < 0.5f ? weak : strong));

    auto* render = new RenderComponent(animation->getFrames().at(static_cast<size_t>(index))->getSpriteFrame(), z,
                                       gx::Color3B::WHITE, gx::Vec2::ZERO, false);
    const uint32_t eid = Entity::create();
    Entity::addComponent(RenderComponent::cid, eid, render);
    area.entities.push_back(eid);
    render->flags |= kFogFadeOut;
    render->zLayer = kZOrderMid;
    render->zOffset = -120;
    Sprite* sprite = render->sprite;
    if (sprite == nullptr) {
        return eid;
    }
    const auto p = static_cast<float>(Kit::pixel());
    sprite->setPosition(p * position.x, p * (position.y + 0.5f * size.y));
    sprite->setAnchorPoint(gx::Vec2::ANCHOR_MIDDLE);
    sprite->setScale(1.25f * scale * mixf(f1, 1, 0.5f));
    sprite->setColor(tint);
    sprite->setGlobalZOrder(z);
    sprite->runAction(gx::RepeatForever::create(gx::RotateBy::create(30, 360)));
    sprite->setOpacity(first);

    // The opacity breathes between the two levels, each cycle a little
    // uneven; the first starts one period after the fog appears.
    const float opacityPeriod = 3.24f + 1.24f * f1;
    sprite->schedule(
        [sprite, opacityPeriod, first, second](float) {
            const float x = 0.2f * drandf();
            sprite->runAction(gx::Sequence::create(gx::FadeTo::create((0.5f + x) * opacityPeriod, second),
                                                   gx::FadeTo::create((0.5f - x) * opacityPeriod, first), nullptr));
        },
        opacityPeriod, "fogOpacity");
    const float driftPeriod = 6 + 6 * f3;
    driftFog(sprite, driftPeriod);
    sprite->schedule([sprite, driftPeriod](float) { driftFog(sprite, driftPeriod); }, driftPeriod, "fogMovement");
    return eid;
}

void Anims::wind(const Area& area, int x, int y, Sprite* sprite, const std::string& pattern, float windX)
{
    if (sprite == nullptr || pattern.empty()) {
        return;
    }
    const float r = Blocks::getRand2f(area.pos, x, y);
    float m = area.width > 0 ? static_cast<float>(x) / static_cast<float>(area.width) : 0;
    bool reverse = !sprite->isFlippedX();
    if (windX < 0) {
        // The gust comes from the other side: the phase runs the other way.
        m = 1 - m;
        reverse = sprite->isFlippedX();
    }
    // Plants farther downwind start their sway later.
    const float lag = std::sin(m * 1.5707964f);
    gx::Animation* sway = Kit::anim(pattern, clampf(r * 0.618f, 0.2f, 0.618f), true, reverse, -1, -1);
    if (sway == nullptr || sway->getFrames().empty()) {
        return;
    }
    auto* quick = gx::Animate::create(sway);
    gx::Animation* slowSway = sway->clone();
    slowSway->setDelayPerUnit(sway->getDelayPerUnit() * 6.8535266f);
    const float gap = clampf(2.618f - lag - slowSway->getDuration(), 0.1f, 2.618f);
    auto* slow = gx::Animate::create(slowSway);
    sprite->runAction(gx::RepeatForever::create(gx::Sequence::create(gx::DelayTime::create(lag), quick,
                                                                     gx::DelayTime::create(gap + lag), slow,
                                                                     gx::DelayTime::create(gap), nullptr)));
}

void Anims::deepFog(Area& area, uint32_t eid, int x, int y)
{
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
    if (render.empty() || render.sprite == nullptr) {
        return;
    }
    render.flags |= kFogFadeOutChildren;
    const int cx = area.centerX;
    const int cy = area.centerY;
    const float r = Blocks::getRand2f(area.pos, x, y);
    // 0 at the centre, 1 at the corners.
    const float d = cx + cy > 0 ? clampf01(static_cast<float>(manhattanDist(x, y, cx, cy)) / static_cast<float>(cx + cy))
                                : 0;
    const float a = (r + d) / 2;
    const float scale = mixf(0.5f, 0.618f, r);
    const float growth = mixf(0.5f, 1, d);
    const float opacity = (area.flags & kFlagSwordless) != 0 ? mixf(0.5f, 1, a) : mixf(0.2f, 0.6f, a);
    ColorHSV hsv(area.getColorMix(4, x, y));  // the water colour
    hsv.v *= 0.125f;
    // Fog at the area's rim leans with the view; beyond it, none.
    const int ex = std::abs(x - cx);
    const int ey = std::abs(y - cy);
    const float edge = ex > cx || ey > cy ? 0.0f : (ex == cx || ey == cy ? 0.5f : 1.0f);
    const gx::Vec2 at(0, 0.5f * Area::blockSize.y);
    Sprite* glow = Kit::sprite(nullptr, "CircleGradient.png", true, at, gx::Vec2::ANCHOR_MIDDLE, render.sprite,
                               RenderComponent::getZOrder(kZOrderHigh, 0, at.x, at.y, 0), hsv.toRGB());
    glow->setScale(scale);
    glow->setOpacity(static_cast<uint8_t>(clampi(static_cast<int>(255 * opacity), 0, 255)));
    glow->runAction(gx::RepeatForever::create(gx::Sequence::create(
        gx::EaseExponentialIn::create(gx::ScaleBy::create(mixf(4, 6, r), growth)),
        gx::EaseExponentialOut::create(gx::ScaleBy::create(mixf(6, 8, r), growth != 0 ? 1 / growth : 0)), nullptr)));
    if (edge != 0) {
        glow->runAction(gx::RepeatForever::create(
            Parallax::create(9999, gx::Vec2(edge * Area::blockSize.x, edge * Area::blockSize.y))));
    }
}

void Anims::leaves(uint32_t eid, int count, const gx::Color3B& color, float duration)
{
    if (count < 1 || Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    Sprite* plant = System::Ent::getRender(eid).sprite;
    if (plant == nullptr) {
        return;
    }
    const gx::Vec2& anchor = plant->getAnchorPoint();
    const gx::Size& size = plant->getTextureRect().size;
    const float z = plant->getGlobalZOrder() + 0.1f;
    void* const areaKey = reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP()));
    const ColorHSV base(color);
    for (int i = 0; i < count; ++i) {
        // From somewhere in the upper part of the plant...
        const float fy = 0.6f * drandf01() + anchor.y + 0.25f;
        const float fx = 0.4f * drandf() + anchor.x;
        ColorHSV hsv = base;
        hsv.h = std::fmod(hsv.h - 0.1f + 0.1f * static_cast<float>(drand(3)), 1.0f);
        hsv.v = clampf01(hsv.v + 0.5f);
        Sprite* leaf = Kit::spriteBlend(nullptr, "Pixel.png", true, gx::Vec2(fx * size.width, fy * size.height),
                                        gx::Vec2::ANCHOR_MIDDLE, plant, z, gx::Color3B::WHITE);
        leaf->setUserData(areaKey);
        if (drandf01() < 0.1f) {
            leaf->setScale(2);
        }
        leaf->setColor(hsv.toRGB());
        leaf->setOpacity(0);
        leaf->runAction(gx::Sequence::create(gx::FadeTo::create(0.02f * duration, 255),
                                             gx::FadeTo::create(0.98f * duration, 0), nullptr));
        // ... down to the plant's foot, drifting to one side.
        const float side = drandf() > 0 ? 0.5f : -0.5f;
        leaf->runAction(gx::Sequence::create(
            gx::EaseSineIn::create(gx::MoveBy::create(
                duration, gx::Vec2(side * -(fx * size.width), -(fy * size.height)))),
            gx::RemoveSelf::create(true), nullptr));
    }
}

void Anims::freezingGas(uint32_t eid)
{
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    Sprite* gas = System::Ent::getRender(eid).sprite;
    if (gas == nullptr) {
        return;
    }
    const auto p = static_cast<float>(Kit::pixel());
    const float r1 = drandf01();
    const float r2 = drandf01();
    // Up and to one side: the cloud rises off the cold ground.
    const gx::Vec2 drift((2 * r2 - 1) * 20, r1 * 30 * p + 20);

    // The cloud's own sprite leads; the sprites of the entities made for it
    // (tag 1) follow it fainter, and its particle boxes only fade with it.
    std::vector<gx::Node*> fading{gas};
    std::vector<gx::Node*> moving{gas};
    for (gx::Node* child : gas->getChildren()) {
        if (dynamic_cast<Particles*>(child) != nullptr) {
            fading.push_back(child);
        }
    }
    std::vector<uint32_t> children;
    NameComponent::findAll(children, "", eid, 0);
    for (uint32_t child : children) {
        const RenderComponent& render = System::Ent::getRender(child);
        if (render.empty() || render.sprite == nullptr) {
            continue;
        }
        render.sprite->setTag(1);
        fading.push_back(render.sprite);
        moving.push_back(render.sprite);
    }

    gas->setBlendFunc(gx::BlendFunc::ADDITIVE);
    gas->setCameraMask(Kit::getCameraFlag(), true);
    gas->setColor(rgb(0xcae6f0));
    gas->setOpacity(0);
    gas->setScale(0.707f);
    gas->setAnchorPoint(gx::Vec2(0.5f, 0.25f));
    gas->setGlobalZOrder(kWeatherZ);

    const V3f& at = System::Ent::getPosition(eid).pos;
    for (gx::Node* node : moving) {
        // Each wobble cycle of 0.8 s leaves it 1.1 times larger both ways.
        node->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::ScaleBy::create(0.2f, 1.1f, 1), gx::ScaleBy::create(0.2f, 0.9090909f, 1.1f),
            gx::ScaleBy::create(0.2f, 1.1f, 0.9090909f), gx::ScaleBy::create(0.2f, 1, 1.1f), nullptr)));
        node->setPosition(p * at.x, p * at.y);
        node->runAction(gx::MoveBy::create(2, drift));
    }
    for (gx::Node* node : fading) {
        const bool follower = node->getTag() == 1;
        node->setOpacity(0);
        node->runAction(gx::Sequence::create(gx::FadeTo::create(0.5f, follower ? 76 : 128),
                                             gx::FadeTo::create(2.5f, follower ? 51 : 85),
                                             gx::FadeTo::create(0.5f, 0), nullptr));
    }
}

void Anims::setAtmosphereLayers(gx::LayerGradient* const layers[4])
{
    for (int q = 0; q < 4; ++q) {
        // A pulse runs for ever and holds its layer: it stops with the hand-over.
        if (atmosphereLayers[q] != nullptr) {
            atmosphereLayers[q]->stopAllActionsByTag(kAtmosphereTag);
        }
        atmosphereLayers[q] = layers != nullptr ? layers[q] : nullptr;
    }
}

void Anims::atmosphere(const Atmosphere& layer)
{
    gx::LayerGradient* gradient = atmosphereLayers[layer.quadrant & 3];
    if (gradient == nullptr) {
        return;
    }
    const uint8_t low = opacityByte(layer.pulseMin);
    const uint8_t high = opacityByte(layer.pulseMax);
    // A pulse that reaches 0 at either end hides the layer, though it is
    // still re-targeted and keeps breathing for a later call.
    gradient->setVisible(low > 0 && high > 0);
    gradient->setStartColor(layer.color);
    gradient->setEndColor(layer.color);
    gradient->setStartOpacity(opacityByte(layer.startOpacity));
    gradient->setEndOpacity(opacityByte(layer.endOpacity));
    gradient->setVector(layer.vector);
    gradient->setBlendFunc(layer.additive ? gx::BlendFunc::ADDITIVE : gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    gradient->stopAllActionsByTag(kAtmosphereTag);
    // It glides from wherever it stands to its new place, size and turn,
    // and breathes between the two opacities for ever.
    const gx::Vec2& window = Kit::getFramebufferSizeVec2();
    auto* glide = gx::Spawn::create(
        gx::EaseSineOut::create(gx::MoveTo::create(kAtmosphereGlide, gx::Vec2(layer.target.x * window.x,
                                                                               layer.target.y * window.y))),
        gx::EaseSineOut::create(gx::ScaleTo::create(kAtmosphereGlide, layer.scale.x, layer.scale.y)),
        gx::EaseSineOut::create(gx::RotateTo::create(kAtmosphereGlide, layer.rotation)), nullptr);
    glide->setTag(kAtmosphereTag);
    gradient->runAction(glide);
    auto* breath = gx::RepeatForever::create(
        gx::Sequence::create(gx::EaseSineIn::create(gx::FadeTo::create(kAtmospherePeriod, low)),
                             gx::EaseSineOut::create(gx::FadeTo::create(kAtmospherePeriod, high)), nullptr));
    breath->setTag(kAtmosphereTag);
    gradient->runAction(breath);
}
