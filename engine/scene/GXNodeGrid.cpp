/*
 * Records a grid node's drawing into a render group of its own, in commands the renderer runs
 * later. visit() opens the group, queues the begin callback, lets the target, the children and the
 * node itself queue their drawing, then queues the end callback and closes the group. The
 * callbacks look at the grid again when they run, so a grid that is absent or inactive by then is
 * left alone. The setters only swap counted references, which the destructor gives back.
 */
#include "scene/GXNodeGrid.h"

#include <new>

#include "actions/GXGrid.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"

namespace gx {

NodeGrid* NodeGrid::create()
{
    auto* node = new (std::nothrow) NodeGrid();
    if (node == nullptr) {
        return nullptr;
    }
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

NodeGrid* NodeGrid::create(const Rect& rect)
{
    NodeGrid* node = create();
    if (node != nullptr) {
        node->setGridRect(rect);
    }
    return node;
}

NodeGrid::~NodeGrid()
{
    GX_SAFE_RELEASE(_nodeGrid);
    GX_SAFE_RELEASE(_gridTarget);
}

void NodeGrid::setGrid(GridBase* grid)
{
    // Retaining before releasing matters when the same grid is set again: a count of 1 goes to 2
    // and back, where the other order could destroy it.
    GX_SAFE_RETAIN(grid);
    GX_SAFE_RELEASE(_nodeGrid);
    _nodeGrid = grid;
}

void NodeGrid::setTarget(Node* target)
{
    GX_SAFE_RETAIN(target);
    GX_SAFE_RELEASE(_gridTarget);
    _gridTarget = target;
}

void NodeGrid::onGridBeginDraw()
{
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) {
        _nodeGrid->beforeDraw();
    }
}

void NodeGrid::onGridEndDraw()
{
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) {
        _nodeGrid->afterDraw(this);
    }
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) {
        return;
    }
    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) != 0 || _transformUpdated;
    if (dirty) {
        _modelViewTransform = this->transform(parentTransform);
    }
    _transformUpdated = false;
    // The target and the children get this flag, so a move of this node makes them renew their own
    // matrices.
    const uint32_t flags = dirty ? static_cast<uint32_t>(FLAGS_TRANSFORM_DIRTY) : 0u;

    // The renderer is given pointers to the group, begin and end commands, so they are members;
    // locals would be gone when the queue is drawn.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    Director::Projection beforeProjectionType = Director::Projection::_3D;
    // Read once for the whole visit, so the projection saved here is put back below even if a
    // child swaps the grid meanwhile.
    const bool gridActive = _nodeGrid != nullptr && _nodeGrid->isActive();
    if (gridActive) {
        beforeProjectionType = _director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    _gridBeginCommand.func = [this] { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    if (_gridTarget != nullptr) {
        _gridTarget->visit(renderer, _modelViewTransform, flags);
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        // Sorting comes first because the loops share one index: with local Z orders -2, -1, 0 and
        // 3, two children are visited, the node draws, and the second loop goes on from the third.
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child == nullptr || child->getLocalZOrder() >= 0) {
                break;
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    if (gridActive) {
        _director->setProjection(beforeProjectionType);
    }

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this] { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);

    // The group and the matrix pushed above are popped here, so a new early return between the two
    // ends would leave both stacks unbalanced.
    renderer->popGroup();
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

}  // namespace gx
