#include "components/LightComponent.h"

LightComponent::LightComponent() = default;

bool LightComponent::empty() const
{
    return size.x == 0.0f && size.y == 0.0f && flags == 0;
}

bool LightComponent::operator==(const LightComponent& o) const
{
    return size == o.size && baseSize == o.baseSize && offset == o.offset && color == o.color &&
           flags == o.flags;
}
