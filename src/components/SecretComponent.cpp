#include "components/SecretComponent.h"

#include "Kit_parse.h"
#include "ValTree.h"
#include "Words.h"

SecretComponent::SecretComponent() = default;

SecretComponent::SecretComponent(const ValTree& tree)
    : door(static_cast<DoorType>(Kit::parseEnumWord(tree.getChild("door").getStr(), Words::kDoors)))
{
}

SecretComponent::SecretComponent(DoorType door) : door(door)
{
}

bool SecretComponent::empty() const
{
    return door == 2 && !revealed;
}

bool SecretComponent::operator==(const SecretComponent& o) const
{
    return door == o.door && revealed == o.revealed;
}
