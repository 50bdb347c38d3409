#pragma once
// An exit: a place (the area's edge, stairs, an elevator, a hole) whose
// touch starts a transition to another area. The exit system enables,
// disables, locks and unlocks exits.

#include <cstdint>

#include "base/Constants.h"
#include "entity/Entity.h"
#include "base/KitTypes.h"

class ValTree;

class ExitComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 10;

    ExitComponent();  // blank: leads nowhere
    // Leads where the current area's exit leads; "flux" (a Words::kFluxTypes
    // word) and "disabled" (above 0).
    explicit ExitComponent(const ValTree& tree);
    ExitComponent(const V3i& area, FluxType flux);

    bool empty() const override;
    bool operator==(const ExitComponent& other) const;

    // The first exit, in list order, that leads to area (when area is valid)
    // or starts flux; 0 when none.
    static uint32_t find(const V3i& area, FluxType flux);

    V3i area;
    FluxType flux = 0;       // the transition it starts
    bool disabled = false;   // not taken when touched
};
