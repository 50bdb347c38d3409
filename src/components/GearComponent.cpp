#include "components/GearComponent.h"

GearComponent::GearComponent() = default;

bool GearComponent::empty() const
{
    return !active;
}

bool GearComponent::operator==(const GearComponent& o) const
{
    return active == o.active && counts == o.counts && equipped == o.equipped && ready == o.ready &&
           crafting == o.crafting && buttons == o.buttons;
}
