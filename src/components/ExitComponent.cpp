/*
 * Builds exits that lead to an area, start a flux or both, and searches the entities' exits for
 * one of them.
 */
#include "components/ExitComponent.h"

#include "area/Area.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"

ExitComponent::ExitComponent() : area(V3i::INVALID)
{
}

// The destination is read from the current area at construction, so its exitDest must be set
// before.
ExitComponent::ExitComponent(const ValTree& tree)
    : area(Area::area().exitDest),
      flux(static_cast<FluxType>(Kit::parseEnumWord(tree.getChild("flux").getStr(), Words::kFluxTypes))),
      disabled(tree.getChild("disabled").getInt() > 0)
{
}

ExitComponent::ExitComponent(const V3i& area, FluxType flux) : area(area), flux(flux)
{
}

bool ExitComponent::empty() const
{
    return area == V3i::INVALID && flux == 0;
}

bool ExitComponent::operator==(const ExitComponent& o) const
{
    return area == o.area && flux == o.flux && disabled == o.disabled;
}

uint32_t ExitComponent::find(const V3i& area, FluxType flux)
{
    const bool byArea = area != V3i::INVALID;
    for (uint32_t eid : Entity::getAll(cid)) {
        const auto& exit = Entity::get<ExitComponent>(eid);
        // Either match is enough; byArea keeps an invalid area from matching exits that hold only
        // a flux.
        if (exit.full() && ((byArea && exit.area == area) || exit.flux == flux)) {
            return eid;
        }
    }
    return 0;
}
