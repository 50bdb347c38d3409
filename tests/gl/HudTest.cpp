// The head-up display on a real context: hearts and counters, pings that
// fade parts of it in and out by type, the diamond count-up, the button
// pictures' device changes and the caption's language, followed on a
// hand-stepped clock through real frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "HudFixture.h"
#include "play/Input.h"
#include "play/Input_testing.h"
#include "services/Kit_sound.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "fmod/FmodStandIn.h"
#include "game/AreaTestSupport.h"
#include "platform/GXFileUtils.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

using gltest::HudFixture;

// The pictures a heart can show. frameName() gives "" for a sprite that shows none of them, so a
// wrong frame fails the comparison instead of passing unnoticed.
const std::vector<std::string> kHeartFrames = {"HudLifeEmpty.png", "HudLifeHalf.png", "HudLifeFull.png"};

// Each test starts from the fixture's scene with display type 0 and a playing player. Setters are
// called on GameScene directly, and run() moves both clocks, so a value checked without a run() in
// between must have changed at once.
class Hud : public HudFixture {
protected:
    void TearDown() override
    {
        // The world's areas and current position are global. An area added by enter() would
        // otherwise still be the current one when the next test builds its scene.
        worldstate::world.areas.clear();
        World::setPos(V3i::INVALID);
        HudFixture::TearDown();
    }

    // An area of its own on level z, made current.
    static void enter(int z, uint64_t flags = 0)
    {
        // The area is added first, so that the position set next is one the world has.
        gametest::addArea(V3i(0, 0, z), flags);
        World::setPos(V3i(0, 0, z));
    }

    // Pictures for every button of the three devices, each its own frame.
    static void addButtonPictures()
    {
        // All the pictures share this frame's texture and rectangle. They can still be told apart
        // because each is a SpriteFrame object of its own and frameName() compares pointers, not
        // pixels.
        gx::SpriteFrame* pixel = frame("Pixel.png");
        ASSERT_NE(pixel, nullptr);
        for (InputType type : {kInputKeyboard, kInputPs, kInputXbox1}) {
            for (int k = 0; k < 6; ++k) {
                const std::string text = GameScene::getInputTypeString(type, kButtonA + k, 0, true);
                const std::string name = GameScene::getInputTypeImage(type, kButtonA + k, text);
                // A name that is already in the cache keeps its frame, so a second call or two
                // buttons with the same picture name add nothing.
                if (frame(name) == nullptr) {
                    gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                        gx::SpriteFrame::createWithTexture(pixel->getTexture(), pixel->getRect()), name);
                }
            }
        }
    }

    // Button x shows the picture of the device.
    static bool shownPicture(InputType type)
    {
        // True only if button 2's frame is the very one cached under this device's picture name. A
        // name missing from the cache gives false, so addButtonPictures() has to run first.
        const std::string text = GameScene::getInputTypeString(type, kButtonA + 2, 0, true);
        return frameName(GameScene::getHudButton(2), {GameScene::getInputTypeImage(type, kButtonA + 2, text)}) != "";
    }

    // The labels' indices are 0 for diamonds, 1 for cacti, 2 for bombs and 3 for keys. Cacti and
    // keys have a label each but share the sprite of row 1.
    static gx::Label* diamonds() { return GameScene::getHudCounterLabel(0); }
    static gx::Label* bombs() { return GameScene::getHudCounterLabel(2); }
    static int opacity(const gx::Node* node) { return node->getOpacity(); }
};

TEST_F(Hud, HeartsShowHealthInQuartersOnBothRows)
{
    struct Case {
        int life;
        int full;
        int half;
    };
    // A heart holds four quarters, and a remainder of one or three quarters both show as half: 5
    // is one full heart and 1 left over, 11 is two full and 3 left over. 56 fills all 14 hearts.
    for (const Case& c : {Case{0, 0, 0}, Case{5, 1, 1}, Case{8, 2, 0}, Case{11, 2, 1}, Case{56, 14, 0}}) {
        SCOPED_TRACE(c.life);
        GameScene::setLife(c.life);
        for (int j = 0; j < 14; ++j) {
            // Full hearts come first, then at most one half, then empty ones. For a life of 11,
            // hearts 0 and 1 are full, 2 is half and 3 to 13 are empty.
            const std::string expected = j < c.full ? "HudLifeFull.png" : (j < c.full + c.half ? "HudLifeHalf.png"
                                                                                               : "HudLifeEmpty.png");
            EXPECT_EQ(frameName(GameScene::getHudHeart(j, false), kHeartFrames), expected) << j;
            EXPECT_EQ(frameName(GameScene::getHudHeart(j, true), kHeartFrames), expected) << j;
        }
    }

    // Three hearts are there without any container, so the number shown is containers + 3, and 11
    // containers use up all 14 places of a row.
    for (const auto& [containers, shown] : {std::pair{0, 3}, std::pair{4, 7}, std::pair{11, 14}}) {
        GameScene::setLifeContainers(containers);
        for (bool top : {false, true}) {
            int visible = 0;
            for (int j = 0; j < 14; ++j) {
                visible += GameScene::getHudHeart(j, top)->isVisible() ? 1 : 0;
                EXPECT_EQ(GameScene::getHudHeart(j, top)->isVisible(), j < shown) << containers << " " << j;
            }
            EXPECT_EQ(visible, shown);
        }
    }
}

TEST_F(Hud, CountersClampAndASecondZeroHidesTheRow)
{
    // The number shown is kept within 0 to 9999, whatever is asked for.
    GameScene::setDiamonds(12000);
    EXPECT_EQ(diamonds()->getString(), "9999");
    GameScene::setDiamonds(-3);
    EXPECT_EQ(diamonds()->getString(), "0");
    EXPECT_TRUE(diamonds()->isVisible());

    // The 5 puts another value in between, so that the 0 after it counts as a first one.
    GameScene::setDiamonds(5);
    GameScene::setDiamonds(0);
    EXPECT_EQ(diamonds()->getString(), "0");
    EXPECT_TRUE(diamonds()->isVisible()) << "the first 0 after another value is shown";
    EXPECT_TRUE(GameScene::getHudCounterSprite(0)->isVisible());
    GameScene::setDiamonds(0);
    EXPECT_FALSE(diamonds()->isVisible());
    EXPECT_FALSE(GameScene::getHudCounterSprite(0)->isVisible());
    // The row is hidden at this point and its text is already "0". That -3 brings it back shows
    // that the number asked for decides about hiding, not the clamped one.
    GameScene::setDiamonds(-3);
    EXPECT_TRUE(diamonds()->isVisible()) << "only a 0 hides the row";
    EXPECT_EQ(diamonds()->getString(), "0");

    GameScene::setBombs(3);
    EXPECT_EQ(bombs()->getString(), "3");
    GameScene::setBombs(0);
    GameScene::setBombs(0);
    EXPECT_FALSE(bombs()->isVisible());
}

TEST_F(Hud, KeysCountInsideDungeonLevelsAndCactiElsewhere)
{
    const std::vector<std::string> rowFrames = {"HudKey.png", "HudCactus.png"};
    Sprite* row = GameScene::getHudCounterSprite(1);
    gx::Label* cacti = GameScene::getHudCounterLabel(1);
    gx::Label* keys = GameScene::getHudCounterLabel(3);

    enter(3);
    GameScene::setCacti(4);
    EXPECT_EQ(cacti->getString(), "0") << "no cacti inside a level";
    // Setting the keys takes over the shared row: its sprite turns into a key and the cactus label
    // gives way to the key label.
    GameScene::setKeys(2);
    EXPECT_EQ(keys->getString(), "2");
    EXPECT_TRUE(keys->isVisible());
    EXPECT_FALSE(cacti->isVisible());
    EXPECT_EQ(frameName(row, rowFrames), "HudKey.png");
    // The key is tinted with the colour of the item type that belongs to level 3, whereas the
    // cactus below is drawn in plain white.
    const gx::Color3B keyColor = Constants::getItemColor(Constants::getItemTypeForZ(180, 3));
    EXPECT_EQ(row->getColor(), keyColor);

    // A swordless dungeon area counts cacti like the overworld.
    worldstate::world.areas.clear();
    // The same position is used again, this time with the flag, which is why the areas were
    // cleared just before.
    enter(3, kFlagSwordless);
    GameScene::setKeys(5);
    // The roles are now reversed: the keys are ignored and their label keeps the 2 from before,
    // while the cacti are taken.
    EXPECT_EQ(keys->getString(), "2");
    GameScene::setCacti(4);
    EXPECT_EQ(cacti->getString(), "4");
    EXPECT_TRUE(cacti->isVisible());
    EXPECT_FALSE(keys->isVisible());
    EXPECT_EQ(frameName(row, rowFrames), "HudCactus.png");
    EXPECT_EQ(row->getColor(), gx::Color3B(255, 255, 255));
    // As with the diamonds, the first 0 is still shown and the second hides the label together
    // with the shared sprite.
    GameScene::setCacti(0);
    GameScene::setCacti(0);
    EXPECT_FALSE(cacti->isVisible());
    EXPECT_FALSE(row->isVisible());
}

TEST_F(Hud, APingFadesTheBarInAndTypeZeroFadesItemsAndCountersOut)
{
    gx::Node* hud = GameScene::getHudLayer();
    // Hiding takes no fade: the opacity is 0 before another frame has run.
    GameScene::unpingHud();
    EXPECT_FALSE(GameScene::isHudVisible());
    EXPECT_EQ(opacity(GameScene::getHudHeart(0, false)), 0);
    GameScene::setDiamonds(3);  // a change pings on the next frame
    EXPECT_FALSE(GameScene::isHudVisible());
    // Long enough for the ping on the next frame and the whole fade-in. Hearts end fully opaque,
    // counters and caption at half opacity.
    run(1.3);
    EXPECT_TRUE(hud->isVisible());
    EXPECT_TRUE(GameScene::isHudVisible());
    EXPECT_EQ(opacity(GameScene::getHudHeart(0, false)), 255);
    EXPECT_EQ(opacity(diamonds()), 128);
    EXPECT_EQ(opacity(GameScene::getHudCaption()), 128);
    // This is 5.3 s after the change and the counters have not begun to fade, so the wait does not
    // count from the change itself.
    run(4.0);
    EXPECT_EQ(opacity(diamonds()), 128) << "the fade-out waits 5 s";
    // At 8.4 s after the change the wait and the fade-out are both over.
    run(3.1);
    EXPECT_EQ(opacity(diamonds()), 0);
    EXPECT_EQ(opacity(GameScene::getHudCounterSprite(2)), 0);
    EXPECT_EQ(opacity(GameScene::getHudHeart(3, false)), 255) << "hearts stay";

    // A ping that stays does not fade out, nor does any ping of type 1.
    GameScene::pingHud(false);
    // Well past the 5 s wait, so a fade-out would show by now. The same time is used below for
    // type 1, where even pingHud(true) leaves the counters in place.
    run(8.1);
    EXPECT_EQ(opacity(diamonds()), 128);
    GameScene::unpingHud();
    EXPECT_FALSE(GameScene::isHudVisible());
    EXPECT_EQ(opacity(diamonds()), 0);
    EXPECT_EQ(opacity(GameScene::getHudHeart(0, false)), 0);
    GameScene::setHudType(1);
    GameScene::pingHud(true);
    run(8.1);
    EXPECT_EQ(opacity(diamonds()), 128);
    EXPECT_FALSE(GameScene::getHudItem(0)->isVisible()) << "an empty slot stays out of sight";
}

TEST_F(Hud, InsideAStoreTheDiamondRowStays)
{
    // On level -3 the diamond label and its sprite are left out of the fade-out. The bombs'
    // opacity of 0 is the counter-check that the fade did run.
    enter(-3);
    GameScene::pingHud(true);
    run(8.2);
    EXPECT_EQ(opacity(diamonds()), 128);
    EXPECT_EQ(opacity(GameScene::getHudCounterSprite(0)), 128);
    EXPECT_EQ(opacity(bombs()), 0);
}

TEST_F(Hud, TheCaptionShowsOnTheFirstEightPingsOnly)
{
    // Each round ends hidden, so that the next ping has to fade everything in anew. The diamonds
    // are checked as well, to show that the ninth ping did work and only the caption stayed away.
    for (int ping = 1; ping <= 9; ++ping) {
        GameScene::pingHud(true);
        run(1.3);
        EXPECT_EQ(opacity(GameScene::getHudCaption()), ping <= 8 ? 128 : 0) << ping;
        EXPECT_EQ(opacity(diamonds()), 128) << ping;
        GameScene::unpingHud();
    }
}

TEST_F(Hud, TypesClampAndTheMinimalDisplayShowsOnlyTheTopRow)
{
    // Types run from 0 to 2, and a value outside is moved to the nearer end.
    for (const auto& [asked, got] : {std::pair{5, 2}, std::pair{-1, 0}, std::pair{1, 1}}) {
        GameScene::setHudType(asked);
        EXPECT_EQ(GameScene::getHudType(), got) << asked;
    }
    Game::setBoolSetting("alwaysScreencap", true);
    GameScene::setHudType(0);
    EXPECT_EQ(GameScene::getHudType(), 2) << "screen captures keep the minimal display";

    GameScene::pingHud(true);
    // The top row of hearts and the bar take turns: type 2 hides the bar's layer and shows the top
    // row, and going back to type 0 does the reverse.
    run(2.0);
    EXPECT_FALSE(GameScene::getHudLayer()->isVisible());
    EXPECT_EQ(opacity(GameScene::getHudHeart(0, true)), 255);
    // The setting has to go first. While it is on, asking for type 0 gives type 2 again.
    Game::setBoolSetting("alwaysScreencap", false);
    GameScene::setHudType(0);  // shows the bar again on the next frame
    run(2.0);
    EXPECT_EQ(opacity(GameScene::getHudHeart(0, true)), 0);
    EXPECT_TRUE(GameScene::getHudLayer()->isVisible());

    const float H = gx::Director::getInstance()->getWinSize().height;
    // The height is given as a share of the window's height and stops at 1, so 1.5 lands on H and
    // 0.25 on H / 4.
    GameScene::setHudY(1.5f);
    EXPECT_FLOAT_EQ(GameScene::getHudLayer()->getPositionY(), H);
    GameScene::setHudY(0.25f);
    EXPECT_FLOAT_EQ(GameScene::getHudLayer()->getPositionY(), H / 4);
}

TEST_F(Hud, DiamondsCountOneByOneAndASecondCountRestartsFromTheShownNumber)
{
    GameScene::setDiamonds(5);
    GameScene::countDiamonds(6);
    EXPECT_EQ(diamonds()->getString(), "6") << "a change of one shows at once";

    // One step a frame: the values shown after each of frames frames.
    auto count = [this](int frames) {
        std::vector<int> seen;
        for (int f = 0; f < frames; ++f) {
            // With the interval as both duration and frame length, run() draws exactly one frame,
            // so no step of the count can slip by between two readings.
            run(GameScene::kDiamondCountInterval, GameScene::kDiamondCountInterval);
            seen.push_back(parseInt(diamonds()->getString()));
        }
        return seen;
    };
    // Ten steps lead from 6 to 16. Thirteen frames leave room for a start one frame late and for
    // at least two frames at the final number.
    GameScene::countDiamonds(16);
    std::vector<int> seen = count(13);
    // The index of the first frame whose number has moved on from 6. If none has, it is the size
    // of the list, which the next check rejects.
    const size_t first = std::find_if(seen.begin(), seen.end(), [](int v) { return v != 6; }) - seen.begin();
    ASSERT_LE(first, 1u) << "the count starts within a step";
    for (size_t f = first; f < seen.size(); ++f) {
        // If the count starts in frame 1, frame 1 shows 7 and frame 10 shows 16. The min covers
        // the frames after that, which must stay at 16.
        EXPECT_EQ(seen[f], std::min(16, 7 + static_cast<int>(f - first))) << f;
    }

    GameScene::countDiamonds(40);
    // Four frames reach 19 or 20, far from 40, so the next count really does interrupt a running
    // one.
    const int reached = count(4).back();
    EXPECT_GT(reached, 17);
    GameScene::countDiamonds(10);  // from the number shown, down
    // One frame for each step down and two to spare. From 20 that makes 12 frames, and even with a
    // start one frame late the last two both show 10.
    seen = count(reached - 10 + 2);
    // The first frame may still show the old number, but not a higher one, as it would if the
    // count to 40 went on or its target were taken as the start.
    EXPECT_LE(seen.front(), reached);
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend())) << "only down";
    EXPECT_EQ(seen.back(), 10);
    EXPECT_EQ(seen[seen.size() - 2], 10);
}

// The count's ticks come faster than the sound layer's window for repeats
// of one sound, and each must still be heard, from full volume down.
TEST_F(Hud, ACountOfTenPlaysTenSoundsGettingQuieter)
{
    // A tenth of a second of silence where the sound layer finds the sound.
    testsupport::writeFile(_dir.file("Diamond.raw"), std::string(22050 / 10 * 2, '\0'));
    // The raw file's 4410 bytes are 2205 mono samples of 16 bits, a tenth of a second at 22050 Hz.
    // The oggenc program must be installed for this step.
    ASSERT_EQ(testsupport::runCommand("oggenc -Q -r -B 16 -C 1 -R 22050 -o '" + _dir.file("Diamond.ogg") + "' '" +
                                      _dir.file("Diamond.raw") + "'"),
              0);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    // Only the test's own directory is searched. Resolved file names are cached, hence the purge
    // after each change of the paths, here and when they are put back at the end.
    files->setSearchPaths({_dir.path() + "/"});
    files->purgeCachedEntries();
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    FMOD::StandIn::recordCalls(true);
    auto volumes = [] {
        std::vector<double> found;
        // A recorded call is a line of text with the volume at its end. Only those for the diamond
        // sound are taken, in the order they were made.
        const std::string prefix = "Channel::setVolume Diamond.ogg ";
        for (const std::string& call : FMOD::StandIn::calls()) {
            if (call.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(std::stod(call.substr(prefix.size())));
            }
        }
        return found;
    };

    GameScene::setDiamonds(5);
    GameScene::countDiamonds(6);
    EXPECT_TRUE(volumes().empty()) << "a change of one makes no sound";
    GameScene::countDiamonds(16);
    // Ten steps in fifteen frames, so a late start cannot cut off the last sound.
    run(15 * GameScene::kDiamondCountInterval, GameScene::kDiamondCountInterval);
    const std::vector<double> heard = volumes();
    ASSERT_EQ(heard.size(), 10u);
    EXPECT_TRUE(std::is_sorted(heard.rbegin(), heard.rend()));
    // The tenth sound has about 52 % of the first one's volume. Comparing the two keeps the check
    // free of the volume the sound starts from.
    EXPECT_NEAR(heard.back() / heard.front(), 0.518, 1e-3);
    EXPECT_EQ(Kit::getSoundDuplicateDuration(), 0.15) << "the window is the layer's again";

    Kit::endSoundEngine();
    FMOD::StandIn::reset();
    files->setSearchPaths(paths);
    files->purgeCachedEntries();
}

// A device change within the hold is not lost: it shows when the hold ends,
// and a change back within it leaves the pictures as they are.
TEST_F(Hud, ADeviceChangeWithinTheHoldShowsWhenItEnds)
{
    addButtonPictures();
    ASSERT_FALSE(GameScene::getInputTypeImage(kInputPs, kButtonA + 2, "").empty());

    // Waits out any hold left from the scene's start, so that the change to the next device shows
    // without delay.
    run(GameScene::kInputTypeHold + 0.1);
    GameScene::setInputType(kInputPs);
    run(0.1);
    EXPECT_TRUE(shownPicture(kInputPs));
    GameScene::setInputType(kInputXbox1);
    run(1.0);
    EXPECT_TRUE(shownPicture(kInputPs)) << "held for 5 s";
    GameScene::setInputType(kInputKeyboard);  // the latest wins
    // Together with the 1.1 s already run this is just past the hold that began with the first
    // picture change. The keyboard shows, and the device asked for in between is dropped.
    run(GameScene::kInputTypeHold - 1.0);
    EXPECT_TRUE(shownPicture(kInputKeyboard));
    EXPECT_TRUE(GameScene::getHudButton(0)->isVisible());

    // Both calls fall within the hold that the keyboard picture has just started. Running past its
    // end shows that the first of them was not kept for later.
    GameScene::setInputType(kInputPs);
    GameScene::setInputType(kInputKeyboard);  // back before the hold ends
    run(GameScene::kInputTypeHold + 0.5);
    EXPECT_TRUE(shownPicture(kInputKeyboard));
}

// The play scene hears the device in use at every press, not only when the
// vote turns: pictures set otherwise (a new game's start) follow the next
// press of the pad that was in use all along.
TEST_F(Hud, EveryPressTellsThePicturesTheDeviceInUse)
{
    addButtonPictures();
    // The presses counted for the vote are global, so they are reset before and after, or one
    // test's presses would sway another's.
    inputtypes::reset();
    // Fifty presses in 2.5 s, enough to turn the vote to this device, as the check below makes
    // sure.
    for (int i = 0; i < 50; ++i) {
        Input::setInputType(kInputPs);
        run(0.05);
    }
    ASSERT_EQ(Input::getInputType(), kInputPs);
    run(GameScene::kInputTypeHold + 0.1);
    // This changes only the pictures. Input still holds the pad as the device in use, which is the
    // mismatch the test needs.
    GameScene::setInputType(kInputKeyboard);
    // The second wait ends the hold started by the keyboard picture; otherwise the press below
    // would be held back as well.
    run(GameScene::kInputTypeHold + 0.1);
    ASSERT_TRUE(shownPicture(kInputKeyboard));

    // For Input this press changes nothing, so the picture can only follow because the device is
    // passed on at every press. No frame is run before the check.
    Input::setInputType(kInputPs);
    EXPECT_EQ(Input::getInputType(), kInputPs) << "the vote has not turned";
    EXPECT_TRUE(shownPicture(kInputPs));
    inputtypes::reset();
}

TEST_F(Hud, TheCaptionFollowsTheLanguage)
{
    testsupport::writeFile(_dir.file("Strings-en.txt"), "menuHealth  Courage\n");
    testsupport::writeFile(_dir.file("Strings-de.txt"), "menuHealth  Mut\n");
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->setSearchPaths({_dir.path() + "/"});
    files->purgeCachedEntries();
    Game::setSavePath(_dir.file("Saves.txt"));
    // The list is global and filled by hand here, so it is emptied again at the end.
    GameLocal::languageCodes = {"en", "de"};

    // German comes first, so that a caption already in English cannot pass by chance. No frame is
    // run, so the caption must change within the call.
    Game::setLanguage("de");
    EXPECT_EQ(GameScene::getHudCaption()->getString(), "Mut");
    Game::setLanguage("en");
    EXPECT_EQ(GameScene::getHudCaption()->getString(), "Courage");

    GameLocal::languageCodes.clear();
    files->setSearchPaths(paths);
    files->purgeCachedEntries();
}

}  // namespace
