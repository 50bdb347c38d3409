// The cactus and the top hat on their buttons, through whole frames of the
// game's clock. Cacti eaten close together weaken each other (shorter
// spells and cooldowns, longer below ground, no guard from the weakest);
// the heal comes a step after the press; in the last boss's area a cactus
// stirs the waiting mind two seconds later. The hat is aimed while its button
// is down, thrown from beside the hero by its facing on release, feeds the
// sword's cooldown, and cannot be aimed again while it flies.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "support/SteppedClock.h"
#include "systems/AISystem.h"
#include "systems/AttackSystem.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"
#include "systems/MoveSystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

constexpr uint32_t kKeyA = 164;  // the a button of player 0
constexpr ItemType kCactusBag = 134;

class CactusHatUse : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        tickDrive() = inputDrive();
        Tick::clearFuncs();
        gametest::clearEntities();
        gametest::setBlockSize(V3f(16, 16, 16));
        Input::doneSettingBindings();
        inputstate::reset();
        inputstate::restoreItemTables();
        useArea(3);
        startLoop();
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        inputstate::reset();
        gametest::clearEntities();
        worldstate::entityData.clear();
        Lens::clearAll();
    }

    void useArea(int z)
    {
        _area = &gametest::addArea(V3i(1, 1, z));
        World::getPos() = _area->pos;
    }

    // Hero 0 at (100, 100, 4) with item on the a button, facing north.
    static uint32_t addHero(const std::map<ItemType, int>& counts, ItemType item)
    {
        const uint32_t eid = gametest::addItemUser(counts, item, V3f(100, 100, 4));
        Entity::getWritable<PositionComponent>(eid).lastPos = V3f(100, 100, 4);
        Entity::getWritable<MoveComponent>(eid).lastDir = kCompassN;
        return eid;
    }

    static void press(bool down) { InputSystem::setButtonDown(kKeyA, down, kInputKeyboard); }

    // The button down for one whole step of the clock.
    static void pressOneStep()
    {
        press(true);
        frames(1);
    }

    static InputComponent& pad(uint32_t eid) { return Entity::getWritable<InputComponent>(eid); }
    static HealthComponent& health(uint32_t eid) { return Entity::getWritable<HealthComponent>(eid); }
    static const GearComponent& gear(uint32_t eid) { return Entity::get<GearComponent>(eid); }

    Area* _area = nullptr;
};

TEST_F(CactusHatUse, CactiEatenCloseTogetherWeakenEachOther)
{
    struct Row {
        const char* what;
        int z;
        double cooldown[4];
        double guard[4];  // the invincibility the spell gives; 0 for none
    };
    const std::vector<Row> rows = {
        {"a dungeon level", 3, {7.07, 3.535, 3, 3}, {7.07, 3.535, 1.7675, 0}},
        {"an underground entrance: half as long again", -10, {10.605, 5.3025, 3, 3}, {10.605, 5.3025, 2.65125, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gametest::clearEntities();
        inputstate::reset();
        useArea(row.z);
        const uint32_t hero = addHero({{kItemCactus, 4}, {kCactusBag, 1}}, kItemCactus);
        health(hero).hp = 1;
        const int hps[4] = {5, 9, 12, 12};  // a heart each, up to the maximum
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const int before = health(hero).hp;
            pressOneStep();
            EXPECT_NEAR(pad(hero).cooldowns[0], row.cooldown[i], Tick::kStep + 1e-9);
            EXPECT_EQ(gear(hero).count(kItemCactus), 3 - i);
            EXPECT_EQ(health(hero).hp, before) << "no heal within the press's step";
            frames(1);
            EXPECT_EQ(health(hero).hp, hps[i]) << "healed on the next step";
            // The spell a second after eating; the weakest leaves the guard
            // as it was.
            const double guard = health(hero).invincibleDuration;
            frames(static_cast<int>(1.0 / Tick::kStep) + 1);
            EXPECT_NEAR(health(hero).invincibleDuration, row.guard[i] > 0 ? row.guard[i] : guard, 1e-9);
            if (row.guard[i] > 0) {
                EXPECT_EQ(health(hero).invincibleBlinks, static_cast<int>(row.guard[i] / 0.2));
            }
            // Eaten again at once: the test skips the button's wait.
            pad(hero).cooldowns[0] = 0;
            press(false);
            frames(1);
        }
        EXPECT_EQ(gear(hero).equipped[0], 0) << "the last cactus empties its slot";
    }
}

TEST_F(CactusHatUse, TheSpellsGuardEndsAfterItsDurationAndTheTimerRecovers)
{
    const uint32_t hero = addHero({{kItemCactus, 2}, {kCactusBag, 1}}, kItemCactus);
    health(hero).invincibleDuration = 0.5;
    health(hero).invincibleBlinks = 3;
    pressOneStep();
    press(false);
    frames(static_cast<int>(1.0 / Tick::kStep) + 2);
    EXPECT_NEAR(health(hero).invincibleDuration, 7.07, 1e-9);
    frames(static_cast<int>(7.07 / Tick::kStep) + 2);
    EXPECT_NEAR(health(hero).invincibleDuration, 0.5, 1e-9) << "the hero's own guard comes back";
    EXPECT_EQ(health(hero).invincibleBlinks, 3);

    // Each cactus adds 23.77 s to the shared timer: a cactus is at full
    // strength once the timer has run out, one step weaker for each span
    // (or part of one) still to run, never weaker than an eighth.
    const std::pair<double, double> spans[] = {
        {0.0, 7.07},      {0.01, 3.535},    {23.77, 3.535}, {23.78, 1.7675},
        {47.54, 1.7675},  {47.55, 0.88375}, {500.0, 0.88375},
    };
    for (const auto& [timer, spell] : spans) {
        EXPECT_NEAR(itemuse::cactusSpellDuration(timer, 3), spell, 1e-9) << timer;
        EXPECT_NEAR(itemuse::cactusSpellDuration(timer, -17), spell * 1.5, 1e-9) << timer;
    }
    EXPECT_NEAR(itemuse::cactusSpellDuration(0.0, -18), 7.07, 1e-9) << "below the entrance levels";
}

// In the last boss's area the great mind, while it waits, answers an
// eaten cactus two seconds later; elsewhere, or in any other state, it is
// left alone.
TEST_F(CactusHatUse, ACactusInTheLastBossAreaStirsTheWaitingMind)
{
    struct Row {
        const char* what;
        PatternType pattern;
        int mode;
        int after;
    };
    const Row rows[] = {
        {"first waiting state", kPatternBossB, 70, 79},
        {"last waiting state", kPatternBossB, 78, 79},
        {"not yet waiting", kPatternBossB, 69, 69},
        {"already answered", kPatternBossB, 79, 79},
        {"another area", kPatternTowerBrain, 72, 72},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gametest::clearEntities();
        Tick::clearFuncs();
        inputstate::reset();
        useArea(3);
        _area->pattern = row.pattern;
        const uint32_t mind = Entity::create();
        Entity::addComponent(NameComponent::cid, mind, new NameComponent("Metatron", 0, 0));
        Entity::addComponent(AIComponent::cid, mind, new AIComponent(kMoodTree));
        Entity::getWritable<AIComponent>(mind).mode = row.mode;
        addHero({{kItemCactus, 1}, {kCactusBag, 1}}, kItemCactus);

        pressOneStep();
        press(false);
        frames(static_cast<int>(2.0 / Tick::kStep) - 3);
        EXPECT_EQ(Entity::get<AIComponent>(mind).mode, row.mode) << "not before two seconds";
        frames(4);
        EXPECT_EQ(Entity::get<AIComponent>(mind).mode, row.after);
    }
}

TEST_F(CactusHatUse, HatAndPalmBoltStartBesideTheHeroByItsFacing)
{
    struct Case {
        CompassDir dir;
        V3f hat;
        V3f bolt;
    };
    const Case cases[] = {
        {kCompassS, {0, -7, 0}, {0, -5, 0}},  {kCompassSW, {-10, 0, 0}, {-6, 0, 0}},
        {kCompassW, {-10, 0, 0}, {-6, 0, 0}}, {kCompassNW, {-10, 0, 0}, {-6, 0, 0}},
        {kCompassN, {0, 10, 0}, {0, 2, 0}},   {kCompassNE, {10, 0, 0}, {6, 0, 0}},
        {kCompassE, {10, 0, 0}, {6, 0, 0}},   {kCompassSE, {10, 0, 0}, {6, 0, 0}},
        {kCompassNone, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemuse::tophatOffset(c.dir), c.hat) << c.dir;
        EXPECT_EQ(itemuse::palmOffset(c.dir), c.bolt) << c.dir;
    }
}

TEST_F(CactusHatUse, TheHatIsAimedWhileHeldAndThrownOnRelease)
{
    gametest::defineProfile("Tophat", "attributes\n\tattack\n\t\tcategory  tophat\n\t\tmask  foe\n\t\tdamage  1\n"
                                      "\tcollision\n\t\tcategory  tophat\n\t\tmask  none\n\t\tsize  6,6,6\n");
    const uint32_t hero = addHero({{kItemTophat, 1}, {kItemSword, 1}, {kItemGlove, 1}}, kItemTophat);
    Entity::getWritable<GearComponent>(hero).equipped[1] = kItemSword;

    press(true);
    frames(3);
    EXPECT_TRUE(gear(hero).ready[0]) << "aimed";
    EXPECT_EQ(AttackSystem::find(CollisionComponent::kTophat), 0u) << "not thrown while held";

    press(false);
    InputSystem::preTick(Tick::kStep);
    InputSystem::tick(Tick::kStep);
    const uint32_t hat = AttackSystem::find(CollisionComponent::kTophat);
    ASSERT_NE(hat, 0u);
    EXPECT_EQ(System::Ent::getPosition(hat).pos, V3f(100, 110, 4)) << "10 above, at the hero's height";
    EXPECT_FALSE(gear(hero).ready[0]);
    // No throw animation: the shortest cooldown, half of it on the sword
    // with a glove.
    EXPECT_NEAR(pad(hero).cooldowns[0], 0.1, 1e-9);
    EXPECT_NEAR(pad(hero).cooldowns[1], 0.05, 1e-9);

    // While it flies a press aims nothing and a release throws nothing.
    frames(static_cast<int>(0.2 / Tick::kStep));
    Entity::getWritable<RenderComponent>(hero).flags |= RenderComponent::kAnimOverridable;
    press(true);
    frames(2);
    EXPECT_FALSE(gear(hero).ready[0]);
    press(false);
    frames(2);
    EXPECT_EQ(AttackSystem::find(CollisionComponent::kTophat), hat);
    gametest::restoreProfiles();
}

// A shot with a behaviour (the ghost sword's kind) sets off on its own:
// its timer is the lifetime it was given and it heads the way it was sent.
TEST_F(CactusHatUse, AShotWithABehaviourSetsOffForItsLifetime)
{
    gametest::defineProfile("Dart", "attributes\n\tmove\n\t\tmask  static\n\t\tspeed  100,100,0\n"
                                    "\t\tflags  noAutoStop,noGravity\n\tinput\n\t\tflags  eight\n"
                                    "\tai\n\t\tflags  noSleep\nbehavior\n\tselect\n\t\tif  timer  end\n"
                                    "\t\t\tremove\n");
    const uint32_t hero = addHero({}, 0);
    const uint32_t dart = AttackSystem::startShot(hero, 0, "Dart", V3f(60, 70, 0), kCompassN, 0.75f,
                                                  gx::Color3B::WHITE);
    ASSERT_NE(dart, 0u);
    const System::Ent shot(dart);
    EXPECT_EQ(shot.ai->timer, 0.75);
    EXPECT_EQ(shot.ai->dir, kCompassN);
    EXPECT_EQ(shot.move->lastDir, kCompassN);
    EXPECT_EQ(shot.position->pos, V3f(60, 70, 0));
    gametest::restoreProfiles();
}

// A thrown weapon is its thrower's: it sets off the way it was thrown,
// comes home to the thrower, and its hit box is the thrower's; a name that
// is no profile makes nothing, and neither does a dead thrower.
TEST_F(CactusHatUse, AThrownWeaponIsMadeAsItsThrowersOwn)
{
    gametest::defineProfile("Boomer", "attributes\n\tattack\n\t\tcategory  tophat\n\t\tmask  foe\n"
                                      "\t\tdamage  1\n\t\tsizeH  8,8,8\n\t\tsizeV  8,8,8\n"
                                      "\tcollision\n\t\tcategory  tophat\n\t\tmask  static\n\t\tsize  6,6,6\n"
                                      "\tmove\n\t\tmask  static\n\t\tspeed  100,100,0\n\t\tflags  noGravity\n"
                                      "\tinput\n\t\tflags  eight\n\tai\n\t\tboomerang  1\n\t\tflags  noSleep\n");
    const uint32_t hero = addHero({}, 0);
    const uint32_t hat = AttackSystem::startShot(hero, 0, "Boomer", V3f(110, 100, 4), kCompassE, 0,
                                                 gx::Color3B::WHITE);
    ASSERT_NE(hat, 0u);
    const System::Ent shot(hat);
    EXPECT_EQ(shot.ai->mood, kMoodBoomerang) << "a thrown weapon's flight, not a behaviour";
    EXPECT_EQ(shot.ai->target, hero) << "it flies home to its thrower";
    EXPECT_EQ(shot.ai->dir, kCompassE);
    EXPECT_EQ(shot.position->pos, V3f(110, 100, 4));
    ASSERT_NE(shot.attack->boxEid, 0u);
    EXPECT_EQ(System::Ent::getName(shot.attack->boxEid).parent, hero) << "its hits are the thrower's";

    // The creatures' and the moves' steps carry it.
    tickDrive().aiTick = &AISystem::tick;
    tickDrive().moveTick = &MoveSystem::tick;
    const V3f before = shot.position->pos;
    frames(6);
    EXPECT_GT(System::Ent::getPosition(hat).pos.x, before.x) << "it sets off the way it was thrown";

    EXPECT_EQ(AttackSystem::startShot(hero, 0, "NoSuchShot", V3f(110, 100, 4), kCompassE, 0, gx::Color3B::WHITE),
              0u);
    health(hero).hp = 0;
    const size_t count = Entity::getAll(AIComponent::cid).size();
    EXPECT_EQ(AttackSystem::startShot(hero, 0, "Boomer", V3f(110, 100, 4), kCompassE, 0, gx::Color3B::WHITE), 0u);
    EXPECT_EQ(Entity::getAll(AIComponent::cid).size(), count);
    gametest::restoreProfiles();
}

}  // namespace
