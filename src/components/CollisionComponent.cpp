/*
 * Builds an entity's collision record from a template tree or from explicit values, and looks
 * after its link to a debug node in the scene. Both forms copy the starting category and damage
 * into base fields, so the live ones can change and still be restored. The destructor takes the
 * debug node out of its parent, while purge only drops the pointers.
 */
#include "components/CollisionComponent.h"

#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "scene/GXNode.h"

CollisionComponent::CollisionComponent() = default;

void CollisionComponent::setDataWithPos(uint32_t, const ValTree&, const V3f&, Area&)
{
}

// baseCategory and baseDamage read members set just before them, so category and damage must stay
// declared ahead of them in the class. Negative damage becomes 0 here.
CollisionComponent::CollisionComponent(const ValTree& tree)
    : category(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("category").getStr(), Words::kFilters))),
      baseCategory(category),
      mask(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("mask").getStr(), Words::kFilters))),
      damage(clampi(Constants::hp(static_cast<float>(tree.getChild("damage").getFloat())), 0, 99)),
      baseDamage(damage),
      damageRefresh(tree.getChild("damageRefresh").getFloat()),
      mass(clampf01(static_cast<float>(tree.getChild("mass").getFloat()))),
      flags(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("flags").getStr(), Words::kCollisionFlags)))
{
    Constants::parseBlockSize(tree.getChild("size").getStr(), size);
}

// Leaves damageRefresh at its one-step default and mass at 0, unlike the tree form, which sets
// both.
CollisionComponent::CollisionComponent(uint64_t category, uint64_t mask, const V3f& size, int32_t damage,
                                       uint32_t flags)
    : size(size),
      category(category),
      baseCategory(category),
      mask(mask),
      damage(damage),
      baseDamage(damage),
      flags(flags)
{
}

CollisionComponent::~CollisionComponent()
{
    if (debugNode != nullptr) {
        debugNode->removeFromParentAndCleanup(true);
        debugNode = nullptr;
    }
}

bool CollisionComponent::empty() const
{
    // The base category is tested because the live one may be 0 for a while on a real box; mask
    // and damage play no part.
    return baseCategory == 0 && flags == 0 && size.x == 0.0f && size.y == 0.0f && size.z == 0.0f;
}

bool CollisionComponent::operator==(const CollisionComponent& o) const
{
    return size == o.size && category == o.category && baseCategory == o.baseCategory &&
           mask == o.mask && damage == o.damage && baseDamage == o.baseDamage &&
           damageDealt == o.damageDealt && damageTimer == o.damageTimer &&
           damageRefresh == o.damageRefresh && mass == o.mass && flags == o.flags &&
           touching == o.touching && lastTouching == o.lastTouching && debugNode == o.debugNode;
}

std::string CollisionComponent::unparseMask(uint64_t value)
{
    // The whole value must equal one word's value, so a mask of two bits gives "" unless a single
    // word stands for that pair.
    return Words::reverseLookup(Words::kFilters, static_cast<int64_t>(value));
}

void CollisionComponent::purge()
{
    for (uint32_t eid : Entity::getAll(cid)) {
        auto& collision = static_cast<CollisionComponent&>(*Entity::getComponent(cid, eid));
        if (collision.full()) {
            // Without this, the destructor would later call into a node that went away with its
            // scene.
            collision.debugNode = nullptr;
        }
    }
}
