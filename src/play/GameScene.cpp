// The play scene: its node tree, its lifecycle, the heroes and free
// entities, the debug lines.
#include "play/GameScene.h"
#include "fx/Lens.h"
#include "play/LensStage.h"

#include <algorithm>
#include <cmath>

#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene_local.h"
#include "play/Input.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "base/Kit_log.h"
#include "look/Kit_nodes.h"
#include "base/Kit_platform.h"
#include "services/Kit_sound.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "world/World.h"
#include "components/RenderComponent.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "systems/AISystem.h"
#include "systems/AttackSystem.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "text/GXLabel.h"

// hero() hands out pointers into this vector, so addHero, removeHero and clearScene can leave such
// a pointer dangling. Take a new one after any of them.
std::vector<System::Ent> GameScene::_heroes;
std::vector<uint32_t> GameScene::_heroEids;
std::vector<uint32_t> GameScene::_freeEids;
std::vector<gx::Node*> GameScene::_cameras;
std::vector<gx::Node*> GameScene::_layers;

namespace GameSceneLocal {

gx::Layer* mainScene = nullptr;
gx::Layer* mainLayer = nullptr;
gx::Node* hudLayer = nullptr;
gx::Layer* mapLayer = nullptr;
gx::LayerGradient* atmosphere[4] = {nullptr, nullptr, nullptr, nullptr};
uint16_t lastCameraFlag = 0;

}  // namespace GameSceneLocal

using namespace GameSceneLocal;

namespace {

// The world is 420 by 240 design units: in a window taller than 7:4 it is
// lifted by this part of the window's height.
constexpr float kWorldAspect = 240.0f / 420.0f;
// The head-up display sits above everything of the world.
constexpr int kHudZ = 5000;
// The atmosphere gradients: over the world, under the head-up display.
constexpr float kAtmosphereGlobalZ = 1998.9f;
// The debug lines keep this far from the window's top corners.
const gx::Vec2 kLabelMargin(6, 0);
// Higher than kHudZ because the lines and the head-up display are siblings under the root, and the
// larger order is drawn later.
constexpr float kDebugLabelZ = 9999;

// The tick, area and camera lines, made when first given a text.
gx::Label* debugLabels[3] = {nullptr, nullptr, nullptr};

void setDebugLabel(int which, const std::string& text, int opacity)
{
    // A reference to the array's slot, so that the label made below is remembered for the next
    // call.
    gx::Label*& label = debugLabels[which];
    if (label == nullptr) {
        if (text.empty() || mainScene == nullptr) {
            return;
        }
        const gx::Size& window = gx::Director::getInstance()->getWinSize();
        const float top = window.height - kLabelMargin.y;
        const gx::Vec2 positions[3] = {gx::Vec2(kLabelMargin.x, top), gx::Vec2(window.width / 2, top),
                                       gx::Vec2(window.width - kLabelMargin.x, top)};
        const gx::Vec2 anchors[3] = {gx::Vec2(0, 1), gx::Vec2(0.5f, 1), gx::Vec2(1, 1)};
        label = Kit::label(mainScene, kFontSmall, "", positions[which], anchors[which], kDebugLabelZ);
        label->setCameraMask(1);
    }
    label->setString(text);
    // Only the low byte counts: 255 stays opaque, but 256 would wrap to 0 and be invisible rather
    // than be clamped.
    label->setOpacity(static_cast<uint8_t>(opacity & 0xFF));
    label->setVisible(!text.empty());
}

}  // namespace

// ---- the tree ---------------------------------------------------------------------------

void GameScene::createLayer()
{
    if (mainScene != nullptr && mainScene->getTag() == kMainSceneTag) {
        return;
    }
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    // Runs only when the tree is built. clearScene sets the same two points again for the games
    // that reuse the tree.
    RenderSystem::setBlendCenter(gx::Vec2(window.width / 2, 0));
    RenderSystem::setFocalPoint(RenderSystem::getBlendCenter());
    // The reference taken by keep lets the root survive being removed from its parent in
    // clearScene. onExit gives it back with letGo, and the same holds for the other kept nodes
    // here.
    mainScene = keep(gx::Layer::create());
    mainScene->setTag(kMainSceneTag);

    mainLayer = keep(gx::Layer::create());
    mainLayer->setCameraMask(Kit::getCameraFlag(), true);
    // Half of the height the world leaves over, so that the world is centred. At 1024 by 768 this
    // is (0.75 - 0.571) * 0.5 * 768, about 68.6, rounded to 69 below. In a window wider than 7:4
    // it is negative: 1920 by 1080 gives about -4.8, so the layer moves down by 5. A width of 0
    // would divide by zero, hence the test.
    const float lift = window.width > 0 ? (window.height / window.width - kWorldAspect) * 0.5f * window.height : 0;
    mainLayer->setPosition(0, std::round(lift));
    mainScene->addChild(mainLayer);
    _layers.push_back(mainLayer);
    LensStage::install();

    // Must come before the gradients are made, since they take lastCameraFlag as their camera mask
    // and it is 0 while there are no buffers.
    createBuffers();

    // The head-up display is drawn by the window's own camera.
    const uint16_t worldFlag = Kit::getCameraFlag();
    Kit::setCameraFlag(static_cast<uint16_t>(1));
    hudLayer = keep(gx::Node::create());
    hudLayer->setAnchorPoint(gx::Vec2::ZERO);
    hudLayer->setPosition(gx::Vec2::ZERO);
    hudLayer->setScale(1);
    hudLayer->setOpacity(0);
    hudLayer->setVisible(false);
    mainScene->addChild(hudLayer, kHudZ);
    mapLayer = keep(gx::Layer::create());
    hudLayer->addChild(mapLayer, 1);
    createHud();

    for (gx::LayerGradient*& gradient : GameSceneLocal::atmosphere) {
        gradient = keep(gx::LayerGradient::create(gx::Color4B(0, 0, 0, 0), gx::Color4B(0, 0, 0, 0), gx::Vec2(0, 1)));
        gradient->setCameraMask(lastCameraFlag);
        gradient->setGlobalZOrder(kAtmosphereGlobalZ);
        gradient->setOpacity(0);
        gradient->setVisible(false);
        mainScene->addChild(gradient);
    }
    Anims::setAtmosphereLayers(GameSceneLocal::atmosphere);
    Anims::setWeatherLayer(mainLayer);
    // Undoes the switch to flag 1, which was meant only for the nodes of the head-up display and
    // would otherwise also apply to world nodes made later.
    Kit::setCameraFlag(worldFlag);
    resetInputType();
    setInputType(Input::getInputType());
    resetStrings();
}

gx::Layer* GameScene::getMainScene()
{
    return mainScene;
}

gx::Layer* GameScene::getMainLayer()
{
    return mainLayer;
}

gx::Node* GameScene::getHudLayer()
{
    return hudLayer;
}

gx::LayerGradient* GameScene::atmosphere(Quadrant q)
{
    return GameSceneLocal::atmosphere[q];
}

// ---- lifecycle ----------------------------------------------------------------------------

bool GameScene::createScene(FluxType flux)
{
    // Play draws from every shared sheet in its first frame.
    Game::finishSharedSheets();
    // The world first: a game without one must not start, and the play
    // scene is left as it was for whoever takes the player back.
    if (flux != kFluxNone && World::createWorld("") <= 0) {
        Kit::log("GameScene: the game does not start, no world could be created: %s", World::getError().c_str());
        return false;
    }
    Sprites::dealloc(true);
    Sprites::alloc(0);
    // Must precede getBuffer(0) below: on the first run the buffers are made in here, and the
    // camera flag is read from the first one.
    createLayer();
    // World nodes made from now on are drawn into the first buffer.
    Kit::setCameraFlag(static_cast<uint16_t>(getBuffer(0).cameraFlag));
    showBuffers(true);
    // The root has no parent when newly built or after clearScene. If it is still attached it must
    // not be added a second time.
    if (mainScene->getParent() == nullptr && Game::parent() != nullptr) {
        Game::parent()->addChild(mainScene);
    }
    // Needed for every game, not just the first, because clearScene removes all children of the
    // world layer.
    Sprites::addChildren(mainLayer);
    Tick::clear();
    Game::clearPaused();

    if (flux != kFluxNone) {
        // A playback always gets the row of hearts, whatever the player chose. Otherwise the
        // stored setting counts, which is what the false asks for.
        setHudType(InputSystem::getPlaybackMode() == kPlaybackPlay
                       ? 2
                       : static_cast<HudType>(Game::getIntSetting("hud", false)));
        Game::loadPos();
        Area::createMainHero(10, 9);
        Game::loadGame();
        Area::createHeroes(10, 9);
    }
    Area::generateTerrain();
    // With an empty text these three calls make no label; they only hide lines left over from an
    // earlier game.
    setTickLabel("", 255);
    setAreaLabel("", 255);
    setCameraLabel("", 255);
    resetBossPos();
    resetHud();
    Lens::resetCamera();
    RenderSystem::animate(0, 0);

    // A pending restart takes the place of the opening transition, so neither that nor the notices
    // are started.
    if (Kit::getRestartGameFlag()) {
        Flux::restartGame();
        return true;
    }
    // Without a flux no heroes were created above, so there is nobody to lead through a
    // transition.
    if (flux == kFluxNone) {
        return true;
    }
    Flux::transition(World::getPos(), hero(0)->eid, flux);
    // Development switches are read ignoring what is stored, so these stay
    // off in a player's game.
    scheduleNotices(Game::getStringSetting("seed", true), Game::getBoolSetting("godMode", true),
                    Game::getBoolSetting("invincible", true), InputSystem::getPlaybackMode() == kPlaybackRecord);
    return true;
}

// The delay grows only for notices that are shown. With a seed, god mode off, and invincible and
// recording on, the seed appears at once and the others after 2.2 and 4.4 seconds, and the answer
// is {2.2, 4.4}. Without a seed the first active switch has delay 0.
std::vector<float> GameScene::scheduleNotices(const std::string& seed, bool godMode, bool invincible, bool recording)
{
    std::vector<float> delays;
    float delay = 0;
    if (!seed.empty()) {
        Anims::debugAlert(seed);
        delay += kNoticeInterval;
    }
    const std::pair<bool, const char*> notices[] = {
        {godMode, "god mode"}, {invincible, "invincible"}, {recording, "recording"}};
    for (const auto& [on, text] : notices) {
        if (!on) {
            continue;
        }
        // Copied into the callback by value, since the callback runs after this loop and its
        // variables are gone.
        const std::string notice = text;
        Tick::scheduleBeforeTick([notice] { Anims::debugAlert(notice); }, delay);
        delays.push_back(delay);
        delay += kNoticeInterval;
    }
    return delays;
}

void GameScene::clearScene()
{
    Area& area = Area::area();
    area.clearSprites();
    // Has to come before clearLoops, which forgets the sound ids without stopping anything; the
    // other way round, loops would play on with nobody knowing their ids.
    stopLoops(0);
    clearLoops();
    // A negative id means that no ambience is playing. The sound is stopped before the reset
    // because the id is lost there.
    if (area.getAmbienceId() >= 0) {
        Kit::stopSound(area.getAmbienceId());
    }
    area.resetAmbienceId();

    Kit::setCameraFlag(static_cast<uint16_t>(1));
    showBuffers(false);

    StorySystem::cancelAllDialogue();
    Tick::clearFuncs();
    World::clearWorld();
    Lens::clearAll();
    RenderSystem::setCountdown(0);
    Area::clearTerrain();
    AISystem::clear();
    MusicSystem::stop();
    MusicSystem::clear();
    Kit::setReverbProperties(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    StorySystem::clear();
    Profile::fadeAllLoops(kFadeOut, 0);
    Kit::stopAllLoops();

    clearLoops();
    Entity::destroyAll();
    // These lists name the entities just destroyed. Left filled, isHero and isFreeEid would still
    // answer true for them in the next game.
    _heroes.clear();
    _heroEids.clear();
    _freeEids.clear();
    setMapPositions({});
    resetDrones();
    Game::setMyPlayerEid(0, 0);
    Game::setMyPlayerEid(0, 1);

    Lens::resetCamera();
    // createLayer makes the gradients and item slots together with this layer, so one test covers
    // them all when no tree was ever built.
    if (hudLayer != nullptr) {
        // Takes back any slide made by setHudY, as the same node serves the next game.
        hudLayer->setPositionY(0);
        hudLayer->setVisible(false);
        for (gx::LayerGradient* gradient : GameSceneLocal::atmosphere) {
            gradient->setVisible(false);
            gradient->setOpacity(0);
        }
        for (int slot = 0; slot < Hud::kSlots; ++slot) {
            setItemImage(slot, 0);
        }
    }
    // The next game starts in the default light.
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    RenderSystem::setBlendCenter(gx::Vec2(window.width / 2, 0));
    RenderSystem::setFocalPoint(RenderSystem::getBlendCenter());
    RenderSystem::setOutdoorness(1);
    RenderSystem::setLightness(1);
    RenderSystem::animateLights(Area::area(), Game::getHour());
    if (hudLayer != nullptr) {
        clearMap();
    }
    if (mainLayer != nullptr) {
        mainLayer->stopAllActions();
        mainLayer->unscheduleAllCallbacks();
        mainLayer->removeAllChildren();
        // Without cleanup, because the tree below the root is used again. That is also why the
        // world layer's own actions and callbacks are stopped explicitly above.
        mainScene->removeFromParentAndCleanup(false);
    }
    Kit::log("GameScene::clearScene() %d total entities", static_cast<int>(Entity::count()));
}

void GameScene::clearLabels()
{
    for (gx::Label*& label : debugLabels) {
        if (label != nullptr) {
            label->removeFromParentAndCleanup(true);
            // Cleared so that no stale pointer stays behind; setDebugLabel would then make the
            // line anew.
            label = nullptr;
        }
    }
    std::vector<gx::Label*> labels;
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        if (render != nullptr && !render->empty() && render->label != nullptr) {
            labels.push_back(render->label);
            render->label = nullptr;
        }
    }
    if (mainScene != nullptr) {
        // The walk only collects. Removing a label from inside it would change the child lists
        // being walked.
        Kit::forAllChildren(mainScene, true, [&labels](gx::Node& node) {
            if (auto* label = dynamic_cast<gx::Label*>(&node)) {
                labels.push_back(label);
            }
        });
    }
    for (gx::Label* label : labels) {
        label->removeFromParentAndCleanup(true);
    }
}

void GameScene::onExit()
{
    // The programs go with the window (the frames of the front end look
    // them up too); a next scene looks them up afresh.
    RenderSystem::forgetPrograms();
    if (mainScene == nullptr) {
        return;
    }
    // Repeats what clearScene does, since the program may exit in the middle of a game without
    // clearScene having run.
    mainLayer->stopAllActions();
    mainLayer->unscheduleAllCallbacks();
    mainLayer->removeAllChildren();
    mainScene->removeFromParentAndCleanup(false);
    // The window may close in the middle of a shake or a flash: the camera
    // effects go with the scene they move.
    Lens::clearAll();
    Lens::forgetRenderTexture();
    destroyBuffers();
    Area::releaseMaskTextures();
    // Anims was given these layers by createLayer, so it has to drop them before they are let go
    // below.
    Anims::setAtmosphereLayers(nullptr);
    Anims::setWeatherLayer(nullptr);
    for (gx::LayerGradient*& gradient : GameSceneLocal::atmosphere) {
        letGo(gradient);
    }
    clearMap();
    destroyHud();
    letGo(mapLayer);
    letGo(hudLayer);
    letGo(mainLayer);
    letGo(mainScene);
    // Both lists hold plain pointers to nodes that are now let go, and a later createLayer appends
    // to _layers again, so no old entry may remain.
    _layers.clear();
    _cameras.clear();
    lastCameraFlag = 0;
}

// ---- steps and frames ------------------------------------------------------------------------

void GameScene::tick(double step)
{
    // Only the drones stand still during a pause. animate has no such test, so loops, button
    // prompts and pings go on.
    if (Flux::is(kFluxPause)) {
        return;
    }
    tickDrones(step);
}

void GameScene::animate(double frameTime)
{
    animateLoops(frameTime);
    animateInputType();
    pingHudNow();
}

void GameScene::setTickLabel(const std::string& text, int opacity)
{
    // The position is adjusted only in the call that makes the label, not with each new text;
    // after clearLabels the next label made is positioned again.
    const bool made = debugLabels[0] != nullptr;
    setDebugLabel(0, text, opacity);
    if (!made && debugLabels[0] != nullptr) {
        setTickLabelPos();
    }
}

gx::Label* GameSceneLocal::tickLabel()
{
    return debugLabels[0];
}

void GameScene::setAreaLabel(const std::string& text, int opacity)
{
    setDebugLabel(1, text, opacity);
}

void GameScene::setCameraLabel(const std::string& text, int opacity)
{
    setDebugLabel(2, text, opacity);
}

// ---- heroes and free entities -------------------------------------------------------------------

void GameScene::addHero(System::Ent& hero)
{
    // Both lists grow together so that an index means the same hero in each. The list keeps its
    // own copy of the handle, so later changes to the caller's one do not reach it.
    _heroEids.push_back(hero.eid);
    _heroes.push_back(hero);
}

void GameScene::setHeroStates()
{
    for (System::Ent& hero : _heroes) {
        setHeroState(hero);
    }
}

void GameScene::setHeroState(System::Ent& hero)
{
    HealthSystem::setState(hero);
    MoveSystem::setState(hero);
    AttackSystem::setState(hero);
    RenderSystem::setSkin(hero);
}

System::Ent* GameScene::hero(int i)
{
    if (i < 0 || static_cast<size_t>(i) >= _heroes.size()) {
        // One handle shared by all callers, so it is for reading only: a write through it would
        // show up wherever a hero is missing.
        return &System::Ent::ZERO();
    }
    return &_heroes[static_cast<size_t>(i)];
}

bool GameScene::isHero(uint32_t eid)
{
    return std::find(_heroEids.begin(), _heroEids.end(), eid) != _heroEids.end();
}

namespace {

// Takes out every occurrence and keeps the order of the rest: removing 4 from {4, 7, 4} leaves {7}
// and answers true. The result is worked out before erase, which invalidates the iterator.
bool removeAll(std::vector<uint32_t>& eids, uint32_t eid)
{
    const auto end = std::remove(eids.begin(), eids.end(), eid);
    const bool removed = end != eids.end();
    eids.erase(end, eids.end());
    return removed;
}

}  // namespace

bool GameScene::removeHero(uint32_t eid)
{
    if (!removeAll(_heroEids, eid)) {
        return false;
    }
    // Rebuilding from the ids keeps both lists in step. Later heroes move up, so after hero 0 is
    // removed the former hero 1 is the main one.
    _heroes.clear();
    for (uint32_t id : _heroEids) {
        _heroes.emplace_back(id);
    }
    return true;
}

void GameScene::refreshHeroes()
{
    // Rebuilt whether or not anything changed: a component attached where
    // the handle holds a blank counts as much as a deleted one, and a few
    // heroes cost a few lookups.
    for (System::Ent& hero : _heroes) {
        // Assigned in place, so pointers obtained from hero() stay valid and see the new handle.
        hero = System::Ent(hero.eid);
    }
}

void GameScene::addFreeEid(uint32_t eid)
{
    if (eid != 0) {
        // Duplicates are not checked for; removeFreeEid takes them all out at once.
        _freeEids.push_back(eid);
    }
}

bool GameScene::isFreeEid(uint32_t eid)
{
    return eid != 0 && std::find(_freeEids.begin(), _freeEids.end(), eid) != _freeEids.end();
}

bool GameScene::removeFreeEid(uint32_t eid)
{
    return removeAll(_freeEids, eid);
}

void GameScene::destroyAnyEid(uint32_t eid)
{
    // The id leaves its list before the entity is destroyed, so the list never names a dead
    // entity. A free entity is therefore no longer reported by isFreeEid while it still exists
    // until the update ends.
    if (removeHero(eid)) {
        System::Ent::destroyNow(eid);
    } else if (removeFreeEid(eid)) {
        // Free entities may be walked by the step that asked for this.
        Tick::scheduleAfterUpdate([eid] { System::Ent::destroyNow(eid); });
    } else {
        Area::area().deleteEntity(eid);
    }
}
