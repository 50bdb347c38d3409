// The hero's death with its menu, and the companion's death.
#include <algorithm>
#include <cmath>
#include <string>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_platform.h"
#include "base/Kit_random.h"
#include "components/AIComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "systems/GearSystem.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

using namespace Flux;

namespace {

// The companion's remains, the item shown after its death.
constexpr ItemType kItemVozRemains = 85;

// Takes a node off the scene; null is accepted, since begin() leaves a pointer null when its
// scene, layer or sprite is absent. Actions are stopped first because the delayed sequences built
// in begin() hold raw pointers to these nodes, and their callbacks must not run once the node is
// gone. The caller still has to null its own pointer, as end() does.
void removeNow(gx::Node* node)
{
    if (node != nullptr) {
        node->stopAllActions();
        node->removeFromParent();
    }
}

}  // namespace

// ---- the hero's death ---------------------------------------------------------------

void PhaseDeath::begin(System::Ent& ent)
{
    // Seconds before the scene turns from the fallen body to the death screen. The sprite swap,
    // the dark layer, the icon, the menu and the fear music are all timed from this value, so
    // changing it moves them together.
    delay = 1.6f;
    choice = 0;
    fearMusicStarted = false;
    // The phase has no length of its own: 999 holds it open, tick() renews it while waiting, and
    // setting fluxTimer to 0 lets it finish.
    fluxDuration = fluxTimer = 999;
    // Read once here, so the icon, the early save and the erasing in end() all follow the same
    // answer.
    permadeath = Game::isPermadeath();
    startTime = Kit::time();
    // Cleared before anything is built, since a guard below may skip any of these nodes and end()
    // hands all four to removeNow().
    menuNode = nullptr;
    darkLayer = nullptr;
    deathSprite = nullptr;
    fearIcon = nullptr;
    Kit::log("[%d] Death%s", Tick::getTick(), permadeath ? " (permadeath)" : "");

    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const gx::Vec2 centre(win.width / 2, win.height / 2);
    const auto px = static_cast<float>(Kit::pixel());
    const uint16_t mask = GameScene::getLastCameraFlag();

    Lens::enableOutsideAdditive(false);
    Lens::clearTemporaryEffects();
    GameScene::showHud(false);
    MusicSystem::fade(delay);
    // Loops fade over 3.8 seconds (1.6 + 2.2), outlasting the music, which is faded within the
    // delay alone.
    Profile::fadeAllLoops(kFadeOut, delay + 2.2);

    // Needs at least two heroes: with one, back() would be the sole hero, and the new animation
    // would replace the pose from which the death frame is chosen below.
    if (GameScene::_heroes.size() >= 2) {
        GameScene::_heroes.back().render->setAnimation("talk", 12, "idle", -1);
    }

    gx::Layer* scene = GameScene::getMainScene();
    gx::Layer* layer = GameScene::getMainLayer();
    if (ent.render->full() && ent.render->sprite != nullptr && scene != nullptr) {
        ent.render->flags |= RenderComponent::kNoFlipX;
        Sprite* body = ent.render->sprite;
        // The body as its pose ends, in the hero's own skin: the last frame
        // of what it plays, or of its "release" unless it is releasing.
        gx::SpriteFrame* frame = body->getSpriteFrame();
        const Profile* profile = ent.profile->full() ? ent.profile->profile : nullptr;
        const std::string& pose = ent.render->animName;
        const std::string& skin = ent.render->skin;
        if (profile != nullptr && !pose.empty()) {
            if (gx::SpriteFrame* last = profile->getSpriteFrame(pose, skin, -1)) {
                frame = last;
            }
        }
        if (profile != nullptr && pose.find("release") == std::string::npos && profile->hasAnimation("release", skin)) {
            if (gx::SpriteFrame* released = profile->getSpriteFrame("release", skin, -1)) {
                frame = released;
            }
        }
        // The flip is read from the live body, as the new sprite has to match it and the landing
        // spot depends on it.
        const bool mirrored = body->isFlippedX();
        // Anchored at the bottom middle, so the doubling in size below grows the figure upwards
        // from its feet. Its z order of 10010 puts it above the icon at 10001 and below the menu
        // node at 10011, all three being children of the scene.
        deathSprite = Kit::sprite(frame, "", true, body->getPosition(), gx::Vec2(0.5f, 0), scene, 10010,
                                  gx::Color3B::WHITE);
        if (deathSprite != nullptr) {
            deathSprite->setCameraMask(mask);
            // Stays hidden until the delay has passed; the callback then shows it and hides the
            // real body in one go, so the two are not seen together.
            deathSprite->setVisible(false);
            deathSprite->setFlippedX(mirrored);
            // Ends 50 units below the centre, shifted 12 right when mirrored and 18 left
            // otherwise.
            const gx::Vec2 target(centre.x + (mirrored ? 12.0f : -18.0f), centre.y - 50);
            // A local copy for the callback, which then depends on this very sprite and not on the
            // member, which end() resets to null. The body pointer is raw too, so the body has to
            // stay alive until the callback has run at 1.6 seconds.
            Sprite* shown = deathSprite;
            deathSprite->runAction(gx::Sequence::create(
                gx::DelayTime::create(delay), gx::CallFunc::create([shown, body] {
                    shown->setVisible(true);
                    body->setVisible(false);
                }),
                gx::Spawn::create(gx::MoveTo::create(0.618f, target), gx::ScaleTo::create(0.618f, 2), nullptr),
                nullptr));
        }
    }
    if (layer != nullptr) {
        // Twice the window each way and moved back by half a window, so it covers a margin on
        // every side: a window 800 wide is covered from -400 to 1200. It starts at opacity 1 and
        // is fully opaque 0.55 seconds after the delay.
        darkLayer = Kit::layerColor(layer, gx::Color4B(25, 15, 8, 1), win.width * 2, win.height * 2,
                                    gx::Vec2(-0.5f * win.width, -0.5f * win.height), 10001);
        darkLayer->setCameraMask(mask, true);
        darkLayer->setGlobalZOrder(10001);
        darkLayer->runAction(
            gx::Sequence::create(gx::DelayTime::create(delay), gx::FadeTo::create(0.55f, 255), nullptr));
    }
    if (scene != nullptr) {
        // A permadeath run gets its own icon. It starts at opacity 1 and fades in from 1.6 to
        // about 2.96 seconds.
        fearIcon = Kit::sprite(nullptr, permadeath ? "HudFear2.png" : "HudFear.png", true, centre,
                               gx::Vec2::ANCHOR_MIDDLE, scene, 10001, gx::Color3B::WHITE);
        if (fearIcon != nullptr) {
            fearIcon->setCameraMask(mask);
            fearIcon->setScale(2 * px);
            fearIcon->setOpacity(1);
            fearIcon->runAction(
                gx::Sequence::create(gx::DelayTime::create(delay), gx::FadeIn::create(1.3596f), nullptr));
        }
    }
    Profile::pauseAllLoops({});

    if (scene != nullptr) {
        menuNode = gx::Node::create();
        menuNode->setPosition(centre);
        menuNode->setContentSize(win);
        scene->addChild(menuNode, 10011);
        gx::Node* node = menuNode;
        // The menu is asked for 2.26 seconds in (1.6 + 0.66), just after the sprite has finished
        // moving at 2.218. The front end's show is tested when the callback runs, as it may not be
        // set; tick() has its own way out for that case.
        menuNode->runAction(gx::Sequence::create(gx::DelayTime::create(delay + 0.66f), gx::CallFunc::create([node] {
                                                     if (menuFrontEnd().show) {
                                                         menuFrontEnd().show(FluxMenu::kDeath, node);
                                                     }
                                                 }),
                                                 gx::FadeIn::create(1.3596f), nullptr));
    }
    // The play time is written to the slot at once, before any choice is made, and the save
    // animation appears only if the flush succeeded. The slot itself is erased later, in end().
    if (permadeath) {
        Game::setSaveGameKeyVal("time", Kit::format("%f", Game::getPlayTime()));
        if (Game::flushSaveGame()) {
            Anims::save(Game::parent());
        }
    }
}

// Runs the wait, the fear music and the menu. Time is measured with Kit::time() from startTime,
// not by adding up steps; step is only passed on to the menu. The phase ends when a branch sets
// fluxTimer to 0.
void PhaseDeath::tick(double step)
{
    // Tested before the delays, so a restart request works even while the menu is not up yet. It
    // counts as choosing the title.
    if (Kit::getRestartGameFlag()) {
        choice = 1;
        playCommonFluxSound("dialogueClose");
        fluxDuration = fluxTimer = 0;
        return;
    }
    fluxDuration = fluxTimer = 999;
    const double elapsed = Kit::time() - startTime;
    // The flag makes this happen once; without it the music would be started again on every tick
    // after the delay.
    if (elapsed > delay && !fearMusicStarted) {
        fearMusicStarted = true;
        MusicSystem::setSilenceTimer(0);
        MusicSystem::setMusicFile("event:/Fear");
        MusicSystem::play();
    }
    // The menu is not polled before this time, so nothing pressed earlier reaches it through this
    // phase.
    if (elapsed < inputDelay()) {
        return;
    }
    MenuFrontEnd& frontEnd = menuFrontEnd();
    if (!frontEnd.show || !frontEnd.tick || !frontEnd.screen) {
        // Nothing can be asked: the run goes on (a permadeath run still
        // ends at the title).
        choice = 0;
        fluxTimer = 0;
        return;
    }
    // Waits while another screen is up in front of the death menu, and while the menu's own tick
    // returns true. Only a false from tick, with the death screen showing, means that a choice was
    // made.
    if (frontEnd.screen() != FluxMenu::kDeath || frontEnd.tick(step)) {
        return;
    }
    // 0 means going on from the last save, anything else the title. A missing selection callback
    // or a negative selection counts as 0.
    choice = frontEnd.selection ? std::max(0, frontEnd.selection()) : 0;
    playCommonFluxSound("dialogueClose");
    fluxTimer = 0;
}

// Fades the area's ambience by the clock, ignoring the alpha it is given, since a phase held open
// at 999 has no useful progress. The volume is 1 minus the elapsed seconds: 0.6 after 0.4 seconds,
// and 0 from one second on, before the death screen begins at 1.6. An id of -1 means there is no
// ambience to fade.
void PhaseDeath::animate(double)
{
    const int ambience = Area::area(newAreaPos).ambienceId;
    if (ambience != -1) {
        const double elapsed = Kit::time() - startTime;
        Kit::setVolume(ambience, static_cast<float>(std::clamp(1 - elapsed, 0.0, 1.0)));
    }
}

// Leaving through the menu is treated as choosing the title, and the zero timer lets the phase
// finish.
bool PhaseDeath::cleanupForMenu()
{
    choice = 1;
    fluxTimer = 0;
    return true;
}

// Takes the death screen down, settles the save slot, clears the scene and leaves the next step to
// a callback after the update. The order matters: the slot is written or erased while the game
// still exists, and the theme index is read before the scene goes.
void PhaseDeath::end(System::Ent&)
{
    // The front end lets go of the menu before menuNode, the node it was shown in, is removed.
    if (menuFrontEnd().clear) {
        menuFrontEnd().clear(0);
    }
    removeNow(menuNode);
    removeNow(deathSprite);
    removeNow(fearIcon);
    removeNow(darkLayer);
    menuNode = nullptr;
    deathSprite = nullptr;
    fearIcon = nullptr;
    darkLayer = nullptr;
    Lens::enableOutsideAdditive(true);

    if (permadeath) {
        // The slot that held this run is the current one: it goes, whatever
        // was chosen.
        Game::eraseSaveGame();
        (void)Game::flushSaveGame();
        // Forces the title whatever was picked, so the callback below does not try to build a
        // scene from the erased slot.
        choice = 1;
    } else {
        // Going on from the last save: what was used up since comes back
        // (never less than is held), and the slot is written either way.
        if (choice == 0) {
            // Has to come before saveGame(), or the slot would be written without the restored
            // items.
            restoreItems();
        }
        Game::saveGame();
    }
    Kit::log("[%d] Death: %s", Tick::getTick(), choice == 0 ? "continue" : "to the title");
    // One step back, but not below 0: 3 becomes 2, and 0 stays 0. It is kept in a local and set
    // again only after the new scene has been created.
    const int theme = std::max(0, World::getValue("overworldThemeIndex") - 1);
    GameScene::clearScene();
    // The callback takes plain copies and not this, so it does not depend on the phase object
    // still being there when it runs.
    const int chosen = choice;
    Tick::scheduleAfterUpdate([chosen, theme] {
        // A failed createScene() falls through to the title, so the player is not left without any
        // scene.
        if (chosen == 0 && GameScene::createScene(kFluxOpen)) {
            World::setValue("overworldThemeIndex", theme);
            return;
        }
        if (chosen == 0) {
            Kit::log("Death: the world could not be made again");
        }
        if (menuFrontEnd().showTitle) {
            menuFrontEnd().showTitle();
        }
    });
}

// ---- the companion's death ----------------------------------------------------------

void PhaseVozDeath::begin(System::Ent& ent)
{
    // Emptied first, because animate() takes an empty path as the sign that there is nothing to
    // move; a path left from an earlier run would otherwise be played again.
    path.clear();
    if (GameScene::_heroes.size() < 2) {
        fluxDuration = 0;
        return;
    }
    System::Ent& voz = GameScene::_heroes[1];
    const V3f start = voz.position->pos;
    V3f target = ent.position->pos;
    // The companion's goal is one block's height below the hero in y, not the hero's own spot.
    target.y -= Area::blockSize.y;

    if (ent.render->sprite != nullptr) {
        Kit::setShader(ent.render->sprite, "Blend");
    }
    ent.health->invincibleTimer = 0;
    ent.move->lastDir = kCompassS;
    // Compares the x positions: a hero at 100 with the companion at 60 is flipped, one at 40 is
    // not.
    ent.render->setFlipX(ent.position->pos.x > start.x);
    // The idle pose is set only when sheathSword() reports false; otherwise the hero keeps
    // whatever that call left.
    if (!GearSystem::sheathSword()) {
        ent.render->setAnimation("idle", -1);
    }
    GameScene::showHud(false);
    Anims::destroyTophat(0);

    path.push_back(start);
    std::vector<double> durations;
    // Cuts the way into twelfths and adds the 11 points between start and goal. With the start and
    // the goal twice, path has 14 points and durations 13 entries, one for each leg between
    // neighbours. A point added without its duration would put the two out of step.
    constexpr int kSteps = 12;
    for (int n = 1; n < kSteps; ++n) {
        const double f = static_cast<double>(n) / kSteps;
        // Each leg takes longer than the one before, from about 0.117 seconds at n = 1 to 0.283 at
        // n = 11, so the companion slows down.
        durations.push_back(0.2 * f + 0.1);
        // A random angle moves the point onto an ellipse of 15 by 10.605 around the straight line,
        // which makes the walk stagger. The goal itself is added without it.
        const double a = 2 * M_PI * drandf01();
        V3f point = start * static_cast<float>(1 - f) + target * static_cast<float>(f);
        point.x += static_cast<float>(15 * std::cos(a));
        point.y += static_cast<float>(10.605 * std::sin(a));
        path.push_back(point);
    }
    // The last stretch to the goal takes 2 seconds. The goal is then repeated for a leg of 0.2
    // seconds on which the companion stays put. All the legs add up to 4.4 seconds.
    durations.push_back(2.0);
    path.push_back(target);
    durations.push_back(0.2);
    path.push_back(target);
    fluxDuration = setAlphas(durations);

    voz.ai->setMood(0);
    voz.render->setAnimation("dying", -1);
    voz.render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
    voz.ai->flags |= AIComponent::kRunWhilePaused;
}

void PhaseVozDeath::animate(double alpha)
{
    if (GameScene::_heroes.size() < 2 || path.empty()) {
        return;
    }
    System::Ent& voz = GameScene::_heroes[1];
    double local = 0;
    int segment = 0;
    const bool entered = splitAlpha(alpha, local, segment);
    const int n = static_cast<int>(path.size());
    // True only on the frame a new segment is entered, so each sound plays once per segment and
    // not on every frame.
    if (entered) {
        const Profile* profile = voz.profile->full() ? voz.profile->profile : nullptr;
        // Segments are counted back from the end of the path, so the cues keep their place if the
        // number of steps changes. With 14 points, "dying" sounds on each segment before 11,
        // "dying2" on 11 and "die" on 12.
        if (segment < n - 3) {
            if (profile != nullptr) {
                (void)profile->playSound("dying", voz.position->pos.xy());
            }
        } else if (segment == n - 3) {
            if (profile != nullptr) {
                (void)profile->playSound("dying2", voz.position->pos.xy());
            }
        } else if (segment == n - 2) {
            if (profile != nullptr) {
                (void)profile->playSound("die", voz.position->pos.xy());
            }
        } else if (segment == n - 1) {
            voz.render->setAnimation("die", 0);
            voz.render->flags |= RenderComponent::kNoFlipX;
            voz.render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
        }
    }
    manualMoveHero(voz, path, segment, local);
}

// Holds the game while the story actions around the death run. Without a second hero the duration
// is 0, which tick() takes as a sign to leave everything alone.
void PhaseVozDeath2::begin(System::Ent&)
{
    if (GameScene::_heroes.size() < 2) {
        fluxDuration = 0;
        return;
    }
    fluxDuration = 999;
    System::Ent& voz = GameScene::_heroes[1];
    voz.position->lastPos = voz.position->pos;
    newHeroPos[voz.eid] = V3f();
    oldHeroPos[voz.eid] = V3f();
    MusicSystem::fade();
    GameScene::stopLoops(4.0f);
    StorySystem::cancelAllDialogue();
    StorySystem::cancelAllActions();
    StorySystem::clearDialogue();
    // Set after the cancelling above, so that nothing begun in answer to this status is cancelled
    // along with the old actions.
    StorySystem::setStatus("vozDeath", true);
}

// The phase lasts as long as story actions are running: 999 is renewed while they do, and both
// values drop to 0 on the first tick that finds none.
void PhaseVozDeath2::tick(double)
{
    if (fluxDuration == 0) {
        return;
    }
    if (StorySystem::isRunningActions()) {
        fluxDuration = fluxTimer = 999;
    } else {
        fluxDuration = fluxTimer = 0;
    }
}

void PhaseVozDeath2::end(System::Ent& ent)
{
    if (GameScene::_heroes.size() < 2) {
        return;
    }
    // The hero is changed before createHeroes(), which therefore runs with the new item counts,
    // and ent is not touched after that call.
    ent.input->flags |= InputComponent::kOnKnees;
    ent.gear->counts[kItemVoz] = 0;
    ent.gear->counts[kItemVozRemains] = 2;
    Area::createHeroes(0, 0);
    // Passes the item on through the shared flux state, for whatever shows it next.
    fluxItem = kItemVozRemains;
}
