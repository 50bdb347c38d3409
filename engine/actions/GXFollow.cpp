/*
 * Scrolls a target node so that another node appears at the centre of the screen, by setting the
 * target's position to half the screen minus the followed node's position. Initialisation turns
 * the world rectangle into limits for that position, and step clamps to them. The action holds its
 * reference to the followed node until it is destroyed, so isDone can still ask whether that node
 * runs.
 */
#include "actions/GXFollow.h"

#include <algorithm>
#include <utility>

#include "runtime/GXDirector.h"
#include "scene/GXNode.h"

namespace gx {

namespace {

// Bounds in either order.
float clampBetween(float value, float a, float b)
{
    if (a > b) {
        std::swap(a, b);
    }
    return value < a ? a : std::min(value, b);
}

}  // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    if (followedNode == nullptr) {
        return nullptr;
    }
    auto* follow = new Follow();
    follow->initWithTarget(followedNode, rect);
    follow->autorelease();
    return follow;
}

Follow::~Follow()
{
    GX_SAFE_RELEASE(_followedNode);
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    GX_SAFE_RETAIN(followedNode);
    GX_SAFE_RELEASE(_followedNode);
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    const Size winSize = Director::getInstance()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    if (_boundarySet) {
        // The limits are positions of the target, hence the negated signs. For a 480 x 320 screen
        // and a 1000 x 500 world at the origin, x may go from -520 to 0 and y from -180 to 0.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        // A world narrower (or lower) than the screen: centre it.
        if (_rightBoundary < _leftBoundary) {
            // A world 300 wide on a screen 480 wide gives 180 and 0, so both become 90, which
            // leaves 90 free on each side.
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) * 0.5f;
        }
        if (_topBoundary < _bottomBoundary) {
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) * 0.5f;
        }
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) {
            _boundaryFullyCovered = true;
        }
    }
    return true;
}

Follow* Follow::clone() const
{
    return create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const
{
    return clone();
}

bool Follow::isDone() const
{
    return _followedNode == nullptr || !_followedNode->isRunning();
}

void Follow::stop()
{
    _target = nullptr;
}

void Follow::step(float /*dt*/)
{
    if (_target == nullptr || _followedNode == nullptr) {
        return;
    }
    if (!_boundarySet) {
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
        return;
    }
    if (_boundaryFullyCovered) {
        return;
    }
    const Vec2 p = _halfScreenSize - _followedNode->getPosition();
    _target->setPosition(clampBetween(p.x, _leftBoundary, _rightBoundary),
                         clampBetween(p.y, _bottomBoundary, _topBoundary));
}

}  // namespace gx
