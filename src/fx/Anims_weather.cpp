// The weather, the atmosphere's gradient layers and the light beams of an
// area's scene. Rain, snow and beams wait on the effect list for the frame
// pass to draw; the atmosphere sets the play scene's own gradients.
#include "fx/Anims.h"

#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "components/NameComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "scene/GXLayer.h"
#include "world/World.h"

namespace {

// The action tag of an atmosphere layer's pulse; a new one replaces it.
constexpr int kAtmosphereTag = 14;
// Seconds of one swing of the pulse, and of the first fade in.
constexpr float kAtmospherePeriod = 1.618f;

// The play scene's four gradients over the world, handed down when it
// builds them; null before and after.
gx::LayerGradient* atmosphereLayers[4] = {nullptr, nullptr, nullptr, nullptr};

uint8_t opacityByte(int opacity)
{
    return static_cast<uint8_t>(clampi(opacity, 0, 255));
}

}  // namespace

void Anims::rain(const Area& area, float strength, float drift, float speed, float density)
{
    Effect e{"rain", 0, V3f(area.size.x * 0.5f, area.size.y, 0), 0, strength};
    e.value = drift;
    e.value2 = speed;
    e.extent = V3f(density, 0, 0);
    request(e);
}

void Anims::snow(float drift, float density, float speed)
{
    Effect e{"snow", 0, V3f(), 0, speed};
    e.value = drift;
    e.value2 = density;
    request(e);
}

void Anims::setAtmosphereLayers(gx::LayerGradient* const layers[4])
{
    for (int q = 0; q < 4; ++q) {
        // A pulse runs for ever and holds its layer: it stops with the hand-over.
        if (atmosphereLayers[q] != nullptr) {
            atmosphereLayers[q]->stopActionByTag(kAtmosphereTag);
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
    gradient->setStartColor(layer.color);
    gradient->setEndColor(layer.color);
    gradient->setStartOpacity(opacityByte(layer.startOpacity));
    gradient->setEndOpacity(opacityByte(layer.endOpacity));
    gradient->setVector(layer.vector);
    const gx::Vec2& window = Kit::getFramebufferSizeVec2();
    gradient->setPosition(layer.target.x * window.x, layer.target.y * window.y);
    gradient->setScale(layer.scale.x, layer.scale.y);
    gradient->setRotation(layer.rotation);
    gradient->setBlendFunc(layer.additive ? gx::BlendFunc::ADDITIVE : gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    gradient->setVisible(true);
    gradient->stopActionByTag(kAtmosphereTag);
    // From wherever it stands (hidden at a scene's start) up to the pulse's
    // top, then the swing for ever.
    auto* swing = gx::RepeatForever::create(
        gx::Sequence::create(gx::FadeTo::create(kAtmospherePeriod, opacityByte(layer.pulseMin)),
                             gx::FadeTo::create(kAtmospherePeriod, opacityByte(layer.pulseMax)), nullptr));
    auto* pulse = gx::Sequence::create(gx::FadeTo::create(kAtmospherePeriod, opacityByte(layer.pulseMax)), swing,
                                       nullptr);
    pulse->setTag(kAtmosphereTag);
    gradient->runAction(pulse);
}

void Anims::startLightBeams()
{
    std::vector<uint32_t> beams;
    NameComponent::findAll(beams, "LightBeam", 0, 0);
    for (uint32_t eid : beams) {
        const RenderComponent& render = System::Ent::getRender(eid);
        if (render.empty() || render.sprite == nullptr) {
            continue;
        }
        Effect e{"lightBeam", eid, V3f(), 0, static_cast<float>(render.sprite->getTag()) / 100.0f};
        request(e);
    }
}

void Anims::debugOpenPaths()
{
    if (World::getVerbosity() <= 0) {
        return;
    }
    const Area& area = Area::area();
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if (area.isOpenPath(x, y)) {
                request(Effect{"openPath", 0,
                               V3f((static_cast<float>(x) + 0.5f) * Area::blockSize.x,
                                   static_cast<float>(y) * Area::blockSize.y, 0),
                               1, 0});
            }
        }
    }
}
