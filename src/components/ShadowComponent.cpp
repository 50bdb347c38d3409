#include "components/ShadowComponent.h"

ShadowComponent::ShadowComponent() = default;

bool ShadowComponent::empty() const
{
    return !enabled;
}

bool ShadowComponent::operator==(const ShadowComponent& o) const
{
    return enabled == o.enabled && sprites == o.sprites && spriteCount == o.spriteCount &&
           offsetY == o.offsetY;
}
