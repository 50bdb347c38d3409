#pragma once
// A secret wall, sky path or hidden exit, and whether it was revealed. The
// record, built from entity data; breaking and revealing secrets belongs to
// the secret system.

#include <cstdint>

#include "base/Constants.h"
#include "entity/Entity.h"

class ValTree;
namespace gx {
class Animation;
}

class SecretComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 15;

    SecretComponent();                          // blank: a regular door, hidden
    explicit SecretComponent(const ValTree& tree);  // "door", a Words::kDoors word
    explicit SecretComponent(DoorType door);

    bool empty() const override;
    bool operator==(const SecretComponent& other) const;

    // The animation a broken wall crumbles with, picked by n: the "Bomb"
    // profile's "wallDebris0".."wallDebris3" for walls (wall not 0), its
    // "0".."3" for the overworld's rock; null when the profile lacks it.
    static gx::Animation* getDebrisAnim(int wall, int n);

    DoorType door = 2;       // the kind of passage it is (regular 2)
    bool revealed = false;
};
