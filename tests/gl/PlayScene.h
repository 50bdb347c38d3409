#pragma once
// The play scene on the open GL context as a new game makes it: one
// buffer drawn straight to the window, the sprite and entity stores, the
// director running it, and the world of a seed created; and its end, which
// leaves nothing of it to the next test. Data and sheets must be reachable
// through the search paths first.

#include <gtest/gtest.h>

#include "area/Area.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick_testing.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/PlayStage.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace gltest {

// The running scene holding the play scene; null, with the failure
// reported, when the scene or the world could not be made.
inline gx::Scene* startPlayScene(const char* seed, int graphicsPerformance = 1,
                                 unsigned sprites = testsupport::kTestSprites)
{
    std::string error;
    gx::Scene* scene = testsupport::makePlayScene(seed, error, graphicsPerformance, sprites);
    if (scene == nullptr) {
        ADD_FAILURE() << error;
    }
    return scene;
}

// What a play-scene test leaves in the sprite store, the settings, the
// clocks, the game's drive and the frame caches, undone once its scene and
// entities are gone.
inline void forgetPlayState()
{
    Sprites::dealloc(true);
    Kit::setCameraFlag(static_cast<uint16_t>(1));
    Game::getSaves().clear();
    GameLocal::settingsDirty = false;
    Kit::setTimeSource(nullptr);
    gx::Director::setClock(nullptr);
    tickDrive() = TickDrive::game();
    gx::SpriteFrameCache::destroyInstance();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

using testsupport::endPlayScene;

}  // namespace gltest
