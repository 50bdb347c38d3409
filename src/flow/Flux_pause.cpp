// The pause menu over the frozen play scene, the plain quit, the save
// question, and the ways out of the play scene.
#include <cmath>

#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"
#include "components/DialogueComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "services/Steam.h"
#include "systems/GearSystem.h"
#include "systems/InputSystem.h"
#include "systems/MusicSystem.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

using namespace Flux;

namespace {

// The length of a phase that has nothing to show. The ticks compare fluxDuration with it to tell
// such a phase from one whose menu is open.
constexpr double kOneFrame = 1.0 / 60;
// Alpha starts at 0, so the fade in addDimLayer begins from a clear screen.
const gx::Color4B kDimColor(19, 15, 8, 0);
constexpr float kDimZ = 10001;


// A full-screen dim layer over the world, fading to opacity over 1 s.
gx::LayerColor* addDimLayer(uint8_t opacity, bool lastCamera)
{
    // Null without a main layer, so whoever keeps the result tests it before use.
    gx::Layer* layer = GameScene::getMainLayer();
    if (layer == nullptr) {
        return nullptr;
    }
    gx::LayerColor* dim = Kit::layerColor(layer, kDimColor, kDimZ);
    if (lastCamera) {
        dim->setCameraMask(GameScene::getLastCameraFlag(), true);
    }
    dim->setGlobalZOrder(kDimZ);
    dim->setScale(2);
    dim->runAction(gx::FadeTo::create(1, opacity));
    return dim;
}

// A plain node at the window's centre on the play scene's root, for a menu.
gx::Node* addMenuNode(const gx::Size& size)
{
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return nullptr;
    }
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    gx::Node* node = gx::Node::create();
    node->setPosition(gx::Vec2(win.width / 2, win.height / 2));
    node->setContentSize(size);
    scene->addChild(node, 10011);
    return node;
}

// The node removes itself through an action of its own, so the caller may drop its pointer at
// once. A null node is ignored.
void removeLater(gx::Node* node, float delay)
{
    if (node != nullptr) {
        node->runAction(gx::Sequence::create(gx::DelayTime::create(delay), gx::RemoveSelf::create(), nullptr));
    }
}

void pauseSceneNodes(bool paused)
{
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    Kit::forAllChildren(scene, true, [paused](gx::Node& node) {
        if (paused) {
            node.pause();
        } else {
            node.resume();
        }
    });
}

void clearInput(System::Ent& ent)
{
    if (ent.input->full()) {
        ent.input->clear();
    }
}

}  // namespace

// Silent when there is no "Common" profile.
void playCommonFluxSound(const char* key)
{
    if (Profile* common = Profile::get("Common")) {
        (void)common->playSound(key, false, 0, false);
    }
}

// One shared object, made at the first call and handed out by reference. Its hooks may be unset,
// so each is tested before it is called.
MenuFrontEnd& menuFrontEnd()
{
    static MenuFrontEnd frontEnd;
    return frontEnd;
}

// Only entry 2 leaves the game, and the screen decides where to: 2 on kPause goes to the title, 2
// on kExitConfirm exits. Everything else resumes, such as 1 on kPause, or kNone with -1 when the
// hooks are unset.
PauseResult pauseResultFor(FluxMenu screen, int selection)
{
    if (screen == FluxMenu::kPause && selection == 2) {
        return PauseResult::kSaveAndTitle;
    }
    if (screen == FluxMenu::kExitConfirm && selection == 2) {
        return PauseResult::kSaveAndExit;
    }
    return PauseResult::kResume;
}

void returnToMenu()
{
    Kit::stopLevelAnalytics();
    GameScene::clearScene();
    // The scene is cleared now, but the title waits until the running update is over. The hook is
    // tested inside the callback, so what counts is whether it is set by then.
    Tick::scheduleAfterUpdate([] {
        if (menuFrontEnd().showTitle) {
            menuFrontEnd().showTitle();
        }
    });
}

void returnToIntro()
{
    GameScene::clearScene();
    Tick::scheduleAfterUpdate([] {
        if (menuFrontEnd().showIntro) {
            menuFrontEnd().showIntro();
        }
    });
}

// ---- pause --------------------------------------------------------------------------

void PhasePause::begin(System::Ent& ent)
{
    // The phase object outlives each pause, so what the last one left must go first. The early
    // return below relies on this too, as end tests these pointers for null.
    menuNode = nullptr;
    dimLayer = nullptr;
    timeLabel = nullptr;
    result = PauseResult::kResume;
    // 999 means no fixed end: tick writes it again while the menu is open and sets 0 to finish.
    fluxDuration = fluxTimer = 999;
    if (ent.position->full()) {
        // Old and new place are the same, so the pause takes the hero nowhere.
        oldHeroPos[ent.eid] = ent.position->pos;
        newHeroPos[ent.eid] = ent.position->pos;
    }
    // This runs before the dim layer, the menu node and the time label are made, so the walk does
    // not pause them and their fades can run. It also runs ahead of the early return, and end
    // resumes the nodes on every path.
    pauseSceneNodes(true);

    MenuFrontEnd& frontEnd = menuFrontEnd();
    if (!ent.input->full() || InputSystem::getPlaybackMode() == kPlaybackPlay || !frontEnd.show) {
        // Nothing to ask: the phase ends after one frame (and a playback
        // ends with it).
        fluxDuration = fluxTimer = kOneFrame;
        return;
    }
    Kit::log("[%d] Pause: the menu opens", Tick::getTick());
    MusicSystem::pause(true);
    GameScene::showHud(false);
    GameScene::pauseLoops();
    Profile::pauseAllLoops({});
    playCommonFluxSound("dialogueOpen");
    DialogueComponent::showAll(false);
    fluxItem = 0;
    GearSystem::animateStore(0);

    dimLayer = addDimLayer(100, true);
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    // The height follows the window's width, not its height: a window 1260 wide gives a node of
    // 1008 by 576.
    menuNode = addMenuNode(gx::Size(win.width * 0.8f, win.width / 420 * 192));
    frontEnd.show(FluxMenu::kPause, menuNode);

    // The play time counts up from zero, stays, and fades, whether or not
    // the menu is still open.
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    const double playTime = std::floor(Game::getPlayTime());
    const auto px = static_cast<float>(Kit::pixel());
    // Anchored at its top right corner, 4 game pixels in from the window's, so a longer time grows
    // to the left.
    timeLabel = Kit::label(scene, kFontAlien, Kit::formatTime(playTime), gx::Vec2(win.width - 4 * px, win.height - 4 * px),
                           gx::Vec2(1, 1), 1);
    timeLabel->setCameraMask(1);
    timeLabel->setColor(*kInventoryLabelColor);
    timeLabel->setOpacity(0);
    timeLabel->runAction(gx::FadeIn::create(1));
    Anims::decodeAlienFont(*timeLabel, 1.618f, 0.6f);
    // playTime is captured by value because the tally runs on after begin has returned. With 90
    // seconds played, t = 0.5 shows the time for 45.
    auto* tally = Tally::create(0.618f, [playTime](float t) { return std::string(Kit::formatTime(std::floor(t * playTime))); });
    // About 4.65 s in all (0.618 + 3.618 + 0.418). The label is then only transparent; end removes
    // it.
    timeLabel->runAction(gx::Sequence::create(gx::EaseSineIn::create(tally), gx::DelayTime::create(3.618f),
                                              gx::FadeTo::create(0.418f, 0), nullptr));
}

void PhasePause::tick(double step)
{
    // A restart closes the phase as a resume, so end neither saves nor leaves the scene by itself.
    if (Kit::getRestartGameFlag()) {
        result = PauseResult::kResume;
        fluxDuration = fluxTimer = 0;
        return;
    }
    // The one-frame phase opened no menu: going on would stretch it to 999 and read a selection
    // nobody made. The 1e-9 allows for rounding.
    if (fluxDuration <= kOneFrame + 1e-9) {
        return;
    }
    fluxDuration = fluxTimer = 999;
    GameScene::setTickLabel(Kit::format("v%s\nr%s\n%s\n%d.%d.%d", Kit::getProductVersion(), Kit::getProductRevision(),
                                        World::getSeed(SeedType::saved).c_str(), newAreaPos.x, newAreaPos.y, newAreaPos.z),
                            128);
    MenuFrontEnd& frontEnd = menuFrontEnd();
    // True means the menu is still open. Without a tick hook it counts as closed at once.
    if (frontEnd.tick && frontEnd.tick(step)) {
        return;
    }
    const FluxMenu screen = frontEnd.screen ? frontEnd.screen() : FluxMenu::kNone;
    const int selection = frontEnd.selection ? frontEnd.selection() : -1;
    result = pauseResultFor(screen, selection);
    Kit::log("[%d] Pause: the menu closed with %d", Tick::getTick(), static_cast<int>(result));
    fluxDuration = fluxTimer = 0;
    playCommonFluxSound("dialogueClose");
    // Only a resume brings the sound back; on the other ways out the scene is about to be cleared.
    if (result == PauseResult::kResume) {
        MusicSystem::pause(false);
        Profile::resumeAllLoops({});
        Profile::fadeAllLoops(kFadeIn, 0.618);
        GameScene::resumeLoops();
    }
}

bool PhasePause::cleanupForMenu()
{
    return false;
}

void PhasePause::end(System::Ent& ent)
{
    DialogueComponent::showAll(true);
    pauseSceneNodes(false);
    clearInput(ent);
    if (menuFrontEnd().clear) {
        menuFrontEnd().clear(0);
    }
    GameScene::setTickLabel("", 255);
    const bool leaving = result != PauseResult::kResume;
    for (gx::Node* node : {static_cast<gx::Node*>(timeLabel), static_cast<gx::Node*>(dimLayer)}) {
        if (node == nullptr) {
            continue;
        }
        // The label may still be counting and the dim layer still darkening; those actions would
        // work against the fade-out.
        node->stopAllActions();
        // On the way to the title the nodes go at once, as returnToMenu clears the scene in this
        // same call.
        if (result == PauseResult::kSaveAndTitle) {
            node->removeFromParent();
        } else {
            node->runAction(gx::Sequence::create(gx::FadeOut::create(0.2f), gx::RemoveSelf::create(), nullptr));
        }
    }
    if (menuNode != nullptr) {
        if (leaving) {
            menuNode->removeFromParent();
        } else {
            removeLater(menuNode, 0.618f);
        }
    }
    // The scene owns the nodes and their actions finish without the phase, so only the pointers
    // are dropped.
    menuNode = nullptr;
    dimLayer = nullptr;
    timeLabel = nullptr;

    const PlaybackType mode = InputSystem::getPlaybackMode();
    // This must come before the test of leaving: a playback ends with kResume from begin and would
    // otherwise just play on.
    if (mode == kPlaybackPlay) {
        // A recording played on the title: it leaves for the intro, and
        // nothing of it is saved.
        InputSystem::setPlaybackMode(kPlaybackNone);
        V3i start;
        InputSystem::setPlaybackData("", start);
        Game::setSaveGameIndex(0);
        returnToIntro();
        return;
    }
    // Done before the save below, so a resumed game and a saved one both start from the restored
    // items.
    if (mode == kPlaybackRecord) {
        // A recording goes on from what the slot holds: the consumables
        // used up before the pause come back (never fewer than are held).
        restoreItems();
    }
    if (!leaving) {
        return;
    }
    // The save comes first, since both ways out clear the scene.
    Game::saveGame();
    if (result == PauseResult::kSaveAndTitle) {
        returnToMenu();
    } else {
        GameScene::clearScene();
        Kit::exit(true);
    }
}

// ---- quit ---------------------------------------------------------------------------

void PhaseQuit::begin(System::Ent&)
{
    fluxDuration = fluxTimer = kOneFrame;
}

void PhaseQuit::end(System::Ent&)
{
    // Goes to the title without saving, unlike the pause menu's way there.
    returnToMenu();
}

// ---- the save question --------------------------------------------------------------

void PhaseSavePrompt::begin(System::Ent&)
{
    // -1 stands for no answer. Only 0 makes end save.
    result = -1;
    fluxDuration = fluxTimer = 999;
    menuNode = addMenuNode(gx::Director::getInstance()->getWinSize());
    dimLayer = addDimLayer(128, false);
    if (menuFrontEnd().show) {
        menuFrontEnd().show(FluxMenu::kSavePrompt, menuNode);
    } else {
        // No question can be asked: nothing is saved.
        fluxDuration = fluxTimer = kOneFrame;
    }
}

void PhaseSavePrompt::tick(double step)
{
    if (fluxDuration <= kOneFrame + 1e-9) {
        return;
    }
    fluxDuration = fluxTimer = 999;
    MenuFrontEnd& frontEnd = menuFrontEnd();
    if (frontEnd.tick && frontEnd.tick(step)) {
        return;
    }
    // The selection counts only while the front end is still on the save question; from another
    // screen, or with a hook unset, the answer is -1 and nothing is saved.
    result = frontEnd.screen && frontEnd.screen() == FluxMenu::kSavePrompt && frontEnd.selection ? frontEnd.selection()
                                                                                                : -1;
    playCommonFluxSound("dialogueClose");
    fluxDuration = fluxTimer = 0;
    // The fade takes a second and outlasts the phase. Clearing the pointer keeps end from removing
    // the layer in the middle of it.
    if (dimLayer != nullptr) {
        dimLayer->stopAllActions();
        dimLayer->runAction(gx::Sequence::create(gx::FadeTo::create(1, 0), gx::RemoveSelf::create(), nullptr));
        dimLayer = nullptr;
    }
}

void PhaseSavePrompt::end(System::Ent& ent)
{
    clearInput(ent);
    if (menuFrontEnd().clear) {
        menuFrontEnd().clear(0);
    }
    removeLater(menuNode, 0.618f);
    menuNode = nullptr;
    // Still set only when tick never got as far as the fade, as in the one-frame case.
    if (dimLayer != nullptr) {
        dimLayer->removeFromParent();
        dimLayer = nullptr;
    }
    // Saves with the hero's place in the world and its hit points, or -1 when the entity has no
    // health component.
    if (result == 0) {
        Game::saveGame(World::getPos(), ent.health->full() ? ent.health->hp : -1);
    }
}
