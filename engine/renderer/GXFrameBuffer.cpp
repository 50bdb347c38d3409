/*
 * Wraps GL textures and render buffers as targets, and GL frame-buffer objects that draw into
 * them. Attaching a target only retains it and marks the binding dirty; the next applyFBO hands it
 * to GL and checks completeness. Frame buffers enter a shared registry when constructed and leave
 * it when destroyed, which is how clearAllFBOs finds them. The default one adopts whatever frame
 * buffer GL has bound at its creation, so it has to be made while the window's is bound. Creation,
 * destruction and binding all need the GL context to be current.
 */
#include "renderer/GXFrameBuffer.h"

#include <GL/glew.h>

#include <vector>

#include "renderer/GXGLCheck.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXConsole.h"

namespace gx {
namespace experimental {

// The size recorded here is what FrameBuffer compares with its own before it accepts a target.
bool RenderTargetBase::init(unsigned int width, unsigned int height)
{
    _width = width;
    _height = height;
    return true;
}

namespace {
unsigned int makeRenderBuffer(GLenum format, unsigned int width, unsigned int height)
{
    // The previous binding is put back below, so making a target does not disturb a caller's
    // render buffer.
    GLint oldRenderBuffer = 0;
    GX_GL_CHECK(glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer));
    GLuint buffer = 0;
    GX_GL_CHECK(glGenRenderbuffers(1, &buffer));
    GX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, buffer));
    GX_GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, format,
                                      static_cast<GLsizei>(width), static_cast<GLsizei>(height)));
    GX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer)));
    return buffer;
}

void deleteRenderBuffer(unsigned int& buffer)
{
    if (buffer != 0 && GX_GL_CHECK(glIsRenderbuffer(buffer))) {
        GX_GL_CHECK(glDeleteRenderbuffers(1, &buffer));
    }
    // The caller's variable is reset, so a second call does nothing.
    buffer = 0;
}
}  // namespace

RenderTarget::RenderTarget()
{
    // Sends applyFBO down its texture branch; the other targets keep the base's RenderBuffer type
    // and are attached through getBuffer().
    _type = Type::Texture2D;
}

RenderTarget::~RenderTarget()
{
    GX_SAFE_RELEASE_NULL(_texture);
}

RenderTarget* RenderTarget::create(unsigned int width, unsigned int height, TexturePixelFormats::PixelFormat format)
{
    auto* target = new RenderTarget();
    if (!target->init(width, height, format)) {
        delete target;
        return nullptr;
    }
    target->autorelease();
    return target;
}

bool RenderTarget::init(unsigned int width, unsigned int height)
{
    return init(width, height, TexturePixelFormats::PixelFormat::RGBA8888);
}

bool RenderTarget::init(unsigned int width, unsigned int height, TexturePixelFormats::PixelFormat format)
{
    // The class name is needed: a plain init(width, height) would pick this class's override,
    // which calls back into this function without end.
    RenderTargetBase::init(width, height);
    // Dropped before the new texture is tried, so a repeated init does not leak, and a failed one
    // leaves null rather than the old picture.
    GX_SAFE_RELEASE_NULL(_texture);
    // Four bytes a pixel whatever the format: enough for every uncompressed one.
    const size_t length = static_cast<size_t>(width) * height * 4;
    // A 64 x 32 target takes 8192 bytes. The length above is widened to size_t before multiplying,
    // so the product is not formed in unsigned int.
    std::vector<unsigned char> zeros(length, 0);
    auto* texture = new Texture2D();
    if (!texture->initWithData(zeros.data(), static_cast<ssize_t>(length), format, static_cast<int>(width),
                               static_cast<int>(height), Size(static_cast<float>(width), static_cast<float>(height)))) {
        texture->release();
        return false;
    }
    // Takes over the reference that came with new, hence no retain; the destructor releases it.
    _texture = texture;
    return true;
}

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height)
{
    auto* target = new RenderTargetDepthStencil();
    target->init(width, height);
    target->autorelease();
    return target;
}

bool RenderTargetDepthStencil::init(unsigned int width, unsigned int height)
{
    RenderTargetBase::init(width, height);
    // One buffer holds 24 bits of depth and 8 of stencil, so applyFBO attaches the same name to
    // both points.
    _depthStencilBuffer = makeRenderBuffer(GL_DEPTH24_STENCIL8, width, height);
    return true;
}

RenderTargetDepthStencil::~RenderTargetDepthStencil()
{
    deleteRenderBuffer(_depthStencilBuffer);
}

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height)
{
    auto* target = new RenderTargetRenderBuffer();
    target->init(width, height);
    target->autorelease();
    return target;
}

bool RenderTargetRenderBuffer::init(unsigned int width, unsigned int height)
{
    RenderTargetBase::init(width, height);
    _colorBuffer = makeRenderBuffer(_format, width, height);
    return true;
}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer()
{
    deleteRenderBuffer(_colorBuffer);
}

// ---- frame buffers ------------------------------------------------------------------

FrameBuffer* FrameBuffer::_defaultFBO = nullptr;

// The set holds plain pointers and keeps nothing alive, so the destructor has to erase its entry
// or clearAllFBOs would reach a dead object.
std::set<FrameBuffer*>& FrameBuffer::frameBuffers()
{
    // Built on first use, so it exists whatever the order of static initialisation.
    static std::set<FrameBuffer*> registry;
    return registry;
}

FrameBuffer::FrameBuffer()
{
    frameBuffers().insert(this);
}

FrameBuffer::~FrameBuffer()
{
    // The default object only borrowed its GL name, so it must not delete it. It has no targets to
    // release either, since both attach functions turn it away.
    if (!_isDefault) {
        GX_SAFE_RELEASE_NULL(_rt);
        GX_SAFE_RELEASE_NULL(_rtDepthStencil);
        if (_fbo != 0) {
            GX_GL_CHECK(glDeleteFramebuffers(1, &_fbo));
        }
        _fbo = 0;
    }
    if (_defaultFBO == this) {
        _defaultFBO = nullptr;
    }
    frameBuffers().erase(this);
}

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height)
{
    auto* fbo = new FrameBuffer();
    fbo->init(fid, width, height);
    fbo->autorelease();
    return fbo;
}

bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height)
{
    _fid = fid;
    _width = width;
    _height = height;
    GLint oldFBO = 0;
    GX_GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO));
    GX_GL_CHECK(glGenFramebuffers(1, &_fbo));
    // glGenFramebuffers only reserves a name; the first bind creates the object. The old binding
    // is then restored, and attachments wait for applyFBO.
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _fbo));
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO)));
    return true;
}

// The view is only tested for null; the name comes from GL's current binding and so need not be 0.
// Width and height stay 0.
bool FrameBuffer::initWithGLView(GLView* view)
{
    if (view == nullptr) {
        return false;
    }
    GLint fbo = 0;
    GX_GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo));
    _fbo = static_cast<unsigned int>(fbo);
    return true;
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view)
{
    if (_defaultFBO == nullptr) {
        auto* result = new FrameBuffer();
        if (result->initWithGLView(view)) {
            result->autorelease();
            result->_isDefault = true;
            // This pointer holds no reference of its own: a caller that wants the object to last
            // must retain it. The destructor nulls the pointer, after which the next call makes a
            // new one.
            _defaultFBO = result;
        } else {
            delete result;
        }
    }
    return _defaultFBO;
}

void FrameBuffer::applyDefaultFBO()
{
    if (_defaultFBO != nullptr) {
        _defaultFBO->applyFBO();
    }
}

void FrameBuffer::clearAllFBOs()
{
    // Nothing called in this loop may create or destroy a frame buffer, as that would change the
    // set being walked.
    for (FrameBuffer* fbo : frameBuffers()) {
        fbo->clearFBO();
    }
}

void FrameBuffer::attachRenderTarget(RenderTargetBase* rt)
{
    if (_isDefault) {
        return;
    }
    GX_ASSERT(rt != nullptr, "attachRenderTarget needs a target");
    if (rt->getWidth() != _width || rt->getHeight() != _height) {
        log("FrameBuffer %u: a %ux%u colour target does not fit its %ux%u size: not attached", _fid,
            rt->getWidth(), rt->getHeight(), _width, _height);
        return;
    }
    // Retain comes before release, so attaching the same target again cannot destroy it when this
    // holds the last reference.
    GX_SAFE_RETAIN(rt);
    GX_SAFE_RELEASE(_rt);
    _rt = rt;
    _fboBindingDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* rt)
{
    if (_isDefault) {
        return;
    }
    // Null skips the size check and is stored; applyFBO then attaches buffer 0, which detaches
    // depth and stencil in GL.
    if (rt != nullptr && (rt->getWidth() != _width || rt->getHeight() != _height)) {
        log("FrameBuffer %u: a %ux%u depth-stencil target does not fit its %ux%u size: not attached", _fid,
            rt->getWidth(), rt->getHeight(), _width, _height);
        return;
    }
    GX_SAFE_RETAIN(rt);
    GX_SAFE_RELEASE(_rtDepthStencil);
    _rtDepthStencil = rt;
    _fboBindingDirty = true;
}

void FrameBuffer::applyFBO()
{
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _fbo));
    // The flag starts true, so the first apply runs the completeness check even if nothing was
    // attached. Later calls only bind until a target changes.
    if (_fboBindingDirty && !_isDefault) {
        if (_rt != nullptr) {
            if (_rt->getType() == RenderTargetBase::Type::Texture2D) {
                Texture2D* texture = _rt->getTexture();
                GX_GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                                   texture != nullptr ? texture->getName() : 0, 0));
            } else {
                GX_GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                      _rt->getBuffer()));
            }
        }
        GLuint depthStencil = _rtDepthStencil != nullptr ? _rtDepthStencil->getBuffer() : 0;
        GX_GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil));
        GX_GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil));
        _fboBindingDirty = false;
        // Only after attaching: the answer cannot change between attachments,
        // and asking every frame would stall some drivers.
        const GLenum status = GX_GL_CHECK(glCheckFramebufferStatus(GL_FRAMEBUFFER));
        _complete = status == GL_FRAMEBUFFER_COMPLETE;
        if (!_complete) {
            log("FrameBuffer %u: incomplete (status 0x%04X): nothing drawn into it will show", _fid, status);
        }
    }
}

void FrameBuffer::clearFBO()
{
    applyFBO();
    if (!_complete) {
        // GL refuses to clear it (an error every frame); the report came from applyFBO.
        applyDefaultFBO();
        return;
    }
    // Clear values are GL context state shared by all frame buffers, so they are set again before
    // each clear. glClear also obeys the current write masks and scissor box; a full clear needs
    // them open.
    GX_GL_CHECK(glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    GX_GL_CHECK(glClearDepth(_clearDepth));
    GX_GL_CHECK(glClearStencil(_clearStencil));
    GX_GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    applyDefaultFBO();
}

}  // namespace experimental
}  // namespace gx
