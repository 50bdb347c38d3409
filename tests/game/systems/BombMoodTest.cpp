// Bombs: the fuse, an early blast on landing, the blast's timeline of
// damage boxes, removal and burn mark, the element it carries, and the end
// of the companion after a super bomb.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/systems/MoodFixture.h"

namespace {

// A damage box that appeared: the step after the blast and its box.
struct Box {
    int step;
    V3f pos;
    V3f size;
};

class BombMood : public MoodFixture {
protected:
    // A bomb in the middle of the area, of that category.
    uint32_t bomb(uint64_t category, const V3f& pos = V3f(168.0f, 160.0f, 0.0f))
    {
        const uint32_t eid = creature(kMoodExplode, pos);
        attach(eid, new CollisionComponent(category, 0, V3f(10.0f, 10.0f, 10.0f), 0, 0));
        return eid;
    }
    // Steps until the bomb blows (its mood ends); the steps taken.
    int untilBlast(uint32_t eid, int limit = 400)
    {
        int taken = 0;
        while (ai(eid).mood == kMoodExplode && taken < limit) {
            steps(1);
            ++taken;
        }
        return taken;
    }
    // Runs n steps after the blast, noting every damage box that appears
    // (each new entity with an attack), the step the bomb leaves the area
    // and the step of the burn mark.
    std::vector<Box> watch(uint32_t bombEid, int n, int& removedAt, int& burnAt)
    {
        std::vector<Box> boxes;
        std::set<std::pair<uint32_t, uint64_t>> seen;
        removedAt = burnAt = -1;
        effects();
        for (int s = 1; s <= n; ++s) {
            steps(1);
            for (const uint32_t eid : Entity::getAll(AttackComponent::cid)) {
                if (seen.insert({eid, Entity::getStamp(eid)}).second) {
                    const CollisionComponent& c = System::Ent::getCollision(eid);
                    boxes.push_back({s, position(eid).pos, c.size});
                }
            }
            const std::vector<uint32_t>& owned = Area::area().entities;
            if (removedAt < 0 && std::find(owned.begin(), owned.end(), bombEid) == owned.end()) {
                removedAt = s;
            }
            const std::vector<std::string> kinds = effects();
            if (burnAt < 0 && std::find(kinds.begin(), kinds.end(), "burnMark") != kinds.end()) {
                burnAt = s;
            }
        }
        return boxes;
    }
    // Whether the step falls on the time in seconds (the clock's nearest
    // step).
    static bool at(int step, double seconds) { return std::fabs(step * Tick::kStep - seconds) <= 0.5 * Tick::kStep + 1e-4; }
};

TEST_F(BombMood, APlainBombBlowsAfterItsFuseInAFixedTimeline)
{
    const uint32_t eid = bomb(CollisionComponent::kBomb);
    const int fuse = untilBlast(eid);
    EXPECT_NEAR(fuse * Tick::kStep, 3.0, 2.5 * Tick::kStep) << "a fuse of three seconds";
    EXPECT_EQ(ai(eid).timer, AIComponent::kTimerRanOut) << "the bomb never runs again";
    EXPECT_TRUE(StorySystem::getStatus("bombExploding"));
    ASSERT_FALSE(Lens::getEffects().empty());
    EXPECT_FLOAT_EQ(static_cast<Lens::Shake*>(Lens::getEffects().back())->strength, 2.5f);

    int removedAt = 0;
    int burnAt = 0;
    const std::vector<Box> boxes = watch(eid, 40, removedAt, burnAt);
    // The centre blast, three tiles each way, then five rings of four boxes.
    std::map<int, std::vector<Box>> byStep;
    for (const Box& b : boxes) {
        byStep[b.step].push_back(b);
    }
    ASSERT_EQ(byStep.size(), 6u);
    auto it = byStep.begin();
    EXPECT_TRUE(at(it->first, 0.1)) << it->first;
    ASSERT_EQ(it->second.size(), 1u);
    EXPECT_EQ(it->second[0].size.x, 48.0f);
    EXPECT_EQ(it->second[0].size.y, 48.0f);
    const double rings[] = {0.14, 0.18, 0.22, 0.26, 0.30};
    for (int i = 0; i < 5; ++i) {
        ++it;
        EXPECT_TRUE(at(it->first, rings[i])) << "ring " << i << " at step " << it->first;
        ASSERT_EQ(it->second.size(), 4u);
        // West and east columns grow by two tiles a ring; north and south
        // rows by one.
        std::vector<float> heights;
        for (const Box& b : it->second) {
            heights.push_back(b.size.y);
        }
        EXPECT_EQ(std::count(heights.begin(), heights.end(), (2.0f * i + 4) * 16), 2) << "ring " << i;
        EXPECT_EQ(std::count(heights.begin(), heights.end(), 16.0f), 2) << "ring " << i;
    }
    EXPECT_TRUE(at(removedAt, 0.34)) << removedAt;
    EXPECT_TRUE(at(burnAt, 0.6)) << burnAt;
    EXPECT_FALSE(Entity::exists(eid));
}

TEST_F(BombMood, ASuperBombRingsAcrossTheWholeArea)
{
    const uint32_t eid = bomb(CollisionComponent::kBomb | CollisionComponent::kSuperBomb);
    untilBlast(eid);
    EXPECT_TRUE(StorySystem::getStatus("superBombExploding"));
    int removedAt = 0;
    int burnAt = 0;
    const std::vector<Box> boxes = watch(eid, 180, removedAt, burnAt);
    std::map<int, int> perStep;
    for (const Box& b : boxes) {
        ++perStep[b.step];
    }
    // The centre at 1.6 s, then one ring per 0.055 s for the 21 tiles of
    // the area's width.
    ASSERT_EQ(perStep.size(), 22u);
    auto it = perStep.begin();
    EXPECT_TRUE(at(it->first, 1.6));
    EXPECT_EQ(it->second, 1);
    for (int i = 0; i < 21; ++i) {
        ++it;
        EXPECT_TRUE(at(it->first, 1.6 + (i + 1) * 0.055)) << "ring " << i << " at step " << it->first;
        EXPECT_EQ(it->second, 4);
    }
    EXPECT_TRUE(at(removedAt, 1.6 + 22 * 0.055)) << removedAt;
    EXPECT_TRUE(at(burnAt, 0.6)) << "the mark comes long before the rings end";
}

TEST_F(BombMood, TheCentreBlastHurtsAFoeBeside)
{
    const uint32_t eid = bomb(CollisionComponent::kBomb);
    const uint32_t foe = fighter(40, kFoe, CollisionComponent::kBomb, V3f(180.0f, 160.0f, 0.0f));
    health(foe).invincibleDuration = 1.0;
    untilBlast(eid);
    EXPECT_EQ(hp(foe), 40) << "the fuse hurts nobody";
    // The box comes at 0.1 s and strikes in the attack step after.
    seconds(0.1 + 2 * Tick::kStep);
    EXPECT_EQ(hp(foe), 36) << "one heart of explosive damage";
}

TEST_F(BombMood, TheBlastCarriesTheElementOfWhoseBombItIs)
{
    struct Case {
        const char* what;
        uint64_t category;
        char style;
        uint64_t added;  // the live category bits the blast adds
        bool story;
    };
    const uint64_t bombBit = CollisionComponent::kBomb;
    const Case cases[] = {
        {"the hero's bomb takes the crafted ice", bombBit, '0', CollisionComponent::kIce, true},
        {"a super bomb stays plain", bombBit | CollisionComponent::kSuperBomb, '0', 0, true},
        {"a foe's bomb stays plain", bombBit | kFoe, '0', 0, false},
        {"a foe's bomb in the fear region frightens", bombBit | kFoe, '9', CollisionComponent::kFear, false},
        {"a foe's shot bomb there too", bombBit | CollisionComponent::kShotFoe, '9', CollisionComponent::kFear,
         false},
    };
    playerGear().counts[25] = 1;  // an ice bomb crafted
    for (const Case& c : cases) {
        StorySystem::clear();
        Area::area().styleChar = c.style;
        const uint32_t eid = bomb(c.category);
        untilBlast(eid);
        EXPECT_EQ(collision(eid).category, c.category | c.added) << c.what;
        EXPECT_EQ(StorySystem::getStatus("bombExploding") || StorySystem::getStatus("superBombExploding"), c.story)
            << c.what;
        seconds(3.0);
    }
}

TEST_F(BombMood, AThrownBombBlowsWhereItLands)
{
    // Falling onto the ground with its fuse burning.
    const uint32_t thrown = bomb(CollisionComponent::kBomb);
    attach(thrown, new MoveComponent(0, gx::Vec2(50.0f, 50.0f), 0.1, 0.1)).speed.z = 100.0f;
    move(thrown).active = true;
    EXPECT_EQ(untilBlast(thrown), 3) << "set, landed, blown";
    EXPECT_EQ(move(thrown).accel, 0.0f);

    // Without a move component it waits out its fuse.
    const uint32_t dropped = bomb(CollisionComponent::kBomb);
    EXPECT_GT(untilBlast(dropped), 170);
}

TEST_F(BombMood, TheExplosionEffectBlowsAtOnceWithAHeavyShakeAndNoStory)
{
    ValTree tree;
    tree.parseData("profile  SuperExplosion\n\tattributes\n\t\tai\n\t\t\texplosiveDamage  2\n");
    const uint32_t eid = bomb(CollisionComponent::kBomb);
    attach(eid, new ProfileComponent(tree.getFirstChild()));
    const uint32_t foe = fighter(40, kFoe, CollisionComponent::kBomb, V3f(180.0f, 160.0f, 0.0f));
    health(foe).invincibleDuration = 1.0;
    EXPECT_EQ(untilBlast(eid), 2);
    EXPECT_FALSE(StorySystem::getStatus("bombExploding"));
    ASSERT_FALSE(Lens::getEffects().empty());
    EXPECT_FLOAT_EQ(static_cast<Lens::Shake*>(Lens::getEffects().back())->strength, 10.0f);
    const std::vector<std::string> kinds = effects();
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "explosionGram"), kinds.end());
    seconds(0.1 + 2 * Tick::kStep);
    EXPECT_EQ(hp(foe), 32) << "two hearts, as its profile says";
}

TEST_F(BombMood, ASuperBombEndsTheCompanionOnlyWhereNoFoeLives)
{
    struct Case {
        const char* what;
        bool foe;
        PatternType pattern;
        int voz;
        bool ends;
    };
    const Case cases[] = {
        {"no foe left", false, 0, 2, true},
        {"a foe still lives", true, 0, 2, false},
        {"before the last boss, whoever lives", true, 42, 2, true},
        {"only one companion held", false, 0, 1, false},
    };
    for (const Case& c : cases) {
        Flux::fluxType = kFluxNone;
        Flux::fluxPhase = 0;
        Game::clearPaused();
        Area::area().pattern = c.pattern;
        playerGear().counts[84] = c.voz;
        uint32_t foe = 0;
        if (c.foe) {
            foe = fighter(40, kFoe, 0, V3f(40.0f, 300.0f, 0.0f));
            attach(foe, new AIComponent(kMoodTree));
        }
        const uint32_t eid = bomb(CollisionComponent::kBomb | CollisionComponent::kSuperBomb);
        untilBlast(eid);
        seconds(2.4 - 2 * Tick::kStep);
        EXPECT_FALSE(Flux::is(27)) << c.what << ": not before 2.4 s";
        seconds(4 * Tick::kStep);
        EXPECT_EQ(Flux::is(27), c.ends) << c.what;
        if (foe != 0) {
            System::Ent::destroyNow(foe);
        }
        seconds(1.0);
    }
}

}  // namespace
