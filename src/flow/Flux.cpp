// The transition engine: acceptance, the phase queue and its changes, the
// running phase's step and frame.
#include "flow/Flux.h"

#include <algorithm>

#include "entity/Entity.h"
#include "fx/Anims.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "flow/Phase.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "scene/GXLayer.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"

namespace Flux {

// kFluxNone when no transition runs. It stays the same through all phases of one transition, while
// fluxPhase changes.
FluxType fluxType = kFluxNone;
// Kept as an eid, not as a handle: begin and end build a fresh handle from it, since a handle does
// not notice components replaced between phases.
uint32_t fluxEid = 0;
// The running phase, 0 for none. This, not fluxType, decides whether a new request starts, joins
// or is refused.
int fluxPhase = 0;
// Outlives the transition: it still holds the last phase after the end, which is how a pause right
// after the intro is refused.
int fluxPreviousPhase = 0;
// The phases still to come; the running one has already been taken off the front.
std::deque<int> fluxPhases;
// Length of the running phase, in the unit of animate's frameTime. It has to be set by the time
// the phase's begin returns, when it is copied to fluxTimer.
double fluxDuration = 0;
// Time left in the running phase: animate counts it down and tick acts on it when it reaches 0.
double fluxTimer = 0;
V3i oldAreaPos;
V3i newAreaPos;
// Start and end of each hero's glide through the running phase, keyed by eid and emptied between
// phases.
std::map<uint32_t, V3f> oldHeroPos;
std::map<uint32_t, V3f> newHeroPos;
ItemType fluxItem = 0;
std::string fluxString;
std::vector<int> fluxSoundIds;
bool fluxHasStyleDifference = false;
bool fluxSetsLastCompassDir = true;
gx::LayerColor* fadeLayer = nullptr;

namespace {

constexpr FluxType kCutscene = 14;
constexpr FluxType kSegue = 25;

// Each accepted transition's number, so that the input lock it asks for at
// the end of the frame is taken only while that transition still runs (one
// that ended within the frame would otherwise lock input for good), and
// the number of the transition that holds the lock (0: none).
unsigned transitionSerial = 0;
unsigned lockingSerial = 0;

long memoryKiB()
{
    return static_cast<long>(Kit::getMemoryUsage() / 1024);
}

// The object of a running phase. A kind the game has no object for stands
// in as a plain phase: it does nothing and lasts no time, so the queue
// goes on and the transition still ends.
Phase* phaseObject(int phase)
{
    // Null means that nothing runs: phase 0, a number out of range, or objects not created yet.
    // Callers test for it.
    if (!isValidPhase(phase) || phases[0] == nullptr) {
        return nullptr;
    }
    return phases[phase] != nullptr ? phases[phase] : phases[0];
}

void createPhases()
{
    // phases[0] doubles as the mark that the objects exist, so they are made, and their deletion
    // scheduled, once.
    if (phases[0] != nullptr) {
        return;
    }
    for (int type = 0; type < kPhaseCount; ++type) {
        phases[type] = Phase::create(type);
    }
    Game::scheduleOnExit(&deletePhases);
}

// The fade layer is made once for the run, with the play scene it covers
// (none without one), and put on the play scene again when that was made
// anew.
void prepareFadeLayer()
{
    gx::Layer* scene = GameScene::getMainScene();
    if (scene == nullptr) {
        return;
    }
    if (fadeLayer == nullptr) {
        fadeLayer = gx::LayerColor::create(gx::Color4B::BLACK);
        // The extra reference keeps the layer alive when it is taken off a scene, so that it can
        // be put on the next one.
        fadeLayer->retain();
    }
    // The tag marks a layer that has been set up already; later transitions skip this and leave
    // its visibility alone.
    if (fadeLayer->getTag() != kFadeLayerTag) {
        fadeLayer->setVisible(false);
        fadeLayer->setCameraMask(1, true);
        fadeLayer->setTag(kFadeLayerTag);
        fadeLayer->setGlobalZOrder(kFadeLayerZ);
    }
    if (fadeLayer->getParent() != scene) {
        if (fadeLayer->getParent() != nullptr) {
            fadeLayer->removeFromParentAndCleanup(false);
        }
        scene->addChild(fadeLayer, static_cast<int>(kFadeLayerZ), kFadeLayerTag);
    }
}

void clearHeroPositions()
{
    oldHeroPos.clear();
    newHeroPos.clear();
}

void takeQueueHead()
{
    // An empty queue leaves fluxPhase as it is. Both callers set it to 0 beforehand, so 0
    // afterwards means that no phase is left.
    if (!fluxPhases.empty()) {
        fluxPhase = fluxPhases.front();
        fluxPhases.pop_front();
    }
}

// Whether the request joins the running transition instead (and how).
void joinRunning(FluxType type)
{
    // A cutscene can slip into a segue only while its fadein is still waiting: a queue of fadein,
    // X becomes cutscene, fadein, X. Otherwise the request is dropped.
    if (fluxType == kSegue && type == kCutscene) {
        const auto fadein = std::find(fluxPhases.begin(), fluxPhases.end(), kPhaseFadein);
        if (fadein != fluxPhases.end()) {
            fluxPhases.insert(fadein, kPhaseCutscene);
        }
    } else if (type == kFluxDeath) {
        // Death waits behind the phases already queued. Other kinds of request are dropped while a
        // transition runs.
        fluxPhases.push_back(kPhaseDeath);
    }
}

// The transition's entity stops gliding and, unless it only scrolls on,
// puts its raised shield down; no hero keeps walking.
void stopMovement(uint32_t eid, FluxType type)
{
    System::Ent ent(eid);
    if (ent.move->full()) {
        ent.move->slide = 0.0f;
        ent.move->decel = 0;
    }
    if (type != kFluxSlide && ent.health->shieldHp > 0) {
        Anims::enableShield(eid, false);
    }
    for (System::Ent& hero : GameScene::_heroes) {
        if (hero.move->full()) {
            // Only the current direction is cleared; a lastDir that is set still gives the hero's
            // facing through getAnyDir.
            hero.move->dir = kCompassNone;
        }
    }
}

void lockInputAfterUpdate()
{
    // The number is captured by value. If transition 7 ends and 8 starts within one frame, the
    // call made for 7 finds 8 and does nothing, and the call made for 8 takes the lock.
    const unsigned serial = ++transitionSerial;
    Tick::scheduleAfterUpdate([serial] {
        if (serial == transitionSerial && fluxType != kFluxNone) {
            Game::setPaused(true, "Flux begin");
            lockingSerial = serial;
        }
        // Runs whether or not the lock was taken.
        MoveSystem::syncLastPos();
    });
}

}  // namespace

// ---- arguments and questions ---------------------------------------------------

void setItem(ItemType item)
{
    fluxItem = item;
}

ItemType getItem()
{
    return fluxItem;
}

const std::string& getString()
{
    return fluxString;
}

void setString(const std::string& text)
{
    fluxString = text;
}

bool hasStyleDifference()
{
    return fluxHasStyleDifference;
}

bool isFluxing()
{
    return fluxPhase != 0;
}

FluxType getType()
{
    return fluxType;
}

bool is(FluxType type)
{
    return fluxType == type;
}

bool is(const std::vector<FluxType>& types)
{
    return std::find(types.begin(), types.end(), fluxType) != types.end();
}

// 0 is left out because it stands for no phase.
bool isValidPhase(int phase)
{
    return phase >= 1 && phase < kPhaseCount;
}

// ---- starting ------------------------------------------------------------------

void transition(const V3i& area, uint32_t eid, FluxType type)
{
    if (Kit::getUserSignedOutFlag()) {
        Kit::handleUserSignOut();
    }
    // A pause never joins a running transition, it is simply refused.
    if (type == kFluxPause) {
        if (fluxPreviousPhase == kPhaseIntro || fluxPhase != 0) {
            return;
        }
    } else if (fluxPhase != 0) {
        joinRunning(type);
        return;
    }
    if (!World::hasPos(area)) {
        return;
    }
    // Read before the first phase begins, since a phase may change the world's position.
    oldAreaPos = World::getPos();
    newAreaPos = area;
    fluxEid = eid;
    fluxType = type;
    clearHeroPositions();
    fluxSetsLastCompassDir = true;
    // Must come before onTransitionBegin: without the objects phaseObject gives null and no phase
    // would begin.
    createPhases();
    prepareFadeLayer();
    stopMovement(eid, type);

    // With the phase at 0, onTransitionBegin loads the queue for the new type instead of beginning
    // a phase already chosen.
    fluxPreviousPhase = 0;
    fluxPhase = 0;
    onTransitionBegin();

    const bool moves = oldAreaPos != newAreaPos;
    // Logged after the first phase was taken off the queue, so the count is of the phases still
    // waiting.
    Kit::log("[%d] Flux %s, %d phases, eid %d / %d, %ldk, %s%s%s", Tick::getTick(),
             Words::reverseLookup(Words::kFluxTypes, type).c_str(), static_cast<int>(fluxPhases.size()),
             static_cast<int>(eid), static_cast<int>(Entity::count()), memoryKiB(), oldAreaPos.desc().c_str(),
             moves ? " => " : "", moves ? newAreaPos.desc().c_str() : "");
    lockInputAfterUpdate();
}

bool accepts(const V3i& area, FluxType type)
{
    // Mirrors the tests of transition and joinRunning without changing anything; a change to
    // either must be repeated here.
    if (fluxPhase != 0) {
        return type == kFluxDeath || (fluxType == kSegue && type == kCutscene &&
                                      std::find(fluxPhases.begin(), fluxPhases.end(), kPhaseFadein) != fluxPhases.end());
    }
    if (type == kFluxPause && fluxPreviousPhase == kPhaseIntro) {
        return false;
    }
    return World::hasPos(area);
}

void pushTransition(FluxType type)
{
    if (fluxPhase == 0 || type != kSegue) {
        return;
    }
    // Pushed to the front in reverse, so they run as fadein, segue and then the rest of the queue,
    // once the running phase ends.
    fluxPhases.push_front(kPhaseSegue);
    fluxPhases.push_front(kPhaseFadein);
}

// ---- the phase queue -------------------------------------------------------------

void onTransitionBegin()
{
    // Called in two states: with phase 0 for a new transition, when the queue is filled from the
    // table, and from onTransitionEnd with the next phase already taken, when only beginPhase is
    // left to do.
    if (fluxPhase == 0) {
        const auto it = kPhases.find(fluxType);
        if (it == kPhases.end()) {
            return;
        }
        fluxPhases.assign(it->second.begin(), it->second.end());
        nextPhase();
    }
    if (isValidPhase(fluxPhase)) {
        beginPhase();
    }
}

void beginPhase()
{
    Phase* phase = phaseObject(fluxPhase);
    if (phase == nullptr) {
        return;
    }
    for (const System::Ent& hero : GameScene::_heroes) {
        V3f pos = hero.position->pos;
        if ((hero.move->flags & MoveComponent::kNoGravity) != 0) {
            pos.z = static_cast<float>(Area::area().getTileMaxZ(pos));
        }
        // Start and end are the same at first, so a hero stays put unless the end is changed
        // afterwards.
        newHeroPos[hero.eid] = pos;
        oldHeroPos[hero.eid] = pos;
    }
    if (phases[fluxPhase] == nullptr) {
        fluxDuration = 0;
    }
    System::Ent ent(fluxEid);
    phase->begin(ent);
    // Set after begin, so that a duration chosen there counts.
    fluxTimer = fluxDuration;
}

void nextPhase()
{
    // Moves on without calling the old phase's end; onTransitionEnd is the path that does.
    fluxPreviousPhase = fluxPhase;
    fluxPhase = 0;
    fluxTimer = 0;
    clearHeroPositions();
    takeQueueHead();
}

void endPhase()
{
    if (Phase* phase = phaseObject(fluxPhase)) {
        System::Ent ent(fluxEid);
        phase->end(ent);
    }
}

void onTransitionEnd()
{
    // Has to come while fluxPhase still names the phase that is ending. The queue is read only
    // afterwards, so phases added during the end still run.
    endPhase();
    fluxPreviousPhase = fluxPhase;
    fluxPhase = 0;
    fluxTimer = 0;
    clearHeroPositions();
    takeQueueHead();
    if (fluxPhase != 0) {
        onTransitionBegin();
        // Tested again because beginning the phase may itself have brought it back to 0; the
        // transition then finishes below.
        if (fluxPhase != 0) {
            Kit::log("[%d] Flux phase now %d, %ldk", Tick::getTick(), fluxPhase, memoryKiB());
            return;
        }
    }
    const FluxType ended = fluxType;
    // Cleared at once, so that a lock call still waiting for the end of the frame finds no
    // transition and leaves input free.
    fluxType = kFluxNone;
    fluxPhases.clear();
    fluxString.clear();
    // Input is released only if this very transition locked it; a pause set by something else
    // stays.
    if (lockingSerial == transitionSerial && lockingSerial != 0) {
        Game::setPaused(false, "Flux end");
        lockingSerial = 0;
    }
    for (const System::Ent& hero : GameScene::_heroes) {
        RenderSystem::setAutoZ(hero);
    }
    Kit::log("[%d] Flux %s done, now %d entites, %ldk\n", Tick::getTick(),
             Words::reverseLookup(Words::kFluxTypes, ended).c_str(), static_cast<int>(Entity::count()),
             memoryKiB());
}

void forceEndPhase()
{
    if (!isValidPhase(fluxPhase)) {
        return;
    }
    // A sequence cut short winds up as a skipped one would.
    if (fluxPhase == kPhaseIntro || fluxPhase == kPhaseOutro) {
        if (auto* sequence = dynamic_cast<PhaseCutscenes*>(phaseObject(fluxPhase))) {
            sequence->onDone();
        }
    }
    endPhase();
    // Drops the waiting phases as well, so nothing follows the one cut short.
    fluxPhases.clear();
    fluxPhase = 0;
}

void restartGame() {}

// ---- the clock -------------------------------------------------------------------

void tick(double step)
{
    if (Kit::getUserSignedOutFlag()) {
        Kit::handleUserSignOut();
    }
    Phase* phase = phaseObject(fluxPhase);
    if (phase == nullptr) {
        return;
    }
    // Share of the time left. With a duration of 0.5 and 0.2 left, r is 0.4 and the heroes are 0.6
    // of the way along. A duration of 0 puts them at the end at once.
    const double r = fluxDuration != 0 ? clampd01(fluxTimer / fluxDuration) : 0;
    if (fluxPhase != kPhaseEnding) {
        for (const System::Ent& hero : GameScene::_heroes) {
            moveHero(hero, oldHeroPos[hero.eid], newHeroPos[hero.eid], 1 - r);
        }
    }
    phase->tick(step);
    // The timer runs in animate, so this step only notices that it ran out. A phase of no length
    // ends in its first tick.
    if (fluxType != kFluxNone && fluxTimer <= 0) {
        onTransitionEnd();
    }
}

void animate(double frameTime)
{
    if (fluxPhase == 0) {
        // Repeated in every frame without a phase, so an alpha changed by a transition does not
        // linger.
        RenderSystem::setFluxAlpha(1.0f);
        return;
    }
    Phase* phase = phaseObject(fluxPhase);
    if (phase == nullptr) {
        return;
    }
    double progress = 1;
    if (fluxDuration != 0) {
        // Held at 0 rather than below. With a duration of 2 and 0.5 left, a frame of 0.1 leaves
        // 0.4 and gives a progress of 0.8.
        fluxTimer = std::max(0.0, fluxTimer - frameTime);
        progress = 1 - clampd01(fluxTimer / fluxDuration);
    }
    phase->animate(progress);
}

bool isNamed(const System::Ent& e, const char* name)
{
    // An entity without a name matches nothing, not even an empty name. The const handle looks the
    // component up afresh at each call.
    return e.name().full() && e.name().name == name;
}

}  // namespace Flux
