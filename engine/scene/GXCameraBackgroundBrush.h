#pragma once
// What a camera draws before its nodes: brushes draw at once with GL, outside
// the renderer's queue, over the camera's viewport (the caller has applied
// it). Every camera starts with a depth brush of depth 1, which puts the
// depth buffer at the far value and leaves colours alone. A colour brush also
// fills the viewport with an opaque colour; the sky-box brush draws a cube
// texture around the camera; the none brush draws nothing.
//
// The depth and colour brushes restore the depth test, function and write
// mask they found; they leave colour writes on and the stencil write mask at
// 0xFFFFF. Main (GL) thread only.

#include <string>

#include "runtime/GXRef.h"
#include "runtime/gxTypes.h"

namespace gx {

class Camera;
class GLProgramState;
class TextureCube;

class CameraBackgroundBrush : public Ref {
public:
    enum class BrushType { NONE = 0, DEPTH = 1, COLOR = 2, SKYBOX = 3 };

    static CameraBackgroundBrush* createNoneBrush();
    static class CameraBackgroundDepthBrush* createDepthBrush(float depth = 0.0f);
    static class CameraBackgroundColorBrush* createColorBrush(const Color4F& color, float depth);
    // Positive and negative X, Y, Z. Null when a face cannot be loaded.
    static class CameraBackgroundSkyBoxBrush* createSkyboxBrush(const std::string& positiveX,
                                                               const std::string& negativeX,
                                                               const std::string& positiveY,
                                                               const std::string& negativeY,
                                                               const std::string& positiveZ,
                                                               const std::string& negativeZ);

    ~CameraBackgroundBrush() override;
    virtual BrushType getBrushType() const { return BrushType::NONE; }
    virtual void drawBackground(Camera* camera) {}
    virtual bool init() { return true; }
    // Null for the none brush, and for depth and colour brushes until their first draw.
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    GX_DISALLOW_COPY_AND_ASSIGN(CameraBackgroundBrush)

protected:
    CameraBackgroundBrush() = default;
    GLProgramState* _glProgramState = nullptr;
};

class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    static CameraBackgroundDepthBrush* create(float depth);

    BrushType getBrushType() const override { return BrushType::DEPTH; }
    void drawBackground(Camera* camera) override;
    bool init() override;
    // Clip-space depth written over the viewport: 1 is the far plane.
    void setDepth(float depth) { _depth = depth; }
    float getDepth() const { return _depth; }

protected:
    CameraBackgroundDepthBrush() = default;
    bool loadProgramState();
    float _depth = 0.0f;
    // The colour write mask while drawing: off for the depth brush.
    unsigned char _clearColor = 0;
    V3F_C4B_T2F_Quad _quad{};
};

class CameraBackgroundColorBrush : public CameraBackgroundDepthBrush {
public:
    static CameraBackgroundColorBrush* create(const Color4F& color, float depth);

    BrushType getBrushType() const override { return BrushType::COLOR; }
    bool init() override;
    // Drawn opaque: the clear program writes alpha 1.
    void setColor(const Color4F& color);

protected:
    CameraBackgroundColorBrush() = default;
    Color4F _color{0, 0, 0, 0};
};

class CameraBackgroundSkyBoxBrush : public CameraBackgroundBrush {
public:
    // Null when a face cannot be loaded.
    static CameraBackgroundSkyBoxBrush* create(const std::string& positiveX, const std::string& negativeX,
                                               const std::string& positiveY, const std::string& negativeY,
                                               const std::string& positiveZ, const std::string& negativeZ);
    // A brush without a texture yet.
    static CameraBackgroundSkyBoxBrush* create();

    ~CameraBackgroundSkyBoxBrush() override;
    BrushType getBrushType() const override { return BrushType::SKYBOX; }
    void drawBackground(Camera* camera) override;
    bool init() override;
    // Retained.
    void setTexture(TextureCube* texture);
    TextureCube* getTexture() const { return _texture; }

protected:
    CameraBackgroundSkyBoxBrush() = default;
    void initBuffer();

    unsigned int _vao = 0;
    unsigned int _vertexBuffer = 0;
    unsigned int _indexBuffer = 0;
    TextureCube* _texture = nullptr;
};

}  // namespace gx
