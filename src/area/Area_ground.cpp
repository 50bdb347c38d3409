// The ground under an area's tiles: a dirt texture painted from the area's
// colours, a piece per tile, or the style's own image.
#include "area/AreaCreation.h"

#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/ValTree.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXSpriteFrameCache.h"
#include "world/Blocks.h"

namespace {

// Under everything but the background.
constexpr float kGroundZ = -999;
constexpr ColorType kDirt = 0;

// The area's ground texture, one texel per tile (the sprite stretches each
// over its tile), as an entity named "Ground" standing at the area's middle.
// Sky tiles stay clear when skipSky is set, so the background shows there.
void paintGround(Area& area, bool skipSky)
{
    area.groundTex.setSize(area.width, area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            if (skipSky && Blocks::is(area.pos, x, y, *kTilesSky)) {
                continue;
            }
            area.groundTex.setColor(x, y, area.getColorMix(kDirt, x, y));
        }
    }
    gx::Texture2D* texture = area.groundTex.createTexture();
    if (texture == nullptr) {
        return;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("Ground"));
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(area.size.x / 2, 0, 0));
    auto* render = new RenderComponent(texture, kGroundZ, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    const float pixel = static_cast<float>(Kit::pixel());
    render->sprite->setScale(Area::blockSize.x * pixel, Area::blockSize.y * pixel);
    render->sprite->setPosition(area.size.x / 2 * pixel, 0);
    area.entities.push_back(eid);
}

// The style's image named by "ground.image" at the middle of the area.
void placeImage(Area& area)
{
    const std::string& image = area.data->query("ground.image").getStr();
    if (image.empty() || gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(image) == nullptr) {
        return;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("Ground"));
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(area.size.x / 2, area.size.y / 2, 0));
    auto* render = new RenderComponent(image, kGroundZ, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    render->sprite->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    area.entities.push_back(eid);
}

void createDirt1Ground(Area& area)
{
    paintGround(area, false);
}

void createTiles1Ground(Area& area)
{
    paintGround(area, true);
}

void createImage1Ground(Area& area)
{
    placeImage(area);
}

void createImage2Ground(Area& area)
{
    placeImage(area);
}

}  // namespace

uint32_t Area::createGroundTile(int x, int y, bool flip, bool secret)
{
    (void)secret;  // a secret piece looks like any other: that is the point
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    const gx::Vec2 at = getTilePos(x, y);
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at.x, at.y, 0));
    auto* render = new RenderComponent("Empty.png", kGroundZ + 1, getColorMix(kDirt, x, y), gx::Vec2(0, 0), flip);
    Entity::addComponent(RenderComponent::cid, eid, render);
    entities.push_back(eid);
    return eid;
}

const Lazy<std::map<int, AreaLayerFunc>> kGroundFuncs{[]() -> const std::map<int, AreaLayerFunc>& {
    static const std::map<int, AreaLayerFunc> table{
        {1, &createDirt1Ground},   // dirt1
        {2, &createTiles1Ground},  // tiles1
        {3, &createImage1Ground},  // image1
        {4, &createImage2Ground},  // image2
    };
    return table;
}};
