// The small puzzle pieces: the small chest, the boss switch, toggle
// switches, switch stones and the floor buttons. Each shows at the build
// what the players already did with it: a lit stone, a pressed button, a
// switch with its overlay.
#include <string>

#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_shapes.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/AreaTiles.h"
#include "play/GameScene.h"
#include "systems/CollisionSystem.h"
#include "world/Blocks.h"

namespace {

// Switch n of a level is the dungeon key family's entry n + 8.
constexpr int kStoneKeyOffset = 8;
// The pieces a used chest-room button stops doing.
constexpr uint64_t kUsedButtonActivations = CollisionComponent::kActivateChangeHP | CollisionComponent::kActivateZeroHP |
                                        CollisionComponent::kActivateCollision | CollisionComponent::kActivatePuzzle;
constexpr uint8_t kStoneGlowOpacity = 245;
constexpr float kStoneGolden = 1.618f;

// A floor button sits half its tile's height up, and in a chest room
// shows whether the room was already won.
void finishButton(Area& area, uint32_t eid, int x, int y)
{
    raiseZ(eid, static_cast<float>(Blocks::getZ(area.pos, x, y)) * 0.5f);
    if (eid == 0 || System::Ent::getHealth(eid).empty() || !Constants::isChestPattern(area.pattern)) {
        return;
    }
    System::Ent button(eid);
    checkUsedChestButton(area, button);
}

// Tiles of the kind before (x, y) in row order: rows from 0, x rising in a row.
int countBefore(const Area& area, TileType kind, int x, int y)
{
    int n = 0;
    for (int row = 0; row <= y; ++row) {
        const int end = row < y ? area.width : x;
        for (int col = 0; col < end; ++col) {
            if (Blocks::get(area.pos, col, row) == kind) {
                ++n;
            }
        }
    }
    return n;
}

}  // namespace

void checkUsedChestButton(Area& area, System::Ent& button)
{
    if (Entity::getComponent(HealthComponent::cid, button.eid) != nullptr) {
        Entity::getWritable<HealthComponent>(button.eid).flags &= ~static_cast<uint64_t>(HealthComponent::kStoreHP);
    }
    if (firstHeroGear().count(area.getItem()) < 1) {
        return;
    }
    // Already won: the button lies pressed and does nothing more.
    Anims::death(button.eid, false);
    if (Entity::getComponent(CollisionComponent::cid, button.eid) != nullptr) {
        CollisionComponent& collision = Entity::getWritable<CollisionComponent>(button.eid);
        if ((collision.flags & CollisionComponent::kNoRemove) == 0) {
            collision.category = 0;
        }
        collision.mask = 0;
        collision.flags &= ~kUsedButtonActivations;
    }
    if (Entity::getComponent(LightComponent::cid, button.eid) != nullptr) {
        Entity::removeComponent(LightComponent::cid, button.eid);
    }
}

void Area::createSmallChestTile(int x, int y)
{
    const uint32_t eid = autoEntity("smallChest", x, y);
    if (eid == 0 || Entity::getComponent(ItemComponent::cid, eid) == nullptr) {
        return;
    }
    ItemComponent& item = Entity::getWritable<ItemComponent>(eid);
    // Under a dungeon's entrance a chest is a bomb chest once bombs can be carried.
    if (item.full() && Constants::isUndergroundEntrance(pos.z) && firstHeroGear().countBombContainers() > 0) {
        item.type = kItemBomb;
    }
}

void Area::createBossSwitchTile(int x, int y)
{
    const uint32_t eid = autoEntity("bossSwitch", x, y);
    if (eid == 0) {
        return;
    }
    const ItemType item = getItem();
    Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(item, 0));
    if (firstHeroGear().count(item) > 0) {
        Anims::switchOverlay(eid, 1.0f, true, false);
    }
}

void Area::createToggleSwitchTile(int x, int y)
{
    const uint32_t eid = autoEntity("toggleSwitch", x, y);
    if (eid == 0 || System::Ent::getRender(eid).empty()) {
        return;
    }
    System::Ent(eid).setAnimation(Blocks::getData(pos, x, y) != 0 ? "idle1" : "idle", -1);
}

void createSwitchStoneTile(Area& area, int x, int y)
{
    const uint32_t eid = area.autoEntity("switchStone", x, y);
    if (eid == 0) {
        return;
    }
    // The n-th stone of the area (in row order, from 1) stands for switch n.
    const int index = countBefore(area, kTileSwitchStone, x, y);
    const ItemType item = Constants::getItemTypeForDungeonKey(area.pos.z, index + 1 + kStoneKeyOffset);
    if (firstHeroGear().count(item) <= 0) {
        return;
    }
    Sprite* stone = spriteOf(eid);
    if (stone == nullptr) {
        return;
    }
    // A held switch: its stone lights up, after those before it, and stays lit.
    Sprite* glow = Kit::sprite(nullptr, "SwitchStone0Glow0.png", true,
                               gx::Vec2(0.5f * stone->getContentSize().width, 0), gx::Vec2(0.5f, 0), stone,
                               stone->getGlobalZOrder() + 1, mix(stone->getColor(), gx::Color3B::WHITE, 0.707));
    glow->setOpacity(0);
    Anims::schedule(
        glow,
        [glow]() {
            glow->runAction(gx::RepeatForever::create(gx::Sequence::create(
                gx::EaseSineIn::create(gx::FadeTo::create(kStoneGolden, kStoneGlowOpacity)),
                gx::EaseSineOut::create(gx::FadeTo::create(kStoneGolden - 0.2f, kStoneGlowOpacity)), nullptr)));
        },
        static_cast<float>(index) * kStoneGolden * 0.75f);
}

void createButtonUpwardTile(Area& area, int x, int y)
{
    finishButton(area, area.autoEntity("buttonUpward", x, y), x, y);
}

void createButtonDownwardTile(Area& area, int x, int y)
{
    const bool spirit = Blocks::get(area.pos, x, y) == kTileSpiritButtonDownward;
    const uint32_t eid = area.autoEntity(spirit ? "spiritButtonDownward" : "buttonDownward", x, y);
    if (eid != 0) {
        System::Ent button(eid);
        CollisionSystem::reduceCollisionMasks(area, button, *GameScene::hero(0));
    }
    finishButton(area, eid, x, y);
}
