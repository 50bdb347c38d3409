// A new game's opening phase. Its scene list comes with the cut-scene
// sequencer; what it already owes the run is its hand-over: the screen it
// leaves is black, and the doors open on the first area one step later.
#include "base/Kit_log.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "play/Game.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "world/World.h"

using namespace Flux;

void PhaseIntro::begin(System::Ent&)
{
    Kit::log("[%d] PhaseIntro::begin", Tick::getTick());
    // Nothing of the area may show before the doors part over it.
    if (fadeLayer != nullptr) {
        fadeLayer->setOpacity(255);
        fadeLayer->setVisible(true);
    }
    fluxDuration = 0;
}

void PhaseIntro::end(System::Ent&)
{
    Tick::scheduleBeforeTick([] { Flux::transition(World::getPos(), Game::getMyPlayerEid(0), kFluxOpen); }, 0);
}
