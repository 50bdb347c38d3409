// The adaptive music through our sound layer: pending music waits for the
// clock's quarter-bar step, old music fades over what passed of its period,
// world pieces resume where they stopped, parameters reach the event once a
// frame, zones bring tempo, reverb and banks, and boss music follows the boss.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit.h"
#include "SoundFixture.h"
#include "support/AllocationCounter.h"
#include "front/TitleLayer.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "fmod/FmodStandIn.h"
#include "systems/MusicSystem.h"
#include "systems/MusicSystem_testing.h"
#include "systems/StorySystem_testing.h"

namespace {

using soundtest::callsStartingWith;
using soundtest::inGame;
using soundtest::linesWith;
namespace StandIn = FMOD::StandIn;

// The engine with the music banks, a clean music state and the call log on.
void startMusic()
{
    // The banks are loaded before the log is cleared, so tests that count bank calls see just
    // their own. Calling this again within a test starts a fresh log, which the table of fades
    // further down relies on.
    Kit::startSoundEngine();
    Kit::loadBank("Bosses.bank");
    Kit::loadBank("Music.bank");
    MusicSystem::clear();
    StandIn::clearCalls();
    StandIn::recordCalls(true);
}

// The area the player stands in.
Area& here(char style)
{
    // The area is stored under the hash of the same coordinates that world.pos gets, so that
    // looking up the current area finds this one.
    Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
    area.setup(21, 20, 1, style, 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
    worldstate::world.pos = V3i::ZERO;
    return area;
}

// The last volume the sound layer gave the event, or -1.
double lastVolume(const std::string& path)
{
    // The space after the path keeps "event:/World" from matching "event:/WorldC". The volume is
    // the text after the last space of the newest matching call.
    const std::vector<std::string> set = callsStartingWith("EventInstance::setVolume " + path + " ");
    return set.empty() ? -1.0 : std::stod(set.back().substr(set.back().rfind(' ') + 1));
}

// setMusicFile just leaves a request, and animate starts it when the clock passes a step. At 120
// bpm a beat lasts 0.5 s, and a quarter of a 4-beat bar is one beat. The first 0.3 s is therefore
// too short, and 0.6 s in total is enough.
TEST(MusicSystem, PendingMusicStartsOnTheClocksQuarterBarSteps)
{
    inGame([] {
        startMusic();
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::animate(0.3, 0);
        EXPECT_FALSE(MusicSystem::isPlaying()) << "a step lasts 0.5 s at 120 bpm and 4 beats per bar";
        MusicSystem::animate(0.3, 0);
        EXPECT_TRUE(MusicSystem::isMusicFile("event:/Boss"));
        EXPECT_EQ(callsStartingWith("EventInstance::start event:/Boss").size(), 1u);
        EXPECT_EQ(MusicSystem::getBar(), 0.0) << "the clock starts again with the music";

        // One step per frame at most; the excess carries over.
        MusicSystem::animate(1.2, 0);
        // The 1.2 s cover two steps, but this frame takes one. The next frame takes the second
        // without any new time, and the third finds less than 0.5 s left and stays at 0.5.
        EXPECT_EQ(MusicSystem::getBar(), 0.25);
        MusicSystem::animate(0, 0);
        EXPECT_EQ(MusicSystem::getBar(), 0.5);
        MusicSystem::animate(0, 0);
        EXPECT_EQ(MusicSystem::getBar(), 0.5);
        // Five frames of exactly one step each add 1.25 bars to 0.5. The label counts bars and
        // quarters from one, so 1.75 reads as the fourth quarter of the second bar, "2.4".
        for (int i = 0; i < 5; ++i) {
            MusicSystem::animate(0.5, 0);
        }
        EXPECT_EQ(MusicSystem::getBar(), 1.75);
        const std::string label = musicsystem::clockText();
        EXPECT_NE(label.find("bpm 120.0\nbar 2.4\nevent:/Boss\n"), std::string::npos) << label;

        // Paused, the game starts no music; the silence timer holds it back
        // until it runs out, and then brings the place's own music.
        here('0').ambienceFilename = "event:/Miniboss";
        // Theme is asked for and never heard: first the pause and then the silence timer hold it
        // back, and when the silence ends the area's own music takes its place.
        MusicSystem::setMusicFile("event:/Theme");
        Game::setPaused(true, "test");
        // The 0.6 s would pass a step, so it is the pause that keeps Boss as the current music.
        MusicSystem::animate(0.6, 0);
        EXPECT_TRUE(MusicSystem::isMusicFile("event:/Boss"));
        Game::clearPaused();
        MusicSystem::setSilenceTimer(1.0);
        MusicSystem::setSilenceTimer(-1.0);
        EXPECT_EQ(MusicSystem::getSilenceTimer(), 1.0) << "negative values are ignored";
        // Again long enough for a step, but 1.0 - 0.6 leaves 0.4 s of silence. The next 0.6 s use
        // that up.
        MusicSystem::animate(0.6, 0);
        EXPECT_TRUE(MusicSystem::isMusicFile("event:/Boss"));
        EXPECT_NE(musicsystem::clockText().find("silence 0.40\n"), std::string::npos) << musicsystem::clockText();
        MusicSystem::animate(0.6, 0);
        EXPECT_FALSE(MusicSystem::hasSilenceTimer());
        EXPECT_TRUE(MusicSystem::isMusicFile("event:/Miniboss")) << "the area's music follows the silence";
    });
}

// The length of the fade-out depends on how long the old music has played: the remainder of its
// age over the fade period. It runs on the frame time given to animate, while the age is read from
// the wall clock.
TEST(MusicSystem, ANewMusicFadesTheOldOverWhatPassedOfItsPeriod)
{
    inGame([] {
        startMusic();
        MusicSystem::setMusicFile("event:/Boss");
        // play starts the pending music directly, without waiting for a step of the clock.
        MusicSystem::play();
        // 16 s a period (8 bars of 4 beats at 120 bpm): 0.5 s into the second.
        soundtest::advanceWallClock(16.5);
        // 16.5 s less one whole period of 16 s leaves 0.5 s, which becomes the length of Boss's
        // fade when Miniboss starts.
        MusicSystem::setMusicFile("event:/Miniboss");
        MusicSystem::play();
        ASSERT_EQ(musicsystem::fades.size(), 1u);
        EXPECT_EQ(musicsystem::fades[0].name, "event:/Boss");
        EXPECT_FLOAT_EQ(musicsystem::fades[0].duration, 0.5f);

        // Half of the fade has passed. The volume follows a quarter sine, 1 - sin(pi / 4), or
        // about 0.29, and not a straight line to 0.5.
        MusicSystem::animate(0.25, 0);
        EXPECT_NEAR(lastVolume("event:/Boss"), 1.0 - std::sin(0.5 * M_PI / 2), 1e-5);
        EXPECT_TRUE(callsStartingWith("EventInstance::stop event:/Boss").empty());
        // The second half ends the fade: the volume reaches 0 first, then the event is stopped and
        // its fader leaves the list.
        MusicSystem::animate(0.25, 0);
        EXPECT_EQ(lastVolume("event:/Boss"), 0.0);
        EXPECT_EQ(callsStartingWith("EventInstance::stop event:/Boss allowfadeout").size(), 1u);
        EXPECT_TRUE(musicsystem::fades.empty());

        // The same music again is not restarted, and the request is dropped.
        MusicSystem::setMusicFile("event:/Miniboss");
        MusicSystem::play();
        EXPECT_EQ(callsStartingWith("EventInstance::start event:/Miniboss").size(), 1u);
        EXPECT_TRUE(musicsystem::newMusicFile.empty());

        // Without a current music a fade changes nothing.
        MusicSystem::stop();
        // An arbitrary mark: a fade that did any work would change the start time.
        musicsystem::newMusicStart = 7.0;
        MusicSystem::fade(3.0);
        EXPECT_TRUE(musicsystem::fades.empty());
        EXPECT_EQ(musicsystem::newMusicStart, 7.0);

        // A file music fades by its id and stops when silent.
        MusicSystem::setMusicFile("Song.ogg");
        MusicSystem::play();
        // A file has a sound id and plays on a channel, while an event is addressed by its path
        // and its fader carries the id -1.
        const int id = musicsystem::newMusicId;
        ASSERT_NE(id, -1);
        // The fading music stops being the current one at once, although its channel sounds on
        // until the fade has run out.
        MusicSystem::fade(1.0);
        EXPECT_FALSE(MusicSystem::isPlaying());
        MusicSystem::animate(1.0, 0);
        EXPECT_EQ(callsStartingWith("Channel::stop Song.ogg").size(), 1u);
    });
}

// First the choice of variant is tested through the pending name alone, with nothing played. Then
// one piece is played to see its saved position used, its fade-in and the updating of that
// position.
TEST(MusicSystem, WorldPiecesPickTheirVariantResumeAndFadeIn)
{
    inGame([] {
        startMusic();
        Area& area = here('C');
        // Eleven entries make the boss numbers 1 to 10 valid indices.
        worldstate::world.bossStatuses.assign(11, BossStatus::undefeated);
        // The number of defeated bosses selects the variant in turn, and the count starts over
        // after three: 0 gives event:/World, 2 gives event:/WorldC, and 3 is back at event:/World.
        // Theme goes by the area's style character instead.
        struct Case {
            const char* asked;
            int defeated;
            char style;
            const char* pending;
        };
        const Case cases[] = {
            {"event:/World", 0, 'C', "event:/World"},    // variants in path order
            {"event:/World", 2, 'C', "event:/WorldC"},
            {"event:/World", 3, 'C', "event:/World"},    // round again
            {"event:/Theme", 0, 'C', "event:/ThemeC"},   // the style's own
            {"event:/Theme", 0, 'D', "event:/Theme"},    // no such event: kept
            {"Song.ogg", 0, 'C', "Song.ogg"},
        };
        for (const Case& c : cases) {
            for (int d = 1; d <= 10; ++d) {
                // All ten statuses are written for each case, so the bosses of the case before do
                // not count.
                World::setBossStatus(d <= c.defeated ? BossStatus::defeated : BossStatus::undefeated, d);
            }
            area.styleChar = c.style;
            MusicSystem::setMusicFile(c.asked);
            EXPECT_EQ(musicsystem::newMusicFile, c.pending) << c.asked << " " << c.defeated << " " << c.style;
        }

        worldstate::world.bossStatuses.assign(11, BossStatus::undefeated);
        // The text holds pairs of a path and seconds. The layer takes milliseconds, so 12.5
        // becomes 12500.
        MusicSystem::setPositions("event:/World 12.5");
        MusicSystem::setMusicFile("event:/World");
        MusicSystem::play();
        EXPECT_EQ(callsStartingWith("EventInstance::setTimelinePosition event:/World "),
                  std::vector<std::string>{"EventInstance::setTimelinePosition event:/World 12500"});
        ASSERT_EQ(musicsystem::fades.size(), 1u);
        // A piece that resumes in its middle comes in softly, through the same list that holds the
        // fade-outs.
        EXPECT_TRUE(musicsystem::fades[0].fadeIn);
        EXPECT_FLOAT_EQ(musicsystem::fades[0].duration, 16.0f) << "a whole fade period";
        // A frame of no time still writes the volume, sin(0) = 0. A fade-out stops its sound at 0,
        // so a fade-in has to be told apart here or the piece would end as it begins.
        MusicSystem::animate(0.0, 0);
        EXPECT_EQ(lastVolume("event:/World"), 0.0);
        EXPECT_TRUE(callsStartingWith("EventInstance::stop event:/World ").empty())
            << "a fade-in at 0 is not a fade-out";

        // The clock notes where the piece is on each step.
        soundtest::advanceSoundClock(2.0);
        // The event has moved on by 2 s, from 12.5 to 14.5. The frame must be long enough to pass
        // a step of 0.5 s, because the position is noted there.
        MusicSystem::animate(0.6, 0);
        EXPECT_EQ(MusicSystem::getPositions(), "event:/World 14.5");
        EXPECT_FLOAT_EQ(MusicSystem::getParameter("Position"), 14.5f);
        // 0.6 + 7.4 = 8 s, half of the 16 s fade, so the volume is sin(pi / 4), or about 0.71.
        MusicSystem::animate(7.4, 0);
        EXPECT_NEAR(lastVolume("event:/World"), std::sin(0.5 * M_PI / 2), 1e-5);

        // Stopping keeps the positions; clearing forgets them.
        MusicSystem::stop();
        EXPECT_EQ(MusicSystem::getPositions(), "event:/World 14.5");
        MusicSystem::clear();
        EXPECT_EQ(MusicSystem::getPositions(), "");
    });
}

// setParameter fills a queue by name, and animate sends it to the playing event. A value set twice
// between frames therefore costs one call, with the later value.
TEST(MusicSystem, ParametersReachTheEventOnceAFrameAndOnlyReverbReadsBack)
{
    inGame([] {
        startMusic();
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        StandIn::clearCalls();
        MusicSystem::setParameter("Muffle", 0.25f);
        MusicSystem::setParameter("Muffle", 0.75f);
        // An empty name is dropped: it is never sent and reads back as 0.
        MusicSystem::setParameter("", 1.0f);
        EXPECT_TRUE(callsStartingWith("EventInstance::setParameterValue").empty()) << "queued until the frame";
        MusicSystem::animate(0.1, 0);
        // The second frame shows that a sent value leaves the queue, since one call in all is
        // expected below.
        MusicSystem::animate(0.1, 0);
        EXPECT_EQ(callsStartingWith("EventInstance::setParameterValue event:/Boss Muffle"),
                  std::vector<std::string>{"EventInstance::setParameterValue event:/Boss Muffle 0.75"});
        // Muffle was sent with 0.75, yet it reads as 0: its value is not kept for reading, unlike
        // the reverb values in the zone test below.
        EXPECT_EQ(MusicSystem::getParameter("Muffle"), 0.0f);
        EXPECT_EQ(MusicSystem::getParameter(""), 0.0f);

        // A file music takes no parameters: the queue waits.
        MusicSystem::stop();
        MusicSystem::setMusicFile("Song.ogg");
        MusicSystem::play();
        MusicSystem::setParameter("Index", 2.0f);
        MusicSystem::animate(0.1, 0);
        // The entry is still queued after a frame, because a file has no event to send it to.
        EXPECT_EQ(musicsystem::parameters.count("Index"), 1u);
    });
}

// setAttributes looks up a zone's record by the style key at the given index and applies tempo,
// reverb and banks. Four zones go through in turn: a full record, one with a tempo too high, none
// at all, and one with a tempo of 0.
TEST(MusicSystem, ZonesSetTempoReverbAndBanksAndOldBanksGoWhenUnused)
{
    const std::string log = inGame([] {
        startMusic();
        // The gap between two commas in cave's bank list checks that an empty name is skipped.
        // Cave sets two reverb values of its own, so the others must come from the defaults.
        worldstate::worldData.parseData(
            "defaults\n"
            "\treverb\n"
            "\t\tdecay  1500\n\t\thighDecayRatio  0.5\n\t\tdiffusion  1\n\t\tdensity  0.25\n"
            "\t\tlowGain  -2\n\t\tearlyLateMix  0.75\n\t\twetLevel  -6\n\t\tmusicLevel  -9\n"
            "cave\n"
            "\tattributes\n"
            "\t\tmusic\n\t\t\tbpm  90\n\t\t\tbpb  3\n\t\t\tbanks  ZoneA.bank,,ZoneB.bank\n"
            "\t\treverb\n\t\t\tdecay  800\n\t\t\tdiffusion  0.5\n"
            "marsh\n"
            "\tattributes\n"
            "\t\tmusic\n\t\t\tbpm  900\n\t\t\tbanks  ZoneB.bank,ZoneC.bank\n"
            "still\n"
            "\tattributes\n"
            "\t\tmusic\n\t\t\tbpm  0\n\t\t\tbpb  3\n");
        worldstate::world.styleKeys[1] = "cave";
        worldstate::world.styleKeys[2] = "marsh";
        // No record in the data above has this name, which makes index 3 the zone without one.
        worldstate::world.styleKeys[3] = "nowhere";
        worldstate::world.styleKeys[4] = "still";

        MusicSystem::setAttributes(1);
        EXPECT_EQ(MusicSystem::getBpm(), 90.0);
        EXPECT_EQ(musicsystem::bpb, 3.0);
        EXPECT_EQ(musicsystem::fadeBars, 4.0);
        // The zone's decay and diffusion over the defaults, ratios in per cent.
        const std::vector<float> reverb = {800, 0, 0, 0, 50, 50, 25, 0, -2, 0, 75, -6, -9};
        // From cave come 800 and the diffusion 0.5 as 50. From the defaults come the ratio 0.5 as
        // 50, the density 0.25 as 25 and the mix 0.75 as 75. The gains and levels -2, -6 and -9
        // are taken unscaled, and values that neither record names are 0.
        EXPECT_EQ(musicsystem::reverbParams, reverb);
        EXPECT_EQ(callsStartingWith("System::setReverbProperties").size(), 1u);
        EXPECT_EQ(musicsystem::currentBanks, (std::vector<std::string>{"ZoneA.bank", "ZoneB.bank"}));

        // A new event gets the reverb with its own wet level, the low shelf 3 dB down.
        MusicSystem::setMusicFile("event:/Music/ZoneA");
        MusicSystem::play();
        // A frame of no time is enough to send the queued reverb values to the event that has just
        // started.
        MusicSystem::animate(0, 0);
        // The event's wet level comes from musicLevel, -9, and not from the wetLevel of -6. The
        // low gain is -2 - 3 = -5.
        EXPECT_EQ(MusicSystem::getParameter("wetLevel"), -9.0f);
        EXPECT_EQ(MusicSystem::getParameter("lowGain"), -5.0f);
        EXPECT_EQ(MusicSystem::getParameter("decay"), 800.0f);
        EXPECT_EQ(callsStartingWith("EventInstance::setParameterValue event:/Music/ZoneA wetLevel").size(), 1u);

        // Marsh asks for 900 bpm and gets 512, and without a bpb it falls back to 4 beats.
        // ZoneB.bank is in both lists and stays current, so ZoneA.bank alone becomes old.
        MusicSystem::setAttributes(2);
        EXPECT_EQ(MusicSystem::getBpm(), 512.0) << "clamped";
        EXPECT_EQ(musicsystem::bpb, 4.0);
        EXPECT_EQ(musicsystem::oldBanks, std::vector<std::string>{"ZoneA.bank"});

        // ZoneA's music still plays: the bank stays until it is stopped.
        MusicSystem::animate(0.1, 0);
        EXPECT_TRUE(callsStartingWith("Bank::unload").empty());
        MusicSystem::stop();
        // Stopping does not unload anything itself: the next frame finds the old bank unused and
        // unloads it.
        MusicSystem::animate(0.1, 0);
        EXPECT_EQ(callsStartingWith("Bank::unload"), std::vector<std::string>{"Bank::unload Assets/Sounds/ZoneA.bank"});
        EXPECT_TRUE(musicsystem::oldBanks.empty());

        // A zone without a record keeps the usual tempo (a minute-long step
        // would hold music back for minutes): 120 bpm, 4 beats, 4 fade bars,
        // no banks.
        MusicSystem::setAttributes(3);
        EXPECT_EQ(MusicSystem::getBpm(), 120.0);
        EXPECT_EQ(musicsystem::fadeBars, 4.0);
        EXPECT_TRUE(musicsystem::currentBanks.empty());

        // The zone before left 120 bpm. Setting 75 first shows that the 120 below is put there by
        // setAttributes and is not a leftover.
        MusicSystem::setBpm(75.0);
        MusicSystem::setAttributes(4);
        EXPECT_EQ(MusicSystem::getBpm(), 120.0) << "a tempo of 0 is no tempo";
        // The rejected tempo does not discard the rest of the record: its 3 beats a bar still
        // apply.
        EXPECT_EQ(musicsystem::bpb, 3.0);

        MusicSystem::clear();
        // The one unload is still ZoneA's. ZoneB and ZoneC went out of use with the third zone,
        // but no frame has run since, and clear unloads nothing.
        EXPECT_EQ(callsStartingWith("Bank::unload").size(), 1u) << "cleared banks were old already";
        EXPECT_EQ(MusicSystem::getBpm(), 120.0);
    });
    // Written at every zone, whatever the debug level.
    EXPECT_EQ(linesWith(log, "Current banks: ZoneA.bank, ZoneB.bank").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "Old banks: ZoneA.bank").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "Current banks: ZoneB.bank, ZoneC.bank").size(), 1u) << log;
    // With the tempo and the clock's step that follows from it.
    EXPECT_EQ(linesWith(log, "Music tempo 90 bpm, 3 beats a bar: steps of 0.5 s").size(), 1u) << log;
    // A step is a quarter bar: 60 / 120 s a beat times 3 beats, divided by 4, gives 0.375 s. This
    // is the last zone, with its tempo replaced and its beats kept.
    EXPECT_EQ(linesWith(log, "Music tempo 120 bpm, 3 beats a bar: steps of 0.375 s").size(), 1u) << log;
}

// A boss of the given kind at 100,100 with 40 of 40 health, alert, and the
// hero on the same spot.
struct BossAndHero {
    // The id is for destroying the boss, and the two pointers let a test move it and set its
    // health directly. They are not used again after the entity has been destroyed.
    uint32_t boss;
    PositionComponent* bossPos;
    HealthComponent* health;
};
// Builds both entities component by component, then registers the hero with GameScene. The kind's
// first child is the profile record, and the tree above it is just the container.
BossAndHero bossAndHero(const ValTree& kind)
{
    BossAndHero made{};
    made.boss = Entity::create();
    Entity::addComponent(ProfileComponent::cid, made.boss, new ProfileComponent(kind.getFirstChild()));
    Entity::addComponent(AIComponent::cid, made.boss, new AIComponent(kMoodAlert));
    made.bossPos = new PositionComponent(V3f(100, 100, 0));
    Entity::addComponent(PositionComponent::cid, made.boss, made.bossPos);
    made.health = new HealthComponent(40, 40, 0, 0, 0);
    Entity::addComponent(HealthComponent::cid, made.boss, made.health);
    // The hero gets nothing but a position, which is what the boss's distance and direction are
    // measured from.
    const uint32_t heroEid = Entity::create();
    Entity::addComponent(PositionComponent::cid, heroEid, new PositionComponent(V3f(100, 100, 0)));
    System::Ent heroEnt(heroEid);
    GameScene::addHero(heroEnt);
    return made;
}

// Three sources for the music's parameters are tried in turn: a living boss, an area without one,
// and a goal room with and without its item.
TEST(MusicSystem, BossMusicFollowsTheBossAndGoalMusicTheItem)
{
    inGame([] {
        startMusic();
        Area& area = here('0');
        ValTree kind;
        kind.parseData("profile  Boss\n\tattributes\n\t\thealth\n\t\t\texplosionsSize  3\n");
        const auto [boss, bossPos, health] = bossAndHero(kind);

        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        // A case is the boss's offset from the hero in x and its health out of 40, with the values
        // the event should then have.
        struct Case {
            float dx;
            int hp;
            float intensity, index, rand1;
        };
        // Rand1 carries the direction: 0.5 is the middle, and 339.36 to the right gives 1. For
        // -105 it is 0.5 - 105 / 339.36 / 2, or about 0.35. Index rises with lost health, from 0
        // at 40 to 1.5 at 20.
        const Case cases[] = {
            {0, 40, 1.0f, 0.0f, 0.5f},         // next to the hero, full health
            {339.36f, 40, 0.0f, 0.0f, 1.0f},   // far right
            {-105, 20, 0.75f, 1.5f, 0.5f - 105 / 339.36f / 2},  // half the distance, half health
        };
        for (const Case& c : cases) {
            // The hero stays at x = 100, so dx is the whole distance between the two.
            bossPos->pos = V3f(100 + c.dx, 100, 0);
            health->hp = c.hp;
            StandIn::clearCalls();
            MusicSystem::animate(0.01, 0);  // no step: Rand1 is the boss rule's
            // A second frame of no time lets values queued during the first one reach the event
            // before they are read.
            MusicSystem::animate(0, 0);
            const std::string event = "event:/Boss";
            EXPECT_FLOAT_EQ(Kit::getSoundParameter(event, "Intensity"), c.intensity) << c.dx;
            EXPECT_FLOAT_EQ(Kit::getSoundParameter(event, "Index"), c.index) << c.dx;
            EXPECT_NEAR(Kit::getSoundParameter(event, "Rand1"), c.rand1, 1e-5) << c.dx;
        }

        // Without a boss the area's completion speaks.
        Entity::destroyNow(boss);
        area.addName("Grub", 2);
        MusicSystem::animate(0.01, 0);
        MusicSystem::animate(0, 0);
        EXPECT_EQ(Kit::getSoundParameter("event:/Boss", "Intensity"), 0.0f);
        EXPECT_EQ(Kit::getSoundParameter("event:/Boss", "Rand1"), 0.5f);

        // A goal room is intense until its item is held.
        MusicSystem::stop();
        MusicSystem::setMusicFile("event:/Theme");
        MusicSystem::play();
        area.addFlags(kFlagGoal);
        // One item lies in the room, so the intensity goes to 1. Emptying the list below counts as
        // the item being taken, and the intensity falls to 0.
        area.setItems({0});
        MusicSystem::animate(0.01, 0);
        MusicSystem::animate(0.01, 0);
        EXPECT_EQ(Kit::getSoundParameter("event:/Theme", "Intensity"), 1.0f);
        area.setItems({});
        MusicSystem::animate(0.01, 0);
        MusicSystem::animate(0.01, 0);
        EXPECT_EQ(Kit::getSoundParameter("event:/Theme", "Intensity"), 0.0f);

        // Entities and the hero lists are shared state. The lists still name the hero's id, so
        // they are emptied together with the entities.
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
    });
}

// The frame pass runs every frame: once its lists have grown, neither a plain
// frame nor one with a quarter-bar step may allocate, even with boss music
// reading its boss and four old pieces fading out.
TEST(MusicSystem, FramesWithFadersAndABossAllocateNothing)
{
    // Without the counting build the count would be 0 whatever the frames did, so the test is
    // skipped instead of passing for nothing.
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted only in the sanitized build";
    }
    inGame([] {
        startMusic();
        // Recording adds entries to the call log, and their allocations would be counted as the
        // frame's own.
        StandIn::recordCalls(false);
        here('0');
        ValTree kind;
        kind.parseData("profile  Boss\n\tattributes\n\t\thealth\n\t\t\texplosionsSize  3\n");
        // The boss stands 50 to the right of the hero, so its distance and direction have to be
        // worked out in the counted frames.
        bossAndHero(kind).bossPos->pos = V3f(150, 100, 0);
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        for (int i = 0; i < 4; ++i) {
            // With a length of 1e9 s no fader ends during the test. Two fade in and two fade out,
            // so both branches run.
            musicsystem::fades.push_back(musicsystem::Fader{-1, "event:/Music/Four", 0.0f, 1e9f, i % 2 == 0});
        }
        // Two seconds at 60 frames a second grow every list and pass steps.
        for (int i = 0; i < 120; ++i) {
            MusicSystem::animate(1.0 / 60.0, 0);
        }
        // Counting begins when this object is made, so it has to come after the frames that let
        // the lists grow.
        testsupport::AllocationCount count;
        for (int i = 0; i < 240; ++i) {  // four seconds: several quarter bars at any tempo above 15
            MusicSystem::animate(1.0 / 60.0, 0);
        }
        // The count is read before anything else runs, so that the checks that follow add nothing
        // to it.
        EXPECT_EQ(count.allocations(), 0u);
        EXPECT_EQ(musicsystem::fades.size(), 4u) << "the faders must still run during the count";

        MusicSystem::stop();
        MusicSystem::clear();
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
    });
}

// The sound layer's own fades advance inside the music pass. The first run shows that noMusic
// halts them along with the music; the second, without the setting, shows that the same fade does
// end.
TEST(MusicSystem, NoMusicMeansNoClockNoFadesAndNoSoundUpdate)
{
    inGame([] {
        startMusic();
        Game::setBoolSetting("noMusic", true);
        const int step = Kit::playSound("Wind.ogg", true, 1.0f, 0.0f, false);
        ASSERT_NE(step, -1);
        // The fade lasts 1 s and the frame below 2 s, so a missing stop means that the layer was
        // not updated and not that the time was too short.
        Kit::fadeSound(step, kFadeOut, 1.0, 0);
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        MusicSystem::animate(2.0, 0);
        EXPECT_FALSE(MusicSystem::isPlaying());
        EXPECT_TRUE(callsStartingWith("Channel::stop Wind.ogg").empty()) << "the layer's fades did not run";
    });
    // Nothing here turns noMusic off again: this run relies on inGame giving it fresh settings.
    inGame([] {
        startMusic();
        const int step = Kit::playSound("Wind.ogg", true, 1.0f, 0.0f, false);
        Kit::fadeSound(step, kFadeOut, 1.0, 0);
        MusicSystem::animate(2.0, 0);
        EXPECT_EQ(callsStartingWith("Channel::stop Wind.ogg").size(), 1u) << "the music pass updates the layer";
    });
}

TEST(MusicSystem, EndingTheGameStopsAndForgetsTheMusic)
{
    inGame([] {
        startMusic();
        // The saved position belongs to a piece that is not playing, so its loss shows that ending
        // the game clears the positions as well as stopping the current music.
        MusicSystem::setPositions("event:/World 12.5");
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        GameScene::clearScene();
        EXPECT_FALSE(MusicSystem::isPlaying());
        EXPECT_EQ(callsStartingWith("EventInstance::stop event:/Boss").size(), 1u);
        EXPECT_EQ(MusicSystem::getPositions(), "");
    });
}

// The theme sets a silence timer when it starts, and that timer outlasts the music. While it runs,
// another call of playMusic starts nothing.
TEST(MusicSystem, TheTitleThemeStartsOncePerSilence)
{
    inGame([] {
        startMusic();
        TitleLayer::playMusic();
        // The banks loaded by startMusic were cleared from the log, so this one load is the
        // title's own.
        EXPECT_EQ(callsStartingWith("Studio::System::loadBankFile").size(), 1u);
        EXPECT_TRUE(MusicSystem::isMusicFile("event:/TitleTheme"));
        EXPECT_DOUBLE_EQ(MusicSystem::getSilenceTimer(), 26.122);
        MusicSystem::stop();
        TitleLayer::playMusic();
        EXPECT_FALSE(MusicSystem::isPlaying()) << "the silence timer runs";
        // Still the first start: the second call added none.
        EXPECT_EQ(callsStartingWith("EventInstance::start event:/TitleTheme").size(), 1u);
    });
}

// Panning is taken from the horizontal side on which a sound lies of the listener. The player, a
// position at the origin and the id 0 are exceptions and come out as 0.
TEST(MusicSystem, PanningIsCentredForThePlayerAndTheOrigin)
{
    inGame([] {
        startMusic();
        MusicSystem::setListenerPos(gx::Vec2(200, 100));
        const uint32_t player = Entity::create();
        // The player and the other entity stand on the same spot, 200 to the right of the
        // listener, so any difference between them comes from who they are.
        Entity::addComponent(PositionComponent::cid, player, new PositionComponent(V3f(400, 100, 0)));
        Game::setMyPlayerEid(player, 0);
        const uint32_t other = Entity::create();
        Entity::addComponent(PositionComponent::cid, other, new PositionComponent(V3f(400, 100, 0)));
        const uint32_t origin = Entity::create();
        Entity::addComponent(PositionComponent::cid, origin, new PositionComponent(V3f(0, 0, 0)));

        // The layer's own result serves as the yardstick, for the entity as well as for the bare
        // position.
        const float right = Kit::getPanning(gx::Vec2(400, 100), gx::Vec2(200, 100));
        EXPECT_GT(right, 0.5f);
        EXPECT_EQ(MusicSystem::getPanning(other), right);
        EXPECT_EQ(MusicSystem::getPanning(gx::Vec2(400, 100)), right);
        EXPECT_EQ(MusicSystem::getPanning(player), 0.0f);
        // The origin lies 200 to the left of the listener and would otherwise be heard there, but
        // it counts as having no position.
        EXPECT_EQ(MusicSystem::getPanning(origin), 0.0f);
        EXPECT_EQ(MusicSystem::getPanning(0u), 0.0f);
        // The player's id is shared state and must not point at an entity that the next line
        // removes.
        Game::setMyPlayerEid(0, 0);
        Entity::dealloc();
    });
}

// The calls are arranged so that each expected message comes up exactly once. The log is checked
// after inGame has returned it.
TEST(MusicSystem, VerbosityDecidesWhatIsLogged)
{
    const std::string log = inGame([] {
        startMusic();
        MusicSystem::setVerbosity(3);
        MusicSystem::setSilenceTimer(2.0);
        MusicSystem::setMusicFile("event:/Boss");
        // The silence timer blocks this call but the request survives, so the play after the timer
        // is set to 0 starts Boss.
        MusicSystem::play();
        MusicSystem::setSilenceTimer(0);
        MusicSystem::play();
        // Nothing is pending any more, so this call writes nothing. Asking for Boss again below is
        // what brings the message about the same music.
        MusicSystem::play();
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        MusicSystem::fade(1.0);
        // Half of the 1 s fade: 1 - sin(pi / 4) is about 0.293, logged as 0.29 at timer 0.50 /
        // 1.00.
        MusicSystem::animate(0.5, 0);
        MusicSystem::stop();
        // Miniboss is started just like Boss was, so the missing line at the end is due to the
        // verbosity alone.
        MusicSystem::setVerbosity(-1);
        MusicSystem::setMusicFile("event:/Miniboss");
        MusicSystem::play();
    });
    EXPECT_EQ(linesWith(log, "Music not playing because has silence timer 2.0").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "Music starting event:/Boss").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "Music not playing because it's the same as old event:/Boss").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "Music new fade out event:/Boss, id -1").size(), 1u) << log;
    EXPECT_EQ(linesWith(log, "MusicSystem: fading sound id -1, event event:/Boss, volume 0.29, timer 0.50 / 1.00")
                  .size(),
              1u)
        << log;
    EXPECT_EQ(linesWith(log, "Music stop").size(), 1u) << log;
    EXPECT_TRUE(linesWith(log, "Music starting event:/Miniboss").empty()) << log;
}

}  // namespace

TEST(MusicSystem, FadeVolumesFollowTheTimerAndAFadeOfNoLengthEndsAtOnce)
{
    // The faders are put into the list by hand first, which separates the volume curve from the
    // choice of a fade's length. The last part then goes through MusicSystem::fade itself.
    inGame([] {
        // Each case: a fade of that length, one frame of dt; the volume the
        // layer got, whether the sound stopped and whether the fader stays.
        struct Case {
            bool fadeIn;
            float duration;
            double dt;
            double volume;
            // Stopping and leaving the list are separate results: a fade-in that has finished
            // leaves the list while its sound plays on.
            bool stopped;
            bool stays;
        };
        // The halfway value of the curve is about 0.71. A fade-in gets it directly, and a fade-out
        // gets the rest, about 0.29.
        const double half = std::sin(0.5 * M_PI / 2);
        // A length of 0 in a frame of 0 s has no usable ratio of timer to length, since 0 / 0 is
        // not a number. Such a fade must count as finished, and a negative length is handled the
        // same way.
        const Case cases[] = {
            {false, 2.0f, 1.0, 1.0 - half, false, true},
            {false, 2.0f, 2.0, 0.0, true, false},
            {false, 2.0f, 0.0, 1.0, false, true},
            {false, 0.0f, 0.0, 0.0, true, false},  // at once, even in a frame of no time
            {false, -1.0f, 0.1, 0.0, true, false},
            {true, 2.0f, 1.0, half, false, true},
            {true, 2.0f, 0.0, 0.0, false, true},  // a fade-in at 0 is not a fade-out
            {true, 0.0f, 0.0, 1.0, false, false},
        };
        for (const Case& c : cases) {
            // This empties the call log, so the last volume and the number of stops below belong
            // to this case alone.
            startMusic();
            // The id -1 means that the fader finds its sound by the event's path, so no music has
            // to be current.
            musicsystem::fades.push_back(musicsystem::Fader{-1, "event:/Boss", 0.0f, c.duration, c.fadeIn});
            MusicSystem::animate(c.dt, 0);
            const std::string what = std::string(c.fadeIn ? "in " : "out ") + std::to_string(c.duration) + " dt " +
                                     std::to_string(c.dt);
            EXPECT_NEAR(lastVolume("event:/Boss"), c.volume, 1e-5) << what;
            EXPECT_EQ(callsStartingWith("EventInstance::stop event:/Boss").size(), c.stopped ? 1u : 0u) << what;
            EXPECT_EQ(musicsystem::fades.size(), c.stays ? 1u : 0u) << what;
            // Faders that were meant to stay are removed, or the next case would start with two.
            musicsystem::fades.clear();
        }

        // Through the music's own fade: the current music, faded out over
        // no time, is stopped at the next frame and not left playing.
        startMusic();
        MusicSystem::setMusicFile("event:/Boss");
        MusicSystem::play();
        MusicSystem::fade(0.0);
        EXPECT_FALSE(MusicSystem::isPlaying());
        // Even a frame of no time has to finish this fade, since its length is 0.
        MusicSystem::animate(0.0, 0);
        EXPECT_EQ(callsStartingWith("EventInstance::stop event:/Boss").size(), 1u);
        EXPECT_TRUE(musicsystem::fades.empty());
    });
}

// Saved positions are read from text, so anything may stand where the number belongs. A bad one is
// dropped by itself, and the piece then starts from 0 like one that was never saved.
TEST(MusicSystem, CorruptSavedPositionsAreDroppedAndNeverReachTheLayer)
{
    const std::string log = inGame([] {
        startMusic();
        // The seven texts cover not-a-number, both infinities, a negative value, plain text, a
        // number with letters after it and one too large for a double. The good entry behind each
        // checks that reading goes on after a bad one.
        for (const char* bad : {"nan", "inf", "-inf", "-3", "text", "12abc", "1e999"}) {
            MusicSystem::setPositions(std::string("event:/World ") + bad + " event:/Level8 4.25");
            EXPECT_EQ(MusicSystem::getPositions(), "event:/Level8 4.25") << bad;
            MusicSystem::setMusicFile("event:/World");
            MusicSystem::play();
            MusicSystem::stop();
        }
        // One call for each bad text, all at 0. The space after the path keeps other pieces with
        // the same beginning out of the match.
        EXPECT_EQ(callsStartingWith("EventInstance::setTimelinePosition event:/World "),
                  std::vector<std::string>(7, "EventInstance::setTimelinePosition event:/World 0"))
            << "a dropped position starts the piece from its beginning";
        MusicSystem::setPositions("event:/World 0 event:/Level8 3");
        EXPECT_EQ(MusicSystem::getPositions(), "event:/Level8 3") << "0 is kept but not written";
    });
    EXPECT_EQ(linesWith(log, "MusicSystem: saved position 'nan' of event:/World dropped").size(), 1u) << log;
}

// The story's "music overworld" as the sound layer hears it: the three
// overworld pieces in turn, each started once, and a fourth use starts
// nothing while it still counts.
TEST(MusicSystem, TheStorysOverworldMusicTakesItsThreePiecesInTurn)
{
    inGame([] {
        startMusic();
        Kit::loadBank("Overworld.bank");
        here('0');
        // The story counts its uses of the overworld music in this world value, so it is set to 0
        // to begin with the first piece.
        World::setValue("overworldThemeIndex", 0);
        const auto& music = storysystem::actionFuncs().at("music");
        // One use of the story action, followed by 1.2 s of frames. That is more than two steps of
        // 0.5 s, so a pending piece is sure to have started.
        const auto play = [&music] {
            music("overworld");
            for (int frame = 0; frame < 4; ++frame) {
                MusicSystem::animate(0.3, 0);
            }
        };
        const std::vector<std::string> pieces = {"event:/Overworld1", "event:/Overworld2", "event:/Overworld1a"};
        for (const std::string& piece : pieces) {
            play();
            EXPECT_TRUE(MusicSystem::isMusicFile(piece));
        }
        std::vector<std::string> started;
        for (const std::string& call : callsStartingWith("EventInstance::start event:/Overworld")) {
            // Cuts the call's name off and keeps the event path, so the list can be compared with
            // the pieces directly.
            started.push_back(call.substr(call.find("event:")));
        }
        EXPECT_EQ(started, pieces) << "one start for each use, in turn";
        play();
        EXPECT_EQ(callsStartingWith("EventInstance::start event:/Overworld").size(), 3u)
            << "all three have played: the overworld keeps quiet";
        // The fourth use is counted although it started nothing, so the value is 4 and not 3.
        EXPECT_EQ(World::getValue("overworldThemeIndex"), 4);
        MusicSystem::clear();
    });
}
