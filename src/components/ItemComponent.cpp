/*
 * Builds the record of an item and its price from code or a template; only the item type decides
 * whether it is empty.
 */
#include "components/ItemComponent.h"

#include <string>

#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "world/World.h"

ItemComponent::ItemComponent() = default;

ItemComponent::ItemComponent(ItemType type, int price) : type(type), price(price)
{
}

ItemComponent::ItemComponent(const ValTree& tree) : price(static_cast<int>(tree.getChild("price").getInt()))
{
    const std::string& key = tree.getChild("type").getStr();
    // A bare "item" fails the length test and is looked up as a key, while "item12" asks for index
    // 12.
    if (key.size() > 4 && key.compare(0, 4, "item") == 0) {
        type = World::getItem(0, parseInt(key.substr(4)));
    } else {
        type = Constants::getItemType(key);
    }
}

bool ItemComponent::empty() const
{
    return type == 0;
}

bool ItemComponent::operator==(const ItemComponent& o) const
{
    return type == o.type && price == o.price;
}
