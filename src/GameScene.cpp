// The play scene.
#include "GameScene.h"

#include <algorithm>
#include <cmath>

#include "Game.h"
#include "Kit_display.h"
#include "Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

// Holds the play scene's root and world layer, the list of heroes and the cells the map shows.
// createScene builds the nodes if needed and hangs the root under Game::parent, and onExit takes
// them down again. Map cells share one list in which the sign of x tells visited from known, so
// lookups, changes and counts go through the two form helpers or test that sign.
std::vector<System::Ent> GameScene::_heroes;
std::vector<uint32_t> GameScene::_heroEids;

namespace {

std::vector<V3i> mapPositions;

// Built once per process and kept between games; freed at exit.
gx::Layer* mainScene = nullptr;
gx::Layer* mainLayer = nullptr;
// The debug lines (tick, area, camera) once one has been shown.
gx::Node* debugLabels[3] = {nullptr, nullptr, nullptr};

// The world is 420 by 240 design units: in a window taller than 7:4 it is
// lifted by this part of the window's height.
constexpr float kWorldAspect = 240.0f / 420.0f;

void createLayer()
{
    // The tag marks a finished root, so later games reuse the same nodes.
    if (mainScene != nullptr && mainScene->getTag() == GameScene::kMainSceneTag) {
        return;
    }
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    mainScene = gx::Layer::create();
    mainScene->setTag(GameScene::kMainSceneTag);
    // Ours for the whole run: leaving the run's scene between games must not
    // free it.
    mainScene->retain();
    mainLayer = gx::Layer::create();
    mainLayer->setCameraMask(Kit::getCameraFlag(), true);
    // A 700 by 700 window gives (1 - 0.571) * 0.5 * 700 = 150 units of lift; one wider than 7:4
    // gives a negative value and lowers the layer. The width test avoids a division by zero.
    const float lift = window.width > 0 ? (window.height / window.width - kWorldAspect) * 0.5f * window.height : 0;
    mainLayer->setPosition(0, std::round(lift));
    mainScene->addChild(mainLayer);
}


}  // namespace

const std::vector<V3i>& GameScene::getMapPositions()
{
    return mapPositions;
}

void GameScene::setMapPositions(const std::vector<V3i>& positions)
{
    mapPositions = positions;
}

namespace {

// A known cell is stored with x complemented (always negative).
V3i visitedForm(const V3i& cell)
{
    return cell.x < 0 ? V3i(~cell.x, cell.y, cell.z) : cell;
}

// The complement is -x - 1, so (3, 5) becomes (-4, 5) and x = 0 becomes -1. Plain negation would
// leave 0 the same in both forms.
V3i knownForm(const V3i& cell)
{
    return cell.x >= 0 ? V3i(~cell.x, cell.y, cell.z) : cell;
}

}  // namespace

void GameScene::addMapPos(const V3i& cell, bool visited)
{
    const V3i v = visitedForm(cell);
    const V3i k = knownForm(cell);
    const V3i entry = visited ? v : k;
    // Both forms are searched because the cell may be stored in either one; overwriting the entry
    // keeps its place in the order.
    for (const V3i& form : {v, k}) {
        auto it = std::find(mapPositions.begin(), mapPositions.end(), form);
        if (it != mapPositions.end()) {
            *it = entry;
            return;
        }
    }
    mapPositions.push_back(entry);
}

bool GameScene::hasMapPos(const V3i& cell, unsigned flags)
{
    const auto has = [](const V3i& form) {
        return std::find(mapPositions.begin(), mapPositions.end(), form) != mapPositions.end();
    };
    return ((flags & 2) != 0 && has(visitedForm(cell))) || ((flags & 1) != 0 && has(knownForm(cell)));
}

bool GameScene::hasMapPos(const V3i& cell, Dir d, unsigned flags)
{
    V3i next = cell;
    addDir(d, next.x, next.y);
    return hasMapPos(next, flags);
}

int GameScene::countMapPositions(bool visited)
{
    int n = 0;
    for (const V3i& p : mapPositions) {
        // Visited entries need y >= 0 too, so one with a negative y is counted in neither form.
        n += (visited ? p.x >= 0 && p.y >= 0 : p.x < 0) ? 1 : 0;
    }
    return n;
}

void GameScene::createScene(FluxType flux)
{
    (void)flux;
    createLayer();
    // The root stays attached between calls, so it is added only when it has no parent.
    if (mainScene->getParent() == nullptr && Game::parent() != nullptr) {
        Game::parent()->addChild(mainScene);
    }
    Tick::clear();
    Game::clearPaused();
}

void GameScene::clearLabels()
{
    for (gx::Node*& label : debugLabels) {
        if (label != nullptr) {
            label->removeFromParentAndCleanup(true);
            label = nullptr;
        }
    }
}

void GameScene::onExit()
{
    if (mainScene == nullptr) {
        return;
    }
    // The world layer is emptied while the root still holds it. Releasing the root then gives back
    // the reference createLayer took, and the cleared pointers make a second call return early.
    mainLayer->stopAllActions();
    mainLayer->unscheduleAllCallbacks();
    mainLayer->removeAllChildren();
    mainScene->removeFromParentAndCleanup(false);
    mainScene->release();
    mainScene = nullptr;
    mainLayer = nullptr;
}

gx::Layer* GameScene::getMainScene()
{
    return mainScene;
}

gx::Layer* GameScene::getMainLayer()
{
    return mainLayer;
}

void GameScene::tick(double step) {}

void GameScene::animate(double frameTime) {}

void GameScene::addHero(System::Ent& hero)
{
    // Both lists grow together, so index i means the same hero in each. Growth can move the
    // elements, so a pointer from hero() should not be kept across this call.
    _heroEids.push_back(hero.eid);
    _heroes.push_back(hero);
}

System::Ent* GameScene::hero(int i)
{
    if (i < 0 || static_cast<size_t>(i) >= _heroes.size()) {
        return &System::Ent::ZERO();
    }
    return &_heroes[static_cast<size_t>(i)];
}

bool GameScene::isHero(uint32_t eid)
{
    return std::find(_heroEids.begin(), _heroEids.end(), eid) != _heroEids.end();
}
