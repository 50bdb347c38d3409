/*
 * Maps a design-resolution coordinate space onto the window and turns platform touches into engine
 * touch events. The frame size comes first, then the design size and policy; from these
 * updateDesignResolutionSize derives the two scales and the viewport rectangle that the viewport,
 * scissor read-back and touch conversions rely on. Touches live in file-level tables shared by all
 * views: a begin claims a slot, moves look it up, and an end or cancel frees it. Each batch of
 * touches goes out through the director's event dispatcher as one event.
 */
#include "platform/GXGLView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <GL/glew.h>

#include "renderer/GXGLCheck.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXTouch.h"
#include "scene/GXCamera.h"

namespace gx {

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

// Touches are process-wide: they outlive any one view.
namespace {
constexpr int kTouchSlots = 15;
// A non-null entry holds the reference that came from new, until handleKnownTouches gives it up.
Touch* g_touches[kTouchSlots] = {};
// Bit i is set while slot i is taken.
unsigned int g_indexBitsUsed = 0;
// Platform touch id -> slot index.
std::map<intptr_t, int> g_touchIdReorderMap;

// Claims the lowest free slot at once: with bits 1011 it returns 2 and leaves 1111. The caller
// must fill the slot.
int takeUnusedSlot()
{
    for (int i = 0; i < kTouchSlots; ++i) {
        if ((g_indexBitsUsed & (1u << i)) == 0) {
            g_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

// Looks an id up without inserting it: -1 when unknown.
int slotOf(intptr_t id)
{
    // Indexing with [] would add an unknown id with slot 0, and a stray move would then drive
    // whatever touch holds that slot.
    auto it = g_touchIdReorderMap.find(id);
    return it != g_touchIdReorderMap.end() ? it->second : -1;
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches)
{
    // The event lives on the stack, so a listener must not keep a pointer to it.
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}
}  // namespace

void GLView::setFrameSize(float width, float height)
{
    // Overwrites the design size as well, while the scales and viewport keep their old values
    // until setDesignResolutionSize is called again.
    _designResolutionSize = _screenSize = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize.setSize(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize()
{
    // Guards the divisions below; the scales and viewport stay as they were and the director is
    // not told.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    // Example: a 1920x1080 screen with a 960x640 design starts with scales 2 and 1.6875. NO_BORDER
    // takes 2 and overflows vertically, SHOW_ALL takes 1.6875 and leaves side bars, and the
    // default keeps both and stretches.
    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // Rounded up so that the viewport is never narrower than the screen: 1920 / 1.6875 gives
        // 1138, not 1137.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }

    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    // Centres the viewport. In the example NO_BORDER gives a height of 1280 and a y of -100,
    // SHOW_ALL a width of 1620 and an x of 150.
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                          viewPortH);

    // Comes last, because the fixed policies may have changed the design size.
    Director::getInstance()->designResolutionChanged(getDesignResolutionSize());
}

Size GLView::getVisibleSize() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Only part of the design area fits on screen here: 1080 / 2 shows 540 of the 640 units.
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Half of what is cut off, in design units: (640 - 540) / 2 = 50.
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    // Scales first, then adds the offset, which is already in pixels.
    experimental::Viewport vp(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y,
                              w * _scaleX, h * _scaleY);
    Camera::setDefaultViewport(vp);
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    GX_GL_CHECK(glScissor(static_cast<GLint>(x), static_cast<GLint>(y),
                          static_cast<GLsizei>(w), static_cast<GLsizei>(h)));
}

bool GLView::isScissorEnabled()
{
    return GX_GL_CHECK(glIsEnabled(GL_SCISSOR_TEST)) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    GLfloat params[4];
    GX_GL_CHECK(glGetFloatv(GL_SCISSOR_BOX, params));
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

// ---- touches --------------------------------------------------------------------------

Vec2 GLView::touchPosition(float x, float y) const
{
    // The inverse of the viewport mapping: with a y offset of -100 and a scale of 2, screen y 0
    // becomes 50, the visible origin.
    return Vec2((x - _viewPortRect.origin.x) / _scaleX, (y - _viewPortRect.origin.y) / _scaleY);
}

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (slotOf(ids[i]) >= 0) {
            continue;  // already down
        }
        int slot = takeUnusedSlot();
        if (slot < 0) {
            continue;  // every slot is taken: the touch is dropped
        }
        Touch* touch = new Touch();
        g_touches[slot] = touch;
        Vec2 position = touchPosition(xs[i], ys[i]);
        // Listeners see the slot number as the touch's id, not the platform's id.
        touch->setTouchInfo(slot, position.x, position.y);
        g_touchIdReorderMap[ids[i]] = slot;
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(EventTouch::EventCode::BEGAN, touches);
    }
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleKnownTouches(EventTouch::EventCode::MOVED, num, ids, xs, ys);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleKnownTouches(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[])
{
    handleKnownTouches(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

void GLView::handleKnownTouches(EventTouch::EventCode eventCode, int num, const intptr_t ids[], const float xs[],
                                const float ys[])
{
    // Ended and cancelled touches leave their slots.
    const bool lifted = eventCode != EventTouch::EventCode::MOVED;
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        int slot = slotOf(ids[i]);
        if (slot < 0) {
            continue;  // unknown ids are skipped
        }
        Touch* touch = g_touches[slot];
        if (touch == nullptr) {
            // The tables disagree: drop the whole call, but do not leak the
            // touches already taken out of their slots.
            if (lifted) {
                for (Touch* taken : touches) {
                    taken->release();
                }
            }
            return;
        }
        Vec2 position = touchPosition(xs[i], ys[i]);
        touch->setTouchInfo(slot, position.x, position.y);
        touches.push_back(touch);
        if (lifted) {
            // The slot is freed before the dispatch, so listeners calling getAllTouches no longer
            // find this touch, and an id repeated in the same call is skipped as unknown.
            g_touches[slot] = nullptr;
            g_indexBitsUsed &= ~(1u << slot);
            g_touchIdReorderMap.erase(ids[i]);
        }
    }
    if (touches.empty()) {
        return;
    }
    dispatchTouches(eventCode, touches);
    if (lifted) {
        // The view's reference goes; a listener that needs a touch later retains it.
        for (Touch* touch : touches) {
            touch->release();
        }
    }
}

// Lists touches in slot order, not the order they went down. The pointers are borrowed: retain one
// to keep it past its end or cancel.
std::vector<Touch*> GLView::getAllTouches() const
{
    std::vector<Touch*> touches;
    for (int i = 0; i < kTouchSlots; ++i) {
        if ((g_indexBitsUsed & (1u << i)) != 0 && g_touches[i] != nullptr) {
            touches.push_back(g_touches[i]);
        }
    }
    return touches;
}

}  // namespace gx
