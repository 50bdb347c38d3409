#pragma once
// The fixed-step update of the interface layers: every layer directly under
// the one scene of the run gets its update once per step, in child order,
// whether or not a player exists.

namespace gx {
class Node;
}

class LayerSystem {
public:
    // Updates the layers of the scene the director runs.
    static void tick(double dt);
    // Updates the children of parent that are layers. Children removed
    // during the pass stay valid until it ends, and children added during
    // it wait for the next step.
    static void tick(double dt, gx::Node* parent);
};
