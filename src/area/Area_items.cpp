// The area's item list, the rules for who carries its item and what the top
// hat may take, and the records of where items lie and what became of them.
#include "area/Area.h"

#include <algorithm>
#include <cmath>

#include "fx/Anims.h"
#include "world/Blocks.h"
#include "fx/Extensions.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "base/Kit_shapes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "systems/CollisionSystem.h"

namespace {
constexpr PatternType kPatternShipSmith = 125;
constexpr PatternType kPatternSphere1 = 144;
constexpr int kShipZ = -2;
// Records this far away (squared, in x and y) or more are never the nearest.
constexpr float kFarthestSquared = 99980000.0f;
constexpr ColorType kColorRock = 2;
// How long a new item cannot be touched.
constexpr float kItemUntouchable = 0.5f;

}  // namespace

// ---- the item list -----------------------------------------------------------------------

void Area::setItems(const std::vector<ItemType>& list)
{
    // The order of the list matters: getItem hands out the first entry, and doHideItemInFoe says
    // yes only when there is exactly one.
    items = list;
}

// An empty list gives 0, the same value createItem takes as nothing to create, so the result can
// be passed on unchecked.
ItemType Area::getItem() const
{
    return items.empty() ? 0 : items.front();
}

// Only the first match goes, so an item listed twice is still there once afterwards. A type that
// is not listed changes nothing.
void Area::removeItem(ItemType t)
{
    const auto it = std::find(items.begin(), items.end(), t);
    if (it != items.end()) {
        items.erase(it);
    }
}

// ---- rules -------------------------------------------------------------------------------

bool Area::canCraft() const
{
    // The place is tested first, so the hero's gear is looked up only in the one pattern at the
    // one depth where crafting is possible.
    return pos.z == kShipZ && pattern == kPatternShipSmith && GameScene::hero(0)->gear->count(kItemDroidsmith) <= 0;
}

// The tests run from the strongest exception to the weakest rule, and the first that applies
// decides. Moving one changes the answer: the sphere pattern, for example, must say yes before the
// boss flag is asked for, since it needs no such flag.
bool Area::doHideItemInFoe() const
{
    // Also guards items[0] further down, which needs a list that is not empty.
    if (items.size() != 1) {
        return false;
    }
    for (const auto& name : names) {
        // A substring match, so one longer name that contains this text is enough to keep the item
        // out in the open.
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
    // Outside boss areas this is the last way to a yes: the area has names, the pattern has its
    // lowest flag bit set and no valid hidden position is given.
    if (!names.empty() && (Constants::getPatternFlags(pattern) & 1) != 0 && !hiddenPos.isValid()) {
        return true;
    }
    if ((flags & kFlagBoss) == 0) {
        return false;
    }
    // From here on the area is a boss area. An ordinary item is hidden until the level's boss
    // counts as defeated; a life container skips this test and depends on the style character
    // alone, as does an ordinary item afterwards.
    if (!Constants::isLifeContainer(items[0]) &&
        World::getBossStatus(Constants::getLevelZ(pos.z)) != BossStatus::defeated) {
        return true;
    }
    return styleChar == 'T';
}

// Stockable items are let through before any refusal is looked at, so a new exception for one of
// them has to go above that test. In a tease pattern the answer then rests on whether the item has
// a text key, and the boss rule is not reached.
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
    // Reached only in a boss area whose item is hidden in a foe. The answer can change while the
    // area is played, so it should be asked for anew and not kept.
    return !CollisionSystem::isComplete();
}

// ---- item status records -----------------------------------------------------------------

void Area::getItemStatus(int i, ItemStatus& out) const
{
    // An index of -1 is the sign that nothing was found. The other fields of out then keep what
    // the caller had in them, so test the index before reading them.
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

// Height is ignored: only x and y count. The comparison is strict, so of two records equally far
// away the one added first wins. The result is the record's index, or -1 when none matches within
// the limit.
int Area::getItemStatusIndex(const V3f& p, ItemType t, ItemStatus::Type s) const
{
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

// Compares squared distances and takes the root once at the end. With no match out.index is -1 and
// the result is about 9999, the root of the starting limit, so a caller should look at the index
// and not at the distance alone.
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

// The first match in the order the records were added, wherever it lies; use getItemStatusIndex
// when the nearest is wanted.
int Area::findItemStatus(ItemStatus::Type s, ItemType t) const
{
    for (const ItemStatus& record : itemStatuses) {
        if (record.type == s && record.item == t) {
            return record.index;
        }
    }
    return -1;
}

// An index of 0 or more replaces the record that has it, and a negative one appends a new record.
// Only appending sets the height from the tile, tests a hidden item's place and makes its marker;
// a replacement is stored just as given.
void Area::setItemStatus(const ItemStatus& r)
{
    if (r.index >= 0) {
        for (ItemStatus& record : itemStatuses) {
            if (record.index != r.index) {
                continue;
            }
            // The old record has to be read before it is overwritten, since its type is what tells
            // that a marker may exist. The marker's name carries index + 1, the number
            // scanLocation gave it.
            if (record.type == ItemStatus::hidden) {
                deleteEntity(NameComponent::find("ScanLocation", 0, record.index + 1));
            }
            record = r;
            return;
        }
        // An index that no record has is ignored and does not append.
        return;
    }
    if (r.type == ItemStatus::hidden) {
        // A hidden item must lie well inside the playable rectangle, or its
        // marker could not be reached.
        const bool inside = margin.origin.x < r.pos.x - blockSize.x / 2 &&
                            r.pos.x + blockSize.x / 2 < margin.origin.x + margin.size.width &&
                            margin.origin.y < r.pos.y && r.pos.y + blockSize.y < margin.origin.y + margin.size.height;
        if (!inside) {
            return;
        }
    }
    // The caller's height and index are both replaced here. The index is the list's size before
    // the append, so the first record gets 0 and the third gets 2; this stays unique only as long
    // as no record is taken out of the list.
    ItemStatus record = r;
    record.pos.z = static_cast<float>(getTileMaxZClamped(r.pos));
    record.index = static_cast<int>(itemStatuses.size());
    itemStatuses.push_back(record);
    if (r.type == ItemStatus::hidden) {
        scanLocation(record.pos, record.index);
    }
}

void Area::scanLocation(const V3f& p, int index)
{
    // With fewer than two of this item the record exists without a marker. Nothing here adds the
    // marker later if the count rises.
    if (GameScene::hero(0)->gear->count(kItemVoz) < 2) {
        return;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p));
    auto* render = new RenderComponent("Empty.png", 0.0f, gx::Color3B::WHITE, gx::Vec2::ZERO, false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("ScanLocation", 0, index + 1));
    // Listed with the area's entities before the sprite is tested, so the entity is known to the
    // area even when it gets no ring.
    entities.push_back(eid);
    if (render->empty()) {
        return;
    }
    // A thin ring that shrinks and fades over the spot, again and again.
    const float z = std::trunc(RenderComponent::getZOrder(kZOrderLow, 10.0f, p));
    Sprite* ring = Kit::sprite(nullptr, "CircleBigThin.png", false, gx::Vec2(0.0f, 4.0f), gx::Vec2::ANCHOR_MIDDLE,
                               render->sprite, z, gx::Color3B::WHITE);
    // Starts invisible, so nothing shows before the pulse sets the opacity.
    ring->setOpacity(0);
    ring->setBlendFunc(gx::BlendFunc::ADDITIVE);
    Anims::pulseRing(ring, 0.4854f, 0.3922032f, 0.618f, 0.927f);
}

// ---- entities ------------------------------------------------------------------------------

uint32_t Area::createItem(ItemType t, const V3f& p, bool record, const V3f& launch, float hover)
{
    if (t == 0) {
        return 0;
    }
    const gx::Color3B color = Constants::isKey(t) ? Constants::getItemColor(t) : gx::Color3B::WHITE;
    std::string frameName = Constants::getItemSpriteFrameName(t);
    if (frameName.empty()) {
        frameName = "Empty.png";
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    const V3f ground(p.x, p.y, 0.0f);
    const bool launched = launch != V3f(0.0f, 0.0f, 0.0f);
    // With a hover the body carries an empty frame, and the item's own picture is added further
    // down as a child that can bob without moving the body.
    auto* render = new RenderComponent(hover != 0.0f ? "Empty.png" : frameName, 1.0f, color, gx::Vec2::ZERO, false);
    auto* shadow = new ShadowComponent();
    shadow->enabled = true;
    auto* reflection = new ReflectionComponent(true);
    auto* collision = new CollisionComponent(CollisionComponent::kItem, 0, V3f(18.0f, 20.0f, 100.0f), 0, 0);
    auto* item = new ItemComponent();
    item->type = t;
    item->price = 0;
    Entity::addComponent(RenderComponent::cid, eid, render);
    Entity::addComponent(ShadowComponent::cid, eid, shadow);
    Entity::addComponent(ReflectionComponent::cid, eid, reflection);
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(ground));
    Entity::addComponent(CollisionComponent::cid, eid, collision);
    Entity::addComponent(ItemComponent::cid, eid, item);
    entities.push_back(eid);

    // Stays null unless the item is launched, so every use must sit under the same condition.
    MoveComponent* move = nullptr;
    if (launched) {
        move = new MoveComponent(0, gx::Vec2(90.0f, 90.0f), 0.1, 0.5);
        Entity::addComponent(MoveComponent::cid, eid, move);
    }
    render->flags |= RenderComponent::kInterpolate;
    render->zOffset = 4.0f;
    // Bombs sit a little higher on their shadow and reflection.
    const int lift = t == kItemBomb || Constants::isBombContainer(t) ? 6 : 0;
    shadow->offsetY += lift;
    reflection->offsetY += lift;
    // The shift is half of what the frame lacks to the box's 20: a frame 12 high gives 4, and one
    // 24 high gives -2.
    if (hover < 4.0f && !render->empty()) {
        // Small frames sit centred in the collision box.
        render->sprite->setAnchorPoint(
            Kit::anchorOffset(render->sprite, gx::Vec2(0.0f, (20.0f - static_cast<float>(render->height)) * 0.5f)));
    }

    // Where the item is expected to come to rest. It stays at p without a launch and is what the
    // record stores, while the entity itself starts at p.
    V2f landing(p.x, p.y);
    if (launched) {
        Profile::get("Vod")->playSound("drop", false, 0, false);
        const V3f target(p.x + launch.x, p.y + launch.y, 0.0f);
        if (target != V3f(0.0f, 0.0f, 0.0f)) {
            // The difference is the launch in x and y. A launch of (20, -10, 3) from (100, 50)
            // lands at (120, 40), with a slide of (90, -55) and an upward speed of about 50.
            const V3f d = target - ground;
            landing = V2f(p.x + d.x, p.y + d.y);
            // Knocked towards the target, and up by launch.z.
            move->slide = V2f(d.x * 4.5f, d.y * 5.5f);
            move->decel = 1.0f;
            move->zVelocity = launch.z * 16.67f;
        }
    }

    // A fresh item cannot be taken at once. The id may belong to another
    // entity by the time the call runs: only the same entity gets its
    // category back.
    collision->category = 0;
    // The call keeps the id and the stamp by value, not the component pointer, which may no longer
    // be valid when it runs.
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, stamp]() {
            if (Entity::getStamp(eid) != stamp) {
                return;
            }
            auto* current = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
            if (current != nullptr && current->full()) {
                current->category = CollisionComponent::kItem;
            }
        },
        kItemUntouchable);

    // The index of -1 makes setItemStatus append, and the height of 0 is only a filler that it
    // replaces with the tile's. Being dropped and not hidden, the record needs no place inside the
    // margin and gets no marker.
    if (record) {
        setItemStatus(ItemStatus(-1, t, V3f(landing.x, landing.y, 0.0f), ItemStatus::dropped));
    }

    // Leaving only now means that an item without a picture is still recorded and still becomes
    // touchable.
    if (render->empty()) {
        return eid;
    }
    gx::Node* display = render->sprite;
    if (hover > 0.0f) {
        // The item floats over its body and bobs.
        const float pixel = static_cast<float>(Kit::pixel());
        Sprite* floating = Kit::sprite(nullptr, frameName, true, gx::Vec2(0.0f, hover), gx::Vec2(0.5f, 0.0f),
                                       render->sprite, RenderComponent::getZOrder(kZOrderMid, 6.0f, ground),
                                       gx::Color3B::WHITE);
        floating->setColor(color);
        // The two moves cancel out, so the picture returns to its starting height every four
        // seconds and does not drift.
        floating->runAction(gx::RepeatForever::create(gx::Sequence::createWithTwoActions(
            gx::EaseSineInOut::create(gx::MoveBy::create(2.0f, gx::Vec2(0.0f, 4.0f * pixel))),
            gx::EaseSineInOut::create(gx::MoveBy::create(2.0f, gx::Vec2(0.0f, -4.0f * pixel))))));
        // The flash and glow must go to the picture that shows the item, not to the empty body.
        display = floating;
    }
    if ((flags & kFlagGoal) == 0) {
        // A new item flashes and glows; one that was dropped or thrown also
        // sparkles where it came from.
        display->runAction(Flash::create(0.808f, 5));
        Anims::itemGlow(*display, t);
        if (record || launched) {
            Anims::sparkle(eid, gx::Vec2(p.x, p.y));
        }
    }
    return eid;
}

// The lit flag only picks the frame. The result is 0 when no entity could be made.
uint32_t Area::createItemPlatform(const V3f& p, bool lit)
{
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(p));
    auto* render = new RenderComponent(lit ? "ItemPlatform0.png" : "ItemPlatform4.png", 1.0f, gx::Color3B::WHITE,
                                       gx::Vec2::ZERO, false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    entities.push_back(eid);
    render->zOffset = -1.0f;
    render->flags |= RenderComponent::kInterpolate;
    if (!render->empty()) {
        // Moves the picture against its position by way of the anchor, so the entity's own
        // position stays exactly p.
        render->sprite->setAnchorPoint(Kit::anchorOffset(render->sprite, gx::Vec2(0.0f, -22.0f)));
        render->sprite->setColor(getColorMix(kColorRock, p));
    }
    return eid;
}

// Frame, jitter and colour come from the tile's stored random values and its coordinates, so the
// same tile gives the same rubble as long as those values stay. With values 13 and 6 the frame is
// MountainRubble3 and the jitter is (-1, 0).
void Area::createRubble(int x, int y, uint32_t parent, const gx::Vec2& offset, bool flip)
{
    const int r1 = Blocks::getRand1(pos, x, y);
    const int r3 = Blocks::getRand3(pos, x, y);
    const std::string frame = "MountainRubble" + std::to_string(r1 % 5) + ".png";
    const gx::Vec2 at(offset.x + static_cast<float>(r1 % 4 - 2), offset.y + static_cast<float>(r3 % 4 - 2));
    const gx::Color3B color = getColorMix(kColorRock, x, y);
    if (parent == 0) {
        const uint32_t eid = Entity::create();
        if (eid == 0) {
            return;
        }
        // This entity gets no position component, so the offset alone has to say where the rubble
        // lies.
        Entity::addComponent(RenderComponent::cid, eid, new RenderComponent(frame, -997.0f, color, at, flip));
        entities.push_back(eid);
        return;
    }
    // A child of the entity just made (the caller's parent).
    if (entities.empty()) {
        return;
    }
    // The parent id is only compared with 0; the owner is whatever entity was listed last. A
    // caller must therefore create the rubble right after listing the parent, before anything else
    // is added to the area.
    const RenderComponent& owner = Entity::get<RenderComponent>(entities.back());
    if (owner.empty()) {
        return;
    }
    // An offset below the owner's origin puts the rubble just in front of the owner, by 0.05 in
    // the global order; otherwise it gets the fixed value 1.
    const float z = offset.y < 0.0f ? owner.sprite->getGlobalZOrder() + 0.05f : 1.0f;
    Sprite* rubble = Kit::spriteBlend(nullptr, frame, true, at, gx::Vec2(0.5f, 0.0f), owner.sprite, z, color);
    rubble->setFlippedX(flip);
}
