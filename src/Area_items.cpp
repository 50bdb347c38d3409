// The area's item list, the rules for who carries its item and what the top
// hat may take, and the records of where items lie and what became of them.
#include "Area.h"

#include <algorithm>
#include <cmath>

#include "Entity.h"
#include "GameScene.h"
#include "World.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "systems/CollisionSystem.h"

namespace {

constexpr ItemType kItemSword = 9;
constexpr ItemType kItemDroidsmith = 97;
constexpr ItemType kItemEnding = 364;
constexpr PatternType kPatternShipSmith = 125;
constexpr PatternType kPatternSphere1 = 144;
constexpr int kShipZ = -2;
// Records this far away (squared, in x and y) or more are never the nearest.
constexpr float kFarthestSquared = 99980000.0f;

// Reads the gear of hero 0, so that hero must exist before any rule below that depends on it is
// asked.
const GearComponent& heroGear()
{
    return System::Ent::getGear(GameScene::hero(0)->eid);
}

}  // namespace

// ---- the item list -----------------------------------------------------------------------

void Area::setItems(const std::vector<ItemType>& list)
{
    items = list;
}

// 0 stands for no item; with several, the first in the list counts.
ItemType Area::getItem() const
{
    return items.empty() ? 0 : items.front();
}

void Area::removeItem(ItemType t)
{
    // Takes out one copy only. With the list 5, 7, 5, removing 5 leaves 7, 5, and getItem then
    // answers 7.
    const auto it = std::find(items.begin(), items.end(), t);
    if (it != items.end()) {
        items.erase(it);
    }
}

// ---- rules -------------------------------------------------------------------------------

bool Area::canCraft() const
{
    return pos.z == kShipZ && pattern == kPatternShipSmith && heroGear().count(kItemDroidsmith) <= 0;
}

// Tells whether a foe carries the area's item. The tests run in order and the first that applies
// decides, so the refusals for named foes, secrets and tease patterns come before the reasons to
// hide it.
bool Area::doHideItemInFoe() const
{
    // Also guards items[0] further down, which needs a list that is not empty.
    if (items.size() != 1) {
        return false;
    }
    // Matches any name that contains the text, whatever stands before or after it.
    for (const auto& name : names) {
        if (name.first.find("LightningBossEasy") != std::string::npos) {
            return false;
        }
    }
    if ((flags & kFlagSecret) != 0 || Constants::isTeasePattern(pattern)) {
        return false;
    }
    if (pattern == kPatternSphere1) {
        return true;
    }
    if (!names.empty() && (Constants::getPatternFlags(pattern) & 1) != 0 && !hiddenPos.isValid()) {
        return true;
    }
    if ((flags & kFlagBoss) == 0) {
        return false;
    }
    // A life container skips this test, as does any item once the level's boss is defeated; the
    // style alone then decides.
    if (!Constants::isLifeContainer(items[0]) &&
        World::getBossStatus(Constants::getLevelZ(pos.z)) != BossStatus::defeated) {
        return true;
    }
    return styleChar == 'T';
}

// Stockable items are accepted before any refusal is tried, and the sword, the ending item and
// life containers are refused whatever the area is like.
bool Area::canPickupWithTophat(ItemType t) const
{
    if (Constants::isStockableItem(t)) {
        return true;
    }
    if (t == kItemSword || t == kItemEnding || Constants::isLifeContainer(t) ||
        Constants::isLifeContainerQuarter(t)) {
        return false;
    }
    if (Constants::isTeasePattern(pattern)) {
        return !Constants::hasTextKey(t);
    }
    if ((flags & kFlagBoss) == 0 || !doHideItemInFoe()) {
        return true;
    }
    return !CollisionSystem::isComplete();
}

// ---- item status records -----------------------------------------------------------------

void Area::getItemStatus(int i, ItemStatus& out) const
{
    // An index of -1 tells the caller that nothing was found; the other fields of out are then
    // left as they came in.
    out.index = -1;
    for (const ItemStatus& record : itemStatuses) {
        if (record.index == i) {
            out = record;
            return;
        }
    }
}

namespace {

float distanceSquaredXY(const V3f& a, const V3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

int Area::getItemStatusIndex(const V3f& p, ItemType t, ItemStatus::Type s) const
{
    // Doubles as the search limit: 9999 squared is 99980001, so a record must lie just under 9999
    // units away to count. The strict comparison below keeps the earlier of two equally near
    // records.
    float best = kFarthestSquared;
    int found = -1;
    for (const ItemStatus& record : itemStatuses) {
        if (record.item != t || record.type != s) {
            continue;
        }
        const float d = distanceSquaredXY(record.pos, p);
        if (d < best) {
            best = d;
            found = record.index;
        }
    }
    return found;
}

float Area::findClosestItemStatus(const V3f& p, ItemStatus::Type s, ItemStatus& out) const
{
    out.index = -1;
    float best = kFarthestSquared;
    for (const ItemStatus& record : itemStatuses) {
        if (record.type != s) {
            continue;
        }
        const float d = distanceSquaredXY(record.pos, p);
        if (d < best) {
            best = d;
            out = record;
        }
    }
    return best > 0.0f ? std::sqrt(best) : 0.0f;
}

// Position plays no part: the earliest record in the list that fits is taken.
int Area::findItemStatus(ItemStatus::Type s, ItemType t) const
{
    for (const ItemStatus& record : itemStatuses) {
        if (record.type == s && record.item == t) {
            return record.index;
        }
    }
    return -1;
}

void Area::setItemStatus(const ItemStatus& r)
{
    // A record with an index replaces the stored one of that index, and an unknown index changes
    // nothing. A negative index asks for a new record.
    if (r.index >= 0) {
        for (ItemStatus& record : itemStatuses) {
            if (record.index != r.index) {
                continue;
            }
            if (record.type == ItemStatus::hidden) {
                // Markers are named by index + 1, as scanLocation names them; the two must stay in
                // step or the marker would outlive its record.
                deleteEntity(NameComponent::find("ScanLocation", 0, record.index + 1));
            }
            record = r;
            return;
        }
        return;
    }
    if (r.type == ItemStatus::hidden) {
        // A hidden item must lie well inside the playable rectangle, or its
        // marker could not be reached.
        const bool inside = margin.origin.x < r.pos.x - blockSize.x / 2 &&
                            r.pos.x + blockSize.x / 2 < margin.origin.x + margin.size.width &&
                            margin.origin.y < r.pos.y && r.pos.y + blockSize.y < margin.origin.y + margin.size.height;
        // With 16-unit tiles x must lie more than 8 from either side and y more than 16 below the
        // top. A record that fails is dropped without telling the caller.
        if (!inside) {
            return;
        }
    }
    ItemStatus record = r;
    // The height comes from the tiles under the item; the caller's z is not kept.
    record.pos.z = static_cast<float>(getTileMaxZClamped(r.pos));
    // The length before the append is the new index: with two records stored, the third gets 2.
    record.index = static_cast<int>(itemStatuses.size());
    itemStatuses.push_back(record);
    if (r.type == ItemStatus::hidden) {
        scanLocation(record.pos, record.index);
    }
}

void Area::scanLocation(const V3f& p, int index)
{
    constexpr ItemType kItemVoz = 84;
    // The marker appears only when the hero's count of this item is 2 or more; the record itself
    // is stored either way.
    if (heroGear().count(kItemVoz) < 2) {
        return;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p));
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("ScanLocation", 0, index + 1));
    entities.push_back(eid);
}
