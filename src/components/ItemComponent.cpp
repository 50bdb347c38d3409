#include "components/ItemComponent.h"

ItemComponent::ItemComponent() = default;

bool ItemComponent::empty() const
{
    return type == 0;
}

bool ItemComponent::operator==(const ItemComponent& o) const
{
    return type == o.type && price == o.price;
}
