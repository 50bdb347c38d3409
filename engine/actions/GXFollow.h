#pragma once
// Keeps its target (a layer, usually) placed so that the followed node stays
// in the middle of the screen, optionally without showing anything outside a
// world rectangle. The screen size is taken once, when the action is made.
// It is done when the followed node leaves the running scene.

#include "actions/GXAction.h"
#include "renderer/GXGeometry.h"

namespace gx {

class Follow : public Action {
public:
    // A zero rectangle means no world bounds. The followed node must not be
    // null (null gives null).
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);

    Follow() = default;
    ~Follow() override;

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }
    Node* getFollowedNode() const { return _followedNode; }

    // Both give a new Follow of the same node and rectangle.
    Follow* clone() const override;
    Follow* reverse() const override;
    bool isDone() const override;
    void stop() override;
    void step(float dt) override;

protected:
    Node* _followedNode = nullptr;  // retained
    bool _boundarySet = false;
    // The world is no larger than the screen either way: nothing ever moves.
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    Rect _worldRect;
};

}  // namespace gx
