/*
 * Redirects drawing into a texture in two phases. While nodes are visited, begin and end record
 * matrices and queue callbacks inside a command group; when the renderer runs that group, onBegin
 * binds the offscreen buffer and onEnd puts the earlier binding and matrices back. The command
 * objects and clear values are members, so a callback sees the values set last, not those at
 * queuing time, and the node must stay alive until the queue has run. Initialisation must succeed
 * before any of this is used.
 */
#include "scene/GXRenderTexture.h"

// Map: creation, begin/end and the clears (queued), the commands' bodies (run
// by the renderer), visiting and auto-drawing, reading back and saving.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/GXFileUtils.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/gxUtils.h"
#include "scene/GXCamera.h"
#include "scene/GXSprite.h"

namespace gx {

namespace {

// The tiling GPUs' extension: their frame buffers need a clear through a
// second texture before drawing.
const char* const kTilingExtension = "GL_QCOM";

bool hasTilingExtension()
{
    return Configuration::getInstance()->checkForGLExtension(kTilingExtension);
}

// Callers put this binding back afterwards instead of assuming 0, because the window's own buffer
// is not number 0 on every platform.
GLint boundFrameBuffer()
{
    GLint fbo = 0;
    GX_GL_CHECK(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo));
    return fbo;
}

}  // namespace

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    // The new object starts with one reference. A failed init deletes it directly; on success
    // autorelease takes that reference over, so a caller who wants to keep the result must retain
    // it or add it to a parent.
    auto* rt = new RenderTexture();
    if (!rt->initWithWidthAndHeight(w, h, format, depthStencilFormat)) {
        delete rt;
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format)
{
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h)
{
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture::~RenderTexture()
{
    // The colour texture is not released here, since init gave up its own reference and left the
    // texture to the sprite. An id of zero means the GL object was never made.
    GX_SAFE_RELEASE(_sprite);
    GX_SAFE_RELEASE(_textureCopy);
    if (_fbo != 0) {
        GX_GL_CHECK(glDeleteFramebuffers(1, &_fbo));
    }
    if (_depthRenderBuffer != 0) {
        GX_GL_CHECK(glDeleteRenderbuffers(1, &_depthRenderBuffer));
    }
}

bool RenderTexture::supportsNPOT() const
{
    return Configuration::getInstance()->supportsNPOT();
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format)
{
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat)
{
    // Refused before any GL object exists, so a bad size leaves nothing to undo.
    if (w <= 0 || h <= 0) {
        log("RenderTexture: a %d x %d texture cannot be drawn into", w, h);
        return false;
    }
    // The rects are in points and the viewport is in pixels: with w = 100 and a scale factor of 2,
    // _fullRect is 100 wide and _fullViewport 200. onBegin relies on the ratio between them.
    _fullRect = _rtTextureRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    const float scale = Director::getInstance()->getContentScaleFactor();
    const auto pw = static_cast<int>(static_cast<float>(w) * scale);
    const auto ph = static_cast<int>(static_cast<float>(h) * scale);
    _fullViewport = Rect(0, 0, static_cast<float>(pw), static_cast<float>(ph));
    _oldFBO = boundFrameBuffer();

    int tw = pw;
    int th = ph;
    // Only the storage is rounded up. A 200 x 100 pixel request becomes a 256 x 128 texture whose
    // content size stays 200 x 100, which is what fitProjection and newImage work with.
    if (!supportsNPOT()) {
        tw = gxNextPOT(tw);
        th = gxNextPOT(th);
    }
    // Each side is widened before multiplying, because the product can pass the range of int:
    // 32768 * 32768 * 4 is 4294967296.
    const size_t bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 4;
    // Zero-filled, so the texture starts with defined contents instead of stray memory.
    auto* data = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (data == nullptr) {
        log("RenderTexture: no memory for a %d x %d texture", tw, th);
        return false;
    }
    _pixelFormat = format;
    // Shared by the colour texture and the tiling copy, so both get the same size and format and
    // can stand in for each other as the colour attachment. It reads data, so it must not be
    // called after the free below.
    auto makeTexture = [&] {
        auto* texture = new Texture2D();
        if (!texture->initWithData(data, static_cast<ssize_t>(bytes), format, tw, th,
                                   Size(static_cast<float>(pw), static_cast<float>(ph)))) {
            log("RenderTexture: the %d x %d texture could not be made", tw, th);
        }
        return texture;
    };
    _texture = makeTexture();

    GLint oldRBO = 0;
    GX_GL_CHECK(glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO));
    if (hasTilingExtension()) {
        GX_SAFE_RELEASE(_textureCopy);
        _textureCopy = makeTexture();
    }

    GX_GL_CHECK(glGenFramebuffers(1, &_fbo));
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _fbo));
    GX_GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0));
    if (depthStencilFormat != 0) {
        GX_GL_CHECK(glGenRenderbuffers(1, &_depthRenderBuffer));
        GX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer));
        // Uses the storage size tw x th, not pw x ph, so that the depth buffer has the same
        // dimensions as the colour texture it is attached beside.
        GX_GL_CHECK(glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, tw, th));
        GX_GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                              _depthRenderBuffer));
        // This format packs depth and stencil together, so the same buffer is attached at both
        // points. Any other format gets the depth attachment alone.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8) {
            GX_GL_CHECK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                  _depthRenderBuffer));
        }
    }
    _texture->setAliasTexParameters();

    Sprite* sprite = Sprite::createWithTexture(_texture);
    _texture->release();  // the sprite keeps it
    // This reference is separate from the one addChild takes below, so _sprite stays valid even if
    // the child is removed. The destructor or setSprite gives it up.
    GX_SAFE_RETAIN(sprite);
    GX_SAFE_RELEASE(_sprite);
    _sprite = sprite;
    if (_sprite != nullptr) {
        _sprite->setFlippedY(true);
        // Colours blended into a transparent texture are already multiplied by their alpha. White
        // at alpha 0.5 is stored as 0.5; multiplying by alpha again on screen would darken it to
        // 0.25.
        _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    }

    // Both bindings are global GL state, so they go back to what they were before init; otherwise
    // later drawing would land in this texture.
    GX_GL_CHECK(glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO)));
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO)));
    _autoDraw = false;
    if (_sprite != nullptr) {
        addChild(_sprite);
    }
    std::free(data);
    return _sprite != nullptr;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    // Retaining first keeps the sprite alive when the current one is passed in again. The child
    // list is left as it is: visit draws through this pointer.
    GX_SAFE_RETAIN(sprite);
    GX_SAFE_RELEASE(_sprite);
    _sprite = sprite;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    // Only the origin of _rtTextureRect moves. Nothing changes on screen until onBegin computes
    // its viewport, where it divides by the size of fullRect, so neither side may be zero.
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullViewport = fullViewport;
}

// ---- begin, end and the clears (queued) ----------------------------------------------------

Mat4 RenderTexture::fitProjection() const
{
    const Size window = Director::getInstance()->getWinSizeInPixels();
    const Size texture = _texture->getContentSizeInPixels();
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 projection;
    // The bounds are the inverse ratios, so the matrix scales by window / texture. With a window
    // 1000 wide and a texture 250 wide, the bounds are -0.25 and 0.25 and x is scaled by 4, which
    // cancels the four times smaller viewport and keeps nodes at their usual pixel size.
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &projection);
    return projection;
}

void RenderTexture::begin()
{
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    // Saved before the projection is changed below, because onBegin starts from this matrix and
    // applies the same change again at render time. The two pushes are undone by the pops in end.
    _projectionMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (!_keepMatrix) {
        director->setProjection(director->getProjection());
        director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, fitProjection());
    }

    Renderer* renderer = director->getRenderer();
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    // From here on, added commands go into the group's queue until end pops it. The group itself
    // was added before the push, so it sits in the outer queue, and _beginCommand comes after the
    // push so that it runs first inside the group.
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    // The flags decide what onClear touches. The zeros for depth and stencil are stored, but they
    // are not used for this clear.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags)
{
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    // Must come before the clear is queued: the clear then runs inside the group, after onBegin
    // has bound the offscreen buffer.
    begin();
    _beginWithClearCommand.init(_globalZOrder);
    _beginWithClearCommand.func = [this] { onClear(); };
    Director::getInstance()->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue)
{
    // Uses its own callback instead of onClear, so the stored clear flags stay untouched for later
    // auto-draws.
    setClearDepth(depthValue);
    begin();
    _clearDepthCommand.init(_globalZOrder);
    _clearDepthCommand.func = [this] { onClearDepth(); };
    Director::getInstance()->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    // The clear value is global GL state and is put back after use. The stored _clearStencil is
    // neither read nor changed.
    GLint old = 0;
    GX_GL_CHECK(glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &old));
    GX_GL_CHECK(glClearStencil(stencilValue));
    GX_GL_CHECK(glClear(GL_STENCIL_BUFFER_BIT));
    GX_GL_CHECK(glClearStencil(old));
}

void RenderTexture::end()
{
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(_globalZOrder);
    _endCommand.func = [this] { onEnd(); };
    // Added before popGroup, so it is the last command inside the group; after the pop it would
    // land in the outer queue.
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---- the commands' bodies (render time) ----------------------------------------------------

void RenderTexture::clearTiledCopy()
{
    // The copy exists only with the tiling extension. It takes the colour clear in place of the
    // real texture, whose pixels therefore survive. The depth buffer stays attached throughout, so
    // its contents are cleared too. The offscreen buffer must already be bound, since attachments
    // change on the bound one.
    if (_textureCopy == nullptr) {
        return;
    }
    GX_GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0));
    GX_GL_CHECK(glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    GX_GL_CHECK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0));
}

void RenderTexture::onBegin()
{
    Director* director = Director::getInstance();
    // By render time the stack no longer holds what begin saw, so the recorded matrices are loaded
    // over its top entries. Nothing is pushed here; onEnd loads the old values back.
    _oldProjMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);
    if (!_keepMatrix) {
        director->setProjection(director->getProjection());
        director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, fitProjection());
    }

    // Turns the offset in points into pixels. With a full rect 100 wide at 0, a texture rect
    // starting at 20 and a viewport 200 wide, x is (0 - 20) * 200 / 100 = -40. Without a virtual
    // viewport both origins are 0 and so is the result.
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * _fullViewport.size.width / _fullRect.size.width;
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * _fullViewport.size.height / _fullRect.size.height;
    GX_GL_CHECK(glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(_fullViewport.size.width),
                           static_cast<GLsizei>(_fullViewport.size.height)));

    // Read again at render time, because the buffer bound now may differ from the one bound during
    // init, for instance inside another render texture.
    _oldFBO = boundFrameBuffer();
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _fbo));
    clearTiledCopy();
}

void RenderTexture::onEnd()
{
    Director* director = Director::getInstance();
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO)));
    director->setViewport();
    const experimental::Viewport& vp = Camera::getDefaultViewport();
    // Set after the director's own viewport call, so the camera's default viewport is the one left
    // in force.
    GX_GL_CHECK(glViewport(static_cast<GLint>(vp._left), static_cast<GLint>(vp._bottom),
                           static_cast<GLsizei>(vp._width), static_cast<GLsizei>(vp._height)));
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear()
{
    // Clear values are global GL state. Each is saved, replaced and put back only when its flag is
    // set, so the zeros here are never written back for a buffer that is not being cleared.
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        GX_GL_CHECK(glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor));
        GX_GL_CHECK(glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a));
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        GX_GL_CHECK(glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth));
        GX_GL_CHECK(glClearDepth(_clearDepth));
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        GX_GL_CHECK(glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil));
        GX_GL_CHECK(glClearStencil(_clearStencil));
    }
    GX_GL_CHECK(glClear(_clearFlags));
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        GX_GL_CHECK(glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]));
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        GX_GL_CHECK(glClearDepth(oldDepth));
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        GX_GL_CHECK(glClearStencil(oldStencil));
    }
}

void RenderTexture::onClearDepth()
{
    GLfloat oldDepth = 0;
    GX_GL_CHECK(glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth));
    GX_GL_CHECK(glClearDepth(_clearDepth));
    GX_GL_CHECK(glClear(GL_DEPTH_BUFFER_BIT));
    GX_GL_CHECK(glClearDepth(oldDepth));
}

// ---- visiting ------------------------------------------------------------------------------

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Only the sprite is visited as ordinary content. The other children appear solely through
    // draw, which renders them into the texture, so without auto-draw they are not drawn at all.
    if (_sprite != nullptr) {
        _sprite->visit(renderer, _modelViewTransform, flags);
    }
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_autoDraw) {
        return;
    }
    begin();
    // Clears what _clearFlags names. The flags start at 0, which clears nothing, so earlier
    // contents stay until a caller sets them.
    _clearCommand.init(_globalZOrder);
    _clearCommand.func = [this] { onClear(); };
    renderer->addCommand(&_clearCommand);
    sortAllChildren();
    for (Node* child : _children) {
        // The sprite shows this very texture, and GL leaves the result undefined when a texture is
        // sampled while being drawn into.
        if (child != _sprite) {
            child->visit(renderer, transform, flags);
        }
    }
    end();
}

// ---- reading back and saving ---------------------------------------------------------------

Image* RenderTexture::newImage(bool flipImage)
{
    if (_texture == nullptr) {
        return nullptr;
    }
    // The content size leaves out any power-of-two padding: 200 x 100 pixels take 80000 bytes even
    // if the storage is 256 x 128.
    const Size size = _texture->getContentSizeInPixels();
    const auto w = static_cast<int>(size.width);
    const auto h = static_cast<int>(size.height);
    auto* image = new Image();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> read(rowBytes * static_cast<size_t>(h));

    // Reads immediately rather than through the queue, so drawing that is queued but not yet
    // rendered is missing from the image. onSaveToFile calls this from a queued command for that
    // reason.
    _oldFBO = boundFrameBuffer();
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, _fbo));
    clearTiledCopy();
    // Rows are packed without padding, which matches the rowBytes stepping below. The setting
    // stays at 1 afterwards.
    GX_GL_CHECK(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GX_GL_CHECK(glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read.data()));
    GX_GL_CHECK(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO)));

    bool made = false;
    if (flipImage) {
        std::vector<unsigned char> flipped(read.size());
        for (int row = 0; row < h; ++row) {
            // GL returns the bottom row first. With h = 3, output row 0 comes from row 2, row 1
            // from itself and row 2 from row 0.
            std::memcpy(&flipped[static_cast<size_t>(row) * rowBytes],
                        &read[static_cast<size_t>(h - 1 - row) * rowBytes], rowBytes);
        }
        made = image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), w, h, 8, false);
    } else {
        made = image->initWithRawData(read.data(), static_cast<ssize_t>(read.size()), w, h, 8, false);
    }
    if (!made) {
        log("RenderTexture: the %d x %d pixels read back make no image", w, h);
    }
    return image;
}

bool RenderTexture::saveToFile(const std::string& filename, bool isRGBA, const SaveCallback& callback)
{
    std::string lower = filename;
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos) {
        return saveToFile(filename, Image::Format::PNG, isRGBA, callback);
    }
    // Names without ".png" always pass false for isRGBA, whatever the caller asked for.
    return saveToFile(filename, Image::Format::JPG, false, callback);
}

bool RenderTexture::saveToFile(const std::string& filename, Image::Format /*format*/, bool isRGBA,
                               const SaveCallback& callback)
{
    // The name is joined to the writable folder: anything that could climb
    // out of it, or reach into another folder, is refused.
    if (filename.empty() || filename.find_first_of("/\\") != std::string::npos ||
        filename.find("..") != std::string::npos) {
        log("RenderTexture: refused to save under \"%s\": give a plain file name", filename.c_str());
        return false;
    }
    // There is one callback and one command per render texture, so a save has to be rendered
    // before the next is queued; otherwise the later request replaces its callback and path.
    _saveFileCallback = callback;
    const std::string fullpath = FileUtils::getInstance()->getWritablePath() + filename;
    _saveToFileCommand.init(_globalZOrder);
    // The path and flag are captured by value because this runs after the caller has returned.
    _saveToFileCommand.func = [this, fullpath, isRGBA] { onSaveToFile(fullpath, isRGBA); };
    Director::getInstance()->getRenderer()->addCommand(&_saveToFileCommand);
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fullpath, bool isRGBA)
{
    bool saved = false;
    // Flipped, since image files expect the top row first. The image belongs to this method and is
    // released once written.
    Image* image = newImage(true);
    if (image != nullptr) {
        saved = image->saveToFile(fullpath, !isRGBA);
        image->release();
    }
    if (!saved) {
        log("RenderTexture: %s was not written", fullpath.c_str());
    }
    // Called last, on failure as well as success, and while the renderer is still running its
    // queue.
    if (_saveFileCallback) {
        _saveFileCallback(this, fullpath, saved);
    }
}

}  // namespace gx
