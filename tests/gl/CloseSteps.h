#pragma once
// The story's close begun for the hero with its droidsmith count and moved
// straight on to one of its steps, whose scene then stages itself: for tests
// of one scene of the close without running those before it.

#include <cstdint>

#include "base/Constants.h"
#include "components/GearComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Phase.h"
#include "world/World.h"

namespace gltest {

inline PhaseOutro& startCloseAtStep(uint32_t hero, int droidsmith, int step)
{
    System::Ent(hero).gear->counts[kItemDroidsmith] = droidsmith;
    Flux::transition(World::getPos(), hero, kFluxOutro);
    auto& outro = *static_cast<PhaseOutro*>(phases[kPhaseOutro]);
    outro.sceneIndex = step;
    outro.sceneTimer = 0;
    outro.nextScene();
    return outro;
}

}  // namespace gltest
