// The story's sequences and the credits on a real play scene: the game's
// fonts from the built archive, its interface art and the opening's own
// sheet packed from their sources, a 420 x 240 window read back after each
// drawn frame, and the clock stepped by hand. The opening's cover, caption
// and length, its skip, the close's branch, a cut-scene told by a profile,
// and the credits' lines and roll.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CloseSteps.h"
#include "GLStateFixture.h"
#include "GameArt.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fmod/FmodStandIn.h"
#include "flow/Flux.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "flow/Phase.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetBuilder.h"
#include "halvaron_assets/SheetPacker.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "platform/GXFileUtils.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "actions/GXActionManager.h"
#include "renderer/GXFrameBuffer.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "services/Kit_sound.h"
#include "support/HandClock.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

constexpr int kCutWidth = 420;
constexpr int kCutHeight = 240;
const double kCutStep = Tick::kStep;
const V3i kCutRoom(1, 1, 0);

class Cutscenes : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(kCutWidth, kCutHeight), nullptr);
        gltest::keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        forgetLines();
        gltest::unpackFonts(_dir.path());
        packSheets();
        _paths = gx::FileUtils::getInstance()->getSearchPaths();
        gx::FileUtils::getInstance()->setSearchPaths(
            {_dir.path() + "/", std::string(HALVARON_SOURCE_DIR) + "/assets/data/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        Game::loadStrings("en");
        Game::setStringSetting("language", "en");
        testsupport::useHandClock(true);
        tickDrive() = testsupport::transitionsOnlyDrive();
        Tick::clearFuncs();
        _savedMenus = menuFrontEnd();
        menuFrontEnd().showIntro = [this] { ++_intros; };

        gametest::clearEntities();
        gametest::setBlockSize(V3f(20, 12, 16));
        gametest::addArea(kCutRoom);
        worldstate::world.pos = kCutRoom;
        Kit::setFramebufferSize(gx::Size(0, 0));
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        Game::setIntSetting("graphicsPerformance", 1);  // one buffer, straight to the window
        ASSERT_GT(Game::cacheShaders(true), 0);
        ASSERT_TRUE(GameScene::createScene(0));
        Sprites::dealloc(true);
        Sprites::alloc(256);
        Sprites::addChildren(GameScene::getMainLayer());
        _scene = gx::Scene::create();
        _scene->addChild(GameScene::getMainScene());
        Tick::scheduleUpdate(_scene);
        gx::Director::getInstance()->runWithScene(_scene);
        _hero = addHero();
        frame(kCutStep);
    }
    void TearDown() override
    {
        Flux::forceEndPhase();
        Flux::fluxType = 0;
        Flux::fluxString.clear();
        gx::Director::getInstance()->getActionManager()->removeAllActions();
        tickDrive() = TickDrive::game();
        Tick::clearFuncs();
        testsupport::useHandClock(false);
        GameLocal::permadeath = false;
        menuFrontEnd() = _savedMenus;
        GameScene::clearScene();
        GameScene::onExit();
        if (Flux::fadeLayer != nullptr) {  // made by the first transition, kept for the run
            Flux::fadeLayer->removeFromParentAndCleanup(true);
            Flux::fadeLayer->release();
            Flux::fadeLayer = nullptr;
        }
        gametest::clearEntities();
        Sprites::dealloc(true);
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        gx::SpriteFrameCache::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        gx::FontFNT::purgeCachedData();
        gx::FileUtils::getInstance()->setSearchPaths(_paths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        GLFixture::TearDown();
    }

    static void frame(double seconds)
    {
        testsupport::fakeNow += seconds;
        gx::Director::getInstance()->mainLoop();
    }
    static void run(double seconds, double each = 1.0 / 30)
    {
        for (double t = 0; t < seconds - 1e-9; t += each) {
            frame(each);
        }
    }
    // The window's pixels of the next frame, bottom row first.
    static std::vector<unsigned char> nextFrame(double seconds = 1.0 / 60)
    {
        std::vector<unsigned char> pixels(kCutWidth * kCutHeight * 4);
        auto* dispatcher = gx::Director::getInstance()->getEventDispatcher();
        auto* listener = dispatcher->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&pixels](gx::EventCustom*) {
            gx::experimental::FrameBuffer::applyDefaultFBO();
            glReadPixels(0, 0, kCutWidth, kCutHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        });
        frame(seconds);
        dispatcher->removeEventListener(listener);
        return pixels;
    }
    // Pixels of rows y0..y1 with a channel above floor.
    static int countLit(const std::vector<unsigned char>& pixels, int y0, int y1, int floor = 40)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < kCutWidth; ++x) {
                const unsigned char* p = &pixels[static_cast<size_t>((y * kCutWidth + x) * 4)];
                n += std::max({p[0], p[1], p[2]}) > floor ? 1 : 0;
            }
        }
        return n;
    }
    static gltest::Rgba at(const std::vector<unsigned char>& pixels, int x, int y)
    {
        const unsigned char* p = &pixels[static_cast<size_t>((y * kCutWidth + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
    // Pixels of the box x0..x1 by y0..y1 (bottom row 0) that are like.
    template <typename Like>
    static int countIn(const std::vector<unsigned char>& pixels, int x0, int y0, int x1, int y1, Like like)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                n += like(at(pixels, x, y)) ? 1 : 0;
            }
        }
        return n;
    }
    // The lowest row of the box with a pixel that is like, or -1.
    template <typename Like>
    static int lowestRow(const std::vector<unsigned char>& pixels, int x0, int x1, Like like)
    {
        for (int y = 0; y < kCutHeight; ++y) {
            if (countIn(pixels, x0, y, x1, y + 1, like) > 0) {
                return y;
            }
        }
        return -1;
    }
    // A profile's cut-scene as shipped: its sheet packed from the game's art
    // and its profile read from the game's data.
    void startShippedCutscene(const char* sheet, const char* profile)
    {
        gltest::packSheetFolder(_dir.path(), sheet, false);
        std::vector<std::string> paths = gx::FileUtils::getInstance()->getSearchPaths();
        paths.push_back(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/");
        gx::FileUtils::getInstance()->setSearchPaths(paths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        Flux::fluxString = profile;
        Flux::transition(World::getPos(), _hero, kFluxCutscene);
    }
    // The close with the droidsmith's count, jumped to its step: the steps
    // before it stage real areas, which this one-room world does not have.
    PhaseOutro& startCloseAt(int droidsmith, int step)
    {
        gltest::packSheetFolder(_dir.path(), "SceneVoz", false);
        return gltest::startCloseAtStep(_hero, droidsmith, step);
    }

    uint32_t addHero()
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 100, 0)));
        auto* input = new InputComponent(0, 0);
        input->active = true;
        Entity::addComponent(InputComponent::cid, eid, input);
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 1, 4, 0));
        auto* gear = new GearComponent();
        gear->active = true;
        Entity::addComponent(GearComponent::cid, eid, gear);
        System::Ent hero(eid);
        GameScene::addHero(hero);
        Game::setMyPlayerEid(eid, 0);
        return eid;
    }
    InputComponent& input() const { return *System::Ent(_hero).input; }
    static PhaseIntro& intro() { return *static_cast<PhaseIntro*>(phases[kPhaseIntro]); }

    testsupport::TempDir _dir;
    gx::Scene* _scene = nullptr;
    uint32_t _hero = 0;
    int _intros = 0;

private:
    // The interface's sheet and the opening's, from the game's own art.
    void packSheets()
    {
        gltest::packSheetFolder(_dir.path(), "Hud", true);
        gltest::packSheetFolder(_dir.path(), "SceneIntro", false);
    }

    std::vector<std::string> _paths;
    MenuFrontEnd _savedMenus;
};

// ---- the opening ------------------------------------------------------------------------

TEST_F(Cutscenes, TheOpeningsFirstSceneComesThroughItsCover)
{
    Flux::transition(World::getPos(), _hero, kFluxIntro);
    ASSERT_TRUE(Flux::is(kFluxIntro));
    EXPECT_EQ(intro().scenes.size(), 15u);
    EXPECT_EQ(intro().captions.size(), 15u) << "an empty caption and one a step after it";
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 15 * 5.625);

    run(1.0 / 30);
    const int covered = countLit(nextFrame(), 0, kCutHeight);
    run(2.95);
    const std::vector<unsigned char> shown = nextFrame();
    const int lit = countLit(shown, 0, kCutHeight);
    EXPECT_LT(covered, 100) << "the cover hides the scene at first";
    EXPECT_GT(lit, covered + 150) << "the star, its glows and the date's title come through the clearing cover";
    // The letterbox bars slide in over the first step in the sequence's dark
    // tint: the top row is near black.
    const gltest::Rgba top = at(shown, kCutWidth / 2, kCutHeight - 1);
    EXPECT_LT(std::max({top[0], top[1], top[2]}), 20);
}

// The date's title shows over the first scene in English only: the other
// languages' captions carry the date themselves.
TEST_F(Cutscenes, TheDatesTitleShowsOnlyInEnglish)
{
    const auto titles = [](const gx::Vector<gx::Node*>& before) {
        int n = 0;
        for (gx::Node* child : GameScene::getMainLayer()->getChildren()) {
            n += dynamic_cast<gx::Label*>(child) != nullptr && !before.contains(child) ? 1 : 0;
        }
        return n;
    };
    for (const char* language : {"en", "fr"}) {
        SCOPED_TRACE(language);
        Game::setStringSetting("language", language);
        const gx::Vector<gx::Node*> before = GameScene::getMainLayer()->getChildren();
        Flux::transition(World::getPos(), _hero, kFluxIntro);
        ASSERT_TRUE(Flux::is(kFluxIntro));
        run(0.5);
        EXPECT_EQ(titles(before), std::string(language) == "en" ? 1 : 0);
        Flux::forceEndPhase();
        Flux::fluxType = 0;
        Tick::clearFuncs();
    }
}

// The overworld scene wants the "rockface1" area; a world without one
// shows the area the opening began in, built again, under the same drift.
TEST_F(Cutscenes, WithoutItsPlaceTheOverworldSceneShowsTheCurrentArea)
{
    ASSERT_FALSE(World::findPattern(0, kPatternRockface1).isValid());
    Flux::transition(World::getPos(), _hero, kFluxIntro);
    Area::area().deleteEntities();
    ASSERT_FALSE(Area::area().active);
    intro().sceneIndex = 10;
    intro().sceneTimer = 0;
    intro().nextScene();
    ASSERT_EQ(intro().scenes[10], "overworld");
    EXPECT_EQ(World::getPos(), kCutRoom);
    EXPECT_TRUE(Area::area().active) << "built again";
    const Lens::Slide* slide = nullptr;
    for (Lens::Effect* effect : Lens::getEffects()) {
        if (auto* found = dynamic_cast<const Lens::Slide*>(effect)) {
            slide = found;
        }
    }
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->from, V3f(0, 64, 1));
    EXPECT_EQ(slide->to, V3f(0, 40, 1));
}

TEST_F(Cutscenes, ACaptionFadesInHoldsAndFadesOutWithinItsStep)
{
    Flux::transition(World::getPos(), _hero, kFluxIntro);
    gx::Label* caption = intro().captionLabel;
    ASSERT_NE(caption, nullptr);
    run(1.0);
    EXPECT_EQ(caption->getString(), "") << "step 0 has no caption";
    while (intro().sceneIndex < 2) {
        frame(kCutStep);
    }
    const std::string text = caption->getString();
    EXPECT_EQ(text.find("Far out, the star Bellatrix burned on,"), 0u) << text;
    EXPECT_NE(text.find('\n'), std::string::npos) << "wrapped at 40 letters: " << text;
    const struct {
        double at;  // seconds into the step
        int opacity;
    } table[] = {
        {0.1, 0}, {0.8, 127}, {1.45, 255}, {4.1, 255}, {4.8, 132}, {5.5, 0},
    };
    double now = 0;
    for (const auto& row : table) {
        run(row.at - now, kCutStep);
        now = row.at;
        EXPECT_NEAR(caption->getOpacity(), row.opacity, 14) << row.at << " s into the step";
    }
}

TEST_F(Cutscenes, TheOpeningRunsFifteenStepsThenTheDoorsOpen)
{
    Flux::transition(World::getPos(), _hero, kFluxIntro);
    double elapsed = 0;
    double done = -1;
    while (Flux::is(kFluxIntro) && elapsed < 100) {
        frame(0.1);
        elapsed += 0.1;
        if (done < 0 && intro().done) {
            done = elapsed;
            EXPECT_LE(Flux::fluxTimer, 1.40625) << "the closing fade is left";
        }
    }
    EXPECT_NEAR(done, 15 * 5.625, 0.2) << "the step after the fifteenth has begun";
    EXPECT_NEAR(elapsed, 15 * 5.625 + 1.40625, 0.3);
    EXPECT_EQ(intro().rootNode, nullptr) << "the sequence's nodes are gone";
    frame(kCutStep);
    frame(kCutStep);
    EXPECT_TRUE(Flux::is(kFluxOpen)) << "one step later the doors take over";
}

TEST_F(Cutscenes, HoldingBSkipsTheOpeningAtAnyStep)
{
    // The opening's music: an event of four minutes in a bank of our own.
    testsupport::writeFile(_dir.file("Intro.bank"), "halvaron-bank 1\nevent:/Intro 240000\n");
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    FMOD::StandIn::recordCalls(true);

    Flux::transition(World::getPos(), _hero, kFluxIntro);
    run(7);
    ASSERT_FALSE(intro().done);
    input().setButtonDown(kButtonB, true);
    run(1.5, kCutStep);
    EXPECT_FALSE(intro().done) << "the hold is not yet complete";
    run(0.2, kCutStep);
    EXPECT_TRUE(intro().done);
    EXPECT_EQ(intro().holdLabel, nullptr);
    std::vector<std::string> positions;
    for (const std::string& call : FMOD::StandIn::calls()) {
        if (call.rfind("EventInstance::setTimelinePosition event:/Intro ", 0) == 0) {
            positions.push_back(call.substr(call.rfind(' ') + 1));
        }
    }
    ASSERT_EQ(positions.size(), 1u) << "the music jumps once";
    EXPECT_NEAR(std::stoi(positions[0]), 202530, 1) << "to its closing bars, 202.53 s";
    input().setButtonDown(kButtonB, false);
    run(1.5, kCutStep);
    EXPECT_FALSE(Flux::is(kFluxIntro)) << "the closing fade ends the sequence";
    EXPECT_EQ(World::getPos(), kCutRoom) << "the world is back where it began";
    FMOD::StandIn::recordCalls(false);
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
}

TEST_F(Cutscenes, TheCloseChoosesItsBranchByTheDroidsmith)
{
    const struct {
        int droidsmith;
        const char* text;
        const char* vozScene;
    } cases[] = {{4, "story-outro1b", "vozDead"}, {5, "story-outro1a", "voz"}, {0, "story-outro1b", "vozDead"}};
    auto* outro = static_cast<PhaseOutro*>(Phase::create(kPhaseOutro));
    for (const auto& c : cases) {
        System::Ent(_hero).gear->counts[kItemDroidsmith] = c.droidsmith;
        outro->setScenes();
        EXPECT_EQ(outro->textKey, c.text) << c.droidsmith;
        ASSERT_EQ(outro->scenes.size(), 15u);
        EXPECT_EQ(outro->scenes[8], c.vozScene) << c.droidsmith;
        EXPECT_EQ(outro->scenes[9], c.vozScene) << c.droidsmith;
        EXPECT_EQ(outro->musicEvent, "event:/Outro");
    }
    delete outro;
}

// ---- one cut-scene ------------------------------------------------------------------------

TEST_F(Cutscenes, ACutsceneProfileGivesItsLayersBarsAndLength)
{
    // Three pictures, of which "2" is missing: the layers stop at the gap.
    for (const char* name : {"CutTestA0.png", "CutTestB0.png", "CutTestC0.png"}) {
        gx::SpriteFrameCache::getInstance()->addSpriteFrame(
            gx::SpriteFrame::createWithTexture(gltest::whiteTexture(), gx::Rect(0, 0, 2, 2)), name);
    }
    ValTree tree;
    tree.parseData("profile  CutTest\n"
                   "\tattributes\n\t\tcutscene\n\t\t\tduration  6\n\t\t\tfadeIn\n\t\t\t\tcrossfade  1\n"
                   "\t\t\t\tduration  0.5\n\t\t\t\tcolor  ff0000\n\t\t\tfadeOut\n\t\t\t\tduration  0.5\n"
                   "\t\t\tletterbox\n\t\t\t\tduration  0.25\n\t\t\t\theight  40\n"
                   "\tanimations\n\t\t0\n\t\t\tformat  CutTestA#.png\n\t\t1\n\t\t\tformat  CutTestB#.png\n"
                   "\t\t3\n\t\t\tformat  CutTestC#.png\n");
    Profile::get("CutTest", tree.getFirstChild());
    Flux::fluxString = "CutTest";
    Flux::transition(World::getPos(), _hero, kFluxCutscene);
    ASSERT_TRUE(Flux::is(kFluxCutscene));
    auto& cut = *static_cast<PhaseCutscene*>(phases[kPhaseCutscene]);
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 6);
    ASSERT_NE(cut.rootNode, nullptr);
    EXPECT_NE(cut.holdLabel, nullptr) << "longer than 5 s: it may be skipped";
    int layers = 0;
    for (gx::Node* child : cut.rootNode->getChildren()) {
        layers += child->getGlobalZOrder() >= 9999 && child->getGlobalZOrder() < 10000 ? 1 : 0;
    }
    EXPECT_EQ(layers, 2) << "layers 0 and 1; 3 is past the gap";

    // Once slid in, the bars of the profile's colour stand 40 pixels high.
    run(1);
    const std::vector<unsigned char> pixels = nextFrame();
    const gltest::Rgba bar = at(pixels, kCutWidth / 2, kCutHeight - 5);
    const gltest::Rgba picture = at(pixels, 5, kCutHeight / 2);
    EXPECT_GT(bar[0], 200);
    EXPECT_LT(bar[1], 40);
    EXPECT_LT(at(pixels, kCutWidth / 2, 20)[1], 40) << "the lower bar too";
    EXPECT_LT(picture[0], 200) << "between the bars the picture";
    EXPECT_GT(at(pixels, 100, 35)[0], 200) << "the lower bar reaches 40";
    EXPECT_LT(at(pixels, 100, 45)[0], 100) << "and ends there";

    run(5.2);
    EXPECT_FALSE(Flux::is(kFluxCutscene)) << "over after its six seconds";
    EXPECT_EQ(cut.rootNode, nullptr);

    Flux::fluxString = "CutTestWithoutProfile";
    Flux::transition(World::getPos(), _hero, kFluxCutscene);
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 0.1) << "nothing to show: a tenth of a second";
    EXPECT_EQ(cut.rootNode, nullptr);
}

// The first sword's scene as shipped, its profile read from the game's data
// and its sheet packed from its sources: the dawn between the bars, and the
// blade that rises from below the bar into the middle of the picture.
TEST_F(Cutscenes, TheFirstSwordsSceneRaisesTheBladeIntoTheDawn)
{
    startShippedCutscene("SceneSword", "SceneSword");
    ASSERT_TRUE(Flux::is(kFluxCutscene));
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 6);

    // Steel: light in every channel and no warmer than the sky's blues.
    const auto steel = [](const std::vector<unsigned char>& pixels) {
        int n = 0;
        for (int y = 120; y < 148; ++y) {
            for (int x = 200; x < 221; ++x) {
                const gltest::Rgba p = at(pixels, x, y);
                n += std::min({p[0], p[1], p[2]}) >= 150 && p[2] + 10 >= p[0] ? 1 : 0;
            }
        }
        return n;
    };
    run(0.9);
    const std::vector<unsigned char> early = nextFrame();
    // The sky: its warm foot low in the picture, its dark blue high up.
    const gltest::Rgba low = at(early, 60, 75);  // above the rise
    const gltest::Rgba high = at(early, 60, 200);
    EXPECT_GT(low[0], low[2] + 40) << "the dawn's glow low in the sky";
    EXPECT_GT(high[2], high[0]) << "the night's blue at the top";
    EXPECT_LT(steel(early), 10) << "the blade is still low";
    run(2.6);
    const std::vector<unsigned char> raised = nextFrame();
    EXPECT_GT(steel(raised), 60) << "the blade stands in the middle of the picture";

    run(3);
    EXPECT_FALSE(Flux::is(kFluxCutscene)) << "over after its six seconds";
}

// The tower's glimpse as shipped: the night going teal low in the sky, and
// the tower rising from behind the hills with its lit windows in the
// middle of the picture.
TEST_F(Cutscenes, TheTowersGlimpseRaisesItOutOfTheHills)
{
    startShippedCutscene("SceneTowerPreview", "SceneTowerPreview");
    ASSERT_TRUE(Flux::is(kFluxCutscene));
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 5);

    // The windows' lit teal, in a column about the picture's middle above
    // the hills.
    const auto windows = [](const std::vector<unsigned char>& pixels) {
        int n = 0;
        for (int y = 95; y < 200; ++y) {
            for (int x = 200; x < 221; ++x) {
                const gltest::Rgba p = at(pixels, x, y);
                n += p[1] >= 170 && p[2] >= 140 && p[0] + 30 <= p[1] ? 1 : 0;
            }
        }
        return n;
    };
    run(0.9);
    const std::vector<unsigned char> early = nextFrame();
    const gltest::Rgba low = at(early, 40, 100);
    const gltest::Rgba high = at(early, 40, 195);
    EXPECT_GT(low[1], low[0] + 20) << "teal low in the sky";
    EXPECT_GT(low[1] + low[2], high[1] + high[2] + 40) << "the night darker at the top";
    EXPECT_LT(windows(early), 6) << "the tower is still low";
    run(3.2);
    const std::vector<unsigned char> risen = nextFrame();
    EXPECT_GE(windows(risen), 12) << "the tower stands in the middle of the picture";

    run(1.5);
    EXPECT_FALSE(Flux::is(kFluxCutscene)) << "over after its five seconds";
}

// ---- the close's pictures ---------------------------------------------------------------

namespace {
// The companion's lens and his eye's glow: teal, far greener than red.
bool teal(const gltest::Rgba& p)
{
    return p[1] >= 150 && p[2] >= 120 && p[0] + 80 <= p[1];
}
// His shell, mended: warm orange.
bool shell(const gltest::Rgba& p)
{
    return p[0] >= 110 && p[0] >= p[1] + 30 && p[1] >= p[2] + 20;
}
}  // namespace

// Every part found: the camera climbs the companion at the forge to his eye,
// whose visor is shut until three quarters of the scene and then opens.
TEST_F(Cutscenes, TheMendedCompanionsVisorOpensOverHisEye)
{
    PhaseOutro& outro = startCloseAt(5, 8);
    ASSERT_EQ(outro.scenes[8], "voz");
    const double sd = outro.sceneDuration;
    run(2);
    const std::vector<unsigned char> shut = nextFrame();
    EXPECT_GT(countIn(shut, 100, 20, 320, 220, shell), 8000) << "his shell fills the picture";
    EXPECT_EQ(countIn(shut, 150, 20, 270, 240, teal), 0) << "the visor covers the lens";
    run(1.5 * sd - 2 + 0.6);
    const std::vector<unsigned char> open = nextFrame();
    const int lens = countIn(open, 150, 20, 270, 240, teal);
    EXPECT_GT(lens, 600) << "the open visor shows the lit lens";
    // The lens stands where the camera's climb has brought his eye: in the
    // middle of the picture, above the centre line.
    EXPECT_GT(countIn(open, 180, 120, 240, 200, teal), lens * 3 / 4);
}

// A part never found: the companion dark on the table, his eye flickering
// between its last two glows every half second.
TEST_F(Cutscenes, TheDarkCompanionsEyeFlickersOnTheTable)
{
    PhaseOutro& outro = startCloseAt(4, 8);
    ASSERT_EQ(outro.scenes[8], "vozDead");
    const auto ember = [](const gltest::Rgba& p) { return p[1] >= 90 && p[1] >= p[0] + 40; };
    run(3.25);
    const std::vector<unsigned char> bright = nextFrame();
    run(0.5);
    const std::vector<unsigned char> faint = nextFrame();
    const int a = countIn(bright, 190, 110, 300, 220, ember);
    const int b = countIn(faint, 190, 110, 300, 220, ember);
    EXPECT_GT(a, 60) << "the brighter flicker";
    EXPECT_GT(b, 5) << "the fainter one still glows";
    EXPECT_GT(a, b + 40) << "the two flickers differ";
    EXPECT_EQ(countIn(bright, 0, 20, kCutWidth, 220, shell), 0) << "no mended shell in this close";
}

// The tower over Ekzerra: over the three steps it rises from its smoke
// against the hills while the camera sinks, its lit windows climbing away
// from the horizon.
TEST_F(Cutscenes, TheTowerOverEkzerraRisesFromItsSmokeAboveTheHills)
{
    PhaseOutro& outro = startCloseAt(5, 10);
    ASSERT_EQ(outro.scenes[10], "ekzerra");
    const auto windows = [](const gltest::Rgba& p) { return p[1] >= 170 && p[2] >= 150 && p[0] + 40 <= p[1]; };
    const auto dawn = [](const gltest::Rgba& p) { return std::max({p[0], p[1], p[2]}) > 120; };
    const auto rise = [&](const std::vector<unsigned char>& pixels) {
        const int horizon = lowestRow(pixels, 20, 21, dawn);
        const int window = lowestRow(pixels, 180, 240, windows);
        EXPECT_GE(horizon, 0) << "the dawn over the hills";
        EXPECT_GE(window, 0) << "a lit window of the tower";
        return window - horizon;
    };
    run(2);
    const int early = rise(nextFrame());
    run(12);
    const int late = rise(nextFrame());
    EXPECT_GE(late - early, 35) << "from " << early << " to " << late << " above the horizon";
}

// ---- the falling ship and the rising tower -------------------------------------------------

// The ship falls again: the hull dives from high in the picture to low
// down and on to the right over the scene's six seconds.
TEST_F(Cutscenes, TheFallingShipDivesThroughThePicture)
{
    startShippedCutscene("SceneShipIntro", "SceneShipFall");
    ASSERT_TRUE(Flux::is(kFluxCutscene));
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 6);
    const auto hull = [](const gltest::Rgba& p) { return p[2] >= 90 && p[2] >= p[0] + 20; };
    const auto centre = [&hull](const std::vector<unsigned char>& pixels, int& n) {
        double x = 0;
        double y = 0;
        n = 0;
        for (int row = 0; row < kCutHeight; ++row) {
            for (int col = 0; col < kCutWidth; ++col) {
                if (hull(at(pixels, col, row))) {
                    x += col;
                    y += row;
                    ++n;
                }
            }
        }
        return n == 0 ? gx::Vec2(-1, -1) : gx::Vec2(static_cast<float>(x / n), static_cast<float>(y / n));
    };
    run(1);
    int before = 0;
    const gx::Vec2 high = centre(nextFrame(), before);
    run(4);
    int after = 0;
    const gx::Vec2 low = centre(nextFrame(), after);
    EXPECT_GT(before, 600) << "the hull in the picture";
    EXPECT_GT(after, 600);
    EXPECT_GT(high.y - low.y, 60) << "it falls";
    EXPECT_GT(low.x - high.x, 30) << "nose first, on to the right";
    run(1.2);
    EXPECT_FALSE(Flux::is(kFluxCutscene)) << "over after its six seconds";
}

// The tower rising at the close: its crown stands over the near range at
// first, and the scene's code lifts it out of its smoke from seven seconds.
TEST_F(Cutscenes, TheRisingTowersCrownClimbsOverTheRange)
{
    startShippedCutscene("SceneTowerRising", "SceneTowerRising1");
    ASSERT_TRUE(Flux::is(kFluxCutscene));
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 24);
    const auto crown = [](const gltest::Rgba& p) {
        return std::min({p[0], p[1], p[2]}) >= 170 && p[1] >= p[0] && p[2] + 12 >= p[0];
    };
    const auto top = [&crown](const std::vector<unsigned char>& pixels) {
        for (int y = kCutHeight - 1; y >= 0; --y) {
            if (countIn(pixels, 140, y, 185, y + 1, crown) > 0) {
                return y;
            }
        }
        return -1;
    };
    run(3);
    const int first = top(nextFrame());
    EXPECT_GT(first, 90) << "the crown above the range";
    run(17);
    const int risen = top(nextFrame());
    EXPECT_GE(risen - first, 40) << "from " << first << " to " << risen;
}

// ---- the credits --------------------------------------------------------------------------

TEST_F(Cutscenes, TheCreditsLinesAreLaidOutHiddenInTheirColumnsAndColours)
{
    // A name of 49 bytes in 36 letters: long, but no letter may be cut.
    const std::string accented = "Ünïcödé Bäckér Wïth Ä Vérÿ Löng Nämé";
    ASSERT_GT(accented.size(), 38u);
    testsupport::writeFile(_dir.file("Backers.txt"), std::string("Gilda Gold\n") + kLastGoldBacker +
                                                         "\nAnna\nbob\nCora\nA very long name of many words here, long\n" +
                                                         accented + "\n");
    gx::FileUtils::getInstance()->purgeCachedEntries();
    PhaseCredits credits;
    const float roll = credits.rollCredits();
    ASSERT_FALSE(credits.rows.empty());
    EXPECT_FLOAT_EQ(roll, static_cast<float>(credits.rows.size()) * 0.618f);
    const float w = static_cast<float>(kCutWidth);
    // Opening "Made by the Halvaron team": one line, then the separator, the
    // gold tier of two, the separator, three short names in two columns and
    // the two long ones, ten separators and the closing line.
    ASSERT_EQ(credits.rows.size(), 1u + 1 + 2 + 1 + 5 + 10 + 1);
    EXPECT_EQ(credits.rows[9].label->getString(), accented) << "every letter whole";
    EXPECT_EQ(credits.rows[9].position.x, 0.5f * w);
    for (const auto& row : credits.rows) {
        EXPECT_FALSE(row.label->isVisible()) << "all made at once, hidden";
    }
    const gx::Color3B gold(217, 203, 161);
    EXPECT_EQ(credits.rows[2].color, gold);
    EXPECT_EQ(credits.rows[3].color, gold);
    EXPECT_EQ(credits.rows[2].position.x, 0.5f * w);
    const struct {
        size_t row;
        float x;
    } columns[] = {{5, 0.3f}, {6, 0.7f}, {7, 0.3f}, {8, 0.5f}};
    for (const auto& c : columns) {
        EXPECT_FLOAT_EQ(credits.rows[c.row].position.x, c.x * w) << "row " << c.row;
        EXPECT_EQ(credits.rows[c.row].color, gx::Color3B(180, 180, 180)) << "row " << c.row;
    }
    EXPECT_FLOAT_EQ(credits.rows[6].position.y, credits.rows[5].position.y) << "the pair shares its line";
    EXPECT_LT(credits.rows[7].position.y, credits.rows[6].position.y);
    EXPECT_EQ(credits.rows.back().color, gold) << "the closing text";
    for (size_t k = 1; k < credits.rows.size(); ++k) {
        EXPECT_LE(credits.rows[k].position.y, credits.rows[k - 1].position.y) << "row " << k;
    }
    for (auto& row : credits.rows) {
        row.label->removeFromParentAndCleanup(true);
    }
}

TEST_F(Cutscenes, TheRollShowsOnlyItsBandAndEndsAtFortyPercent)
{
    testsupport::writeFile(_dir.file("Backers.txt"), "");
    gx::FileUtils::getInstance()->purgeCachedEntries();
    Flux::fluxType = kFluxEnding;
    auto& credits = *static_cast<PhaseCredits*>(Phase::create(kPhaseCredits));
    credits.rollCredits();
    credits.tallyDuration = 0;
    const float h = static_cast<float>(kCutHeight);
    const float first = credits.rows.front().position.y;
    for (int half = 1; half <= 30 && !credits.rollDone; ++half) {
        credits.tick(0.5);
        const float risen = 16.0f * static_cast<float>(half);  // 32 pixels a second
        EXPECT_FLOAT_EQ(credits.rows.front().layoutY + credits.rolled, first + risen);
        for (const auto& row : credits.rows) {
            const float y = row.layoutY + risen;
            const bool inside = y >= -0.3f * h && y < 1.3f * h;
            EXPECT_EQ(row.label->isVisible(), inside) << y << " after " << half * 0.5 << " s";
            if (inside) {
                EXPECT_FLOAT_EQ(row.position.y, y);
            }
        }
    }
    int steps = 0;
    while (!credits.rollDone && steps < 100000) {
        credits.tick(kCutStep);
        ++steps;
    }
    ASSERT_TRUE(credits.rollDone);
    EXPECT_GE(credits.rows.back().layoutY + credits.rolled, 0.4f * h);
    EXPECT_DOUBLE_EQ(Flux::fluxTimer, 10) << "ten seconds of fading out";
    System::Ent ent(_hero);
    credits.end(ent);
    EXPECT_TRUE(credits.rows.empty());
    frame(kCutStep);
    EXPECT_EQ(_intros, 1) << "back to the intro screen";
    delete &credits;
}


// The slideshow behind the credits: one area a cycle behind a black cover
// that lifts to a dim veil and falls to black again before the next; the
// area changes only under the black cover, the first half of the cycles
// show the overworld, no area comes twice, the area left is torn down as
// the next is built, and the cover goes after the last cycle. The cycles
// are told apart by the cover's own phases, not by the wall clock.
TEST_F(Cutscenes, TheCreditsSlideshowShowsEachAreaOnceTheOverworldFirst)
{
    const V3i start(2, 0, 1);
    for (const V3i& pos : {V3i(0, 1, 0), V3i(2, 1, 0), start, V3i(0, 0, 1), V3i(1, 0, 1)}) {
        gametest::addArea(pos);
    }
    worldstate::world.pos = start;
    World::createArea();
    Flux::fluxType = kFluxEnding;
    auto& credits = *static_cast<PhaseCredits*>(Phase::create(kPhaseCredits));
    const float period = 2;
    constexpr int kCycles = 6;
    Flux::fluxDuration = (kCycles - 0.5) * period;
    credits.cycleAreas(period, 0.5f);
    ASSERT_NE(credits.coverLayer, nullptr);
    gx::LayerColor* cover = credits.coverLayer;
    cover->retain();
    EXPECT_EQ(cover->getOpacity(), 255) << "black until the first area is built";

    // A frame may end one fade and begin the next, so the cover's phases
    // are read by thresholds: near black above 200, the veil at 48.
    std::vector<V3i> veiled;  // the area under each veil
    std::vector<V3i> shown;   // each area as it came
    V3i before = start;
    bool lifted = false;
    int frames = 0;
    for (; cover->getParent() != nullptr && frames < 60 * 4 * kCycles; ++frames) {
        frame(1.0 / 60);
        const int opacity = cover->getOpacity();
        const V3i now = World::getPos();
        if (!(now == before)) {
            EXPECT_GT(opacity, 200) << "the change to " << now.desc() << " shows";
            EXPECT_EQ(std::find(shown.begin(), shown.end(), now), shown.end()) << now.desc() << " again";
            EXPECT_FALSE(Area::area(before).active) << before.desc() << " left but still built";
            shown.push_back(now);
            before = now;
        }
        if (opacity == 48 && !lifted) {
            lifted = true;
            veiled.push_back(now);
            EXPECT_TRUE(Area::area(now).active) << now.desc() << " under the veil is built";
        } else if (opacity > 200) {
            lifted = false;
        }
    }
    EXPECT_EQ(cover->getParent(), nullptr) << "the cover goes after the last cycle";
    EXPECT_GE(frames, static_cast<int>(kCycles * period * 60) - 2) << "not before its cycles have run";
    EXPECT_EQ(veiled.size(), static_cast<size_t>(kCycles));
    for (size_t c = 0; c < veiled.size() && c < kCycles / 2; ++c) {
        EXPECT_EQ(veiled[c].z, 0) << "cycle " << c << " shows the overworld";
    }
    EXPECT_FALSE(shown.empty());
    cover->release();
    delete &credits;
}

// The tally: its four rows come in 2.618 s apart from 3.333 s, each title
// fading in from nothing as its row starts; from the first row a tick
// sounds every 32nd of the fade (0.10416 s), the two tick sounds in turn,
// 172 in all, until the last figure has counted up; the tally lasts
// 37.136 s.
TEST_F(Cutscenes, TheTallysRowsComeInTurnWithTheirTicks)
{
    testsupport::writeFile(_dir.file("silence.raw"), std::string(22050 / 10 * 2, '\0'));
    for (const char* name : {"Seed1", "Seed2", "DialogueShow", "DialogueHide"}) {
        ASSERT_EQ(testsupport::runCommand("oggenc -Q -r -B 16 -C 1 -R 22050 -o '" + _dir.file(std::string(name) + ".ogg") +
                                          "' '" + _dir.file("silence.raw") + "'"),
                  0);
    }
    // The shared profile holds the tally's sounds; read from the game's data
    // here and emptied again at the end, as no other case here needs it.
    std::vector<std::string> paths = gx::FileUtils::getInstance()->getSearchPaths();
    paths.push_back(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/");
    gx::FileUtils::getInstance()->setSearchPaths(paths);
    gx::FileUtils::getInstance()->purgeCachedEntries();
    Profile* common = Profile::get("Common");
    ASSERT_NE(common, nullptr);
    if (common->empty()) {
        ASSERT_TRUE(common->loadProfile("Common", ValTree()));
    }
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    FMOD::StandIn::recordCalls(true);
    const auto played = [](const char* name) {
        int n = 0;
        for (const std::string& call : FMOD::StandIn::calls()) {
            n += call.rfind(std::string("System::playSound ") + name, 0) == 0 ? 1 : 0;
        }
        return n;
    };

    // The sound layer's clock goes with the frames, so that played ticks end
    // and free their channels.
    const auto advance = [](double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kCutStep) {
            FMOD::StandIn::advanceClock(1000 * kCutStep);
            frame(kCutStep);
        }
    };

    gx::Node* scene = GameScene::getMainScene();
    const gx::Vector<gx::Node*> before = scene->getChildren();
    PhaseCredits credits;
    System::Ent hero(_hero);
    EXPECT_NEAR(credits.tallyScore(hero, 3.333f, 3.333f, 19.998f), 37.136, 1e-3);
    std::vector<gx::Label*> titles;
    for (gx::Node* child : scene->getChildren()) {
        auto* label = dynamic_cast<gx::Label*>(child);
        if (label != nullptr && !before.contains(child) && label->getPositionX() == 0.25f * kCutWidth) {
            titles.push_back(label);
        }
    }
    ASSERT_EQ(titles.size(), 4u);
    std::sort(titles.begin(), titles.end(),
              [](gx::Label* a, gx::Label* b) { return a->getPositionY() > b->getPositionY(); });

    const double starts[] = {3.333, 5.951, 8.569, 11.187};
    double now = 0;
    for (size_t r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        advance(starts[r] - 0.05 - now);
        EXPECT_EQ(titles[r]->getOpacity(), 0) << "before its start";
        if (r == 0) {
            EXPECT_EQ(played("Seed"), 0) << "no tick before the first row";
        }
        advance(0.35);
        now = starts[r] + 0.3;
        EXPECT_GT(titles[r]->getOpacity(), 0) << "fading in";
    }
    advance(3.333 + 171 * 0.1041563 + 0.2 - now);
    EXPECT_EQ(played("Seed1") + played("Seed2"), 172);
    EXPECT_EQ(played("Seed1"), played("Seed2")) << "in turn";
    advance(1.0);
    EXPECT_EQ(played("Seed1") + played("Seed2"), 172) << "no more after the last";
    FMOD::StandIn::recordCalls(false);
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
    common->clear();
}

}  // namespace
