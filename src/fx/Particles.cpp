// The particle node: making the motes, stepping them every frame and
// drawing them all at once.
#include "fx/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "area/Area.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// A uniform number in 0..1 from the live generator, not the table.
float moteUniform()
{
    return static_cast<float>(Kit::deterministicRand(0)) / static_cast<float>(getDrandMax());
}

// The two limits are cumulative: below first gives a, from first up to second gives b, and the
// rest gives c. Limits of 0.3333 and 0.6666 make three nearly even shares.
gx::Color3B moteChoice(float r, const gx::Color3B& a, const gx::Color3B& b, const gx::Color3B& c, float first,
                  float second)
{
    return r < first ? a : (r < second ? b : c);
}

int moteChoice(float r, int a, int b, int c, float first, float second)
{
    return r < first ? a : (r < second ? b : c);
}

// The toolkit's clampf01 and colour mix, to the same numbers, written out
// where every smoke, waterfall and river mote takes them each frame: as
// calls into another file they were a third of the step's time.
inline float unitClamp(float x)
{
    // NaN becomes 0 and an infinity of either sign becomes 1, so the result can be used as a
    // mixing share without further tests.
    if (std::isnan(x)) {
        return 0;
    }
    if (std::isinf(x) || x > 1) {
        return 1;
    }
    return std::max(x, 0.0f);
}

// Channels are cut to whole numbers, not rounded: from 10 to 20 at t = 0.25 gives 12. t is not
// clamped here, so callers must keep it in 0..1.
inline gx::Color3B mixColor(const gx::Color3B& a, const gx::Color3B& b, float t)
{
    auto channel = [t](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(static_cast<int>(from * (1 - t) + to * t));
    };
    return gx::Color3B(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b));
}

}  // namespace

void Particles::Mote::setRandomType()
{
    // One draw splits into 5% type 2, 50% type 0 and 45% type 1. Type 2 motes are made double
    // width, and recolor gives type 1 half the opacity.
    const float r = drandf01();
    type = r < 0.05f ? 2 : (r < 0.55f ? 0 : 1);
}

Particles::Particles()
{
    _vertices = new Vertex[static_cast<size_t>(_capacity)];
    // The program is looked up at the first draw, so that a node can be
    // made and stepped before there is a GL context.
    // Set once: a frame's draw then only copies the transform.
    _command.func = [this]() { onDraw(_command.getTransform(), _command.getFlags()); };
}

Particles::~Particles()
{
    delete[] _vertices;
    _vertices = nullptr;
    // Both names stay 0 until the first draw, so a node that was never drawn makes no GL calls
    // here. The array is unbound through the state cache before it is deleted, so the cache does
    // not keep a dead name.
    if (_vbo != 0) {
        glDeleteBuffers(1, &_vbo);
    }
    if (_vao != 0) {
        gx::GL::bindVAO(0);
        glDeleteVertexArrays(1, &_vao);
    }
    unscheduleAllCallbacks();
    removeAllChildren();
}

Particles* Particles::create(int kind, float width, float height, const gx::Vec2& vec, float speed, float density,
                             float fadeDuration, float particleScale, int minOpacity, int midOpacity, int maxOpacity,
                             const gx::Color3B& minColor, const gx::Color3B& midColor, const gx::Color3B& maxColor,
                             gx::Node* parent)
{
    auto* node = new Particles();
    node->init();
    node->setCameraMask(Kit::getCameraFlag(), true);
    if (parent != nullptr) {
        const gx::Size& s = parent->getContentSize();
        const gx::Vec2& a = parent->getAnchorPoint();
        // Content size times anchor is the parent's anchor point in its own coordinates: a 40 by
        // 20 parent anchored at its middle puts the node at (20, 10).
        node->setPosition(s.width * a.x, s.height * a.y);
    }
    // With this anchor the box is centred on the node and rises from it: left is minus half the
    // width and bottom is 0.
    node->setAnchorPoint(gx::Vec2(0.5f, 0));
    node->_kind = kind;
    // The lower limit of 2 also keeps recolor from dividing by a zero width or height.
    node->_width = clampf(width, 2, 9999);
    node->_height = clampf(height, 2, 9999);
    node->_vec = vec;
    node->_speed = speed;
    node->_density = density;
    node->_fadeDuration = fadeDuration;
    node->_particleScale = particleScale;
    // The settings must be in place before addChild, since onEnter makes the motes from them and
    // later changes do not remake motes already present.
    node->setOpacities(minOpacity, midOpacity, maxOpacity);
    node->setColors(minColor, midColor, maxColor);
    if (parent != nullptr) {
        // The fraction stays in the global order and is cut from the local one: a parent at 3
        // gives 4.1 and 4.
        const float z = parent->getGlobalZOrder() + 1.1f;
        parent->addChild(node, static_cast<int>(z));
        node->setGlobalZOrder(z);
    }
    // The parent owns it; a node made without one is the caller's to add.
    if (parent != nullptr) {
        node->release();
    } else {
        node->autorelease();
    }
    return node;
}

void Particles::setOpacities(int minOpacity, int midOpacity, int maxOpacity)
{
    _minOpacity = minOpacity;
    _midOpacity = midOpacity;
    _maxOpacity = maxOpacity;
}

void Particles::setColors(const gx::Color3B& minColor, const gx::Color3B& midColor, const gx::Color3B& maxColor)
{
    _minColor = minColor;
    _midColor = midColor;
    _maxColor = maxColor;
}

void Particles::setOpacity(uint8_t opacity)
{
    // Only a factor is kept; the motes' own opacities are left alone, and the change shows once
    // update builds the next vertices.
    _alphaFactor = clampf01(static_cast<float>(opacity) / 255.0f);
}

void Particles::onEnter()
{
    gx::Node::onEnter();
    if (gx::Node* parent = getParent()) {
        const float sx = parent->getScaleX();
        const float sy = parent->getScaleY();
        // The inverse scale cancels the parent's, so mote sizes and speeds do not grow with it: a
        // parent at 2 gives 0.5. A zero scale gives 0 instead of a division by zero.
        setScale(sx != 0 ? 1 / sx : 0, sy != 0 ? 1 / sy : 0);
    } else {
        setScale(1, 1);
    }
    // The motes must exist before the zero-length update, which moves nothing but fills the
    // vertices, so the node has something to draw before its first scheduled step.
    createMotes();
    scheduleUpdateWithPriority(gx::Scheduler::PRIORITY_NON_SYSTEM_MIN);
    update(0);
}

void Particles::onExit()
{
    // The motes themselves are kept on leaving, which is what lets createMotes only top them up
    // when the node enters again.
    gx::Node::onExit();
    unscheduleAllCallbacks();
    removeAllChildren();
}

int Particles::targetCount() const
{
    float fx = Area::blockSize.x != 0 ? 1 / Area::blockSize.x : 1;
    float fy = Area::blockSize.y != 0 ? 1 / Area::blockSize.y : 1;
    // Written as a negated test so that NaN is caught along with negative sizes; both fall back to
    // 1.
    if (!(fx > 0)) {
        fx = 1;
    }
    if (!(fy > 0)) {
        fy = 1;
    }
    float n = 0;
    if (_kind == 5) {
        n = std::trunc(_density);
    } else {
        // Density counts once per axis, so doubling it makes four times the motes. Blocks of 8 by
        // 8, a box of 80 by 40 and density 2 give 10 * 2 * 5 * 2 = 200. Kind 5 takes the density
        // as the count itself.
        n = std::trunc(std::ceil(fx * std::max(1.0f, _width) * _density * std::max(1.0f, _height) * fy * _density));
    }
    if (!(n > 0)) {
        return 0;
    }
    // The cap is tested while n is still a float, because converting a value too large for int
    // would be undefined.
    return n >= static_cast<float>(kMaxMotes) ? kMaxMotes : static_cast<int>(n);
}

void Particles::createMotes()
{
    const int n = targetCount();
    const int present = static_cast<int>(_motes.size());
    // Never fewer than two once any are made; a node that enters again only
    // makes up what it lacks, so leaving and coming back keeps its count.
    const int wanted = n > 0 ? std::max(n, 2) : 0;
    if (wanted <= present) {
        return;
    }
    if (_kind == 4) {
        _blendFunc = gx::BlendFunc::ADDITIVE;
    }
    const gx::Vec2& anchor = getAnchorPoint();
    // k and m are the box's left and bottom edges relative to the node's origin, the same frame in
    // which update tests the edges.
    const float k = -anchor.x * _width;
    const float m = -anchor.y * _height;
    _motes.reserve(static_cast<size_t>(wanted));
    for (int j = present; j < wanted; ++j) {
        Mote mote;
        float s = _particleScale;
        // The four draws are shared between traits: r1 places the mote and also feeds its
        // direction, and r4 picks an opacity or sets fade times. Giving one a new use ties that
        // trait to the others.
        const float r1 = moteUniform();
        const float r2 = moteUniform();
        const float r3 = moteUniform();
        const float r4 = moteUniform();
        mote.setRandomType();
        if (_kind != 4) {
            mote.position = gx::Vec2(k + ((_width + k) - k) * r1, m + ((_height + m) - m) * r2);
            if (mote.type == 2) {
                mote.color = _minColor;
                s *= 2;
            } else {
                mote.color = mote.type == 1 ? applyTone(_minColor, 0.5f) : _minColor;
            }
            if (_kind == 5) {
                mote.opacity = moteChoice(r4, _minOpacity, _midOpacity, _maxOpacity, 0.3333f, 0.667f);
                mote.width = s;
                // Kind 5 heights are fixed at 2 or 1 and ignore the particle scale, which sets
                // only the width.
                mote.height = mote.type == 2 ? 2 : 1;
            } else if (_kind == 2) {
                mote.opacity = 0;
                mote.width = s;
                mote.height = s + 1 + static_cast<float>(drand(5));
            } else {
                // These motes start unseen; update works out their opacity, from the fade for kind
                // 0 and through recolor for kinds 1 to 3.
                mote.opacity = 0;
                mote.width = s;
                mote.height = s;
            }
        } else {
            mote.type = 0;
            // Kind 4 motes are spread over raised bands, each a full box height tall. With 11
            // motes and height 100, j = 5 gives 0.5 * 90 = 45, so that mote starts between 45 and
            // 145 above the box's bottom.
            const float layers = wanted > 1 ? static_cast<float>(j) / static_cast<float>(wanted - 1) : 0;
            const float y0 = layers * _height * 0.9f - anchor.y * _height;
            mote.position = gx::Vec2(k + r1 * _width, y0 + r2 * _height);
            mote.color = moteChoice(r3, _minColor, _midColor, _maxColor, 0.3333f, 0.6666f);
            mote.opacity = moteChoice(r4, _minOpacity, _midOpacity, _maxOpacity, 0.3333f, 0.6666f);
            mote.width = s;
            mote.height = s + 1 + static_cast<float>(drand(5));
        }
        // Without a set direction each mote gets its own, each part running from -1 to 1: r3 =
        // 0.75 gives x = 0.5.
        if (_vec.x == 0 && _vec.y == 0) {
            mote.direction = gx::Vec2(2 * (r3 - 0.5f), 2 * (r1 - 0.5f));
        } else {
            mote.direction = _vec;
            // Kinds 2, 4 and 5 keep exactly the given direction. For kind 4 this matters, as
            // update turns the whole set by the first mote's angle.
            if (_kind != 2 && _kind != 4 && _kind != 5) {
                mote.direction += gx::Vec2(0.1f * r1, 0.1f * r3);
            }
        }
        // Unit length leaves the pace to _speed, whatever the length of _vec.
        mote.direction.normalize();
        if (_kind == 0) {
            // Kind 0 uses params as age, rise time and fall time. The random starting age keeps
            // the motes from pulsing together. With a fade of 2 and r2 = r4 = 0.5 they are 1, 1.05
            // and 1.25.
            mote.params[0] = r4 * _fadeDuration;
            mote.params[1] = 0.5f * _fadeDuration + 0.1f * _fadeDuration * r2 - 0.05f;
            mote.params[2] = 0.6f * _fadeDuration + 0.1f * r4 * _fadeDuration - 0.05f;
            mote.params[3] = 0;
        }
        _motes.push_back(mote);
    }
    // Each mote is two triangles, six vertices. Making room here is what lets update write through
    // a bare pointer without checking bounds.
    ensureCapacity(6 * static_cast<int>(_motes.size()));
}

void Particles::ensureCapacity(int n)
{
    if (_vertices != nullptr && _capacity >= n) {
        return;
    }
    // The size at least doubles, so repeated small additions do not reallocate each time: a
    // capacity of 100 asked for 150 becomes 250.
    const int grown = _capacity + std::max(n, _capacity);
    auto* vertices = new Vertex[static_cast<size_t>(grown)];  // texture coordinates start at 0
    if (_vertices != nullptr) {
        std::copy(_vertices, _vertices + _capacity, vertices);
        delete[] _vertices;
    }
    _vertices = vertices;
    _capacity = grown;
}

void Particles::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags)
{
    if (_vertexCount <= 0) {
        return;
    }
    // This only queues the command; the GL work happens in onDraw when the renderer runs it. The
    // command is a member, so the node must outlive the queue that points to it.
    _command.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_command);
}

void Particles::onDraw(const gx::Mat4& transform, uint32_t)
{
    gx::GLProgram* program = getGLProgram();
    if (program == nullptr) {
        setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName(
            gx::GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
        program = getGLProgram();
        if (program == nullptr) {
            return;
        }
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    gx::GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    const bool shareable = gx::Configuration::getInstance()->supportsShareableVAO();
    if (_vbo == 0) {
        // Made at the first draw, so a node can be built and stepped
        // before there is a context.
        if (shareable) {
            glGenVertexArrays(1, &_vao);
        }
        glGenBuffers(1, &_vbo);
    }
    // The buffer must be bound before the attribute pointers are set, since each pointer records
    // the buffer bound at that moment and its last argument is then an offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(getUploadBytes()), _vertices, GL_STREAM_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto setPointers = [] {
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, x)));
        // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, color)));
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(Vertex, u)));
    };
    if (shareable) {
        // Enabled attributes and pointers are stored in the bound array. It is unbound after the
        // draw so that later attribute calls elsewhere do not alter it.
        gx::GL::bindVAO(_vao);
        glEnableVertexAttribArray(gx::GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(gx::GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(gx::GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setPointers();
    } else {
        // Without array objects the attribute switches are global, so they go through the state
        // cache, which must know what is enabled.
        gx::GL::enableVertexAttribs(gx::GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setPointers();
    }
    glDrawArrays(GL_TRIANGLES, 0, _vertexCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (shareable) {
        gx::GL::bindVAO(0);
    }
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(static_cast<uint64_t>(_vertexCount));
}

// x and y are where the drop left the box; update has already wrapped its position to the other
// side. The splash therefore plays at the exit from params, while the drop's real position keeps
// moving unseen.
void Particles::startSplash(Mote& mote, float x, float y)
{
    // Dividing by the pixel size turns layer pixels into world units: a node at 100 with x = 20
    // and a pixel size of 4 gives 30.
    const auto p = static_cast<float>(Kit::pixel());
    const gx::Vec2& n = getPosition();
    // The box is laid out in the layer's pixels; tiles are in world units.
    const float wx = p != 0 ? (n.x + x) / p : n.x + x;
    const float wy = p != 0 ? (n.y + y) / p : n.y + y;
    // Taking off 0.5 before rounding picks the column that contains the point, so 2.9 gives column
    // 2 for x. The row is the nearest one, so 2.6 gives row 3 for y.
    const TileType tile =
        Blocks::get(World::getPos(), static_cast<int>(lroundf(wx / Blocks::blockSizeX - 0.5f)),
                    static_cast<int>(lroundf(wy / Blocks::blockSizeY)));
    Anims::ripple(V3f(wx, wy, 0), 0);
    // Params 0 and 1 hold the start for each splash state. Params 2 and 3 are an end point in
    // states 2, 3 and 5 but a width and height in state 4, so update must read them by state.
    mote.params[0] = x;
    mote.params[1] = y;
    mote.params[2] = 0;
    mote.params[3] = 0;
    mote.stateTime = 0;
    mote.stateDuration = kSplashDuration;
    if (tile == 20) {  // sky: the drop falls on past the edge
        mote.splashState = 2;
        // The factor 100 * _speed is the same pace update uses, so the drop seems to keep its
        // speed past the edge.
        mote.params[2] = x + mote.direction.x * 100 * _speed * kSplashDuration;
        mote.params[3] = y + mote.direction.y * 100 * _speed * kSplashDuration;
    } else if (tile == 10) {  // water: it sinks
        mote.splashState = 3;
        mote.params[2] = x;
        mote.params[3] = y - 8;
    } else if (tile != 0) {
        // Other solid tiles leave the drop fading where it landed; state 1 needs no end point.
        mote.splashState = 1;
    } else if (drandf01() < 0.5f) {  // open ground: a flat splash
        mote.splashState = 4;
        mote.params[2] = 4;
        mote.params[3] = 1;
    } else {  // or a hop to the side
        mote.splashState = 5;
        // The hop keeps the drop's sideways sense; a drop with no sideways motion goes left.
        const float sideways = (mote.direction.x > 0 ? 1.0f : -1.0f) * 10 * drandf01();
        const float up = (mote.direction.y > 0 ? -1.0f : 1.0f) * 5 * drandf();
        mote.params[2] = x + sideways;
        mote.params[3] = y + up;
    }
}

void Particles::recolor(Mote& mote, float x, float y, float left, float bottom)
{
    // u and v measure how far the mote has come from the side it enters by, which is why they flip
    // for negative directions.
    float u = unitClamp(std::fabs(x - left) / _width);
    if (mote.direction.x < 0) {
        u = 1 - u;
    }
    float v = unitClamp(std::fabs(y - bottom) / _height);
    if (mote.direction.y < 0) {
        v = 1 - v;
    }
    const float a = u * std::fabs(_vec.x);
    const float b = v * std::fabs(_vec.y);
    // _vec weighs the two distances; with one part zero the sum is just the other, and with both
    // zero z stays 0 and the mote keeps the minimum colour.
    const float z = _vec.x != 0 && _vec.y != 0 ? unitClamp(std::sqrt(a * a + b * b)) : a + b;
    const float f = mote.type == 1 ? 0.5f : 1.0f;
    if (z < 0.5f) {
        mote.color = mixColor(_minColor, _midColor, 2 * z);
        mote.opacity = static_cast<int>(
            ((static_cast<float>(_midOpacity - _minOpacity) * 2 * z + static_cast<float>(_minOpacity)) * f *
             _alphaFactor));
    } else {
        // The second half is stretched back to 0..1. With z = 0.75 the colour is halfway from
        // middle to maximum, and opacities of 100 and 200 give 150, or 75 for type 1, before the
        // alpha factor.
        mote.color = mixColor(_midColor, _maxColor, 2 * (z - 0.5f));
        mote.opacity = static_cast<int>(
            ((static_cast<float>(_maxOpacity - _midOpacity) * 2 * (z - 0.5f) + static_cast<float>(_midOpacity)) *
             f * _alphaFactor));
    }
}

void Particles::update(float dt)
{
    // Cleared before the early return, so a node without motes queues nothing in draw.
    _vertexCount = 0;
    if (_motes.empty()) {
        return;
    }
    float sinT = 0;
    float cosT = 0;
    if (_kind == 4) {
        const gx::Vec2& d = _motes.front().direction;
        // The quarter turn makes straight down the upright case: direction (0, -1) has angle
        // -pi/2, theta becomes 0 and the drop stands unrotated.
        const float theta = std::atan2(d.y, d.x) + 1.5707964f;
        sinT = std::sin(theta);
        cosT = std::cos(theta);
    }
    const gx::Vec2& anchor = getAnchorPoint();
    const float count = static_cast<float>(_motes.size());
    // A speed of 1 is 100 units a second: speed 0.5 over 0.02 s moves a mote by 1.
    const float step = dt * _speed * 100;
    Vertex* out = _vertices;
    for (size_t index = 0; index < _motes.size(); ++index) {
        Mote& mote = _motes[index];
        const float i = static_cast<float>(index + 1);
        const float left = -anchor.x * _width;
        float bottom = -anchor.y * _height;
        if (_kind == 4) {
            // Each kind 4 mote has its own floor, so drops land at different heights. With 11
            // motes and height 100, the fifth mote's floor is raised by 5 / 10 * 90 = 45.
            bottom += (count > 1 ? i / (count - 1) : 0) * _height * 0.9f;
        }
        const float right = left + _width;
        const float top = bottom + _height;

        mote.position += mote.direction * step;
        // These copies are taken before wrapping and recolouring, so a wrapped mote is still drawn
        // at its exit point this frame, and what recolor sets shows on the next one.
        float x = mote.position.x;
        float y = mote.position.y;
        float w = mote.width;
        float h = mote.height;
        gx::Color3B color = mote.color;
        int alpha = static_cast<int>(static_cast<float>(mote.opacity) * _alphaFactor);
        bool rotated = _kind == 4;

        // A splashing mote skips edge tests and recolouring until its time is up, though its
        // position has already been stepped above.
        if (mote.splashState != 0) {
            mote.stateTime += dt;
            const float u = mote.stateDuration > 0 ? clampf01(mote.stateTime / mote.stateDuration) : 1;
            // p rises from 0 to 1 and falls back: u = 0.25 and u = 0.75 both give 0.5.
            const float p = u < 0.5f ? 2 * u : 2 - 2 * u;
            const float* sp = mote.params;
            const int faded =
                clampi(static_cast<int>(static_cast<float>(mote.opacity) * _alphaFactor * (1 - u)), 0, 255);
            switch (mote.splashState) {
            case 1:
                x = sp[0];
                y = sp[1];
                alpha = faded;
                break;
            case 2:
                x = mixf(sp[0], sp[2], u);
                y = mixf(sp[1], sp[3], u);
                alpha = faded;
                break;
            case 3:
                x = mixf(sp[0], sp[2], u);
                y = mixf(sp[1], sp[3], u);
                alpha = faded;
                w = 1;
                h = 1;
                rotated = false;
                break;
            case 4:
                // The flat splash widens and narrows about the landing point: p = 0.5 with a full
                // width of 4 gives w = 2, drawn from 1 left of it.
                w = p * sp[2];
                h = sp[3];
                x = sp[0] - w / 2;
                y = sp[1];
                rotated = false;
                break;
            default:
                x = mixf(sp[0], sp[2], u);
                // The hop adds an arc 8 units high at half time to the straight path between its
                // two ends.
                y = mixf(sp[1], sp[3], u) + 8 * p;
                alpha = clampi(static_cast<int>(static_cast<float>(mote.opacity) * _alphaFactor * 1.5f), 0, 255);
                w = 1;
                h = 1;
                rotated = false;
                break;
            }
            if (mote.stateTime >= mote.stateDuration) {
                mote.splashState = 0;
            }
        } else if (_kind == 0) {
            // The chance is per step, not per second, so motes wander more at higher frame rates.
            // The changed direction is not normalized again, so the pace varies too.
            if (drandf01() < 0.03f) {
                if (drandf01() < 0.5f) {
                    mote.direction.x = drandf();
                } else {
                    mote.direction.y = drandf();
                }
            }
            // The sign is forced inward instead of flipped, so a mote still outside on the next
            // step does not turn back out.
            if (x < left) {
                mote.direction.x = std::fabs(mote.direction.x);
            } else if (x > right) {
                mote.direction.x = -std::fabs(mote.direction.x);
            }
            if (y < bottom) {
                mote.direction.y = std::fabs(mote.direction.y);
            } else if (y > top) {
                mote.direction.y = -std::fabs(mote.direction.y);
            }
            // Opacity climbs to the maximum over a seconds, falls over b and then starts again.
            // With a = 1.05, b = 1.25 and limits 0 and 200, t = 0.525 gives about 100. Alpha is
            // set here as well, so the fade shows in the same frame.
            const float t = mote.params[0] + dt;
            mote.params[0] = t;
            const float a = mote.params[1];
            const float b = mote.params[2];
            const float minO = static_cast<float>(_minOpacity);
            const float maxO = static_cast<float>(_maxOpacity);
            const float opacity = t < a ? mixf(minO, maxO, a > 0 ? t / a : 1)
                                        : mixf(maxO, minO, b > 0 ? (t - a) / b : 1);
            mote.opacity = static_cast<int>(opacity);
            alpha = clampi(static_cast<int>(std::trunc(opacity) * _alphaFactor), 0, 255);
            if (t > a + b) {
                mote.params[0] = 0;
            }
        } else {
            bool wrapped = false;
            bool wrappedVertically = false;
            if (mote.position.x < left) {
                mote.position.x += _width;
                // A wrapped mote comes back at a random place along the opposite edge, so the
                // stream does not repeat a visible pattern.
                mote.position.y = drandf01() * _height + bottom;
                wrapped = true;
            } else if (mote.position.x > right) {
                mote.position.x -= _width;
                mote.position.y = drandf01() * _height + bottom;
                wrapped = true;
            }
            if (mote.position.y < bottom) {
                mote.position.y += _height;
                mote.position.x = drandf01() * _width + left;
                wrapped = wrappedVertically = true;
            } else if (mote.position.y > top) {
                mote.position.y -= _height;
                mote.position.x = drandf01() * _width + left;
                wrapped = wrappedVertically = true;
            }
            // Kinds 2, 4 and 5 keep their shape and heading for life; the others come back with a
            // slightly turned direction and a newly drawn type and size.
            if (wrapped && _kind != 2 && _kind != 4 && _kind != 5) {
                mote.direction.x += 0.1f * drandf();
                mote.direction.y += 0.1f * drandf();
                mote.direction.normalize();
                mote.setRandomType();
                const float size = mote.type == 2 ? 2 * _particleScale : _particleScale;
                mote.width = size;
                mote.height = size;
            }
            // A splash needs a vertical crossing; a drop that leaves by the side just wraps. The
            // exit point is passed, not the wrapped position.
            if (wrappedVertically && _kind == 4) {
                startSplash(mote, x, y);
            }
            if (_kind >= 1 && _kind <= 3) {
                recolor(mote, x, y, left, bottom);
            }
        }

        // The clamp comes before the byte cast, which would otherwise wrap values such as 256
        // round to 0.
        const gx::Color4B c(color.r, color.g, color.b, static_cast<uint8_t>(clampi(alpha, 0, 255)));
        if (rotated) {
            // The drop turns about its (x, y) corner: the width runs along (cos, sin) and the
            // height along (-sin, cos).
            const float x1 = x + w * cosT;
            const float y1 = y + w * sinT;
            const float x2 = x1 - h * sinT;
            const float y2 = y1 + h * cosT;
            const float x3 = x - h * sinT;
            const float y3 = y + h * cosT;
            out[0] = Vertex{x, y, c, 0, 0};
            out[1] = Vertex{x1, y1, c, 0, 0};
            out[2] = Vertex{x2, y2, c, 0, 0};
            out[3] = Vertex{x, y, c, 0, 0};
            out[4] = Vertex{x2, y2, c, 0, 0};
            out[5] = Vertex{x3, y3, c, 0, 0};
        } else {
            out[0] = Vertex{x, y, c, 0, 0};
            out[1] = Vertex{x + w, y, c, 0, 0};
            out[2] = Vertex{x + w, y + h, c, 0, 0};
            out[3] = Vertex{x, y, c, 0, 0};
            out[4] = Vertex{x + w, y + h, c, 0, 0};
            out[5] = Vertex{x, y + h, c, 0, 0};
        }
        // Each mote writes exactly six vertices in either branch, which keeps the pointer and
        // _vertexCount in step with the room made by createMotes.
        out += 6;
        _vertexCount += 6;
    }
}
