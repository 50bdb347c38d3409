/*
 * Shifts the current point into the previous one on each move and converts to scene coordinates on
 * request, through the Director.
 */
#include "runtime/GXPointerTrail.h"

#include "runtime/GXDirector.h"

namespace gx {

void PointerTrail::movePointTo(float x, float y, bool firstIsPrevious)
{
    // Must come before the overwrite. On the first move it saves the default point.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        if (firstIsPrevious) {
            _prevPoint = _point;
        }
        _startPointCaptured = true;
    }
}

Vec2 PointerTrail::getLocation() const
{
    return Director::getInstance()->convertToGL(_point);
}

Vec2 PointerTrail::getPreviousLocation() const
{
    return Director::getInstance()->convertToGL(_prevPoint);
}

Vec2 PointerTrail::getStartLocation() const
{
    return Director::getInstance()->convertToGL(_startPoint);
}

Vec2 PointerTrail::getDelta() const
{
    // Converted before subtracting, so moving down the view gives a negative y.
    return getLocation() - getPreviousLocation();
}

}  // namespace gx
