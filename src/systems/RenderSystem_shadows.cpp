// The render flags a scene build sets across its entities, and the shadow
// sprites of the entities that cast shadows.
#include "systems/RenderSystem.h"

#include <vector>

#include "components/LightComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"

void RenderSystem::clearRenderMasks()
{
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        Entity::getWritable<RenderComponent>(eid).flags &= ~(RenderComponent::kShadowMask | RenderComponent::kReflectionMask);
    }
}

void RenderSystem::addRenderFlags(const std::vector<unsigned>& eids, uint32_t flags)
{
    for (unsigned eid : eids) {
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        if (render != nullptr) {
            render->flags |= flags;
        }
    }
}

void RenderSystem::addLightFlags(uint32_t flags)
{
    for (uint32_t eid : Entity::getAll(LightComponent::cid)) {
        Entity::getWritable<LightComponent>(eid).flags |= flags;
    }
}

void RenderSystem::clearLightFlags(uint32_t flags)
{
    for (uint32_t eid : Entity::getAll(LightComponent::cid)) {
        Entity::getWritable<LightComponent>(eid).flags &= ~flags;
    }
}

void RenderSystem::createShadows()
{
    for (uint32_t eid : Entity::getAll(ShadowComponent::cid)) {
        auto* shadow = static_cast<ShadowComponent*>(Entity::getComponent(ShadowComponent::cid, eid));
        const RenderComponent& render = System::Ent::getRender(eid);
        if (shadow == nullptr || shadow->empty() || render.empty() || render.sprite == nullptr) {
            continue;
        }
        if (shadow->spriteCount == 0) {
            shadow->allocSprites(ShadowComponent::kSprites, *render.sprite);
        }
        shadow->enableShader(getBlur() == 1);
    }
}
