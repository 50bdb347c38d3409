#pragma once
// The inventory of one entity: counts per item, the items on the six
// equipment slots, the crafting bench and the player's button choices. The
// record and its blank (inactive) form; the inventory rules come with the
// gear system.

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Constants.h"
#include "Entity.h"

class GearComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 13;

    GearComponent();  // blank: inactive

    bool empty() const override;
    bool operator==(const GearComponent& other) const;

    bool active = false;
    std::map<ItemType, int> counts;                     // an item without entry counts 0
    std::array<ItemType, 6> equipped{};                 // per slot, 0 empty
    std::array<bool, 6> ready{};                        // the slot's item is out
    std::array<ItemType, 2> crafting{};                 // the bench's ingredients
    std::vector<std::pair<ItemType, ButtonType>> buttons;  // newest last
};
