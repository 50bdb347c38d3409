#pragma once
// The game's own particle node: a box of small coloured rectangles (motes)
// that move every frame and are all drawn with one custom command as
// coloured triangles. Six behaviours ("kinds"): 0 wandering motes that fade
// in and out, 1 smoke, 2 a waterfall, 3 a river, 4 rain with splashes, 5 a
// starfield. Motes are made when the node enters a running scene; the node
// steps them itself every frame while it is in the scene. Main thread only.

#include <cstdint>
#include <vector>

#include <GL/glew.h>

#include "renderer/GXMat4.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"
#include "scene/GXNode.h"

class Particles : public gx::Node {
public:
    struct Mote {
        // 0 normal, 1 dim, 2 large.
        int type = 0;
        // Unit direction of motion (kind 0 lets a change stay unnormalised).
        gx::Vec2 direction;
        // Lower-left corner, node units.
        gx::Vec2 position;
        float width = 1;
        float height = 1;
        gx::Color3B color = gx::Color3B::WHITE;
        int opacity = 255;  // 0..255
        // Rain only: 0 none, 1..5 a splash playing.
        int splashState = 0;
        float stateTime = 0;
        float stateDuration = 0;
        // Kind 0: fade clock, fade-in and fade-out lengths; rain: a splash's
        // start x, y and end x, y.
        float params[4] = {0, 0, 0, 0};

        // The type draw: one in twenty large, half of the rest normal, the
        // others dim.
        void setRandomType();
    };

    // Vertex layout: position, colour (normalised bytes), a texture
    // coordinate always 0.
    struct Vertex {
        float x = 0;
        float y = 0;
        gx::Color4B color;
        float u = 0;
        float v = 0;
    };
    static_assert(sizeof(Vertex) == 20, "the draw's attribute layout assumes 20-byte vertices");

    static constexpr int kMaxMotes = 4096;
    // Seconds a rain splash plays.
    static constexpr float kSplashDuration = 0.355f;

    // A node of that kind under parent, placed at the parent's anchor point
    // and anchored at its bottom middle; width and height are kept within
    // 2..9999. The parent owns it.
    static Particles* create(int kind, float width, float height, const gx::Vec2& vec, float speed, float density,
                             float fadeDuration, float particleScale, int minOpacity, int midOpacity, int maxOpacity,
                             const gx::Color3B& minColor, const gx::Color3B& midColor, const gx::Color3B& maxColor,
                             gx::Node* parent);

    ~Particles() override;
    void onEnter() override;
    void onExit() override;
    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
    // One frame of motion; writes six vertices per mote.
    void update(float dt) override;
    // Fades the motes (through alphaFactor); the node's own opacity stays.
    void setOpacity(uint8_t opacity) override;

    int getKind() const { return _kind; }
    void setKind(int kind) { _kind = kind; }
    const gx::Vec2& getVec() const { return _vec; }
    void setVec(const gx::Vec2& vec) { _vec = vec; }
    float getWidth() const { return _width; }
    void setWidth(float width) { _width = width; }
    float getHeight() const { return _height; }
    void setHeight(float height) { _height = height; }
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    float getDensity() const { return _density; }
    void setDensity(float density) { _density = density; }
    float getFadeDuration() const { return _fadeDuration; }
    void setFadeDuration(float fadeDuration) { _fadeDuration = fadeDuration; }
    float getParticleScale() const { return _particleScale; }
    void setParticleScale(float particleScale) { _particleScale = particleScale; }
    int getMinOpacity() const { return _minOpacity; }
    void setMinOpacity(int opacity) { _minOpacity = opacity; }
    int getMidOpacity() const { return _midOpacity; }
    void setMidOpacity(int opacity) { _midOpacity = opacity; }
    int getMaxOpacity() const { return _maxOpacity; }
    void setMaxOpacity(int opacity) { _maxOpacity = opacity; }
    const gx::Color3B& getMinColor() const { return _minColor; }
    void setMinColor(const gx::Color3B& color) { _minColor = color; }
    const gx::Color3B& getMidColor() const { return _midColor; }
    void setMidColor(const gx::Color3B& color) { _midColor = color; }
    const gx::Color3B& getMaxColor() const { return _maxColor; }
    void setMaxColor(const gx::Color3B& color) { _maxColor = color; }

    void setOpacities(int minOpacity, int midOpacity, int maxOpacity);
    void setOpacities(int opacity) { setOpacities(opacity, opacity, opacity); }
    void setColors(const gx::Color3B& minColor, const gx::Color3B& midColor, const gx::Color3B& maxColor);
    void setColors(const gx::Color3B& color) { setColors(color, color, color); }
    const gx::BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const gx::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // Room for n vertices; the buffer only grows, at least doubling.
    void ensureCapacity(int n);

    // Brings the motes up to the count the box, tiles and density ask for.
    void createMotes();
    // The count createMotes aims at (0..4096).
    int targetCount() const;

    std::vector<Mote>& getMotes() { return _motes; }
    const std::vector<Mote>& getMotes() const { return _motes; }
    float getAlphaFactor() const { return _alphaFactor; }
    int getVertexCount() const { return _vertexCount; }
    int getCapacity() const { return _capacity; }
    const Vertex* getVertices() const { return _vertices; }
    // Bytes the last draw sent to GL.
    size_t getUploadBytes() const { return static_cast<size_t>(_capacity) * sizeof(Vertex); }

protected:
    Particles();
    void onDraw(const gx::Mat4& transform, uint32_t flags);

private:
    // Where a rain drop that left its box at (x, y) splashes.
    void startSplash(Mote& mote, float x, float y);
    // The colour and opacity of smoke, waterfall and river motes by where
    // they stand in the box.
    void recolor(Mote& mote, float x, float y, float left, float bottom);

    int _kind = 0;
    gx::Vec2 _vec{0, 1};
    float _width = 16;
    float _height = 16;
    float _speed = 1;
    float _density = 1;
    float _fadeDuration = 1;
    float _particleScale = 1;
    int _minOpacity = 0;
    int _midOpacity = 128;
    int _maxOpacity = 255;
    gx::Color3B _minColor{255, 212, 48};
    gx::Color3B _midColor{255, 212, 48};
    gx::Color3B _maxColor{255, 212, 48};
    std::vector<Mote> _motes;
    float _alphaFactor = 1;
    GLuint _vao = 0;
    GLuint _vbo = 0;
    int _capacity = 16;
    int _vertexCount = 0;
    Vertex* _vertices = nullptr;
    gx::BlendFunc _blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
    gx::CustomCommand _command;
};
