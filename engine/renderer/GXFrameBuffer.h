#pragma once
// Frame-buffer objects: a camera renders into one instead of the window. One
// frame buffer stands for the window itself (the default frame buffer).

#include <cstdint>
#include <set>

#include "renderer/GXPixelFormat.h"
#include "runtime/GXRef.h"
#include "runtime/gxTypes.h"

namespace gx {

class GLView;
class Texture2D;

namespace experimental {

// A rectangle: fractions of a target for cameras, pixels for the window's viewport.
struct Viewport {
    Viewport() = default;
    Viewport(float left, float bottom, float width, float height)
        : _left(left), _bottom(bottom), _width(width), _height(height)
    {
    }
    float _left = 0.0f;
    float _bottom = 0.0f;
    float _width = 1.0f;
    float _height = 1.0f;
};

class RenderTargetBase : public Ref {
public:
    enum class Type { RenderBuffer = 0, Texture2D = 1 };

    virtual bool init(unsigned int width, unsigned int height);
    virtual Texture2D* getTexture() const { return nullptr; }
    virtual unsigned int getBuffer() const { return 0; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    Type getType() const { return _type; }

protected:
    RenderTargetBase() = default;
    Type _type = Type::RenderBuffer;
    unsigned int _width = 0;
    unsigned int _height = 0;
};

// A colour texture the frame buffer draws into; whoever shows the result
// samples getTexture(). Its pixels start as zeros (transparent black).
class RenderTarget : public RenderTargetBase {
public:
    // Null when the texture cannot be made.
    static RenderTarget* create(unsigned int width, unsigned int height,
                                TexturePixelFormats::PixelFormat format = TexturePixelFormats::PixelFormat::RGBA8888);
    RenderTarget();
    ~RenderTarget() override;
    // The texture's upload result; on failure getTexture() stays null.
    [[nodiscard]] bool init(unsigned int width, unsigned int height, TexturePixelFormats::PixelFormat format);
    bool init(unsigned int width, unsigned int height) override;
    Texture2D* getTexture() const override { return _texture; }

    GX_DISALLOW_COPY_AND_ASSIGN(RenderTarget)

private:
    Texture2D* _texture = nullptr;
};

// A packed depth-and-stencil render buffer.
class RenderTargetDepthStencil : public RenderTargetBase {
public:
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);
    RenderTargetDepthStencil() = default;
    ~RenderTargetDepthStencil() override;
    bool init(unsigned int width, unsigned int height) override;
    unsigned int getBuffer() const override { return _depthStencilBuffer; }

private:
    unsigned int _depthStencilBuffer = 0;
};

// A colour render buffer (RGBA4).
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height);
    RenderTargetRenderBuffer() = default;
    ~RenderTargetRenderBuffer() override;
    bool init(unsigned int width, unsigned int height) override;
    unsigned int getBuffer() const override { return _colorBuffer; }

private:
    unsigned int _format = 0x8056;  // GL_RGBA4
    unsigned int _colorBuffer = 0;
};

class FrameBuffer : public Ref {
public:
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);
    // The window's frame buffer, made on the first call that has a view.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* glView);
    static void applyDefaultFBO();
    // Clears every frame buffer with its own clear values; leaves the default one bound.
    static void clearAllFBOs();

    FrameBuffer();
    ~FrameBuffer() override;

    bool init(uint8_t fid, unsigned int width, unsigned int height);
    bool initWithGLView(GLView* view);

    // A target whose size differs from the frame buffer's is refused (one log
    // line) and the old one stays. Null detaches the depth-stencil target.
    void attachRenderTarget(RenderTargetBase* renderTarget);
    void attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget);
    // Binds this frame buffer. After (re)attaching it asks GL whether the
    // buffer is complete: an incomplete one logs one line per attachment
    // change and isComplete() turns false, so its creator can draw to the
    // window instead of showing a black picture.
    void applyFBO();
    // False once an apply found the attachments incomplete; true before the
    // first apply and for the default frame buffer.
    bool isComplete() const { return _complete; }
    // An incomplete frame buffer is skipped: GL cannot clear it.
    void clearFBO();

    void setClearColor(const Color4F& color) { _clearColor = color; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    void setClearStencil(int8_t stencil) { _clearStencil = stencil; }
    const Color4F& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    int8_t getClearStencil() const { return _clearStencil; }
    RenderTargetBase* getRenderTarget() const { return _rt; }
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _rtDepthStencil; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    uint8_t getFID() const { return _fid; }
    unsigned int getFBO() const { return _fbo; }
    bool isDefaultFBO() const { return _isDefault; }

    GX_DISALLOW_COPY_AND_ASSIGN(FrameBuffer)

private:
    unsigned int _fbo = 0;
    bool _fboBindingDirty = true;
    uint8_t _fid = 0;
    Color4F _clearColor{0, 0, 0, 1};
    float _clearDepth = 1.0f;
    int8_t _clearStencil = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
    RenderTargetBase* _rt = nullptr;
    RenderTargetDepthStencil* _rtDepthStencil = nullptr;
    bool _isDefault = false;
    bool _complete = true;

    static FrameBuffer* _defaultFBO;
    static std::set<FrameBuffer*>& frameBuffers();
};

}  // namespace experimental
}  // namespace gx
