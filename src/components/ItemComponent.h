#pragma once
// The item an entity offers or carries, and its price in a shop. The record
// and its blank form; picking items up belongs to the gear system.

#include <cstdint>

#include "base/Constants.h"
#include "entity/Entity.h"

class ValTree;

class ItemComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 12;

    ItemComponent();  // blank: no item
    ItemComponent(ItemType type, int price);
    // "type": an item key, or "item" followed by an index n: the n-th item
    // (from 0) of the overworld's item pool; "price" in diamonds. An
    // unknown key or an index past the pool gives no item.
    explicit ItemComponent(const ValTree& tree);

    bool empty() const override;
    bool operator==(const ItemComponent& other) const;

    ItemType type = 0;
    int price = 0;  // diamonds; 0 or less is free
};
