/*
 * Holds a passage's kind and revealed state, and maps a number to a debris animation.
 */
#include "components/SecretComponent.h"

#include <string>

#include "base/Kit_parse.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "base/Words.h"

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
    // Matches a fresh record; a revealed regular door no longer counts as empty.
    return door == 2 && !revealed;
}

bool SecretComponent::operator==(const SecretComponent& o) const
{
    return door == o.door && revealed == o.revealed;
}

gx::Animation* SecretComponent::getDebrisAnim(int wall, int n)
{
    // The remainder can be negative, so -1 becomes 3, as does 7.
    const int frame = ((n % 4) + 4) % 4;
    return Profile::get("Bomb")->getAnimation((wall != 0 ? "wallDebris" : "") + std::to_string(frame));
}
