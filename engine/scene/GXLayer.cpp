/*
 * Makes window-sized nodes that receive input, draw a coloured rectangle or switch between layers.
 * The enable setters register listeners whose lambdas call the layer's virtual methods, and remove
 * them when switched off. For drawing, size changes write local corners and colour changes write
 * corner colours; draw() queues a command and transforms the corners, and onDraw() hands those
 * arrays to OpenGL from the layer's own memory. The multiplexer keeps one reference to each listed
 * layer and adds the enabled one as a child, so hidden layers stay alive.
 */
#include "scene/GXLayer.h"

#include <cmath>
#include <new>

#include "platform/GXCommon.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXVec4.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXCreateWith.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventAcceleration.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerAcceleration.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXString.h"

namespace gx {

namespace {

}  // namespace

// ---- Layer ------------------------------------------------------------------------------------

Layer::Layer()
{
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create()
{
    Layer* layer = new (std::nothrow) Layer();
    // A failed init falls through to the delete below. On success the first reference goes to the
    // autorelease pool, so a caller that keeps the layer must retain it or add it to a parent.
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

std::string Layer::getDescription() const
{
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

bool Layer::init()
{
    // This call is virtual: in a LayerColor it reaches the override that also moves the corners.
    setContentSize(_director->getWinSize());
    return true;
}

bool Layer::onTouchBegan(Touch*, Event*)
{
    // The one-by-one listener passes this answer on: true accepts the touch, and an override
    // returns false to decline it.
    return true;
}

void Layer::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (enabled) {
        if (_touchListener == nullptr) {
            addTouchListener();
        }
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        // The dispatcher may free the listener once it is removed, so the pointer is cleared and
        // getTouchListener() cannot return a stale one.
        _touchListener = nullptr;
    }
}

// Builds the listener from the mode and swallow flag as they stand now; later changes reach it
// through replaceTouchListener(). The lambdas hold a bare this and make virtual calls, so a
// derived layer's overrides run.
void Layer::addTouchListener()
{
    if (_touchMode == Touch::DispatchMode::ALL_AT_ONCE) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
        _touchListener = listener;
    } else {
        auto* listener = EventListenerTouchOneByOne::create();
        // Only this branch reads the swallow flag; in ALL_AT_ONCE mode it is stored without effect
        // on the listener.
        listener->setSwallowTouches(_swallowsTouches);
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    }
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

// Rebuilds the listener so that a changed setting takes effect. With touch off there is nothing to
// swap: the setting waits in its field until setTouchEnabled(true) calls addTouchListener().
void Layer::replaceTouchListener()
{
    if (!_touchEnabled) {
        return;
    }
    _eventDispatcher->removeEventListener(_touchListener);
    _touchListener = nullptr;
    addTouchListener();
}

void Layer::setTouchMode(Touch::DispatchMode mode)
{
    if (_touchMode != mode) {
        _touchMode = mode;
        replaceTouchListener();
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches != swallowsTouches) {
        _swallowsTouches = swallowsTouches;
        replaceTouchListener();
    }
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (_keyboardEnabled == enabled) {
        return;
    }
    _keyboardEnabled = enabled;
    // Runs in both directions. When switching on, the pointer is already null, since switching off
    // clears it; the removal therefore matters when switching off.
    _eventDispatcher->removeEventListener(_keyboardListener);
    _keyboardListener = nullptr;
    if (enabled) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _keyboardListener = listener;
    }
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    Device::setAccelerometerEnabled(enabled);
    _eventDispatcher->removeEventListener(_accelerationListener);
    _accelerationListener = nullptr;
    if (enabled) {
        _accelerationListener =
            EventListenerAcceleration::create([this](Acceleration* acc, Event* e) { onAcceleration(acc, e); });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
    }
}

void Layer::setAccelerometerInterval(double interval)
{
    // An interval given at any other time is dropped, not remembered, so it has to be set after
    // enabling and once the layer is running.
    if (_accelerometerEnabled && _running) {
        Device::setAccelerometerInterval(static_cast<float>(interval));
    }
}

// ---- LayerColor -------------------------------------------------------------------------------

LayerColor::LayerColor()
{
    // Set once and kept for the layer's life: draw() refreshes only the order, transform and
    // flags, and the function reads the latter two back when the command runs.
    _customCommand.func = [this] { onDraw(_customCommand.getTransform(), _customCommand.getFlags()); };
}
LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create()
{
    return createWith<LayerColor>([](LayerColor* layer) { return layer->init(); });
}

LayerColor* LayerColor::create(const Color4B& color)
{
    return createWith<LayerColor>([&](LayerColor* layer) { return layer->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return createWith<LayerColor>([&](LayerColor* layer) { return layer->initWithColor(color, width, height); });
}

std::string LayerColor::getDescription() const
{
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

bool LayerColor::init()
{
    const Size size = _director->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size size = _director->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // Gives the layer the window's size first; the corners it writes are replaced below by the
    // requested size.
    Layer::init();
    // updateColor() stores colour channels that are not multiplied by alpha, so the blend function
    // has to do that multiplication.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    // setContentSize() writes just the coordinates that depend on the size. The others, such as
    // both of corner 0, must be zero, and this is where they are set.
    for (Vec2& corner : _squareVertices) {
        corner = Vec2(0.0f, 0.0f);
    }
    // Needs the displayed colour and opacity assigned above. In a gradient this call runs
    // LayerGradient::updateColor(), which also reads the gradient's own fields.
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

// Corners are in local space with the origin at corner 0. A size of 100 by 50 gives (0,0),
// (100,0), (0,50) and (100,50), the order the triangle strip needs.
void LayerColor::setContentSize(const Size& size)
{
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

// Must run after a change of displayed colour or opacity, because onDraw() reads only the array
// filled here. Channels are scaled from 0..255 to 0..1, so 255 becomes 1.0.
void LayerColor::updateColor()
{
    const Color4F flat(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                       _displayedOpacity / 255.0f);
    for (Color4F& color : _squareColors) {
        color = flat;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder, transform, flags);
    // The renderer gets a pointer to a member, so the layer must outlive the execution of the
    // queued command.
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 pos(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        _modelViewTransform.transformVector(&pos);
        // The division by w turns the result into a plain three-component position; with an affine
        // transform w stays 1 and the division changes nothing. onDraw() reads this array, so it
        // has to be filled before the command runs.
        _noMVPVertices[i] = Vec3(pos.x / pos.w, pos.y / pos.w, pos.z / pos.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_COLOR);
    // With no buffer bound, OpenGL takes the last argument of the next two calls as an address in
    // client memory. With a buffer left bound it would be read as an offset into that buffer.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors));
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four corners as a strip make two triangles, 0-1-2 and 1-2-3, which share the diagonal from
    // lower right to upper left.
    GX_GL_CHECK(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
}

// ---- LayerGradient ----------------------------------------------------------------------------

LayerGradient::LayerGradient() = default;
LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create()
{
    return createWith<LayerGradient>([](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return createWith<LayerGradient>([&](LayerGradient* layer) { return layer->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& v)
{
    return createWith<LayerGradient>([&](LayerGradient* layer) { return layer->initWithColor(start, end, v); });
}

std::string LayerGradient::getDescription() const
{
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& v)
{
    // These fields come before the base call because that call ends up in updateColor(), which
    // mixes from them.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = v;
    _compressedInterpolation = true;
    // The start alpha is already in _startOpacity, so the node itself begins fully opaque. Passing
    // start.a here would multiply it in twice.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity)
{
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& alongVector)
{
    _alongVector = alongVector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compress)
{
    _compressedInterpolation = compress;
    updateColor();
}

// Replaces the flat corner colours with a mix of start and end, weighted by how far each corner
// lies along the direction. The setters call it so that a change shows in the next draw.
void LayerGradient::updateColor()
{
    LayerColor::updateColor();
    const float h = std::sqrt(_alongVector.x * _alongVector.x + _alongVector.y * _alongVector.y);
    // A zero vector has no direction and would divide by zero below; the corners then keep the
    // flat start colour just written by the base class.
    if (h == 0.0f) {
        return;
    }
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Scales u until |x| + |y| is sqrt(2), the sum at which the extreme factors below reach
        // exactly 0 and 1. (0,-1) becomes (0,-1.414), while a 45-degree unit vector already has
        // that sum and keeps its length.
        const float c = std::sqrt(2.0f) / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * c, u.y * c);
    }
    // The node's opacity scales both ends. A start opacity of 128 under a displayed opacity of 128
    // gives an alpha of about 0.25.
    const float o = _displayedOpacity / 255.0f;
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * o / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f, _endOpacity * o / 255.0f);
    const float r = std::sqrt(2.0f);
    const float d = 2.0f * r;
    // Each factor is the share of the start colour at one corner, in vertex order. For the default
    // (0,-1), compressed, the lower corners get 0 and the upper ones 1: start on top, end below.
    // Uncompressed they get about 0.15 and 0.85, so neither pure colour reaches a corner.
    const float factors[4] = {(r + u.x + u.y) / d, (r - u.x + u.y) / d, (r + u.x - u.y) / d, (r - u.x - u.y) / d};
    for (int i = 0; i < 4; ++i) {
        const float f = factors[i];
        _squareColors[i] = Color4F(E.r + (S.r - E.r) * f, E.g + (S.g - E.g) * f, E.b + (S.b - E.b) * f,
                                   E.a + (S.a - E.a) * f);
    }
}

// ---- LayerMultiplex ---------------------------------------------------------------------------

LayerMultiplex::LayerMultiplex() = default;

// Gives back the reference taken by addLayer(). Places emptied by switchToAndReleaseMe() are null
// and were released there.
LayerMultiplex::~LayerMultiplex()
{
    for (Layer* layer : _layers) {
        if (layer != nullptr) {
            layer->cleanup();
            layer->release();
        }
    }
}

LayerMultiplex* LayerMultiplex::create()
{
    return createWith<LayerMultiplex>([](LayerMultiplex* multiplex) { return multiplex->init(); });
}

LayerMultiplex* LayerMultiplex::create(Layer* layer, ...)
{
    va_list params;
    va_start(params, layer);
    LayerMultiplex* multiplex =
        createWith<LayerMultiplex>([&](LayerMultiplex* m) { return m->initWithLayers(layer, params); });
    va_end(params);
    return multiplex;
}

LayerMultiplex* LayerMultiplex::createWithLayer(Layer* layer)
{
    // The null ends the argument list that initWithLayers() walks; without it va_arg would read
    // past the arguments.
    return create(layer, nullptr);
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& arrayOfLayers)
{
    return createWith<LayerMultiplex>([&](LayerMultiplex* m) { return m->initWithArray(arrayOfLayers); });
}

std::string LayerMultiplex::getDescription() const
{
    return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", _tag, static_cast<int>(_layers.size()));
}

bool LayerMultiplex::init()
{
    Layer::init();
    // Index 0 counts as enabled although nothing is shown yet. Layers given to addLayer()
    // afterwards appear only after a switchTo().
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithLayers(Layer* layer, va_list params)
{
    if (layer == nullptr) {
        log("LayerMultiplex: no first layer");
        return false;
    }
    Layer::init();
    _layers.reserve(5);
    for (Layer* next = layer; next != nullptr; next = va_arg(params, Layer*)) {
        addLayer(next);
    }
    // Valid because the check above guarantees at least one layer in the list.
    show(0);
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& arrayOfLayers)
{
    if (arrayOfLayers.size() == 0) {
        log("LayerMultiplex: no layers");
        return false;
    }
    Layer::init();
    for (Layer* layer : arrayOfLayers) {
        addLayer(layer);
    }
    show(0);
    return true;
}

// The vector holds raw pointers, so the reference is taken by hand; it keeps a layer alive while
// it is not a child. The layer must not be null.
void LayerMultiplex::addLayer(Layer* layer)
{
    layer->retain();
    _layers.push_back(layer);
}

bool LayerMultiplex::holds(int n) const
{
    // The negative test comes first, since -1 cast to size_t would be a huge number. With three
    // layers, 0 to 2 pass unless that place was emptied.
    if (n < 0 || static_cast<size_t>(n) >= _layers.size() || _layers[static_cast<size_t>(n)] == nullptr) {
        log("LayerMultiplex: no layer at %d", n);
        return false;
    }
    return true;
}

// Does no checking: callers must have verified the index and taken the previous layer off.
void LayerMultiplex::show(int n)
{
    _enabledLayer = static_cast<unsigned int>(n);
    addChild(_layers[_enabledLayer]);
}

void LayerMultiplex::switchTo(int n)
{
    // Checked before anything is removed, so a bad index leaves the current layer on screen.
    if (!holds(n)) {
        return;
    }
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer] != nullptr) {
        // The layer leaves the tree with cleanup but survives through the list's reference, so it
        // can be shown again later.
        removeChild(_layers[_enabledLayer], true);
    }
    show(n);
}

void LayerMultiplex::switchToAndReleaseMe(int n)
{
    if (!holds(n)) {
        return;
    }
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer] != nullptr) {
        removeChild(_layers[_enabledLayer], true);
        // Released only after its removal from the tree, so the list's reference keeps it valid
        // during removeChild(). The null then tells holds() and the destructor to pass over this
        // place.
        _layers[_enabledLayer]->release();
        _layers[_enabledLayer] = nullptr;
    }
    show(n);
}

}  // namespace gx
