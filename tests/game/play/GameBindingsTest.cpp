#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameFixture.h"
#include "support/CapturedLog.h"

namespace {

using gametest::GameFixture;
using gametest::textOf;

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
    EXPECT_EQ(Input::getInvertedAxes(),
              (std::vector<uint32_t>{kPad | kAxis2Plus, kPad | kAxis3Minus, kOtherPad | kAxis2Plus}));
    // One stored key suppresses the default keyboard set.
    EXPECT_FALSE(Input::getBinding(kKeyS).isValid());
}

TEST_F(GameBindings, WithoutKeyboardBindingsTheDefaultKeysAreAdded)
{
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

    Game::saveBinding(kPad | kButton1, Binding(kButtonDown, 1));
    Game::saveBinding(kKeyW, Binding(kButtonUp, 0));
    EXPECT_EQ(textOf(savedTree().getChild("bindings")),
              "controller-1a2b  \n\tid  Some Pad\n\tbutton1  down,1\nkeyW  up,0\n");
    EXPECT_EQ(Input::getBinding(kPad | kButton1), Binding(kButtonDown, 1));
}

TEST_F(GameBindings, APadNameCannotAddAnEntryToTheFile)
{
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
    Game::saveInvertedAxes({kPad | kAxis3Minus, kOtherPad | kAxis2Plus, kPad | kAxis2Plus});
    const ValTree saved = savedTree();
    EXPECT_EQ(saved.query("bindings.controller-1a2b.inverted").getStr(), "axis3-,axis2+");
    EXPECT_EQ(saved.query("bindings.controller-ff.inverted").getStr(), "axis2+");
    EXPECT_EQ(saved.query("bindings.controller-77.inverted").getStr(), "axis1+");
}

TEST_F(GameBindings, ClearingAPlayerKeepsTheOtherAndSteamControllers)
{
    constexpr uint32_t kSteam = 0x5eu << 16;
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
    EXPECT_EQ(savedText(), before);
    EXPECT_TRUE(Game::getSaves().query("bindings.keyS").isNull());
    for (const auto& entry : Input::getBindings()) {
        EXPECT_EQ(entry.second.player, 0) << entry.first;
    }

    ASSERT_TRUE(Game::flushSaveGame());
    EXPECT_EQ(textOf(savedTree().getChild("bindings")),
              "keyW  up,0\ncontroller-1a2b  \n\tid  Some Pad\n\tbutton2  a,0\ncontroller-5e  \n\tbutton1  b,1\n");
}

}  // namespace
