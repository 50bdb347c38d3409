#include "components/ReflectionComponent.h"

ReflectionComponent::ReflectionComponent() = default;

bool ReflectionComponent::empty() const
{
    return !enabled;
}

bool ReflectionComponent::operator==(const ReflectionComponent& o) const
{
    return enabled == o.enabled && offsetY == o.offsetY && clip == o.clip;
}
