#pragma once
// The transition engine's state, which the phases read and write directly
// (they are part of the same unit), and the engine's operations that only
// phases call. The state itself, with what tests drive, is declared in
// Flux_testing.h, included here. Main thread only.
//
// What a phase may do to this state: end itself early by setting fluxTimer
// to 0 (set in tick, the phase ends in that step; anywhere else, at the
// next step); run open-ended with a long fluxDuration; change its length
// after begin by writing fluxDuration and fluxTimer; queue, rewrite or drop
// phases in fluxPhases; turn the transition into another type by writing
// fluxType; move the heroes by writing newHeroPos and oldHeroPos in begin.
// It never calls begin or end of a phase, nor onTransitionEnd from tick.

#include "flow/Flux_testing.h"

class Profile;
class Sprite;

namespace Flux {

// Loads the type's queue when no phase runs and makes its head current,
// then begins the current phase.
void onTransitionBegin();
// Begins the current phase: the heroes' entries start where the heroes
// stand, the phase's begin runs, and the timer takes its duration.
void beginPhase();
// The next queued phase becomes current; nothing ends or begins.
void nextPhase();
// Ends the current phase and begins the next, or ends the transition.
void onTransitionEnd();
// Runs the current phase's end and nothing else.
void endPhase();
// Whether the entity is the named character: companions have rules of
// their own in the phases.
bool isNamed(const System::Ent& e, const char* name);
// The entity's loaded profile; null for eid 0 and without one.
Profile* entityProfile(uint32_t eid);
// A phase's own sprite leaves its parent, its actions stopped, and is
// forgotten; nothing for null.
void removePhaseSprite(Sprite*& sprite);

}  // namespace Flux
