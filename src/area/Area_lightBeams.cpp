// Light shafts: additive beams over the scene, drawn from the area's
// fractions, faintly tinted with its glow colour towards the window's sides.
// The beams start invisible; the light-beam effect makes them pulse.
#include "area/Area.h"

#include <cmath>

#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "components/NameComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "renderer/GXTexture2D.h"
#include "world/World.h"

namespace {

constexpr FluxType kEndingFlux = 22;
constexpr int kSwordCave = -1;
constexpr float kBeamZ = 3000;

}  // namespace

uint32_t Area::createLightBeam(float fx, float fy, float angle, float widthScale, float strength,
                               const gx::Color3B& color)
{
    const int weather = World::getWeatherType();
    if ((flags & kFlagDark) != 0 || buildFlux == kEndingFlux || (outdoorness > 0 && (weather == 3 || weather == 4))) {
        return 0;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    const char* frame = (flags & kFlagGoal) != 0 || pos.z == kSwordCave ? "Light1.png" : "Light0.png";
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("LightBeam"));
    auto* render = new RenderComponent(frame, kBeamZ, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    entities.push_back(eid);
    render->flags |= 0x4000;  // fadeOut: it leaves with the scene by fading
    Sprite* sprite = render->sprite;
    if (sprite == nullptr) {
        return eid;
    }
    const float pixel = static_cast<float>(Kit::pixel());
    sprite->setCameraMask(Kit::getCameraFlag(), true);
    sprite->setTag(static_cast<int>(lroundf(strength * 100)));
    if (sprite->getTexture() != nullptr) {
        sprite->getTexture()->setAliasTexParameters();
    }
    sprite->resetShader();
    sprite->setPosition(fx * size.x, (fy + 0.25f) * size.y);
    sprite->setBlendFunc(gx::BlendFunc::ADDITIVE);
    sprite->setScale(widthScale * pixel, pixel);
    sprite->setRotation(angle);
    sprite->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    sprite->setOpacity(0);
    // Nearer the window's sides a beam leans towards the glow's hue.
    const float halfWidth = 0.5f * Kit::getFramebufferSizeVec2().x;
    const float a = halfWidth > 0 ? std::fabs(clampf((sprite->getPositionX() - halfWidth) / halfWidth, -1, 1)) : 0;
    ColorHSV edge(colors.size() > 4 ? colors[4] : gx::Color3B::WHITE);
    edge.s = 0.51f;
    edge.v = 0.99f;
    sprite->setColor(mix(color, edge.toRGB(), a));
    return eid;
}
