// The menu widget on a real context: entries built into nodes, moves in a
// list, a grid and a row of two buttons, disabled entries, the scrolling
// window's opacities, the back rules and the clearing; the action set the
// community service's controllers read while a menu is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "MenuSteps.h"
#include "ServiceControllers.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "front/Interface.h"
#include "front/Interfaces.h"
#include "linux/KitServices_testing.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "base/ValTree.h"
#include "actions/GXActionManager.h"
#include "runtime/GXDirector.h"
#include "scene/GXMenu.h"
#include "scene/GXMenuItem.h"
#include "scene/GXScene.h"
#include "support/HandClock.h"
#include "text/GXLabel.h"

namespace {

using gltest::ServiceControllers;
using testsupport::fakeNow;

// The screens of these tests: plain builders, as the game's are.
int listSize = 5;
void listScreen()
{
    Interface* widget = Interface::get();
    for (int i = 0; i < listSize; ++i) {
        Choice& choice = widget->pushChoice();
        choice.text = "Row " + std::to_string(i);
        choice.key = i;
    }
    widget->align(0, 0.1f);
}
void gridScreen()
{
    Interface* widget = Interface::get();
    for (int i = 0; i < 10; ++i) {
        widget->pushChoice().text = std::string(1, static_cast<char>('A' + i));
    }
    widget->flags |= Interface::kGrid;
}
void twoButtonScreen()
{
    Interface* widget = Interface::get();
    widget->pushChoice().position = gx::Vec2(0, 0.2f);
    widget->pushChoice().position = gx::Vec2(-0.2f, -0.2f);
    widget->pushChoice().position = gx::Vec2(0.2f, -0.2f);
    for (Choice& c : widget->choices) {
        c.text = "Button";
    }
}
void withBack()
{
    listScreen();
    Interface::get()->backScreen = &gridScreen;
}

class MenuWidget : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        testsupport::useHandClock(true);
        fakeNow = 50;
        Interfaces::resetButtonRepeat();
        _scene = gx::Scene::create();
        gx::Director::getInstance()->runWithScene(_scene);
        _parent = gx::Node::create();
        _parent->setContentSize(gx::Size(400, 200));
        _scene->addChild(_parent);
        _eid = Entity::create();
        Entity::addComponent(InputComponent::cid, _eid, new InputComponent(0, 0));
        Game::setMyPlayerEid(_eid, 0);
        listSize = 5;
    }
    void TearDown() override
    {
        Interface::get()->clear(0);
        // A screen changed inside a test fades the old menu out with a
        // delayed removal; no frame runs it here, so drop those actions (and
        // the nodes they hold) before the next test.
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        Interface::get()->cooldown = 0;
        KitServicesTesting::showMessageBox(false);
        Game::setMyPlayerEid(0, 0);
        Entity::destroyNow(_eid);
        Interfaces::resetButtonRepeat();
        testsupport::useHandClock(false);
        // The settings are the process's: later tests start from none.
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        GLStateFixture::TearDown();
    }
    InputComponent& input() { return Entity::getWritable<InputComponent>(_eid); }
    bool step(std::vector<ButtonType> down) { return gltest::menuStep(input(), down); }
    bool tap(ButtonType b) { return gltest::menuTap(input(), b, 0); }

    gx::Scene* _scene = nullptr;
    gx::Node* _parent = nullptr;
    uint32_t _eid = 0;
};

TEST_F(MenuWidget, ShowBuildsEveryEntryAndSelectsTheFirst)
{
    Interface* widget = Interface::get();
    widget->show(&listScreen, _parent);
    ASSERT_EQ(widget->choices.size(), 5u);
    EXPECT_EQ(widget->selection, 0);
    ASSERT_NE(widget->menu, nullptr);
    EXPECT_EQ(widget->menu->getParent(), _parent);
    for (const Choice& c : widget->choices) {
        ASSERT_NE(c.label, nullptr);
        EXPECT_EQ(c.label->getString(), c.text);
        EXPECT_NE(c.getMenuItem(), nullptr);
        // A black colour takes the menu's text colour outside the game.
        EXPECT_EQ(c.color, Interfaces::kFontColor);
    }
    EXPECT_EQ(Interfaces::kPermadeathColor, gx::Color3B(179, 85, 77));
}

TEST_F(MenuWidget, ListMovesSkipDisabledEntriesAndStopAtTheEnds)
{
    Interface* widget = Interface::get();
    widget->show(&listScreen, _parent);
    widget->choices[1].getMenuItem()->setEnabled(false);
    EXPECT_TRUE(tap(kButtonDown));
    EXPECT_EQ(widget->selection, 2) << "the disabled row is skipped";
    EXPECT_TRUE(tap(kButtonUp));
    EXPECT_EQ(widget->selection, 0);
    EXPECT_TRUE(tap(kButtonUp));
    EXPECT_EQ(widget->selection, 0);
    // Every other entry disabled: the selection stays.
    for (int i = 1; i < 5; ++i) {
        widget->choices[static_cast<size_t>(i)].getMenuItem()->setEnabled(false);
    }
    widget->select(4);
    EXPECT_EQ(widget->selection, 0);
}

TEST_F(MenuWidget, AnEmptyMenuOnlyStoresZero)
{
    Interface* widget = Interface::get();
    widget->selection = 3;
    widget->select(2);
    EXPECT_EQ(widget->selection, 0);
    EXPECT_FALSE(widget->tick(1.0 / 60)) << "nothing to show: the menu has finished";
}

TEST_F(MenuWidget, TheGridWrapsWithinItsRows)
{
    Interface* widget = Interface::get();
    widget->show(&gridScreen, _parent);
    const struct {
        int from;
        ButtonType button;
        int to;
    } cases[] = {
        {0, kButtonLeft, 6},  {7, kButtonLeft, 13}, {6, kButtonRight, 0}, {9, kButtonRight, 9},
        {2, kButtonUp, 2},    {8, kButtonUp, 1},    {2, kButtonDown, 9},  {5, kButtonDown, 5},
    };
    for (const auto& c : cases) {
        widget->select(c.from);
        ASSERT_EQ(widget->selection, c.from);
        (void)tap(c.button);
        // Left from the first column of the short second row lands past its
        // end and is clamped to the last entry.
        EXPECT_EQ(widget->selection, std::min(c.to, 9)) << c.from << " button " << c.button;
    }
}

TEST_F(MenuWidget, ARowOfTwoButtonsTakesLeftAndRight)
{
    Interface* widget = Interface::get();
    widget->show(&twoButtonScreen, _parent);
    widget->select(1);
    (void)tap(kButtonRight);
    EXPECT_EQ(widget->selection, 2);
    (void)tap(kButtonLeft);
    EXPECT_EQ(widget->selection, 1);
    (void)tap(kButtonUp);
    EXPECT_EQ(widget->selection, 0);
}

TEST_F(MenuWidget, TheScrollingWindowFadesRowsByTheirDistance)
{
    listSize = 9;
    Interface* widget = Interface::get();
    widget->show(
        [] {
            listScreen();
            Interface::get()->visibleRows = 3;
            Interface::get()->rowSpacing = 10;
        },
        _parent);
    widget->select(4);
    const int step = 85;  // lroundf(255 / 3)
    std::vector<int> opacities;
    for (const Choice& c : widget->choices) {
        opacities.push_back(c.node->isVisible() ? c.label->getOpacity() : 0);
    }
    EXPECT_EQ(opacities, (std::vector<int>{0, 0, 0, 255 - step, 255, 255 - step, 0, 0, 0}));
    EXPECT_FLOAT_EQ(widget->menu->getPositionY(), 3 * 10.0f);
}

TEST_F(MenuWidget, BackShowsTheBackScreenOrEndsTheMenu)
{
    Interface* widget = Interface::get();
    widget->show(&withBack, _parent);
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(widget->choices.size(), 10u) << "the back screen is shown";

    widget->show(&listScreen, _parent);
    widget->select(2);
    EXPECT_FALSE(tap(kButtonB));
    EXPECT_EQ(widget->selection, -1);

    // Back does nothing on the death screen.
    widget->show(&Interfaces::death, _parent);
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(*widget, &Interfaces::death);
}

TEST_F(MenuWidget, ConfirmEndsOnAPlainEntryAndOpensANextScreen)
{
    Interface* widget = Interface::get();
    widget->show(&listScreen, _parent);
    widget->select(3);
    EXPECT_FALSE(tap(kButtonA));
    EXPECT_EQ(widget->selection, 3);

    widget->show(
        [] {
            listScreen();
            Interface::get()->choices[0].nextScreen = &gridScreen;
        },
        _parent);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(widget->choices.size(), 10u);
}

TEST_F(MenuWidget, AConfirmWhileAMessageBoxShowsIsIgnored)
{
    Interface* widget = Interface::get();
    widget->show(
        [] {
            listScreen();
            Interface::get()->choices[0].nextScreen = &gridScreen;
        },
        _parent);
    // Neither the next screen opens nor a plain entry ends the menu.
    KitServicesTesting::showMessageBox(true);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(widget->choices.size(), 5u);
    widget->select(3);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(widget->selection, 3);
    KitServicesTesting::showMessageBox(false);
    // Once it is gone the same confirm acts.
    EXPECT_FALSE(tap(kButtonA));
    widget->select(0);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(widget->choices.size(), 10u);
}

TEST_F(MenuWidget, ClearingRemovesAtOnceOrAfterItsDuration)
{
    Interface* widget = Interface::get();
    widget->show(&listScreen, _parent);
    gx::Menu* menu = widget->menu;
    menu->retain();
    widget->clear(0.4f);
    EXPECT_TRUE(widget->choices.empty());
    EXPECT_EQ(widget->menu, nullptr);
    EXPECT_EQ(widget->screen, nullptr);
    EXPECT_EQ(menu->getParent(), _parent) << "the menu fades before it goes";
    // 0.3 s of frames: still there; past 0.4 s: gone.
    auto* director = gx::Director::getInstance();
    for (int i = 0; i < 18; ++i) {
        fakeNow += 1.0 / 60;
        director->mainLoop();
    }
    EXPECT_EQ(menu->getParent(), _parent);
    for (int i = 0; i < 12; ++i) {
        fakeNow += 1.0 / 60;
        director->mainLoop();
    }
    EXPECT_EQ(menu->getParent(), nullptr);
    menu->release();

    widget->show(&listScreen, _parent);
    menu = widget->menu;
    widget->clear(0);
    EXPECT_EQ(menu->getParent(), nullptr) << "cleared at once";
}

// Moving from screen to screen: the old menu fades out over 0.2 s while the
// new one's labels grow in over half of its 0.4 s build.
TEST_F(MenuWidget, AnotherScreenClearsTheOldIn0_2SecondsAndBuildsTheNewIn0_4)
{
    Interface* widget = Interface::get();
    widget->show(&listScreen, _parent);
    gx::Menu* old = widget->menu;
    old->retain();
    widget->show(&gridScreen, _parent);
    ASSERT_NE(widget->menu, old);
    gx::Label* label = widget->choices[3].label;
    const float full = label->getScaleX();
    auto* director = gx::Director::getInstance();
    // Frames of 1/60 s up to t seconds; the old menu's parent and the new
    // label's height at each checked moment.
    double t = 0;
    const auto until = [&](double end) {
        for (; t + 1e-9 < end; t += 1.0 / 60) {
            fakeNow += 1.0 / 60;
            director->mainLoop();
        }
    };
    EXPECT_LT(label->getScaleY(), 0.1f * full) << "the new label starts flat";
    until(0.1);
    EXPECT_GT(label->getScaleY(), 0.1f * full);
    until(0.15);
    EXPECT_LT(label->getScaleY(), 0.97f * full) << "grown in before 0.2 s";
    EXPECT_EQ(old->getParent(), _parent) << "the old menu went before 0.2 s";
    until(0.25);
    EXPECT_EQ(old->getParent(), nullptr) << "the old menu stays past 0.2 s";
    EXPECT_FLOAT_EQ(label->getScaleY(), full);
    old->release();
}

TEST_F(MenuWidget, AMenuSwitchesTheServiceControllersToItsActionsUntilCleared)
{
    ServiceControllers service;
    ASSERT_EQ(ServiceControllers::activeSet(), "InGameControls");
    Interface* widget = Interface::get();

    // The player holds A in play; the menu opens while it is held, and the
    // service now reports the held button through the menu's action.
    const uint32_t a = (static_cast<uint32_t>(gametest::steamHashOf(ServiceControllers::kFirst)) << 16) | 1040;
    SteamStandIn::setAction(ServiceControllers::kFirst, "A", true);
    ServiceControllers::step();
    ASSERT_EQ(ServiceControllers::pending(a), inputstate::kPendingPress);
    inputstate::inputBuffer.clear();
    widget->show(&listScreen, _parent);
    EXPECT_EQ(ServiceControllers::activeSet(), "MenuControls");
    SteamStandIn::setAction(ServiceControllers::kFirst, "menu_A", true);
    for (int i = 0; i < 3; ++i) {
        ServiceControllers::step();
    }
    EXPECT_EQ(ServiceControllers::pending(a), 0u) << "still the same press";
    EXPECT_EQ(Controllers::get().getValues().at(a), Controllers::kOn);
    SteamStandIn::setAction(ServiceControllers::kFirst, "menu_A", false);
    ServiceControllers::step();
    EXPECT_EQ(ServiceControllers::pending(a), inputstate::kPendingRelease);

    // Another screen: the old one clears, the new one takes the menu set.
    widget->show(&gridScreen, _parent);
    EXPECT_EQ(ServiceControllers::activeSet(), "MenuControls");
    widget->clear(0.4f);
    EXPECT_EQ(ServiceControllers::activeSet(), "InGameControls") << "cleared with a fade";

    // Entries rebuilt in place (no show) still read the menu set.
    widget->init();
    EXPECT_EQ(ServiceControllers::activeSet(), "MenuControls");
    widget->clear(0);
    EXPECT_EQ(ServiceControllers::activeSet(), "InGameControls");
}

TEST_F(MenuWidget, SettingRowsShowTheirValueBetweenArrows)
{
    Interface* widget = Interface::get();
    widget->show(&listScreen, _parent);
    Choice& row = widget->choices[0];
    Game::setStringSetting("hud", "1");
    row.setLabelForSetting("hud", "menuHud");
    EXPECT_EQ(row.label->getString(), " < 1 >");
    row.cycleStringSetting("hud", {"0", "1", "2"}, true);
    EXPECT_EQ(Game::getStringSetting("hud", false), "2");
    row.cycleStringSetting("hud", {"0", "1", "2"}, true);
    EXPECT_EQ(Game::getStringSetting("hud", false), "2") << "the list does not wrap";
}

}  // namespace
