// The game's draw node.
#include "look/DrawNode.h"

// Writes the opacity into the alpha of each buffered vertex, leaving its colour alone.
DrawNode::~DrawNode() = default;

void DrawNode::setOpacity(uint8_t opacity)
{
    gx::DrawNode::setOpacity(opacity);
    for (int i = 0; i < _bufferCount; ++i) {
        _buffer[i].colors.a = opacity;
    }
    _dirty = true;
}
