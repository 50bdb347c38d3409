// The refill shrine: a rune plate the hero stands on to refill (the pickups
// recognise it by its name), the triangle under it and three pillars; and
// the area's items at the scene build: where each lies, what takes the place
// of what the player can no longer use, chests, platforms and the shop's
// stands with their price panels.
#include "play/AreaTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "components/GearComponent.h"
#include "components/ItemComponent.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"
#include "text/GXLabel.h"
#include "world/AreaPatterns.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"

namespace {

// The fade-out render flag of the back pillar: it fades while the hero
// walks behind it.
constexpr uint32_t kRenderFadeout = 0x4000;
// Used beyond the shrine as well: createItems gives the same mask to its solid chests, so a change
// here alters what both the pillars and the chests collide with.
constexpr uint64_t kShrineDefaultMask = 0x3f7000;

// One part of the shrine at p (z 0) drawn at global z; 0 when no entity
// could be made.
uint32_t shrinePart(Area& area, const V3f& p, const char* frame, float z, const gx::Color3B& color)
{
    // The caller's z is dropped: every part sits at height 0, and the z argument sets only the
    // draw order.
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(p.x, p.y, 0)));
    Entity::addComponent(RenderComponent::cid, eid, new RenderComponent(frame, z, color, gx::Vec2(0, 0), false));
    // Listed with the area's entities only after both components are attached. The caller gets the
    // id so that it can add names, collision and the rest.
    area.entities.push_back(eid);
    return eid;
}

void shrinePillar(Area& area, const V3f& p, const char* frame, uint32_t flags, const char* name)
{
    // The rock colour is taken at the pillar's own position, so the three pillars can differ in
    // shade where the area's colours vary.
    const uint32_t eid = shrinePart(area, p, frame, 1.0f, area.getColorMix(kTileColorRock, p));
    if (eid == 0) {
        return;
    }
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(std::string("Static")));
    Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(4, 4, 0.5, 0, HealthComponent::kInstantRecharge));
    auto* shadow = new ShadowComponent(true, 0);
    Entity::addComponent(ShadowComponent::cid, eid, shadow);
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kStatic, kShrineDefaultMask, V3f(30, 25, 50), 0, 0));
    // Flags are added with OR so that those the constructor set survive.
    Entity::getWritable<RenderComponent>(eid).flags |= flags;
    // A null name leaves the pillar without a NameComponent, as for the two side pillars.
    if (name != nullptr) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
    }
}

}  // namespace

void Area::createRefillTile(int x, int y)
{
    // The anchor of all the parts is the middle of the tile across, but half a block under y *
    // blockSize.y. Tile (2, 3) gives 2.5 blocks across and 2.5 blocks up.
    const V3f b((static_cast<float>(x) + 0.5f) * blockSize.x, static_cast<float>(y) * blockSize.y - 0.5f * blockSize.y,
                0);
    const uint32_t glow = shrinePart(*this, b, "Empty.png", 9999.0f, gx::Color3B::WHITE);
    if (glow != 0) {
        Entity::addComponent(NameComponent::cid, glow, new NameComponent("RefillGlow"));
    }
    // The runes are drawn at -996, one step above the triangle's -997, so they stay visible on top
    // of it.
    const uint32_t runes =
        shrinePart(*this, V3f(b.x - 1, b.y - 28, 0), "RefillRunes.png", -996.0f, *kRefillRuneStartColor);
    if (runes != 0) {
        Entity::addComponent(NameComponent::cid, runes, new NameComponent("Refill"));
        // The plate is an item with an empty mask, which unlike the pillars gives it nothing to
        // collide with on its own account. Its box is wider than it is deep.
        Entity::addComponent(CollisionComponent::cid, runes,
                             new CollisionComponent(CollisionComponent::kItem, 0, V3f(100, 50, 50), 0, 0));
    }
    const V3f under(b.x, b.y - 31, 0);
    // Mostly the ground's own dirt, a quarter of the rock where it stands.
    const gx::Color3B triangle =
        mix(getColorMix(kTileColorRock, under), getColor(kTileColorDirt, gx::Color3B::WHITE), 0.75);
    shrinePart(*this, under, "RefillTriangle.png", -997.0f, triangle);
    // The side pillars stand 36 below the anchor and 110 to either side, the back one 29 above it.
    // Only the back one can have the hero behind it near the plate, so only it gets the fade flag
    // and a name.
    shrinePillar(*this, V3f(b.x - 110, b.y - 36, 0), "RefillPillar0.png", RenderComponent::kInterpolate, nullptr);
    shrinePillar(*this, V3f(b.x, b.y + 29, 0), "RefillPillar1.png", RenderComponent::kInterpolate | kRenderFadeout,
                 "RefillPillar");
    shrinePillar(*this, V3f(b.x + 110, b.y - 36, 0), "RefillPillar2.png", RenderComponent::kInterpolate, nullptr);
}

// ---- the area's items ----------------------------------------------------------------------

namespace {

constexpr ItemType kItemIceArmorChest = 44;
constexpr ItemType kItemFlaskQuestDone = 150;
constexpr int kShipLevel = -2;
constexpr int kSwordCave = -1;
constexpr FluxType kFluxOutroBuild = 21;
constexpr uint64_t kDefaultCategories = 3422;
// This is the starting set for chests. createItems clears it for stands and for chests whose item
// is already owned, and swaps the complete bit in chest rooms.
constexpr uint32_t kHolderFlags = 0x10103;  // activateChangeHP, activateZeroHP, activateComplete, noRemove
constexpr uint64_t kHolderHealthFlags = 0x402;  // shieldUntilComplete, instantRechargeOnDeath

// The value none does not mean that there is no holder: it also covers plain chests and shop
// stands. Which of them is built depends on inChests and the shop test in createItems.
enum class HoldMode { none, platform, hiddenChest };

V3f roundedPoint(float x, float y)
{
    return V3f(std::round(x), std::round(y), 0);
}

// The usual place of the item: the middle of the area, lifted by the room's
// kind; probe says whether scenery may push it aside.
V3f itemPoint(const Area& area, ItemType item, int slot, bool& probe)
{
    // There are three fixed places, one for each stand. The slot < 3 test below keeps the index in
    // range, and a fourth item falls through to the later rules.
    static const std::vector<V3f> kStorePositions{V3f(120, 70, 0), V3f(212, 70, 0), V3f(300, 70, 0)};
    const float w = area.size.x / 2;
    const float h = area.size.y / 2;
    const float bx = Area::blockSize.x;
    const float by = Area::blockSize.y;
    const int z = area.pos.z;
    // Places returned before probe turns true are fixed: createItems uses them as they are, even
    // when scenery stands there.
    probe = false;
    // A place set on the area beats every other rule, shops included. Tile (3, 2) gives 3.5 blocks
    // across and 2 blocks up, since only x is moved to the tile's middle.
    if (area.itemPos.isValid()) {
        return roundedPoint((static_cast<float>(area.itemPos.x) + 0.5f) * bx, static_cast<float>(area.itemPos.y) * by);
    }
    if (Constants::isStore(z) && slot < 3) {
        return kStorePositions[static_cast<size_t>(slot)];
    }
    if (z == kSwordCave) {
        return roundedPoint(w, h - by);
    }
    // Goal rooms that are also before a boss, an underground entrance or a corridor are left out
    // here, so that they reach their own rules further down and are probed.
    if ((area.flags & kFlagGoal) != 0 && (area.flags & kFlagBeforeBoss) == 0 &&
        !Constants::isUndergroundEntrance(z) && (area.flags & kFlagCorridor) == 0) {
        // In a swordless goal room the sword drops a whole block below the middle and other items
        // only half a block, which keeps them apart when both are laid out.
        const bool lower = item != kItemSword && (area.flags & kFlagSwordless) != 0;
        return roundedPoint(w, h - (lower ? 0.5f : 1.0f) * by);
    }
    // The first rule that fits wins, so the order counts: a corridor before a boss gets the
    // two-block drop, not the corridor's one block.
    probe = true;
    if ((area.flags & kFlagBeforeBoss) != 0) {
        return roundedPoint(w, h - 2 * by);
    }
    if (Constants::isUndergroundEntrance(z)) {
        return roundedPoint(w, h - 4.5f * by);
    }
    if ((area.flags & kFlagCorridor) != 0) {
        return roundedPoint(w, h - by);
    }
    if (area.pattern == kPatternFoeCryo) {
        return roundedPoint(w, h - 2 * by);
    }
    // Returning here keeps extra levels away from the ship patterns tested below.
    if (Constants::isExtraLevel(z)) {
        return roundedPoint(w, h - by);
    }
    if (z == kShipLevel && area.pattern == kPatternShipTeleport) {
        return roundedPoint(w, h - 6 * by);
    }
    if (area.pattern == kPatternShipSystems) {
        return roundedPoint(w + 5 * bx, h - 4 * by);
    }
    if (area.pattern == kPatternShipEngine) {
        return roundedPoint(w - 4 * bx, h - by);
    }
    return roundedPoint(w, h - by);
}

// Scenery on the spot pushes the item to the nearest free place.
void probeItemPoint(V3f& at)
{
    const V3f tile = Area::blockSize;
    // Cached results are dropped first, so that the queries below look at the scenery as it is
    // now.
    CollisionSystem::clearCache();
    // The test box is three tiles wide and is placed one tile below the item's point, so the
    // approach to the item is tested along with the spot itself.
    const V3f below(at.x, at.y - tile.y, at.z);
    if (CollisionSystem::getCollision(0, kDefaultCategories, below, tile * 3.0f) == 0) {
        return;
    }
    // The search starts two tiles below the point with a box of two tiles, and its result is
    // lifted by one tile. With tiles of 100 and an item at y 500, the test is at 400 and the
    // search starts at 300; a hit at 300 puts the item at 400.
    const V3f free = MoveSystem::getAnyValidPosition(0, V3f(at.x, at.y - 2 * tile.y, at.z), tile * 2.0f,
                                                     kDefaultCategories, false);
    // An all-zero vector means that no place was found. The item then keeps its blocked spot
    // rather than jumping to the area's corner.
    if (free != V3f()) {
        at = V3f(free.x, free.y + tile.y, free.z);
    }
}

// The shop's stand for the item: the switch and holder, the item's picture,
// its glow and its hidden price panel.
void createShopDisplay(Area& area, ItemType item, int slot, const V3f& at, int price, bool replaced,
                       const GearComponent& gear)
{
    const uint32_t stand = area.autoEntity("ItemSwitch", at);
    if (stand != 0) {
        // The slot number in the names ties the switch, the holder and the price panel's tag to
        // the same item, so all three must use the same slot.
        Entity::addComponent(NameComponent::cid, stand, new NameComponent(Kit::format("ItemSwitch%d", slot)));
    }
    const uint32_t holder = area.autoEntity("ItemHolder", V3f(at.x + 2, at.y + 83, at.z));
    if (holder != 0) {
        Entity::addComponent(NameComponent::cid, holder, new NameComponent(Kit::format("ItemHolder%d", slot)));
    }
    // Without a stand sprite there is no picture and no glow, but the price panel is still built.
    Sprite* node = stand != 0 ? spriteOf(stand) : nullptr;
    if (node != nullptr) {
        // The picture hangs over the back wall and the glow rises over the
        // floor behind the stand: both are drawn with the stand, not under
        // the wall as a draw order of their own would put them.
        const float overStand = node->getGlobalZOrder() + 1;
        // Replaced here means that the item is no longer offered and nothing took its place: the
        // stand stays bare, though its glow and panel are still made.
        if (!replaced) {
            // Until the quest flask has been dealt with, a refill is pictured as the quest flask.
            // Only the picture changes; the panel's text and price still follow the real item.
            const ItemType shown =
                item == kItemFlaskRefill && gear.count(kItemFlaskQuestDone) <= 0 ? kItemFlaskQuest : item;
            Sprite* picture = Kit::sprite(nullptr, Constants::getItemSpriteFrameName(shown), true, gx::Vec2(12, 90),
                                          gx::Vec2(0.5f, 0), node, overStand, gx::Color3B::WHITE);
            if (picture != nullptr) {
                // The tags tell the stand's children apart, 1 for the picture and 2 for the glow.
                picture->setTag(1);
                // An odd width would sit between two pixels.
                if (static_cast<int>(std::lround(picture->getContentSize().width)) % 2 == 1) {
                    // A picture 33 wide centred on 12 has its left edge at -4.5; moved to 12.5,
                    // the edge falls on -4.
                    picture->setPositionX(picture->getPositionX() + 0.5f);
                }
            }
        }
        Sprite* glow = Kit::sprite(nullptr, "VendingGlow.png", true, gx::Vec2(12, 0), gx::Vec2(0.5f, 0), node,
                                   overStand, gx::Color3B::WHITE);
        if (glow != nullptr) {
            glow->setTag(2);
            glow->setVisible(false);
        }
    }
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    std::string frame;
    std::vector<std::string> lines;
    Constants::parseTextKey(Constants::filterItemType(item), frame, lines, 29);
    const float lineH = 14.0f * static_cast<float>(Kit::pixel());
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    // Two rows are added to the text, one for the price and one as margin. Three lines at a pixel
    // scale of 1 give 5 * 14 = 70.
    const float panelH = static_cast<float>(lines.size() + 2) * lineH;
    gx::LayerColor* panel = Kit::layerColor(scene, gx::Color4B(11, 10, 10, 255), win.width, panelH,
                                            gx::Vec2(0, std::round((win.height - panelH) / 2)), 5000);
    if (panel == nullptr) {
        return;
    }
    panel->setTag(Anims::kItemInfoTag + slot);
    // The pointer slot carries the hash of the area's position as a plain number. It must never be
    // followed or freed, only cast back and compared.
    panel->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(area.pos.hashVP())));
    const float textX = std::round(win.width / 2);
    // Rows run downwards from the top. With a height of 70 this gives 60, then 57 after the extra
    // 3; three lines land on 57, 43 and 29, and the price on 15. With no lines the panel is 28
    // high and the price sits at 18.
    float textY = std::round(panelH - lineH / 2 - 3);
    const FontDesc& font = Constants::isAlienItem(item) ? kFontAlien : kFont;
    if (!lines.empty()) {
        textY -= 3;
        for (size_t i = 0; i < lines.size(); ++i) {
            gx::Label* label = Kit::label(panel, font, lines[i], gx::Vec2(textX, textY), gx::Vec2(0.5f, 0.5f), 5001);
            if (label != nullptr) {
                // The first line is at full brightness as the title, the others are dimmed.
                label->setColor(applyTone(gx::Color3B::WHITE, i == 0 ? 1.0f : 0.618f));
            }
            textY -= lineH;
        }
    }
    // The number is anchored at its right end and the diamond at its left, so the gap between them
    // stays 4 however many digits the price has.
    Kit::label(panel, kFont, Kit::format("%d", price), gx::Vec2(textX + 3, textY), gx::Vec2(1, 0.5f), 5001);
    Kit::sprite(nullptr, "ItemDiamond.png", true, gx::Vec2(textX + 7, textY - 3), gx::Vec2(0, 0.5f), panel, 5001,
                gx::Color3B::WHITE);
    // The mask is passed on to the children, so this has to come after the labels and the diamond
    // have been added.
    panel->setCameraMask(1, true);
    panel->setVisible(false);
    // Opacity sinks to 210 and climbs to 251, two seconds each way. The panel begins at 255 but
    // never returns to it.
    panel->runAction(gx::RepeatForever::create(gx::Sequence::create(
        gx::EaseExponentialIn::create(gx::FadeTo::create(2.0f, 210)),
        gx::EaseExponentialIn::create(gx::FadeTo::create(2.0f, 251)), nullptr)));
}

}  // namespace

void Area::createItems()
{
    // Decisions about the whole room use this one item; the loop further down then judges each
    // item in the list by itself.
    const ItemType first = getItem();
    if (hiddenStairs != V3i(0, 0, 0) && Constants::isSecret(exitDest.z)) {
        Kit::log("Area has hidden stairs at %s", hiddenStairs.desc().c_str());
    }
    // The early returns from here on leave the room without laid-out items, because the item
    // reaches the player by another route or is already out.
    if ((flags & kFlagRewardItem) != 0 && (flags & kFlagSecret) != 0) {
        Kit::log("Area has item %s as a reward", Constants::getItemKey(first).c_str());
        return;
    }
    if (doHideItemInFoe()) {
        Kit::log("Area has item %s hidden in a foe", Constants::getItemKey(first).c_str());
        return;
    }
    // This holds only for a room with a single item. With several, a dropped first item does not
    // stop the others from being placed.
    if (items.size() == 1 && findItemStatus(ItemStatus::dropped, first) >= 0) {
        return;
    }
    if (buildFlux == kFluxOutroBuild) {
        return;
    }

    HoldMode mode = HoldMode::none;
    if ((flags & kFlagBoss) != 0 && (flags & kFlagSwordless) == 0 && Constants::isLifeContainer(first)) {
        mode = HoldMode::platform;
    } else if ((flags & kFlagChestHidden) != 0 && styleChar != '8' && first != kItemIceArmorChest &&
               first != kItemCup) {
        // In these rooms the item stays in the block, so no chest entity is made at all.
        if ((flags & kFlagSwordless) != 0 || pos.z == 0) {
            Kit::log("Area has item %s hidden in a block at %s", Constants::getItemKey(first).c_str(),
                     hiddenPos.desc().c_str());
            return;
        }
        mode = HoldMode::hiddenChest;
    }
    const int z = pos.z;
    const bool store = Constants::isStore(z);
    // All of these must hold for an item to get a holder. If one fails the item lies free, and
    // mode then matters only for the empty platform of an owned life container. A shop needs it
    // too: with five items, its goods would be laid out without stands.
    const bool inChests = items.size() <= 4 && !Constants::isSecret(z) && (flags & kFlagGoal) == 0 &&
                          z != kShipLevel && first != kItemCup && (!Constants::isExtraLevel(z) || (flags & kFlagBoss) != 0) &&
                          !Constants::isUndergroundEntrance(z) && (flags & kFlagSwordless) == 0 &&
                          !Constants::isInterest(z) && styleChar != '8';

    // The gear is read through a reference with no null test, so the hero must exist before the
    // items are built.
    System::Ent player(Game::getMyPlayerEid(0));
    const GearComponent& gear = *player.gear;
    // A copy, so that the sword added below stays out of the area's own item list.
    std::vector<ItemType> list = items;
    const bool goalSwordless = (flags & kFlagGoal) != 0 && (flags & kFlagSwordless) != 0;
    // A hero who carries a sword into a swordless goal room finds one laid out there, even if the
    // room does not list it.
    if (goalSwordless && std::find(list.begin(), list.end(), kItemSword) == list.end() && gear.count(kItemSword) > 0) {
        list.push_back(kItemSword);
    }
    std::vector<ItemType> replacements;
    if (gear.countBombContainers() > 0) {
        replacements.push_back(kItemBomb);
    }
    if (gear.countCactusContainers() > 0) {
        replacements.push_back(kItemCactus);
    }
    if (gear.countSuperBombContainers() > 0) {
        replacements.push_back(kItemSuperBomb);
    }
    replacements.push_back(kItemLife);

    if (Constants::isSecret(z)) {
        const uint32_t dais = Entity::create();
        if (dais != 0) {
            Entity::addComponent(PositionComponent::cid, dais, new PositionComponent(V3f(size.x / 2, size.y / 2 - 24, 0)));
            Entity::addComponent(RenderComponent::cid, dais,
                                 new RenderComponent("Dais2.png", -997, gx::Color3B::WHITE, gx::Vec2(0, 0), false));
            entities.push_back(dais);
        }
    }

    int slot = 0;
    for (size_t listIndex = 0; listIndex < list.size(); ++listIndex) {
        ItemType item = list[listIndex];
        Kit::log("Area has item %s", Constants::getItemKey(item).c_str());
        if (Constants::isSwitch(item)) {
            continue;  // switches are the doors'; they take no slot
        }
        // Slots count only the items that are not switches, so they can lag behind listIndex: a
        // switch followed by an item gives that item slot 0 at index 1.
        const int here = slot++;
        bool probe = false;
        // The place is worked out for the item as listed, before any replacement, so a substitute
        // lies where the original would have been.
        V3f at = itemPoint(*this, item, here, probe);
        if (probe) {
            probeItemPoint(at);
        }

        bool replace = store && gear.count(item) > 0 && !Constants::isStockableItem(item);
        // This test and the flask test below also apply outside shops: without a cactus container
        // the hero could not use the cactus anywhere.
        if (item == kItemCactus && gear.countCactusContainers() <= 0) {
            replace = true;
        } else if (item == kItemFlaskRefill) {
            // A refill is of use with an empty flask in the gear. Before the quest is done, a full
            // flask or the quest flask is enough.
            const bool usable = gear.countEmptyFlasks() > 0 ||
                                (gear.count(kItemFlaskQuestDone) <= 0 &&
                                 (gear.countFullFlasks() > 0 || gear.count(kItemFlaskQuest) > 0));
            replace = replace || !usable;
        }
        // Clearing replace marks the substitute as a normal offer. If it stays true, no substitute
        // was left: a shop shows a bare stand and a chest is not built.
        if (replace && listIndex < replacements.size()) {
            item = replacements[listIndex];
            replace = false;
        }
        // Asked after the replacement, so it concerns the item really being placed. In a swordless
        // goal room nothing counts as owned, which lets the carried sword be laid out.
        const bool owned = gear.count(item) > 0 && !goalSwordless;
        const int holderHp = Constants::hp(1);
        const int price = store ? static_cast<int>(Constants::getItemPrice(item)) : 0;

        if (item == kItemSword) {
            // The sword lies on its own stone, never in a chest.
            if (!owned) {
                autoEntity("vovuverad", at);
            }
            continue;
        }
        // The boss room keeps its platform, now empty and in the middle of the area, when the life
        // container has already been taken.
        if (owned && mode == HoldMode::platform) {
            createItemPlatform(V3f(size.x / 2, size.y / 2, 0), false);
            continue;
        }
        if (!inChests) {
            // Shops go on offering what the hero owns, since goods that can be stocked may be
            // bought again; elsewhere an owned item is not laid out twice.
            if (owned && !store) {
                continue;
            }
            const uint32_t eid = createItem(item, at, false, V3f(), (flags & kFlagGoal) != 0 ? 2.0f : 0.0f);
            if (eid != 0) {
                Anims::itemParticles(eid, 32, 128);
            }
            continue;
        }

        // A holder: a shop's stand, a platform, a hidden or a plain chest.
        std::string profile;
        std::string frame;
        V3f box(10, 10, 10);
        int hp = holderHp;
        if (store) {
            box = V3f(16, 10, 10);
        } else if (mode == HoldMode::platform) {
            frame = "Empty.png";
        } else {
            // The chest's size and health come from its profile. A missing size leaves the 10 by
            // 10 by 10 box, and a missing health counts as 1.
            profile = "Chest";
            const Profile* chest = Profile::get(profile);
            const std::string& sizeText = chest->getAttribute("item.size").getStr();
            if (!sizeText.empty()) {
                Constants::parseBlockSize(sizeText, box);
            }
            const std::string& hpText = chest->getAttribute("item.hp").getStr();
            hp = Constants::hpCeil(hpText.empty() ? 1.0f : parseFloat(hpText));
        }
        if (replace && !store) {
            continue;
        }
        // A shop item with no substitute gets no entity to buy; only its stand is built, at the
        // end of the loop.
        if (!(store && replace)) {
            const uint32_t eid = Entity::create();
            if (eid == 0) {
                continue;
            }
            if (!profile.empty()) {
                Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(profile));
                Entity::addComponent(NameComponent::cid, eid, new NameComponent(profile));
            }
            // A chest has no picture of its own name: its kind's idle frame
            // shows it (an empty name would make a sprite that is never drawn).
            auto* render =
                new RenderComponent(profile.empty() ? frame : profile, 1, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
            Entity::addComponent(RenderComponent::cid, eid, render);
            // These defaults describe a plain unopened chest, and each branch below changes only
            // what differs. The shop comes first, so an owned item on sale is still treated as
            // goods.
            uint64_t category = CollisionComponent::kContainer;
            uint64_t mask = kShrineDefaultMask;
            uint32_t collisionFlags = kHolderFlags;
            bool shadow = true;
            bool onTile = true;
            if (store) {
                Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, price));
                category = CollisionComponent::kItem;
                mask = 0;
                collisionFlags = 0;
                onTile = false;
            } else if (owned) {
                // The chest of an owned item stays as solid scenery: it has no ItemComponent, so
                // it yields nothing, and it activates nothing.
                category = CollisionComponent::kStatic;
                collisionFlags = 0;
                onTile = false;
                Entity::addComponent(HealthComponent::cid, eid,
                                     new HealthComponent(hp, hp, 0.25, 2, HealthComponent::kInstantRecharge));
            } else if (mode == HoldMode::platform) {
                Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
                // The platform's holder has no category or mask and keeps only the complete bit,
                // so it stays inactive as a body until the room is completed.
                category = 0;
                mask = 0;
                collisionFlags = CollisionComponent::kActivateComplete;
                shadow = false;
                onTile = false;
            } else if (mode == HoldMode::hiddenChest) {
                Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
                // While hidden, the chest casts no shadow and has no mask, but it keeps the holder
                // flags and still rests on the tile's height.
                category = CollisionComponent::kInvalidPos;
                mask = 0;
                shadow = false;
                Entity::addComponent(HealthComponent::cid, eid,
                                     new HealthComponent(hp, hp, 0.25, 2, HealthComponent::kInstantRechargeOnDeath));
            } else {
                Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
                Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(hp, hp, 0.25, 2, kHolderHealthFlags));
            }
            // Opening a chest room's chests is the puzzle's prize, not the
            // room's.
            if ((collisionFlags & CollisionComponent::kActivateComplete) != 0 && Constants::isChestPattern(pattern)) {
                collisionFlags = (collisionFlags & ~uint32_t(CollisionComponent::kActivateComplete)) |
                                 CollisionComponent::kActivatePuzzleComplete;
            }
            Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, mask, box, 0, collisionFlags));
            if (shadow) {
                Entity::addComponent(ShadowComponent::cid, eid, new ShadowComponent(true, 5));
            }
            V3f placed = at;
            if (onTile) {
                // Lifts the chest to the top of the tile it stands on; the other holders keep the
                // point's own height of 0.
                placed.z = static_cast<float>(getTileMaxZ(at));
            }
            Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(placed));
            entities.push_back(eid);
            // Wrapped only once the components are attached, because the mask reduction and the
            // picture code below work through this view of the entity.
            System::Ent holder(eid);
            CollisionSystem::reduceCollisionMasks(*this, holder, player);
            render->flags |= RenderComponent::kNoZOrderOnDeath;
            if (mode != HoldMode::hiddenChest) {
                holder.setAnimation(kIdle, -1);
            } else if (groundStyle == kGroundImage1 && render->sprite != nullptr) {
                // On an image ground the hidden chest is not drawn at all; on other grounds it
                // shows in the floor's colour.
                render->sprite->setVisible(false);
            }
            if (render->sprite != nullptr) {
                render->sprite->setTag(here);
                if (!store) {
                    const gx::Color3B base = colors.empty() ? gx::Color3B::WHITE : colors[0];
                    if (mode == HoldMode::hiddenChest) {
                        // A hidden chest takes a ground colour unchanged so that it blends in; in
                        // a boss room that is the second colour, if there is one. Other chests get
                        // the first colour with its saturation set by 0.5.
                        render->sprite->setColor((flags & kFlagBoss) != 0 && colors.size() > 1 ? colors[1] : base);
                    } else {
                        render->sprite->setColor(ColorHSV::saturate(base, 0.5f));
                    }
                }
            }
            if (!store && holder.profile->full()) {
                // A hidden chest shows frame 0 of its reveal, before it has come up, and an owned
                // one a frame of its release. A plain unowned chest gets no name here and keeps
                // its idle animation.
                const int index = mode == HoldMode::hiddenChest && !owned ? 0 : -1;
                const char* anim = index == 0 ? "reveal" : (owned ? "release" : nullptr);
                gx::SpriteFrame* shown = anim != nullptr ? holder.profile->profile->getSpriteFrame(anim, index) : nullptr;
                if (shown != nullptr && render->sprite != nullptr) {
                    if (index == 0) {
                        // Drawn at floor depth, like the dais, so that whatever walks over the
                        // buried chest covers it.
                        render->zOffset = -997;
                    }
                    render->sprite->setSpriteFrame(shown);
                    // The animation is cleared after the frame is set; otherwise the idle started
                    // above would replace the fixed picture.
                    render->setAnimation("", 0);
                }
            }
        }
        // Outside the block above on purpose: the stand is built even when the item itself was
        // left out.
        if (store) {
            createShopDisplay(*this, item, here, at, price, replace, gear);
        }
    }
}
