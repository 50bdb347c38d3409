// The transition engine: acceptance, the running phase's step and frame.
#include "Flux.h"

#include <algorithm>

#include "Entity.h"
#include "Flux_local.h"
#include "Kit_display.h"
#include "Kit_log.h"
#include "Tick.h"
#include "Words.h"
#include "World.h"
#include "systems/RenderSystem.h"

namespace Flux {

FluxType fluxType = kFluxNone;
uint32_t fluxEid = 0;
int fluxPhase = 0;
int fluxPreviousPhase = 0;
V3i oldAreaPos;
V3i newAreaPos;
ItemType fluxItem = 0;

void setItem(ItemType item)
{
    fluxItem = item;
}

ItemType getItem()
{
    return fluxItem;
}

void transition(const V3i& area, uint32_t eid, FluxType type)
{
    if (type == kFluxPause) {
        if (fluxPreviousPhase == kPhaseIntro || fluxPhase != 0) {
            return;
        }
    } else if (fluxPhase != 0) {
        return;
    }
    if (!World::hasPos(area)) {
        return;
    }
    oldAreaPos = World::getPos();
    newAreaPos = area;
    fluxEid = eid;
    fluxType = type;
    fluxPreviousPhase = 0;
    fluxPhase = 0;
    // No phase queue is known for any type yet, so the transition records
    // its type and starts no phase.
    const bool moves = oldAreaPos != newAreaPos;
    Kit::log("[%d] Flux %s, %d phases, eid %d / %d, %ldk, %s%s%s", Tick::getTick(),
             Words::reverseLookup(Words::kFluxTypes, type).c_str(), 0, static_cast<int>(eid),
             static_cast<int>(Entity::count()), static_cast<long>(Kit::getMemoryUsage() / 1024),
             oldAreaPos.desc().c_str(), moves ? " => " : "", moves ? newAreaPos.desc().c_str() : "");
}

void tick(double step)
{
    // The current phase advances here; no transition has phases yet, so
    // none is ever current.
}

void animate(double frameTime)
{
    if (fluxPhase == 0) {
        RenderSystem::setFluxAlpha(1.0f);
    }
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

}  // namespace Flux
