#pragma once
// A node that owns an offscreen frame buffer with a colour texture (and, when
// asked, a depth or depth-stencil buffer), lets nodes be drawn into it
// between begin and end, and shows the result through a child sprite flipped
// vertically (GL's rows run bottom-up).
//
// Nothing touches GL during begin/end: they queue commands inside a group,
// so the switch to the offscreen buffer, the clears and the switch back
// happen when the renderer runs the queue. Every begin needs its end in the
// same frame.
//
// Saving: names are plain file names inside the writable folder (no path
// separators, no ".."); the write happens when the queue is next rendered and
// its real result reaches the callback (and the log, when it failed).
//
// Main (GL) thread only.

#include <GL/glew.h>

#include <functional>
#include <string>

#include "platform/GXImage.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXNode.h"

namespace gx {

class Sprite;

class RenderTexture : public Node {
public:
    // Told the render texture, the full path and whether the file was written.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&, bool)>;

    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h);

    RenderTexture() = default;
    ~RenderTexture() override;

    [[nodiscard]] bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format);
    [[nodiscard]] bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                              GLuint depthStencilFormat);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    void clear(float r, float g, float b, float a);
    virtual void clearDepth(float depthValue);
    // At once, on whatever frame buffer is bound now.
    virtual void clearStencil(int stencilValue);

    // Queues a save of the texture under the writable folder: PNG when the
    // name holds ".png" (any case), else JPG. False, with a log line, for a
    // name that is empty, holds a path separator or "..", or when nothing
    // can be queued.
    bool saveToFile(const std::string& filename, bool isRGBA = true, const SaveCallback& callback = nullptr);
    bool saveToFile(const std::string& filename, Image::Format format, bool isRGBA = true,
                    const SaveCallback& callback = nullptr);
    // The texture's pixels in a new image owned by the caller, top row first
    // when flipped; null without a texture.
    Image* newImage(bool flipImage = true);

    void listenToBackground() {}
    void listenToForeground() {}

    unsigned int getClearFlags() const { return _clearFlags; }
    void setClearFlags(unsigned int flags) { _clearFlags = flags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int stencil) { _clearStencil = stencil; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);
    // The full viewport in pixels (where begin draws).
    const Rect& getFullViewport() const { return _fullViewport; }

    // ---- node
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    GX_DISALLOW_COPY_AND_ASSIGN(RenderTexture)

protected:
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);
    // Whether textures may have sides that are not powers of two (the
    // configuration's answer).
    virtual bool supportsNPOT() const;

    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile(const std::string& fullpath, bool isRGBA);
    // The projection that fits the window onto the texture.
    Mat4 fitProjection() const;
    // With the QCOM tiling extension: clears through the copy first.
    void clearTiledCopy();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullViewport;
    GLuint _fbo = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor{0, 0, 0, 0};
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    CustomCommand _saveToFileCommand;
    SaveCallback _saveFileCallback;

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;
};

}  // namespace gx
