// The segue: a short scene in another area between two fades, after which
// the transition goes back where it came from (or on, when the segue was a
// detour of another transition). Through the fade hooks it parks the heroes
// out of sight while they are away and puts them back afterwards.
#include <map>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_text.h"
#include "components/DoorComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "services/Kit_sound.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/World.h"

using namespace Flux;

namespace {

constexpr FluxType kSegueDownstairs = 2;
constexpr FluxType kSegueElevatorUp = 8;
constexpr FluxType kSegueElevatorDown = 9;
constexpr double kSegueSeconds = 4.18;
constexpr double kSegueEngineSeconds = 8.0;
constexpr double kSegueStoryTail = 1.0;
constexpr double kSegueStoryWait = 999;
constexpr double kSegueSlowFadein = 2.618;
constexpr double kSegueSlowFadeout = 1.618;
constexpr double kSegueCryoFadein = 6.282;
constexpr double kSegueCryoZoomSeconds = 6.9;
constexpr float kSegueCryoZoom = 0.808f;
constexpr double kSegueShakeSeconds = 3.333;
constexpr float kSegueShakeStrength = 2.0f;
constexpr double kSegueSoundFade = 0.618;

void setSpriteVisible(const System::Ent& ent, bool visible)
{
    if (ent.render->full() && ent.render->sprite != nullptr) {
        ent.render->sprite->setVisible(visible);
    }
}

bool storySlowArea(PatternType pattern)
{
    return pattern == kPatternShipBridge || pattern == kPatternTrip1;
}

}  // namespace

std::map<uint32_t, V3f> PhaseSegue::savedHeroPos;

PhaseSegue::PhaseSegue()
{
    onFadeinBegin = [] { fadeinBegin(); };
    onFadeinAfterUpdate = [] { fadeinAfterUpdate(); };
    onFadeoutBegin = [] {
        if (storySlowArea(Area::area(oldAreaPos).pattern)) {
            fluxDuration = kSegueSlowFadeout;
        }
    };
    onFadeoutEnd = [] { fadeoutEnd(); };
}

void PhaseSegue::begin(System::Ent&)
{
    fluxDuration = Kit::isNumeric(fluxString) ? parseDouble(fluxString) : kSegueSeconds;
    waitForStory = false;
    holdLabel = nullptr;
    holdTime = 0;

    // The area shown becomes the one to leave; the fades that follow go
    // back to where the transition came from.
    std::swap(oldAreaPos, newAreaPos);
    Area& shown = Area::area();
    if (gx::Layer* scene = GameScene::getMainScene(); scene != nullptr) {
        holdLabel = Anims::addHoldLabel(*scene);
    }

    findSwitchDoors();
    if (leftSwitchDoor != 0 && rightSwitchDoor != 0) {
        // The switch doors tremble as the puzzle answers; the place the
        // segue returns to keeps quiet so the sound is heard.
        StorySystem::cancelAllDialogue();
        Lens::pushEffect(new Lens::Shake(kSegueShakeSeconds, kSegueShakeStrength));
        if (Profile* common = Profile::get(kCommon); common != nullptr) {
            common->playSound("puzzle", false, 0, false);
        }
        Area::area(newAreaPos).clearAmbienceFilename();
        return;
    }

    if (shown.pattern == kPatternFoeCryo && Constants::getLevelZ(shown.pos.z) != 0) {
        fluxDuration = 0;
        newAreaPos = World::getStartPos(0);
    } else if (shown.pattern == kPatternShipEngine) {
        fluxDuration = kSegueEngineSeconds;
    } else if (storySlowArea(shown.pattern)) {
        waitForStory = true;
    }
}

void PhaseSegue::findSwitchDoors()
{
    leftSwitchDoor = 0;
    rightSwitchDoor = 0;
    for (uint32_t eid : Entity::getAll(DoorComponent::cid)) {
        const System::Ent door(eid);
        if (door.door().empty() || !Constants::isSwitch(door.door().item)) {
            continue;
        }
        (door.door().movement.x < 0 ? leftSwitchDoor : rightSwitchDoor) = eid;
    }
}

void PhaseSegue::tick(double step)
{
    if (holdLabel == nullptr || !Anims::didHoldLabel(holdLabel, step, holdTime, 0)) {
        return;
    }
    // Skipped: the scene's story goes with it.
    holdLabel = nullptr;
    fluxTimer = 0;
    StorySystem::cancelAllActions();
    StorySystem::cancelAllDialogue();
    StorySystem::clearDialogue();
}

void PhaseSegue::animate(double alpha)
{
    if (waitForStory) {
        if (StorySystem::isRunningActions() || StorySystem::isWaitingForInput()) {
            fluxTimer = kSegueStoryWait;
        } else {
            waitForStory = false;
            fluxTimer = kSegueStoryTail;
        }
        return;
    }
    if (leftSwitchDoor == 0 || rightSwitchDoor == 0) {
        return;
    }
    // A tenth of the way open over the first quarter, then still.
    const float t = static_cast<float>(clampd01(4 * alpha));
    for (uint32_t eid : {leftSwitchDoor, rightSwitchDoor}) {
        const System::Ent door(eid);
        if (door.door().full() && door.position->full()) {
            door.position->pos = door.door().basePos + door.door().movement * (0.1f * t);
        }
    }
}

void PhaseSegue::end(System::Ent&)
{
    if (holdLabel != nullptr) {
        Anims::removeHoldLabel(holdLabel);
        holdLabel = nullptr;
    }
}

void PhaseSegue::fadeinBegin()
{
    Area& dest = Area::area(newAreaPos);
    if (!fluxPhases.empty()) {
        // The heroes wait out of sight in the middle of the area being left
        // and come back where they stood once the segue is over.
        const Area& here = Area::area();
        const V3f park(here.width * Area::blockSize.x * 0.5f + 3, here.height * Area::blockSize.y * 0.5f - 36, 0);
        for (const System::Ent& hero : GameScene::_heroes) {
            setSpriteVisible(hero, false);
            V3f& to = newHeroPos[hero.eid];
            to.x = park.x;
            to.y = park.y;
            oldHeroPos[hero.eid] = to;
            if (hero.position->full()) {
                savedHeroPos[hero.eid] = hero.position->pos;
            }
        }
    }

    if (storySlowArea(dest.pattern)) {
        fluxDuration = kSegueSlowFadein;
    } else if (dest.pattern == kPatternFoeCryo && newAreaPos.z == Constants::getExtraLevelZ(1, 5)) {
        fluxDuration = kSegueCryoFadein;
        GameScene::unpingHud();
        Tick::scheduleBeforeTick([] { GameScene::showHud(false); }, 1.0f / 60, 0.1f, 5);
        for (const System::Ent& hero : GameScene::_heroes) {
            setSpriteVisible(hero, false);
        }
        MusicSystem::setSilenceTimer(0);
        MusicSystem::setMusicFile("event:/CryoSegue");
        MusicSystem::play();
        MusicSystem::setSilenceTimer(12);
        Lens::pushEffect(new Lens::Zoom(kSegueCryoZoomSeconds, V3f(0, 0, 1), V3f(0, 0, kSegueCryoZoom), 0));
        Tick::scheduleBeforeTick([] { resetZoom(); }, static_cast<float>(kSegueCryoZoomSeconds));
    }
}

void PhaseSegue::fadeinAfterUpdate()
{
    Area& area = Area::area();
    if (area.pattern != kPatternTrip1) {
        return;
    }
    const System::Ent rod(area.autoEntity("SVod0", V3f(200, -50, 0)));
    const System::Ent voz(area.autoEntity("SVoz0", V3f(219, 100, 0)));
    if (rod.render->full()) {
        rod.render->skin = "-shirt";
        rod.setAnimation(kIdle, -1);
    }
    if (rod.move->full()) {
        rod.move->lastDir = kCompassE;
    }
    if (voz.eid != 0 && voz.render->full()) {
        voz.setAnimation("lyingDown", -1);
        voz.render->flags &= ~RenderComponent::kAnimOverridable;
    }
    // The flashback look for the whole scene; the next fade-in clears it.
    Lens::pushEffect(new Lens::Past(86400));
    for (int id : fluxSoundIds) {
        Kit::fadeSound(id, kFadeOut, kSegueSoundFade, 0);
    }
    fluxSoundIds.clear();
}

void PhaseSegue::fadeoutEnd()
{
    for (const auto& [eid, pos] : savedHeroPos) {
        const System::Ent hero(eid);
        if (hero.render->empty() || hero.position->empty()) {
            continue;
        }
        setSpriteVisible(hero, true);
        hero.position->pos = pos;
        hero.position->lastPos = pos;
        hero.setAnimation(kIdle, -1);
    }
    savedHeroPos.clear();
    restoreInterruptedType();
}

void PhaseSegue::restoreInterruptedType()
{
    // A detour inside stairs or an elevator hands the transition its own
    // type back, so the phases still queued run as they were meant to.
    for (int phase : fluxPhases) {
        switch (phase) {
        case kPhaseElevatorDown:
            fluxType = kSegueElevatorDown;
            return;
        case kPhaseElevatorUp:
            fluxType = kSegueElevatorUp;
            return;
        case kPhaseUpstairs:
            fluxType = kFluxUpstairs;
            return;
        case kPhaseDownstairs:
            fluxType = kSegueDownstairs;
            return;
        default:
            break;
        }
    }
}
