// The fade pair every off-screen area change goes through: the fade-out
// darkens the old area and settles where the transition really goes; the
// fade-in builds the new area on a black screen, places the heroes by the
// kind of transition and brightens the screen again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Words.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "services/Kit_sound.h"
#include "systems/CollisionSystem.h"
#include "systems/ExitSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/TeleportPoint.h"
#include "world/World.h"

using namespace Flux;

namespace {

// Carries a transition across the change of area behind a black layer, using the shared flux
// state: type, old and new area, hero start and end positions and the phase queue. The fade-out
// ends by choosing the real destination, which a story scene may replace, and queues the phases
// this needs. The fade-in then defers the area build until after the update, and placement follows
// the build because it reads the new exit and tiles. The arrival helpers here are also used by the
// elevator ride, and reset the world, save where allowed and ground the heroes.
constexpr double kFadeSeconds = 0.618;
constexpr double kFadeLongSeconds = 2.618;
constexpr double kFadeBikeSeconds = 2.5;
constexpr FluxType kFadeDownstairs = 2;
constexpr FluxType kFadeTeleport = 4;
constexpr FluxType kFadeLiftSword2 = 7;
constexpr FluxType kFadeElevatorUp = 8;
constexpr FluxType kFadeElevatorDown = 9;
constexpr FluxType kFadeGear = 11;
constexpr FluxType kFadeItem = 12;
constexpr FluxType kFadeBikeMount = 18;
constexpr FluxType kFadeDrink = 19;
constexpr FluxType kFadeDownToSwordless = 24;
constexpr ItemType kFadeItemSword = 9;
constexpr ItemType kFadeItemCactus = 10;
constexpr ItemType kFadeItemShipFall = 363;
constexpr int kFadeShipZ = -2;
constexpr int kFadeTripZ = -66;
constexpr PatternType kFadePatternEntrance02 = 73;
constexpr AchievementType kAchievementExplorer = 2;
constexpr uint32_t kFadeLightBeingAdded = 4;
constexpr uint32_t kFadeRenderArriving = 0x80000;
constexpr uint32_t kFadeRenderAutoZLayer = 2048;
const gx::Vec2 kScreenMiddle(210, 120);

// Where the transition really goes while a story detour is shown; invalid
// when none is pending. Outlives the transition.
V3i savedNewAreaPos = V3i::INVALID;

double fadeSeconds()
{
    // Lifting the second sword and lifting an item take 2.618 seconds in each direction. Mounting
    // the bike is not handled here: the fade-out overrides its own duration, while the fade-in
    // keeps 0.618.
    return fluxType == kFadeLiftSword2 || fluxType == kFadeItem ? kFadeLongSeconds : kFadeSeconds;
}

bool isQueued(int phase)
{
    return std::find(fluxPhases.begin(), fluxPhases.end(), phase) != fluxPhases.end();
}

void pushFront(std::initializer_list<int> queued)
{
    // The given order is kept and what was queued stays behind it. With a fade-in waiting, pushing
    // fade-in, segue, fade-out gives fade-in, segue, fade-out, fade-in, so the last one still
    // builds the real destination.
    fluxPhases.insert(fluxPhases.begin(), queued.begin(), queued.end());
}

// The heroes stand on the ground of the area they are in.
void groundHeroes()
{
    Area& area = Area::area();
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.position->empty()) {
            continue;
        }
        const float z = static_cast<float>(area.getTileMaxZ(hero.position->pos));
        hero.position->pos.z = z;
        hero.position->lastPos.z = z;
        // The transition's start and end heights must agree with the hero's own, or they would
        // still hold the height from before the grounding. Only z changes; x and y stay as placed.
        newHeroPos[hero.eid].z = z;
        oldHeroPos[hero.eid].z = z;
    }
}

void settleHeroesOnArrival()
{
    Area& area = Area::area();
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.position->empty()) {
            continue;
        }
        // Unlike groundHeroes, this leaves lastPos and the transition's start and end positions
        // alone.
        hero.position->pos.z = static_cast<float>(area.getTileMaxZ(hero.position->pos));
        RenderSystem::setAutoZ(hero);
    }
    if (const System::Ent* hero0 = GameScene::hero(0)) {
        if (hero0->render->full()) {
            hero0->render->flags &= ~kFadeRenderAutoZLayer;
        }
    }
}

}  // namespace

// ---- shared ----------------------------------------------------------------------

uint32_t secondHeroEid()
{
    // 0 stands for no second hero, so callers that go on to use the entity must test for it.
    return GameScene::_heroEids.size() > 1 ? GameScene::_heroEids[1] : 0;
}

// Where the platform sits relative to the hero. The ride adds it to the hero to place the
// platform, and the fade-in subtracts it from the exit to place the hero, so both must use this
// one value.
const V3f kElevatorHeroOffset(-3, -10, 0);
const V3f kVozElevateOffset(16, 0, 0);

uint32_t findExit()
{
    // The first stairs or elevator exit found wins, so an area with several depends on the order
    // of getAll. Other kinds, such as slides, are passed over, and 0 means the area has none.
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        const System::Ent e(eid);
        const ExitComponent& exit = e.exit();
        if (!exit.full()) {
            continue;
        }
        if (exit.flux == kFadeDownstairs || exit.flux == kFluxUpstairs || exit.flux == kFadeElevatorUp ||
            exit.flux == kFadeElevatorDown || exit.flux == kFadeDownToSwordless) {
            return eid;
        }
    }
    return 0;
}

void logWaysOut(const char* who, const V3f& hero)
{
    // The values go through a variadic call, which checks no types, so each coordinate is turned
    // into a plain double to match the format.
    auto whole = [](const auto& v) { return static_cast<double>(static_cast<float>(v)); };
    std::string text;
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        const System::Ent e(eid);
        const ExitComponent& exit = e.exit();
        if (!exit.full() || exit.flux == kFluxSlide || e.position->empty()) {
            continue;
        }
        char part[96];
        // snprintf cuts a part that is too long for the buffer instead of writing past it. Each
        // part brings its own separator, so with no exits the line simply ends after the hero's
        // position.
        std::snprintf(part, sizeof part, "; %s at %.0f %.0f", Words::reverseLookup(Words::kFluxTypes, exit.flux).c_str(),
                      whole(e.position->pos.x), whole(e.position->pos.y));
        text += part;
    }
    Kit::log("%s: the hero stands at %.0f %.0f%s", who, whole(hero.x), whole(hero.y), text.c_str());
}

void resetFadeLayer()
{
    if (fadeLayer == nullptr) {
        return;
    }
    // Leaves the layer opaque, black and covering from the origin, whatever a previous effect did
    // to it. The fade-in starts from just this state; the fade-out has to set the opacity to 0
    // afterwards.
    fadeLayer->setColor(gx::Color3B::BLACK);
    fadeLayer->setGlobalZOrder(kFadeLayerZ);
    fadeLayer->setBlendFunc(gx::BlendFunc::ALPHA_PREMULTIPLIED);
    fadeLayer->setPosition(0, 0);
    fadeLayer->setScale(1);
    fadeLayer->setOpacity(255);
    fadeLayer->setVisible(true);
}

bool shouldStoreTeleportReturn(const V3i& from, const V3i& to, uint64_t fromFlags, ItemType item,
                               const std::string& text)
{
    // Nothing is stored when the area does not change, or when leaving the ship, a home or a
    // refill area. These tests come first, so even the teleport item does not override them.
    if (from == to || from.z == kFadeShipZ || (fromFlags & (kFlagHome | kFlagRefill)) != 0) {
        return false;
    }
    if ((fromFlags & (kFlagEntrance | kFlagBeforeBoss)) != 0) {
        // From an entrance or the area before a boss, only a teleport by the item or from the map
        // leaves a return point. From other areas that passed the first test, any teleport does.
        return item == kItemTeleport || text == "teleportFromMap";
    }
    return true;
}

CompassDir stairsFacing(int stairsX, int stairsY, int width, int height)
{
    // Stairs more than a quarter of the width from the middle count as a side wall, otherwise the
    // height decides. In an area 20 by 12, x = 16 is 6 from the middle, more than 5, and gives
    // east. x = 15 is not, so y = 8 gives north and y = 6 gives south.
    const int middle = width / 2;
    if (std::abs(stairsX - middle) > width / 4) {
        return stairsX > middle ? kCompassE : kCompassW;
    }
    return stairsY > height / 2 ? kCompassN : kCompassS;
}

void arrivedDungeon()
{
    Area& area = Area::area(newAreaPos);
    // Saving needs a level's entrance and no running countdown. A swordless entrance still earns
    // the achievement but is not saved. The save is made before World::reset and before the heroes
    // are settled.
    if (Constants::isLevel(newAreaPos.z) && (area.flags & kFlagEntrance) != 0 && !RenderSystem::hasCountdown()) {
        if ((area.flags & kFlagSwordless) == 0) {
            Game::saveGame(newAreaPos, -1);
        }
        Game::setAchievement(kAchievementExplorer);
    }
    World::reset(newAreaPos.z);
    clearBrutus();
    settleHeroesOnArrival();
}

void arrivedOverworld()
{
    World::reset(0);
    clearBrutus();
    const Area& left = Area::area(oldAreaPos);
    const bool teleported = fluxType == kFadeTeleport || fluxType == kFadeGear;
    // A teleport normally arrives without saving. The exception is one out of a goal area that has
    // an item and whose style is not 'T'. Arrivals by other means save, unless a countdown is
    // running.
    const bool fromGoal = (left.flags & kFlagGoal) != 0 && left.getItem() != 0 && left.styleChar != 'T';
    if (!RenderSystem::hasCountdown() && (!teleported || fromGoal)) {
        StorySystem::setStatus("triggerOverworldTheme", true);
        Game::saveGame(newAreaPos, -1);
    }
    settleHeroesOnArrival();
}

// ---- fading out -----------------------------------------------------------------

void PhaseFadeout::begin(System::Ent& ent)
{
    // The music and loop fades below take this duration. The bike's longer one is set after them,
    // so it stretches the darkening but not those fades.
    fluxDuration = fadeSeconds();
    RenderSystem::setHeroLightManual(true);
    Area& oldArea = Area::area(oldAreaPos);
    Area& newArea = Area::area(newAreaPos);
    GameScene::showHud(false);
    // Has to come before the ambience comparison below, which reads the new area's file name.
    newArea.setAmbienceFilename();

    if (Constants::isLevel(newAreaPos.z) && Game::isPermadeath() && MusicSystem::hasSilenceTimer()) {
        // On entering a level in permadeath, a pending silence is ended and its completion handled
        // at once, before the next test asks whether a silence timer exists.
        MusicSystem::setSilenceTimer(0);
        StorySystem::onMusicCompletion();
    }
    // Music is faded only if the new area uses another ambience; with the same one it plays on
    // across the change.
    if (!MusicSystem::hasSilenceTimer() && oldArea.ambienceFilename != newArea.ambienceFilename) {
        MusicSystem::fade(fluxDuration);
    }
    StorySystem::cancelAllDialogue();

    if (ent.profile->full() && ent.profile->profile != nullptr) {
        ent.profile->profile->fadeLoops(kFadeOut, 0);
    }
    Profile::allowAllLoopsToFade({});
    Profile::fadeAllLoops(kFadeOut, fluxDuration);
    for (const System::Ent& hero : GameScene::_heroes) {
        // The hero of the transition had their loops faded above. Skipping them here also leaves
        // their readied gear as it is, while the other heroes put theirs away.
        if (hero.eid == fluxEid) {
            continue;
        }
        if (hero.profile->full() && hero.profile->profile != nullptr) {
            hero.profile->profile->fadeLoops(kFadeOut, 0);
        }
        if (hero.gear->full()) {
            hero.gear->ready.fill(false);
        }
    }

    if (fluxType == kFluxUpstairs) {
        // The hero steps onto the stairs from the side they face.
        const uint32_t exit = findExit();
        if (exit != 0 && ent.move->full()) {
            int sx = 0;
            int sy = 0;
            // Stairs are compared in tile coordinates, the unit stairsFacing is given for the
            // area's width and height.
            Area::getTilePos(System::Ent(exit).position->pos, sx, sy);
            const CompassDir dir = stairsFacing(sx, sy, oldArea.width, oldArea.height);
            ent.move->lastDir = dir;
            const gx::Vec2 step = vectorFromCompassDirection(dir);
            newHeroPos[fluxEid] += V3f(step.x * 20, step.y * 20, 0);
        }
    } else if (fluxType == kFadeBikeMount) {
        fluxDuration = kFadeBikeSeconds;
    } else if (fluxType == kFadeElevatorUp || fluxType == kFadeElevatorDown) {
        setAltHeroPos(secondHeroEid(), kVozElevateOffset);
    } else if (isQueued(kPhaseTeleportIn) &&
               shouldStoreTeleportReturn(oldAreaPos, newAreaPos, oldArea.flags, fluxItem, fluxString)) {
        TeleportPoint point;
        point.area = oldAreaPos;
        // The return point holds whole numbers, so a hero at x = 104.6 is stored at 105. It is
        // written out at once, while the position is still that of the old area.
        point.x = static_cast<int>(std::lround(ent.position->pos.x));
        point.y = static_cast<int>(std::lround(ent.position->pos.y));
        Game::setSaveGameKeyVal("tp", point.text());
        Game::flushSaveGame();
    }
    resetFadeLayer();
    if (fadeLayer != nullptr) {
        // Undoes the opacity of 255 from the reset, otherwise the old area would vanish on the
        // first frame instead of darkening.
        fadeLayer->setOpacity(0);
    }
    runHook(&Phase::onFadeoutBegin, HookTarget::kPrevious);
}

void PhaseFadeout::animate(double alpha)
{
    const float a = static_cast<float>(alpha);
    MusicSystem::setParameter("Muffle", mixf(Area::area(oldAreaPos).getMuffle(), Area::area(newAreaPos).getMuffle(), a));
    // Both ways down by stairs leave the flux alpha untouched, so there only the black layer
    // darkens the view. An elevator ride has already dimmed it to 0.25, so halfway through the
    // fade it is 0.125, against 0.5 for other kinds.
    if (fluxType != kFadeDownstairs && fluxType != kFadeDownToSwordless) {
        const bool elevator = fluxType == kFadeElevatorUp || fluxType == kFadeElevatorDown;
        RenderSystem::setFluxAlpha((1 - a) * (elevator ? 0.25f : 1.0f));
    }
    if (fadeLayer != nullptr) {
        // Clamping comes first because converting a value outside 0 to 255 to an unsigned byte is
        // undefined in C++. An alpha of 0.5 gives 127.
        fadeLayer->setOpacity(static_cast<uint8_t>(clampd01(alpha) * 255));
        fadeLayer->setVisible(true);
    }
}

void PhaseFadeout::end(System::Ent&)
{
    RenderSystem::setHeroLightManual(false);
    Anims::destroyTophat(0);
    StorySystem::clearTimer();
    if (fadeLayer != nullptr) {
        // Full black is set outright, so the swap of areas stays hidden even if the last animate
        // call stopped short of 1.
        fadeLayer->setOpacity(255);
        fadeLayer->setVisible(true);
    }

    Area& left = Area::area(oldAreaPos);
    // The first scene that can run wins, so the order of these tests is their priority. This one
    // replaces the destination for good: the saved one is dropped and nothing leads back to it.
    if (StorySystem::canRunAction("evilAwakening1", left, true)) {
        newAreaPos = World::getStartPos(Constants::getExtraLevelZ(1, 5));
        savedNewAreaPos = V3i::INVALID;
        pushFront({kPhaseFadein, kPhaseSegue, kPhaseFadeout, kPhaseEvilAwakening});
    } else if (StorySystem::canRunAction("trip1", left, true)) {
        // The real destination must be saved before it is overwritten. The segue type set below is
        // what tells the fade-out ending the detour to restore it.
        savedNewAreaPos = newAreaPos;
        newAreaPos = World::getStartPos(kFadeTripZ);
        fluxType = kFluxSegue;
        pushFront({kPhaseFadein, kPhaseSegue, kPhaseFadeout});
    } else if (StorySystem::canRunAction("shipCutscene1", left, true)) {
        savedNewAreaPos = newAreaPos;
        newAreaPos = World::findPattern(kFadeShipZ, kPatternShipBridge);
        fluxType = kFluxSegue;
        pushFront({kPhaseFadein, kPhaseSegue, kPhaseFadeout});
    } else if (StorySystem::canRunAction("shipFalling3", left, true)) {
        // No area is swapped in for this scene: the cutscene runs ahead of the phases already
        // queued, and the destination stays as it was.
        fluxString = "SceneShipFall";
        pushFront({kPhaseCutscene});
        RenderSystem::setCountdown(0);
    } else {
        // The detour is over: on to where the transition was going.
        if (fluxType == kFluxSegue && savedNewAreaPos.isValid()) {
            newAreaPos = savedNewAreaPos;
        }
        // Cleared after use as well as when no detour was pending, so a later segue cannot be sent
        // to an old destination.
        savedNewAreaPos = V3i::INVALID;
    }
    // The story tests above are given this area, so its entities go only after the choice is made.
    left.deleteEntities();
    runHook(&Phase::onFadeoutEnd, HookTarget::kPrevious);
}

// ---- fading in ------------------------------------------------------------------

void PhaseFadein::begin(System::Ent& ent)
{
    // Default for kinds that set no centre of their own; placeHeroes may move it once the area is
    // built.
    blendCenter = kScreenMiddle;
    fluxDuration = fadeSeconds();
    fluxHasStyleDifference = true;
    RenderSystem::setFluxAlpha(0);
    RenderSystem::setHeroLightManual(true);

    const bool intoDungeon = Constants::isLevel(Constants::getLevelZ(newAreaPos.z));
    // A countdown survives a move into a level, to the ship or within the same z; any other move
    // ends it.
    if (!intoDungeon && newAreaPos.z != kFadeShipZ && newAreaPos.z != oldAreaPos.z && RenderSystem::hasCountdown()) {
        RenderSystem::setCountdown(0);
    }
    Lens::clearRenderTexture();
    Lens::clearTemporaryEffects();
    prepSwordless();
    for (const System::Ent& hero : GameScene::_heroes) {
        if (hero.render->full() && hero.render->sprite != nullptr) {
            // An earlier phase may have left sprites hidden or faded, so all heroes start visible.
            // The stairs case below then hides its hero again, and so must come after this.
            hero.render->sprite->setVisible(true);
            hero.render->sprite->setOpacity(255);
        }
    }
    // The callback holds this phase's pointer, so the phase must still exist when it runs.
    // Whatever needs the built area or the placed heroes belongs in the callback, not in the rest
    // of this method.
    Tick::scheduleAfterUpdate([this] { onBeginAfterUpdate(); });

    if (fluxType == kFluxUpstairs) {
        // With a segue still to come the HUD is not called up.
        if (!isQueued(kPhaseSegue)) {
            GameScene::pingHudAfter(1.118f);
        }
        // The hero climbs out in the next phase: hidden until then.
        if (ent.gear->full()) {
            ent.gear->setReady(kFadeItemSword, false);
        }
        if (ent.render->full() && ent.render->sprite != nullptr) {
            ent.render->sprite->setVisible(false);
        }
        if (ent.shadow().full()) {
            ent.shadow().setVisible(false);
        }
        Area::area(newAreaPos).restoreTileData();
    } else if (fluxType == kFadeElevatorUp) {
        // The delay outlasts the 0.618 second fade plus the one second arrival, 1.618 in all.
        // Going down, the arrival takes 4 seconds, so 5.918 likewise outlasts 4.618.
        GameScene::pingHudAfter(2.518f);
    } else if (fluxType == kFadeElevatorDown) {
        GameScene::pingHudAfter(5.918f);
    } else if (fluxType == kFadeTeleport) {
        GameScene::pingHudAfter(3.118f);
    }
    resetFadeLayer();
    runHook(&Phase::onFadeinBegin, HookTarget::kMainOrNext);
}

void PhaseFadein::onBeginAfterUpdate()
{
    // Must come first: the build and placeHeroes work on the current area, and Area::area()
    // without a position has to give the new one.
    World::setPos(newAreaPos);
    Area::createHeroes(10, 9);
    System::Ent* hero0 = GameScene::hero(0);
    Area& oldArea = Area::area(oldAreaPos);

    if (hero0 != nullptr && hero0->gear->full()) {
        GearComponent& gear = *hero0->gear;
        if (fluxType == kFadeLiftSword2) {
            // The sword just lifted goes on its button, drawn.
            const int slot = static_cast<int>(gear.getDefaultButton(kFadeItemSword)) - 4;
            if (Constants::isValidEquipIndex(slot)) {
                gear.unequipItem(gear.equipped[static_cast<size_t>(slot)]);
                gear.autoEquipItem(kFadeItemSword);
                gear.setReady(kFadeItemSword, true);
            }
        } else if (fluxType == kFadeDrink) {
            // The cup drunk from gives its button back to what was there.
            const int slot = gear.getEquipIndex(kItemCup);
            if (slot >= 0 && gear.unequipItem(kItemCup)) {
                const ItemType next =
                    gear.getDefaultItem(static_cast<ButtonType>(slot + 4), Area::area(newAreaPos), {kItemCup});
                // The button stays empty when there is no replacement, and also when the
                // replacement would be the sword.
                if (next != 0 && next != kFadeItemSword) {
                    gear.autoEquipItem(next);
                }
            }
        }
        gear.clamp();
    }
    StorySystem::load(newAreaPos.z);
    Kit::stopAllLoops();
    GameScene::clearLoops();
    MusicSystem::setAttributes(newAreaPos.z);
    GameScene::setHeroStates();
    GameScene::resetBossPos();
    // The old area's collision data is invalidated before the new area is built, and its entities
    // are deleted only afterwards.
    oldArea.invalidateCollisionComponents();
    World::createArea();
    oldArea.deleteEntities();
    MusicSystem::play();
    RenderSystem::setAttributes(newAreaPos);
    hero0 = GameScene::hero(0);  // the list may have changed with the build
    if (hero0 != nullptr && hero0->gear->full()) {
        GameScene::setKeys(hero0->gear->countKeys(newAreaPos.z));
        GameScene::setCacti(hero0->gear->count(kFadeItemCactus));
    }
    World::checkDungeonCompletion(newAreaPos.z);
    Kit::log("[%d] PhaseFadein: %s is current", Tick::getTick(), newAreaPos.desc().c_str());

    // The hero arrives standing on the exit: it must not leave by it at once.
    const uint32_t exit = findExit();
    System::Ent exitEnt(exit);
    if (exit != 0 && exitEnt.exit().full()) {
        exitEnt.exit().disabled = true;
    }
    if (exit != 0 && (fluxType == kFadeElevatorUp || fluxType == kFadeElevatorDown) && exitEnt.render->full() &&
        exitEnt.render->sprite != nullptr) {
        // The platform would otherwise show at rest while the hero is still above or below it. The
        // ride's first tick shows it again under the hero.
        exitEnt.render->sprite->setVisible(false);
    }

    if (hero0 != nullptr) {
        placeHeroes(*hero0, oldArea, exit);
    }
    if (fluxType == kFadeTeleport || fluxType == kFadeLiftSword2 || fluxType == kFadeGear ||
        fluxType == kFadeDownToSwordless) {
        // Elevators are left out because their heroes must start off the ground, and stairs
        // because the hero stands at the exit's own height.
        groundHeroes();
    }
    RenderSystem::setBlendCenter(blendCenter);
    runHook(&Phase::onFadeinAfterUpdate, HookTarget::kMainOrNext);
    // The hook may have moved the centre. Without reading it back, animate would overwrite that
    // change on the next frame.
    blendCenter = RenderSystem::getBlendCenter();
    GameScene::unpingHud();
}

void PhaseFadein::placeHeroes(System::Ent& hero0, Area& oldArea, uint32_t exit)
{
    Area& area = Area::area();
    const System::Ent exitEnt(exit);
    if (fluxType == kFluxUpstairs) {
        const V3f at = exit != 0 ? exitEnt.position->pos + V3f(0, 0.05f, 0) : hero0.position->pos;
        // Start and end are the same point, so the hero stays put on the stairs until a later
        // phase gives them somewhere to go. Without an exit they stay where the area put them.
        newHeroPos[fluxEid] = at;
        oldHeroPos[fluxEid] = at;
        hero0.position->pos = at;
        hero0.position->lastPos = at;
        int j = 0;
        for (System::Ent& hero : GameScene::_heroes) {
            if (hero.eid == fluxEid) {
                continue;
            }
            const V3f offset = isNamed(hero, "Voz") ? V3f(0, 4, 0) : V3f(j == 0 ? 20.0f : -20.0f, -12, 0);
            // Voz is counted too, so the side depends on the order of the list. With Voz first,
            // the next hero gets -20; with Voz second, the hero before gets 20.
            ++j;
            setAltHeroPos(hero.eid, offset);
            if (hero.eid == 0 || hero.position->empty() || hero.collision->empty() || hero.move->empty()) {
                continue;
            }
            // The offset spot may be blocked, so the search for a free one starts from it. All
            // four positions then take the result, or the hero would be drawn back to the blocked
            // spot.
            const V3f free = MoveSystem::getAnyValidPosition(hero.eid, oldHeroPos[hero.eid], hero.collision->size,
                                                             hero.move->mask, true);
            hero.position->pos = free;
            hero.position->lastPos = free;
            oldHeroPos[hero.eid] = free;
            newHeroPos[hero.eid] = free;
            hero.move->lastDir = kCompassS;
            hero.setAnimation(kIdle, -1);
        }
        if (Constants::isLevel(oldAreaPos.z)) {
            // Runs after the placing, because it takes each hero's height from the tile they now
            // stand on.
            arrivedOverworld();
        }
        blendCenter = area.pattern == kPatternFoeCryo ? kScreenMiddle : gx::Vec2(newHeroPos[fluxEid].x, 0);
    } else if (fluxType == kFadeTeleport || fluxType == kFadeGear) {
        const bool ship = newAreaPos.z == kFadeShipZ;
        if (!Constants::isLevel(Constants::getLevelZ(newAreaPos.z))) {
            arrivedOverworld();
        }
        if (ship) {
            // Comes after arrivedOverworld, which resets the world to 0, so that the ship's own
            // reset is the last to apply.
            World::reset(kFadeShipZ);
        }
        // The heroes appear with the teleport's own arrival, when the game
        // has one; otherwise they show at once.
        if (phases[kPhaseTeleportIn] != nullptr) {
            for (const System::Ent& hero : GameScene::_heroes) {
                if (hero.render->full() && hero.render->sprite != nullptr) {
                    hero.render->sprite->setVisible(false);
                }
            }
        }
        World::setValidPlayerPosition(hero0);
        if (!ship && area.pattern != kFadePatternEntrance02) {
            // The order matters: the area's default spot comes first, a saved return may replace
            // it, and the search below then corrects whichever was chosen. Only after that are the
            // start and end positions copied.
            placeAtTeleportReturn(hero0, area);
        }
        MoveSystem::setAnyValidPosition(hero0.eid, hero0.move->mask, false, V3f(0, 0, 0));
        newHeroPos[fluxEid] = hero0.position->pos;
        oldHeroPos[fluxEid] = hero0.position->pos;
        int j = 0;
        for (System::Ent& hero : GameScene::_heroes) {
            if (hero.eid == hero0.eid) {
                continue;
            }
            const float side = j == 0 ? 1.0f : -1.0f;
            ++j;
            // Voz stands 16 to the side and others 32, the first companion to the right and later
            // ones to the left. With Voz first and one more hero, they stand at 16 and -32.
            setAltHeroPos(hero.eid, V3f(side * kVozElevateOffset.x * (isNamed(hero, "Voz") ? 1.0f : 2.0f), 16, 0));
            if (hero.move->full()) {
                hero.move->lastDir = kCompassS;
            }
        }
        if (fluxItem == kItemTeleport) {
            const bool flipped = hero0.render->full() && hero0.render->flipX;
            const bool north = hero0.move->full() && hero0.move->lastDir == kCompassN;
            area.createTeleportCube(hero0.position->pos + V3f(flipped ? -2.0f : 2.0f, north ? 4.0f : -8.0f, 0), true);
        }
    } else if (fluxType == kFadeLiftSword2 || fluxType == kFadeItem) {
        arrivedOverworld();
        for (const System::Ent& hero : GameScene::_heroes) {
            // Lifting an item moves only the first hero to a valid spot; lifting the second sword
            // does so for all of them.
            if (fluxType == kFadeItem && hero.eid != hero0.eid) {
                continue;
            }
            if (hero.eid == 0 || hero.move->empty()) {
                continue;
            }
            MoveSystem::setAnyValidPosition(hero.eid, hero.move->mask, false, V3f(0, 0, 0));
            newHeroPos[hero.eid] = hero.position->pos;
            oldHeroPos[hero.eid] = hero.position->pos;
        }
    } else if (fluxType == kFadeElevatorUp || fluxType == kFadeElevatorDown) {
        const V3f exitPos = exit != 0 ? exitEnt.position->pos : hero0.position->pos;
        const float dz = fluxType == kFadeElevatorUp ? -47.0f : 200.0f;
        const float dy = fluxType == kFadeElevatorUp ? -2.0f : 0.0f;
        // The hero starts where the arrival ride begins, and the ride then takes them to the
        // ground. With the exit at 100, 50, 0, riding up starts at 103, 58, -47 and riding down at
        // 103, 60, 200.
        const V3f at(exitPos.x - kElevatorHeroOffset.x, exitPos.y - kElevatorHeroOffset.y + dy, exitPos.z + dz);
        if (fluxType == kFadeElevatorUp && hero0.render->full()) {
            hero0.render->zOffset = 0;
        }
        oldHeroPos[fluxEid] = at;
        newHeroPos[fluxEid] = at;
        const uint32_t second = secondHeroEid();
        setAltHeroPos(second, kVozElevateOffset);
        if (fluxType == kFadeElevatorUp && second != 0) {
            System::Ent alt(second);
            if (alt.render->full()) {
                alt.render->zOffset = -1.5f;
            }
            RenderSystem::setAutoZ(alt);
        }
        // The centre moves to the edge of the 240 high screen, 0 for riding up and 240 for riding
        // down, while x stays in the middle.
        blendCenter.y = fluxType == kFadeElevatorUp ? 0.0f : 240.0f;
    } else if (fluxType == kFluxSegue) {
        if (newAreaPos.z == 10 && hero0.gear->full() && hero0.gear->count(kFadeItemShipFall) >= 1) {
            ExitSystem::lockExits(true);
        }
    }
}

bool teleportReturnFor(const std::string& saved, const V3i& area, V3f& out)
{
    TeleportPoint point;
    // The point is compared only after it parsed. On failure out is left untouched, so callers
    // must not read it when the result is false.
    if (!TeleportPoint::parse(saved, point) || point.area != area) {
        return false;
    }
    // Height 0 is only provisional: both kinds of transition that come this way are grounded after
    // the placing.
    out = V3f(static_cast<float>(point.x), static_cast<float>(point.y), 0);
    return true;
}

void PhaseFadein::placeAtTeleportReturn(System::Ent& hero0, const Area& area)
{
    // The save is a file a player can edit: a value that is not five whole
    // numbers, names another area or a place the hero cannot stand leaves
    // the hero where the area put it.
    V3f at;
    if (teleportReturnFor(Game::getSaveGameKeyVal("tp"), newAreaPos, at) &&
        MoveSystem::isValidPosition(hero0, at, area.size)) {
        hero0.position->pos = at;
        hero0.position->lastPos = at;
    }
}

void PhaseFadein::animate(double alpha)
{
    if (fadeLayer != nullptr) {
        fadeLayer->setOpacity(static_cast<uint8_t>(clampd01(1 - alpha) * 255));
        fadeLayer->setVisible(true);
    }
    const Area& area = Area::area();
    area.setMusicIndexParam(static_cast<float>(area.ambienceIndex * alpha));
    MusicSystem::setParameter("Intensity", static_cast<float>(area.getIntensity() * alpha));
    const bool elevator = fluxType == kFadeElevatorUp || fluxType == kFadeElevatorDown;
    // An elevator stops at 0.25 because the arrival ride goes on brightening from there; other
    // kinds reach 1.
    RenderSystem::setFluxAlpha(static_cast<float>(alpha) * (elevator ? 0.25f : 1.0f));
    // Set on every frame from the stored centre, so a change made elsewhere during the fade does
    // not last.
    RenderSystem::setBlendCenter(blendCenter);
    RenderSystem::setFocalPoint(blendCenter);
}

void PhaseFadein::end(System::Ent&)
{
    if (fadeLayer != nullptr) {
        fadeLayer->setVisible(false);
    }
    RenderSystem::setHeroLightManual(false);
    RenderSystem::clearLightFlags(kFadeLightBeingAdded);
    Area& area = Area::area();
    // The arriving flags are cleared before the completion check runs on the area.
    RenderSystem::clearRenderFlags(area.entities, kFadeRenderArriving);
    CollisionSystem::checkCompletion(area);
}
