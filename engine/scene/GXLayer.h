#pragma once
// Layers: nodes that cover the whole window.
//
// gx::Layer switches touch, keyboard and acceleration listeners on and off
// for itself; the listeners call the layer's virtual callbacks, so a derived
// layer only overrides what it handles. The game's screens, its play scene
// and its phases are layers under the one scene of the run.
// gx::LayerColor draws its content size as one flat rectangle (one draw call
// per camera, vertices transformed on the CPU); gx::LayerGradient gives its
// four corners colours mixed along a direction; gx::LayerMultiplex shows one
// of a list of layers as its child.

#include <cstdarg>
#include <string>
#include <vector>

#include "renderer/GXRenderCommand.h"
#include "renderer/GXVec3.h"
#include "runtime/GXEventKeyboard.h"
#include "runtime/GXTouch.h"
#include "runtime/GXVector.h"
#include "scene/GXNode.h"
#include "scene/GXProtocols.h"

namespace gx {

struct Acceleration;
class Event;
class EventListener;

class Layer : public Node {
public:
    static Layer* create();

    std::string getDescription() const override;
    // Takes the window's size.
    bool init() override;

    // Touch listener switch. Mode ALL_AT_ONCE calls the onTouches* callbacks,
    // any other mode the one-by-one onTouch* callbacks (swallowing as set).
    bool isTouchEnabled() const { return _touchEnabled; }
    void setTouchEnabled(bool enabled);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event) {}
    virtual void onTouchEnded(Touch* touch, Event* event) {}
    virtual void onTouchCancelled(Touch* touch, Event* event) {}
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {}
    virtual void onAcceleration(Acceleration* acc, Event* event) {}

    // A change while touch is on replaces the listener at once.
    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    // Passed on to the device only while enabled and running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event) {}
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event) {}
    // Older names of the keyboard switch.
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    // The listeners this layer registered (the dispatcher owns them).
    EventListener* getTouchListener() const { return _touchListener; }
    EventListener* getKeyboardListener() const { return _keyboardListener; }
    EventListener* getAccelerationListener() const { return _accelerationListener; }

protected:
    // Positioned by its lower-left corner, anchored at its middle.
    Layer();
    ~Layer() override;

private:
    void addTouchListener();
    void replaceTouchListener();

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

// A layer that draws its content size in one colour per corner.
class LayerColor : public Layer, public BlendProtocol {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    std::string getDescription() const override;
    // Transparent black over the whole window.
    bool init() override;
    bool initWithColor(const Color4B& color);
    bool initWithColor(const Color4B& color, float width, float height);

    void changeWidthAndHeight(float w, float h) { setContentSize(Size(w, h)); }
    void changeWidth(float w) { setContentSize(Size(w, _contentSize.height)); }
    void changeHeight(float h) { setContentSize(Size(_contentSize.width, h)); }

    // Keeps the corners on the content size.
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onDraw(const Mat4& transform, uint32_t flags);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    // Lower-left, lower-right, upper-left, upper-right.
    const Vec2* getCornerPositions() const { return _squareVertices; }
    const Color4F* getCornerColors() const { return _squareColors; }

    LayerColor();
    ~LayerColor() override;

protected:
    void updateColor() override;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

// Corner colours mixed from the node's colour (the start) to an end colour
// along a direction. Compressed interpolation stretches the mix so that the
// extreme corners get the pure colours.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& v);

    std::string getDescription() const override;
    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& v);

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& alongVector);
    const Vec2& getVector() const { return _alongVector; }
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

    LayerGradient();
    ~LayerGradient() override;

protected:
    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

// Holds layers and shows the enabled one as its only layer child. Indices
// are the caller's to keep in range.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    // The layers in order; the list ends at the first null.
    static LayerMultiplex* create(Layer* layer, ...);
    static LayerMultiplex* createWithLayer(Layer* layer);
    static LayerMultiplex* createWithArray(const Vector<Layer*>& arrayOfLayers);

    std::string getDescription() const override;
    bool init() override;
    bool initWithArray(const Vector<Layer*>& arrayOfLayers);

    // Appended, not shown.
    void addLayer(Layer* layer);
    void switchTo(int n);
    // Also releases the layer shown until now and leaves its place empty.
    void switchToAndReleaseMe(int n);

    int getEnabledLayer() const { return static_cast<int>(_enabledLayer); }
    // A place emptied by switchToAndReleaseMe holds null.
    const std::vector<Layer*>& getLayers() const { return _layers; }

    LayerMultiplex();
    ~LayerMultiplex() override;

protected:
    bool initWithLayers(Layer* layer, va_list params);
    // Whether index n holds a layer; logs when not.
    bool holds(int n) const;
    void show(int n);

    unsigned int _enabledLayer = 0;
    std::vector<Layer*> _layers;  // each retained once
};

// A layer that answers the colour and opacity interface with the node's own.
class __LayerRGBA : public Layer, public __RGBAProtocol {
public:
    __LayerRGBA() = default;

    uint8_t getOpacity() const override { return Layer::getOpacity(); }
    uint8_t getDisplayedOpacity() const override { return Layer::getDisplayedOpacity(); }
    void setOpacity(uint8_t opacity) override { Layer::setOpacity(opacity); }
    void updateDisplayedOpacity(uint8_t parentOpacity) override { Layer::updateDisplayedOpacity(parentOpacity); }
    bool isCascadeOpacityEnabled() const override { return Layer::isCascadeOpacityEnabled(); }
    void setCascadeOpacityEnabled(bool enabled) override { Layer::setCascadeOpacityEnabled(enabled); }
    const Color3B& getColor() const override { return Layer::getColor(); }
    const Color3B& getDisplayedColor() const override { return Layer::getDisplayedColor(); }
    void setColor(const Color3B& color) override { Layer::setColor(color); }
    void updateDisplayedColor(const Color3B& parentColor) override { Layer::updateDisplayedColor(parentColor); }
    bool isCascadeColorEnabled() const override { return Layer::isCascadeColorEnabled(); }
    void setCascadeColorEnabled(bool enabled) override { Layer::setCascadeColorEnabled(enabled); }
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
};

}  // namespace gx
