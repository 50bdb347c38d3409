// The music an area chooses when its scene is built, as one table: the
// hero's progress, the area's flags and pattern, the boss and the style's
// music record pick an event of the game's own banks or a file of the
// style's list, and what the music system then starts is read back from
// our sound layer's call log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SoundFixture.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit.h"
#include "base/ValTree.h"
#include "flow/Flux_testing.h"
#include "fmod/FmodStandIn.h"
#include "game/AreaTestSupport.h"
#include "support/ShippedStory.h"
#include "systems/MusicSystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

namespace StandIn = FMOD::StandIn;

// Every row of one table runs through the same steps: set the shared game state, build a style and
// an area from the row, let the area choose, then hand the choice to MusicSystem and read what the
// layer was asked to start. The choice and the call are checked separately, so a failure shows
// which half went wrong.
TEST(AreaAmbience, EachPlaceStartsTheMusicItsRulesChoose)
{
    soundtest::inGame(
        [] {
            // The engine has to run before banks can be loaded into it. Both are done once, ahead
            // of the table, and the rows share them.
            Kit::startSoundEngine();
            for (const char* bank : {"Overworld.bank", "Boss.bank"}) {
                Kit::loadBank(bank);
            }
            struct Case {
                const char* place;
                // Becomes the third coordinate of the area's position: 0 in the overworld and home
                // rows, -1 in the cellar, 1 in the dungeon and boss rows.
                int z;
                uint64_t flags;
                PatternType pattern;
                bool sword;
                BossStatus boss;
                const char* music;      // the style's music record, one line a child
                // Put into ambienceFilename before the choice is made; empty stands for an area
                // that has not chosen yet.
                const char* before;     // chosen at an earlier visit
                int running;            // the running index before
                bool styleChange;       // the area entered differs in style from the one left
                const char* chosen;
                // Differs from the chosen name for files: the area chooses EntranceAmbienceB.wav,
                // and the layer is seen playing EntranceAmbienceB.ogg.
                const char* started;    // the first words of the sound layer's call
                // Stands last and has a default so that the rows which do not concern the ship can
                // leave it out.
                int shipFall = 0;       // the "shipFall" items held
            };
            // Three files, so the index wraps: a running index of 5 gives 5 % 3 = 2, the third
            // file. An entrance at index 0 takes the second file instead of the first.
            const char* kFiles = "files\n\tfile  EntranceAmbienceB.wav\n\tfile  EntranceAmbienceC.wav\n"
                                         "\tfile  BeforeBossAmbienceB.wav\n";
            const Case cases[] = {
                {"overworld before the sword", 0, 0, 0, false, BossStatus::undefeated, "event  event:/World", "",
                 0, false, "event:/Home", "EventInstance::start event:/Home"},
                {"cellar before the sword", -1, 0, 0, false, BossStatus::undefeated, "event  event:/World", "", 0,
                 false, "event:/Home", "EventInstance::start event:/Home"},
                {"overworld with the sword", 0, 0, 0, true, BossStatus::undefeated, "event  event:/World", "", 0,
                 false, "event:/World", "EventInstance::start event:/World"},
                {"home music chosen again with the sword", 0, 0, 0, true, BossStatus::undefeated,
                 "event  event:/World", "event:/Home", 0, false, "event:/World", "EventInstance::start event:/World"},
                {"chosen again after a segue's silence", 0, 0, 0, true, BossStatus::undefeated,
                 "event  event:/World", "SilenceStereo.wav", 0, false, "event:/World",
                 "EventInstance::start event:/World"},
                {"an earlier choice kept", 1, kFlagBeforeBoss, 0, true, BossStatus::undefeated, "", "event:/Goal", 0,
                 false, "event:/Goal", "EventInstance::start event:/Goal"},
                {"before the boss", 1, kFlagBeforeBoss, 0, true, BossStatus::undefeated, "", "", 0, false,
                 "event:/BeforeBoss", "EventInstance::start event:/BeforeBoss"},
                {"before the boss without the sword", 1, kFlagBeforeBoss | kFlagSwordless, 0, true,
                 BossStatus::undefeated, "", "", 0, false, "event:/BeforeBossSwordless",
                 "EventInstance::start event:/BeforeBossSwordless"},
                {"the boss", 1, kFlagBoss, 0, true, BossStatus::undefeated, "", "", 0, false, "event:/Boss",
                 "EventInstance::start event:/Boss"},
                {"the boss beaten", 1, kFlagBoss, 0, true, BossStatus::defeated, "", "", 0, false,
                 "event:/AfterBoss", "EventInstance::start event:/AfterBoss"},
                {"an item room", 1, 0, kPatternItem, true, BossStatus::undefeated, "event  event:/Dungeon", "", 0,
                 false, "event:/ItemRoom", "EventInstance::start event:/ItemRoom"},
                {"a dungeon room of no music", 1, 0, 0, true, BossStatus::undefeated, "", "", 0, false,
                 "event:/World", "EventInstance::start event:/World"},
                // The running index picks from the list; an entrance never
                // opens with the first file...
                {"an overworld room", 0, 0, 0, true, BossStatus::undefeated, kFiles, "", 0, false,
                 "EntranceAmbienceB.wav", "System::playSound EntranceAmbienceB.ogg"},
                {"an overworld room further on", 0, 0, 0, true, BossStatus::undefeated, kFiles, "", 5, false,
                 "BeforeBossAmbienceB.wav", "System::playSound BeforeBossAmbienceB.ogg"},
                {"an overworld entrance", 0, kFlagEntrance, 0, true, BossStatus::undefeated, kFiles, "", 0, false,
                 "EntranceAmbienceC.wav", "System::playSound EntranceAmbienceC.ogg"},
                // ...a change of style starts the list again...
                {"a room after a change of style", 0, 0, 0, true, BossStatus::undefeated, kFiles, "", 5, true,
                 "EntranceAmbienceB.wav", "System::playSound EntranceAmbienceB.ogg"},
                {"an entrance after a change of style", 0, kFlagEntrance, 0, true, BossStatus::undefeated, kFiles, "",
                 5, true, "EntranceAmbienceC.wav", "System::playSound EntranceAmbienceC.ogg"},
                // ...and a list of one has no other.
                {"an entrance with one file", 0, kFlagEntrance, 0, true, BossStatus::undefeated,
                 "files\n\tfile  EntranceAmbienceB.wav\n", "", 0, false, "EntranceAmbienceB.wav",
                 "System::playSound EntranceAmbienceB.ogg"},
                // Home is quiet once the ship lies fallen (the count the
                // story hands over), not while it falls.
                {"home after the fall", 0, 0, kPatternHome, true, BossStatus::undefeated, "event  event:/World", "",
                 0, false, "SilenceStereo.wav", "System::playSound SilenceStereo.ogg",
                 shippedstory::gives("shipDown", kItemShipFall)},
                {"home as the ship falls", 0, 0, kPatternHome, true, BossStatus::undefeated, "event  event:/World",
                 "", 0, false, "event:/World", "EventInstance::start event:/World", 1},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.place);
                // The hero, the music system and the world are shared by all rows, so what the row
                // before left behind is cleared first.
                gametest::clearEntities();
                MusicSystem::clear();
                // The list is filled anew with undefeated bosses and then entry 1 takes the row's
                // status, so a boss beaten in one row does not stay beaten in the next.
                worldstate::world.bossStatuses.assign(11, BossStatus::undefeated);
                worldstate::world.bossStatuses[1] = c.boss;
                std::map<ItemType, int> gear;
                if (c.sword) {
                    gear[kItemSword] = 1;
                }
                gear[kItemShipFall] = c.shipFall;
                gametest::addHero(gear);

                std::string style = "style\n\tattributes\n\t\tmusic\n";
                std::string line;
                // Indents the row's music record by three tabs so that it lies below the "music"
                // node. The record's own tabs are kept: "files" ends up with three tabs and its
                // "file" lines with four, which makes them its children. A last line without a
                // line break gets one, and an empty record leaves "music" without children.
                for (const char* p = c.music; *p != '\0'; ++p) {
                    line += *p;
                    if (*p == '\n' || p[1] == '\0') {
                        style += "\t\t\t" + line + (*p == '\n' ? "" : "\n");
                        line.clear();
                    }
                }
                ValTree def;
                def.parseData(style);
                Area area(def.getFirstChild());
                area.setup(21, 20, 1, '1', 0, c.pattern, {}, V3i(0, 0, c.z), V3i::INVALID, c.flags, 1.0f, 1.0f);
                // Set after setup, so that nothing setup does can replace the earlier choice the
                // row wants to test.
                area.ambienceFilename = c.before;
                // This index and the style flag below are static and outlive the area, so every
                // row has to set both, even to 0 and false.
                Area::globalAmbienceIndex = c.running;
                Flux::fluxHasStyleDifference = c.styleChange;
                area.setAmbienceFilename();
                EXPECT_EQ(area.ambienceFilename, c.chosen);
                // An earlier choice that comes out unchanged counts as kept and must not use up a
                // place in the list. The home music is left out of this, since it is chosen
                // afresh.
                const bool kept = std::string(c.before) == c.chosen && c.before != std::string("event:/Home");
                // A change of style puts the index back to 0 before the choice is counted. With 5
                // running, a change of style ends at 1, while the same row without one ends at 6.
                const int running = c.styleChange ? 0 : c.running;
                EXPECT_EQ(Area::globalAmbienceIndex, kept ? running : running + 1)
                    << "each new choice moves the running index on";

                // Recording covers just the hand-over to the music system, so the count below is
                // not disturbed by calls from setting up or from earlier rows.
                StandIn::clearCalls();
                StandIn::recordCalls(true);
                MusicSystem::setMusicFile(area.ambienceFilename);
                MusicSystem::play();
                // Exactly one start is wanted: none would be silence, two would be the music laid
                // over itself. As the words are a prefix, event:/BeforeBoss would match
                // event:/BeforeBossSwordless too; the exact name is settled by the check on
                // ambienceFilename above.
                EXPECT_EQ(soundtest::callsStartingWith(c.started).size(), 1u);
                // Switched off before the music is stopped, which keeps the stop out of the log.
                StandIn::recordCalls(false);
                MusicSystem::stop();
            }
            gametest::clearEntities();
            // The flag is static, so it is put back for whatever runs after this test.
            Flux::fluxHasStyleDifference = false;
        },
        soundtest::Files::Archive, HALVARON_ASSETS_ARCHIVE);
}

}  // namespace
