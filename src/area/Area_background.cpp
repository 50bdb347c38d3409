// The backgrounds behind an area's tiles: a sky seen through its chasms or a
// fog of coloured bands, each on a holder entity the area owns, tinted from
// the area's water colour.
#include "area/AreaCreation.h"

#include "area/Area.h"
#include "base/KitTypes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "scene/GXLayer.h"

namespace {

// Below every tile and the ground.
constexpr float kBackgroundZ = -1500;

// The area's water colour, white when its list has no water entry.
gx::Color3B waterHue(const Area& area)
{
    return area.colors.size() > 4 ? area.colors[4] : gx::Color3B::WHITE;
}

// An entity the area owns whose transparent sprite carries the background
// nodes, so they go with the scene.
Sprite* createHolder(Area& area)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return nullptr;
    }
    auto* render = new RenderComponent("Empty.png", kBackgroundZ, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    area.entities.push_back(eid);
    return render->sprite;
}

// A band from the bottom of the area up to the fraction of its height: a
// gradient from the colour at the start opacity to the end opacity.
void addBand(Area& area, Sprite* holder, const gx::Color3B& color, int fromOpacity, int toOpacity, float heightShare)
{
    if (holder == nullptr) {
        return;
    }
    // The holder is drawn at game-pixel scale: its children are in world units.
    gx::LayerGradient* band =
        Kit::layerGradient(holder, gx::Color4B(color.r, color.g, color.b, static_cast<uint8_t>(clampi(fromOpacity, 0, 255))),
                           gx::Color4B(color.r, color.g, color.b, static_cast<uint8_t>(clampi(toOpacity, 0, 255))),
                           gx::Vec2(0, 1), kBackgroundZ);
    band->setContentSize(gx::Size(area.size.x, area.size.y * heightShare));
    band->setPosition(0, 0);
}

// The open sky: the water's hue, light at the horizon.
void createSky1Background(Area& area)
{
    Sprite* holder = createHolder(area);
    ColorHSV sky(waterHue(area));
    sky.v = 1.0f;
    addBand(area, holder, sky.toRGB(), 255, 255, 1.0f);
}

// A dusk sky: the same hue, darker at the top.
void createSky2Background(Area& area)
{
    Sprite* holder = createHolder(area);
    ColorHSV sky(waterHue(area));
    sky.v = 0.5f;
    addBand(area, holder, sky.toRGB(), 255, 255, 1.0f);
    addBand(area, holder, gx::Color3B::BLACK, 0, 160, 1.0f);
}

// Fog: a band of the toned water colour fading upwards, thicker with the
// style's "background.density".
void createFog1Background(Area& area)
{
    Sprite* holder = createHolder(area);
    const ValTree& background = area.attributes->getChild("background");
    std::vector<double> tone = background.getChild("tone").getFloats(',');
    const float density = clampf(static_cast<float>(background.getChild("density").getFloat()), 0, 1);
    ColorHSV fog(waterHue(area));
    if (tone.size() >= 2) {
        fog.s *= static_cast<float>(tone[0]);
        fog.v *= static_cast<float>(tone[1]);
    }
    addBand(area, holder, fog.toRGB(), static_cast<int>(255 * (0.5f + 0.5f * density)), 0, 1.0f);
}

}  // namespace

const Lazy<std::map<int, AreaLayerFunc>> kBgFuncs{[]() -> const std::map<int, AreaLayerFunc>& {
    static const std::map<int, AreaLayerFunc> table{
        {1, &createSky1Background},  // sky1
        {2, &createSky2Background},  // sky2
        {3, &createFog1Background},  // fog1
    };
    return table;
}};
