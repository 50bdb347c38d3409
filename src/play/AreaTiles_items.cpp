// The refill shrine: a rune plate the hero stands on to refill (the pickups
// recognise it by its name), the triangle under it and three pillars.
#include "play/AreaTiles.h"

#include <string>

#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"

namespace {

// The fade-out render flag of the back pillar: it fades while the hero
// walks behind it.
constexpr uint32_t kRenderFadeout = 0x4000;
constexpr uint64_t kShrineDefaultMask = 0x3f7000;

// One part of the shrine at p (z 0) drawn at global z; 0 when no entity
// could be made.
uint32_t shrinePart(Area& area, const V3f& p, const char* frame, float z, const gx::Color3B& color)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(p.x, p.y, 0)));
    Entity::addComponent(RenderComponent::cid, eid, new RenderComponent(frame, z, color, gx::Vec2(0, 0), false));
    area.entities.push_back(eid);
    return eid;
}

void shrinePillar(Area& area, const V3f& p, const char* frame, uint32_t flags, const char* name)
{
    const uint32_t eid = shrinePart(area, p, frame, 1.0f, area.getColorMix(kTileColorRock, p));
    if (eid == 0) {
        return;
    }
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(std::string("Static")));
    Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(4, 4, 0.5, 0, HealthComponent::kInstantRecharge));
    auto* shadow = new ShadowComponent(true, 0);
    Entity::addComponent(ShadowComponent::cid, eid, shadow);
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kStatic, kShrineDefaultMask, V3f(30, 25, 50), 0, 0));
    Entity::getWritable<RenderComponent>(eid).flags |= flags;
    if (name != nullptr) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    }
}

}  // namespace

void Area::createRefillTile(int x, int y)
{
    const V3f b((static_cast<float>(x) + 0.5f) * blockSize.x, static_cast<float>(y) * blockSize.y - 0.5f * blockSize.y,
                0);
    const uint32_t glow = shrinePart(*this, b, "Empty.png", 9999.0f, gx::Color3B::WHITE);
    if (glow != 0) {
        Entity::addComponent(NameComponent::cid, glow, new NameComponent("RefillGlow"));
    }
    const uint32_t runes =
        shrinePart(*this, V3f(b.x - 1, b.y - 28, 0), "RefillRunes.png", -996.0f, *kRefillRuneStartColor);
    if (runes != 0) {
        Entity::addComponent(NameComponent::cid, runes, new NameComponent("Refill"));
        Entity::addComponent(CollisionComponent::cid, runes,
                             new CollisionComponent(CollisionComponent::kItem, 0, V3f(100, 50, 50), 0, 0));
    }
    const V3f under(b.x, b.y - 31, 0);
    // Mostly the ground's own dirt, a quarter of the rock where it stands.
    const gx::Color3B triangle =
        mix(getColorMix(kTileColorRock, under), getColor(kTileColorDirt, gx::Color3B::WHITE), 0.75);
    shrinePart(*this, under, "RefillTriangle.png", -997.0f, triangle);
    shrinePillar(*this, V3f(b.x - 110, b.y - 36, 0), "RefillPillar0.png", RenderComponent::kInterpolate, nullptr);
    shrinePillar(*this, V3f(b.x, b.y + 29, 0), "RefillPillar1.png", RenderComponent::kInterpolate | kRenderFadeout,
                 "RefillPillar");
    shrinePillar(*this, V3f(b.x + 110, b.y - 36, 0), "RefillPillar2.png", RenderComponent::kInterpolate, nullptr);
}
