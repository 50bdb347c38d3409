// The notes an area gives its music: taken from its level's key climbing,
// falling or as the level chooses, and thinned as the tower's boss weakens.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/HealthComponent.h"
#include "components/ProfileComponent.h"
#include "look/Profile.h"
#include "game/AreaTestSupport.h"
#include "systems/MusicSystem.h"
#include "systems/MusicSystem_testing.h"
#include "world/AreaPatterns.h"

namespace {

std::vector<float> queuedNotes()
{
    std::vector<float> notes;
    for (const char* name : {"Note1", "Note2", "Note3", "Note4", "DrumNote"}) {
        notes.push_back(musicsystem::parameters.count(name) != 0 ? musicsystem::parameters[name] : -1.0f);
    }
    return notes;
}

TEST(AreaMusic, NotesClimbFallOrClimbInBossRoomsAndThinOutAsTheTowerBossWeakens)
{
    // The overworld's key, e: the level's stored bytes read 0 without tiles.
    std::vector<NoteType> k;
    Constants::getMusicKey(4, k);
    ASSERT_EQ(k.size(), 7u);
    const float drum = static_cast<float>(Constants::getDrumNote(4));
    auto f = [&](size_t i) { return static_cast<float>(k[i]); };

    struct Case {
        const char* direction;
        uint64_t flags;
        char style;
        int bossHp;  // of 100; 0 for no boss
        std::vector<float> notes;
    };
    const std::vector<Case> cases = {
        {"up", 0, '0', 0, {f(0), f(1), f(2), f(3), drum}},
        {"down", 0, '0', 0, {f(0), f(6), f(5), f(4), drum}},
        {"", 0, '0', 0, {f(0), f(1), f(2), f(3), drum}},  // byte 0 takes the lowest left
        {"down", kFlagGoal, '0', 0, {f(0), f(1), f(2), f(3), drum}},
        {"down", kFlagBeforeBoss, '0', 0, {f(0), f(1), f(2), f(3), drum}},
        {"down", kFlagBoss, 'T', 40, {f(1), f(2), f(3), f(4), drum}},  // one note gone below half
        {"down", kFlagBoss, 'T', 20, {f(2), f(3), f(4), f(5), drum}},  // two below a quarter
        {"down", kFlagBoss, '0', 20, {f(0), f(1), f(2), f(3), drum}},  // not the tower
    };
    ValTree kind;
    kind.parseData("profile  Boss\n\tattributes\n\t\thealth\n\t\t\texplosionsSize  3\n");
    for (const Case& c : cases) {
        gametest::clearEntities();
        MusicSystem::clear();
        if (c.bossHp > 0) {
            const uint32_t boss = Entity::create();
            Entity::addComponent(ProfileComponent::cid, boss, new ProfileComponent(kind.getFirstChild()));
            Entity::addComponent(AIComponent::cid, boss, new AIComponent(kMoodAlert));
            Entity::addComponent(HealthComponent::cid, boss, new HealthComponent(c.bossHp, 100, 0, 0, 0));
        }
        ValTree style;
        style.parseData(std::string("style\n\tattributes\n\t\tmusic\n\t\t\tdirection  ") + c.direction + "\n");
        Area area(style.getFirstChild());
        area.setup(21, 20, 1, c.style, 0, 0, {}, V3i::ZERO, V3i::INVALID, c.flags, 1.0f, 1.0f);
        area.setMusicParams();
        EXPECT_EQ(queuedNotes(), c.notes) << c.direction << " " << c.flags << " " << c.style << " " << c.bossHp;
    }
    gametest::clearEntities();

    Area().setMusicIndexParam(2.5f);
    EXPECT_EQ(musicsystem::parameters["Index"], 2.5f);
    MusicSystem::clear();
}

// The fight music's share: defeated named foes over all of them, and the
// intensity that falls as the area is won.
TEST(AreaMusic, CompletionCountsDeadEntriesAgainstLivingCountsAndIntensityFollows)
{
    Area area;
    EXPECT_EQ(area.getCompletionFactor(), 1.0f) << "nothing to defeat";
    EXPECT_EQ(area.getIntensity(), 0.0f);
    area.names = {{"Bat", 2}, {"Bat,dead", 1}};
    EXPECT_FLOAT_EQ(area.getCompletionFactor(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(area.getIntensity(), static_cast<float>(std::sin(2.0 / 3.0 * M_PI / 2)));
    area.names = {{"Bat,dead", 1}};
    EXPECT_EQ(area.getCompletionFactor(), 1.0f);
    EXPECT_EQ(area.getIntensity(), 0.0f);
}

// A foe whose profile says "noLock" holds nothing shut and counts for
// nothing; the answer follows the profile when it is loaded again.
TEST(AreaMusic, ANoLockFoeDoesNotCountAndItsProfileIsFollowed)
{
    ValTree warded;
    warded.parseData("attributes\n\thealth\n\t\tflags  noLock\n");
    Profile* ward = Profile::get("Ward", warded);
    ASSERT_FALSE(ward->empty());
    Area area;
    area.names = {{"Ward", 2}, {"Bat", 1}, {"Bat,dead", 1}};
    EXPECT_FLOAT_EQ(area.getCompletionFactor(), 0.5f) << "the ward is left out";
    EXPECT_FLOAT_EQ(area.getCompletionFactor(), 0.5f) << "asked again";

    ValTree plain;
    plain.parseData("attributes\n\thealth\n\t\thp  3\n");
    ASSERT_TRUE(ward->loadProfile("Ward", plain));
    EXPECT_FLOAT_EQ(area.getCompletionFactor(), 0.25f) << "the reloaded ward counts";
    ward->clear();
}

// How muffled the music plays: the guitar's secret always, the sword's
// cave not once the hero holds the sword, otherwise by the style letter.
TEST(AreaMusic, MuffleFollowsTheSecretTheSwordAndTheStyleLetter)
{
    struct Case {
        PatternType pattern;
        char style;
        bool sword;
        float muffle;
    };
    const Case cases[] = {
        {kPatternOverworldSecret1, '0', true, 1}, {kPatternSword, 'C', true, 0},  {kPatternSword, 'C', false, 1},
        {kPatternSword, '0', false, 0},          {0, 'C', true, 1},             {0, '0', false, 0},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        std::map<ItemType, int> gear;
        if (c.sword) {
            gear[kItemSword] = 1;
        }
        gametest::addHero(gear);
        Area area;
        area.setup(21, 20, 1, c.style, 0, c.pattern, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
        EXPECT_EQ(area.getMuffle(), c.muffle) << "pattern " << c.pattern << " style " << c.style << " sword " << c.sword;
    }
    gametest::clearEntities();
}

}  // namespace
