#pragma once
// A mouse button, movement or wheel turn, with the cursor's path so far.
// The window fills it in through the three setters and dispatches it.

#include "runtime/GXEvent.h"
#include "runtime/GXPointerTrail.h"

namespace gx {

class EventMouse : public Event, public PointerTrail {
public:
    enum class MouseEventType : int {
        MOUSE_NONE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_MOVE = 3,
        MOUSE_SCROLL = 4,
    };

    explicit EventMouse(MouseEventType mouseEventType);
    ~EventMouse() override;

    MouseEventType getMouseEventType() const { return _mouseEventType; }

    // A new cursor position in view coordinates. Unlike a touch, the first
    // position does not become the previous one, which stays at the origin.
    void setCursorPosition(float x, float y);
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    void setScrollData(float scrollX, float scrollY)
    {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

    // The window system's button number (0 left, 1 right, 2 middle), -1 for none.
    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }


private:
    MouseEventType _mouseEventType;
    int _mouseButton = -1;
    float _x = 0;
    float _y = 0;
    float _scrollX = 0;
    float _scrollY = 0;
};

}  // namespace gx
