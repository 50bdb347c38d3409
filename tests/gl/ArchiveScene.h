#pragma once
// A fixture for tests of what a new game shows, made from the build's own
// archive: the archive unpacked as its folders and searched, the shared
// and the hero's profiles loaded from it, the hand clock on, and the play scene of a
// seed made (PlayScene.h). Its end leaves nothing of it to the next test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PlayScene.h"
#include "area/Area.h"
#include "base/ValTree.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXAutoreleasePool.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/RenderSystem.h"
#include "world/World.h"

namespace gltest {

class ArchiveScene : public GLFixture {
protected:
    // Opens a window of that size and starts the play scene of the seed, at
    // that graphics setting (PlayStage.h); at 0, the game's default, with
    // the programs the launch caches lighting, blurring and combining it;
    // with a sprite pool of that size (PlayStage.h).
    void start(int width, int height, const char* seed, int graphicsPerformance = 1,
               unsigned sprites = testsupport::kTestSprites)
    {
        ASSERT_NE(openAttached(width, height), nullptr);
        keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        if (graphicsPerformance == 0) {
            _savedPerformance = RenderSystem::getPerformance();
            _programs = true;
            ASSERT_GT(Game::cacheShaders(false), 0);
            RenderSystem::setPerformance(0);
        }
        testsupport::useHandClock(true);
        const std::string& unpacked = unpackedArchive();
        ASSERT_FALSE(unpacked.empty()) << "the build's archive did not unpack";
        _searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
        gx::FileUtils::getInstance()->setSearchPaths({unpacked + "/Assets/Data/", unpacked + "/Assets/Textures/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        // The shared profile is loaded at launch, before any game; it and the
        // hero's stay cached (emptied) after an earlier test of the run, so
        // they are read again from this archive.
        for (const char* name : {"Common", "Vod"}) {
            Profile* profile = Profile::get(name);
            ASSERT_NE(profile, nullptr);
            if (profile->empty()) {
                ASSERT_TRUE(profile->loadProfile(name, ValTree())) << name;
            }
        }
        World::setVerbosity(-1);
        World::init();
        _scene = startPlayScene(seed, graphicsPerformance, sprites);
        ASSERT_NE(_scene, nullptr);
        // Other tests' windows on the shared display may take the focus; an
        // unfocused game pauses itself, and the loop these tests step must not.
        tickDrive().isActiveWindow = [] { return true; };
    }
    // Puts the hero in the world's current area, builds the area and lets
    // the game's loop run on the scene, unpaused; the hero's entity.
    uint32_t playInCurrentArea()
    {
        Area::createMainHero(10, 9);
        World::createArea();
        tickDrive().isActiveWindow = [] { return true; };
        Tick::scheduleUpdate(_scene);
        while (Game::isPaused()) {
            Game::setPaused(false, "test");
        }
        return Game::getMyPlayerEid(0);
    }
    // Four steps of the game's loop and one drawn frame.
    static void drawFrame()
    {
        testsupport::fakeNow += Tick::kStep * 4;
        gx::Director::getInstance()->mainLoop();
    }
    // That many steps of the game's loop, four to a drawn frame.
    static void playSteps(int steps)
    {
        for (int i = 0; i < steps; i += 4) {
            drawFrame();
        }
    }
    // Ends what a test that ran the game's loop on the scene leaves running
    // (a transition, with the fade layer the first one made and kept, and
    // the loop's scheduled update), before the scene goes. The fixture's
    // end calls it too, so a test stopped by an assertion leaves nothing.
    void endPlayLoop()
    {
        Flux::forceEndPhase();
        Flux::fluxType = 0;
        Flux::fluxString.clear();
        if (Flux::fadeLayer != nullptr) {
            Flux::fadeLayer->removeFromParentAndCleanup(true);
            Flux::fadeLayer->release();
            Flux::fadeLayer = nullptr;
        }
        Tick::unscheduleUpdate(_scene);
        Tick::clearFuncs();
        tickDrive() = TickDrive::game();
    }
    void TearDown() override
    {
        if (_scene != nullptr) {
            endPlayLoop();
        }
        endPlayScene();
        if (_programs) {
            RenderSystem::forgetPrograms();  // the window and its programs go
            RenderSystem::setPerformance(_savedPerformance);
        }
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        // The profiles read from this archive must not serve later tests.
        Profile::forAll([](Profile& profile) { profile.clear(); });
        gx::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        testsupport::useHandClock(false);
        gx::SpriteFrameCache::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }

    // The build's archive unpacked as its folders, once a program: every
    // test reads the same archive and none writes into it, and unpacking
    // it again for every test cost a fifth of a second each. Removed at exit;
    // empty when it did not unpack.
    static const std::string& unpackedArchive()
    {
        static testsupport::TempDir dir;
        static const std::string path =
            testsupport::runCommand("unzip -q -o '" HALVARON_BINARY_DIR "/Assets.zp' -d '" + dir.path() + "'") == 0
                ? dir.path()
                : std::string();
        return path;
    }

    testsupport::TempDir _dir;  // the test's own, for files it writes
    std::vector<std::string> _searchPaths;
    gx::Scene* _scene = nullptr;
    bool _programs = false;
    int _savedPerformance = 0;
};

}  // namespace gltest
