/*
 * Checks the world's data lookups against the real data files and against small texts whose
 * answers can be worked out by hand. Most tests first build a WorldFiles or OwnWorldFiles, which
 * points file access at a folder and has World read it; when that object goes, the old search
 * paths return and the world is cleared. The World calls then answer from the parsed trees and
 * from the shared `world` state, where style keys, letters, colour lists and gate tiles are kept
 * between calls. Order therefore matters: several tests ask, change the data and ask again. A
 * level's style is set by assigning through the reference that World::getStyleKey returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "look/Kit_sprites.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "platform/GXFileUtils.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/TestSupport.h"

namespace {

using worldstate::world;

const std::string kAssetData = std::string(HALVARON_SOURCE_DIR) + "/assets/data/";

// Points the game's file access at one folder for the test, reads the world
// data from it, and puts everything back afterwards.
class WorldFiles {
public:
    // The old paths are copied in the initializer list, before the body replaces them. The paths
    // must be switched and the cached lookups dropped before World::init, which would otherwise
    // read from wherever files were found before.
    explicit WorldFiles(const std::string& folder) : _saved(gx::FileUtils::getInstance()->getSearchPaths())
    {
        gx::FileUtils::getInstance()->setSearchPaths({folder});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::init();
    }
    // Undoes the constructor in full: the next test finds the former search paths, no cached
    // lookups from this folder, and no remembered levels, letters or colours.
    ~WorldFiles()
    {
        gx::FileUtils::getInstance()->setSearchPaths(_saved);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::clearWorld();
    }

private:
    std::vector<std::string> _saved;
};

// A folder holding a World.txt (and optionally Entities.txt) of the test's own.
class OwnWorldFiles {
public:
    // Writes the files first and starts WorldFiles last, since its constructor reads them at once.
    // With no entity text, no Entities.txt is written at all, so the file is missing rather than
    // empty.
    OwnWorldFiles(const std::string& worldText, const std::string& entityText = "")
    {
        testsupport::writeFile(_dir.file("World.txt"), worldText);
        if (!entityText.empty()) {
            testsupport::writeFile(_dir.file("Entities.txt"), entityText);
        }
        _files.reset(new WorldFiles(_dir.path() + "/"));
    }

private:
    // Declared before _files so that it is destroyed after it: members go in reverse order, and
    // the search paths must be restored while the folder object still exists.
    testsupport::TempDir _dir;
    // A pointer, because a plain member would be constructed before the constructor's body had
    // written the files.
    std::unique_ptr<WorldFiles> _files;
};

// Tabs give the nesting and two spaces part a key from its value. The gaps matter to the tests:
// "nameless" has a styleChar without a value, "tall" alone is swordless, "plain" has no colours,
// and "meadow" has records for dark1, dark2 and sand but none for dark3 or the light styles.
const char* const kStyles = R"(defaults
	style  meadow
meadow
	attributes
		styleChar  m
	colors
		dirt  101010
		grass  202020
		key  303030
		plant  404040
		water  505050
		dark1
			rock  606060
		dark2
			water  707070
		sand
			grass  808080
nameless
	attributes
		styleChar
tall
	attributes
		styleChar  q
		swordless  1
plain
	attributes
		styleChar  p
)";

// Two lowercase digits for each channel, so a colour of 16, 16, 16 gives "101010" and can be
// compared with the text in kStyles; a mismatch then prints readably.
std::string hex(const gx::Color3B& c)
{
    return Kit::format("%02x%02x%02x", c.r, c.g, c.b);
}

std::vector<std::string> hexes(const std::vector<gx::Color3B>& colors)
{
    std::vector<std::string> out;
    for (const gx::Color3B& c : colors) {
        out.push_back(hex(c));
    }
    return out;
}

// ---- the real data files ------------------------------------------------------

TEST(WorldDataFiles, TheWorldFileNamesEveryStyleTheWorldAsksFor)
{
    WorldFiles files(kAssetData);
    const ValTree& data = World::getData();
    EXPECT_EQ(data.query("defaults.style").getStr(), "overworld");
    V3f blockSize;
    // The expected width and height differ from the 16 x 16 x 16 passed in, so the check passes
    // only if the file's own text was read.
    Constants::parseBlockSize(data.query("defaults.blockSize").getStr(), blockSize, V3f(16, 16, 16));
    // An area of 21 x 20 tiles fills the 420 x 240 screen.
    EXPECT_EQ(blockSize, V3f(20, 12, 16));
    EXPECT_GT(data.query("defaults.waterDepth").getFloat(), 0.0);
    EXPECT_TRUE(data.query("defaults.shader.outdoor").hasChildren());
    EXPECT_TRUE(data.query("defaults.shader.indoor").hasChildren());

    std::vector<std::string> dungeonStyles;
    split(data.query("attributes.dungeonStyles").getStr(), ',', dungeonStyles, true);
    const std::set<std::string> listed(dungeonStyles.begin(), dungeonStyles.end());
    for (const char* name : {"psychedelic", "ship1", "tower1", "fear1", "fire1", "acid1", "psychedelic2", "ice1"}) {
        EXPECT_EQ(listed.count(name), 1u) << name;
    }
    int stones = 0;
    int harwks = 0;
    for (const std::string& name : dungeonStyles) {
        // Each comparison adds 1 when the name contains the word anywhere, so numbered variants
        // count too.
        stones += name.find("stone") != std::string::npos;
        harwks += name.find("harwk") != std::string::npos;
    }
    EXPECT_GE(stones, 1);
    EXPECT_GE(harwks, 1);

    // Every dungeon style, and every style a dungeon's extra levels or
    // entrance take, is a dungeon-shaped record with every key the dungeon
    // builder reads.
    std::vector<std::string> shaped = dungeonStyles;
    // These styles are checked for shape and keys like the listed ones, but are kept out of the
    // letter count further down.
    for (const char* extra : {"tower2", "tower3", "acid2", "acid3"}) {
        shaped.push_back(extra);
    }
    std::set<char> letters;
    for (const std::string& name : shaped) {
        const ValTree& attributes = data.getChild(name).getChild("attributes");
        // An assertion that ends the test, since the checks below would mean nothing on a missing
        // record.
        ASSERT_FALSE(attributes.isNull()) << name;
        for (const char* key : {"styleChar", "shape", "width", "height", "wallThickness", "numRooms",
                                "numKeys", "numPuzzles", "numSecrets", "numDarkRooms", "numOpenWalls",
                                "numTunnels", "friction", "goalTeleport", "outdoorness", "lightness",
                                "flags"}) {
            EXPECT_FALSE(attributes.getChild(key).getStr().empty()) << name << " " << key;
        }
        EXPECT_GT(attributes.getChild("width").getInt(), 0) << name;
        EXPECT_GT(attributes.getChild("height").getInt(), 0) << name;
        // A result of 0 would mean that no word in the text was found in the list of flag words.
        EXPECT_NE(Kit::parseFlags(attributes.getChild("flags").getStr(), Words::kDungeonFlags), 0) << name;
        std::vector<std::string> items;
        split(attributes.getChild("items").getStr(), ',', items, true);
        for (const std::string& item : items) {
            EXPECT_NE(Constants::getItemType(item), 0) << name << " " << item;
        }
        // Towers must do without keys and tunnels (see the file's head).
        if (attributes.getChild("shape").getStr() == "tower") {
            EXPECT_EQ(attributes.getChild("numKeys").getStr(), "0-0") << name;
            EXPECT_EQ(attributes.getChild("numTunnels").getStr(), "0-0") << name;
        }
        // Only the listed styles add a letter, so an extra level may share the letter of another
        // style. A set drops repeats: two listed styles with the same first letter would leave it
        // one short of the list, and the size check after the loop would fail.
        if (std::find(dungeonStyles.begin(), dungeonStyles.end(), name) != dungeonStyles.end()) {
            letters.insert(attributes.getChild("styleChar").getStr()[0]);
        }
    }
    EXPECT_EQ(letters.size(), dungeonStyles.size()) << "each dungeon has a letter of its own";
    EXPECT_FALSE(data.getChild("overworld").getChild("attributes").isNull());
    EXPECT_FALSE(data.getChild("cave").getChild("attributes").isNull());
    EXPECT_TRUE(data.getChild("overworld").query("ground.texture.terrain.thresholds").getInt() > 0);

    // Exactly one dungeon style plays without the sword.
    for (int z = 1; z <= 10; ++z) {
        // Level z takes entry z - 1, so level 10 reads index 9 and the list must hold at least ten
        // names.
        World::getStyleKey(z) = dungeonStyles[static_cast<size_t>(z - 1)];
    }
    // The swordless style is the fifth in the list, so index 0 gives level 5 and index 1 finds
    // nothing, which is -1. The levels with a sword are then 1, 2, 3, 4, 6 and so on, and index 4
    // among them is level 6. Moving that style within the list changes these numbers.
    EXPECT_EQ(World::getSwordlessZ(0), 5);
    EXPECT_EQ(World::getSwordlessZ(1), -1);
    EXPECT_EQ(World::getSwordedZ(4), 6);
}

TEST(WorldDataFiles, TheEntityFileHasEveryTemplateTilesAskFor)
{
    WorldFiles files(kAssetData);
    for (const auto& entry : *kAutoEntities) {
        // The lookup may be met by a template for the letter '1', by the shared '0' one or by the
        // plain name; the test only asks that one of them exists.
        EXPECT_FALSE(World::getAnyEntityData(entry.second, '1').isNull()) << entry.second;
    }
    for (const char* name : {"FirePillar", "FirePermanentPillar", "buttonDownward", "buttonUpward",
                             "spiritButtonDownward", "stairsL", "smallChest", "bossSwitch", "toggleSwitch",
                             "switchStone", "Sphere", "SphereBig", "bikeCrash", "vendor"}) {
        EXPECT_FALSE(World::getAnyEntityData(name, '1').isNull()) << name;
    }
    EXPECT_EQ(World::getEntityData("TChest.render.image").getStr(), "ChestTower0.png");
}

// The mooring gate as the data makes it: a hat thrown on the switch in its
// pond presses it (the contact activates it), and its water, the gate's own
// among it, goes into the reflection mask, where the posts of an opened gate
// are drawn.
TEST(WorldDataFiles, TheMooringsSwitchTakesAThrownHatAndItsWaterReflects)
{
    WorldFiles files(kAssetData);
    const ValTree& hatSwitch = World::getEntityData("tophatSwitch.collision");
    // The words in the data are turned into bits, and the & keeps just the one named in the
    // message, so other words may be added to the mask freely.
    EXPECT_NE(Kit::parseFlags(hatSwitch.getChild("mask").getStr(), Words::kFilters) & 0x20000u, 0u) << "tophat";
    EXPECT_NE(Kit::parseFlags(hatSwitch.getChild("flags").getStr(), Words::kCollisionFlags) & 0x4u, 0u)
        << "activateCollision: nothing presses it";
    EXPECT_NE(Kit::parseFlags(World::getEntityData("water.render.flags").getStr(), Words::kRenderFlags) & 0x400u, 0u)
        << "reflectionMask: the water reflects nothing";
}

TEST(WorldDataFiles, EveryFoeKindReadsToARealRule)
{
    ValTree foes;
    // Foes.txt is read and parsed here directly, without going through World, so no WorldFiles is
    // needed.
    ASSERT_TRUE(foes.parseData(testsupport::readFile(kAssetData + "Foes.txt")));
    ASSERT_GT(foes.size(), 10);
    std::set<std::string> names;
    for (const ValTree& rule : foes) {
        FoeKind kind;
        kind.parse(rule);
        // insert reports false in `second` when the name is already in the set, which catches two
        // rules with the same name.
        EXPECT_TRUE(names.insert(kind.ruleName).second) << "two kinds named " << kind.ruleName;
        EXPECT_TRUE(kind.hasZ) << kind.ruleName;
        EXPECT_FALSE(kind.foeCounts.empty()) << kind.ruleName;
        for (const auto& foe : kind.foeCounts) {
            // The pair is a range and must not be reversed; equal ends pass.
            EXPECT_LE(foe.second.x, foe.second.y) << kind.ruleName << " " << foe.first;
        }
        if (!rule.getChild("flags").getStr().empty()) {
            // A rule that writes flags must end up with at least one bit, required or excluded.
            // Rules without flags are skipped, as 0 is right for them.
            EXPECT_NE(kind.requiredFlags | kind.excludedFlags, 0u) << kind.ruleName;
        }
        std::vector<std::string> styles;
        split(rule.getChild("styles").getStr(), ',', styles, true);
        // Comparing the counts shows a style name that parsing did not take over: the parsed list
        // would come out shorter than the written one.
        EXPECT_EQ(kind.allowedStyles.size(), styles.size()) << kind.ruleName;
    }
}

// ---- style lookups -------------------------------------------------------------------

TEST(WorldData, ALevelWithoutStyleTakesTheDefaultAndKeepsIt)
{
    OwnWorldFiles files(kStyles);
    EXPECT_EQ(World::getStyleKey(42), "meadow");
    EXPECT_EQ(World::getStyleChar(42), 'm');

    // The data read again with another default: the level keeps its style
    // until the world is cleared; a level asked for first takes the new one.
    ValTree& data = World::getData();
    data.clear();
    // The first "style  meadow" is the one under defaults, and 13 is its length: 5 letters, 2
    // spaces, 6 letters. The tree is cleared beforehand so that only the new text counts.
    data.parseData(std::string(kStyles).replace(std::string(kStyles).find("style  meadow"), 13, "style  tall"));
    EXPECT_EQ(World::getStyleKey(42), "meadow");
    EXPECT_EQ(World::getStyleKey(43), "tall");
    // Clearing forgets what the levels were given but keeps the parsed data, which is why level 42
    // now takes "tall" from the text parsed above.
    World::clearWorld();
    EXPECT_EQ(World::getStyleKey(42), "tall");
}

TEST(WorldData, StyleLettersAreRememberedOnlyWhenGiven)
{
    OwnWorldFiles files(kStyles);
    World::getStyleKey(3) = "nameless";
    // '_' stands for a style without a letter. Asking twice shows that the first answer was not
    // stored; were it stored, the search for '_' below would find level 3 instead of answering 0.
    EXPECT_EQ(World::getStyleChar(3), '_');
    EXPECT_EQ(World::getStyleChar(3), '_');
    EXPECT_EQ(world.styleChars.count(3), 0u);
    EXPECT_EQ(World::getLevelZForStyleChar('_'), 0);

    // Three levels share the letter q, among them a negative one, and they are asked for out of
    // order. The search must pass over -4 and choose 2 before 6.
    World::getStyleKey(-4) = "tall";
    World::getStyleKey(6) = "tall";
    World::getStyleKey(2) = "tall";
    World::getStyleKey(9) = "plain";
    EXPECT_EQ(World::getLevelZForStyleChar('q'), 0) << "nothing asked for yet";
    EXPECT_EQ(World::getStyleChar(-4), 'q');
    EXPECT_EQ(World::getStyleChar(6), 'q');
    EXPECT_EQ(World::getStyleChar(2), 'q');
    EXPECT_EQ(World::getLevelZForStyleChar('q'), 2);
    // Level 9 has the style with this letter, but its letter was never asked for. The search looks
    // at remembered letters, not at styles, and answers 0 when none matches.
    EXPECT_EQ(World::getLevelZForStyleChar('p'), 0);

    // A remembered letter outlives a change of the level's style.
    World::getStyleKey(6) = "plain";
    EXPECT_EQ(World::getStyleChar(6), 'q');
}

TEST(WorldData, SwordlessLevelsAreCountedInOrder)
{
    OwnWorldFiles files(kStyles);
    for (int z = 1; z <= 10; ++z) {
        // Levels 3 and 8 are swordless, which leaves 1, 2, 4, 5, 6, 7, 9 and 10 with a sword.
        // Counting from 0, index 2 among those is level 4 and index 7 is level 10.
        World::getStyleKey(z) = z == 3 || z == 8 ? "tall" : "plain";
    }
    EXPECT_TRUE(World::isSwordless(3));
    EXPECT_FALSE(World::isSwordless(4));
    EXPECT_EQ(World::getSwordlessZ(0), 3);
    EXPECT_EQ(World::getSwordlessZ(1), 8);
    EXPECT_EQ(World::getSwordlessZ(2), -1);
    EXPECT_EQ(World::getSwordedZ(0), 1);
    EXPECT_EQ(World::getSwordedZ(2), 4);
    EXPECT_EQ(World::getSwordedZ(7), 10);
    // Level 11 would take the default style, which is not swordless, so -1 here shows that the
    // search does not go on past level 10.
    EXPECT_EQ(World::getSwordedZ(8), -1);
}

// One lookup and the five colours it should give, as hex text in the order noted below. "plant"
// and "key" share the fourth place.
struct ColorCase {
    const char* name;
    StyleType style;
    std::vector<std::string> colors;  // dirt, grass, rock, plant and key, water
};

// Level 1 has no style set, so "meadow" supplies the colours. The first record found is used alone
// and never merged with the wider ones: dark2 gives water 707070 and leaves rock white, although
// dark1 has a rock colour. dark3 has no record and so falls back to dark1, the one for its group.
TEST(WorldData, ColoursComeFromTheStylesOwnRecordItsGroupOrTheWhole)
{
    OwnWorldFiles files(kStyles);
    const std::vector<ColorCase> cases = {
        // The record itself: "plant" is read after "key" and wins.
        {"no style", 0, {"101010", "202020", "ffffff", "404040", "505050"}},
        {"a style with no record of its own", kStyleLight2, {"101010", "202020", "ffffff", "404040", "505050"}},
        // dark1 has a record: only what it gives; the rest stays white.
        {"the group record", kStyleDark3, {"ffffff", "ffffff", "606060", "ffffff", "ffffff"}},
        {"the group's own record", kStyleDark1, {"ffffff", "ffffff", "606060", "ffffff", "ffffff"}},
        {"the style's record before its group's", kStyleDark2, {"ffffff", "ffffff", "ffffff", "ffffff", "707070"}},
        {"a style without a group", kStyleSand, {"ffffff", "808080", "ffffff", "ffffff", "ffffff"}},
    };
    for (const ColorCase& c : cases) {
        // Starts with two entries on purpose: the list must be replaced, as appending to it would
        // give seven colours instead of five.
        std::vector<gx::Color3B> out(2);
        World::getColors(1, c.style, out);
        EXPECT_EQ(hexes(out), c.colors) << c.name;
    }
}

TEST(WorldData, ColourListsAreRememberedUntilTheWorldIsCleared)
{
    OwnWorldFiles files(kStyles);
    std::vector<gx::Color3B> first;
    std::vector<gx::Color3B> second;
    World::getStyleKey(2) = "plain";  // no colours at all
    World::getColors(2, kStyleLight1, first);
    World::getColors(2, kStyleLight1, second);
    EXPECT_EQ(hexes(first), std::vector<std::string>(5, "ffffff"));
    EXPECT_EQ(hexes(second), hexes(first));

    World::getColors(1, 0, first);
    // Changes the parsed data behind the remembered list, so the old colour in the next answer can
    // only come from memory.
    World::getData().getChild("meadow").getChild("colors").getChild("dirt") = "abcdef";
    World::getColors(1, 0, second);
    EXPECT_EQ(hex(second[0]), "101010") << "the remembered list";
    World::clearWorld();
    World::getColors(1, 0, second);
    EXPECT_EQ(hex(second[0]), "abcdef");
}

TEST(WorldData, GateTilesAndValues)
{
    OwnWorldFiles files(kStyles);
    // 0, 10 and -1 are outside the gate numbers. They answer 0 like an unset gate, but leave no
    // entry behind, unlike gate 5 below.
    EXPECT_EQ(World::getGateTile(0), 0);
    EXPECT_EQ(World::getGateTile(10), 0);
    EXPECT_EQ(World::getGateTile(-1), 0);
    EXPECT_TRUE(world.gateTiles.empty()) << "invalid gate numbers insert nothing";
    EXPECT_EQ(World::getGateNum(kTileWater), 0);

    // Written straight into the shared state. Water stands at gates 4 and 7, so the reverse lookup
    // has a choice to make and must take the lower number.
    world.gateTiles[1] = kTileGrowback;
    world.gateTiles[4] = kTileWater;
    world.gateTiles[7] = kTileWater;
    EXPECT_EQ(World::getGateTile(4), kTileWater);
    EXPECT_EQ(World::getGateTile(5), 0);
    EXPECT_EQ(world.gateTiles.count(5), 1u) << "a valid gate number is noted";
    EXPECT_EQ(World::getGateNum(kTileWater), 4);
    EXPECT_EQ(World::getGateNum(kTileGrowback), 1);
    // No gate has this tile, and 0 says so; it cannot be mistaken for a gate, since 0 is not a
    // valid number.
    EXPECT_EQ(World::getGateNum(kTileSky), 0);

    EXPECT_EQ(World::getValue("keys"), 0);
    World::setValue("keys", 3);
    // Setting replaces and does not add: 3 and then 5 reads back as 5. A value never set reads as
    // 0.
    World::setValue("keys", 5);
    EXPECT_EQ(World::getValue("keys"), 5);
}

TEST(WorldData, SmallLevelsHaveMazesOfFewerThanFourCells)
{
    // 1 x 3 makes three cells, which is small; 2 x 2 makes four, which is not.
    world.mazes[1].setup(1, 3, 0, 0);
    world.mazes[2].setup(2, 2, 0, 0);
    EXPECT_TRUE(World::isSmall(1));
    EXPECT_FALSE(World::isSmall(2));
    // Level 3 has no maze and so is not small. Asking must not create one, which the count of two
    // mazes below confirms.
    EXPECT_FALSE(World::isSmall(3));
    EXPECT_TRUE(World::hasMaze(1));
    EXPECT_EQ(world.mazes.size(), 2u);
    // Needed here because this test has no WorldFiles whose destructor would clear the mazes away.
    World::clearWorld();
}

TEST(WorldData, TemplatesPreferTheStyleThenTheSharedThenThePlainName)
{
    // The letter is put before the name: 'k' finds "kChest", while 'm' has no "mChest" and takes
    // "0Chest". "Door" lacks a k form and "Bush" has just the plain name, so each step back is
    // tried once.
    OwnWorldFiles files(kStyles, "kChest\n\tname  k\n0Chest\n\tname  0\nChest\n\tname  plain\n"
                                 "0Door\n\tname  0\nDoor\n\tname  plain\nBush\n\tname  plain\n");
    EXPECT_EQ(World::getAnyEntityData("Chest", 'k').getChild("name").getStr(), "k");
    EXPECT_EQ(World::getAnyEntityData("Chest", 'm').getChild("name").getStr(), "0");
    EXPECT_EQ(World::getAnyEntityData("Door", 'k').getChild("name").getStr(), "0");
    EXPECT_EQ(World::getAnyEntityData("Bush", 'k').getChild("name").getStr(), "plain");
    EXPECT_TRUE(World::getAnyEntityData("Tree", 'k').isNull());
    // This lookup takes the full name and a dotted path, and adds no style letter.
    EXPECT_EQ(World::getEntityData("kChest.name").getStr(), "k");
    EXPECT_TRUE(World::getEntityData("kChest.nothing").isNull());
}

TEST(WorldData, MissingFilesLeaveEverythingBlank)
{
    testsupport::TempDir empty;
    // The folder holds neither file, so World::init runs with nothing to read. The lookups must
    // then give blanks, '_', white or null records instead of failing.
    WorldFiles files(empty.path() + "/");
    EXPECT_TRUE(World::getStyleKey(0).empty());
    EXPECT_EQ(World::getStyleChar(0), '_');
    EXPECT_FALSE(World::isSwordless(0));
    std::vector<gx::Color3B> colors;
    World::getColors(0, kStyleLight1, colors);
    EXPECT_EQ(hexes(colors), std::vector<std::string>(5, "ffffff"));
    EXPECT_TRUE(World::getAnyEntityData("static", '0').isNull());
    EXPECT_TRUE(World::getData(0).isNull());
}

// ---- sprite-name templates -----------------------------------------------------------------

// Frames "Leaf00.png".."Leaf02.png" and "Stone0.png".."Stone3.png" (whose
// "*" form is "Stone#.png").
// Frames in the engine's frame cache for the length of a test.
class CachedFrames {
public:
    explicit CachedFrames(std::vector<std::string> names) : _names(std::move(names))
    {
        // Goes through the member, as the parameter has been moved from. The names are kept
        // because the destructor removes the frames by name; the frames' one-pixel size plays no
        // part in these tests.
        for (const std::string& name : _names) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::create("frames.png", gx::Rect(0, 0, 1, 1)), name);
        }
    }
    ~CachedFrames()
    {
        for (const std::string& name : _names) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        }
    }

private:
    std::vector<std::string> _names;
};

// The three numbers are passed to World::format in this order, after the text.
struct FormatCase {
    const char* name;
    std::string text;
    int z, r, f;
    std::string expected;
};

TEST(WorldData, SpriteNamesTakeTheStyleLetterAVariantAndAFrame)
{
    OwnWorldFiles files(kStyles);
    World::getStyleKey(5) = "tall";
    // The frames must be in the cache before formatting, since the marks are resolved against it.
    // With three Leaf frames, 7 modulo 3 gives 1, written "01" to match their two digits; with
    // four Stone frames, 6 modulo 4 gives 2. "Fog" and "Moss" have no frames on purpose: "#" then
    // becomes a plain 0, while "*" stays as it is.
    CachedFrames frames({"Leaf00.png", "Leaf01.png", "Leaf02.png", "Stone0.png", "Stone1.png", "Stone2.png",
                         "Stone3.png"});
    const std::vector<FormatCase> cases = {
        {"style letter", "Wall@.png", 5, 0, 0, "Wallq.png"},
        {"no marks", "Wall.png", 5, 3, 7, "Wall.png"},
        {"frame modulo 3, two digits", "Leaf#.png", 5, 0, 7, "Leaf01.png"},
        {"frame 0", "Leaf#.png", 5, 0, 3, "Leaf00.png"},
        {"no frames: 0 unpadded", "Fog#.png", 5, 0, 5, "Fog0.png"},
        {"variant modulo 4", "Stone*.png", 5, 6, 0, "Stone2.png"},
        {"no variants: kept", "Moss*.png", 5, 6, 0, "Moss*.png"},
        {"the default style's letter", "Wall@.png", 6, 0, 0, "Wallm.png"},
    };
    for (const FormatCase& c : cases) {
        // World::format rewrites its argument in place, so it gets a copy and the case stays as
        // written.
        std::string text = c.text;
        World::format(text, c.z, c.r, c.f);
        EXPECT_EQ(text, c.expected) << c.name;
    }
    std::string single = "Leaf#.png";
    // Takes no level or variant, and must settle "#" just as the full call does: 7 modulo 3 is
    // frame 1.
    World::formatFrame(single, 7);
    EXPECT_EQ(single, "Leaf01.png");
}

}  // namespace
