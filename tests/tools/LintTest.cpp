// The asset linter on a small asset set of its own: the clean set passes,
// every planted fault is reported once with the file and line that asks,
// "--part" keeps one group, and the source scan finds the literals the
// manifest lacks, template lookups among them.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/Words.h"
#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/Lint.h"
#include "support/TestSupport.h"
#include "ToolTestSupport.h"

using testsupport::writeFile;

namespace {

using Files = std::map<std::string, std::string>;

// The trailing numbers are the manifest's own line numbers, which the tests expect in findings:
// Logo.png on 5, the Slime family on 7, the gate template on 15. A line added or taken out here
// moves the ones after it, and the expected numbers have to move along.
const char kManifest[] =
    "// the names the fixture's code asks for\n"  // 1
    "complete\n"                                   // 2
    "\tlang\n"                                     // 3
    "frame\n"                                      // 4
    "\tLogo.png  front\n"                          // 5
    "family\n"                                     // 6
    "\tSlime#.png  creatures  0-1\n"               // 7
    "sound\n"                                      // 8
    "\tHit.wav  sound\n"                           // 9
    "profile\n"                                    // 10
    "\tSlime  creatures\n"                         // 11
    "\t\tanimations  walk\n"                       // 12
    "\t\tsounds  hurt\n"                           // 13
    "template\n"                                   // 14
    "\tgate  terrain\n"                            // 15
    "strings\n"                                    // 16
    "\tmenuTitle  front\n"                         // 17
    "story\n"                                      // 18
    "\twakeUp  story\n"                            // 19
    "status\n"                                     // 20
    "\tonGround  story\n";                         // 21

// A sheet's property list holding the frames named.
std::string sheet(const std::vector<std::string>& frames)
{
    // Frame names go into the text as they are, without escaping, so a name must hold no character
    // that has a meaning in XML.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (const std::string& frame : frames) {
        // The one-pixel rectangle is a dummy. The tests plant a missing frame by rewriting or
        // cutting out just the key element, which leaves its value behind, so the spelling of the
        // key element here must match the text they search for.
        text += "<key>" + frame + "</key>\n<dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>\n";
    }
    return text + "</dict>\n</dict>\n</plist>\n";
}

// A complete small set: every name the manifest, the data and the game's
// tables ask for is there.
void replaceIn(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A fatal assertion needs a function returning void and leaves this function, not its caller.
    // When the text is not found, the test is marked failed and goes on with its text unchanged;
    // without the check, replace would throw on npos.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Maps each file name to its contents. The tests plant a fault by searching for exact pieces of
// these texts, so blanks, tabs and words are part of what they rely on. Each call builds a new
// map, and changes made to one copy do not reach the next.
Files cleanSet()
{
    Files files;
    // Two styles with different letters, 0 for overworld and 1 for cave, let a fault hit one
    // letter and spare the other. In a frame format "@" takes the style's letter and "#" a number,
    // so "Floor@_#.png" asks for Floor0_ frames in overworld and Floor1_ frames in cave. The glow
    // and the puddles stand in cave alone and need frames for letter 1 only.
    files["World.txt"] =
        "defaults\n"                     // 1
        "\tstyle  overworld\n"           // 2
        "attributes\n"                   // 3
        "\tdungeonStyles  cave\n"        // 4
        "overworld\n"                    // 5
        "\tattributes\n"                 // 6
        "\t\tstyleChar  0\n"             // 7
        "\t\twallThickness  1-1\n"       // 8
        "\t\toutdoorness  1-1\n"         // 9
        "\t\tlightness  0.8-1\n"         // 10
        "\t\tbackground  fog1\n"         // 11
        "\t\tground  dirt1\n"            // 12
        "\t\twallType  mountain\n"       // 13
        "\t\tskyType  sky\n"             // 14
        "\t\twaterType  water\n"         // 15
        "\t\tmusic\n"                    // 16
        "\t\t\tbpm  96\n"                // 17
        "\t\t\tdirection  up\n"          // 18
        "\tground\n"                     // 19
        "\t\tgrassShapes\n"              // 20
        "\t\t\tformat  Tuft#.png\n"      // 21
        "\t\t\tamount  2-4\n"            // 22
        "\t\t\topacity  1\n"             // 23
        "\t\t\tcolorType  grass\n"       // 24
        "\t\ttiles\n"                    // 25
        "\t\t\timages\n"                 // 26
        "\t\t\t\ttile  Floor@_#.png\n"   // 27
        "\t\t\tfall  0\n"                // 28
        "\t\ttexture\n"                  // 29
        "\t\t\tterrain\n"                // 30
        "\t\t\t\tsize  1x1\n"            // 31
        "\t\t\t\tthresholds  6\n"        // 32
        "\tmaze\n"                       // 33
        "\t\tdifficulty  0.25\n"         // 34
        "\tcolors\n"                     // 35
        "\t\tdirt  b08850\n"             // 36
        "\t\tgrass  5fa03c\n"            // 37
        "\t\trock  8c8478\n"             // 38
        "\t\tplant  4c8c30\n"            // 39
        "\t\twater  3c78c8\n"            // 40
        "cave\n"                         // 41
        "\tattributes\n"                 // 42
        "\t\tstyleChar  1\n"             // 43
        "\t\tshape  rect\n"              // 44
        "\t\twidth  3\n"                 // 45
        "\t\theight  3\n"                // 46
        "\t\twallThickness  1-2\n"       // 47
        "\t\tnumRooms  5-6\n"            // 48
        "\t\tnumKeys  0-1\n"             // 49
        "\t\tnumPuzzles  0-1\n"          // 50
        "\t\tnumSecrets  0-0\n"          // 51
        "\t\tnumDarkRooms  0-1\n"        // 52
        "\t\tnumOpenWalls  0-1\n"        // 53
        "\t\tnumTunnels  0-0\n"          // 54
        "\t\tfriction  1-1\n"            // 55
        "\t\tgoalTeleport  overworld\n"  // 56
        "\t\toutdoorness  0-0\n"         // 57
        "\t\tlightness  0.3-0.7\n"       // 58
        "\t\tflags  boss,goal\n"         // 59
        "\t\titems  map1\n"              // 60
        "\t\tbackground  none\n"         // 61
        "\t\tground  tiles1\n"           // 62
        "\t\twallType  wall\n"           // 63
        "\t\tskyType  sky\n"             // 64
        "\t\twaterType  none\n"          // 65
        "\t\tmusic\n"                    // 66
        "\t\t\tbpm  80\n"                // 67
        "\t\t\tdirection  free\n"        // 68
        "\tground\n"                     // 69
        "\t\tpuddleShapes\n"             // 70
        "\t\t\tformat  Pool@#.png\n"     // 71
        "\t\t\tamount  0-1\n"            // 72
        "\t\t\topacity  0.5\n"           // 73
        "\t\t\tcolorType  water\n"       // 74
        "\t\ttiles\n"                    // 75
        "\t\t\timages\n"                 // 76
        "\t\t\t\ttile  Floor@_#.png\n"   // 77
        "\t\t\t\tglow  Glow@_#.png\n"    // 78
        "\t\t\tfall  1\n"                // 79
        "\tcolors\n"                     // 80
        "\t\tdirt  9c9488\n"             // 81
        "\t\trock  7c7468\n"             // 82
        "\t\tplant  5c7c48\n"            // 83
        "\t\twater  4c6c8c\n";           // 84
    // A record without a leading digit serves both style letters, while "1entrance" serves letter
    // 1 only. That is why turning "gate" into "1gate" leaves letter 0 without a gate, and why the
    // cave, with letter 1, needs "1entranceDungeon".
    files["Entities.txt"] =
        "chest\n"                      // 1
        "\trender\n"                   // 2
        "\t\timage  Chest@_#.png\n"    // 3
        "\tcollision\n"                // 4
        "\t\tcategory  static,item\n"  // 5
        "gate\n"                       // 6
        "\trender\n"                   // 7
        "\t\timage  Gate.png\n"        // 8
        "lamp\n"                       // 9
        "\timages\n"                   // 10
        "\t\tformat  Lamp@#.png\n"     // 11
        "\tchildren\n"                 // 12
        "\t\tglow\n"                   // 13
        "\t\t\trender\n"               // 14
        "\t\t\t\timage  Glow.png\n"    // 15
        "1entrance\n"                  // 16
        "\tname  entrance\n"           // 17
        "1entranceDungeon\n"           // 18
        "\tname  exit\n";              // 19
    // The templates the scene build makes tile kinds of.
    for (const auto& entry : *kAutoEntities) {
        files["Entities.txt"] += entry.second + "\n\tname  " + entry.second + "\n";
    }
    files["Foes.txt"] = "meadow\n\tz  0\n\tstyles  light1\n\tSlime  1-2\n";
    // The profile asks for things in several ways at once: its animation is wanted by the manifest
    // and by "animate", "launch" names a template of Entities.txt, and "spawn" names the profile
    // itself. Changing one word breaks one link and leaves the others whole.
    files["Slime.txt"] =
        "spritesheets\n"         // 1
        "\tSheet.plist\n"        // 2
        "animations\n"           // 3
        "\twalk\n"               // 4
        "\t\tformat  Slime#.png\n"  // 5
        "sounds\n"               // 6
        "\thurt  Hit.wav\n"      // 7
        "behavior\n"             // 8
        "\tidle\n"               // 9
        "\t\tanimate  walk\n"    // 10
        "\t\tlaunch  gate  2\n"  // 11
        "\t\tspawn  Slime\n";    // 12
    files["Common.txt"] = "spritesheets\n\tSheet.plist\n";
    // The dialogue word is looked up with "story-" in front, so "hello" here needs the key
    // "story-hello" in the strings.
    files["Story.txt"] =
        "wakeUp\n"             // 1
        "\tis  onGround\n"     // 2
        "\tactions\n"          // 3
        "\t\tdialogue  hello\n"  // 4
        "\t\tdelay  1\n";      // 5
    // The manifest and the profile both ask for Hit.wav, and the clean set passes with Hit.ogg
    // alone: a sound asked for as .wav is answered by the .ogg file of the same name.
    files["Hit.ogg"] = "OggS";
    std::string strings = "menuTitle  Halvaron\nstory-hello  Kiel: Hello|there   Kiel: Off we go\n";
    // Names with a style letter come once for each letter that asks: Chest0_0 and Chest1_0, Lamp00
    // and Lamp10. In "Lamp10.png" the 1 is the letter and the 0 the number. Pool10 has no partner
    // for letter 0, since overworld has no puddles.
    std::vector<std::string> frames = {"Logo.png", "Slime0.png", "Slime1.png", "Chest0_0.png", "Chest1_0.png",
                                       "Gate.png", "HudItemUnknown.png", "Lamp00.png", "Lamp10.png", "Glow.png",
                                       "Tuft0.png", "Tuft1.png", "Pool10.png"};
    // A floor piece needs its nine variants, 0 to 8, for its style's letter. Three prefixes give
    // 27 frames; there is no "Glow0_" because overworld's tiles name no glow.
    for (int variant = 0; variant < 9; ++variant) {
        for (const char* frame : {"Floor0_", "Floor1_", "Glow1_"}) {
            frames.push_back(frame + std::to_string(variant) + ".png");
        }
    }
    // Item types count from 1 up to and including kNumItemTypes. A type with an empty key gets
    // neither a text nor a frame.
    for (ItemType type = 1; type <= kNumItemTypes; ++type) {
        if (Constants::getItemKey(type).empty()) {
            continue;
        }
        // An item text is a name, one colon, a blank and a description. The tests break it with a
        // second colon and by dropping the blank.
        strings += Constants::getTextKey(type) + "  Thing: A thing\n";
        // A type may have a key and a text but no sprite frame name; an empty name must not end up
        // as a frame in the sheet.
        if (!Constants::getItemSpriteFrameName(type).empty()) {
            frames.push_back(Constants::getItemSpriteFrameName(type));
        }
    }
    for (const auto& entry : *Words::kAchievements) {
        // The key uses the word as the table spells it, the frame name uses it with a capital: a
        // word "abc" would give the key "achievement-abc" and the frame "AchievementAbc.png". The
        // copy is needed because the table's entry must not change.
        std::string word = entry.first;
        strings += "achievement-" + word + "  Done\n";
        // toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast to unsigned char first.
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        frames.push_back("Achievement" + word + ".png");
    }
    // "Key" is 3 bytes long and fits a key cap's 6. The test that plants a name too long puts in
    // "Touches", which has 7.
    for (const auto& entry : *Words::kKeyboard) {
        strings += entry.second + "  Key\n";
    }
    for (const auto& set : *kLanguageFonts) {
        for (const FontDesc& font : *set.second) {
            // The file name is the map's key, so a font listed for more than one language is
            // written again with the same text and stays one file.
            files[std::string(font.file)] = "info face=\"Fixture\"\npage id=0 file=\"FixturePage.png\"\n";
        }
    }
    // Each font description above names this one page. Its content is no real image, which does
    // for the check, as that looks for the file the font names.
    files["FixturePage.png"] = "page";
    files["Strings-en.txt"] = strings;
    // A whole translation: every English key, its own words.
    std::string french = strings;
    // The translation keeps the "|", the three blanks and both "Kiel:" speakers and changes only
    // the words between. The other texts stay equal to English, so the two files have the same
    // keys on the same lines, and a fault can be planted in the French story text by its own
    // wording.
    replaceIn(french, "Hello|there   Kiel: Off we go", "Bonjour|toi   Kiel: On y va");
    files["Strings-fr.txt"] = french;
    // All frames sit in one sheet, the one both profiles name, so a test can take a frame away
    // with a single replacement.
    files["Sheet.plist"] = sheet(frames);
    return files;
}

// Runs the real build and lint on a set of files held in memory. The archive and the manifest stay
// in the test's directory under fixed names, so a test can run the command line tool on what the
// last lint call left there; the next call writes both anew.
class Lint : public ::testing::Test {
protected:
    // Builds the set as the archive command does and lints it.
    assets::LintResult lint(const Files& files, const std::string& part = std::string(),
                            const std::string& manifest = kManifest)
    {
        // The sources get a directory of their own for each call. In a shared one, a file of an
        // earlier set, such as a planted Spit.txt, would still be there and go into the next
        // archive.
        testsupport::TempDir sources;
        for (const auto& file : files) {
            writeFile(sources.file(file.first), file.second);
        }
        size_t count = 0;
        uint64_t size = 0;
        std::string error;
        // EXPECT is used because fatal assertions cannot stand in a function that returns a value.
        // If the build fails, the function still goes on to return a result, and this line is what
        // marks the test as failed.
        EXPECT_TRUE(assets::buildAssets({sources.path()}, _dir.file("Assets.zp"), false, count, size, error)) << error;
        writeFile(_dir.file("required.txt"), manifest);
        assets::LintResult result;
        // An empty part asks for all groups. An error here means the lint could not run at all;
        // gaps in the assets come back as findings with a true return.
        EXPECT_TRUE(assets::lintArchive(_dir.file("Assets.zp"), _dir.file("required.txt"), part, result, error))
            << error;
        return result;
    }

    static std::string all(const assets::LintResult& result)
    {
        std::string text;
        for (const assets::LintFinding& finding : result.findings) {
            text += finding.text() + "\n";
        }
        return text;
    }

    // GoogleTest makes a new fixture object for each test, so no archive or manifest passes from
    // one test to another.
    testsupport::TempDir _dir;
};

TEST_F(Lint, TheCleanSetPasses)
{
    // The tests with planted faults rest on this one: because the unchanged set gives no finding,
    // a single finding there must come from the plant.
    const assets::LintResult result = lint(cleanSet());
    EXPECT_TRUE(result.findings.empty()) << all(result);
    // The list holds the groups named under "complete" in the manifest, here just "lang".
    EXPECT_EQ(result.complete, std::vector<std::string>{"lang"});
}

// One planted fault per check: each is reported exactly once, in its group,
// at the file and line that asks.
TEST_F(Lint, ReportsEachPlantedFaultOnceWhereItIsAsked)
{
    struct Case {
        const char* fault;
        std::function<void(Files&)> plant;
        const char* file;
        int line;
        const char* group;
        const char* message;
    };
    const Case cases[] = {
        {"missing frame",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Logo.png</key>", "<key>Other.png</key>"); },
         "required.txt", 5, "front", "no frame \"Logo.png\""},
        {"family short of its range",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Slime1.png</key>", "<key>Slime2.png</key>"); },
         "required.txt", 7, "creatures", "frames 0 to 1 asked, 1 from 0 on found"},
        {"template missing for one letter", [](Files& f) { replaceIn(f["Entities.txt"], "gate\n", "1gate\n"); },
         "required.txt", 15, "terrain", "no record for style letter \"0\""},
        {"template of a tile kind missing for one letter",
         [](Files& f) {
             // The name comes from the table, so the case follows it when it changes. The line
             // breaks on both sides pin the match to the record's head; the "name" line below
             // holds the same word but has blanks before it.
             const std::string& name = kAutoEntities->begin()->second;
             replaceIn(f["Entities.txt"], "\n" + name + "\n", "\n1" + name + "\n");
         },
         "AreaCreation.cpp", 0, "world", "has no record for style letter \"0\""},
        {"entrance template missing for a dungeon style's letter",
         [](Files& f) { replaceIn(f["Entities.txt"], "1entranceDungeon\n", "0entranceDungeon\n"); }, "World.txt", 43,
         "world", "cave: no template \"1entranceDungeon\""},
        {"template image missing for one letter",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Chest1_0.png</key>", ""); }, "Entities.txt", 3, "terrain",
         "\"Chest1_#.png\" has no frame"},
        {"image format of a tile creator missing for one letter",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Lamp10.png</key>", ""); }, "Entities.txt", 11, "terrain",
         "\"Lamp1#.png\" has no frame"},
        {"child's image missing", [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Glow.png</key>", ""); },
         "Entities.txt", 15, "terrain", "\"Glow.png\" has no frame"},
        {"item icon missing", [](Files& f) { replaceIn(f["Sheet.plist"], "<key>ItemSword.png</key>", ""); },
         "Constants.cpp", 0, "terrain", "no frame \"ItemSword.png\""},
        {"interface icon of an item missing",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>HudItemVozShield.png</key>", ""); }, "Constants.cpp", 0,
         "front", "no frame \"HudItemVozShield.png\""},
        {"style without a key the tiles read",
         [](Files& f) { replaceIn(f["World.txt"], "\t\twallType  mountain\n", ""); }, "World.txt", 5, "world",
         "overworld: attributes.wallType is missing"},
        {"style word outside its table", [](Files& f) { replaceIn(f["World.txt"], "fog1", "fog9"); }, "World.txt", 11,
         "world", "\"fog9\" is no word of its table"},
        {"dungeon style with an unknown dungeon flag",
         [](Files& f) { replaceIn(f["World.txt"], "boss,goal", "boss,gaol"); }, "World.txt", 59, "world",
         "\"gaol\" is no word of the dungeon flags table"},
        {"style item key that names no item", [](Files& f) { replaceIn(f["World.txt"], "map1", "mapp1"); },
         "World.txt", 60, "world", "\"mapp1\" is no item key"},
        {"style bank that is not shipped",
         [](Files& f) { replaceIn(f["World.txt"], "\t\t\tbpm  80\n", "\t\t\tbpm  80\n\t\t\tbanks  Level1.bank\n"); },
         "World.txt", 68, "sound", "cave: no sound bank \"Level1.bank\""},
        {"style without its floor piece",
         [](Files& f) { replaceIn(f["World.txt"], "\t\t\timages\n\t\t\t\ttile  Floor@_#.png\n", ""); },
         "World.txt", 5, "world", "overworld: ground.tiles.images.tile is missing"},
        {"floor piece without one of its nine variants",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Floor1_8.png</key>", ""); }, "World.txt", 77, "terrain",
         "cave: ground.tiles.images.tile \"Floor@_#.png\" has no frame \"Floor1_8.png\""},
        {"floor glow without one of its variants",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Glow1_3.png</key>", ""); }, "World.txt", 78, "terrain",
         "has no frame \"Glow1_3.png\""},
        {"shapes without a frame for the style's letter",
         [](Files& f) { replaceIn(f["Sheet.plist"], "<key>Pool10.png</key>", ""); }, "World.txt", 71, "terrain",
         "cave: ground.puddleShapes.format \"Pool@#.png\" has no frame for style letter \"1\""},
        {"shape count running backwards", [](Files& f) { replaceIn(f["World.txt"], "amount  2-4", "amount  4-2"); },
         "World.txt", 22, "world", "ground.grassShapes.amount \"4-2\" is no range"},
        {"shapes drawn at no opacity", [](Files& f) { replaceIn(f["World.txt"], "opacity  0.5", "opacity  0"); },
         "World.txt", 73, "world", "opacity \"0\" is no number above 0"},
        {"shape colour type outside its table",
         [](Files& f) { replaceIn(f["World.txt"], "colorType  grass", "colorType  gras"); }, "World.txt", 24, "world",
         "\"gras\" is no word of the colour types table"},
        {"shapes tinted with a colour the style does not give",
         [](Files& f) { replaceIn(f["World.txt"], "colorType  water", "colorType  grass"); }, "World.txt", 74,
         "world", "cave: ground.puddleShapes: the style gives no \"grass\" colour"},
        {"unknown flag word", [](Files& f) { replaceIn(f["Entities.txt"], "static,item", "static,bogus"); },
         "Entities.txt", 5, "world", "\"bogus\" is no word of the filters table"},
        {"unknown area flag word in a story rule",
         [](Files& f) { replaceIn(f["Story.txt"], "wakeUp\n", "wakeUp\n\tflags  ~nowhere\n"); }, "Story.txt", 2,
         "story", "flags: \"nowhere\" is no word of the area flags table"},
        {"missing profile", [](Files& f) { replaceIn(f["Foes.txt"], "Slime  1-2", "Slug  1-2"); }, "Foes.txt", 4,
         "creatures", "profile \"Slug\" has no file \"Slug.txt\""},
        {"animation key missing from a profile",
         [](Files& f) { replaceIn(f["Slime.txt"], "animate  walk", "animate  jump"); }, "Slime.txt", 10, "creatures",
         "animates \"jump\""},
        {"profile named only by another's behaviour, with a fault of its own",
         [](Files& f) {
             // Slime's behaviour is now the one place that names Spit. The file exists, so the
             // missing profile check stays quiet, and the finding inside it shows that the linter
             // follows names from one profile into the next. The animation's line, 2, is reported,
             // not that of its format.
             replaceIn(f["Slime.txt"], "spawn  Slime", "spawn  Spit");
             f["Spit.txt"] = "animations\n\tfly\n\t\tformat  Spit#.png\n";
         },
         "Spit.txt", 2, "creatures", "\"Spit#.png\" has no frame"},
        {"profile a behaviour launches missing",
         [](Files& f) { replaceIn(f["Slime.txt"], "launch  gate", "launch  Spit"); }, "Slime.txt", 11, "creatures",
         "profile \"Spit\" has no file \"Spit.txt\""},
        {"animation frames missing", [](Files& f) { replaceIn(f["Slime.txt"], "Slime#.png", "Slim#.png"); },
         "Slime.txt", 4, "creatures", "\"Slim#.png\" has no frame"},
        {"sound neither file nor event", [](Files& f) { replaceIn(f["Slime.txt"], "hurt  Hit.wav", "hurt  Gone.wav"); },
         "Slime.txt", 7, "sound", "\"Gone.wav\" is neither a sound file"},
        {"\"//\" in a text", [](Files& f) { replaceIn(f["Strings-en.txt"], "Halvaron\n", "Halvaron // the game\n"); },
         "Strings-en.txt", 1, "lang", "\"menuTitle\" holds \"//\""},
        {"placeholder lost in a translation",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "Bonjour|toi", "Bonjour toi"); }, "Strings-fr.txt", 2, "lang",
         "has 0 \"|\" where English has 1"},
        {"line break of three blanks lost in a translation",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "toi   Kiel", "toi Kiel"); }, "Strings-fr.txt", 2, "lang",
         "has 0 \"three blanks\" where English has 1"},
        {"tab added in a translation",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "Bonjour|toi", "Bonjour|toi\tla"); }, "Strings-fr.txt", 2,
         "lang", "has 1 \"tab\" where English has 0"},
        {"speaker translated",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "Kiel: On y va", "Quiel: On y va"); }, "Strings-fr.txt", 2,
         "lang", "changes the speakers of English"},
        {"translated item text with a second colon",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "item-life  Thing: A thing", "item-life  Chose: Une: chose"); },
         "Strings-fr.txt", 3, "lang", "\"item-life\" is not \"name: description\""},
        {"key name too long for its cap",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "  Key\n", "  Touches\n"); }, "Strings-fr.txt", -1, "lang",
         "is longer than a key cap's 6 bytes"},
        {"translation missing a key",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "menuTitle  Halvaron\n", ""); }, "Strings-fr.txt", 0, "lang",
         "lacks 1 English key(s), the first \"menuTitle\""},
        {"translation key English lacks",
         [](Files& f) { replaceIn(f["Strings-fr.txt"], "Halvaron\n", "Halvaron\nmenuTitel  Halvaron\n"); },
         "Strings-fr.txt", 2, "lang",
         "\"menuTitel\" is no key of English"},
        {"font page image missing",
         [](Files& f) {
             // The first font of the table's first language is used, whichever that is. The
             // finding goes to the game's table, since that is where the font is asked for.
             const std::string first((*kLanguageFonts->begin()->second)[0].file);
             replaceIn(f[first], "FixturePage.png", "GonePage.png");
         },
         "Constants.cpp", 0, "lang", "names no page image in the archive (\"GonePage.png\")"},
        {"missing story- key", [](Files& f) { replaceIn(f["Story.txt"], "dialogue  hello", "dialogue  goodbye"); },
         "Story.txt", 4, "story", "no English text \"story-goodbye\""},
        {"unknown action word", [](Files& f) { replaceIn(f["Story.txt"], "delay  1", "dance  1"); }, "Story.txt", 5,
         "story", "action \"dance\" is no action the story runner knows"},
        {"unknown status", [](Files& f) { replaceIn(f["Story.txt"], "is  onGround", "is  onFire"); }, "Story.txt", 2,
         "story", "status \"onFire\""},
        {"data file that stops early", [](Files& f) { f["Story.txt"] += "late\n\t\tdeep  1\n\todd  1\n"; },
         "Story.txt", 8, "story", "reading stops here"},
        {"item text missing", [](Files& f) {
             // The key is renamed in both languages. In English alone, the French file would lack
             // "item-bombs" and hold an "item-bomb" English does not know, and the one fault would
             // bring more findings.
             for (const char* file : {"Strings-en.txt", "Strings-fr.txt"}) {
                 replaceIn(f[file], "item-bomb  ", "item-bombs  ");
             }
         },
         "Constants.cpp", 0, "hero", "\"bomb\": no English text \"item-bomb\""},
        {"item text with a second colon",
         [](Files& f) { replaceIn(f["Strings-en.txt"], "item-life  Thing: A thing", "item-life  Thing: A: thing"); },
         "Strings-en.txt", 3, "hero", "\"item-life\" is not \"name: description\""},
        {"item text without the blank after its colon",
         [](Files& f) { replaceIn(f["Strings-en.txt"], "item-life  Thing: A thing", "item-life  Thing:A thing"); },
         "Strings-en.txt", 3, "hero", "\"item-life\" is not \"name: description\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts from a new clean set, so plants do not add up.
        Files files = cleanSet();
        c.plant(files);
        const assets::LintResult result = lint(files);
        // This must be fatal: the lines below read the first finding, which does not exist when
        // the list is empty. It ends the whole test, so the cases after a failing one are not run.
        ASSERT_EQ(result.findings.size(), 1u) << all(result);
        const assets::LintFinding& finding = result.findings[0];
        // When the name has no slash, rfind gives npos, adding 1 wraps to 0, and the whole name is
        // compared.
        EXPECT_EQ(finding.file.substr(finding.file.rfind('/') + 1), c.file);
        if (c.line >= 0) {  // -1: a line the fixture's tables place
            EXPECT_EQ(finding.line, c.line);
        }
        EXPECT_EQ(finding.group, c.group);
        EXPECT_NE(finding.message.find(c.message), std::string::npos) << finding.message;
    }
}

TEST_F(Lint, PartKeepsOneGroupAndTheCommandFailsOnlyOnChecks)
{
    // Two faults in two groups, and none in "lang", the one group the manifest calls complete. The
    // checks below need all three states.
    Files files = cleanSet();
    replaceIn(files["Slime.txt"], "hurt  Hit.wav", "hurt  Gone.wav");  // sound
    replaceIn(files["Story.txt"], "delay  1", "dance  1");             // story
    EXPECT_EQ(lint(files).findings.size(), 2u);
    // The same files are linted again, so the change from two findings to one comes from the part
    // alone.
    const assets::LintResult story = lint(files, "story");
    ASSERT_EQ(story.findings.size(), 1u) << all(story);
    EXPECT_EQ(story.findings[0].group, "story");
    EXPECT_TRUE(lint(files, "lang").findings.empty());

    // The archive is the one left by the last call above, made with the part "lang". The part
    // narrows what is reported and not what is built, so the tool still meets both faults.
    const std::string archive = tooltest::quoted(_dir.file("Assets.zp"));
    const std::string manifest = tooltest::quoted(_dir.file("required.txt"));
    std::string output;
    // The open-work report counts every group and never fails.
    EXPECT_EQ(tooltest::runTool("lint " + archive + " " + manifest, output), 0) << output;
    // Group names are padded to 15 columns before the count: "sound" with 10 blanks, "lang" with
    // 11. A change to the report's layout breaks these strings.
    EXPECT_NE(output.find("sound          1"), std::string::npos) << output;
    EXPECT_NE(output.find("lang           0  complete"), std::string::npos) << output;
    // The complete groups (lang) pass; a group with a gap fails.
    EXPECT_EQ(tooltest::runTool("lint --complete " + archive + " " + manifest, output), 0) << output;
    EXPECT_EQ(tooltest::runTool("lint --part story " + archive + " " + manifest, output), 1) << output;
    EXPECT_NE(output.find("Story.txt:5: story: action \"dance\""), std::string::npos) << output;
    // A group that does not exist is an error and not an empty, passing result; otherwise a
    // misspelt name would look like success.
    EXPECT_EQ(tooltest::runTool("lint --part nothing " + archive + " " + manifest, output), 1) << output;
    EXPECT_NE(output.find("no group \"nothing\""), std::string::npos) << output;
}

// An entry marked "owed" is a gap open work has still to fill: shown, but no
// failure of a complete group; once nothing of it is missing the mark itself
// is the gap.
TEST_F(Lint, OwedEntriesShowWithoutFailingACompleteGroupUntilTheyArrive)
{
    std::string manifest = kManifest;
    // "creatures" has to be a complete group here, as only then does "--complete" look at it and
    // the owed mark make a difference.
    replaceIn(manifest, "complete\n\tlang\n", "complete\n\tlang\n\tcreatures\n");
    // The entry stands under "template", hence the message about a template. The added "creatures"
    // line moves gate from 15 to 16, which puts Wyrm on 17.
    replaceIn(manifest, "\tgate  terrain\n", "\tgate  terrain\n\tWyrm  creatures  owed\n");
    const assets::LintResult owed = lint(cleanSet(), std::string(), manifest);
    ASSERT_EQ(owed.findings.size(), 1u) << all(owed);
    EXPECT_TRUE(owed.findings[0].owed);
    EXPECT_EQ(owed.findings[0].line, 17);
    EXPECT_NE(owed.findings[0].text().find("\"Wyrm\": no template of that name (owed)"), std::string::npos)
        << owed.findings[0].text();

    const std::string args =
        tooltest::quoted(_dir.file("Assets.zp")) + " " + tooltest::quoted(_dir.file("required.txt"));
    std::string output;
    EXPECT_EQ(tooltest::runTool("lint --complete " + args, output), 0) << output;
    // The owed gap still counts in the group's total and is named again in brackets, so the group
    // shows as complete with 1 open.
    EXPECT_NE(output.find("creatures      1  complete  (1 owed)"), std::string::npos) << output;
    EXPECT_EQ(tooltest::runTool("lint --part creatures " + args, output), 1) << output;

    // Slime's profile is there with all it needs, so the mark on it is out of date. Wyrm is still
    // missing, which makes two findings: the stale mark first, then the owed gap.
    replaceIn(manifest, "\tSlime  creatures\n", "\tSlime  creatures  owed\n");
    const assets::LintResult arrived = lint(cleanSet(), std::string(), manifest);
    ASSERT_EQ(arrived.findings.size(), 2u) << all(arrived);
    // The finding about a stale mark is not itself owed. If it were, "--complete" would excuse it
    // and the mark would never have to be removed.
    EXPECT_FALSE(arrived.findings[0].owed);
    EXPECT_NE(arrived.findings[0].message.find("\"Slime\" is marked owed but nothing of it is missing"),
              std::string::npos)
        << arrived.findings[0].message;
    // The paths in args are still right, because lint wrote the new archive and manifest over the
    // old ones.
    EXPECT_EQ(tooltest::runTool("lint --complete " + args, output), 1) << output;
}

// The banks as the game loads them: the strings bank names every event,
// and no bank holds more events than the game reads of one.
TEST_F(Lint, BanksAreListedInTheStringsBankAndHeldToTheGamesCount)
{
    // Lints the clean set with one bank added and returns each finding as group, file and message.
    // Findings of other groups are kept too, so comparing the whole list also shows that the bank
    // causes nothing else.
    const auto soundFindings = [this](const std::string& bank, const std::string& strings) {
        Files files = cleanSet();
        files["Test.bank"] = bank;
        // Empty text means no strings bank file at all, which is a different case from a bank that
        // lists nothing.
        if (!strings.empty()) {
            files["Master.strings.bank"] = strings;
        }
        std::vector<std::string> found;
        for (const assets::LintFinding& finding : lint(files).findings) {
            found.push_back(finding.group + " " + finding.file + ": " + finding.message);
        }
        return found;
    };
    const std::string two = "halvaron-bank 2\nevent:/A 500\nevent:/B 500\n";
    EXPECT_EQ(soundFindings(two, "halvaron-bank 2\nstring event:/A\nstring event:/B\n"),
              std::vector<std::string>{});
    // The gap is reported against the strings bank, which lacks the entry, and not against
    // Test.bank, which holds the event.
    EXPECT_EQ(soundFindings(two, "halvaron-bank 2\nstring event:/A\n"),
              std::vector<std::string>{"sound Master.strings.bank: event \"event:/B\" is not listed"});
    // With no strings bank there is one finding for the lot, not one for each of the two events.
    EXPECT_EQ(soundFindings(two, ""),
              std::vector<std::string>{"sound Master.strings.bank: no strings bank: the banks' events have no paths"});

    // Numbers 0 to 128 make 129 events, one more than the game reads. All of them are listed in
    // the strings bank, so the count is the only thing left to report.
    std::string many = "halvaron-bank 2\n";
    std::string strings = "halvaron-bank 2\n";
    for (int n = 0; n < 129; ++n) {
        many += "event:/E" + std::to_string(n) + " 100\n";
        strings += "string event:/E" + std::to_string(n) + "\n";
    }
    EXPECT_EQ(soundFindings(many, strings),
              std::vector<std::string>{"sound Test.bank: sound bank holds 129 events; the game reads the first 128"});
}

TEST_F(Lint, SourceScanFindsTheLiteralsTheManifestLacks)
{
    testsupport::TempDir src;
    writeFile(src.file("Fixture.cpp"),
              "// \"Commented.png\" is no request\n"                     // 1
              "const char* listed = \"Logo.png\";\n"                     // 2
              "const char* unlisted = \"Unlisted.png\";\n"               // 3
              "std::string built = name + \".png\" + \"%s.ogg\";\n"      // 4
              "auto a = Game::getLocalizedString(\"menuTitle\");\n"      // 5
              "auto b = Game::getLocalizedString( \"menuGone\" );\n"     // 6
              "auto c = Profile::get(\"Slime\");\n"                      // 7
              "auto d = Profile::get(\"Ghost\");\n"                      // 8
              "/* \"Block.wav\"\n   \"Block2.wav\" */ play(\"event:/Music/Boss\");\n"  // 9, 10
              "const char* raw = R\"x(say \"Raw.png\")x\"; char q = '\"';\n"  // 11
              "const char* after = \"After.fnt\";\n"                    // 12
              "auto e = area.autoEntity(\"gate\", at);\n"                // 13
              "auto f = area.autoEntity(open ? \"gate\" : \"Portcullis\", at);\n"  // 14
              "auto g = World::getEntityData(\"Drawbridge.render.image\");\n"     // 15
              "auto h = pick(open ? \"Lever\" : \"gate\"); World::getAnyEntityData(name, 'c');\n"  // 16
              // sound keys asked of the shared profile and of one named
              "Profile::get(kCommon)->playSound(\"click\", false, 0, false); playCommonSound(\"clack\");\n"  // 17
              "common->playSound(k > f(0.5) ? \"click\" : k > 0.25 ? \"hiss\" : \"click\", false, 0, false);\n"  // 18
              "Profile::get(\"Slime\")->playSound(\"hurt\", at); Profile::get(\"Slime\")->playSound(\"roar\", at);\n"  // 19
              "other->playSound(\"anything\"); log(\"click\", common->playSound(key, at));\n");  // 20
    std::string manifest = kManifest;
    // "click" is listed under Common and "hurt" under Slime, so the scan has to check each sound
    // key against the profile it is asked of.
    replaceIn(manifest, "\t\tsounds  hurt\n", "\t\tsounds  hurt\n\tCommon  front\n\t\tsounds  click\n");
    writeFile(_dir.file("required.txt"), manifest);
    std::vector<assets::LintFinding> findings;
    std::string error;
    ASSERT_TRUE(assets::scanSources({src.path()}, _dir.file("required.txt"), findings, error)) << error;
    std::vector<std::pair<int, std::string>> found;
    for (const assets::LintFinding& finding : findings) {
        // Cutting the message at " is not" leaves the kind and the name. If those words are
        // absent, find gives npos and the whole message stays, which then fails the comparison.
        found.emplace_back(finding.line, finding.message.substr(0, finding.message.find(" is not")));
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "asset name \"Unlisted.png\""}, {6, "strings key \"menuGone\""}, {8, "profile \"Ghost\""},
        {10, "asset name \"event:/Music/Boss\""}, {12, "asset name \"After.fnt\""},
        {14, "template \"Portcullis\""}, {15, "template \"Drawbridge\""},
        {17, "sound key \"clack\" of the profile \"Common\""}, {18, "sound key \"hiss\" of the profile \"Common\""},
        {19, "sound key \"roar\" of the profile \"Slime\""}};
    EXPECT_EQ(found, expected);

    std::string output;
    // Run as a command, the scan returns 1 when it has findings. The search for the file name and
    // line works whatever directory comes before them in the output.
    EXPECT_EQ(tooltest::runTool("lint-sources " + tooltest::quoted(_dir.file("required.txt")) + " " +
                                    tooltest::quoted(src.path()),
                                output),
              1);
    EXPECT_NE(output.find("Fixture.cpp:3: source: asset name \"Unlisted.png\""), std::string::npos) << output;
}

}  // namespace
