#pragma once
// The play scene as a new game makes it, for programs with or without a
// test framework: one buffer drawn straight to the window, the sprite and
// entity stores, the director running it, and the world of a seed created.
// Data and sheets must be reachable through the search paths first, and a
// window attached to the director.

#include <string>

#include "area/Area.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "world/World.h"

namespace testsupport {

// How many sprites the tests' pool holds: enough for a room and what moves
// in it, a third of the game's own.
constexpr unsigned kTestSprites = 2048;

// The running scene holding the play scene; null, with why in error, when
// the scene or the world could not be made. The graphics setting 1 draws
// through one buffer straight to the window; 0, the game's own default,
// through two, the second combining the first with its program, which must
// be cached already. Sprites: the pool's size (a request past it gets the
// blank sprite, and its entity shows nothing and plays no animation).
inline gx::Scene* makePlayScene(const std::string& seed, std::string& error, int graphicsPerformance = 1,
                                unsigned sprites = kTestSprites)
{
    Kit::setFramebufferSize(gx::Size(0, 0));
    Kit::setCameraFlag(static_cast<uint16_t>(1));
    Game::setIntSetting("graphicsPerformance", graphicsPerformance);
    if (!GameScene::createScene(0)) {
        error = "the play scene was not made";
        return nullptr;
    }
    Sprites::dealloc(true);
    Sprites::alloc(sprites);
    Sprites::addChildren(GameScene::getMainLayer());
    Entity::dealloc();
    Entity::alloc();
    gx::Scene* scene = gx::Scene::create();
    scene->addChild(GameScene::getMainScene());
    gx::Director::getInstance()->runWithScene(scene);
    if (World::createWorld(seed) <= 0.0) {
        error = "no world for " + seed + ": " + World::getError();
        return nullptr;
    }
    Anims::takeEffects();
    return scene;
}

// Takes down what makePlayScene made: the area's entities, the play scene,
// every entity and sprite and the world, so the next seed starts clean.
inline void endPlayScene()
{
    Area::area().deleteEntities();
    GameScene::clearScene();
    GameScene::onExit();
    Entity::destroyAll();
    Entity::dealloc();
    Sprites::dealloc(true);
    World::clearWorld();
    World::setVerbosity(0);
    Anims::takeEffects();
}

}  // namespace testsupport
