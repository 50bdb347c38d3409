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
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "renderer/GXTexture2D.h"
#include "play/GameScene.h"
#include "world/AreaPatterns.h"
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
    sprite->setCameraMask(GameScene::getLastCameraFlag(), true);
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
    const gx::Color3B beam = mix(color, edge.toRGB(), a);
    sprite->setColor(beam);
    // Motes drifting down the shaft, brighter where it leans to the side.
    const gx::Size& box = sprite->getContentSize();
    const float theta = (-90.0f - angle) * static_cast<float>(M_PI) / 180.0f;
    const bool sword = pattern == kPatternSword;
    Particles* motes = Particles::create(1, 0.125f * box.width, 0.75f * box.height,
                                         gx::Vec2(std::cos(theta), std::sin(theta)), 0.2f, sword ? 0.957f : 0.707f, 1.0f,
                                         2.0f, 0, static_cast<int>(strength * 250 * a), 0, beam, beam, beam, sprite);
    if (motes != nullptr) {
        motes->setPositionY(motes->getPositionY() - (sword ? 0.5f : 0.25f) * box.height);
        motes->setScaleX(widthScale != 0 ? 1 / widthScale : 1);
    }
    return eid;
}
