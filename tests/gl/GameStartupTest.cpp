// The game's start-up as main runs it, in a small real game root: an
// "Assets" folder and a zip-made "Assets.zp" with a strings file, the
// "Common" profile and one sprite sheet. Each run happens in a forked child
// (the log takes over its standard streams); message boxes are answered by a
// script that also records them, and the run is ended from inside its own
// loop the way SIGTERM ends it.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "play/Game.h"
#include "play/GameScene.h"
#include "front/IntroLayer.h"
#include "base/Kit_files.h"
#include "base/Kit_parse.h"
#include "base/Kit_platform.h"
#include "front/PreviewLayer.h"
#include "services/Steam.h"
#include "front/TitleLayer.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXNode.h"
#include "support/InChild.h"
#include "support/LoopbackServer.h"
#include "support/TestSupport.h"

namespace {

// ---- the scripted message box -----------------------------------------------------

std::string boxesPath;
std::vector<int> boxAnswers;

int scriptedBox(const std::string& title, const std::string& text, const std::string& button1,
                const std::string& button2, const std::string& button3)
{
    std::ofstream out(boxesPath, std::ios::app);
    out << title << "\n" << text << "\n[" << button1 << "|" << button2 << "|" << button3 << "]\n";
    if (boxAnswers.empty()) {
        return 0;
    }
    const int answer = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return answer;
}

// ---- what the running game showed ----------------------------------------------------

std::string resultPath;
int exitKey = 0;

void recordRunningGame()
{
    std::ofstream out(resultPath);
    auto* view = static_cast<gx::GLViewImpl*>(gx::Director::getInstance()->getOpenGLView());
    int width = 0;
    int height = 0;
    glfwGetWindowSize(view->getWindow(), &width, &height);
    out << "window " << width << "x" << height << "\n";
    out << "work area " << Kit::getVisibleWidth() << "x" << Kit::getVisibleHeight() << "\n";
    out << "first " << Game::getFirstSceneType() << "\n";
    for (gx::Node* child : Game::parent()->getChildren()) {
        if (dynamic_cast<TitleLayer*>(child) != nullptr) {
            out << "layer title\n";
        } else if (dynamic_cast<IntroLayer*>(child) != nullptr) {
            out << "layer intro\n";
        } else if (dynamic_cast<PreviewLayer*>(child) != nullptr) {
            out << "layer preview\n";
        } else if (child == GameScene::getMainScene()) {
            out << "layer play\n";
        } else if (child->getTag() == 9003) {
            out << "listener\n";
        }
    }
}

class GameStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game's sample sheet from the built archive, under a name of ours.
        const std::string sheet = _root.file("Assets/Textures/Sheet.png");
        std::filesystem::create_directories(_root.file("Assets/Data"));
        std::filesystem::create_directories(_root.file("Assets/Textures"));
        copyFromGameArchive("Assets/Textures/Hud.png", sheet);
        testsupport::writeFile(_root.file("Assets/Textures/Sheet.plist"),
                               testsupport::readFile(HALVARON_SOURCE_DIR "/tests/fixtures/StartupSheet.plist"));
        testsupport::writeFile(_root.file("Assets/Data/Strings-en.txt"),
                               "menuCorrupt  Changed data:|# is not $\nmenuCorruptTitle  Changed\n"
                               "version  Version\npresents  presents\nmenuHealth  Health\n");
        testsupport::writeFile(_root.file("Assets/Data/Common.txt"), "spritesheets  Sheet.plist\n");
        packArchive();
    }

    // An entry of the build's own archive, written to a file.
    static void copyFromGameArchive(const std::string& entry, const std::string& to)
    {
        ASSERT_EQ(testsupport::runCommand("unzip -p '" HALVARON_BINARY_DIR "/Assets.zp' " + entry + " > '" + to + "'"),
                  0);
    }
    // The archive made again from the Assets folder, as the build makes it.
    void packArchive()
    {
        ASSERT_EQ(testsupport::runCommand("cd '" + _root.path() + "' && zip -q -r Assets.zp Assets"), 0);
    }
    void writeSave(const std::string& text) { testsupport::writeFile(_root.file("Saves.txt"), text); }
    // Puts a data file into the folder and the archive.
    void writeData(const std::string& name, const std::string& text)
    {
        testsupport::writeFile(_root.file("Assets/Data/" + name), text);
        packArchive();
    }
    // The game's own world data from the built archive, enough for a world.
    void useGameWorldData()
    {
        for (const char* name : {"World.txt", "Entities.txt", "Foes.txt"}) {
            const std::string entry = std::string("Assets/Data/") + name;
            copyFromGameArchive(entry, _root.file(entry));
        }
        packArchive();
    }
    std::string log() const { return testsupport::readFile(_root.file("Log.txt")); }
    std::string boxes() const { return testsupport::readFile(_root.file("boxes.txt")); }
    std::string result() const { return testsupport::readFile(_root.file("result.txt")); }

    // Starts the game as main does and ends it from its loop after half a
    // second; the child's exit status.
    int run(std::vector<int> answers = {}, bool withArchive = true)
    {
        boxesPath = _root.file("boxes.txt");
        resultPath = _root.file("result.txt");
        boxAnswers = std::move(answers);
        const std::string root = _root.path() + "/";
        return gametest::inChild([&] {
            Kit::setMessageBoxHandler(&scriptedBox);
            Kit::setArchiveFilename(withArchive ? root + "Assets.zp" : "");
            Kit::setGameRoot(root);
            Game game;
            gx::Director::getInstance()->getScheduler()->schedule(
                [](float) {
                    recordRunningGame();
                    Kit::requestExit();
                },
                &exitKey, 0, 0, 0.5f, false, "end the test run");
            game.run();
        });
    }

    testsupport::TempDir _root;
};

std::string lastLine(const std::string& text)
{
    std::string line;
    std::istringstream in(text);
    for (std::string next; std::getline(in, next);) {
        if (!next.empty()) {
            line = next;
        }
    }
    return line;
}

TEST_F(GameStartup, AFreshRootStartsShowsThePreviewAndEndsCleanly)
{
    ASSERT_EQ(run(), 0);
    const std::string text = log();
    EXPECT_EQ(text.rfind(std::string("Halvaron v") + Kit::getProductVersion() + " r" + Kit::getProductRevision() +
                             " " + Kit::communityGetPlatformName() + "\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Loading archive " + _root.path() + "/Assets.zp"), std::string::npos) << text;
    EXPECT_NE(text.find("Checksum "), std::string::npos) << text;
    EXPECT_NE(text.find("Game launch took "), std::string::npos) << text;
    EXPECT_NE(text.find("GameScene creation took "), std::string::npos) << text;
    EXPECT_EQ(lastLine(text), "Game exiting cleanly");
    EXPECT_EQ(boxes(), "");
    // The first start writes the save file with its settings.
    EXPECT_NE(testsupport::readFile(_root.file("Saves.txt")).find("windowSize  full"), std::string::npos);
    const std::string shown = result();
    EXPECT_NE(shown.find("first 0\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("layer preview\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("listener\n"), std::string::npos) << shown;
}

TEST_F(GameStartup, WindowSizeComesFromTheSettings)
{
    // A 240p window is asked for as 420 by 240, the same on any work area.
    writeSave("settings-linux\n\twindowSize  240p\n");
    ASSERT_EQ(run(), 0);
    EXPECT_NE(result().find("window 420x240\n"), std::string::npos) << result();
    EXPECT_NE(log().find("Windowed, screen "), std::string::npos) << log();
    // "full": a borderless window of the work area.
    writeSave("settings-linux\n\twindowSize  full\n");
    ASSERT_EQ(run(), 0);
    // (The work area is read in the child: the test program itself keeps no
    // display connection that the children would share.)
    const std::string shown = result();
    const size_t area = shown.find("work area ");
    ASSERT_NE(area, std::string::npos) << shown;
    const std::string size = shown.substr(area + 10, shown.find('\n', area) - area - 10);
    EXPECT_NE(shown.find("window " + size + "\n"), std::string::npos) << shown;
    EXPECT_NE(log().find("Borderless, screen "), std::string::npos) << log();
}

TEST_F(GameStartup, FirstScreenFollowsTestingReleaseAndSavedGames)
{
    writeData("Common.txt", "spritesheets\n\tSheet.plist\n");
    writeSave(std::string("testRelease  ") + Kit::getProductRevision() + "\n");
    ASSERT_EQ(run(), 0);
    EXPECT_NE(result().find("first 2\n"), std::string::npos) << result();
    EXPECT_NE(result().find("layer title\n"), std::string::npos) << result();
    EXPECT_NE(log().find("Music starting event:/TitleTheme\n"), std::string::npos) << log();
    // The title draws from no shared sheet: they wait for its first frame
    // (this short run may end before they are loaded).
    const std::string titled = log();
    const size_t titleFrame = titled.find("Title: first frame on screen");
    ASSERT_NE(titleFrame, std::string::npos) << titled;
    const size_t titleSheet = titled.find("Loaded spritesheet Sheet.plist");
    EXPECT_TRUE(titleSheet == std::string::npos || titleSheet > titleFrame) << titled;
    // Nor does it draw with the game's programs: they are left for later,
    // and none is built on the way to its first frame.
    EXPECT_LT(titled.find("15 programs to compile after the first frame\n"), titleFrame) << titled;
    const size_t builtEarly = titled.find("compiled on first use");
    EXPECT_TRUE(builtEarly == std::string::npos || builtEarly > titleFrame) << titled;

    // A saved game in slot 2 alone with "skipMenu" goes straight to play,
    // whose first frame draws from the shared sheets: they load first.
    useGameWorldData();
    writeSave("settings-linux\n\tskipMenu  1\n2\n\tpositions  1,2,0\n");
    ASSERT_EQ(run(), 0);
    EXPECT_NE(result().find("first 1\n"), std::string::npos) << result();
    EXPECT_NE(result().find("layer play\n"), std::string::npos) << result();
    const std::string played = log();
    const size_t playSheet = played.find("Loaded spritesheet Sheet.plist");
    ASSERT_NE(playSheet, std::string::npos) << played;
    EXPECT_LT(playSheet, played.find("GameScene creation took")) << played;
    // And with the programs, which play draws with from its first frame.
    EXPECT_LT(played.find("15 programs compiled\n"), played.find("GameScene creation took")) << played;
    EXPECT_EQ(lastLine(played), "Game exiting cleanly");
}

TEST_F(GameStartup, RefusalsShowTheirBoxAndEndBeforeTheWindow)
{
    // No Assets folder and no archive.
    std::filesystem::remove_all(_root.file("Assets"));
    ASSERT_EQ(run({}, false), 0);
    EXPECT_EQ(boxes(), "Assets Not Found\nAssets not found. Expected near: " + _root.path() + "/\n[OK||]\n");
    EXPECT_EQ(result(), "") << "the game loop must not run";

    // A save file that cannot be written: its temporary file's name is taken.
    std::filesystem::remove(_root.file("boxes.txt"));
    std::filesystem::create_directories(_root.file("Saves.txt.tmp"));
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(boxes(), "Cannot Save\nCannot create save file in: " + _root.path() + "/\n[OK||]\n");
    EXPECT_EQ(result(), "");
}

// A saved game whose world cannot be created does not start half-built:
// one log line, the box, and a clean exit like the other refusals.
TEST_F(GameStartup, AWorldThatCannotBeCreatedRefusesTheGameWithItsBox)
{
    // World data that name no dungeon style: every salted attempt fails.
    writeData("World.txt", "defaults\n\tstyle  overworld\n");
    writeSave("settings-linux\n\tskipMenu  1\n2\n\tpositions  1,2,0\n");
    ASSERT_EQ(run(), 0);
    const std::string reason = "World.txt lists no dungeon styles (attributes.dungeonStyles)";
    EXPECT_EQ(boxes(), "Cannot Create World\nCannot create the world: " + reason + "\n[OK||]\n");
    const std::string text = log();
    const std::string refusal = "GameScene: the game does not start, no world could be created: " + reason + "\n";
    const size_t at = text.find(refusal);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(refusal, at + 1), std::string::npos) << "logged once";
    EXPECT_EQ(result().find("layer play"), std::string::npos) << result();
    EXPECT_EQ(lastLine(text), "Game exiting cleanly");
}

// The settings line naming a report service, its address in base64 as the
// save file keeps it.
std::string reportEndpointLine(const std::string& url)
{
    std::string text;
    Kit::encodeBase64(reinterpret_cast<const unsigned char*>(url.data()), url.size(), text);
    return "\treportEndpoint  " + text + "\n";
}

TEST_F(GameStartup, CrashReportIsOfferedOnlyAfterAnUncleanRun)
{
    testsupport::LoopbackServer service(_root);
    ASSERT_NE(service.port(), 0);
    // A credential over plain http goes neither in a header nor in the save
    // file that is sent.
    const std::string settings =
        "settings-linux\n" + reportEndpointLine(service.url("/store")) + "\treportCredential  c2VjcmV0\n";
    // A clean previous run, or none: no question.
    writeSave(settings);
    testsupport::writeFile(_root.file("Log.txt"), std::string(300, 'x') + "\nGame exiting cleanly\n");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(boxes(), "");

    // The line far back in a long log does not count: asked, "No" sends nothing.
    testsupport::writeFile(_root.file("Log.txt"), "Game exiting cleanly\n" + std::string(300, 'x') + "\n");
    ASSERT_EQ(run({2}), 0);
    EXPECT_EQ(boxes().rfind("Send Report?\nLooks like Halvaron may have crashed.", 0), 0u) << boxes();
    EXPECT_NE(boxes().find("See Log.txt and Saves.txt.)\n[Yes|Yes, Always|No]\n"), std::string::npos) << boxes();
    EXPECT_EQ(log().find("Sending error report"), std::string::npos) << log();
    EXPECT_EQ(service.storedBody(), "");

    // "Yes, Always" sends the log to the service and is remembered in the
    // settings.
    std::filesystem::remove(_root.file("boxes.txt"));
    testsupport::writeFile(_root.file("Log.txt"), "killed\n");
    ASSERT_EQ(run({1}), 0);
    EXPECT_NE(log().find("Sending error report (always from now on)..."), std::string::npos) << log();
    EXPECT_NE(testsupport::readFile(_root.file("Saves.txt")).find("alwaysSendReport  1"), std::string::npos);
    EXPECT_NE(service.storedBody().find("killed\n"), std::string::npos) << service.storedBody();
    EXPECT_NE(service.storedBody().find("reportEndpoint"), std::string::npos) << service.storedBody();
    EXPECT_EQ(service.storedBody().find("c2VjcmV0"), std::string::npos) << service.storedBody();
    EXPECT_EQ(service.storedHeaders().find("Authorization"), std::string::npos) << service.storedHeaders();

    // From then on it sends without asking.
    std::filesystem::remove(_root.file("boxes.txt"));
    testsupport::writeFile(_root.file("Log.txt"), "killed\n");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(boxes(), "");
    EXPECT_NE(log().find("Sending error report (always)..."), std::string::npos) << log();
}

TEST_F(GameStartup, ConsentIsReadFromTheSettingNotFromAnyText)
{
    // A pad name that happens to hold the setting's line gives no consent.
    writeSave("settings-linux\n" + reportEndpointLine("http://127.0.0.1:9/report") + "\tpadName  alwaysSendReport  1\n");
    testsupport::writeFile(_root.file("Log.txt"), "killed\n");
    ASSERT_EQ(run({2}), 0);
    EXPECT_EQ(boxes().rfind("Send Report?\n", 0), 0u) << boxes();
    // Without a report service there is nothing to offer.
    std::filesystem::remove(_root.file("boxes.txt"));
    writeSave("settings-linux\n\talwaysSendReport  1\n");
    testsupport::writeFile(_root.file("Log.txt"), "killed\n");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(log().find("Sending error report"), std::string::npos) << log();
}

}  // namespace
