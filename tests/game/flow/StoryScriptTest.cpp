// Reading the story script: the node forms of "Story.txt" become the fields
// the runner tests, and the shipped script only uses words the game knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "flow/StoryNode.h"
#include "fx/Anims.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "support/TestSupport.h"

namespace {

using Items = std::vector<ItemType>;
using Words_ = std::vector<std::string>;

// Turns small script texts into StoryNode objects through ValTree and compares the fields, then
// runs the shipped script through the same parser and checks it against the other data files.
// Parsing depends on the world state: pool items such as "item1" and style letters are looked up
// there, so the fixture fills both in before a node is read. The last two tests collect action
// words, dialogue keys, marks and scenes from the parsed nodes and look each up in the strings,
// the profiles or the art folders.
ItemType item(const char* key)
{
    return Constants::getItemType(key);
}

// The keys of a dialogue argument: one, "a,b" (one at random) or "a+b" (in
// turn).
std::vector<std::string> dialogueKeys(const std::string& argument)
{
    // Both separators are treated alike, so "a,b" and "a+b" each give a and b. An empty argument
    // gives no keys, and a separator at the very end adds no empty key.
    std::vector<std::string> keys;
    for (std::string rest = argument; !rest.empty();) {
        const size_t cut = rest.find_first_of(",+");
        keys.push_back(rest.substr(0, cut));
        // The test for npos is needed: npos + 1 wraps round to 0, so substr would return the whole
        // text again and the loop would never end.
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    return keys;
}

// Gives the tests a known small world, because what a word in a node means can depend on the item
// pool and on the levels' styles.
class StoryScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        World::clearWorld();
        // An overworld pool of two items and a level with style letter f.
        worldstate::world.overworldItems = {item("tophat"), item("bomb")};
        // Level 3 is a dungeon level and 0 is not, so "style f" can give a defeated level while
        // "style o" finds none.
        worldstate::world.styleChars = {{3, 'f'}, {0, 'o'}};
    }
    void TearDown() override { World::clearWorld(); }

    // Reads a text holding a single node and returns that node. The tree ends with this call, so a
    // field that merely pointed into it would dangle in the checks.
    static StoryNode node(const std::string& text)
    {
        ValTree tree;
        tree.parseData(text);
        StoryNode n;
        n.parse(tree.getFirstChild());
        return n;
    }
};

TEST_F(StoryScript, PoolItemsAreNamedByIndex)
{
    // The index counts from 0 and the pool has two entries, so 0 and 1 are valid and 2 is past the
    // end. A result of 0 means the word is no pool item, and the caller can then read it in
    // another way.
    EXPECT_EQ(StoryNode::parseWorldItem("item0"), item("tophat"));
    EXPECT_EQ(StoryNode::parseWorldItem("item1"), item("bomb"));
    EXPECT_EQ(StoryNode::parseWorldItem("item1x"), item("bomb")) << "digits are read as far as they go";
    EXPECT_EQ(StoryNode::parseWorldItem("item2"), 0) << "past the pool";
    EXPECT_EQ(StoryNode::parseWorldItem("item"), 0);
    EXPECT_EQ(StoryNode::parseWorldItem("items"), 0) << "no index: an ordinary word";
    EXPECT_EQ(StoryNode::parseWorldItem("tophat"), 0);
}

// One row of the table below: a name shown on failure, the text of one node, and the check to run
// on the parsed result.
struct NodeCase {
    const char* name;
    const char* text;
    std::function<void(const StoryNode&)> check;
};

TEST_F(StoryScript, NodeFormsFillTheirFields)
{
    // The checks capture these by reference, which works because they run before this test
    // returns.
    const ItemType sword = item("sword");
    const ItemType tophat = item("tophat");
    const ItemType bomb = item("bomb");
    const ItemType cactus = item("cactus");
    // In the texts a line without a tab names the node and each tab goes one level deeper. Rows
    // with a defeated list keep the written order and drop numbers outside 1 to 10: "1 0 10 11 4"
    // gives 1, 10, 4.
    const std::vector<NodeCase> cases = {
        {"a comma list needs every item; marks go to the words", "n\n\thas  sword,tophat,metVelle\n",
         [&](const StoryNode& n) {
             // A word that names no item is kept as a mark, which is why metVelle ends up in the
             // word list.
             EXPECT_EQ(n.hasItems, (Items{sword, tophat}));
             EXPECT_EQ(n.hasWords, Words_{"metVelle"});
             EXPECT_TRUE(n.hasAnyItems.empty());
         }},
        {"a bar list needs one; '!' forbids in either form", "n\n\thas  sword|!bomb|metVelle\n",
         [&](const StoryNode& n) {
             // The "!" is looked at piece by piece: bomb leaves the list of alternatives and
             // becomes forbidden, while sword and metVelle stay alternatives.
             EXPECT_EQ(n.hasAnyItems, Items{sword});
             EXPECT_EQ(n.hasNoItems, Items{bomb});
             EXPECT_EQ(n.hasAnyWords, Words_{"metVelle"});
             EXPECT_TRUE(n.hasItems.empty());
         }},
        {"a group word asks for one of its family even in a comma list", "n\n\thas  sword,flaskFull,!flaskEmpty\n",
         [&](const StoryNode& n) {
             // flaskFull stands for three items. Putting them among the required items would
             // demand all three at once, so they go to the list where one is enough; the forbidden
             // group has to rule out each of its three.
             EXPECT_EQ(n.hasItems, Items{sword});
             EXPECT_EQ(n.hasAnyItems, (Items{item("flaskFull1"), item("flaskFull2"), item("flaskFull3")}));
             EXPECT_EQ(n.hasNoItems, (Items{item("flaskEmpty1"), item("flaskEmpty2"), item("flaskEmpty3")}));
             EXPECT_EQ(n.hasNoItems.size(), 3u);
         }},
        {"has and alsoHas add up", "n\n\thas  sword\n\talsoHas  tophat|bomb\n",
         [&](const StoryNode& n) {
             // Each line is split by its own separator, so a required item and a choice of two can
             // stand in one node.
             EXPECT_EQ(n.hasItems, Items{sword});
             EXPECT_EQ(n.hasAnyItems, (Items{tophat, bomb}));
         }},
        {"a blank after a comma makes a mark that is never set", "n\n\thas  sword, tophat\n",
         [&](const StoryNode& n) {
             // Pieces are not trimmed: " tophat" with its blank matches no item name and so turns
             // into a mark.
             EXPECT_EQ(n.hasItems, Items{sword});
             EXPECT_EQ(n.hasWords, Words_{" tophat"});
         }},
        {"a bar list keeps its commas inside the pieces", "n\n\thas  sword,tophat|bomb\n",
         [&](const StoryNode& n) {
             // One bar makes the whole value a bar list. The comma is then an ordinary character,
             // and "sword,tophat" is a single mark rather than two items.
             EXPECT_EQ(n.hasAnyWords, Words_{"sword,tophat"});
             EXPECT_EQ(n.hasAnyItems, Items{bomb});
         }},
        {"pool items by index, else a mark of that spelling", "n\n\thas  item1,item9\n",
         [&](const StoryNode& n) {
             // Index 9 is past the pool of two, so the word falls through to the marks instead of
             // being dropped.
             EXPECT_EQ(n.hasItems, Items{bomb});
             EXPECT_EQ(n.hasWords, Words_{"item9"});
         }},
        {"statuses and names with '!'", "n\n\tis  bored,!fluxing\n\texists  Voz,!Zero\n",
         [&](const StoryNode& n) {
             // Statuses and names are split in two by the "!", which is removed from the stored
             // word.
             EXPECT_EQ(n.isStatuses, Words_{"bored"});
             EXPECT_EQ(n.isNotStatuses, Words_{"fluxing"});
             EXPECT_EQ(n.existNames, Words_{"Voz"});
             EXPECT_EQ(n.notExistNames, Words_{"Zero"});
         }},
        {"every quantity line counts; '=' asks for exactly; unknown items and short lines are dropped",
         "n\n\tquantity  cactus 2\n\tquantity  bomb = 3\n\tquantity  pebble 4\n\tquantity  cactus\n"
         "\tquantity  = 5\n",
         [&](const StoryNode& n) {
             // Of the five lines two remain: pebble is no known item, "cactus" has no number and
             // "= 5" has no item.
             EXPECT_EQ(n.quantities, (std::vector<std::pair<ItemType, int>>{{cactus, 2}}));
             EXPECT_EQ(n.exactQuantities, (std::vector<std::pair<ItemType, int>>{{bomb, 3}}));
         }},
        {"near takes a name and a distance", "n\n\tnear  Voz 48.5\n",
         [](const StoryNode& n) {
             EXPECT_EQ(n.nearName, "Voz");
             EXPECT_FLOAT_EQ(n.nearDistance, 48.5f);
         }},
        {"near without a distance sets nothing", "n\n\tnear  Voz\n",
         [](const StoryNode& n) { EXPECT_TRUE(n.nearName.empty()); }},
        {"defeated takes dungeon levels only", "n\n\tdefeated  1 0 10 11 4\n",
         [](const StoryNode& n) { EXPECT_EQ(n.defeatedLevels, (std::vector<int>{1, 10, 4})); }},
        {"defeated by style letter", "n\n\tdefeated  style f\n",
         [](const StoryNode& n) { EXPECT_EQ(n.defeatedLevels, std::vector<int>{3}); }},
        {"a style letter of no dungeon level adds nothing", "n\n\tdefeated  style o\n",
         [](const StoryNode& n) { EXPECT_TRUE(n.defeatedLevels.empty()); }},
        {"flags are keys of their own; as a value they set nothing",
         "n\n\tnoSave\n\tsameArea\n\tis  override\n",
         [](const StoryNode& n) {
             // A flag is set by a key standing alone. "override" as the value of "is" is just a
             // status word and leaves the flag bits untouched.
             EXPECT_EQ(n.flags, StoryNode::kNoSave | StoryNode::kSameArea);
             EXPECT_EQ(n.isStatuses, Words_{"override"});
         }},
        {"synonyms of the flags", "n\n\toncomplete\n\tsaveOnMusicComplete\n\toverride\n",
         [](const StoryNode& n) {
             // Different words each set their own bit, and the bits are combined in one field.
             EXPECT_EQ(n.flags, StoryNode::kSaveOnComplete | StoryNode::kSaveOnMusicComplete | StoryNode::kOverride);
         }},
        {"actions keep their order and texts", "n\n\tactions\n\t\tdelay  1.5\n\t\tdialogue  a+b\n\t\t;debug  x\n\t\tstand\n",
         [](const StoryNode& n) {
             // A list of pairs and not a map, since actions run in the written order. The
             // semicolon stays part of the word, and an action without an argument gets an empty
             // text.
             EXPECT_EQ(n.actions, (std::vector<std::pair<std::string, std::string>>{
                                      {"delay", "1.5"}, {"dialogue", "a+b"}, {";debug", "x"}, {"stand", ""}}));
         }},
        {"times and places", "n\n\tidle  2.5\n\tuptime  0\n\tpositions  12\n",
         [](const StoryNode& n) {
             // An uptime of 0 is a real condition and must stay distinct from -1, the value when
             // none is given.
             EXPECT_DOUBLE_EQ(n.idle, 2.5);
             EXPECT_DOUBLE_EQ(n.uptime, 0.0);
             EXPECT_EQ(n.positions, 12);
         }},
        {"keys without a value set no condition",
         "n\n\thas\n\tis\n\texists\n\tquantity\n\tnear\n\tidle\n\tuptime\n\tpositions\n\tdefeated\n",
         [](const StoryNode& n) {
             // An empty value must not leave an empty item or word behind, since that would be a
             // condition nothing could meet.
             EXPECT_TRUE(n.hasItems.empty() && n.hasWords.empty() && n.isStatuses.empty());
             EXPECT_TRUE(n.existNames.empty() && n.quantities.empty() && n.nearName.empty());
             EXPECT_TRUE(n.defeatedLevels.empty());
             // -1 marks a time that was not given, because 0 would be a valid one.
             EXPECT_EQ(n.idle, -1.0);
             EXPECT_EQ(n.uptime, -1.0);
             EXPECT_EQ(n.positions, 0);
             EXPECT_EQ(n.flags, 0);
         }},
        {"the area rule comes along", "n\n\tz  1-4\n\tflags  boss,!dark\n\tstyleChar  f,~g\n",
         [](const StoryNode& n) {
             // The node's own key becomes the rule name, and area conditions are read from the
             // same node as the story conditions. "!" excludes a flag, while "~" excludes a style
             // letter.
             EXPECT_EQ(n.ruleName, "n");
             EXPECT_TRUE(n.hasZ);
             EXPECT_EQ(n.zRange.x, 1.0f);
             EXPECT_EQ(n.zRange.y, 4.0f);
             EXPECT_EQ(n.requiredFlags, static_cast<uint64_t>(kFlagBoss));
             EXPECT_EQ(n.excludedFlags, static_cast<uint64_t>(kFlagDark));
             EXPECT_EQ(n.styleCharList, std::vector<char>{'f'});
             EXPECT_EQ(n.notStyleChars, std::vector<char>{'g'});
         }},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(node(c.text));
    }
}

// What the reader tells about a node it cannot read as meant: one text per
// bad entry, and the rest of the node still read.
TEST_F(StoryScript, EntriesThatDoNotReadAreToldOneByOne)
{
    // An empty list means the text must read without complaint, as in "z  -17--8", a range between
    // two negative numbers. Keys must match a known spelling: "nosave" is accepted while
    // "onComplete" is reported.
    const struct {
        const char* text;
        std::vector<std::string> problems;
    } cases[] = {
        {"n\n\tz  0\n\thas  sword,bomb\n\tnoSave\n\tactions\n\t\tdelay  1\n", {}},
        {"n\n\twhen  now\n", {"unknown key \"when\""}},
        {"n\n\tnosave\n\tonComplete\n", {"unknown key \"onComplete\""}},
        {"n\n\thas  sword, bomb\n", {"a blank after a separator in \"has\" \"sword, bomb\""}},
        {"n\n\tis  bored, fluxing\n", {"a blank after a separator in \"is\" \"bored, fluxing\""}},
        {"n\n\thas  sword| bomb\n", {"a blank after a separator in \"has\" \"sword| bomb\""}},
        {"n\n\tidle  soon\n", {"the number \"soon\" of \"idle\" does not read"}},
        {"n\n\tuptime  4s\n", {"the number \"4s\" of \"uptime\" does not read"}},
        {"n\n\tpositions  x12\n", {"the number \"x12\" of \"positions\" does not read"}},
        {"n\n\tquantity  cactus = three\n", {"the number \"three\" of \"quantity\" does not read"}},
        {"n\n\tnear  Voz far\n", {"the number \"far\" of \"near\" does not read"}},
        {"n\n\tdefeated  1 two\n", {"the number \"two\" of \"defeated\" does not read"}},
        {"n\n\tz  one-3\n", {"the range \"one-3\" of \"z\" does not read"}},
        {"n\n\tz  -17--8\n\tdefeated  style f\n\tnear  Voz 4.5e1\n", {}},
        {"n\n\twhen  now\n\tidle  x\n\thas  a, b\n",
         {"unknown key \"when\"", "the number \"x\" of \"idle\" does not read",
          "a blank after a separator in \"has\" \"a, b\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ValTree tree;
        tree.parseData(c.text);
        StoryNode n;
        std::vector<std::string> problems;
        // The list of problems is an optional argument; the fixture's node() parses without it.
        n.parse(tree.getFirstChild(), &problems);
        // Compares the whole list, so a missing text, an extra one or a different order fails too.
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(n.ruleName, "n") << "the node is read all the same";
    }
    // The whole text must be a number: a sign, a bare leading point and an exponent are allowed,
    // while the next list shows that leading blanks, trailing letters and an exponent without
    // digits are not.
    for (const char* number : {"0", "-2", "1.5", ".5", "+3", "1e3", "2.5E-1"}) {
        EXPECT_TRUE(StoryNode::isNumber(number)) << number;
    }
    for (const char* text : {"", "-", ".", "1.2.3", "1e", "e3", "4s", " 4", "0x10"}) {
        EXPECT_FALSE(StoryNode::isNumber(text)) << text;
    }
}

// The script the game ships: every node is named, every action word is one
// the story knows, and every dialogue key has its English text.
TEST_F(StoryScript, TheShippedScriptUsesKnownWordsAndTexts)
{
    const std::string data = std::string(HALVARON_SOURCE_DIR) + "/assets/data/";
    ValTree script;
    ASSERT_TRUE(script.parseData(testsupport::readFile(data + "Story.txt")));
    ValTree strings;
    ASSERT_TRUE(strings.parseData(testsupport::readFile(data + "Strings-en.txt")));
    // Written out by hand, so a new action word in the script has to be added here as well.
    const std::set<std::string> known = {
        "dialogue", "comment", "delay", "animate", "anims", "skin", "remove", "save", "music", "sound",
        "input", "lens", "shadowY", "spawn", "spawnAny", "unspawn", "item", "stand", "lockExits",
        "unlockExits", "mode", "mapLocation", "scan", "activate", "idle", "uptime", "near"};
    // With an empty script the loop below would run no checks and the test would pass.
    ASSERT_GT(script.size(), 0);
    for (const ValTree& child : script) {
        SCOPED_TRACE(child.getKey());
        StoryNode n;
        std::vector<std::string> problems;
        n.parse(child, &problems);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_FALSE(n.ruleName.empty());
        EXPECT_FALSE(n.actions.empty());
        for (const auto& action : n.actions) {
            EXPECT_TRUE(known.count(action.first) == 1) << action.first;
            // Only these two actions carry keys of texts; the arguments of the others are not
            // looked up.
            if (action.first != "dialogue" && action.first != "comment") {
                continue;
            }
            for (const std::string& key : dialogueKeys(action.second)) {
                // A text is stored under "story-" plus its key, so "a+b" needs both story-a and
                // story-b.
                EXPECT_FALSE(strings.getChild("story-" + key).getStr().empty()) << key;
            }
        }
    }
}

// What the shipped beats lean on: a line whose speaker is absent is dropped
// (and its beat is used up), so every speaker of a node's lines is one the
// node asks to exist; a mark a node asks for is a node or a line of a
// sequence, or the node could never run; a scene it starts is a profile
// with a length, drawn from a sheet it names.
TEST_F(StoryScript, TheShippedBeatsHaveTheirSpeakersMarksAndScenes)
{
    // A world's land pool holds three items ("item2" is the smith's hidden
    // part); the fixture's two would read "item2" as a mark.
    worldstate::world.overworldItems = {item("tophat"), item("compass"), item("amber")};
    const std::string data = std::string(HALVARON_SOURCE_DIR) + "/assets/data/";
    ValTree script;
    ASSERT_TRUE(script.parseData(testsupport::readFile(data + "Story.txt")));
    ValTree strings;
    ASSERT_TRUE(strings.parseData(testsupport::readFile(data + "Strings-en.txt")));
    std::set<std::string> marks;
    // A first pass over the whole script, because a node may ask for a mark that a later node
    // sets.
    for (const ValTree& child : script) {
        marks.insert(child.getKey());
        StoryNode n;
        n.parse(child);
        for (const auto& action : n.actions) {
            // Only the lines of a "+" sequence become marks of their own; keys to choose from at
            // random, separated by commas, do not.
            if (action.first == "dialogue" && action.second.find('+') != std::string::npos) {
                for (const std::string& key : dialogueKeys(action.second)) {
                    marks.insert(key);
                }
            }
        }
    }
    std::set<std::string> scenes = {"SceneSword"};  // the lift of a sword plays it
    for (const ValTree& child : script) {
        SCOPED_TRACE(child.getKey());
        StoryNode n;
        n.parse(child);
        // Forbidden marks are checked as well: a misspelt one would never be set and so would
        // never hold the node back.
        for (const auto* words : {&n.hasWords, &n.hasAnyWords, &n.hasNoWords}) {
            for (const std::string& word : *words) {
                EXPECT_EQ(marks.count(word), 1u) << "no node or line sets the mark " << word;
            }
        }
        for (const auto& action : n.actions) {
            // rfind with position 0 tests for a prefix; the 9 below is the length of "cutscene "
            // with its blank, leaving just the scene's name.
            if (action.first == "anims" && action.second.rfind("cutscene ", 0) == 0) {
                scenes.insert(action.second.substr(9));
            }
            if (action.first != "dialogue" && action.first != "comment") {
                continue;
            }
            for (const std::string& key : dialogueKeys(action.second)) {
                const std::string& text = strings.getChild("story-" + key).getStr();
                // One text can hold several spoken lines, parted by three blanks, and each is
                // checked on its own.
                for (size_t at = 0; at < text.size();) {
                    const size_t end = text.find("   ", at);
                    // For the last line end is npos; the length is then far too large and substr
                    // stops at the end of the text.
                    const std::string line = text.substr(at, end - at);
                    at = end == std::string::npos ? text.size() : end + 3;
                    const size_t colon = line.find(": ");
                    // Stops the test here, since without a colon the whole line would be taken for
                    // the speaker.
                    ASSERT_NE(colon, std::string::npos) << "a line names its speaker: " << line;
                    const std::string speaker = line.substr(0, colon);
                    // Exactly once: a speaker named twice in the node's list fails as well as one
                    // that is missing.
                    EXPECT_TRUE(std::count(n.existNames.begin(), n.existNames.end(), speaker) == 1)
                        << speaker << " speaks but the node does not ask for " << speaker;
                    // Wrapped as the box wraps it, a line takes at most four
                    // rows: the box over a speaker stays inside the field.
                    std::string words = Anims::splitSpeaker(line).text;
                    // Wrapping changes the text in place by putting in line breaks; three breaks
                    // make the four rows allowed.
                    Anims::wrapDialogue(words, Anims::kDialogueWords);
                    EXPECT_LE(std::count(words.begin(), words.end(), '\n'), 3) << "too long for its box: " << line;
                }
            }
        }
    }
    // A set, so a scene started by several nodes is checked once.
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        ValTree profile;
        ASSERT_TRUE(profile.parseData(testsupport::readFile(data + "profiles/" + scene + ".txt")));
        EXPECT_GT(profile.getChild("attributes").getChild("cutscene").getChild("duration").getFloat(), 0);
        // Its sheet is drawn from a folder of the art (a scene and its
        // numbered variants share one sheet).
        const std::string sheet = profile.getChild("spritesheets").getFirstChild().getKey();
        // Needs a name in front of the six characters of ".plist". It must stop the test, because
        // size() - 6 would wrap round for a shorter text.
        ASSERT_GT(sheet.size(), 6u);
        EXPECT_EQ(sheet.substr(sheet.size() - 6), ".plist");
        const std::string folder = sheet.substr(0, sheet.size() - 6);
        // The scene's name must begin with the folder's name, so a sheet X.plist can serve X and
        // X2 alike.
        EXPECT_EQ(scene.rfind(folder, 0), 0u) << sheet;
        EXPECT_TRUE(std::filesystem::is_directory(std::string(HALVARON_SOURCE_DIR) + "/assets/art/" + folder))
            << sheet;
        EXPECT_FALSE(profile.getChild("animations").getChild("0").isNull()) << "a first layer";
    }
}
}  // namespace
