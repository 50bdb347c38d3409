// The menus that start and end a run, on a real context: the slot entries
// and their pictures over fixture saves, erasing one slot through the
// erase list and its confirmation (the others stay byte for byte), the
// seed grid's rules, the pause menu with its quit confirmation, and the
// death menu of a permadeath run.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "GameArt.h"
#include "MenuSteps.h"
#include "PixelWindow.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_menus.h"
#include "front/Interface.h"
#include "front/Interfaces.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "actions/GXActionManager.h"
#include "runtime/GXDirector.h"
#include "platform/GXFileUtils.h"
#include "scene/GXMenuItem.h"
#include "scene/GXScene.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"

namespace {

using testsupport::fakeNow;

// The life containers: one item kind each.
constexpr ItemType kFirstLifeContainer = 99;
// The last kind is included, so the range 99 to 109 holds 11 kinds; both the loop over the kinds
// and the count passed to saveSlot rely on that.
constexpr ItemType kLastLifeContainer = 109;

// The three slot entries as the slot menu builds them (select) or as the
// erase list does, with its back entry.
void slotsScreen()
{
    // The last argument picks the kind of list: with true an empty slot can still be chosen, with
    // false, as in eraseScreen, it is disabled.
    gx::Vec2 at(-0.4256f, 0.4167f);
    (void)Interfaces::addSaveChoices(*Interface::get(), at, true);
}
// Entries 0 to 2 are the slots and entry 3 is the way back, so a slot number can be passed
// straight to select.
void eraseScreen()
{
    Interface* widget = Interface::get();
    // show is given eraseScreen, not Interfaces::erase, so the widget's screen is set by hand to
    // make it name the game's own erase list.
    widget->screen = &Interfaces::erase;
    gx::Vec2 at(-0.4256f, 0.4167f);
    (void)Interfaces::addSaveChoices(*widget, at, false);
    Choice& back = widget->pushChoice();
    back.text = "Back";
    back.position = gx::Vec2(-0.4256f, -0.36f);
}

// Most of what these tests touch is shared by the whole process: the widget, the saves, the
// settings, the search paths and the font caches. SetUp puts it in a known state and TearDown puts
// it back, so a test that changes another global has to reset it here as well.
class RunFlowMenus : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so that the scene, fonts and widget
        // are made and dropped while its GL state is there.
        GLStateFixture::SetUp();
        // The game's fonts, so that labels have letters (a font missing once
        // stays missing for the run).
        gltest::unpackFonts(_dir.path());
        gx::FileUtils* files = gx::FileUtils::getInstance();
        // The old paths are kept for TearDown to restore. Entries are purged at both switches, so
        // that a lookup cached under one set of paths does not answer under the other.
        _paths = files->getSearchPaths();
        files->setSearchPaths({_dir.path() + "/"});
        files->purgeCachedEntries();
        // From here the time comes from fakeNow, so the pauses between key presses do not depend
        // on how fast the test runs.
        testsupport::useHandClock(true);
        fakeNow = 50;
        // The repeat state outlives a test; left over, a button pressed in the test before could
        // hold up the first press of this one.
        Interfaces::resetButtonRepeat();
        _scene = gx::Scene::create();
        gx::Director::getInstance()->runWithScene(_scene);
        _parent = gx::Node::create();
        _parent->setContentSize(gx::Size(400, 200));
        _scene->addChild(_parent);
        // This entity stands for the player at the controls: step and tap write the buttons into
        // its InputComponent through input().
        _eid = Entity::create();
        Entity::addComponent(InputComponent::cid, _eid, new InputComponent(0, 0));
        Game::setMyPlayerEid(_eid, 0);
        // Saves live in memory as well as in the file, so both are made fresh: the entries are
        // cleared and the path points into this test's own directory, where slotLine reads it.
        Game::getSaves().clear();
        Game::setSavePath(_dir.file("Saves.txt"));
        GameLocal::permadeath = false;
    }
    void TearDown() override
    {
        // The menu goes first, while the scene its nodes hang in is still there; the actions left
        // running on them are removed next.
        Interface::get()->clear(0);
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        Interface::get()->cooldown = 0;
        // The player id is reset before the entity is destroyed, so that it does not go on naming
        // an entity that is gone.
        Game::setMyPlayerEid(0, 0);
        Entity::destroyNow(_eid);
        Interfaces::resetButtonRepeat();
        testsupport::useHandClock(false);
        Game::getSaves().clear();
        Game::setSaveGameIndex(0);
        Game::setSavePath("");
        GameLocal::settingsDirty = false;
        GameLocal::permadeath = false;
        // These fonts were loaded from this test's directory, so the caches are emptied before the
        // old search paths return.
        gx::FontAtlasCache::purgeCachedData();
        gx::FontFNT::purgeCachedData();
        gx::FileUtils::getInstance()->setSearchPaths(_paths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        GLStateFixture::TearDown();
    }
    InputComponent& input() { return Entity::getWritable<InputComponent>(_eid); }
    // The tests read the result as whether the menu stays open: true after a move or a change of
    // screen, false once a choice ends it, such as continue in the pause menu.
    bool step(std::vector<ButtonType> down) { return gltest::menuStep(input(), down); }
    // The menu's key repeat waits a moment between moves.
    bool tap(ButtonType b) { return gltest::menuTap(input(), b, 0.5); }
    // A slot holding a game: its seed, mode, time and life containers
    // (one of each kind, or count of every kind for a damaged slot).
    static void saveSlot(int slot, const std::string& seed, const std::string& mode, const std::string& time,
                         int containers, int count = 1)
    {
        // Keys are written to the current slot, so the index has to be switched before the first
        // of them.
        Game::setSaveGameIndex(slot);
        Game::setSaveGameKeyVal("megaSeed", seed);
        Game::setSaveGameKeyVal("positions", "0,0,0");
        Game::setSaveGameKeyVal("mode", mode);
        Game::setSaveGameKeyVal("time", time);
        // Containers are filled from the first kind upwards: 4 gives items 99, 100, 101 and 102,
        // each with the same count.
        for (int i = 0; i < containers; ++i) {
            Game::setSaveGameKeyVal("items." + Constants::getItemKey(static_cast<ItemType>(kFirstLifeContainer + i)),
                                    std::to_string(count));
        }
        // Slot 0 is made current again, so a caller that wants to add keys to another slot must
        // select it once more.
        Game::setSaveGameIndex(0);
    }
    // The file's line of a slot ("<slot>  <encoded>"), empty when none.
    std::string slotLine(int slot) const
    {
        // The file is read anew at each call, so this shows what has been written out, not what
        // the saves hold in memory.
        std::istringstream in(testsupport::readFile(_dir.file("Saves.txt")));
        std::string line;
        // The space belongs to the head: without it, slot 1 would also match a line that starts
        // with 10.
        const std::string head = std::to_string(slot) + " ";
        while (std::getline(in, line)) {
            if (line.compare(0, head.size(), head) == 0) {
                return line;
            }
        }
        return "";
    }
    // The hearts of an entry's picture: its sprites anchored at a corner.
    static std::vector<gx::Vec2> hearts(const Choice& choice)
    {
        std::vector<gx::Vec2> at;
        // Positions come in the order of the children, and the tests index them in that order, row
        // by row. The hero and companion are sprites too, but are anchored at the bottom middle
        // and so are left out.
        for (gx::Node* child : choice.node->getChildren()) {
            if (dynamic_cast<gx::Sprite*>(child) != nullptr && child->getAnchorPoint() == gx::Vec2::ZERO) {
                at.push_back(child->getPosition());
            }
        }
        return at;
    }
    static int labels(const Choice& choice)
    {
        // Only labels hanging directly on the picture node count. The seed text is not among them:
        // an entry with a seed but no play time is expected to give 0.
        return static_cast<int>(std::count_if(choice.node->getChildren().begin(), choice.node->getChildren().end(),
                                              [](gx::Node* n) { return dynamic_cast<gx::Label*>(n) != nullptr; }));
    }
    static bool enabled(const Choice& choice)
    {
        // A choice without a menu item counts as disabled, which also keeps the second half from
        // following a null pointer.
        return choice.getMenuItem() != nullptr && choice.getMenuItem()->isEnabled();
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    testsupport::TempDir _dir;
    std::vector<std::string> _paths;
    gx::Scene* _scene = nullptr;
    gx::Node* _parent = nullptr;
    uint32_t _eid = 0;
};

TEST_F(RunFlowMenus, SlotEntriesShowSeedModeTimeAndHeartsAndSurviveADamagedSlot)
{
    saveSlot(0, "ABCDEF", "regular", "12.5", 4);
    saveSlot(1, "GHIJKL", "permadeath", "0.9", 5);
    // Hand-edited: far more containers than the item table allows, and a
    // time that is no number.
    saveSlot(2, "MNOPQR", "regular", "12abc", kLastLifeContainer - kFirstLifeContainer + 1, 100000);
    Interface* widget = Interface::get();
    widget->show(&slotsScreen, _parent);
    ASSERT_EQ(widget->choices.size(), 3u);
    EXPECT_EQ(Game::getSaveGameIndex(), 0) << "the pictures leave slot 0 current";

    const auto px = static_cast<float>(Kit::pixel());
    const Choice& regular = widget->choices[0];
    EXPECT_EQ(regular.label->getString(), "ABCDEF");
    EXPECT_EQ(regular.color, Interfaces::kFontColor);
    EXPECT_EQ(labels(regular), 1) << "the play time";
    const auto four = hearts(regular);
    ASSERT_EQ(four.size(), 7u) << "4 containers: 7 hearts in one row";
    for (size_t j = 0; j < four.size(); ++j) {
        // Hearts are 10 menu pixels apart, scaled by px: the seven stand at 148, 158 and so on up
        // to 208.
        EXPECT_FLOAT_EQ(four[j].x, (148 + 10 * static_cast<float>(j)) * px);
        EXPECT_FLOAT_EQ(four[j].y, 8 * px);
    }

    const Choice& permadeath = widget->choices[1];
    EXPECT_EQ(permadeath.color, gx::Color3B(179, 85, 77));
    EXPECT_EQ(permadeath.label->getColor(), gx::Color3B(179, 85, 77));
    EXPECT_EQ(labels(permadeath), 0) << "0.9 s shows no play time";
    const auto eight = hearts(permadeath);
    ASSERT_EQ(eight.size(), 8u) << "5 containers: 8 hearts, rows of 7 and 1";
    // With a second row the first moves up by 4, which is not scaled by px. Heart 6 still ends the
    // first row; heart 7 starts again at x 148, ten menu pixels lower: 8 - 10 = -2.
    EXPECT_FLOAT_EQ(eight[6].y, 8 * px + 4);
    EXPECT_FLOAT_EQ(eight[7].x, 148 * px);
    EXPECT_FLOAT_EQ(eight[7].y, -2 * px + 4);

    const Choice& damaged = widget->choices[2];
    EXPECT_EQ(labels(damaged), 0) << "a time that is no number shows none";
    // Three hearts are there without any container, which is how 4 containers make 7 and 5 make 8.
    // Each kind then adds no more than its item maximum, so the 100000 must not turn into that
    // many sprites.
    size_t allowed = 3;
    for (ItemType type = kFirstLifeContainer; type <= kLastLifeContainer; ++type) {
        allowed += Constants::getItemMax(type);
    }
    EXPECT_EQ(hearts(damaged).size(), allowed);
}

// The figures beside a slot: the hero with its sword put away once it has
// one, and a companion only for two of it, the first companion first.
TEST_F(RunFlowMenus, ASlotShowsTheHerosSwordAndACompanionOnlyForTwoOfIt)
{
    // The pictures may all look alike, since the test compares SpriteFrame pointers: each name
    // gets a frame object of its own over one shared texture.
    const char* const kFrames[] = {"VodBoredSHatSheath0.png", "VodIdleSHat0.png", "VozIdle0.png", "VelleIdle0.png"};
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    for (const char* name : kFrames) {
        cache->addSpriteFrame(gx::SpriteFrame::createWithTexture(gltest::whiteTexture(), gx::Rect(0, 0, 2, 2)), name);
    }
    struct Case {
        int sword;
        int voz;
        int velle;
        const char* hero;
        const char* companion;  // null: none
    };
    // The first row has two of both companions, and Voz wins; the second has only Velle to show;
    // in the third, one of each is not enough for either. Only the first row has a sword.
    const Case cases[] = {
        {1, 2, 2, "VodBoredSHatSheath0.png", "VozIdle0.png"},
        {0, 0, 2, "VodIdleSHat0.png", "VelleIdle0.png"},
        {0, 1, 1, "VodIdleSHat0.png", nullptr},
    };
    for (int slot = 0; slot < 3; ++slot) {
        const Case& c = cases[slot];
        saveSlot(slot, "SLOTS" + std::to_string(slot), "regular", "30", 0);
        // saveSlot has gone back to slot 0, so the slot is selected again before the item counts
        // are added.
        Game::setSaveGameIndex(slot);
        for (const auto& [item, count] : {std::pair<ItemType, int>{kItemSword, c.sword}, {kItemVoz, c.voz},
                                          {kItemVelle, c.velle}}) {
            // A count of 0 is written out too, so an item listed with 0 has to be treated like one
            // the hero does not have.
            Game::setSaveGameKeyVal("items." + Constants::getItemKey(item), std::to_string(count));
        }
    }
    Game::setSaveGameIndex(0);
    Interface* widget = Interface::get();
    widget->show(&slotsScreen, _parent);
    ASSERT_EQ(widget->choices.size(), 3u);
    const auto px = static_cast<float>(Kit::pixel());
    for (int slot = 0; slot < 3; ++slot) {
        const Case& c = cases[slot];
        SCOPED_TRACE(slot);
        // The figures stand on their feet (anchored at the bottom middle),
        // the hero at x 108 and the companion at 127. A frame family is
        // counted once a run: one an earlier test asked for without frames
        // shows no figure, so the plain hero may be missing here.
        std::map<float, gx::SpriteFrame*> figures;
        for (gx::Node* child : widget->choices[static_cast<size_t>(slot)].node->getChildren()) {
            auto* sprite = dynamic_cast<gx::Sprite*>(child);
            if (sprite != nullptr && sprite->getAnchorPoint() == gx::Vec2(0.5f, 0)) {
                // Dividing by px turns the position back into menu pixels, so that figures can be
                // looked up by 108 and 127.
                figures[sprite->getPositionX() / px] = sprite->getSpriteFrame();
            }
        }
        if (c.sword > 0 || figures.count(108) > 0) {
            ASSERT_EQ(figures.count(108), 1u);
            EXPECT_EQ(figures[108], cache->getSpriteFrameByName(c.hero)) << c.hero;
        }
        EXPECT_EQ(figures.count(127), c.companion != nullptr ? 1u : 0u);
        // The count is checked before the lookup because operator[] would add an empty entry for a
        // missing figure and upset the sum below.
        if (c.companion != nullptr && figures.count(127) > 0) {
            EXPECT_EQ(figures[127], cache->getSpriteFrameByName(c.companion)) << c.companion;
        }
        // What is left after taking off the two known places must be nothing: with hero and
        // companion, 2 - 1 - 1 = 0.
        EXPECT_EQ(figures.size() - figures.count(108) - figures.count(127), 0u) << "a figure out of place";
    }
    // The menu's sprites are dropped before the frames they show, and the frames leave the shared
    // cache so that later tests do not find them.
    widget->clear(0);
    for (const char* name : kFrames) {
        cache->removeSpriteFrameByName(name);
    }
}

TEST_F(RunFlowMenus, EmptySlotsReadEmptyInTheMenuAndCannotBeChosenForErasing)
{
    saveSlot(1, "GHIJKL", "regular", "30", 0);
    Interface* widget = Interface::get();
    widget->show(&slotsScreen, _parent);
    ASSERT_EQ(widget->choices.size(), 3u);
    EXPECT_TRUE(enabled(widget->choices[0]));
    EXPECT_EQ(widget->choices[1].label->getString(), "GHIJKL");

    // The same saves are shown again as the erase list: slot 0, which could be chosen a moment
    // ago, is now disabled, and so the selection starts at 1.
    widget->show(&eraseScreen, _parent);
    ASSERT_EQ(widget->choices.size(), 4u);
    EXPECT_FALSE(enabled(widget->choices[0]));
    EXPECT_TRUE(enabled(widget->choices[1]));
    EXPECT_FALSE(enabled(widget->choices[2]));
    EXPECT_EQ(widget->selection, 1) << "the first slot that can be erased";
}

TEST_F(RunFlowMenus, ErasingASlotErasesThatSlotAloneAndNoOnlyLeavesIt)
{
    saveSlot(0, "AAAAAA", "regular", "10", 1);
    saveSlot(1, "BBBBBB", "permadeath", "20", 2);
    saveSlot(2, "CCCCCC", "regular", "30", 3);
    // The lines below are read from the file, so the slots have to be written out first.
    ASSERT_TRUE(Game::flushSaveGame());
    const std::string slot0 = slotLine(0);
    const std::string slot1 = slotLine(1);
    const std::string slot2 = slotLine(2);
    // If the line were empty here, finding it unchanged after "no" would prove nothing.
    ASSERT_FALSE(slot2.empty());
    Interface* widget = Interface::get();

    // Slot 2, then "no": nothing changes.
    widget->show(&eraseScreen, _parent);
    widget->select(2);
    EXPECT_TRUE(tap(kButtonA));
    ASSERT_EQ(*widget, &Interfaces::eraseConfirm);
    ASSERT_EQ(widget->choices.size(), 3u) << "the slot, yes and no";
    EXPECT_EQ(widget->choices[0].label->getString(), "CCCCCC");
    EXPECT_FALSE(enabled(widget->choices[0]));
    EXPECT_EQ(widget->selection, 2) << "no is selected first";
    // The pictures built since leave slot 0 current, as a later rebuild does.
    Game::setSaveGameIndex(0);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(slotLine(2), slot2);
    EXPECT_TRUE(Game::hasSaveGame(2));

    // Slot 2, then "yes": slot 2 goes, 0 and 1 stay byte for byte.
    widget->show(&eraseScreen, _parent);
    widget->select(2);
    EXPECT_TRUE(tap(kButtonA));
    // The current slot is now 0 while the confirmation is about slot 2. If "yes" erased the
    // current slot instead of the one chosen in the list, slot 0 would go and the checks below
    // would fail.
    Game::setSaveGameIndex(0);
    // The entries are the slot, yes and no, so left from no at 2 reaches yes at 1.
    EXPECT_TRUE(tap(kButtonLeft));
    ASSERT_EQ(widget->selection, 1);
    (void)tap(kButtonA);
    EXPECT_FALSE(Game::hasSaveGame(2));
    // The test does not flush after "yes", so the confirmation itself must have brought the file
    // up to date.
    EXPECT_EQ(slotLine(2), "");
    EXPECT_EQ(slotLine(0), slot0);
    EXPECT_EQ(slotLine(1), slot1);

    // Again from a rebuilt list: slot 1 goes, slot 0 stays.
    widget->show(&eraseScreen, _parent);
    // Slot 2 is empty by now, and a second erase must follow the new choice rather than the slot
    // remembered from the first.
    widget->select(1);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_TRUE(tap(kButtonLeft));
    (void)tap(kButtonA);
    EXPECT_FALSE(Game::hasSaveGame(1));
    EXPECT_TRUE(Game::hasSaveGame(0));
    EXPECT_EQ(slotLine(0), slot0);
}

// The seed screen's letters: what the label holds after each action.
TEST_F(RunFlowMenus, TheSeedGridTypesUpToSixLettersAndBackspaceAndBackShortenIt)
{
    Game::setStringSetting("language", "en");
    Interface* widget = Interface::get();
    widget->show(&Interfaces::seed, _parent);
    // Entries 0 to 25 are the letters, 26 is backspace and 27 is commit.
    ASSERT_EQ(widget->choices.size(), 28u);
    ASSERT_EQ(widget->extraItems.size(), 2u);
    std::string seed;
    // The call hands back the label and also fills seed with the letters typed so far. The two
    // differ in length: the label shows six places even when seed is shorter.
    ASSERT_NE(Interfaces::getMegaSeedLabel(seed), nullptr);
    (void)step({});
    EXPECT_EQ(Interfaces::getMegaSeedLabel(seed)->getString().size(), 6u) << "six places shown";

    const auto typeLetter = [&](int index) {
        widget->select(index);
        (void)tap(kButtonA);
    };
    struct Case {
        const char* action;
        int index;  // a letter or entry; -1: the back button
        const char* expected;
    };
    // The rows build on each other: each starts from the seed the row before it left. The back
    // button takes off one letter just as backspace does, and the seventh letter is pressed with
    // six in place and changes nothing.
    const Case cases[] = {
        {"A", 0, "A"},          {"B", 1, "AB"},         {"backspace", 26, "A"}, {"back", -1, ""},
        {"C", 2, "C"},          {"D", 3, "CD"},         {"E", 4, "CDE"},        {"F", 5, "CDEF"},
        {"G", 6, "CDEFG"},      {"H", 7, "CDEFGH"},     {"seventh", 8, "CDEFGH"},
    };
    for (const Case& c : cases) {
        if (c.index < 0) {
            (void)tap(kButtonB);
        } else {
            // Selecting the entry each time matters after H: the selection then rests on commit,
            // and a bare tap for the seventh letter would commit the seed.
            typeLetter(c.index);
        }
        (void)Interfaces::getMegaSeedLabel(seed);
        EXPECT_EQ(seed, c.expected) << c.action;
        if (std::string(c.action) == "H") {
            EXPECT_EQ(widget->selection, 27) << "the sixth letter moves to commit";
        }
        // The sixth letter flashes the seed; fewer do not.
        if (std::string(c.action) == "G" || std::string(c.action) == "H") {
            gx::Sprite* letter = Interfaces::getMegaSeedLabel(seed)->getLetter(0);
            ASSERT_NE(letter, nullptr);
            // The flash is an action running on the letter sprite: after G the seed has 5 letters
            // and none may run, after H it has 6 and one must.
            EXPECT_EQ(letter->getNumberOfRunningActions() > 0, seed.size() == 6) << "the flash";
        }
    }
    // Emptied, back leads to the mode screen.
    for (int i = 0; i < 6; ++i) {
        (void)tap(kButtonB);
    }
    // The six presses used up CDEFGH one letter at a time, and the last of them must not leave the
    // screen as well; only a press on an empty seed does.
    EXPECT_EQ(*widget, &Interfaces::seed);
    (void)tap(kButtonB);
    EXPECT_EQ(*widget, &Interfaces::mode);
}

TEST_F(RunFlowMenus, AnEmptyCommitShowsASuggestionWithoutStartingAGame)
{
    Game::setStringSetting("language", "en");
    Interface* widget = Interface::get();
    widget->show(&Interfaces::seed, _parent);
    // Commit is chosen with no letter typed.
    widget->select(27);
    (void)tap(kButtonA);
    std::string seed;
    ASSERT_NE(Interfaces::getMegaSeedLabel(seed), nullptr);
    EXPECT_EQ(seed.size(), 6u);
    // The suggestion's letters are not fixed, so only its length and its range from A to Z are
    // checked.
    EXPECT_TRUE(std::all_of(seed.begin(), seed.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << seed;
    EXPECT_FALSE(Game::hasSaveGame(0)) << "no game yet";
    EXPECT_EQ(*widget, &Interfaces::seed);
}

TEST_F(RunFlowMenus, ThePauseMenuAndItsQuitConfirmationReportWhatThePhaseDoes)
{
    Interface* widget = Interface::get();
    // Turns the widget's screen and selection into the answer of pauseResultFor. It is called
    // after the tap that ended the menu, so both must still hold what was chosen; a screen other
    // than these two counts as kNone.
    const auto result = [&] {
        const FluxMenu shown = *widget == &Interfaces::pause ? FluxMenu::kPause
                               : *widget == &Interfaces::exitConfirm ? FluxMenu::kExitConfirm
                                                                     : FluxMenu::kNone;
        return pauseResultFor(shown, widget->selection);
    };
    widget->show(&Interfaces::pause, _parent);
    ASSERT_EQ(widget->choices.size(), 4u);
    // Only the two ends are checked: they lie 0.438 apart, which makes 0.146 from one entry to the
    // next if the four are evenly spaced.
    EXPECT_FLOAT_EQ(widget->choices[0].position.y, 0.2555f);
    EXPECT_FLOAT_EQ(widget->choices[3].position.y, -0.1825f);
    // The result is worked out from the selection, so back has to leave it on an entry that means
    // continue.
    EXPECT_FALSE(tap(kButtonB));
    EXPECT_EQ(result(), PauseResult::kResume) << "back is continue";

    // The tap before ended the menu, so it is shown anew for each outcome.
    widget->show(&Interfaces::pause, _parent);
    EXPECT_FALSE(tap(kButtonA));
    EXPECT_EQ(result(), PauseResult::kResume);

    widget->show(&Interfaces::pause, _parent);
    widget->select(2);
    EXPECT_FALSE(tap(kButtonA));
    EXPECT_EQ(result(), PauseResult::kSaveAndTitle);

    // Quit to the desktop asks first; no and back lead to the pause menu.
    widget->show(&Interfaces::pause, _parent);
    widget->select(3);
    EXPECT_TRUE(tap(kButtonA));
    ASSERT_EQ(*widget, &Interfaces::exitConfirm);
    // Entry 0 is the heading, 1 is no and 2 is yes, so pressing A at once means no. The order
    // differs from the erase confirmation, where yes comes before no.
    EXPECT_EQ(widget->selection, 1) << "the heading is passed over";
    EXPECT_TRUE(tap(kButtonB));
    ASSERT_EQ(*widget, &Interfaces::pause);
    widget->select(3);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(*widget, &Interfaces::pause) << "no";
    widget->select(3);
    EXPECT_TRUE(tap(kButtonA));
    // Down goes from no at 1 to yes at 2, and only then does the menu end with kSaveAndExit.
    EXPECT_TRUE(tap(kButtonDown));
    EXPECT_FALSE(tap(kButtonA));
    EXPECT_EQ(result(), PauseResult::kSaveAndExit);
}

TEST_F(RunFlowMenus, APermadeathRunsDeathMenuOffersOnlyQuit)
{
    Interface* widget = Interface::get();
    widget->show(&Interfaces::death, _parent);
    // SetUp has turned permadeath off, so this first half shows the ordinary death menu, with
    // continue selected.
    EXPECT_TRUE(enabled(widget->choices[0]));
    EXPECT_EQ(widget->selection, 0);
    EXPECT_FALSE(tap(kButtonA));
    EXPECT_EQ(widget->selection, 0) << "continue";

    // The flag is set before show, because the entries are enabled or disabled when the menu is
    // built.
    GameLocal::permadeath = true;
    widget->show(&Interfaces::death, _parent);
    ASSERT_EQ(widget->choices.size(), 2u);
    EXPECT_FALSE(enabled(widget->choices[0]));
    EXPECT_EQ(widget->selection, 1);
    // The press is taken and the menu stays open, but entry 0 is disabled, so the selection has
    // nowhere to go.
    EXPECT_TRUE(tap(kButtonLeft));
    EXPECT_EQ(widget->selection, 1) << "continue cannot be selected";
    EXPECT_FALSE(tap(kButtonA));
    EXPECT_EQ(widget->selection, 1);
}

}  // namespace
