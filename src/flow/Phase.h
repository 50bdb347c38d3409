#pragma once
// What every phase of a transition shares: the base class with its virtual
// operations, the five hooks through which one phase runs code at fixed
// points of a fade or a walk that another phase drives, and the cutting of
// a phase into timed segments. Also the phase kinds with their one
// long-lived object each and the queue of phases of every transition type.
//
// The transition engine (Flux.cpp) calls begin once, then tick every fixed
// step and animate every frame (progress 0..1), then end once. Main thread
// only.

#include <functional>
#include <map>
#include <vector>

#include "base/Constants.h"
#include "entity/System.h"

// The phase kinds; each value is the index of its object in the phase table.
enum PhaseType : int {
    kPhaseNone = 0,
    kPhaseSlide = 1,
    kPhaseSheath = 2,
    kPhaseDownstairs = 3,
    kPhaseUpstairs = 4,
    kPhaseFadeout = 5,
    kPhaseFadein = 6,
    kPhaseTeleportOut = 7,
    kPhaseTeleportIn = 8,
    kPhaseOpen = 9,
    kPhaseClose = 10,
    kPhaseZoomin = 11,
    kPhaseZoomout = 12,
    kPhaseLiftSwordBegin = 13,
    kPhaseLiftSwordEnd = 14,
    kPhaseWalkTo = 15,
    kPhaseElevatorUp = 16,
    kPhaseElevatorDown = 17,
    kPhaseDeath = 18,
    kPhaseGear = 19,
    kPhaseItem = 20,
    kPhaseBuyConfirm = 21,
    kPhaseCutscene = 22,
    kPhaseEvilAwakening = 23,
    kPhaseZeroSteal = 24,
    kPhaseRefill = 25,
    kPhasePause = 26,
    kPhaseQuit = 27,
    kPhaseSavePrompt = 28,
    kPhaseCraft = 29,
    kPhaseBikeMount = 30,
    kPhaseDrink = 31,
    kPhaseEnding = 32,
    kPhaseCredits = 33,
    kPhaseSegue = 34,
    kPhaseStatueFalls = 35,
    kPhaseIntro = 36,
    kPhaseOutro = 37,
    kPhaseVozDeath = 38,
    kPhaseVozDeath2 = 39,
};
constexpr int kPhaseCount = 40;

class Phase {
public:
    using Hook = std::function<void()>;

    Phase() = default;
    virtual ~Phase() = default;
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

    // The phase becomes current; ent is the transition's entity. Sets
    // fluxDuration, which the engine copies into the timer afterwards.
    virtual void begin(System::Ent& ent);
    // One fixed step, after the engine has moved the heroes for it.
    virtual void tick(double step);
    // Once per frame with the progress 0..1 (1 throughout a phase of no
    // length).
    virtual void animate(double alpha);
    // The phase is over; the same entity as for begin.
    virtual void end(System::Ent& ent);
    // Asks the phase to wind up because a menu takes over; true when it did.
    virtual bool cleanupForMenu();

    // Cuts the phase into consecutive segments whose lengths are in the
    // proportion of the weights; answers their sum, so segment durations
    // in seconds give the phase's whole length. With no weights, or a sum
    // of 0 or less, there are no segments.
    double setAlphas(const std::vector<double>& weights);
    // The segment that runs at the phase's progress alpha and the progress
    // within it; true on the first call that reports that segment. A
    // segment a long frame skipped over is still reported, at its start,
    // before any later one; alpha at or past the end reports one past the
    // last segment (progress 0).
    bool splitAlpha(double alpha, double& local, int& segment);

    // Run by the fade and walk-to phases of another kind (see runHook).
    Hook onFadeinBegin;
    Hook onFadeinAfterUpdate;
    Hook onFadeoutBegin;
    Hook onFadeoutEnd;
    Hook onWalkToBegin;

    std::vector<double> alphas;          // cumulative segment ends within 0..1
    std::map<int, bool> startedSegments; // per segment: reported already

    // One new object of the kind, or null for a kind the game does not
    // have yet; kPhaseNone gives a plain Phase, which does nothing.
    static Phase* create(int type);
};

// The phase objects, one per kind, made together by the first accepted
// transition; null before that, and for kinds without an object.
extern Phase* phases[kPhaseCount];
// The queue of phases of every transition type, fixed at start-up.
extern const std::map<FluxType, std::vector<PhaseType>> kPhases;

// The main phase object of a transition type, whose hooks the fade and
// walk-to phases prefer; null for a type without one, or before the objects
// exist.
Phase* getPhase(FluxType type);
// Destroys every phase object and empties the table.
void deletePhases();

// Which phase's hook a fade or walk-to phase runs.
enum class HookTarget {
    kMainOrNext,  // the type's main phase when its hook is set, else the next queued phase
    kPrevious,    // the phase that ran just before
};
// Runs the hook (a member pointer such as &Phase::onFadeinBegin) of the
// phase chosen by target, when it is set; answers whether one ran.
bool runHook(Phase::Hook Phase::*hook, HookTarget target);
