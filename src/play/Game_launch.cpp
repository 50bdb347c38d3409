// The game's start-up, launch and exit: the crash-report offer, the refusals,
// the window and its geometry, the launch with the run's one scene and the
// first screen, and the exit list with the clean-exit line.
#include "play/Game.h"

#include <cmath>
#include <cstdio>

#include "entity/Entity.h"
#include "play/Game_local.h"
#include "play/GameScene.h"
#include "front/IntroLayer.h"
#include "play/Input.h"
#include "services/Kit_checksum.h"
#include "look/Kit_display.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_platform.h"
#include "services/Kit_sound.h"
#include "base/Kit_text.h"
#include "services/Kit_upload.h"
#include "front/PreviewLayer.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "services/Steam.h"
#include "play/Tick.h"
#include "front/TitleLayer.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "world/Blocks.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "systems/StorySystem.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "platform/GXImage.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXScene.h"
#include "systems/RenderSystem.h"

namespace {

// The go-on flag: a refusal clears it and the launch then does nothing.
bool okay = true;
bool checksumSuccess = true;
gx::Node* parentScene = nullptr;
Game::FirstSceneType firstScene = Game::kFirstSceneMenu;

constexpr char kCleanExitLine[] = "Game exiting cleanly";
constexpr char kLogName[] = "Log.txt";
// Only the end of the last log is searched for the clean-exit line.
constexpr int kLogTailBytes = 128;
// The design resolution: always this wide, this high at most and at least.
constexpr float kDesignWidth = 420;
constexpr float kMinDesignHeight = 236;
constexpr float kMaxDesignHeight = 315;

// The window sizes the settings name, 1.75 times as wide as high like the
// 420 by 240 design size.
struct NamedSize {
    const char* name;
    float width;
    float height;
};
constexpr NamedSize kNamedSizes[] = {
    {"240p", 420, 240},   {"420p", 840, 480},    {"720p", 1260, 720},   {"840p", 1680, 960},
    {"1080p", 1890, 1080}, {"1440p", 2520, 1440}, {"2160p", 3780, 2160},
};

struct NamedRatio {
    const char* name;
    double ratio;
};
constexpr NamedRatio kNamedRatios[] = {
    {"16x9", 16.0 / 9.0}, {"7x4", 1.75}, {"3x2", 1.5}, {"4x3", 4.0 / 3.0},
};

// After a run that did not end cleanly, offers to send its log and save file
// to the report service the settings name. The settings are read from the
// parsed save file; nothing is sent without a service or without consent.
void offerCrashReport(const std::string& root, const std::string& savePath)
{
    const std::string logPath = root + kLogName;
    std::string tail;
    if (!Kit::fileExists(logPath) || !Kit::read(logPath, tail, -kLogTailBytes) || contains(tail, kCleanExitLine)) {
        return;
    }
    std::string saveText;
    ValTree saved;
    if (Kit::read(savePath, saveText, 0)) {
        (void)saved.parseData(saveText);
    }
    const ValTree& settings = saved.getChild(GameLocal::settingsKey());
    // The service's address is kept as base64 text: the save file's format
    // reads "//" as the start of a comment, which cuts a web address after
    // its scheme.
    std::string endpoint;
    Kit::decodeBase64(settings.getChild("reportEndpoint").getStr().c_str(), endpoint);
    std::string credential = settings.getChild("reportCredential").getStr();
    if (endpoint.empty()) {
        return;
    }
    const char* how = " (always)";
    if (settings.getChild("alwaysSendReport").getInt() == 0) {
        const int answer = Kit::messageBox(
            "Send Report?",
            Kit::format("Looks like %s may have crashed. Send an error report to the developer?\n\n"
                        "(Data collected is anonymous. See Log.txt and %s.)",
                        Kit::getProductName(), kSaveName),
            "Yes", "Yes, Always", "No");
        if (answer == 0) {
            how = "";
        } else if (answer == 1) {
            GameLocal::alwaysSendReport = true;
            how = " (always from now on)";
        } else {
            return;
        }
    }
    // The credential travels only where the connection is encrypted, and
    // only in its header: the save file sent holds it too, so its line is
    // left out of the copy that is sent.
    if (endpoint.compare(0, 8, "https://") != 0) {
        credential.clear();
    }
    const bool sent = Kit::upload({logPath, savePath}, endpoint, credential, "reportCredential");
    Kit::logOpen();
    if (sent) {
        Kit::log("Sending error report%s...", how);
    } else {
        Kit::log("Cannot send an error report: %s or %s is missing", kLogName, kSaveName);
    }
}

// A refusal: the box, then the normal way out.
void refuse(const std::string& title, const std::string& text)
{
    Kit::messageBox(title, text, "OK");
    Kit::exit(false);
    okay = false;
}

void logIdentity(const std::string& root, const std::string& savePath)
{
    Kit::log("%s v%s r%s %s", Kit::getProductName(), Kit::getProductVersion(), Kit::getProductRevision(),
             Kit::communityGetPlatformName());
    Kit::log("%s", Kit::getOSVersion());
    if (!root.empty()) {
        Kit::log("Game root %s", root.c_str());
    }
    if (root.empty() || !contains(savePath, root)) {
        Kit::log("Save path %s", savePath.c_str());
    }
    if (!Kit::getArchiveFilename().empty()) {
        Kit::log("Loading archive %s", Kit::getArchiveFilename().c_str());
    } else {
        Kit::log("Loading directory %sAssets", root.c_str());
    }
}

void openWindow()
{
    gx::Director* director = gx::Director::getInstance();
    if (director == nullptr || director->getScheduler() == nullptr) {
        okay = false;
        return;
    }
    (void)Game::getBoolSetting("alwaysScreencap", true);
    const std::string title = Kit::getProductName();
    const bool fullscreen = Game::isFullscreen();
    const bool borderless = !fullscreen && Game::getStringSetting("windowSize", false) == "full";
    const float scale = Kit::getScreenScale();
    Kit::log("%s, screen %dx%d, work area %dx%d, scale %.1f",
             fullscreen ? "Fullscreen" : (borderless ? "Borderless" : "Windowed"), Kit::getScreenWidth(),
             Kit::getScreenHeight(), Kit::getVisibleWidth(), Kit::getVisibleHeight(), static_cast<double>(scale));

    gx::GLContextAttrs attrs = {8, 8, 8, 8, 0, 0};
    gx::GLView::setGLContextAttrs(attrs);
    gx::Rect rect;
    gx::GLViewImpl* view = nullptr;
    if (fullscreen) {
        view = gx::GLViewImpl::createWithFullScreen(title);
    } else {
        rect = Game::getWindowRect(static_cast<unsigned>(Kit::getVisibleWidth()),
                                   static_cast<unsigned>(Kit::getVisibleHeight()), scale);
        view = gx::GLViewImpl::createWithRect(title, rect, 1.0f);
    }
    if (view == nullptr) {
        Kit::log("Failed to create OpenGL window");
        okay = false;
        return;
    }
    if (borderless && !view->getFrameSize().equals(rect.size)) {
        const gx::Size had = view->getFrameSize();
        view->setFrameSize(rect.size.width, rect.size.height);
        Kit::log("Borderless actual size %dx%d instead of %dx%d", static_cast<int>(had.width),
                 static_cast<int>(had.height), static_cast<int>(rect.size.width), static_cast<int>(rect.size.height));
    }
    director->setOpenGLView(view);

    gx::Scheduler* scheduler = director->getScheduler();
    if (borderless) {
        scheduler->schedule([](float) { Kit::hideTitlebar(); }, director, 0, 0, 0.01f, false, "hideTitlebar");
    }
    if (fullscreen || borderless) {
        scheduler->schedule([](float) { Kit::hideMouseCursor(); }, director, 1.0f, 5, 0.01f, false, "hideMouse");
    }
    scheduler->schedule([](float) { Kit::focusWindow(); }, director, 0, 0, 1.0f, false, "focusWindow");
    Kit::enableVsync(Game::getIntSetting("disableVsync", false) == 0);
    Kit::log("%s", gx::Configuration::getInstance()->getInfo().c_str());
}

// The shared profile's sheets: which still wait, and the frame after which
// they begin to load.
bool sharedSheetsWait = false;
unsigned sharedSheetsFrom = 0;
int sharedSheetsKey = 0;
constexpr char kSharedSheetsName[] = "shared sheets";

// One step of a sheet a frame (its list, its page, its texture, a batch of
// its frames), so no frame of the title's rise stalls for a whole sheet: the
// largest page alone took 200 ms.
void loadNextSharedSheet(float)
{
    if (gx::Director::getInstance()->getTotalFrames() < sharedSheetsFrom) {
        return;
    }
    Profile* common = Profile::get(kCommon);
    (void)common->stepPendingSheet();
    if (common->getPendingSheets().empty()) {
        Game::finishSharedSheets();
    }
}

// The game's programs, one a frame from the first screen's second frame on;
// one that is drawn with earlier is built when first asked for.
int programsKey = 0;
unsigned programsFrom = 0;
constexpr char kProgramsName[] = "game programs";

void buildNextProgram(float)
{
    if (gx::Director::getInstance()->getTotalFrames() < programsFrom) {
        return;
    }
    if (!Game::cacheNextShader()) {
        gx::Director::getInstance()->getScheduler()->unschedule(kProgramsName, &programsKey);
    }
}

// The programs before the first frame only for a start straight into play,
// which draws with them at once; the title, preview and intro draw with
// none, and compiling them all took a quarter of the start on a
// software-rendered display.
void cachePrograms()
{
    const bool noReflection = Game::getBoolSetting("noReflection", false);
    const char* const how = noReflection ? " (noReflection)" : "";
    if (firstScene == Game::kFirstSceneGame) {
        Kit::log("%d programs compiled%s", Game::cacheShaders(noReflection), how);
        return;
    }
    Kit::log("%d programs to compile after the first frame%s", Game::cacheShadersLater(noReflection), how);
    gx::Director* director = gx::Director::getInstance();
    programsFrom = director->getTotalFrames() + 1;
    director->getScheduler()->schedule(&buildNextProgram, &programsKey, 0, false, kProgramsName);
}

// The shared profile without its sheets, which the first screen does not
// draw from: on a software-rendered display they cost more than the rest of
// the start. Play draws from them in its first frame, so a start straight
// into play loads them first.
void loadSharedProfile()
{
    if (firstScene == Game::kFirstSceneGame) {
        (void)Profile::get(kCommon);
        return;
    }
    Profile* common = Profile::getWithSheetsLater(kCommon);
    if (common->getPendingSheets().empty()) {
        return;
    }
    sharedSheetsWait = true;
    SceneLayer::initialLoadComplete = false;
    gx::Director* director = gx::Director::getInstance();
    // Frames are counted when they are swapped: from the next count on, the
    // first screen's first frame is on screen.
    sharedSheetsFrom = director->getTotalFrames() + 1;
    director->getScheduler()->schedule(&loadNextSharedSheet, &sharedSheetsKey, 0, false, kSharedSheetsName);
}

Game::FirstSceneType chooseFirstScene()
{
    for (const char* name : {"skipToPlayback", "skipToMenu", "overworld", "profileAreas", "skipToIntro",
                             "skipToOutro", "skipToEnding"}) {
        (void)Game::getBoolSetting(name, true);
    }
    if (Game::isTestingRelease()) {
        return Game::kFirstSceneTitle;
    }
    const bool saved = Game::hasSaveGame(0) || Game::hasSaveGame(1) || Game::hasSaveGame(2);
    if (saved && Game::getIntSetting("skipMenu", false) != 0) {
        return Game::kFirstSceneGame;
    }
    return Game::kFirstSceneMenu;
}

void showFirstScreen()
{
    TitleLayer::connectPhases();
    switch (firstScene) {
        case Game::kFirstSceneTitle:
            Game::runLayer<TitleLayer>();
            TitleLayer::playMusic();
            break;
        case Game::kFirstSceneGame:
            if (!GameScene::createScene(5)) {
                refuse("Cannot Create World", "Cannot create the world: " + World::getError());
            }
            break;
        case Game::kFirstSceneMenu:
            if (Input::getControllerCount() > 0 && checksumSuccess) {
                Game::runLayer<IntroLayer>();
            } else {
                Game::runLayer<PreviewLayer>();
            }
            break;
    }
}

}  // namespace

// ---- start-up -----------------------------------------------------------------------

Game::Game()
{
    okay = true;
    checksumSuccess = true;
    const std::string root = Kit::getGameRoot();
    const std::string savePath = root + kSaveName;
    offerCrashReport(root, savePath);
    setSavePath(savePath);

    if (!gx::FileUtils::getInstance()->isDirectoryExist(root + "Assets") &&
        (Kit::getArchiveFilename().empty() || !gx::FileUtils::getInstance()->isFileExist(Kit::getArchiveFilename()))) {
        refuse("Assets Not Found", Kit::format("Assets not found. Expected near: %s", root.c_str()));
        return;
    }
    if (!Kit::fileExists(savePath)) {
        (void)flushSaveGame();
        if (!Kit::fileExists(savePath)) {
            refuse("Cannot Save", Kit::format("Cannot create save file in: %s", root.c_str()));
            return;
        }
    }
    if (Kit::isAlreadyRunning()) {
        refuse("Already Running", Kit::format("An instance of %s is already running", Kit::getProductName()));
        return;
    }

    Kit::logOpen();
    logIdentity(root, savePath);

    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->addSearchPath(root + "Assets", true);
    for (const char* folder : {"Data", "Textures", "Sounds"}) {
        files->addSearchResolutionsOrder(folder, false);
    }
    (void)readSaveFile();
    loadSettings();
    const std::string language = getStringSetting("language", false);
    loadStrings(language);
    setFonts(language);

    checksumSuccess = Kit::checksum(okay);
    if (!okay) {
        return;
    }
    // Every screen before play leads to the title: its page is decoded
    // while the window opens.
    if (chooseFirstScene() != kFirstSceneGame) {
        TitleLayer::decodeAhead();
    }
    openWindow();
}

// ---- launch ---------------------------------------------------------------------------

bool Game::applicationDidFinishLaunching()
{
    if (!okay) {
        return false;
    }
    Kit::onEnter();
    firstScene = chooseFirstScene();

    gx::Director* director = gx::Director::getInstance();
    const gx::Size window = director->getWinSize();
    const float aspect = window.height > 0 ? window.width / window.height : 0;
    Kit::init(gx::Size(kDesignWidth, getDesignHeight(aspect)), gx::ResolutionPolicy::SHOW_ALL, "SD", "HD", "HDR");
    gx::Image::setPVRImagesHavePremultipliedAlpha(kAlphaPremultiplied);
    setFPS(getFloatSetting("maxFPS", false));
    director->setDisplayStats(getIntSetting("showFPS", false) != 0);

    Kit::communityLogin();
    Kit::enableSound(!getBoolSetting("noSound", false));
    Kit::enableMusic(!getBoolSetting("noMusic", false));
    Kit::startSoundEngine();
    loadSharedProfile();
    cachePrograms();
    for (int slot = 0; slot < 4; ++slot) {
        RenderSystem::setUniformTexture(slot, nullptr);
    }
    RenderSystem::setTickSource(&Tick::getTick);

    const gx::Size size = director->getWinSize();
    GameLocal::setTouchPadPositions(gx::Vec2(Kit::scale(70), Kit::scale(70)),
                                    gx::Vec2(size.width - Kit::scale(92), Kit::scale(65)),
                                    gx::Vec2(size.width - Kit::scale(92), size.height - Kit::scale(65)));
    Entity::alloc();
    loadBindings();
    World::init();
    const double launched = Kit::upTime();
    Kit::log("Game launch took %.2f seconds\n", launched);

    gx::Scene* scene = gx::Scene::create();
    scene->retain();
    parentScene = scene;
    Kit::runScene(scene);
    Kit::watchForExit();
    Input::createEventListener(scene);
    Tick::scheduleUpdate(scene);

    scheduleOnExit([] { Input::removeEventListener(parentScene); });
    scheduleOnExit([] { Tick::unscheduleUpdate(parentScene); });
    scheduleOnExit([] {
        if (parentScene != nullptr) {
            parentScene->release();
            parentScene = nullptr;
        }
    });
    scheduleOnExit([] { CollisionComponent::purge(); });
    scheduleOnExit([] { AIComponent::purge(); });
    scheduleOnExit([] { StorySystem::clearDialogue(); });
    scheduleOnExit([] { GameScene::clearLabels(); });
    scheduleOnExit([] { GameScene::onExit(); });
    scheduleOnExit([] { Kit::endSoundEngine(); });

    Kit::communityAddStat(static_cast<StatType>(Words::lookup(Words::kStats, "gameStarts")), 1);
    Input::preTickControllers(Tick::kStep);
    showFirstScreen();
    Kit::log("GameScene creation took %.2f seconds, %.2f uptime, %dk\n", Kit::upTime() - launched, Kit::upTime(),
             static_cast<int>(Kit::getMemoryUsage() / 1024));
    return true;
}

void Game::applicationDidEnterBackground()
{
    gx::Director::getInstance()->stopAnimation();
}

void Game::applicationWillEnterForeground()
{
    gx::Director::getInstance()->startAnimation();
}

// ---- exit -------------------------------------------------------------------------------

Game::~Game()
{
    GameLocal::runOnExit();
    Blocks::dealloc();
    Entity::dealloc();
    // The play scene let go of its nodes in the exit list, so nothing holds a
    // pooled sprite any more.
    Sprites::dealloc(false);
    Kit::onExit();
    std::fflush(stdout);
    std::fflush(stderr);
    Kit::log("%s", kCleanExitLine);
    Kit::logClose();
}

// ---- the window and the first screen ---------------------------------------------------

Game::FirstSceneType Game::getFirstSceneType()
{
    return firstScene;
}

gx::Node* Game::parent()
{
    return parentScene;
}

void GameLocal::setParent(gx::Node* scene)
{
    parentScene = scene;
}

void Game::addToScene(gx::Node* node)
{
    if (parentScene != nullptr && node != nullptr) {
        parentScene->addChild(node);
    }
}

void Game::loadSharedSheet(const std::string& sheet)
{
    if (sharedSheetsWait) {
        Profile* common = Profile::get(kCommon);
        (void)common->loadPendingSheet(sheet);
        if (common->getPendingSheets().empty()) {
            finishSharedSheets();
        }
    }
}

void Game::finishSharedSheets()
{
    // Play draws with the programs from its first frame.
    while (cacheNextShader()) {
    }
    if (!sharedSheetsWait) {
        return;
    }
    sharedSheetsWait = false;
    Profile::get(kCommon)->loadPendingSheets();
    if (gx::Director* director = gx::Director::getInstance(); director->getScheduler() != nullptr) {
        director->getScheduler()->unschedule(kSharedSheetsName, &sharedSheetsKey);
    }
    SceneLayer::initialLoadComplete = true;
}

bool Game::isChecksumSuccess()
{
    return checksumSuccess;
}

void GameLocal::setChecksumSuccess(bool success)
{
    checksumSuccess = success;
}

void Game::setFPS(float fps)
{
    const float f = clampf(fps > 1 ? fps : 60.0f, 30.0f, 12000.0f);
    const float interval = 1.0f / f;
    if (gx::Application* application = gx::Application::getInstance()) {
        application->setAnimationInterval(interval);
    }
    gx::Director::getInstance()->setAnimationInterval(interval);
}

bool Game::isFullscreen()
{
    Kit::setIsFullscreen(getStringSetting("windowSize", false) == "fullscreen");
    return Kit::isFullscreen();
}

double Game::getWindowRatio()
{
    (void)getBoolSetting("alwaysScreencap", true);
    const std::string ratio = getStringSetting("windowRatio", false);
    for (const NamedRatio& named : kNamedRatios) {
        if (ratio == named.name) {
            return named.ratio;
        }
    }
    return 1;
}

gx::Rect Game::getWindowRect(unsigned width, unsigned height, float scale)
{
    const std::string size = getStringSetting("windowSize", false);
    gx::Rect rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    for (const NamedSize& named : kNamedSizes) {
        if (size == named.name) {
            rect.size.width = named.width;
            rect.size.height = named.height;
        }
    }
    if (size == "240p") {
        kMenuFontScale = 1.0f;
    }
    const double ratio = getWindowRatio();
    if (ratio > 1 && size != "full") {
        rect.size.width = static_cast<float>(static_cast<double>(rect.size.height) * ratio);
    }
    if (scale > 0) {
        rect.size.width /= scale;
        rect.size.height /= scale;
    }
    rect.size.width = std::ceil(rect.size.width);
    rect.size.height = std::ceil(rect.size.height);
    return rect;
}

float Game::getDesignHeight(float aspect)
{
    const float height = aspect != 0 ? std::floor(kDesignWidth / aspect) : 0;
    return clampf(height, kMinDesignHeight, kMaxDesignHeight);
}
