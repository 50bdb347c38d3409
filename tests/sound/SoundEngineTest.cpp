// The sound engine against our sound layer: start-up, banks, events and
// their ids, the global switches and the layer's failure switches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Kit.h"
#include "SoundFixture.h"
#include "fmod/FmodStandIn.h"
#include "renderer/GXVec2.h"

namespace {

using soundtest::callsStartingWith;
using soundtest::inGame;
using soundtest::linesWith;
namespace StandIn = FMOD::StandIn;

using Lines = std::vector<std::string>;

// Compares the whole call log, so the order is fixed as well. The groups exist before they are
// attached, and the file callbacks are set before the first bank or sound is read, since those
// reads go through them.
TEST(SoundEngine, StartsInOrderWithFilesFromTheArchive)
{
    inGame([] {
        StandIn::recordCalls(true);
        Kit::startSoundEngine();
        const Lines expected = {
            "Studio::System::create",
            "Studio::System::initialize 256",
            "System::createChannelGroup Once Group",
            "System::createChannelGroup Loop Group",
            "System::createChannelGroup Music Group",
            "ChannelGroup::addGroup Master Once Group",
            "ChannelGroup::addGroup Master Loop Group",
            "ChannelGroup::addGroup Master Music Group",
            "System::setFileSystem callbacks",
            "Studio::System::loadBankFile Assets/Sounds/Master.bank",
            "Studio::System::loadBankFile Assets/Sounds/Master.strings.bank",
            "System::createSound Assets/Sounds/SilenceStereo.ogg 0x2",
            "System::playSound SilenceStereo.ogg Loop Group paused",
            "Channel::setPan SilenceStereo.ogg 0",
            "Channel::setFrequency SilenceStereo.ogg 44100",
            "Channel::setVolume SilenceStereo.ogg 1",
            "Channel::setLoopCount SilenceStereo.ogg -1",
            "Channel::setPaused SilenceStereo.ogg 0",
        };
        // The silent loop is started paused, given its pan, frequency, volume and loop count, and
        // just then released, so it never sounds with unfinished settings.
        EXPECT_EQ(StandIn::calls(), expected);
        // Running already: nothing more.
        StandIn::clearCalls();
        // Starting is idempotent: a second call makes no layer call, so callers need not ask first
        // whether the engine runs.
        Kit::startSoundEngine();
        EXPECT_TRUE(StandIn::calls().empty());
    });
}

// Without an archive no file callbacks are set and the banks are opened by their full paths on
// disk. Ids and answers are the same as with the archive.
TEST(SoundEngine, ReadsFilesFromDiskWithoutAnArchive)
{
    const std::string log = inGame(
        [] {
            StandIn::recordCalls(true);
            Kit::startSoundEngine();
            EXPECT_TRUE(callsStartingWith("System::setFileSystem").empty());
            EXPECT_EQ(callsStartingWith("Studio::System::loadBankFile"),
                      Lines({"Studio::System::loadBankFile " + soundtest::soundPath("Master.bank"),
                             "Studio::System::loadBankFile " + soundtest::soundPath("Master.strings.bank")}));
            EXPECT_EQ(Kit::playSound("Step.wav", false, 1.0f, 0.0f, false), 1);
            EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), 9000);
        },
        soundtest::Files::Disk);
    // The strings bank adds no events of its own, yet it is loaded and logged like the other.
    EXPECT_EQ(linesWith(log, "FMOD loaded"),
              Lines({"FMOD loaded 'Master.bank' with 2 events", "FMOD loaded 'Master.strings.bank' with 0 events"}));
}

// A path gets the next id from 9000 on when it is first started and keeps it while the engine
// runs, even if its bank is unloaded in between. Ending the engine forgets the assignments.
TEST(SoundEngine, EventIdsAreKeptPerPathAcrossBankReloads)
{
    const std::string log = inGame([] {
        Kit::startSoundEngine();
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), 9000);
        // Starting an event again answers with the same id. It also reuses the instance, as the
        // instance count of 1 in the unload line of the log shows.
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), 9000);

        StandIn::recordCalls(true);
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Nowhere"), -1);
        EXPECT_EQ(Kit::startSoundEvent(""), -1);
        EXPECT_TRUE(StandIn::calls().empty()) << "an unknown path makes nothing";

        // Takes the events away, so the path is unknown and starting it fails, but its id stays
        // reserved.
        Kit::unloadBank("Master.bank");
        EXPECT_FALSE(Kit::hasSoundEvent("event:/Music/Boss"));
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), -1);
        Kit::loadBank("Master.bank");
        // Asked for before Boss on purpose: the new path gets 9001, which shows that 9000 was not
        // given away during the reload.
        EXPECT_EQ(Kit::startSoundEvent("event:/Ambience/Cave"), 9001);
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), 9000);
        Kit::loadBank("Forest.bank");
        // playSound passes an event path on to the events, so the answer comes from their range
        // and not from the effect counter.
        EXPECT_EQ(Kit::playSound("event:/Music/Forest", false, 1.0f, 0.0f, false), 9002);

        Kit::endSoundEngine();
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), -1);
        Kit::startSoundEngine();
        // Cave had 9001 before the restart. Now it is the first path to be started and gets 9000.
        EXPECT_EQ(Kit::startSoundEvent("event:/Ambience/Cave"), 9000);
    });
    // The blank after FMOD leaves out the lines that begin with "FMOD:". Loading Forest.bank finds
    // 2 instances, those of Cave and Boss, which were made after Master.bank came back.
    EXPECT_EQ(linesWith(log, "FMOD "),
              Lines({
                  "FMOD sample rate: 48000",
                  "FMOD loaded 'Master.bank' with 2 events",
                  "FMOD 0 => 2 events, 0 => 0 instances, 0k => 0k",
                  "FMOD loaded 'Master.strings.bank' with 0 events",
                  "FMOD 2 => 2 events, 0 => 0 instances, 0k => 0k",
                  "FMOD unloaded bank 'Master.bank' with 2 events, event count 2 => 0, instance count 1 => 0",
                  "FMOD loaded 'Master.bank' with 2 events",
                  "FMOD 0 => 2 events, 0 => 0 instances, 0k => 0k",
                  "FMOD loaded 'Forest.bank' with 2 events",
                  "FMOD 2 => 4 events, 2 => 2 instances, 0k => 0k",
                  "FMOD sample rate: 48000",
                  "FMOD loaded 'Master.bank' with 2 events",
                  "FMOD 0 => 2 events, 0 => 0 instances, 0k => 0k",
                  "FMOD loaded 'Master.strings.bank' with 0 events",
                  "FMOD 2 => 2 events, 0 => 0 instances, 0k => 0k",
              }));
}

// A bank that is loaded is not read again, and one that fails to load leaves no events and no line
// in the log.
TEST(SoundEngine, BanksLoadOnceAndBrokenOnesNotAtAll)
{
    const std::string log = inGame([] {
        Kit::startSoundEngine();
        StandIn::recordCalls(true);
        Kit::loadBank("Forest.bank");
        // The repeat makes no layer call, so Forest.bank appears just once in the list below.
        Kit::loadBank("Forest.bank");
        Kit::loadBank("Broken.bank");
        Kit::loadBank("Missing.bank");
        Kit::loadBank("");
        EXPECT_EQ(callsStartingWith("Studio::System::loadBankFile"),
                  Lines({"Studio::System::loadBankFile Assets/Sounds/Forest.bank",
                         "Studio::System::loadBankFile Assets/Sounds/Broken.bank failed 41",
                         // Not in the archive: the disk search finds nothing either.
                         "Studio::System::loadBankFile  failed 18"}));
        EXPECT_TRUE(Kit::isPartOfBank("Forest.bank", "event:/Music/Forest"));
        EXPECT_FALSE(Kit::isPartOfBank("Forest.bank", "event:/Music/Boss"));
        // The broken bank's event is unknown both through the bank and by its path, so a failed
        // load leaves nothing half registered.
        EXPECT_FALSE(Kit::isPartOfBank("Broken.bank", "event:/Music/Odd"));
        EXPECT_FALSE(Kit::hasSoundEvent("event:/Music/Odd"));
        Kit::unloadBank("Broken.bank");  // never loaded: nothing
    });
    // The quotes restrict the search to the line that reports the load; a second load would add
    // another.
    EXPECT_EQ(linesWith(log, "'Forest.bank'").size(), 1u) << log;
    EXPECT_TRUE(linesWith(log, "Broken").empty()) << log;
}

// Seconds are turned into whole milliseconds and wrapped at the event's length, if it has one.
TEST(SoundEngine, TimelinePositionsWrapToTheEventLength)
{
    inGame([] {
        Kit::startSoundEngine();
        struct Case {
            const char* path;
            double seconds;
            int ms;
        };
        // For the 60000 ms event 75500 leaves 15500 and 120000 leaves 0. 59.9995 s is 59999.5 ms
        // and is cut to 59999; rounding up would give 60000 and wrap to the start.
        const Case cases[] = {
            {"event:/Music/Boss", 75.5, 15500},     // 60000 ms long
            {"event:/Ambience/Cave", 75.5, 75500},  // no timeline
            {"event:/Music/Boss", 59.9995, 59999},
            {"event:/Music/Boss", 120.0, 0},
        };
        StandIn::recordCalls(true);
        for (const Case& c : cases) {
            StandIn::clearCalls();
            EXPECT_TRUE(Kit::setSoundPosition(c.path, c.seconds)) << c.path << " " << c.seconds;
            EXPECT_EQ(callsStartingWith("EventInstance::setTimelinePosition"),
                      Lines({"EventInstance::setTimelinePosition " + std::string(c.path) + " " +
                             std::to_string(c.ms)}));
            // Reading back gives the stored whole milliseconds, so the half millisecond of the
            // third row is lost.
            EXPECT_DOUBLE_EQ(Kit::getSoundPosition(c.path), c.ms / 1000.0);
        }
        // An unknown path is answered with false or 0 and not treated as an error.
        EXPECT_FALSE(Kit::setSoundPosition("event:/Music/Nowhere", 1.0));
        EXPECT_EQ(Kit::getSoundPosition("event:/Music/Nowhere"), 0.0);

        // The timeline runs while the event plays, wraps at its length and
        // stands still while paused.
        Kit::startSoundEvent("event:/Music/Boss");
        Kit::setSoundPosition("event:/Music/Boss", 59.0);
        // 59 s plus 2 s is 61 s, which is 1 s into the second round of the 60 s event.
        soundtest::advanceSoundClock(2.0);
        EXPECT_DOUBLE_EQ(Kit::getSoundPosition("event:/Music/Boss"), 1.0);
        Kit::pauseSoundEvent("event:/Music/Boss", true);
        soundtest::advanceSoundClock(5.0);
        EXPECT_DOUBLE_EQ(Kit::getSoundPosition("event:/Music/Boss"), 1.0);
    });
}

// Calls by path share one instance per event, made when first needed and kept through stops and
// starts. A bank is in use while one of its events plays, not merely because it is loaded or has
// instances.
TEST(SoundEngine, EventsAnswerThroughTheirOneInstance)
{
    inGame([] {
        Kit::startSoundEngine();
        Kit::loadBank("Forest.bank");
        EXPECT_FALSE(Kit::isBankInUse("Forest.bank"));
        EXPECT_FALSE(Kit::isBankInUse("Nothing.bank"));

        StandIn::recordCalls(true);
        Kit::stopSoundEvent("event:/Music/Forest", false);  // makes the instance, starts nothing
        EXPECT_EQ(StandIn::calls(), Lines({"EventDescription::createInstance event:/Music/Forest",
                                           "EventInstance::stop event:/Music/Forest immediate"}));
        EXPECT_FALSE(Kit::isBankInUse("Forest.bank"));
        EXPECT_EQ(Kit::startSoundEvent("event:/Music/Forest"), 9000);
        EXPECT_TRUE(Kit::isBankInUse("Forest.bank"));
        EXPECT_FALSE(Kit::isBankInUse("Master.bank"));
        // The flag chooses between fading out and stopping at once. Even with a fade the bank
        // counts as unused right after the call.
        Kit::stopSoundEvent("event:/Music/Forest", true);
        EXPECT_EQ(StandIn::calls().back(), "EventInstance::stop event:/Music/Forest allowfadeout");
        EXPECT_FALSE(Kit::isBankInUse("Forest.bank"));
        // The first stop made the instance. The start and the second stop went to the same one.
        EXPECT_EQ(callsStartingWith("EventDescription::createInstance").size(), 1u);

        Kit::setSoundParameter("event:/Music/Forest", "intensity", 0.75f);
        EXPECT_EQ(Kit::getSoundParameter("event:/Music/Forest", "intensity"), 0.75f);
        // A parameter that was never set and an event that does not exist both read as 0, so the
        // answer alone does not tell them apart.
        EXPECT_EQ(Kit::getSoundParameter("event:/Music/Forest", "unset"), 0.0f);
        EXPECT_EQ(Kit::getSoundParameter("event:/Music/Nowhere", "intensity"), 0.0f);

        // Filled beforehand to show that the matches are added to what the list holds and that the
        // whole list is then sorted.
        std::vector<std::string> found = {"event:/Zzz", "event:/Aaa"};
        EXPECT_TRUE(Kit::findSoundEvents("Music", found));
        EXPECT_EQ(found, Lines({"event:/Aaa", "event:/Music/Boss", "event:/Music/Forest", "event:/Zzz"}));
        // No match gives false and leaves the list as it was, with its four entries.
        EXPECT_FALSE(Kit::findSoundEvents("Nowhere", found));
        EXPECT_EQ(found.size(), 4u);

        Kit::setGlobalSoundVolume(0.5f);
        Kit::setGlobalMusicVolume(0.8f);
        StandIn::clearCalls();
        // The first volume is scaled by the global sound volume, 0.5 * 0.5 = 0.25. The other two
        // use the global music volume: 0.5 * 0.8 = 0.4 and 0.25 * 0.8 = 0.2.
        Kit::setVolume("event:/Music/Forest", 0.5f);
        Kit::setVolumeOfMusicEffect("event:/Music/Forest", 0.5f);
        Kit::setMusicVolume("event:/Ambience/Forest", 0.25f);
        EXPECT_EQ(callsStartingWith("EventInstance::setVolume"),
                  Lines({"EventInstance::setVolume event:/Music/Forest 0.25",
                         "EventInstance::setVolume event:/Music/Forest 0.4",
                         "EventInstance::setVolume event:/Ambience/Forest 0.2"}));
    });
}

// Both volumes are held to the same range and can be set before the engine starts.
TEST(SoundEngine, GlobalVolumesStayWithin0To1)
{
    inGame([] {
        const float inf = std::numeric_limits<float>::infinity();
        const struct {
            float given;
            // Finite values are cut to the nearer end. The others have rules of their own:
            // not-a-number gives 0, and infinity gives 1 whatever its sign.
            float kept;
        } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {std::nanf(""), 0.0f}, {inf, 1.0f}, {-inf, 1.0f}};
        for (const auto& c : cases) {
            Kit::setGlobalSoundVolume(c.given);
            Kit::setGlobalMusicVolume(c.given);
            EXPECT_EQ(Kit::getGlobalSoundVolume(), c.kept) << c.given;
            EXPECT_EQ(Kit::getGlobalMusicVolume(), c.kept) << c.given;
        }
        // The sound volume scales every effect started afterwards.
        Kit::setGlobalSoundVolume(0.5f);
        Kit::startSoundEngine();
        Kit::playSound("Step.wav", false, 0.5f, 0.0f, false);
        // The volume asked for times the global one: 0.5 * 0.5 = 0.25.
        EXPECT_EQ(StandIn::channels().back().volume, 0.25f);
    });
}

// The engine starts if at least one of the two switches is on. Effects and preloads need the sound
// switch and playMusic the music switch, while events run with either.
TEST(SoundEngine, DisabledSoundOrMusicStartNothingOfTheirKind)
{
    struct Case {
        const char* name;
        bool sound;
        bool music;
        bool engine;  // whether the engine starts
        int effect;   // playSound's answer
        int music0;   // playMusic's answer
        int event;    // startSoundEvent's answer
    };
    const Case cases[] = {
        {"both off", false, false, false, -1, -1, -1},
        {"sound off", false, true, true, -1, 0, 9000},
        {"music off", true, false, true, 1, -1, 9000},
    };
    for (const Case& c : cases) {
        const std::string log = inGame([&] {
            // Set before the start, because the switches decide whether the engine starts at all.
            Kit::enableSound(c.sound);
            Kit::enableMusic(c.music);
            StandIn::recordCalls(true);
            Kit::startSoundEngine();
            EXPECT_EQ(!StandIn::calls().empty(), c.engine) << c.name;
            EXPECT_EQ(Kit::playSound("Step.wav", false, 1.0f, 0.0f, false), c.effect) << c.name;
            EXPECT_EQ(Kit::playMusic("Song.wav", true), c.music0) << c.name;
            EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), c.event) << c.name;
            EXPECT_EQ(Kit::preloadSound("Step.wav") != nullptr, c.sound) << c.name;
            // These four calls may find no sound with id 0, or no engine. They have no check of
            // their own and just have to come back without harm in every row.
            Kit::stopSound(0);
            Kit::fadeSound(0, kFadeOut, 1.0, 0);
            Kit::soundUpdate(0.5, gx::Vec2());
            Kit::stopAllLoops();
        });
        // The sample rate is logged at start-up, so the line serves as a second sign of whether
        // the engine came up.
        EXPECT_EQ(!linesWith(log, "FMOD sample rate").empty(), c.engine) << c.name;
    }
}

// Each switch makes one kind of layer call fail. Kit must then answer -1 for what depends on it,
// keep the rest working and take later calls without trouble.
TEST(SoundEngine, LayerFailuresGiveNeutralAnswers)
{
    struct Case {
        const char* name;
        void (*fail)(bool);
        Lines fmodLines;  // the beginnings of what the log says
        int effect;
        int event;
        int music;
    };
    // Without banks effects and music still work and just events fail. Without channels it is the
    // other way round: events start, and as no silent loop is playing, stopAllLoops logs nothing.
    const Case cases[] = {
        {"creation", StandIn::failCreate, {}, -1, -1, -1},
        {"bank loads", StandIn::failBankLoad, {"FMOD sample rate: 48000", "  FMOD: stopping loop "}, 1, -1, 0},
        {"channels",
         StandIn::failPlaySound,
         {"FMOD sample rate: 48000", "FMOD loaded 'Master.bank' with 2 events",
          "FMOD 0 => 2 events, 0 => 0 instances, 0k => 0k", "FMOD loaded 'Master.strings.bank' with 0 events",
          "FMOD 2 => 2 events, 0 => 0 instances, 0k => 0k"},
         -1,
         9000,
         -1},
    };
    for (const Case& c : cases) {
        const std::string log = inGame([&] {
            // Comes before the start, so the failure already strikes while the engine is coming
            // up.
            c.fail(true);
            Kit::startSoundEngine();
            EXPECT_EQ(Kit::playSound("Step.wav", false, 1.0f, 0.0f, false), c.effect) << c.name;
            EXPECT_EQ(Kit::startSoundEvent("event:/Music/Boss"), c.event) << c.name;
            EXPECT_EQ(Kit::playMusic("Song.wav", true), c.music) << c.name;
            // In the failing rows this passes on -1, as a caller would that does not check the
            // answer.
            Kit::setVolume(c.effect, 0.5f);
            Kit::fadeSound(c.event, kFadeOut, 1.0, 0);
            Kit::soundUpdate(0.25, gx::Vec2());
            Kit::stopAllLoops();
            Kit::setMusicVolume("", 0.5f);
        });
        const Lines lines = linesWith(log, "FMOD");
        // Ends the test on a different number of lines, since the loop below indexes both lists
        // together.
        ASSERT_EQ(lines.size(), c.fmodLines.size()) << c.name << "\n" << log;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Compares beginnings, because the line about the stopped loop goes on with details
            // that are not fixed here.
            EXPECT_EQ(lines[i].compare(0, c.fmodLines[i].size(), c.fmodLines[i]), 0) << c.name << ": " << lines[i];
        }
    }
}

}  // namespace
