#pragma once
// The transition engine's state, which the phases read and write directly
// (they are part of the same unit). Main thread only.

#include <cstdint>

#include "Constants.h"
#include "KitTypes.h"

namespace Flux {

extern FluxType fluxType;        // the running transition; 0 when none
extern uint32_t fluxEid;         // the entity it is about
extern int fluxPhase;            // the current phase; 0 when none runs
extern int fluxPreviousPhase;    // the phase before; 0 for a transition's first
extern V3i oldAreaPos;           // where the transition started
extern V3i newAreaPos;           // where it leads

// The intro's phase: a pause right after it is refused.
constexpr int kPhaseIntro = 36;

}  // namespace Flux
