// The play scene's ambient loops against our sound layer: which sources
// play, at what volume, and what pausing, stopping, renaming and a new area
// do to them, read from the playing channels and the layer's call log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entity/Entity.h"
#include "flow/Flux_testing.h"
#include "play/GameScene.h"
#include "base/Kit.h"
#include "SoundFixture.h"
#include "world/World.h"
#include "components/PositionComponent.h"
#include "fmod/FmodStandIn.h"
#include "game/AreaTestSupport.h"
#include "systems/RenderSystem.h"

namespace {

using soundtest::callsStartingWith;
using soundtest::inGame;
namespace StandIn = FMOD::StandIn;

// The playing channels' volumes by sound name.
std::map<std::string, float> volumes()
{
    // The map holds one volume per name, so of two channels with the same sound the later one
    // wins. Indexing the returned map with a name that has no channel gives 0, which lets a check
    // for a positive volume fail plainly.
    std::map<std::string, float> out;
    for (const StandIn::ChannelState& channel : StandIn::channels()) {
        out[channel.sound] = channel.volume;
    }
    return out;
}

// Hero 0 standing at (x, y).
PositionComponent* placeHero(float x, float y)
{
    // The caller gets the very component handed to the entity, so writes through the pointer move
    // the hero that GameScene knows.
    const uint32_t eid = Entity::create();
    auto* position = new PositionComponent(gx::Vec2(x, y));
    Entity::addComponent(PositionComponent::cid, eid, position);
    System::Ent hero(eid);
    GameScene::addHero(hero);
    return position;
}

// Moving the hero changes nothing audible by itself: the volumes follow at the next animateLoops
// or resumeLoops.
void moveHero(PositionComponent* position, float x, float y)
{
    position->pos.x = x;
    position->pos.y = y;
}

TEST(GameSceneLoops, VolumeFollowsTheDistanceWithinRange)
{
    inGame([] {
        Kit::startSoundEngine();
        PositionComponent* hero = placeHero(0, 0);
        // A source at 466.2 gets 1 - 466.2 / 466.2 = 0 and starts no loop. Vertical distance
        // weighs 1.75 times as much, so 200 above counts as 350 and leaves a volume of about 0.25.
        GameScene::loopPositions = {{"Step.wav", gx::Vec2(466.2f, 0)},   // just out of range
                                    {"Thud.wav", gx::Vec2(0, 200)},      // straight above: counts as 350
                                    {"Stereo.wav", gx::Vec2(0, 0)}};     // no position: never heard
        GameScene::animateLoops(0);
        EXPECT_EQ(GameScene::loopIds.size(), 1u);
        ASSERT_EQ(GameScene::loopIds.count("Thud.wav"), 1u);
        // Sources and ids are keyed by the .wav name, while the playing channel goes by the .ogg
        // name.
        EXPECT_NEAR(volumes()["Thud.ogg"], 1 - 350 / 466.2f, 1e-5);

        // At the source: the transition's alpha, or full during a slide.
        moveHero(hero, 50, 60);
        // With hero and source on one spot the distance takes nothing away, so the volume shows
        // the alpha alone. The spot is not the origin, because a source there counts as having no
        // position.
        GameScene::loopPositions["Wind.wav"] = gx::Vec2(50, 60);
        RenderSystem::setFluxAlpha(0.5f);
        GameScene::animateLoops(0);
        EXPECT_FLOAT_EQ(volumes()["Wind.ogg"], 0.5f);
        // The alpha is still 0.5 here, so a volume of 1 shows that the slide overrides it.
        Flux::fluxType = 1;
        GameScene::animateLoops(0);
        EXPECT_FLOAT_EQ(volumes()["Wind.ogg"], 1.0f);
        Flux::fluxType = 0;
        RenderSystem::setFluxAlpha(1);
        GameScene::clearScene();
    });
}

TEST(GameSceneLoops, PausedLoopsRestartWithNewIdsOnlyInRange)
{
    inGame([] {
        Kit::startSoundEngine();
        PositionComponent* hero = placeHero(100, 100);
        GameScene::loopPositions = {{"Wind.wav", gx::Vec2(100, 100)}, {"Thud.wav", gx::Vec2(200, 100)}};
        GameScene::animateLoops(0);
        // This is a copy, because pausing overwrites the ids in place with -1.
        const std::map<std::string, int> before = GameScene::loopIds;
        ASSERT_EQ(before.size(), 2u);

        GameScene::pauseLoops();
        // Pausing keeps the names and marks them with -1, which is how resumeLoops can tell what
        // to bring back.
        EXPECT_EQ(GameScene::loopIds, (std::map<std::string, int>{{"Thud.wav", -1}, {"Wind.wav", -1}}));
        EXPECT_EQ(GameScene::loopPositions.size(), 2u) << "the sources stay";
        // Pausing fades instead of cutting, so the layer needs an update just past one second
        // before the channels are gone.
        Kit::soundUpdate(1.1, gx::Vec2::ZERO);
        EXPECT_EQ(volumes().count("Wind.ogg") + volumes().count("Thud.ogg"), 0u) << "faded out within a second";

        // The range of 466.2 lies between the two distances, so one loop comes back and the other
        // does not.
        moveHero(hero, -300, 100);  // Thud now 500 away, Wind 400
        GameScene::resumeLoops();
        EXPECT_EQ(GameScene::loopIds["Thud.wav"], -1) << "out of range: still paused";
        EXPECT_NE(GameScene::loopIds["Wind.wav"], -1);
        EXPECT_NE(GameScene::loopIds["Wind.wav"], before.at("Wind.wav")) << "a new sound";

        // Stopping forgets the played sources and keeps the silent ones.
        GameScene::loopIds.erase("Thud.wav");
        // Thud has just lost its id, so it stands for a source that never played; Wind still has
        // one. With a fade time of 0 the channel is gone without another soundUpdate.
        GameScene::stopLoops(0);
        EXPECT_TRUE(GameScene::loopIds.empty());
        EXPECT_EQ(GameScene::loopPositions.size(), 1u);
        EXPECT_EQ(GameScene::loopPositions.count("Thud.wav"), 1u);
        EXPECT_EQ(volumes().count("Wind.ogg"), 0u) << "stopped at once";
        GameScene::clearScene();
    });
}

TEST(GameSceneLoops, RenamingKeepsTheLastSourceAndStopsEveryMatchingLoop)
{
    inGame([] {
        Kit::startSoundEngine();
        placeHero(0, 10);
        // All three sources are within range of the hero at (0, 10), so all three get a loop, and
        // two of their names contain ".wav".
        GameScene::loopPositions = {
            {"Wind.wav", gx::Vec2(30, 10)}, {"Thud.wav", gx::Vec2(20, 10)}, {"Song.ogg", gx::Vec2(40, 10)}};
        GameScene::animateLoops(0);
        ASSERT_EQ(GameScene::loopIds.size(), 3u);
        StandIn::clearCalls();
        StandIn::recordCalls(true);
        // Both matching sources collapse into the one new name. The map is walked in name order,
        // Thud at (20, 10) before Wind at (30, 10), so Wind's place is the one that remains.
        GameScene::changeLoops(".wav", "Step.wav");
        EXPECT_EQ(GameScene::loopPositions,
                  (std::map<std::string, gx::Vec2>{{"Song.ogg", gx::Vec2(40, 10)}, {"Step.wav", gx::Vec2(30, 10)}}))
            << "the later name (Wind) gives the place";
        EXPECT_EQ(GameScene::loopIds.size(), 1u);
        EXPECT_EQ(callsStartingWith("Channel::stop").size(), 2u);
        // The offset is added to the source's place: (30, 10) + (5, -5) = (35, 5).
        GameScene::moveLoops(gx::Vec2(5, -5));
        EXPECT_EQ(GameScene::loopPositions["Step.wav"], gx::Vec2(35, 5));
        GameScene::clearScene();
    });
}

TEST(GameSceneLoops, ANewAreaHearsItsNeighboursAndDropsFarLoops)
{
    inGame([] {
        Kit::startSoundEngine();
        placeHero(0, 0);
        Area& here = gametest::addArea(V3i(1, 1, 0));
        here.setLoopPosition("Wind.wav", gx::Vec2(10, 10));
        gametest::addArea(V3i(2, 1, 0)).setLoopPosition("Thud.wav", gx::Vec2(5, 6));   // east
        gametest::addArea(V3i(1, 2, 0)).setLoopPosition("Wind.wav", gx::Vec2(3, 4));   // north wins over here
        gametest::addArea(V3i(3, 3, 0)).setLoopPosition("Song.ogg", gx::Vec2(1, 1));   // not a neighbour
        // Step has a playing loop but no source in these areas, which makes it the far loop. It
        // needs a real id, since the fade-out checked below acts on the channel.
        GameScene::loopIds = {{"Step.wav", Kit::playSound("Step.wav", true, 1, 0, false)}};
        StandIn::clearCalls();
        StandIn::recordCalls(true);

        // A neighbour's places are shifted by the area's size into this area's coordinates: east
        // adds the width to x, north adds the height to y. A name has one place, so north's Wind
        // at (3, 4 + h) replaces this area's (10, 10).
        GameScene::addNearbyLoops(here);
        const float w = here.size.x;
        const float h = here.size.y;
        EXPECT_EQ(GameScene::loopPositions,
                  (std::map<std::string, gx::Vec2>{{"Thud.wav", gx::Vec2(5 + w, 6)}, {"Wind.wav", gx::Vec2(3, 4 + h)}}));
        EXPECT_TRUE(GameScene::loopIds.empty()) << "the far loop is forgotten";
        EXPECT_TRUE(callsStartingWith("Channel::stop Step.ogg").empty()) << "it fades out first";
        Kit::soundUpdate(0.6, gx::Vec2::ZERO);
        // A volume change before the stop shows that the loop was faded and not cut.
        EXPECT_FALSE(callsStartingWith("Channel::setVolume Step.ogg").empty());
        EXPECT_EQ(callsStartingWith("Channel::stop Step.ogg").size(), 1u) << "within half a second";
        GameScene::clearScene();
        // The areas were added to the shared world, so they are removed again here.
        World::clearWorld();
    });
}

}  // namespace
