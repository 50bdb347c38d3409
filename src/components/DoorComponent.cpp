/*
 * Fills a door's record from its data tree and defines when two records are equal; the blank door
 * is the same constructor run on an empty tree.
 */
#include "components/DoorComponent.h"

#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"

DoorComponent::DoorComponent() : DoorComponent(ValTree())
{
}

DoorComponent::DoorComponent(const ValTree& tree)
    : locked(tree.getChild("locked").getInt() > 0),
      open(tree.getChild("open").getInt() > 0),
      openDistance(static_cast<float>(tree.getChild("openDistance").getFloat())),
      closeDistance(static_cast<float>(tree.getChild("closeDistance").getFloat())),
      duration(tree.getChild("duration").getFloat()),
      flags(static_cast<uint32_t>(Kit::parseFlags(tree.getChild("flags").getStr(), Words::kDoorFlags))),
      categoryOpened(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("categoryOpened").getStr(), Words::kFilters)))
{
    const std::string& side = tree.getChild("dir").getStr();
    if (!side.empty()) {
        // Adding 8 before the remainder brings values from -8 up into 0..7, so -1 becomes 7;
        // without a "dir" word the default kCompassNone stays.
        dir = static_cast<CompassDir>((Kit::parseEnumWord(side, Words::kCompassDirs) + 8) % 8);
    }
    movement.set(tree.getChild("movement").getStr(), ',');
}

bool DoorComponent::empty() const
{
    return openDistance <= 0.0f;
}

bool DoorComponent::operator==(const DoorComponent& o) const
{
    // Running state such as timer and basePos is compared too, so a door in mid-movement differs
    // from the same door at rest.
    return item == o.item && locked == o.locked && open == o.open && dir == o.dir &&
           openDistance == o.openDistance && closeDistance == o.closeDistance &&
           movement == o.movement && placePos == o.placePos && basePos == o.basePos &&
           timer == o.timer && duration == o.duration && lockReported == o.lockReported &&
           flags == o.flags && categoryOpened == o.categoryOpened;
}
