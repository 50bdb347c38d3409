#pragma once
// A node that can show its subtree through a grid. While its grid is active
// the grid target (a node drawn here without being a child) and the children
// are drawn into the grid's texture, and the texture is then drawn through
// the grid's mesh; without a grid, or with an inactive one, the subtree is
// drawn straight to the screen: target first, then the children below zero,
// the node itself and the other children.
//
// Everything the node draws goes into one render queue of its own, bracketed
// by the grid's beforeDraw and afterDraw. The node retains its target and its
// grid. Main thread only.

#include "renderer/GXGeometry.h"
#include "renderer/GXRenderCommand.h"
#include "scene/GXNode.h"

namespace gx {

class GridBase;

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    // Grids that effects make for this node cover the rect.
    static NodeGrid* create(const Rect& rect);

    GridBase* getGrid() { return _nodeGrid; }
    const GridBase* getGrid() const { return _nodeGrid; }
    // Retains the new grid and releases the old one; null is allowed.
    void setGrid(GridBase* grid);
    Node* getTarget() const { return _gridTarget; }
    void setTarget(Node* target);
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& gridRect) { _gridRect = gridRect; }

    void onGridBeginDraw();
    void onGridEndDraw();

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    GX_DISALLOW_COPY_AND_ASSIGN(NodeGrid)

protected:
    NodeGrid() = default;
    ~NodeGrid() override;

    Node* _gridTarget = nullptr;
    GridBase* _nodeGrid = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
    Rect _gridRect = Rect::ZERO;
};

}  // namespace gx
