/*
 * Pins down the save file itself: how slots 0 to 2 become single base64 lines, how other entries
 * pass through, and what happens to text that cannot be read. Tests change the tree in memory or
 * write the file by hand, then look at the result raw through savedText and savedTree or have
 * restart load it again. Where the reader gives up on something, the original text has to survive,
 * either in its place or in Saves.txt.bad.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/GameFixture.h"
#include "base/Kit_parse.h"
#include "support/CapturedLog.h"

namespace {

using gametest::GameFixture;
using gametest::textOf;
using testsupport::readFile;
using testsupport::writeFile;

// These three are the slots held as encoded lines. A higher index such as 3 is written as a plain
// tree.
const char* const kSlotNames[] = {"0", "1", "2"};

// The base64 of a text without its trailing "=", as a slot line holds it.
std::string slotLine(const std::string& text)
{
    std::string encoded;
    Kit::encodeBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoded);
    // An entry named a with an empty value is four bytes long; it encodes to YSAgCg== and leaves
    // here as YSAgCg.
    while (!encoded.empty() && encoded.back() == '=') {
        encoded.pop_back();
    }
    return encoded;
}

class GameSaves : public GameFixture {};

TEST_F(GameSaves, ASlotIsOneBase64LineThatCoreutilsDecodes)
{
    Game::setSaveGameIndex(1);
    Game::setSaveGameKeyVal("positions", "1,2,0 -2,3,0");
    Game::setSaveGameKeyVal("story", "a b=3");
    Game::setSaveGameKeyVal("items.voz", "2");
    Game::setSaveGameKeyVal("items.bomb", "10");
    const std::string slotText = textOf(Game::getSaves().getChild("1"));
    ASSERT_TRUE(Game::flushSaveGame());

    // savedTree shows the file as it stands, undecoded, so the slot is a value without children
    // here.
    const ValTree saved = savedTree();
    const std::string line = saved.getChild("1").getStr();
    EXPECT_FALSE(saved.getChild("1").hasChildren());
    EXPECT_EQ(line.find('='), std::string::npos);
    EXPECT_GE(line.size(), 8u);

    std::string padded = line;
    // basenc expects a length that is a multiple of four, so the = signs dropped on writing are
    // put back for it.
    while (padded.size() % 4 != 0) {
        padded += '=';
    }
    writeFile(_root.file("slot.b64"), padded + "\n");
    ASSERT_EQ(testsupport::runCommand("basenc --base64url -d " + _root.file("slot.b64") + " > " + _root.file("slot.txt")), 0);
    EXPECT_EQ(readFile(_root.file("slot.txt")), slotText);

    restart();
    EXPECT_EQ(textOf(Game::getSaves().getChild("1")), slotText);
    EXPECT_TRUE(Game::hasSaveGame(1));
}

TEST_F(GameSaves, SlotLinesOfEveryLengthDecodeAndOthersAreWrittenBackAsTheyWere)
{
    // Tree texts of 4, 5, 7, 8 and 9 bytes encode to 6, 7, 10, 11 and 12
    // characters once their "=" are gone, in either alphabet. Lines that no
    // whole bytes give, or that hold other characters, stay as they are.
    const struct {
        std::string line;
        const char* text;  // null: kept as it is
    } cases[] = {
        {slotLine("a  \n"), "a  \n"},
        {slotLine("a  1\n"), "a  1\n"},
        {slotLine("a  123\n"), "a  123\n"},
        {slotLine("a  1234\n"), "a  1234\n"},
        {slotLine("a  12345\n"), "a  12345\n"},
        {"YSAgfn5-", "a  ~~~\n"},  // URL-safe
        {"YSAgfn5+", "a  ~~~\n"},  // standard
        {"YSAgC", nullptr},
        {"YSAgCg==", nullptr},
        {"not*base64", nullptr},
    };
    // The 5 characters of YSAgC leave one over after a group of four, and its 6 bits make no whole
    // byte. The two ~~~ lines differ in their last character alone, since - and + both stand for
    // 62 in their alphabets.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The slot stands last, where the writer puts it; in another order a kept line would come
        // back unchanged but the whole text would differ.
        const std::string file = "wins  1\n2  " + c.line + "\n";
        writeFile(_root.file("Saves.txt"), file);
        restart();
        const ValTree& slot = Game::getSaves().getChild("2");
        if (c.text != nullptr) {
            EXPECT_EQ(textOf(slot), c.text);
        } else {
            EXPECT_EQ(slot.getStr(), c.line);
            EXPECT_FALSE(slot.hasChildren());
            ASSERT_TRUE(Game::flushSaveGame());
            EXPECT_EQ(savedText(), file);
        }
    }
}

// Read, write, read, write is a fixed point for slots that hold every byte
// value their tree text can carry (a zero byte among them, and runs of 0xFF
// whose standard base64 holds the comment mark "//"), and for slots whose
// texts are 4 and 5 bytes long.
TEST_F(GameSaves, SlotsSurviveSavingAndLoadingTwice)
{
    std::string everyByte = "<";
    for (int b = 0; b < 256; ++b) {
        // Line breaks end an entry in the tree text, so a value cannot hold them.
        if (b != '\n' && b != '\r') {
            everyByte += static_cast<char>(b);
        }
    }
    // With the 0xFF that ends the loop there are four in a row, which is 32 one bits. However they
    // fall on the six-bit groups, at least four whole groups are ones, and 63 is / in the standard
    // alphabet.
    everyByte += "\xFF\xFF\xFF\xFC\xFD\xFE>";
    const struct {
        const char* key;
        std::string value;
    } slots[] = {{"0", everyByte}, {"1", ""}, {"2", "1"}};
    for (const auto& slot : slots) {
        Game::setSaveKeyVal(std::string(slot.key) + ".a", slot.value);
    }
    // The length is given because a string built from the plain literal would end at the zero
    // byte.
    Game::setSaveKeyVal("0.b", std::string("x\0y", 3));
    const std::string texts[3] = {textOf(Game::getSaves().getChild("0")), textOf(Game::getSaves().getChild("1")),
                                  textOf(Game::getSaves().getChild("2"))};
    ASSERT_EQ(texts[1], "a  \n");
    ASSERT_EQ(texts[2], "a  1\n");
    ASSERT_NE(texts[0].find('\0'), std::string::npos);
    std::string standard;
    Kit::encodeBase64(reinterpret_cast<const unsigned char*>(texts[0].data()), texts[0].size(), standard);
    ASSERT_NE(standard.find("//"), std::string::npos);  // the mark the old alphabet could write

    ASSERT_TRUE(Game::flushSaveGame());
    const std::string first = savedText();
    // The URL-safe alphabet has _ in place of /, so an encoded slot cannot contain the mark.
    EXPECT_EQ(first.find("//"), std::string::npos) << first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        restart();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(textOf(Game::getSaves().getChild(kSlotNames[i])), texts[i]) << "slot " << i;
        }
        ASSERT_TRUE(Game::flushSaveGame());
        EXPECT_EQ(savedText(), first);
    }
    EXPECT_FALSE(std::filesystem::exists(_root.file("Saves.txt.bad")));
}

TEST_F(GameSaves, OtherTopLevelEntriesAreWrittenBackUnchanged)
{
    const std::string attract = "3  \n\tpositions  1,1,0\n\tplayback  0:12 4:0\n";
    writeFile(_root.file("Saves.txt"), "wins  2\n" + attract + "custom  x y\n0  " + slotLine("hp  12\n") + "\n");
    restart();
    ASSERT_TRUE(Game::flushSaveGame());
    const std::string text = savedText();
    EXPECT_NE(text.find(attract), std::string::npos) << text;
    EXPECT_NE(text.find("custom  x y\n"), std::string::npos);
    // The slots move to the end, in slot order.
    EXPECT_EQ(text.rfind("0  "), text.size() - slotLine("hp  12\n").size() - 4);
}

TEST_F(GameSaves, NewGamesFollowTheSeedAndTheWins)
{
    const struct {
        const char* seed;
        int wins;
        const char* items;
    } cases[] = {
        {"VELLEX", 0, "velle  2\nvozDead  1\n"},
        {"VELL", 0, "voz  2\n"},
        {"ABCDEF", 1, "voz  2\nvictory  1\n"},
    };
    // VELL is just the beginning of VELLEX and gets the same voz items as ABCDEF; an earlier win
    // adds victory. The comma is the empty list of positions, and 12 the starting hp.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Game::getSaves().clear();
        Game::setWins(c.wins);
        Game::newGame(c.seed);
        restart();
        const ValTree& slot = Game::getSaves().getChild("0");
        EXPECT_EQ(slot.getChild("megaSeed").getStr(), c.seed);
        EXPECT_EQ(slot.getChild("positions").getStr(), ",");
        EXPECT_EQ(slot.getChild("hp").getInt(), 12);
        EXPECT_EQ(textOf(slot.getChild("items")), c.items);
        EXPECT_TRUE(Game::hasSaveGame(0));
        EXPECT_EQ(Game::getPlayTime(), 0.0);
    }
}

TEST_F(GameSaves, SlotsAnswerForThemselvesWhateverTheCurrentSlot)
{
    Game::setSaveGameIndex(2);
    Game::newGame("ABCDEF");
    Game::setSaveGameIndex(0);
    EXPECT_FALSE(Game::hasSaveGame(0));
    EXPECT_FALSE(Game::hasSaveGame(1));
    EXPECT_TRUE(Game::hasSaveGame(2));
    EXPECT_TRUE(Game::hasAnySaveGame());
    // Keys given without a slot are looked up in the current one, here the empty slot 0, although
    // slot 2 holds a seed.
    EXPECT_EQ(Game::getSaveGameKeyVal("megaSeed"), "");

    // Indexes are held within 0 and 255.
    Game::setSaveGameIndex(300);
    EXPECT_EQ(Game::getSaveGameIndex(), 255);
    Game::setSaveGameIndex(-1);
    EXPECT_EQ(Game::getSaveGameIndex(), 0);
}

TEST_F(GameSaves, ErasingASlotRemovesOnlyItsLine)
{
    for (int slot : {0, 1, 2}) {
        Game::setSaveGameIndex(slot);
        Game::newGame("ABCDEF");
    }
    Game::setSaveGameIndex(1);
    // Erasing acts on the current slot, hence the index set just before.
    Game::eraseSaveGame();
    ASSERT_TRUE(Game::flushSaveGame());
    const ValTree saved = savedTree();
    EXPECT_TRUE(saved.getChild("1").isNull());
    EXPECT_FALSE(saved.getChild("0").isNull());
    EXPECT_FALSE(saved.getChild("2").isNull());
}

TEST_F(GameSaves, KeysAreSetReplacedAndRemoved)
{
    Game::setWins(1);
    Game::setWins(3);
    Game::setSaveGameKeyVal("buttons.bomb", "x");
    Game::setSaveGameKeyVal("buttons.bomb", "y");
    Game::setSaveGameKeyVal("items.bomb", "4");
    // An empty value removes the key, but its parent items stays behind without children.
    Game::setSaveGameKeyVal("items.bomb", "");
    Game::setSaveGameStartPos(V3i(3, -2, 5));
    ASSERT_TRUE(Game::flushSaveGame());
    restart();
    EXPECT_EQ(Game::getWins(), 3);
    const std::string text = savedText();
    EXPECT_EQ(text.find("wins"), text.rfind("wins"));
    EXPECT_EQ(textOf(Game::getSaveGameKey("")), "buttons  \n\tbomb  y\nitems  \np  3,-2,5\n");
}

TEST_F(GameSaves, AFileReadOnlyInPartIsKeptBeforeTheFirstWrite)
{
    // The last line fits no open level: the reader stops before it, and
    // what follows would be lost by writing the tree back.
    const std::string broken = "wins  1\nbindings\n\t\tkeyW  up,0\n\tkeyS  down,0\nsettings-linux\n\tlanguage  de\n";
    writeFile(_root.file("Saves.txt"), broken);
    restart();
    // settings-linux is missing from the tree, so the next write loses the language from
    // Saves.txt. The copy holds the whole old file, unread part included.
    EXPECT_TRUE(Game::getSaves().getChild("settings-linux").isNull());

    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_EQ(readFile(_root.file("Saves.txt.bad")), broken);
    EXPECT_EQ(savedTree().getChild("wins").getStr(), "1");

    // Only the first write keeps it.
    writeFile(_root.file("Saves.txt.bad"), "kept");
    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_EQ(readFile(_root.file("Saves.txt.bad")), "kept");
}

TEST_F(GameSaves, ASlotCutInTheMiddleIsKeptToo)
{
    // The file's own lines can all be read here; the break is in the indentation inside the
    // decoded slot. The copy is still of the whole file.
    const std::string whole = slotLine("positions  1,1,0\nitems\n\t\tvoz  2\n\tbomb  3\n");
    const std::string saved = "wins  1\n0  " + whole + "\n";
    writeFile(_root.file("Saves.txt"), saved);
    restart();
    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_EQ(readFile(_root.file("Saves.txt.bad")), saved);
}

TEST_F(GameSaves, AFailedWriteIsReportedAndRetried)
{
    // The directory does not exist yet, so the write fails. The dirty flag has to stay set then,
    // or the unsaved setting would look as if it had reached the file.
    Game::setSavePath(_root.file("missing/Saves.txt"));
    Game::setBoolSetting("showFPS", true);
    const std::string log = gametest::capturedLog([] {
        if (Game::flushSaveGame()) {
            std::abort();
        }
    });
    EXPECT_NE(log.find("could not be saved"), std::string::npos) << log;
    EXPECT_TRUE(GameLocal::settingsDirty);

    std::filesystem::create_directory(_root.file("missing"));
    EXPECT_TRUE(Game::flushSaveGame());
    EXPECT_FALSE(GameLocal::settingsDirty);
}

TEST_F(GameSaves, ASaveFileLoadsIntoTheCurrentSlot)
{
    writeData("Saves-attract0.txt", "positions  4,4,0\nhp  8\n");
    Game::setSaveGameIndex(3);
    // The loaded tree takes the place of the slot, so this hp gives way to 8 and does not stay in
    // front of positions.
    Game::setSaveGameKeyVal("hp", "2");
    Game::loadSave("Saves-attract0.txt");
    EXPECT_EQ(Game::getSaveGameKeyVal("hp"), "8");
    EXPECT_TRUE(Game::hasSaveGame(3));
    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_NE(savedText().find("3  \n\tpositions  4,4,0\n\thp  8\n"), std::string::npos);
}

}  // namespace
