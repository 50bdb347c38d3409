// The phase base class, the phase objects and the queues of phases.
#include "flow/Phase.h"

#include "flow/Flux_local.h"
#include "flow/Flux_menus.h"
#include "flow/Flux_phases.h"

// Indexed by PhaseType. The table owns its objects: deletePhases frees them, so nobody else may
// delete a pointer taken from here.
Phase* phases[kPhaseCount] = {};

// clang-format off
const std::map<FluxType, std::vector<PhaseType>> kPhases = {
    {1, {kPhaseSlide}},                                                              // slide
    {2, {kPhaseSheath, kPhaseWalkTo, kPhaseDownstairs, kPhaseFadeout, kPhaseFadein}}, // downstairs
    {3, {kPhaseFadeout, kPhaseFadein, kPhaseUpstairs, kPhaseWalkTo}},                 // upstairs
    {4, {kPhaseSheath, kPhaseTeleportOut, kPhaseFadeout, kPhaseFadein, kPhaseTeleportIn}},  // teleport
    {5, {kPhaseOpen}},                                                               // open
    {6, {kPhaseWalkTo, kPhaseLiftSwordBegin, kPhaseCutscene, kPhaseLiftSwordEnd, kPhaseZoomout,
         kPhaseItem}},                                                               // liftSword
    {7, {kPhaseWalkTo, kPhaseLiftSwordBegin, kPhaseClose, kPhaseFadein}},            // liftSword2
    {8, {kPhaseWalkTo, kPhaseElevatorUp, kPhaseFadeout, kPhaseFadein, kPhaseElevatorUp}},        // elevatorUp
    {9, {kPhaseWalkTo, kPhaseElevatorDown, kPhaseFadeout, kPhaseFadein, kPhaseElevatorDown}},    // elevatorDown
    {10, {kPhaseDeath}},                                                             // death
    {11, {kPhaseGear}},                                                              // gear
    {12, {kPhaseItem}},                                                              // item
    {13, {kPhaseBuyConfirm}},                                                        // buyConfirm
    {14, {kPhaseCutscene}},                                                          // (cut-scene)
    {15, {kPhaseWalkTo, kPhaseRefill, kPhaseZoomout, kPhaseSavePrompt}},             // refill
    {16, {kPhasePause}},                                                             // pause
    {17, {kPhaseWalkTo}},                                                            // placeItem
    {18, {kPhaseWalkTo, kPhaseBikeMount, kPhaseFadeout, kPhaseOpen}},                // bikeMount
    {19, {kPhaseDrink, kPhaseFadeout, kPhaseFadein}},                                // drink
    {20, {kPhaseIntro}},                                                             // intro
    {21, {kPhaseOutro}},                                                             // outro
    {22, {kPhaseEnding, kPhaseCredits}},                                             // (ending)
    {23, {kPhaseWalkTo}},                                                            // walkTo
    {24, {kPhaseSheath, kPhaseWalkTo, kPhaseDownstairs, kPhaseFadeout, kPhaseFadein}}, // downToSwordless
    {25, {kPhaseFadeout, kPhaseFadein, kPhaseSegue, kPhaseFadeout, kPhaseFadein}},   // segue
    {26, {kPhaseStatueFalls}},                                                       // statueFalls
    {27, {kPhaseVozDeath, kPhaseVozDeath2, kPhaseItem}},                             // vozDeath
    {28, {kPhaseQuit}},                                                              // quit
};
// clang-format on

namespace {

// The main phase of each type: the one whose hooks stand for the whole
// transition. Types 4, 5, 6, 7, 17 and 18 have none; "downToSwordless"
// shares the drink's hooks.
const std::map<FluxType, PhaseType> kMainPhases = {
    {1, kPhaseSlide},        {2, kPhaseDownstairs},  {3, kPhaseUpstairs},   {8, kPhaseElevatorUp},
    {9, kPhaseElevatorDown}, {10, kPhaseDeath},      {11, kPhaseGear},      {12, kPhaseItem},
    {13, kPhaseBuyConfirm},  {14, kPhaseCutscene},   {15, kPhaseRefill},    {16, kPhasePause},
    {19, kPhaseDrink},       {20, kPhaseIntro},      {21, kPhaseOutro},     {22, kPhaseEnding},
    {23, kPhaseWalkTo},      {24, kPhaseDrink},      {25, kPhaseSegue},     {26, kPhaseStatueFalls},
    {27, kPhaseVozDeath},    {28, kPhaseQuit},
};

// Takes a plain int and checks the range, so a number such as -1 or 40 gives null and does not
// read outside the table.
Phase* objectAt(int type)
{
    return type >= 0 && type < kPhaseCount ? phases[type] : nullptr;
}

}  // namespace

// ---- the base operations ---------------------------------------------------------

void Phase::begin(System::Ent&) {}
// The base operations are empty, so a derived phase overrides just the ones it needs and the
// engine can call them on any phase object.
void Phase::tick(double) {}
void Phase::animate(double) {}
void Phase::end(System::Ent&) {}

// False tells the caller that this phase did nothing to wind up; a phase that can be cut short for
// a menu has to override it.
bool Phase::cleanupForMenu()
{
    return false;
}

// Makes a fresh object at each call and leaves it to the caller. It must come from new, as
// deletePhases ends its life with delete. A new PhaseType needs a case here as well as a larger
// kPhaseCount.
Phase* Phase::create(int type)
{
    // Each kind's class is made here once the game has it; the others stay
    // without an object, and the engine passes over them.
    switch (type) {
    case kPhaseNone:
        return new Phase();
    case kPhaseSlide:
        return new PhaseSlide();
    case kPhaseSheath:
        return new PhaseSheath();
    case kPhaseZoomin:
        return new PhaseZoomin();
    case kPhaseZoomout:
        return new PhaseZoomout();
    case kPhaseWalkTo:
        return new PhaseWalkTo();
    case kPhaseDownstairs:
        return new PhaseDownstairs();
    case kPhaseUpstairs:
        return new PhaseUpstairs();
    case kPhaseFadeout:
        return new PhaseFadeout();
    case kPhaseFadein:
        return new PhaseFadein();
    case kPhaseOpen:
        return new PhaseOpen();
    case kPhaseClose:
        return new PhaseClose();
    case kPhaseIntro:
        return new PhaseIntro();
    case kPhaseOutro:
        return new PhaseOutro();
    case kPhaseCutscene:
        return new PhaseCutscene();
    case kPhaseEnding:
        return new PhaseEnding();
    case kPhaseCredits:
        return new PhaseCredits();
    case kPhaseDeath:
        return new PhaseDeath();
    case kPhasePause:
        return new PhasePause();
    case kPhaseGear:
        return new PhaseGear();
    case kPhaseRefill:
        return new PhaseRefill();
    case kPhaseDrink:
        return new PhaseDrink();
    case kPhaseCraft:
        return new PhaseCraft();
    case kPhaseBuyConfirm:
        return new PhaseBuyConfirm();
    case kPhaseQuit:
        return new PhaseQuit();
    case kPhaseSavePrompt:
        return new PhaseSavePrompt();
    case kPhaseSegue:
        return new PhaseSegue();
    case kPhaseVozDeath:
        return new PhaseVozDeath();
    case kPhaseVozDeath2:
        return new PhaseVozDeath2();
    case kPhaseLiftSwordBegin:
        return new PhaseLiftSwordBegin();
    case kPhaseLiftSwordEnd:
        return new PhaseLiftSwordEnd();
    case kPhaseItem:
        return new PhaseItem();
    case kPhaseZeroSteal:
        return new PhaseZeroSteal();
    case kPhaseTeleportOut:
        return new PhaseTeleportOut();
    case kPhaseTeleportIn:
        return new PhaseTeleportIn();
    case kPhaseElevatorUp:
        return new PhaseElevatorUp();
    case kPhaseElevatorDown:
        return new PhaseElevatorDown();
    case kPhaseEvilAwakening:
        return new PhaseEvilAwakening();
    case kPhaseStatueFalls:
        return new PhaseStatueFalls();
    case kPhaseBikeMount:
        return new PhaseBikeMount();
    // Each value of PhaseType has its case above, so this is reached by numbers outside 0 to 39.
    default:
        return nullptr;
    }
}

// ---- segments --------------------------------------------------------------------

double Phase::setAlphas(const std::vector<double>& weights)
{
    // The phase objects outlive a single transition, so the marks of the last run have to go, or
    // splitAlpha would not report those segments as new again.
    alphas.clear();
    startedSegments.clear();
    double total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // An entry is made for each segment, weight 0 included, so that splitAlpha can find the
        // ones it has not reported yet.
        startedSegments[static_cast<int>(i)] = false;
        total += weights[i];
    }
    // Guards the division. Weights of 1 and 3 sum to 4 and give the boundaries 0.25 and 1; weights
    // of 0.5 and 1.5 give the same boundaries but answer 2.
    if (total > 0) {
        double boundary = 0;
        for (double weight : weights) {
            boundary += weight / total;
            alphas.push_back(boundary);
        }
        // The shares can sum a rounding above 1, and the progress stops at
        // 1: the last boundary is 1 itself, so a phase's end is always
        // entered.
        alphas.back() = 1.0;
    }
    return total;
}

// Works in two steps: first it finds the segment alpha falls in, then it goes back to an earlier
// one that was never reported. With boundaries 0.25 and 1, alpha 0.4 lies in segment 1 at (0.4 -
// 0.25) / 0.75 = 0.2.
bool Phase::splitAlpha(double alpha, double& local, int& segment)
{
    local = 0;
    segment = 0;
    // Without segments the answer is segment 0 at progress 0, and still true the first time.
    if (!alphas.empty()) {
        // A first segment of weight 0 has its boundary at 0, so alpha 0 fails this test and
        // nothing is divided by 0.
        if (alpha < alphas[0]) {
            local = alpha / alphas[0];
        } else {
            // Assumes the end until a boundary above alpha turns up. A segment of no length shares
            // its boundary with the one before, so it is never chosen here and the division below
            // has a positive divisor; the loop over startedSegments reports it instead.
            segment = static_cast<int>(alphas.size());
            for (size_t k = 1; k < alphas.size(); ++k) {
                if (alpha < alphas[k]) {
                    segment = static_cast<int>(k);
                    local = (alpha - alphas[k - 1]) / (alphas[k] - alphas[k - 1]);
                    break;
                }
            }
        }
    }
    // A segment skipped over by a long frame is reported first, at its start.
    for (const auto& [key, started] : startedSegments) {
        // The map runs in key order, so the earliest unreported segment is found first. If alpha
        // jumps from 0.2 to 1 with boundaries 0.25 and 1, this call reports segment 1 at its start
        // and the next call reports the end, 2. One call reports one segment.
        if (key >= segment) {
            break;
        }
        if (!started) {
            segment = key;
            local = 0;
            break;
        }
    }
    // Creates a false entry for a key that is not there yet, such as the one past the last
    // segment, so the end too is reported as new exactly once.
    bool& started = startedSegments[segment];
    const bool first = !started;
    started = true;
    return first;
}

// ---- the table -------------------------------------------------------------------

Phase* getPhase(FluxType type)
{
    // Null comes back in two cases: the type has no main phase, or its object is not in the table.
    const auto it = kMainPhases.find(type);
    return it == kMainPhases.end() ? nullptr : objectAt(it->second);
}

// Pointers got earlier from getPhase or the table are dangling afterwards, so no phase may be
// running or be kept across this call.
void deletePhases()
{
    // Emptied as well: a transition after this makes the objects afresh
    // rather than running freed ones.
    for (Phase*& phase : phases) {
        delete phase;
        phase = nullptr;
    }
}

// The hook is a pointer to a data member, so one function serves all five hooks. Null and unset
// hooks are tested before the call because an empty std::function throws when it is called.
bool runHook(Phase::Hook Phase::*hook, HookTarget target)
{
    Phase* phase = nullptr;
    if (target == HookTarget::kPrevious) {
        phase = objectAt(Flux::fluxPreviousPhase);
    } else {
        phase = getPhase(Flux::fluxType);
        // The queue's front stands in both when the type has no main phase and when that phase
        // leaves this hook unset. Type 6, for one, has no main phase, so its walk takes the hook
        // of whichever phase is next.
        if ((phase == nullptr || !(phase->*hook)) && !Flux::fluxPhases.empty()) {
            phase = objectAt(Flux::fluxPhases.front());
        }
    }
    if (phase == nullptr || !(phase->*hook)) {
        return false;
    }
    (phase->*hook)();
    return true;
}
