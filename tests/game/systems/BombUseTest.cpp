// Bombs on their button, pressed through whole frames of the game's clock:
// one a second at most, as many a press as the slot allows, the last one
// emptying its slot, each set down after the
// update where the hero stood, and the refusal where weapons are not
// allowed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "support/SteppedClock.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

namespace {

constexpr uint32_t kBombKeyA = 164;  // the a button of player 0
constexpr ItemType kBombBag = 118;
constexpr ItemType kIceBomb = 26;

class BombUse : public testsupport::SteppedClock {
protected:
    static void SetUpTestSuite()
    {
        gametest::defineProfile("Bomb", "attributes\n\tcollision\n\t\tcategory  bomb\n\t\tsize  4,4,4\n");
        gametest::defineProfile("SuperBomb", "attributes\n\tcollision\n\t\tcategory  superBomb\n\t\tsize  4,4,4\n");
    }
    static void TearDownTestSuite() { gametest::restoreProfiles(); }

    void SetUp() override
    {
        SteppedClock::SetUp();
        tickDrive() = inputDrive();
        Tick::clearFuncs();
        gametest::clearEntities();
        gametest::setBlockSize(V3f(16, 16, 16));
        _area = &gametest::addArea(V3i(1, 1, 3));
        World::getPos() = _area->pos;
        Input::doneSettingBindings();
        inputstate::reset();
        inputstate::restoreItemTables();
        startLoop();
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        inputstate::reset();
        gametest::clearEntities();
    }

    // Hero 0 at (100.4, 99.6) holding the counts, item on the a button,
    // which allows uses a press.
    uint32_t addHero(const std::map<ItemType, int>& counts, ItemType item, int uses = 1)
    {
        return gametest::addItemUser(counts, item, V3f(100.4f, 99.6f, 0), uses - 1);
    }

    static void press(bool down) { InputSystem::setButtonDown(kBombKeyA, down, kInputKeyboard); }

    // The bombs and super bombs lying in the area.
    std::vector<uint32_t> bombs(const char* title = "Bomb") const
    {
        std::vector<uint32_t> out;
        for (uint32_t eid : _area->entities) {
            if (Entity::getComponent(ProfileComponent::cid, eid) != nullptr &&
                System::Ent::getProfile(eid).profile->getTitle() == title) {
                out.push_back(eid);
            }
        }
        return out;
    }

    static const GearComponent& gear(uint32_t eid) { return Entity::get<GearComponent>(eid); }

    Area* _area = nullptr;
};

TEST_F(BombUse, AHeldButtonDropsOneBombASecondAndOnlyAsManyAsThePressAllows)
{
    struct Row {
        const char* what;
        int uses;      // a press
        bool tapping;  // pressed anew every other frame instead of held
        size_t dropped;
    };
    // 2.5 s of frames: drops at 0, 1 and 2 s when nothing else holds them back.
    const std::vector<Row> rows = {
        {"held, one use a press: one bomb", 1, false, 1},
        {"held, two uses a press: two, a second apart", 2, false, 2},
        {"tapped: one a second", 1, true, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gametest::clearEntities();
        _area = &gametest::addArea(V3i(1, 1, 3));
        World::getPos() = _area->pos;
        const uint32_t hero = addHero({{kItemBomb, 4}, {kBombBag, 1}}, kItemBomb, row.uses);
        const int steps = static_cast<int>(2.5 / Tick::kStep);
        for (int i = 0; i < steps; ++i) {
            press(!row.tapping || i % 2 == 0);
            frames(1);
        }
        press(false);
        frames(2);
        EXPECT_EQ(bombs().size(), row.dropped);
        EXPECT_EQ(gear(hero).count(kItemBomb), 4 - static_cast<int>(row.dropped));
    }
}

TEST_F(BombUse, TheBombIsSetDownAfterTheUpdateWhereTheHeroStood)
{
    const uint32_t hero = addHero({{kItemBomb, 3}, {kBombBag, 1}}, kIceBomb);
    press(true);
    InputSystem::preTick(Tick::kStep);
    InputSystem::tick(Tick::kStep);
    EXPECT_TRUE(bombs().empty()) << "not during the step";
    EXPECT_EQ(gear(hero).count(kItemBomb), 2) << "a crafted bomb's row takes a plain bomb";
    EXPECT_NEAR(Entity::get<InputComponent>(hero).cooldowns[0], 1.0, 1e-9);
    Entity::getWritable<PositionComponent>(hero).pos = V3f(40, 40, 0);  // it walked on
    frames(1);
    ASSERT_EQ(bombs().size(), 1u);
    EXPECT_EQ(System::Ent::getPosition(bombs()[0]).pos, V3f(100, 103, 0)) << "where it was pressed, rounded";
}

TEST_F(BombUse, TheLastBombEmptiesItsSlotAndALaterPressDoesNothing)
{
    struct Row {
        const char* what;
        int held;
        ItemType slotAfter;
    };
    const std::vector<Row> rows = {
        {"one bomb left after the drop: the slot keeps it", 2, kItemBomb},
        {"the last bomb: the slot empties", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gametest::clearEntities();
        _area = &gametest::addArea(V3i(1, 1, 3));
        World::getPos() = _area->pos;
        const uint32_t hero = addHero({{kItemBomb, row.held}, {kBombBag, 1}}, kItemBomb);
        press(true);
        frames(2);
        press(false);
        frames(1);
        EXPECT_EQ(bombs().size(), 1u);
        EXPECT_EQ(gear(hero).count(kItemBomb), row.held - 1);
        EXPECT_EQ(gear(hero).equipped[0], row.slotAfter);
    }
    // No bomb left, yet a bomb on the slot: a press takes nothing and sets
    // no cooldown.
    const uint32_t hero = GameScene::_heroEids.back();
    frames(static_cast<int>(1.2 / Tick::kStep));
    Entity::getWritable<GearComponent>(hero).equipped[0] = kItemBomb;
    press(true);
    frames(2);
    press(false);
    EXPECT_EQ(bombs().size(), 1u);
    EXPECT_EQ(Entity::get<InputComponent>(hero).cooldowns[0], 0.0);
}

TEST_F(BombUse, ASuperBombAndTheRefusalWhereWeaponsAreNotAllowed)
{
    const uint32_t hero = addHero({{kItemSuperBomb, 2}, {131, 1}}, kItemSuperBomb);
    press(true);
    frames(2);
    press(false);
    frames(1);
    EXPECT_EQ(bombs("SuperBomb").size(), 1u);
    EXPECT_TRUE(bombs().empty());
    EXPECT_EQ(gear(hero).count(kItemSuperBomb), 1);

    // On the ship's bridge nothing is taken and the slot waits 1.111 s.
    _area->pattern = kPatternShipBridge;
    frames(static_cast<int>(1.2 / Tick::kStep));
    press(true);
    frames(1);
    press(false);
    EXPECT_EQ(gear(hero).count(kItemSuperBomb), 1);
    EXPECT_NEAR(Entity::get<InputComponent>(hero).cooldowns[0], 1.111, 0.02);
    frames(1);
    EXPECT_EQ(bombs("SuperBomb").size(), 1u);
}

}  // namespace
