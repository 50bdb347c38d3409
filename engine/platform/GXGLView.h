#pragma once
// gx::GLView: the abstract view the director draws into. It holds the frame
// size, the design resolution the game lays its scene out in, the policy that
// maps one onto the other, and the resulting scale and viewport. Pointer
// input reaches the engine through its touch entry points.

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "runtime/GXEventTouch.h"
#include "runtime/GXRef.h"

namespace gx {

class Touch;

enum class ResolutionPolicy {
    // Each axis scaled on its own.
    EXACT_FIT = 0,
    // The larger scale on both axes; the design area overflows and is cropped.
    NO_BORDER = 1,
    // The smaller scale on both axes; bars on two sides.
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

class GLView : public Ref {
public:
    static void setGLContextAttrs(GLContextAttrs& glContextAttrs) { _glContextAttrs = glContextAttrs; }
    static GLContextAttrs getGLContextAttrs() { return _glContextAttrs; }
    static GLContextAttrs _glContextAttrs;

    ~GLView() override = default;

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollInputEvents() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design size alike.
    virtual void setFrameSize(float width, float height);
    virtual void setFrameZoomFactor(float zoomFactor) {}
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool isVisible) {}
    virtual int getRetinaFactor() const { return 1; }
    virtual bool setContentScaleFactor(float scaleFactor) { return false; }
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }

    // Pointer input, in frame pixels with the origin at the top left. Each
    // platform id becomes a touch in the lowest free of 15 slots, and the
    // listeners see the slot index as the touch's id.
    virtual void handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]);
    virtual void handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]);
    // The active touches, in slot order.
    std::vector<Touch*> getAllTouches() const;

    // Whether the view has a current GL context. Only a real window does: for
    // any other view (one that draws nothing) the director leaves GL alone.
    virtual bool hasGLContext() const { return false; }

    const std::string& getViewName() const { return _viewName; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // Recomputes the mapping from the frame and design sizes and the policy.
    void updateDesignResolutionSize();

protected:
    GLView() = default;
    // Frame pixels (origin top left) to the touch position the listeners see.
    Vec2 touchPosition(float x, float y) const;
    // Move, end and cancel: touches already down, by their platform ids.
    void handleKnownTouches(EventTouch::EventCode eventCode, int num, const intptr_t ids[], const float xs[],
                            const float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

}  // namespace gx
