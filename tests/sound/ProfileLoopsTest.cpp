// Profile sounds against our sound layer: events never become loops, loops
// start silent and are recorded, an entity's loop follows it, and the
// records after pausing, resuming and fading one profile or all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/Entity.h"
#include "base/Kit.h"
#include "SoundFixture.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "fmod/FmodStandIn.h"
#include "systems/MusicSystem.h"

namespace {

using soundtest::callsStartingWith;
using soundtest::inGame;
using soundtest::linesWith;
namespace StandIn = FMOD::StandIn;

const char kHummer[] =
    "sounds\n"
    "\tloop  Wind.wav\n"
    "\tstep\n\t\ta  Step.wav\n\t\tb  Thud.wav\n\t\tc  Stereo.wav\n"
    "\tcave  event:/Ambience/Cave\n"
    "\tpoint  Thud.wav\n"
    "banks\n\tForest.bank\n\tBosses.bank\n";

Profile* profileOf(const std::string& name, const char* text)
{
    ValTree tree;
    tree.parseData(text);
    return Profile::get(name, tree);
}

// The engine on, profiles panned against the music's listener at the origin.
void start()
{
    Kit::startSoundEngine();
    Profile::setHooks(Profile::Hooks{static_cast<float (*)(unsigned)>(&MusicSystem::getPanning),
                                     static_cast<float (*)(const gx::Vec2&)>(&MusicSystem::getPanning), nullptr});
    MusicSystem::setListenerPos(gx::Vec2(0, 0));
    StandIn::clearCalls();
    StandIn::recordCalls(true);
}

// The volume of the playing channel of the sound, or -1 when none plays it.
float volumeOf(const std::string& sound)
{
    for (const StandIn::ChannelState& channel : StandIn::channels()) {
        if (channel.sound == sound) {
            return channel.volume;
        }
    }
    return -1.0f;
}

uint32_t creatureAt(float x, float y, Profile* profile)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(gx::Vec2(x, y)));
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(profile->getTitle()));
    return eid;
}

TEST(ProfileLoops, LoopsStartSilentAndAreRecordedEventsNeverAre)
{
    inGame([] {
        start();
        Profile* hummer = profileOf("Hummer", kHummer);

        // A free loop waits silent for a fade in.
        const int free = hummer->playSound("loop", true, 0, false);
        ASSERT_NE(free, -1);
        EXPECT_EQ(volumeOf("Wind.ogg"), 0.0f);
        ASSERT_EQ(hummer->getLoops().size(), 1u);
        EXPECT_EQ(hummer->getLoops()[0].loopKey, "loop");
        EXPECT_EQ(hummer->getLoops()[0].soundId, free);
        EXPECT_EQ(hummer->getLoops()[0].loopEid, 0u);
        hummer->fadeLoops(kFadeIn, 1.0);
        Kit::soundUpdate(1.0, gx::Vec2(0, 0));
        EXPECT_EQ(volumeOf("Wind.ogg"), 1.0f);

        // An event starts, even asked to loop, and is never a record.
        EXPECT_EQ(hummer->playSound("cave", true, 0, false), -1);
        EXPECT_EQ(callsStartingWith("EventInstance::start event:/Ambience/Cave").size(), 1u);
        EXPECT_EQ(hummer->getLoops().size(), 1u);

        // Missing keys, a blank profile and a one-shot: no record.
        EXPECT_EQ(hummer->playSound("nothing", true, 0, false), -1);
        EXPECT_EQ(Profile::get("")->playSound("loop", true, 0, false), -1);
        EXPECT_NE(hummer->playSound("step", false, 0, false), -1);
        EXPECT_EQ(hummer->getLoops().size(), 1u);

        // A one-shot at a point is panned for it: far right is the limit.
        Kit::setSoundDuplicateDuration(0);
        const int right = hummer->playSound("point", gx::Vec2(400, 0));
        ASSERT_NE(right, -1);
        const std::vector<std::string> pans = callsStartingWith("Channel::setPan Thud.ogg ");
        ASSERT_FALSE(pans.empty());
        EXPECT_NEAR(std::stof(pans.back().substr(pans.back().rfind(' ') + 1)), 0.618f, 1e-4);

        hummer->loadBanks();
        EXPECT_EQ(callsStartingWith("Studio::System::loadBankFile").size(), 2u);
        hummer->unloadBanks();
        EXPECT_EQ(callsStartingWith("Bank::unload"),
                  (std::vector<std::string>{"Bank::unload Assets/Sounds/Forest.bank",
                                            "Bank::unload Assets/Sounds/Bosses.bank"}));
    });
}

TEST(ProfileLoops, ACreaturesLoopFollowsItAndFadesWhenItIsDestroyed)
{
    inGame([] {
        start();
        Profile* hummer = profileOf("Hummer", kHummer);
        const uint32_t eid = creatureAt(33, 0, hummer);
        auto* position = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
        ASSERT_NE(hummer->playSound("loop", true, eid, false), -1);
        EXPECT_EQ(volumeOf("Wind.ogg"), 0.0f) << "silent until the first update";

        // Heard from 330 units: louder near the hero, quieter as it walks off.
        std::vector<float> heard;
        for (float x : {33.0f, 165.0f, 297.0f, 400.0f}) {
            position->pos.x = x;
            Kit::soundUpdate(0.016, gx::Vec2(0, 0));
            heard.push_back(volumeOf("Wind.ogg"));
        }
        EXPECT_NEAR(heard[0], 0.9f, 1e-5);
        EXPECT_NEAR(heard[1], 0.5f, 1e-5);
        EXPECT_NEAR(heard[2], 0.1f, 1e-5);
        EXPECT_EQ(heard[3], 0.0f);

        // A fade out of the free loops leaves the entity's loop alone...
        hummer->fadeLoops(kFadeOut, 0.5);
        EXPECT_EQ(hummer->getLoops().size(), 1u);
        // ...until the entity goes: its loop fades out and is forgotten.
        Entity::destroyNow(eid);
        EXPECT_TRUE(hummer->getLoops().empty());
        Kit::soundUpdate(1.0, gx::Vec2(0, 0));
        EXPECT_EQ(callsStartingWith("Channel::stop Wind.ogg").size(), 1u);
    });
}

TEST(ProfileLoops, RecordsAfterPauseResumeAndFade)
{
    const std::string log = inGame([] {
        start();
        Profile* hummer = profileOf("Hummer", kHummer);
        Profile* other = profileOf("Other", "sounds\n\tloop  Thud.wav\n");
        const uint32_t eid = creatureAt(50, 0, hummer);
        const int free = hummer->playSound("loop", true, 0, false);
        const int follows = hummer->playSound("loop", true, eid, false);
        const int theirs = other->playSound("loop", true, 0, false);
        ASSERT_NE(free, -1);
        ASSERT_NE(follows, -1);
        ASSERT_NE(theirs, -1);

        // Paused except the listed profile: records stay, ids go.
        Profile::pauseAllLoops({"Other"});
        ASSERT_EQ(hummer->getLoops().size(), 2u);
        for (const Profile::Loop& loop : hummer->getLoops()) {
            EXPECT_EQ(loop.soundId, -1) << loop.loopEid;
        }
        EXPECT_EQ(other->getLoops()[0].soundId, theirs) << "the listed profile plays on";
        Kit::soundUpdate(1.0, gx::Vec2(0, 0));
        EXPECT_EQ(callsStartingWith("Channel::stop Wind.ogg").size(), 2u);

        // A loop started between pause and resume keeps its record.
        const int between = hummer->playSound("loop", true, 0, false);
        Profile::resumeAllLoops({"Other"});
        const std::vector<Profile::Loop>& loops = hummer->getLoops();
        ASSERT_EQ(loops.size(), 3u);
        EXPECT_NE(loops[0].soundId, -1);
        EXPECT_NE(loops[0].soundId, free) << "a new sound";
        EXPECT_EQ(loops[0].loopEid, 0u);
        EXPECT_NE(loops[1].soundId, -1);
        EXPECT_NE(loops[1].soundId, follows);
        EXPECT_EQ(loops[1].loopEid, eid);
        EXPECT_EQ(loops[2].soundId, between);
        EXPECT_EQ(loops[2].loopEid, 0u);

        // Fading in keeps every record; fading out drops only the free ones.
        hummer->fadeLoops(kFadeIn, 1.0);
        EXPECT_EQ(hummer->getLoops().size(), 3u);
        Profile::fadeAllLoops(kFadeOut, 1.618);
        ASSERT_EQ(hummer->getLoops().size(), 1u);
        EXPECT_EQ(hummer->getLoops()[0].loopEid, eid);
        EXPECT_TRUE(other->getLoops().empty());

        // Allowed to fade, the entity's loop goes with the next fade out.
        Profile::allowAllLoopsToFade({});
        EXPECT_EQ(hummer->getLoops()[0].loopEid, 0u);
        hummer->fadeLoops(kFadeOut, 0.5);
        EXPECT_TRUE(hummer->getLoops().empty());

        // Nothing to resume: nothing logged.
        hummer->resumeLoops();
    });
    EXPECT_EQ(linesWith(log, "Hummer resumed loops:").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "  loop, eid 0, id").size(), 2u) << log;
    EXPECT_EQ(linesWith(log, "Other resumed loops:").size(), 0u) << log;
}

// The menu cursor's two clicks take turns, the second take first, so that
// quick moves do not drone.
TEST(ProfileLoops, TheMenuCursorsTwoClicksTakeTurns)
{
    inGame([] {
        start();
        profileOf(kCommon, "sounds\n\tcursor  Step.wav\n\tcursor2  Thud.wav\n");
        for (int i = 0; i < 3; ++i) {
            soundtest::advanceWallClock(1.0);
            Anims::playCursorSound();
        }
        EXPECT_EQ(callsStartingWith("System::playSound"),
                  std::vector<std::string>({"System::playSound Thud.ogg Once Group paused",
                                            "System::playSound Step.ogg Once Group paused",
                                            "System::playSound Thud.ogg Once Group paused"}));
    });
}

}  // namespace
