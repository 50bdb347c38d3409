#pragma once
// gx::Layer: a node that covers the whole window. The game's screens, its
// play scene and its phases are layers under the one scene of the run, and
// each gets its per-step update from the game as a layer.

#include <string>

#include "scene/GXNode.h"

namespace gx {

class Layer : public Node {
public:
    static Layer* create();

    std::string getDescription() const override;
    // Takes the window's size.
    bool init() override;

protected:
    // Positioned by its lower-left corner, anchored at its middle.
    Layer();
    ~Layer() override;
};

}  // namespace gx
