#pragma once
// The play scene's head-up display on a real context: the game's own
// interface art (assets/art/Hud) packed into a sheet for the test, a
// game-less play scene under a scene of ours, and both clocks stepped by
// hand so that pings, fades and counts can be followed frame by frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/Entity.h"
#include "GLStateFixture.h"
#include "GameArt.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "base/ValTree.h"
#include "components/GearComponent.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetPacker.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/SceneOnlyDrive.h"
#include "support/TestSupport.h"

namespace gltest {

class HudFixture : public GLFixture {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 40;

    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(kWidth, kHeight), nullptr);
        keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        forgetLines();
        Kit::setFramebufferSize(gx::Size(0, 0));
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        loadInterfaceSheet();
        testsupport::fakeNow = 0.5;
        Kit::setTimeSource(&testsupport::fakeClock);
        gx::Director::setClock(&testsupport::fakeDirectorClock);
        tickDrive() = testsupport::sceneOnly(true);

        ASSERT_TRUE(GameScene::createScene(0));
        GameScene::setHudType(0);
        // The frame work of the clock runs only while a player plays.
        _player = Entity::create();
        auto* gear = new GearComponent();
        gear->active = true;
        Entity::addComponent(GearComponent::cid, _player, gear);
        Game::setMyPlayerEid(_player, 0);
        _scene = gx::Scene::create();
        Tick::scheduleUpdate(_scene);
        gx::Director::getInstance()->runWithScene(_scene);
        _scene->addChild(GameScene::getMainScene());
        run(0.1);
    }
    void TearDown() override
    {
        GameScene::clearScene();
        GameScene::onExit();
        Entity::destroyAll();
        Sprites::dealloc(true);
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        Kit::setTimeSource(nullptr);
        gx::Director::setClock(nullptr);
        tickDrive() = TickDrive::game();
        gx::SpriteFrameCache::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }

    // Frames of frame seconds each, for the given seconds.
    void run(double seconds, double frame = 0.1)
    {
        for (double t = 0; t < seconds - 1e-9; t += frame) {
            testsupport::fakeNow += frame;
            gx::Director::getInstance()->mainLoop();
        }
    }

    static gx::SpriteFrame* frame(const std::string& name)
    {
        return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // The frame's name from the cache, "" when the sprite shows none of them.
    static std::string frameName(const gx::Sprite* sprite, const std::vector<std::string>& names)
    {
        auto* shown = static_cast<const Sprite*>(sprite)->getShownFrame();
        for (const std::string& name : names) {
            if (shown != nullptr && shown == frame(name)) {
                return name;
            }
        }
        return "";
    }

    GearComponent& gear() { return *static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, _player)); }

    gx::Scene* _scene = nullptr;
    uint32_t _player = 0;
    testsupport::TempDir _dir;

private:
    void loadInterfaceSheet()
    {
        packArtFiles(_dir.path(), "Hud", {"Hud/Basics.art", "Hud/Interface.art", "Hud/Map.art", "Hud/Notices.art"},
                     true);
    }
};

}  // namespace gltest
