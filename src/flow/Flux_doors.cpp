// The door phases: the run opens behind two black panels that part, and a
// transition that needs the screen covered closes them.
#include <algorithm>
#include <memory>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "components/CollisionComponent.h"
#include "components/InputComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "services/Kit_sound.h"
#include "services/Steam.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

using namespace Flux;

// Where the first companion stands, relative to the player, when a run opens. Further ones get the
// opposite offset, (30, 5, 0).
const V3f kVozOpenOffset(-30, -5, 0);

namespace {

// The length of both the opening and the closing; closing also fades the music over this time.
constexpr double kDoorSeconds = 1.618;
// Higher than the z orders the death phase uses on the same scene, which go up to 10011.
constexpr float kDoorZ = 19999;
// The community stat that carries the world's seed text.
constexpr StatType kStatWorldSeed = 11;
constexpr FluxType kFluxTeleport = 4;
constexpr FluxType kFluxLiftSword2 = 7;

float windowWidth()
{
    return gx::Director::getInstance()->getWinSize().width;
}

// Takes the pointer by reference so that it can null it, which makes a second call harmless.
// release() balances the retain() in DoorPanels::create(); dropping either one would leak the
// panel or free it too early.
void dropPanel(gx::LayerColor*& panel)
{
    if (panel == nullptr) {
        return;
    }
    panel->removeFromParentAndCleanup(true);
    panel->release();
    panel = nullptr;
}

void showHeroes(bool visible)
{
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.render->full() && hero.render->sprite != nullptr) {
            hero.render->sprite->setVisible(visible);
        }
    }
}

// The entity stands facing north, idle for ever.
void standFacingNorth(System::Ent& ent, bool animate)
{
    if (animate && ent.render->full()) {
        ent.render->setAnimation("idleN", -1);
    }
    if (ent.move->full()) {
        ent.move->lastDir = kCompassN;
    }
}

}  // namespace

// ---- the panels ---------------------------------------------------------------------

DoorPanels::~DoorPanels()
{
    // Gives back the retained panels when the owner goes away without having called remove().
    remove();
}

// Makes two black panels, each half the window wide, that together cover the screen. Old panels
// are removed first, since overwriting the pointers would lose their retained references.
void DoorPanels::create(uint16_t cameraMask, bool visible)
{
    remove();
    gx::Node* scene = GameScene::getMainScene();
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const float half = window.width * 0.5f;
    leftDoor = Kit::layerColor(scene, gx::Color4B::BLACK, half, window.height, gx::Vec2(0, 0), kDoorZ);
    // An own reference keeps the pointer valid even if the scene drops its children before
    // remove() is called.
    leftDoor->retain();
    rightDoor = Kit::layerColor(scene, gx::Color4B::BLACK, half, window.height, gx::Vec2(half, 0), kDoorZ);
    rightDoor->retain();
    for (gx::LayerColor* door : {leftDoor, rightDoor}) {
        door->setCameraMask(cameraMask, true);
        door->setVisible(visible);
    }
}

// Sets how far the doors stand open, from 0 (shut) to 1 (just outside the window). In a window
// 1000 wide, 0.5 puts the left panel at -250 and the right one at 750, and 1 puts them at -500 and
// 1000. It also makes the panels visible, so doors created hidden appear with the first call.
// Without panels it does nothing.
void DoorPanels::place(double open)
{
    if (leftDoor == nullptr || rightDoor == nullptr) {
        return;
    }
    const double half = 0.5 * windowWidth();
    leftDoor->setPosition(static_cast<float>(-half * open), 0);
    rightDoor->setPosition(static_cast<float>(half * (1 + open)), 0);
    leftDoor->setVisible(true);
    rightDoor->setVisible(true);
}

void DoorPanels::remove()
{
    dropPanel(leftDoor);
    dropPanel(rightDoor);
}

// ---- opening ------------------------------------------------------------------------

void PhaseOpen::begin(System::Ent& ent)
{
    Kit::log("[%d] PhaseOpen::begin", Tick::getTick());
    openSoundPlayed = false;
    fluxDuration = kDoorSeconds;

    Input::setActionSet("InGameControls");
    Kit::communitySetStat(kStatWorldSeed, World::getSeed(SeedType::saved));
    // The black fade layer is hidden in the same call that puts up the shut doors, so the cover
    // passes from one to the other without a gap.
    if (fadeLayer != nullptr) {
        fadeLayer->setOpacity(0);
        fadeLayer->setVisible(false);
    }
    doors.create(1, true);
    doors.place(0);

    standFacingNorth(ent, true);
    // Hidden for now, as their places are settled in afterUpdate(); animate() shows them again.
    showHeroes(false);

    World::setPos(newAreaPos);
    GameScene::setHeroStates();
    RenderSystem::setAttributes(newAreaPos);
    MusicSystem::setSilenceTimer(0);
    MusicSystem::setAttributes(newAreaPos.z);
    World::checkDungeonCompletion(newAreaPos.z);
    prepSwordless();

    // Building the area and placing the heroes wait until the current update is over. The callback
    // holds this, so the phase has to outlive that update.
    Tick::scheduleAfterUpdate([this] { afterUpdate(); });
}

void PhaseOpen::afterUpdate()
{
    Kit::log("[%d] PhaseOpen::begin, after update", Tick::getTick());
    World::restoreAdjacentTiles(V3i::INVALID);
    World::createArea();
    Lens::addForeverEffects();

    Area& area = Area::area();
    MusicSystem::setParameter("Muffle", area.getMuffle());
    if (area.pattern == kPatternHome) {
        MusicSystem::play();
    }

    System::Ent player(Game::getMyPlayerEid(0));
    World::setValidPlayerPosition(player);
    // Old and new position are the same, so the player stands still while the doors open.
    oldHeroPos[fluxEid] = player.position->pos;
    newHeroPos[fluxEid] = player.position->pos;
    // Where the run starts and the ways out, for finding one's bearings.
    if (player.position->full()) {
        logWaysOut("PhaseOpen", player.position->pos);
    }

    int j = 0;
    for (System::Ent& hero : GameScene::_heroes) {
        if (hero.eid == player.eid) {
            continue;
        }
        const V3f offset = j == 0 ? kVozOpenOffset : V3f(0, 0, 0) - kVozOpenOffset;
        // Counted before the test for an empty eid, so an empty entry still uses up its side and
        // the next companion does not move into it.
        ++j;
        if (hero.eid == 0) {
            continue;
        }
        oldHeroPos[hero.eid] = oldHeroPos[fluxEid] + offset;
        newHeroPos[hero.eid] = newHeroPos[fluxEid] + offset;
        // The offset spot may be blocked, so the nearest thing the search returns is used, and its
        // height is then taken from the tile found there. Both position maps and the component get
        // the same point, so there is no movement left to play out.
        V3f at = MoveSystem::getAnyValidPosition(hero.eid, oldHeroPos[hero.eid], hero.collision->size,
                                                 hero.move->mask, true);
        at.z = static_cast<float>(area.getTileMaxZClamped(at));
        oldHeroPos[hero.eid] = at;
        newHeroPos[hero.eid] = at;
        if (hero.position->full()) {
            hero.position->pos = at;
            hero.position->lastPos = at;
        }
        // The idle pose replaces only an animation that may be overridden; the facing is set
        // either way.
        standFacingNorth(hero, (hero.render->flags & RenderComponent::kAnimOverridable) != 0);
    }
}

void PhaseOpen::animate(double alpha)
{
    // Sounds once, a quarter of the way in (about 0.4 seconds), when the doors have already begun
    // to part.
    if (!openSoundPlayed && alpha > 0.25) {
        Profile::get(kCommon)->playSound("open", false, 0, false);
        openSoundPlayed = true;
    }
    // The doors stay shut for the first tenth and are fully open at alpha 1: 0.1 gives 0, 0.55
    // gives 0.5, and 1 gives 0.9 / 0.9 = 1.
    doors.place(clampd(alpha - 0.1, 0, 0.9) / 0.9);
    showHeroes(true);

    const Area& area = Area::area();
    // The same alpha brings in the rendering, the ambience index and the music intensity, so all
    // of them reach their full value as the doors finish.
    RenderSystem::setFluxAlpha(static_cast<float>(alpha));
    area.setMusicIndexParam(static_cast<float>(area.ambienceIndex * alpha));
    MusicSystem::setParameter("Intensity", static_cast<float>(area.getIntensity() * alpha));
}

void PhaseOpen::end(System::Ent& ent)
{
    doors.remove();
    disableRefill();
    Area& area = Area::area();
    CollisionSystem::checkCompletion(area);

    // The HUD is held back in a swordless area where an entity named "Zero" is found, and while
    // the hero lies on the ground, as after the arrival set up by PhaseDrink.
    const bool zeroWaits = (area.flags & kFlagSwordless) != 0 && NameComponent::find("Zero", 0, 0) != 0;
    const bool lyingDown = (ent.input->flags & InputComponent::kLyingDown) != 0;
    if (!zeroWaits && !lyingDown) {
        GameScene::pingHud(true);
    }
    RenderSystem::clearLightFlags(LightComponent::kBeingAdded);
    RenderSystem::clearRenderFlags(area.entities, RenderComponent::kFadingIn);
    // A home area started its music when it was built.
    if (area.pattern != kPatternHome && !MusicSystem::isPaused()) {
        MusicSystem::play();
    }
}

// ---- closing ------------------------------------------------------------------------

void PhaseClose::begin(System::Ent& ent)
{
    fluxDuration = kDoorSeconds;
    GameScene::showHud(false);
    if (ent.profile->profile != nullptr) {
        ent.profile->profile->fadeLoops(kFadeOut, 0);
    }
    MusicSystem::fade(kDoorSeconds);
    StorySystem::cancelAllDialogue();
    // Created hidden, since panels at their starting place would cover the screen at once; the
    // first place() in animate() moves them and shows them.
    doors.create(GameScene::getLastCameraFlag(), false);
}

void PhaseClose::animate(double alpha)
{
    // Runs from nearly open to shut: alpha 0 gives 0.98, 0.5 gives 0.48, and from 0.98 on the
    // result is 0. The doors are thus closed slightly before the phase ends, even if no frame
    // falls exactly on alpha 1.
    doors.place(clampd(1 - (alpha + 0.02), 0, 1));
}

void PhaseClose::end(System::Ent&)
{
    Anims::destroyTophat(0);
    // The doors stay shut until the next phase has drawn its first frame:
    // the screen is never uncovered in between.
    auto shut = std::make_shared<DoorPanels>();
    // Swapping leaves this phase with null pointers, so a later create() or remove() on its doors
    // cannot touch the panels still on screen. The holder is shared because a plain copy of
    // DoorPanels would release the same panels again in its destructor.
    std::swap(shut->leftDoor, doors.leftDoor);
    std::swap(shut->rightDoor, doors.rightDoor);
    Tick::scheduleAfterUpdate([shut] { shut->remove(); });

    Area& left = Area::area(oldAreaPos);
    // Done here, behind the shut doors, so the entities are not seen to vanish.
    left.deleteEntities();
    if ((fluxType == kFluxLiftSword2 || fluxType == kFluxTeleport) &&
        StorySystem::canRunAction("towerPreview1", left, true)) {
        fluxString = "SceneTowerPreview";
        // Put at the front, so the cutscene comes before the phases already queued; fluxString
        // names the scene for it.
        fluxPhases.push_front(kPhaseCutscene);
    }
}
