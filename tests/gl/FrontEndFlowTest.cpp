// The front end's screens as the game runs them, in a small real game root
// (as GameStartupTest makes it) on a hand-stepped clock: each run happens in
// a forked child whose frames advance the clock by a fixed step and press
// and release keys at scripted times; the child records when the screens
// change, and the log tells what they did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_files.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"
#include "front/GenerateLayer.h"
#include "front/Interface.h"
#include "front/IntroLayer.h"
#include "front/PreviewLayer.h"
#include "front/TitleLayer.h"
#include "linux/KitServices_testing.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick_testing.h"
#include "actions/GXAnimation.h"
#include "renderer/GXTextureCache.h"
#include "platform/GXGLView.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventKeyboard.h"
#include "runtime/GXScheduler.h"
#include "scene/GXNode.h"
#include "scene/GXSprite.h"
#include "text/GXLabel.h"
#include "services/Steam.h"
#include "support/HandClock.h"
#include "support/InChild.h"
#include "support/TestSupport.h"
#include "world/Maze.h"
#include "world/World.h"

namespace {

using Key = gx::EventKeyboard::KeyCode;
using testsupport::fakeNow;

struct KeyEvent {
    double at;  // seconds of the run
    Key key;
    bool down;
};

int noBox(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&)
{
    return 0;
}

// What the run's scene shows, as one word.
std::string shownScreen()
{
    std::string shown = "none";
    for (gx::Node* child : Game::parent()->getChildren()) {
        if (dynamic_cast<TitleLayer*>(child) != nullptr) {
            shown = Interface::get()->choices.empty() ? "title" : "menu";
        } else if (auto* intro = dynamic_cast<IntroLayer*>(child)) {
            shown = intro->presentsLabel->isVisible() ? "intro" : "intro-unlined";
        } else if (dynamic_cast<PreviewLayer*>(child) != nullptr) {
            shown = "preview";
        } else if (dynamic_cast<GenerateLayer*>(child) != nullptr) {
            shown = "generate";
        } else if (child == GameScene::getMainScene()) {
            shown = "play";
        }
    }
    return shown;
}

// Sprites under node: with a picture, and without one (a frame asked for
// before its sheet was loaded leaves the engine's white stand-in).
void countSprites(gx::Node* node, int& drawn, int& blank)
{
    if (auto* sprite = dynamic_cast<gx::Sprite*>(node)) {
        const gx::Texture2D* white =
            gx::Director::getInstance()->getTextureCache()->getTextureForKey(gx::Sprite::WHITE_TEXTURE_KEY);
        ++(sprite->getTexture() != nullptr && sprite->getTexture() != white ? drawn : blank);
    }
    for (gx::Node* child : node->getChildren()) {
        countSprites(child, drawn, blank);
    }
}

// One line a frame when sheetsTracePath is set: the frames swapped so far,
// the shared sheets still waiting, the frames of the shared "rippleBig"
// animation, and the menu's sprites with and without a picture.
std::string sheetsTracePath;

void traceSheets()
{
    const Profile* common = Profile::get("Common");
    const gx::Animation* ripple = common->getAnimation("rippleBig");
    int drawn = 0;
    int blank = 0;
    if (TitleLayer* title = TitleLayer::get(); title != nullptr && title->menuNode != nullptr) {
        countSprites(title->menuNode, drawn, blank);
    }
    std::ofstream(sheetsTracePath, std::ios::app)
        << gx::Director::getInstance()->getTotalFrames() << " " << common->getPendingSheets().size() << " "
        << (ripple != nullptr ? ripple->getFrames().size() : 0) << " " << drawn << " " << blank << "\n";
}

// When thanksTracePath is set, a line each time the title's thanks strip
// shows another text: the time, the label's colour, whether the strip
// behind it shows, and the text (line ends as "\\n").
std::string thanksTracePath;
std::string lastThanks;

void traceThanks(double t)
{
    TitleLayer* title = TitleLayer::get();
    if (title == nullptr || title->thanksLabel == nullptr || !title->thanksLabel->isVisible()) {
        return;
    }
    std::string text = title->thanksLabel->getString();
    if (text.empty() || text == lastThanks) {
        return;
    }
    lastThanks = text;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.replace(at, 1, "\\n");
    }
    const gx::Color3B colour = title->thanksLabel->getColor();
    std::ofstream(thanksTracePath, std::ios::app) << t << " " << int(colour.r) << " " << int(colour.g) << " "
                                                  << int(colour.b) << " " << title->thanksStrip->isVisible() << " "
                                                  << text << "\n";
}

// The screens shown, "time screen" a line.
std::string tracePath;

// When the generation screen is first shown, the run's file "cells.txt"
// gets the carved sub-squares of its maze (walked again here as the screen
// walks it: 14 columns from column 7 of the first row), the cells it
// listed, how many of them differ, and its cell sprites.
void traceGeneration()
{
    const std::vector<V3i>& cells = GenerateLayer::getGeneratedPositions();
    int carved = 0;
    World::seed("", 0);
    Maze maze;
    const gx::Size design = gx::Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
    maze.setup(14, GenerateLayer::rowsForHeight(design.height), 7, 0);
    maze.setGenerateCallback([&carved](int, int, int) { ++carved; });
    (void)maze.generate();
    std::set<std::tuple<int, int, int>> distinct;
    for (const V3i& cell : cells) {
        distinct.emplace(cell.x, cell.y, cell.z);
    }
    int sprites = 0;
    for (gx::Node* child : Game::parent()->getChildren()) {
        if (dynamic_cast<GenerateLayer*>(child) != nullptr) {
            for (gx::Node* part : child->getChildren()) {
                sprites += dynamic_cast<gx::Sprite*>(part) != nullptr ? 1 : 0;
            }
        }
    }
    const std::string cellsPath = std::filesystem::path(tracePath).replace_filename("cells.txt").string();
    std::ofstream(cellsPath) << carved << " " << cells.size() << " " << distinct.size() << " " << sprites << "\n";
}

// The run's script, read by the frame callback in the child: keys, and
// calls into the game at their times.
std::vector<KeyEvent> script;
std::vector<std::pair<double, std::function<void()>>> calls;
double runSeconds = 0;
double frameStep = 1.0 / 60;
double startedAt = 0;
std::string lastShown;
int frameKey = 0;
// Seconds the clock jumps at the intro's first frame, as a slow machine's
// first frame of a new screen takes them; used once.
double introStall = 0;

void onFrame(float)
{
    if (startedAt == 0) {
        startedAt = fakeNow;
        Game::setFPS(1000);  // frames as fast as they draw: the clock is ours
        tickDrive().isActiveWindow = [] { return true; };
    }
    const double t = fakeNow - startedAt;
    if (!sheetsTracePath.empty()) {
        traceSheets();
    }
    if (!thanksTracePath.empty()) {
        traceThanks(t);
    }
    const std::string shown = shownScreen();
    if (shown != lastShown) {
        lastShown = shown;
        std::ofstream(tracePath, std::ios::app) << t << " " << shown << "\n";
        if (shown == "generate") {
            traceGeneration();
        }
        if (shown.rfind("intro", 0) == 0) {
            fakeNow += introStall;
            introStall = 0;
        }
    }
    for (auto it = script.begin(); it != script.end();) {
        if (it->at <= t) {
            gx::EventKeyboard event(it->key, it->down);
            gx::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
            it = script.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = calls.begin(); it != calls.end();) {
        if (it->first <= t) {
            it->second();
            it = calls.erase(it);
        } else {
            ++it;
        }
    }
    if (t >= runSeconds) {
        Kit::requestExit();
    }
    fakeNow += frameStep;
}

class FrontEndFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(_root.file("Assets/Data"));
        std::filesystem::create_directories(_root.file("Assets/Textures"));
        testsupport::writeFile(_root.file("Assets/Data/Strings-en.txt"),
                               "version  Version #\npresents  Our tale\nmenuGenerating  Growing\n"
                               "menuSlotA  Slot A\nmenuEmpty  New\npreview  Hello|#\n");
        testsupport::writeFile(_root.file("Assets/Data/Common.txt"), "spritesheets  Hud.plist\n");
        for (const char* entry : {"Assets/Textures/Hud.png", "Assets/Textures/Hud.plist"}) {
            copyFromGameArchive(entry);
        }
    }
    void copyFromGameArchive(const std::string& entry)
    {
        ASSERT_EQ(testsupport::runCommand("unzip -p '" HALVARON_BINARY_DIR "/Assets.zp' " + entry + " > '" +
                                          _root.file(entry) + "'"),
                  0);
    }
    void pack()
    {
        ASSERT_EQ(testsupport::runCommand("cd '" + _root.path() + "' && rm -f Assets.zp && zip -q -r Assets.zp Assets"),
                  0);
    }
    // A player whose twelve buttons are bound (the default keys): the
    // title's menu opens on the slots rather than on the binding panel.
    static std::string boundKeys()
    {
        return "bindings\n\tkeyUpArrow  up,0\n\tkeyDownArrow  down,0\n\tkeyLeftArrow  left,0\n"
               "\tkeyRightArrow  right,0\n\tkeyEnter  a,0\n\tkeyQ  b,0\n\tkeyZ  x,0\n\tkeyX  y,0\n"
               "\tkeyC  l,0\n\tkeyV  r,0\n\tkeyTab  select,0\n\tkeyEscape  start,0\n";
    }
    void testingRelease()
    {
        testsupport::writeFile(_root.file("Saves.txt"),
                               std::string("testRelease  ") + Kit::getProductRevision() + "\n" + boundKeys());
    }
    // Runs the game for seconds of its clock with the keys of the script;
    // the screens shown, each from its first frame: "time screen" lines.
    std::vector<std::pair<double, std::string>> run(double seconds, std::vector<KeyEvent> keys, double step = 1.0 / 60)
    {
        pack();
        script = std::move(keys);
        runSeconds = seconds;
        frameStep = step;
        tracePath = _root.file("trace.txt");
        std::filesystem::remove(tracePath);
        const std::string root = _root.path() + "/";
        const int status = gametest::inChild([&] {
            testsupport::useHandClock(true);
            fakeNow = 1000;
            startedAt = 0;
            Kit::setMessageBoxHandler(&noBox);
            Kit::setArchiveFilename(root + "Assets.zp");
            Kit::setGameRoot(root);
            Game game;
            gx::Director::getInstance()->getScheduler()->schedule(&onFrame, &frameKey, 0, false, "front-end script");
            game.run();
        });
        EXPECT_EQ(status, 0) << log();
        // The child used them up; this process still holds them.
        calls.clear();
        introStall = 0;
        std::vector<std::pair<double, std::string>> trace;
        std::istringstream in(testsupport::readFile(tracePath));
        double t = 0;
        std::string shown;
        while (in >> t >> shown) {
            trace.emplace_back(t, shown);
        }
        return trace;
    }
    std::string log() const { return testsupport::readFile(_root.file("Log.txt")); }
    // When a screen other than the title (with or without its menu) first
    // followed the title; -1 for never.
    static double titleLeft(const std::vector<std::pair<double, std::string>>& trace)
    {
        bool titled = false;
        for (const auto& [t, shown] : trace) {
            const bool title = shown == "title" || shown == "menu";
            if (titled && !title) {
                return t;
            }
            titled = titled || title;
        }
        return -1;
    }
    // When the screen was first shown; -1 for never.
    static double firstShown(const std::vector<std::pair<double, std::string>>& trace, const std::string& screen)
    {
        for (const auto& [t, shown] : trace) {
            if (shown == screen) {
                return t;
            }
        }
        return -1;
    }

    testsupport::TempDir _root;
};

TEST_F(FrontEndFlow, TheTitlesMenuWaitsForTheEndOfAKeyPressHeldFromLaunch)
{
    testingRelease();
    // Held from the first frames for 5 s: in a testing release the menu
    // would open by itself at 3 s, but not while a key is held.
    const auto trace = run(6, {{0.1, Key::KEY_Q, true}, {5.0, Key::KEY_Q, false}});
    const double menu = firstShown(trace, "menu");
    ASSERT_GT(menu, 0) << log();
    EXPECT_GE(menu, 5.0);
    EXPECT_LT(menu, 5.1);
}

TEST_F(FrontEndFlow, ATestingReleaseOpensTheMenuAfterThreeSecondsAndIdlesIntoAttract)
{
    testingRelease();
    testsupport::writeFile(_root.file("Assets/Data/Saves-attract0.txt"), "playback  0,1,2,0 \n");
    const auto trace = run(9, {});
    const double menu = firstShown(trace, "menu");
    EXPECT_GT(menu, 3.0) << log();
    EXPECT_LT(menu, 3.1);
    // Idle for 6.18 s from the start, then the fade of 1.618 s: attract.
    EXPECT_NE(log().find("Attract mode: playing Saves-attract0.txt"), std::string::npos) << log();
    EXPECT_EQ(firstShown(trace, "title"), 0);
    // The title's first frame on screen is logged once, at that frame. This
    // clock moves only by the script's steps, the first of them after the
    // first frame was swapped: a line logged at a later frame would read a
    // step (16.7 ms) or more.
    const std::string text = log();
    const size_t firstFrame = text.find("Title: first frame on screen 0.0 ms after the screen was begun");
    EXPECT_NE(firstFrame, std::string::npos) << text;
    EXPECT_EQ(text.find("Title: first frame on screen", firstFrame + 1), std::string::npos) << text;
}

// Left alone on the title, or on its slot list, for the idle limit, then
// for the fade of 1.618 s, the title gives way to attract mode; the idle
// clock counts from the last key, and another screen of the menu never
// idles into it.
TEST_F(FrontEndFlow, IdleOnTheTitleOrItsSlotsStartsAttractModeAfterTheLimit)
{
    const auto tap = [](double at, Key key) {
        return std::vector<KeyEvent>{{at, key, true}, {at + 0.15, key, false}};
    };
    std::vector<KeyEvent> modeScreen = tap(3.5, Key::KEY_ENTER);  // slot A: the mode screen
    const std::vector<KeyEvent> back = tap(12.0, Key::KEY_Q);     // back to the slots
    modeScreen.insert(modeScreen.end(), back.begin(), back.end());
    // A normal release starts on the preview: a key leads to the intro, a
    // key bound to no button skips it to the title, whose menu then waits.
    std::vector<KeyEvent> toTitle = tap(2.0, Key::KEY_SPACE);
    const std::vector<KeyEvent> skip = tap(4.0, Key::KEY_SPACE);
    toTitle.insert(toTitle.end(), skip.begin(), skip.end());
    const struct {
        const char* name;
        bool testing;
        std::vector<KeyEvent> keys;
        double seconds;
        double step;
        double from;  // the earliest moment, after the title's first frame
        double to;
    } cases[] = {
        // The menu opens by itself at 3 s on the slots; the idle clock
        // counts from the title's start.
        {"a testing release left alone", true, {}, 8.5, 1.0 / 60, 6.18 + 1.618, 6.18 + 1.618 + 0.05},
        // 8.5 s idle on the mode screen, then back: the slots idle from the
        // back key's release.
        {"a testing release idle on the mode screen, then on the slots", true, modeScreen, 21, 1.0 / 30,
         12.15 + 6.18 + 1.618, 12.15 + 6.18 + 1.618 + 0.2},
        {"a release left alone on the title", false, toTitle, 57, 0.1, 50.626 + 1.618, 50.626 + 1.618 + 0.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.testing) {
            testingRelease();
        } else {
            testsupport::writeFile(_root.file("Saves.txt"), boundKeys());
        }
        const auto trace = run(c.seconds, c.keys, c.step);
        const double title = firstShown(trace, "title");
        ASSERT_GE(title, 0) << log();
        const double left = titleLeft(trace) - title;
        EXPECT_GE(left, c.from) << log();
        EXPECT_LE(left, c.to) << log();
        EXPECT_NE(log().find("Attract mode: playing Saves-attract0.txt"), std::string::npos) << log();
    }
}

// The thanks strip over a "Backers.txt" of the game's own form: each name
// once a shuffle, one every 4.03554 s from the menu's opening; the gold
// tier (up to the name that ends it) on its lit strip in gold, the others
// in the dark; a name over 16 letters (and not one of 16) with the longer
// text, cut to 32 bytes between letters and wrapped.
TEST_F(FrontEndFlow, TheThanksStripShowsEachBackerOnceWithTheGoldTierLit)
{
    testingRelease();
    // 36 bytes, 29 letters; its 32nd byte begins a letter of two bytes, so
    // it is cut to the 31 before it.
    const std::string longName =
        "Zo\xc3\xab \xc3\x91u\xc3\xb1" "ez \xc5\x81" "ukasiewicz-\xc5\x8ctom\xc3\xb3v\xc3\xa1";
    const std::string longCut = "Zo\xc3\xab \xc3\x91u\xc3\xb1" "ez \xc5\x81" "ukasiewicz-\xc5\x8ctom";
    testsupport::writeFile(_root.file("Assets/Data/Backers.txt"),
                           "Ann Ash\n\nn/a\n" + std::string(kLastGoldBacker) + "\nN/A\n" + longName +
                               "\nMarguerite Ivaro\nBo\n");
    testsupport::writeFile(_root.file("Assets/Data/Strings-en.txt"),
                           testsupport::readFile(_root.file("Assets/Data/Strings-en.txt")) +
                               "menuThanksBacker  Thanks, #\nmenuThanks  With thanks to #!\n");
    // Taps that change nothing on the slots keep attract mode away.
    std::vector<KeyEvent> keys;
    for (double at = 4; at < 22; at += 2) {
        keys.push_back({at, Key::KEY_LEFT_ARROW, true});
        keys.push_back({at + 0.1, Key::KEY_LEFT_ARROW, false});
    }
    thanksTracePath = _root.file("thanks.txt");
    lastThanks.clear();
    (void)run(3 + 4.5 * TitleLayer::kThanksPeriod, keys, 1.0 / 30);
    thanksTracePath.clear();
    struct Shown {
        double at;
        int r, g, b;
        bool strip;
        std::string text;
    };
    std::vector<Shown> shown;
    std::istringstream in(testsupport::readFile(_root.file("thanks.txt")));
    for (Shown s{}; in >> s.at >> s.r >> s.g >> s.b >> s.strip && std::getline(in >> std::ws, s.text);) {
        shown.push_back(s);
    }
    ASSERT_EQ(shown.size(), 5u) << testsupport::readFile(_root.file("thanks.txt")) << log();
    EXPECT_NEAR(shown[0].at, 3.0, 0.1) << "the first name shows as the menu opens";
    std::set<std::string> names;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& s = shown[i];
        SCOPED_TRACE(s.text);
        if (i > 0) {
            EXPECT_NEAR(s.at - shown[i - 1].at, TitleLayer::kThanksPeriod, 1.0 / 30 + 1e-6);
        }
        std::string name;
        if (s.text.rfind("Thanks, ", 0) == 0) {
            name = s.text.substr(8);
        } else if (s.text.rfind("With thanks to ", 0) == 0 && s.text.back() == '!') {
            name = s.text.substr(15, s.text.size() - 16);
            // Wrapped at 20 letters: one line end, in place of a blank.
            const size_t wrap = name.find("\\n");
            ASSERT_NE(wrap, std::string::npos);
            std::u16string first;
            Kit::widen(name.substr(0, wrap), first);
            EXPECT_LE(first.size(), 20u);
            name.replace(wrap, 2, " ");
        }
        std::u16string letters;
        Kit::widen(name, letters);
        EXPECT_FALSE(letters.empty()) << "not whole letters";
        names.insert(name);
        const bool gold = name == "Ann Ash" || name == kLastGoldBacker;
        EXPECT_EQ(s.strip, gold);
        EXPECT_EQ(std::vector<int>({s.r, s.g, s.b}), gold ? std::vector<int>({255, 239, 189})
                                                           : std::vector<int>({45, 42, 76}));
    }
    EXPECT_EQ(names, (std::set<std::string>{"Ann Ash", kLastGoldBacker, longCut, "Marguerite Ivaro", "Bo"}));
}

TEST_F(FrontEndFlow, ThePreviewAndTheIntroIgnoreEarlyKeys)
{
    // A fresh root without a pad starts on the preview.
    const auto trace = run(6, {{1.0, Key::KEY_SPACE, true},
                               {1.2, Key::KEY_SPACE, false},
                               {2.0, Key::KEY_SPACE, true},
                               {2.2, Key::KEY_SPACE, false},
                               // The intro starts about 0.62 s after that key.
                               {3.2, Key::KEY_SPACE, true},
                               {3.3, Key::KEY_SPACE, false},
                               {4.5, Key::KEY_SPACE, true},
                               {4.7, Key::KEY_SPACE, false}});
    EXPECT_EQ(firstShown(trace, "preview"), 0);
    const double intro = firstShown(trace, "intro");
    EXPECT_GT(intro, 2.6) << log();
    EXPECT_LT(intro, 2.7);
    const double title = firstShown(trace, "title");
    EXPECT_GT(title, 4.5) << "the key 0.5 s into the intro was ignored";
    EXPECT_LT(title, 4.6);
}

TEST_F(FrontEndFlow, TheKeyThatLeavesThePreviewNeverSkipsTheIntroHoweverLongItsFirstFrame)
{
    // The preview's key is still held when the intro's first frame ends 3 s
    // late, past the intro's 0.909 s of ignored keys: only a fresh press
    // skips it.
    introStall = 3;
    const auto trace = run(8, {{2.0, Key::KEY_SPACE, true}, {6.0, Key::KEY_SPACE, false}, {7.0, Key::KEY_SPACE, true}});
    const double intro = firstShown(trace, "intro");
    EXPECT_GT(intro, 2.6) << log();
    EXPECT_LT(intro, 2.7);
    const double title = firstShown(trace, "title");
    EXPECT_GE(title, 7.0) << "the preview's key skipped the intro\n" << log();
    EXPECT_LT(title, 7.1) << log();
    // The late frame is on the record, timed from the intro's clock: the
    // stall and the step of the frame it was made in.
    EXPECT_NE(log().find("Intro: first frame on screen 3016.7 ms after its clock started"), std::string::npos)
        << log();
}

TEST_F(FrontEndFlow, AStartWithinASecondOfTheLastOrUnderAMessageBoxIsIgnored)
{
    testingRelease();
    // Calls of startGame on the title; the first accepted one removes the
    // title 2.618 s later, so all of them come before 3.6 s.
    const struct {
        double at;
        bool messageBox;
        bool accepted;
    } cases[] = {
        {1.0, false, true},
        {1.5, false, false},
        {1.9, false, false},
        // 1.2 s after the last accepted start, though 0.3 s after the last call.
        {2.2, false, true},
        {2.7, false, false},
        {3.3, true, false},
        // An ignored call does not restart the second.
        {3.45, false, true},
    };
    const std::string results = _root.file("starts.txt");
    for (const auto& c : cases) {
        calls.emplace_back(c.at, [box = c.messageBox, results] {
            TitleLayer* title = TitleLayer::get();
            const double before = title != nullptr ? title->lastStartTime : -1;
            KitServicesTesting::showMessageBox(box);
            if (title != nullptr) {
                title->startGame();
            }
            KitServicesTesting::showMessageBox(false);
            std::ofstream(results, std::ios::app) << (title != nullptr && title->lastStartTime != before) << "\n";
        });
    }
    (void)run(3.5, {});
    std::istringstream in(testsupport::readFile(results));
    std::vector<bool> accepted;
    for (int a = 0; in >> a;) {
        accepted.push_back(a != 0);
    }
    ASSERT_EQ(accepted.size(), std::size(cases)) << log();
    for (size_t i = 0; i < accepted.size(); ++i) {
        EXPECT_EQ(accepted[i], cases[i].accepted) << "the call at " << cases[i].at << " s";
    }
    // Only the accepted starts begin a game.
    const std::string text = log();
    size_t starts = 0;
    for (size_t at = text.find("Title: starting the new game"); at != std::string::npos;
         at = text.find("Title: starting the new game", at + 1)) {
        ++starts;
    }
    EXPECT_EQ(starts, 3u) << text;
}

TEST_F(FrontEndFlow, TheIntroHidesItsLineAfter12_25SecondsAndEndsInTheTitleAfter26_122)
{
    // A fresh root starts on the preview; a key after its first 1.618 s
    // leads to the intro, which is then left alone.
    const auto trace = run(30, {{2.0, Key::KEY_SPACE, true}, {2.2, Key::KEY_SPACE, false}}, 1.0 / 30);
    const double intro = firstShown(trace, "intro");
    ASSERT_GT(intro, 0) << log();
    const double unlined = firstShown(trace, "intro-unlined");
    const double title = firstShown(trace, "title");
    ASSERT_GT(unlined, intro) << log();
    EXPECT_NEAR(unlined - intro, 12.25, 1.0 / 30 + 1e-6);
    ASSERT_GT(title, unlined) << log();
    EXPECT_NEAR(title - intro, 26.122, 1.0 / 30 + 1e-6);
    EXPECT_NE(log().find("Intro: done, on to the title"), std::string::npos) << log();
}

TEST_F(FrontEndFlow, TheSharedSheetsLoadAfterTheTitlesFirstFrameAndBeforeItsMenu)
{
    testingRelease();
    // The menu's frames come last, so a menu opened while the loading goes
    // on would find none of them.
    testsupport::writeFile(_root.file("Assets/Data/Common.txt"),
                           "spritesheets\n\tButtons.plist\n\tNoShadow.plist\n\tShadow.plist\n\tHud.plist\n"
                           "animations\n\trippleBig\n\t\tformat  RippleBig#.png\n");
    for (const char* sheet : {"Buttons", "NoShadow", "Shadow"}) {
        copyFromGameArchive(std::string("Assets/Textures/") + sheet + ".png");
        copyFromGameArchive(std::string("Assets/Textures/") + sheet + ".plist");
    }
    struct Frame {
        unsigned swapped;
        size_t pending;
        size_t rippleFrames;
        int drawn;
        int blank;
    };
    const auto runTraced = [&](std::vector<KeyEvent> keys) {
        sheetsTracePath = _root.file("sheets.txt");
        std::filesystem::remove(sheetsTracePath);
        (void)run(0.5, std::move(keys));
        sheetsTracePath.clear();
        std::vector<Frame> frames;
        std::istringstream in(testsupport::readFile(_root.file("sheets.txt")));
        for (Frame f{}; in >> f.swapped >> f.pending >> f.rippleFrames >> f.drawn >> f.blank;) {
            frames.push_back(f);
        }
        return frames;
    };

    // Left alone: nothing is loaded before the first frame is on screen,
    // then one sheet a frame; the shared animation gets its frames once
    // its sheet is in.
    std::vector<Frame> frames = runTraced({});
    ASSERT_GT(frames.size(), 6u) << log();
    // The script's first frame comes in the update after the first swap.
    EXPECT_LE(frames[0].swapped, 1u);
    EXPECT_EQ(frames[0].pending, 4u) << log();
    EXPECT_EQ(frames[0].rippleFrames, 0u);
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_LE(frames[i - 1].pending - frames[i].pending, 1u) << "frame " << i;
    }
    EXPECT_EQ(frames.back().pending, 0u) << log();
    EXPECT_GT(frames.back().rippleFrames, 1u);
    const std::string text = log();
    const size_t firstFrame = text.find("Title: first frame on screen");
    ASSERT_NE(firstFrame, std::string::npos) << text;
    EXPECT_LT(firstFrame, text.find("Loaded spritesheet Buttons.plist")) << text;

    // A key pressed at the first frame and let go at the next opens the
    // menu while most sheets still wait: they are loaded first, and every
    // picture of the menu has its frame.
    frames = runTraced({{0.0, Key::KEY_Q, true}, {0.01, Key::KEY_Q, false}});
    const std::string opened = log();
    const size_t menuAt = opened.find("Title: the menu opens");
    ASSERT_NE(menuAt, std::string::npos) << opened;
    EXPECT_LT(opened.find("Loaded spritesheet Hud.plist"), menuAt) << opened;
    int drawn = 0;
    for (const Frame& f : frames) {
        EXPECT_EQ(f.blank, 0) << "a menu picture without its frame at frame " << f.swapped;
        drawn = std::max(drawn, f.drawn);
    }
    EXPECT_GT(drawn, 0) << opened;
}

// Slot A, the regular mode, then "OK" on the seed grid twice: the first
// suggests a seed, the second starts the game with it.
std::vector<KeyEvent> newGameKeys()
{
    std::vector<KeyEvent> keys;
    const auto press = [&keys](double at, Key key) {
        keys.push_back({at, key, true});
        keys.push_back({at + 0.15, key, false});
    };
    press(3.5, Key::KEY_ENTER);  // slot A
    press(4.2, Key::KEY_ENTER);  // regular
    // From "A" three rows down to "V", then left round to "OK".
    press(5.0, Key::KEY_DOWN_ARROW);
    press(5.5, Key::KEY_DOWN_ARROW);
    press(6.0, Key::KEY_DOWN_ARROW);
    press(6.5, Key::KEY_LEFT_ARROW);
    press(7.0, Key::KEY_ENTER);  // a suggestion
    press(7.6, Key::KEY_ENTER);  // the game starts
    return keys;
}

TEST_F(FrontEndFlow, ANewGamePassesThroughTheGenerationScreen)
{
    testingRelease();
    for (const char* name : {"World.txt", "Entities.txt", "Foes.txt"}) {
        copyFromGameArchive(std::string("Assets/Data/") + name);
    }
    testsupport::writeFile(_root.file("Assets/Data/Seeds.txt"), "meadow\ncopper\n");
    const auto trace = run(26, newGameKeys(), 1.0 / 30);
    const std::string started = log();
    EXPECT_NE(started.find("Menu: the seed suggested is "), std::string::npos) << started;
    const double generate = firstShown(trace, "generate");
    // The start is 2.618 s of fading after the last key's release.
    ASSERT_GT(generate, 10.2) << started;
    EXPECT_LT(generate, 10.8);
    const std::string text = log();
    const size_t at = text.find("Generation: ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("cells in 8 rows", at), std::string::npos) << text;
    EXPECT_NE(text.find("Generation: done, the game scene starts with the intro"), std::string::npos) << text;
    // Black falls 0.0707 s a cell plus 1.309 s after the screen began, over
    // 3.618 s; then play.
    const int listedCells = std::atoi(text.c_str() + at + std::strlen("Generation: "));
    ASSERT_GT(listedCells, 8) << text;
    const double play = firstShown(trace, "play");
    ASSERT_GT(play, generate) << text;
    EXPECT_NEAR(play - generate, listedCells * 0.0707 + 1.309 + 3.618, 2.0 / 30) << text;
    // The maze carves each cell's sub-squares one by one: a cell reached
    // again is not listed or drawn again.
    std::istringstream cells(testsupport::readFile(_root.file("cells.txt")));
    int carved = 0;
    size_t listed = 0;
    size_t distinct = 0;
    int sprites = 0;
    ASSERT_TRUE(cells >> carved >> listed >> distinct >> sprites) << text;
    EXPECT_GT(static_cast<size_t>(carved), listed);
    EXPECT_EQ(listed, distinct);
    EXPECT_EQ(static_cast<int>(listed), sprites);

    // A 4:3 window (640 by 480) is 315 design units high: 11 rows.
    testsupport::writeFile(_root.file("Saves.txt"), std::string("testRelease  ") + Kit::getProductRevision() +
                                                        "\nsettings-linux\n\twindowSize  420p\n\twindowRatio  4x3\n" +
                                                        boundKeys());
    (void)run(12, newGameKeys(), 1.0 / 30);
    EXPECT_NE(log().find("cells in 11 rows"), std::string::npos) << log();
}

}  // namespace

namespace {

// A key pressed and released between two frames reaches the title's menu
// exactly once however many fixed steps the next frame runs: a slow frame
// must neither lose the press nor take it twice.
TEST_F(FrontEndFlow, TheTitlesMenuTakesEachTapOnceHoweverManyStepsAFrameRuns)
{
    for (const int steps : {1, 2, 15}) {
        SCOPED_TRACE(steps);
        testingRelease();
        // Press and release at the same time: both reach the game before
        // one frame. The menu opens by itself at 3 s on the slots.
        const std::vector<KeyEvent> keys = {{4.0, Key::KEY_DOWN_ARROW, true}, {4.0, Key::KEY_DOWN_ARROW, false},
                                            {5.0, Key::KEY_ENTER, true},      {5.0, Key::KEY_ENTER, false}};
        const double frame = std::min(steps * static_cast<double>(Tick::kStep) + 1e-4, Tick::kMaxFrameTime);
        (void)run(7, keys, frame);
        const std::string text = log();
        const size_t opened = text.find("Title: the menu opens");
        ASSERT_NE(opened, std::string::npos) << text;
        const auto count = [&text, opened](const std::string& line) {
            int n = 0;
            for (size_t at = text.find(line, opened); at != std::string::npos; at = text.find(line, at + 1)) {
                ++n;
            }
            return n;
        };
        // The slots' first cursor, the one move down, then the next
        // screen's first cursor: a lost or doubled Down or Return shows.
        EXPECT_EQ(count("Menu: the cursor is on"), 3) << text;
        EXPECT_EQ(count("Menu: entries"), 2) << text;
    }
}

}  // namespace
