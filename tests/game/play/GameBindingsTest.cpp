/*
 * Follows bindings from their stored text into the live input table and back: loadBindings fills
 * the table from the save tree, while saveBinding, saveInvertedAxes and clearBindings change the
 * stored entries. The later fixtures ask the table which device and player a code belongs to,
 * switch players between human and not, and vote on the device in use. The table, the human flags
 * and the vote outlive a test, so those fixtures reset them around it. A code holds the device
 * hash in its upper 16 bits and the key, axis or button in its lower 16.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/AIComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Input_testing.h"
#include "play/Tick_testing.h"
#include "support/CapturedLog.h"
#include "support/SteppedClock.h"

namespace {

using gametest::GameFixture;
using gametest::textOf;

// The device part of a code: 0x1a2b moved up by 16 bits is 0x1a2b0000, and adding button 1 (1040,
// or 0x410) gives 0x1a2b0410. Keyboard codes have zero there.
constexpr uint32_t kPad = 0x1a2bu << 16;
constexpr uint32_t kOtherPad = 0xffu << 16;
constexpr uint32_t kKeyW = 146;
constexpr uint32_t kKeyS = 142;
constexpr uint32_t kButton1 = 1040;
constexpr uint32_t kAxis2Plus = 1002;
constexpr uint32_t kAxis3Minus = 1005;

class GameBindings : public GameFixture {};

TEST(InputCodes, TextsParseAsWordsThenAsHexadecimal)
{
    const struct {
        const char* text;
        uint32_t code;
    } cases[] = {
        {"keyW", kKeyW}, {"button1", kButton1}, {"axis2+", kAxis2Plus}, {"b", 0xb},
        {"key", 0},      {"keyNone", 0},        {"1a2b", 0x1a2b},       {"zzz", 0},
        {"inverted", 0}, {"id", 0},
    };
    // Text that is neither a known word nor hexadecimal gives 0, as does keyNone. That id and
    // inverted give 0 matters because both sit beside the buttons in a controller block.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Input::parseCode(c.text), c.code);
    }
    EXPECT_EQ(Input::unparseCode(kButton1), "button1");
    EXPECT_EQ(Input::unparseCode(kPad | kButton1), "");
}

TEST_F(GameBindings, StoredBindingsAreRestored)
{
    Game::getSaves().parseData(
        "bindings\n"
        "\tkeyW  up,0\n"
        "\tcontroller-1a2b\n"
        "\t\tid  Some Pad\n"
        "\t\tbutton1  down,1\n"
        "\t\tinverted  axis2+,axis3-\n"
        "\tcontroller-ff\n"
        "\t\tinverted  axis2+\n"
        "\tcontroller-zz\n"
        "\t\tbutton1  a,0\n");
    Game::loadBindings();

    EXPECT_EQ(Input::getBinding(kKeyW), Binding(kButtonUp, 0));
    EXPECT_EQ(Input::getBinding(kPad | kButton1), Binding(kButtonDown, 1));
    // Neither the pad's name nor its inverted list is a binding, and a block
    // without a hexadecimal id binds nothing.
    EXPECT_EQ(Input::getBindings().size(), 2u);
    // The list follows the order of the file, not of the codes: 0x1a2b comes first although 0xff
    // is smaller.
    EXPECT_EQ(Input::getInvertedAxes(),
              (std::vector<uint32_t>{kPad | kAxis2Plus, kPad | kAxis3Minus, kOtherPad | kAxis2Plus}));
    // One stored key suppresses the default keyboard set.
    EXPECT_FALSE(Input::getBinding(kKeyS).isValid());
}

TEST_F(GameBindings, WithoutKeyboardBindingsTheDefaultKeysAreAdded)
{
    // A pad binding does not count as a keyboard binding, so the 29 default keys join it and make
    // 30. With an empty tree further down the 29 stand alone.
    Game::getSaves().parseData("bindings\n\tcontroller-1a2b\n\t\tbutton1  down,1\n");
    Game::loadBindings();
    EXPECT_EQ(Input::getBindings().size(), 30u);
    EXPECT_EQ(Input::getBinding(kKeyS), Binding(kButtonDown, 0));

    Input::clearBindings(0);
    Input::clearBindings(1);
    Game::getSaves().clear();
    Game::loadBindings();
    EXPECT_EQ(Input::getBindings().size(), 29u);
}

TEST_F(GameBindings, SavingAPadBindingWritesItsBlockAndLogs)
{
    Input::setDeviceID(kPad, "Some Pad");
    const std::string log = gametest::capturedLog([] { Game::saveBinding(kPad | kButton1, Binding(kButtonDown, 1)); });
    EXPECT_NE(log.find("Saved bindings.controller-1a2b: down,1\n"), std::string::npos) << log;

    // Saving the same binding again must replace its line: the expected text has button1 once,
    // with the pad's name beside it as id.
    Game::saveBinding(kPad | kButton1, Binding(kButtonDown, 1));
    Game::saveBinding(kKeyW, Binding(kButtonUp, 0));
    EXPECT_EQ(textOf(savedTree().getChild("bindings")),
              "controller-1a2b  \n\tid  Some Pad\n\tbutton1  down,1\nkeyW  up,0\n");
    EXPECT_EQ(Input::getBinding(kPad | kButton1), Binding(kButtonDown, 1));
}

TEST_F(GameBindings, APadNameCannotAddAnEntryToTheFile)
{
    // Line breaks would end the id entry and let new entries begin. Each break character becomes
    // one space, so a carriage return with its line feed leaves two, and bindings remains the one
    // top-level entry.
    Input::setDeviceID(kPad, "Evil Pad\nalwaysSendReport  1\r\nwins  99");
    Game::saveBinding(kPad | kButton1, Binding(kButtonA, 0));
    const ValTree saved = savedTree();
    EXPECT_TRUE(saved.getChild("alwaysSendReport").isNull());
    EXPECT_TRUE(saved.getChild("wins").isNull());
    EXPECT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.query("bindings.controller-1a2b.id").getStr(), "Evil Pad alwaysSendReport  1  wins  99");
}

TEST_F(GameBindings, InvertedAxesAreStoredPerDevice)
{
    Game::saveInvertedAxes({});
    EXPECT_EQ(savedText(), "");

    Game::getSaves().parseData("bindings\n\tcontroller-77\n\t\tinverted  axis1+\n");
    // Axes are grouped by the device in their upper bits and keep the order of the argument within
    // it, here axis3- before axis2+. Device 77 is not in the argument, and its stored list stays.
    Game::saveInvertedAxes({kPad | kAxis3Minus, kOtherPad | kAxis2Plus, kPad | kAxis2Plus});
    const ValTree saved = savedTree();
    EXPECT_EQ(saved.query("bindings.controller-1a2b.inverted").getStr(), "axis3-,axis2+");
    EXPECT_EQ(saved.query("bindings.controller-ff.inverted").getStr(), "axis2+");
    EXPECT_EQ(saved.query("bindings.controller-77.inverted").getStr(), "axis1+");
}

TEST_F(GameBindings, ClearingAPlayerKeepsTheOtherAndSteamControllers)
{
    constexpr uint32_t kSteam = 0x5eu << 16;
    // The stored 5e block has no id, so in this test the pad is known as a Steam controller by
    // this name alone.
    Input::setDeviceID(kSteam, "Valve Steam Controller");
    Game::getSaves().parseData(
        "bindings\n"
        "\tkeyW  up,0\n"
        "\tkeyS  down,1\n"
        "\tcontroller-1a2b\n"
        "\t\tid  Some Pad\n"
        "\t\tbutton1  down,1\n"
        "\t\tbutton2  a,0\n"
        "\tcontroller-5e\n"
        "\t\tbutton1  b,1\n");
    ASSERT_TRUE(Game::flushSaveGame());
    const std::string before = savedText();
    Game::loadBindings();

    Game::clearBindings(1);
    // Clearing changes the tree in memory and the live table at once, but the file keeps its old
    // text until the next flush.
    EXPECT_EQ(savedText(), before);
    EXPECT_TRUE(Game::getSaves().query("bindings.keyS").isNull());
    for (const auto& entry : Input::getBindings()) {
        EXPECT_EQ(entry.second.player, 0) << entry.first;
    }

    // Player 1's keyS and the button1 of pad 1a2b leave the file now. The button1 of pad 5e stays
    // stored for player 1, although the live table has no entry of that player left.
    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_EQ(textOf(savedTree().getChild("bindings")),
              "keyW  up,0\ncontroller-1a2b  \n\tid  Some Pad\n\tbutton2  a,0\ncontroller-5e  \n\tbutton1  b,1\n");
}

}  // namespace

// ---- what the binding table answers, who plays the companion, the device in use ----

namespace {

constexpr uint32_t kPadA = 0x1a2bu << 16;
constexpr uint32_t kPadB = 0x00ffu << 16;

class InputDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        Input::clearBindings(0);
        Input::clearBindings(1);
    }
    void TearDown() override
    {
        Input::clearBindings(0);
        Input::clearBindings(1);
    }
};

TEST_F(InputDevices, DeviceHashPlayerAndOppositeButtonsComeFromTheTable)
{
    Input::setBinding(28, kButtonUp, 0);              // a key: device 0
    Input::setBinding(kPadB | 1040, kButtonA, 1);     // pad B's button 1 for player 1
    Input::setBinding(kPadA | 1001, kButtonLeft, 0);  // pad A's axis 1- for player 0
    Input::setBinding(kPadA | 1044, kButtonB, 0);     // pad A's button 5
    Input::setBinding(kPadB | 1002, kButtonDown, 0);  // pad B's axis 2+ for player 0

    const struct {
        const char* name;
        int player;
        uint32_t low;
        uint32_t high;
        uint16_t hash;
    } hashes[] = {
        // Codes are walked in ascending order: pad B's lie below pad A's.
        {"the first axes of player 0", 0, 1000, 1015, 0x00ff},
        {"axis 1 only", 0, 1001, 1001, 0x1a2b},
        {"buttons of player 0", 0, 1040, 1055, 0x1a2b},
        {"buttons of player 1, skipping player 0's", 1, 1040, 1055, 0x00ff},
        {"the keyboard", 0, 1, 165, 0},
        {"an axis only player 0 binds", 1, 1000, 1015, 0},
        {"a range holding no control", 0, 1016, 1039, 0},
        {"low above high", 0, 1055, 1000, 0},
        {"an unknown player", 2, 0, 0xffff, 0},
        {"no player", -1, 0, 0xffff, 0},
    };
    for (const auto& c : hashes) {
        // A code matches when its player fits and its lower 16 bits lie between low and high; the
        // first match gives its upper 16 bits. For player 0 and 1000 to 1015 both pads fit, and
        // 0x00ff0000 plus 1002 is below 0x1a2b0000 plus 1001, hence 0x00ff. A result of 0 stands
        // for the keyboard as well as for no match.
        EXPECT_EQ(Input::getDeviceHash(c.player, c.low, c.high), c.hash) << c.name;
    }

    const struct {
        uint32_t hash;
        int player;
    } players[] = {{0x1a2b, 0}, {0x00ff, 0}, {0, 0}, {0x7777, -1}};
    // Pad B has controls of both players. Its axis code 1002 comes before its button 1040, so
    // player 0 is the answer until that player's bindings are cleared below.
    for (const auto& c : players) {
        EXPECT_EQ(Input::getPlayer(c.hash), c.player) << std::hex << c.hash;
    }

    // The types pair as 0 with 2, 1 with 3, and then as neighbours such as 4 with 5. The list
    // needs an entry for each type below kNumButtons, since the loop indexes it directly.
    const std::vector<ButtonType> opposite = {2, 3, 0, 1, 5, 4, 7, 6, 9, 8, 11, 10};
    for (ButtonType b = 0; b < kNumButtons; ++b) {
        EXPECT_EQ(Input::getOppositeButton(b), opposite[static_cast<size_t>(b)]) << b;
    }
    for (ButtonType b : {-1, 12, 99}) {
        EXPECT_EQ(Input::getOppositeButton(b), -1) << b;
    }

    Input::clearBindings(0);
    EXPECT_EQ(Input::getPlayer(0x00ff), 1) << "player 1's button is left on pad B";
    EXPECT_EQ(Input::getPlayer(0x1a2b), -1);
    EXPECT_EQ(Input::getDeviceHash(0, 0, 0xffff), 0);
}

// ---- who plays the companion ------------------------------------------------------------

constexpr ItemType kFireArmor = 43;

// Watches what setHuman sets off. The hero carries fire armour, whose resistance flag serves as a
// signal: a test clears it and looks whether it came back.
class HumanPlayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        gametest::clearEntities();
        Input::setHuman(1, false);
        gametest::addHero({{kFireArmor, 1}});
        _hero = GameScene::_heroEids.back();
        Entity::addComponent(HealthComponent::cid, _hero, new HealthComponent(4, 12, 0, 0, 0));
        // The Ent was made before the health component was added, so it is built again to find it.
        GameScene::_heroes.back() = System::Ent(_hero);
    }
    void TearDown() override
    {
        Input::setHuman(0, true);
        Input::setHuman(1, false);
        gametest::clearEntities();
    }

    // Whether the heroes' states were derived again since the last call:
    // the fire armour's resistance comes back each time.
    bool heroStatesDerived()
    {
        uint64_t& flags = Entity::getWritable<HealthComponent>(_hero).flags;
        const bool derived = (flags & HealthComponent::kFireResist) != 0;
        // Clearing the flag makes each answer cover the time since the previous call. Widening
        // before the complement leaves the upper 32 bits of flags alone; a 32-bit unsigned mask
        // complemented first would clear them.
        flags &= ~uint64_t(HealthComponent::kFireResist);
        return derived;
    }

    uint32_t _hero = 0;
};

TEST_F(HumanPlayers, OnlyAChangeDerivesTheHeroesAgainAndHandsVelleOver)
{
    const uint32_t velle = Entity::create();
    Entity::addComponent(NameComponent::cid, velle, new NameComponent("Velle"));
    Entity::addComponent(AIComponent::cid, velle, new AIComponent(kMoodVoz));
    auto mode = [velle] { return Entity::get<AIComponent>(velle).mode; };
    // The result is dropped: this call clears the flag that the setup may have left.
    heroStatesDerived();

    Input::setHuman(1, true);
    EXPECT_TRUE(Input::isHuman(1));
    EXPECT_TRUE(heroStatesDerived());
    EXPECT_EQ(mode(), 99);
    Input::setHuman(1, true);
    EXPECT_FALSE(heroStatesDerived()) << "the same flag twice: once";

    Input::setHuman(1, false);
    EXPECT_TRUE(heroStatesDerived());
    EXPECT_EQ(mode(), 0);

    for (int player : {-1, 2}) {
        Input::setHuman(player, true);
        EXPECT_FALSE(Input::isHuman(player));
        EXPECT_FALSE(heroStatesDerived()) << player;
    }
    Input::setHuman(0, true);
    EXPECT_FALSE(heroStatesDerived()) << "player 0 is human already";
    Input::setHuman(0, false);
    EXPECT_TRUE(heroStatesDerived());
    EXPECT_EQ(mode(), 0) << "player 0 leaves the companion alone";
}

// ---- the device in use ---------------------------------------------------------------------

class InputTypeVote : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        tickDrive() = silentDrive();
        startLoop();
        inputtypes::reset();
    }
    void TearDown() override
    {
        inputtypes::reset();
        SteppedClock::TearDown();
    }

    // Presses of each type, one per step, in this order.
    static void press(InputType type, int count)
    {
        for (int i = 0; i < count; ++i) {
            Input::setInputType(type);
            frames(1);
        }
    }
};

TEST_F(InputTypeVote, TheDeviceOfMostOfTheLastFiftyStepsWinsTheLowerOnATie)
{
    // 24 and 26 presses add up to the fifty steps the vote looks at, so the window is full and
    // each further press pushes one out.
    press(kInputPs, 24);
    press(kInputKeyboard, 26);
    EXPECT_EQ(Input::getInputType(), kInputKeyboard) << "26 to 24";
    // The oldest steps leave first: 24 pad presses replace the old ones,
    // the 25th replaces a keyboard press.
    press(kInputPs, 25);
    EXPECT_EQ(Input::getInputType(), kInputKeyboard) << "25 to 25: the lower type";
    press(kInputPs, 1);
    EXPECT_EQ(Input::getInputType(), kInputPs) << "24 to 26";
    press(kInputKeyboard, 50);
    EXPECT_EQ(Input::getInputType(), kInputKeyboard);
}

}  // namespace
