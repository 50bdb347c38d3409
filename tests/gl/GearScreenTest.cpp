// The gear screen on a real context over the play scene: the builder's
// rows and tags, the moves of the widget's gear mode between the groups
// and over the map, and equipping by a held equipment button on a clock
// stepped by hand, with the rebuild's lockout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "HudFixture.h"
#include "ServiceControllers.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "components/InputComponent.h"
#include "front/Interface.h"
#include "flow/Flux.h"
#include "front/Interfaces.h"
#include "look/Profile.h"
#include "services/Kit_sound.h"
#include "game/AreaTestSupport.h"
#include "world/World.h"
#include "actions/GXActionManager.h"
#include "fmod/FmodStandIn.h"
#include "platform/GXFileUtils.h"
#include "support/TestSupport.h"

namespace {

constexpr double kStep = 1.0 / 60;
constexpr ItemType kTophat = 16;
constexpr ItemType kBomb = 22;
constexpr ItemType kLighter = 53;
constexpr ItemType kCup = 56;
constexpr ItemType kDash = 57;
const V3i kHere(0, 0, 1);

// Markers of the map as the map draws them: named by their cell.
struct Marker {
    gx::Vec2 position;
    const char* cell;
};

class GearScreen : public gltest::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        Entity::addComponent(InputComponent::cid, _player, new InputComponent(0, 0));
        System::Ent hero(_player);
        GameScene::addHero(hero);
        gametest::addArea(kHere);
        World::setPos(kHere);
        _parent = gx::Node::create();
        _parent->setContentSize(gx::Size(420, 240));
        GameScene::getMainScene()->addChild(_parent);
        Interfaces::resetButtonRepeat();
    }
    void TearDown() override
    {
        Interface::get()->clear(0);
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        World::clearWorld();
        Interfaces::resetButtonRepeat();
        HudFixture::TearDown();
    }

    void open(const std::map<ItemType, int>& counts, const std::array<ItemType, 6>& equipped,
              const std::vector<Marker>& markers = {})
    {
        gear().counts = counts;
        gear().equipped = equipped;
        Interface* widget = Interface::get();
        widget->show(&Interfaces::gear, _parent);
        for (const Marker& marker : markers) {
            Choice& choice = widget->pushChoice();
            choice.position = marker.position;
            const std::string name = marker.cell;
            choice.onUpdate = [name](Choice& entry) { entry.node->setName(name); };
            choice.onChange = [](Choice&, bool) {};  // as the screen's own markers: confirming keeps it
        }
        if (!markers.empty()) {
            widget->create(*_parent, 0);
        }
    }
    InputComponent& input() { return Entity::getWritable<InputComponent>(_player); }
    // One fixed step with those buttons down.
    bool step(const std::vector<ButtonType>& down)
    {
        testsupport::fakeNow += kStep;
        input().tickButtonStates(kStep);
        for (ButtonType b = 0; b < 12; ++b) {
            (void)input().setButtonDown(b, std::find(down.begin(), down.end(), b) != down.end());
        }
        return Interface::get()->tick(kStep);
    }
    // Holds the buttons for the seconds, then lets them go.
    void hold(const std::vector<ButtonType>& buttons, double seconds)
    {
        for (double t = 0; t < seconds; t += kStep) {
            (void)step(buttons);
        }
        (void)step({});
    }
    int indexOf(ItemType item) const
    {
        const auto& choices = Interface::get()->choices;
        for (size_t i = 0; i < choices.size(); ++i) {
            if (choices[i].key == item) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    gx::Node* _parent = nullptr;
};

TEST_F(GearScreen, OneRowOfElevenUnequippedActivesThenThePassivesWithTheirTags)
{
    // Fourteen active items, none equipped, and two passive ones.
    open({{9, 1}, {10, 1}, {16, 1}, {22, 1}, {23, 1}, {29, 1}, {53, 1}, {56, 1}, {57, 1}, {58, 1}, {62, 1}, {63, 1},
          {83, 1}, {146, 1}, {49, 1}, {59, 1}},
         {});
    const Interface* widget = Interface::get();
    EXPECT_EQ(Interfaces::getActiveGearCount(), 11);
    EXPECT_EQ(Interfaces::getPassiveGearCount(), 2);
    ASSERT_EQ(widget->choices.size(), 13u);
    // The first eleven by type; the three after them have no entry.
    EXPECT_EQ(widget->choices[0].key, 9);
    EXPECT_EQ(widget->choices[10].key, 62);
    for (ItemType left : {63, 83, 146}) {
        EXPECT_EQ(indexOf(left), -1) << left;
    }
    EXPECT_EQ(widget->choices[11].key, 49);
    EXPECT_EQ(widget->choices[12].key, 59);
    EXPECT_NE(Interfaces::findPassiveItem(59), nullptr);
    EXPECT_EQ(Interfaces::findActiveItem(59), nullptr);
}

// Though drawn by the menu widget, the gear screen is worked with the
// in-game controls: the bar's buttons are the ones used in play.
TEST_F(GearScreen, TheServiceControllersKeepTheirInGameActions)
{
    gltest::ServiceControllers service;
    open({{9, 1}}, {});
    EXPECT_EQ(gltest::ServiceControllers::activeSet(), "InGameControls");
}

TEST_F(GearScreen, MovesBetweenTheGroupsAndOverTheMapByTable)
{
    // 0, 1 equipped; 2..4 the other actives; 5..17 passives (two rows);
    // 18..20 map markers.
    open({{kTophat, 1}, {kBomb, 3}, {kLighter, 1}, {kCup, 1}, {kDash, 1}, {43, 1}, {44, 1}, {45, 1}, {46, 1},
          {47, 1}, {48, 1}, {49, 1}, {50, 1}, {51, 1}, {52, 1}, {55, 1}, {65, 1}, {66, 1}},
         {kTophat, kBomb, 0, 0, 0, 0},
         {{gx::Vec2(0.76f, 0.55f), "1 1 1"}, {gx::Vec2(0.86f, 0.55f), "2 1 1"}, {gx::Vec2(0.76f, 0.75f), "1 2 1"}});
    Interface* widget = Interface::get();
    ASSERT_EQ(Interfaces::getEquippedGearCount(), 2);
    ASSERT_EQ(Interfaces::getActiveGearCount(), 5);
    ASSERT_EQ(Interfaces::getPassiveGearCount(), 13);
    ASSERT_EQ(widget->choices.size(), 21u);
    enum Dir { kUp, kDown, kLeft, kRight };
    struct Move {
        int from;
        Dir dir;
        int to;
    };
    const Move moves[] = {
        {0, kUp, 18},     // up from the equipped row: the first marker
        {1, kDown, 3},    // down into the actives at the same column
        {1, kRight, 18},  // the last equipped entry: on to the map
        {3, kDown, 6},    // down from the actives into the passives, same column
        {6, kDown, 17},   // the second passive row
        {17, kDown, 17},  // the last passive row stays on the last passive
        {16, kUp, 5},     // a row up within the passives
        {6, kUp, 3},      // from the first passive row to the actives
        {3, kUp, 1},      // from the actives to the equipped row
        {5, kLeft, 5},    // the first column goes nowhere
        {6, kLeft, 5},
        {4, kRight, 18},  // the last active: to the map
        {15, kRight, 18}, // the last column of a row: to the map
        {18, kRight, 19}, // the probe finds the marker to the east
        {18, kLeft, 1},   // nothing west: the last equipped slot
        {19, kDown, 19},  // nothing south: no move
        {20, kUp, 0},     // a marker high on the screen: back to the first entry
    };
    for (const Move& move : moves) {
        widget->selection = move.from;
        EXPECT_EQ(widget->gearMove(move.dir == kUp, move.dir == kDown, move.dir == kLeft, move.dir == kRight), move.to)
            << "from " << move.from << " direction " << move.dir;
    }
    // Up and right pressed together: up counts.
    widget->selection = 3;
    EXPECT_EQ(widget->gearMove(true, false, false, true), 1);
}

TEST_F(GearScreen, AHeldBarEquipsMovesAndEmptiesAndTheRebuildLocksTheButtonsOut)
{
    open({{kTophat, 1}, {kBomb, 3}, {kLighter, 1}}, {kTophat, 0, 0, 0, 0, 0});
    Interface* widget = Interface::get();
    ASSERT_GE(indexOf(kLighter), 0);
    widget->select(indexOf(kLighter));

    // Let go before the bar is full: nothing.
    hold({kButtonX}, 0.3);
    EXPECT_EQ(gear().equipped[2], 0);
    // Held to the end: on slot 2 (x).
    hold({kButtonX}, Interfaces::gearHoldTime() + 0.05);
    EXPECT_EQ(gear().equipped[2], kLighter);
    // The rebuild is pending (0.1 s, and the scheduler is not stepped
    // here): another full hold is dropped.
    hold({kButtonY}, Interfaces::gearHoldTime() + 0.05);
    EXPECT_EQ(gear().equipped[3], 0);
    run(0.2, kStep);
    EXPECT_EQ(gear().equipped[2], kLighter);
    EXPECT_EQ(widget->choices[static_cast<size_t>(widget->selection)].key, kLighter);

    // The tophat from slot 0 onto slot 3 (y): moved.
    widget->select(indexOf(kTophat));
    hold({kButtonY}, Interfaces::gearHoldTime() + 0.05);
    EXPECT_EQ(gear().equipped[0], 0);
    EXPECT_EQ(gear().equipped[3], kTophat);
    run(0.2, kStep);

    // Onto its own slot: the slot empties.
    widget->select(indexOf(kLighter));
    hold({kButtonX}, Interfaces::gearHoldTime() + 0.05);
    EXPECT_EQ(gear().equipped[2], 0);
    run(0.2, kStep);

    // Two buttons held and let go together: the lower-numbered one's slot.
    widget->select(indexOf(kBomb));
    hold({kButtonB, kButtonL}, Interfaces::gearHoldTime() + 0.05);
    EXPECT_EQ(gear().equipped[1], kBomb);
    EXPECT_EQ(gear().equipped[4], 0);
}

// A teleport's destination on the map is chosen by confirming its marker
// twice: the first press shows the warp sign and leaves the place for the
// gear phase, the second ends the screen. A marker out of reach is never
// chosen.
TEST_F(GearScreen, AReachableMarkerIsConfirmedTwiceAndAnUnreachableOneNever)
{
    // The overworld's entrance is the home a teleport reaches from here.
    gametest::addArea(V3i(5, 5, 0), kFlagEntrance);
    gametest::addArea(V3i(6, 5, 0));
    open({{kItemTeleport, 1}}, {}, {{gx::Vec2(0.76f, 0.55f), "5 5 0"}, {gx::Vec2(0.86f, 0.55f), "6 5 0"}});
    Interface* widget = Interface::get();
    const int home = Interfaces::getActiveGearCount() + Interfaces::getPassiveGearCount();
    ASSERT_EQ(static_cast<int>(widget->choices.size()), home + 2);
    gx::Node* warp = widget->findExtraItem(13);
    ASSERT_NE(warp, nullptr);
    const auto confirm = [this] {
        (void)step({kButtonA});
        return step({});
    };
    // The refusal is heard: the common profile's "invalid", from a file of
    // silence, through the sound layer's call log.
    ASSERT_EQ(testsupport::writeSilentOgg(_dir.file("Invalid.ogg")), 0);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setSearchPaths({_dir.path() + "/"});
    files->purgeCachedEntries();
    ValTree common;
    common.parseData("sounds\n\tinvalid  Invalid.wav\n");
    Profile* commonProfile = Profile::get(kCommon, common);
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    FMOD::StandIn::recordCalls(true);
    const auto refusals = [] {
        const std::vector<std::string>& calls = FMOD::StandIn::calls();
        return std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("System::playSound Invalid.ogg", 0) == 0;
        });
    };

    widget->select(home + 1);
    EXPECT_TRUE(confirm()) << "out of reach: the screen stays";
    EXPECT_EQ(Flux::getString(), "");
    EXPECT_EQ(refusals(), 1);
    run(0.3, kStep);
    EXPECT_EQ(warp->getOpacity(), 0);

    widget->select(home);
    EXPECT_TRUE(confirm()) << "the first press only shows the sign";
    EXPECT_EQ(Flux::getString(), "5 5 0");
    run(0.3, kStep);
    EXPECT_EQ(warp->getOpacity(), 255);
    EXPECT_FALSE(confirm()) << "the second press ends the screen";
    EXPECT_EQ(Flux::getString(), "5 5 0") << "the place is left for the gear phase";
    EXPECT_EQ(refusals(), 1) << "a reachable place was refused";
    Flux::setString("");
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
    (void)commonProfile->loadProfile(kCommon, ValTree());
    files->setSearchPaths(paths);
}

// The widget's gear mode after a selection: on a map marker the item
// pictures dim so that the map stands out, back on an item they are whole.
TEST_F(GearScreen, AMarkerDimsTheItemPicturesAndAnItemRestoresThem)
{
    open({{kTophat, 1}, {kBomb, 3}, {kLighter, 1}}, {kTophat, 0, 0, 0, 0, 0}, {{gx::Vec2(0.76f, 0.55f), "1 1 1"}});
    Interface* widget = Interface::get();
    const int marker = Interfaces::getActiveGearCount() + Interfaces::getPassiveGearCount();
    ASSERT_EQ(static_cast<int>(widget->choices.size()), marker + 1);
    const auto pictures = [widget] {
        std::vector<int> opacities;
        for (const Choice& choice : widget->choices) {
            if (choice.key > 0 && choice.node != nullptr && !choice.node->getChildren().empty()) {
                opacities.push_back(choice.node->getChildren().at(0)->getOpacity());
            }
        }
        return opacities;
    };
    ASSERT_EQ(pictures().size(), 3u);
    widget->select(marker);
    EXPECT_EQ(pictures(), std::vector<int>(3, 108));
    widget->select(1);
    EXPECT_EQ(pictures(), std::vector<int>(3, 255));
}

}  // namespace
