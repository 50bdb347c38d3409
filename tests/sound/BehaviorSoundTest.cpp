// The behaviour nodes "sound" and "music" against our sound layer: which
// sound a creature plays, looping or not, and what the music nodes do to
// the music, read from the layer's call log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/Entity.h"
#include "base/Kit.h"
#include "look/Profile.h"
#include "SoundFixture.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "fmod/FmodStandIn.h"
#include "scene/GXNode.h"
#include "systems/AISystem_testing.h"
#include "systems/MusicSystem.h"
#include "support/Owned.h"

namespace {

using soundtest::callsStartingWith;
using soundtest::inGame;
namespace StandIn = FMOD::StandIn;

// "growl" has a second entry for the skin "-red" and "hum" has none, so one profile serves both
// the skinned choice and the fall back to the plain name.
const char kProfile[] =
    "profile  Singer\n"
    "\tsounds\n"
    "\t\tgrowl  Step.wav\n"
    "\t\tgrowl-red  Thud.wav\n"
    "\t\thum  Wind.wav\n";

// A creature of the profile above, its sprite shown (so it has a skin).
uint32_t singer(gx::Node* stage)
{
    ValTree profile;
    profile.parseData(kProfile);
    const uint32_t eid = Entity::create();
    Entity::addComponent(AIComponent::cid, eid, new AIComponent(kMoodAlert));
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(profile.getFirstChild()));
    // The stage takes the sprite as a child while the render component keeps a bare pointer to it,
    // so the stage has to live as long as the creature is used.
    auto* sprite = new Sprite();
    stage->addChild(sprite);
    auto* render = new RenderComponent();
    render->sprite = sprite;
    Entity::addComponent(RenderComponent::cid, eid, render);
    return eid;
}

// Parses one behaviour line and runs it for a single frame of 1/60 second. Two results are kept
// apart: stateAction must return true, meaning it knew the node, while the node's own answer is
// handed back. "sound  attack" is therefore handled and still answers false.
bool run(uint32_t eid, const std::string& line)
{
    ValTree tree;
    tree.parseData(line + "\n");
    AIBehave::Node node;
    node.parse(tree.getFirstChild());
    System::Ent ent(eid);
    bool answer = false;
    EXPECT_TRUE(AIBehave::stateAction(1.0 / 60, ent, node, 0, "root", answer)) << line;
    return answer;
}

TEST(BehaviorSound, PlaysTheSkinnedSoundWhenTheProfileHasIt)
{
    inGame([] {
        Kit::startSoundEngine();
        auto stage = testsupport::retained(gx::Node::create());
        const uint32_t eid = singer(stage);
        StandIn::clearCalls();
        StandIn::recordCalls(true);
        EXPECT_TRUE(run(eid, "sound  growl"));
        // The skin is added to the sound's name, so the same node now finds "growl-red" and plays
        // Thud instead of Step.
        Entity::getWritable<RenderComponent>(eid).skin = "-red";
        soundtest::advanceWallClock(1);
        EXPECT_TRUE(run(eid, "sound  growl"));
        EXPECT_TRUE(run(eid, "sound  hum loop")) << "no skinned hum: the plain one";
        EXPECT_FALSE(run(eid, "sound  attack")) << "a behaviour word is no name";
        EXPECT_FALSE(run(eid, "sound"));
        const std::vector<std::string> played = callsStartingWith("System::playSound");
        // Five nodes ran and three sounds played, so the two that answered false started nothing.
        // It is an ASSERT because the lines below index the list.
        ASSERT_EQ(played.size(), 3u);
        EXPECT_NE(played[0].find("Step.ogg"), std::string::npos) << played[0];
        EXPECT_NE(played[1].find("Thud.ogg"), std::string::npos) << played[1];
        EXPECT_NE(played[2].find("Wind.ogg"), std::string::npos) << played[2];
        // A loop count of -1 is FMOD's way to repeat without end.
        const std::vector<std::string> loops = callsStartingWith("Channel::setLoopCount Wind.ogg -1");
        EXPECT_EQ(loops.size(), 1u) << "the hum loops";
        Entity::dealloc();
    });
}

TEST(BehaviorSound, MusicNodesStartPauseAndFadeTheMusic)
{
    inGame([] {
        Kit::startSoundEngine();
        // The music system's state is static, so music left by an earlier test is cleared first.
        MusicSystem::clear();
        auto stage = testsupport::retained(gx::Node::create());
        const uint32_t eid = singer(stage);
        StandIn::clearCalls();
        StandIn::recordCalls(true);

        EXPECT_TRUE(run(eid, "music  event:/Music/Boss"));
        EXPECT_EQ(callsStartingWith("EventInstance::start event:/Music/Boss").size(), 1u);
        // The short name is enough here, although the music was started by its whole event path.
        EXPECT_TRUE(MusicSystem::isMusicFile("Boss"));
        EXPECT_TRUE(run(eid, "music  pause"));
        EXPECT_TRUE(MusicSystem::isPaused());
        EXPECT_EQ(callsStartingWith("EventInstance::setPaused event:/Music/Boss 1").size(), 1u);
        EXPECT_TRUE(run(eid, "music  resume"));
        EXPECT_FALSE(MusicSystem::isPaused());

        // During a silence nothing changes.
        MusicSystem::setSilenceTimer(2);
        // The node still answers true during the silence, so the answer alone does not tell that a
        // fade began; isPlaying does.
        EXPECT_TRUE(run(eid, "music  fade 1"));
        EXPECT_TRUE(MusicSystem::isPlaying());
        MusicSystem::setSilenceTimer(0);

        EXPECT_TRUE(run(eid, "music  fade 1"));
        // Music that is fading out no longer counts as playing, although its event has not been
        // stopped yet.
        EXPECT_FALSE(MusicSystem::isPlaying());
        EXPECT_TRUE(callsStartingWith("EventInstance::stop event:/Music/Boss").empty()) << "it fades first";
        // One whole second uses up the fade of 1, and only then is the event stopped, once.
        MusicSystem::animate(1.0, 0);
        EXPECT_EQ(callsStartingWith("EventInstance::stop event:/Music/Boss").size(), 1u);

        // A music of the creature's own, looping.
        EXPECT_TRUE(run(eid, "music  Song.ogg loop"));
        const std::vector<std::string> songs = callsStartingWith("System::createSound");
        // back() on an empty list is undefined, so the test has to end here if no sound was made.
        ASSERT_FALSE(songs.empty());
        EXPECT_NE(songs.back().find("Song.ogg"), std::string::npos) << songs.back();
        // The node also writes the song's name into the creature's own profile.
        EXPECT_EQ(Entity::getWritable<ProfileComponent>(eid).profile->getMusicName(), "Song.ogg");
        Entity::dealloc();
    });
}

}  // namespace
