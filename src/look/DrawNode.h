#pragma once
// The game's draw node: an engine draw node whose opacity also fades the
// shapes already drawn into it.
// Main thread only.

#include "scene/GXDrawNode.h"

class DrawNode : public gx::DrawNode {
public:
    ~DrawNode() override;
    // The node's opacity, and the alpha of every triangle vertex drawn so far.
    void setOpacity(uint8_t opacity) override;
};
