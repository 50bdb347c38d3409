// Each boss in its own arena: the boss room of its dungeon in a real world
// (a word of "Seeds.txt"), built by the game as a player walking in finds
// it, the boss made and placed by the room's own foe rules, and the game's
// own stepped loop with every system. The boss (or a band that fights as
// one, as many as the rules make) stands alone of its kind, alive, inside
// the room; a hero who stands still in the room is beaten within a minute;
// and the log holds no unknown behaviour word, no missing frame and no
// missing mood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_directions.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/AISystem.h"
#include "world/World.h"

namespace {

constexpr char kArenaSeed[] = "meadow";

struct Arena {
    const char* boss;
    const char* style;  // the dungeon style's prefix, as World.txt names it
    size_t count = 1;   // how many the room's foe rules make: a band fights as one boss
    int floor = 0;      // a side floor of the dungeon ("9 x 1" in Foes.txt is floor 1), or its own level
};

const Arena kArenas[] = {
    {"Pulverizer", "stone"},
    {"Metatron", "psychedelic"},  // the first such dungeon: "psychedelic2" comes later
    {"IceBoss", "ice"},
    {"AcidBoss", "acid"},
    {"CearH", "fire", 12},
    {"FearBoss", "fear"},
    {"BlobBoss", "tower", 2, 1},
    {"ZchivekSpawner", "tower", 1, 2},
    {"LightningBossEasy", "tower", 1, 4},
    {"LightningBossBomber", "tower"},
    {"LightningBossStealer", "tower"},
};

class BossArenas : public gltest::ArchiveScene, public ::testing::WithParamInterface<Arena> {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(420, 240, kArenaSeed);
        tickDrive().isActiveWindow = [] { return true; };
    }
    void TearDown() override
    {
        // A fallen hero's death phase may still run: it ends with the scene.
        Flux::forceEndPhase();
        Flux::fluxType = 0;
        Flux::fluxString.clear();
        if (Flux::fadeLayer != nullptr) {  // made by the first transition, kept for the run
            Flux::fadeLayer->removeFromParentAndCleanup(true);
            Flux::fadeLayer->release();
            Flux::fadeLayer = nullptr;
        }
        Tick::unscheduleUpdate(_scene);
        Tick::clearFuncs();
        tickDrive() = TickDrive::game();
        ArchiveScene::TearDown();
    }

    // The boss room of the first dungeon of the arena's style, built with
    // the hero and its sword standing in it: the boss's eids, none with a
    // failure reported.
    std::vector<uint32_t> enterArena(const Arena& arena)
    {
        int z = 0;
        for (int level = 1; level <= 10 && z == 0; ++level) {
            z = World::getStyleKey(level).rfind(arena.style, 0) == 0 ? level : 0;
        }
        if (z == 0) {
            ADD_FAILURE() << kArenaSeed << " has no dungeon of style " << arena.style;
            return {};
        }
        if (arena.floor > 0) {
            z = Constants::getExtraLevelZ(z, arena.floor + 4);  // the side floors are extra levels 5 and up
        }
        const V3i room = World::findFlag(z, kFlagBoss);
        if (room == V3i::INVALID || !World::setPos(room)) {
            ADD_FAILURE() << "dungeon " << z << " has no boss room";
            return {};
        }
        // An earlier test of the run may have emptied the cached profile.
        Profile* profile = Profile::get(arena.boss);
        if (profile != nullptr && profile->empty()) {
            profile->loadProfile(arena.boss, ValTree());
        }
        Area::createMainHero(10, 4);
        System::Ent hero(Game::getMyPlayerEid(0));
        hero.gear->increment(kItemSword, 1);
        World::createArea();
        World::setValidPlayerPosition(hero);
        hero.health->hp = hero.health->maxHp;
        Tick::scheduleUpdate(_scene);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
        std::vector<uint32_t> eids;
        ProfileComponent::getEids(eids, arena.boss);
        if (eids.size() != arena.count) {
            ADD_FAILURE() << "the boss room of dungeon " << z << " holds " << eids.size() << " " << arena.boss;
            return {};
        }
        return eids;
    }

    // n steps on the game's loop, four to a drawn frame.
    static void step(int n)
    {
        for (int i = 0; i < n; i += 4) {
            testsupport::fakeNow += Tick::kStep * 4;
            gx::Director::getInstance()->mainLoop();
        }
    }
};

TEST_P(BossArenas, TheBossStandsInItsRoomAndBeatsAHeroStandingStill)
{
    const Arena& arena = GetParam();
    const std::vector<uint32_t> bosses = enterArena(arena);
    ASSERT_FALSE(bosses.empty());
    const V3f& size = Area::area().size;
    for (uint32_t boss : bosses) {
        ASSERT_GT(System::Ent::getProfile(boss).getInt("boss", 0), 0) << "a boss carries \"boss\"";
        ASSERT_TRUE(AISystem::isAlive(System::Ent(boss)));
        const V3f at = System::Ent::getPosition(boss).pos;
        EXPECT_TRUE(at.x > 0 && at.x < size.x && at.y > 0 && at.y < size.y) << at.x << ',' << at.y;
    }
    const uint32_t hero = Game::getMyPlayerEid(0);

    // The game's log takes the program's output while it is open: what is
    // asserted is asserted after it is closed.
    const std::string savedRoot = Kit::getGameRoot();
    testsupport::TempDir root;
    Kit::setGameRoot(root.path() + "/");
    Kit::logOpen();
    bool fell = false;
    int seconds = 0;
    for (; seconds < 60 && !fell; ++seconds) {
        step(60);
        fell = System::Ent::getHealth(hero).hp <= 0;
    }
    size_t bossesAlive = 0;
    for (uint32_t boss : bosses) {
        bossesAlive += AISystem::isAlive(System::Ent(boss)) ? 1 : 0;
    }
    const int heroHp = System::Ent::getHealth(hero).hp;
    Kit::logClose();
    const std::string log = testsupport::readFile(root.file("Log.txt"));
    Kit::setGameRoot(savedRoot);

    EXPECT_TRUE(fell) << "a hero that stood still for 60 s still stands, with " << heroHp << " hit points";
    EXPECT_EQ(bossesAlive, bosses.size());
    EXPECT_EQ(log.find("Behavior type"), std::string::npos) << log;
    EXPECT_EQ(log.find("unrecognized"), std::string::npos) << log;
    EXPECT_EQ(log.find("Invisible RenderComponent"), std::string::npos) << log;
    EXPECT_EQ(log.find("No mood function"), std::string::npos) << log;
}

// The ShyDrobth comes out only by night, and a dungeon room has none: its
// boss room holds none by day. Made there as the night would make it, it
// hides from a hero who faces it (nothing can touch it, and it comes no
// nearer) and, once the hero looks away, comes in and opens its eye.
TEST_F(BossArenas, TheShyDrobthHidesFromAWatchingHeroAndComesInWhenUnwatched)
{
    ASSERT_TRUE(enterArena({"ShyDrobth", "psychedelic2", 0}).empty());
    ASSERT_FALSE(HasFailure()) << "by day its boss room holds no ShyDrobth";
    System::Ent hero(Game::getMyPlayerEid(0));
    const V3f heroAt = hero.position->pos;
    const uint32_t eid = Area::area().createAI("ShyDrobth", heroAt + V3f(70, 10, 0), true, 0, 0, 0.5f, 0.5f, 0.0f);
    ASSERT_NE(eid, 0u);
    System::Ent drobth(eid);
    const int fullHp = hero.health->hp;
    const auto distance = [&] {
        const V3f d = drobth.position->pos - hero.position->pos;
        return std::sqrt(d.x * d.x + d.y * d.y);
    };
    // The hero turns to face it, or away from it, four times a second.
    const auto face = [&](bool towards) {
        const V3f d = drobth.position->pos - hero.position->pos;
        const CompassDir at = compassDirectionFromVector(d.x, d.y, kCompassAll);
        hero.move->lastDir = towards ? at : oppositeCompassDirection(at);
    };

    float nearest = distance();
    const float start = nearest;
    bool aimed = false;
    for (int quarter = 0; quarter < 16; ++quarter) {  // 4 s watched
        face(true);
        step(16);
        nearest = std::min(nearest, distance());
        aimed = aimed || drobth.ai->mode >= 2;
    }
    EXPECT_EQ(drobth.collision->category, 0u) << "watched, it hides: no blade or touch reaches it";
    EXPECT_FALSE(aimed) << "watched, it never opens its eye";
    EXPECT_GT(nearest, start - 20) << "watched, it keeps its distance";
    EXPECT_EQ(hero.health->hp, fullHp);

    int quarters = 0;
    for (; quarters < 40 && !aimed; ++quarters) {  // up to 10 s unwatched
        face(false);
        step(16);
        aimed = drobth.ai->mode >= 2 || hero.health->hp < fullHp;
    }
    EXPECT_TRUE(aimed) << "unwatched for 10 s it never came at the hero; " << distance() << " off";
    EXPECT_NE(drobth.collision->category & CollisionComponent::kFoe, 0u) << "unwatched, it shows itself";
}

INSTANTIATE_TEST_SUITE_P(Bosses, BossArenas, ::testing::ValuesIn(kArenas),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.boss); });

}  // namespace
