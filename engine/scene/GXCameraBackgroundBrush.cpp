/*
 * Paints what lies behind a camera's nodes: a depth value, a flat colour with depth, or a cube map
 * turned with the camera. The depth and colour brushes share one full-view quad and one draw
 * method, with the colour flag choosing what is written, and they load their program at the first
 * draw. The sky box builds its program state and buffers when it is created, so it needs a GL
 * context by then. Drawing goes to the frame buffer and viewport already bound. The quad puts the
 * depth settings back afterwards, while the sky box leaves its own in force and records them in
 * the shared state block.
 */
#include "scene/GXCameraBackgroundBrush.h"

#include <GL/glew.h>

#include <cstdint>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTextureCube.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"

namespace gx {

namespace {
// Takes over a newly allocated brush. If init fails the brush is deleted and the caller gets null;
// otherwise it is autoreleased, and a caller who wants to keep it must retain it.
template <typename Brush>
Brush* autoreleasedIfInit(Brush* brush)
{
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->autorelease();
    return brush;
}
}  // namespace

CameraBackgroundBrush::~CameraBackgroundBrush()
{
    GX_SAFE_RELEASE_NULL(_glProgramState);
}

CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush()
{
    // Overrides nothing, so drawing it does just what the base class does.
    struct NoneBrush : CameraBackgroundBrush {};
    return autoreleasedIfInit<CameraBackgroundBrush>(new NoneBrush());
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth)
{
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth)
{
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(const std::string& positiveX,
                                                                      const std::string& negativeX,
                                                                      const std::string& positiveY,
                                                                      const std::string& negativeY,
                                                                      const std::string& positiveZ,
                                                                      const std::string& negativeZ)
{
    return CameraBackgroundSkyBoxBrush::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
}

// ---- depth and colour ---------------------------------------------------------------

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth)
{
    auto* brush = new CameraBackgroundDepthBrush();
    brush->_depth = depth;
    return autoreleasedIfInit(brush);
}

bool CameraBackgroundDepthBrush::init()
{
    // The program comes at the first draw: cameras (and so their brushes) are
    // made before there is a GL context to build programs in.
    const Color4B black(0, 0, 0, 255);
    // The corners span -1..1 on both axes, the full extent of clip space. Their z stays 0 because
    // the depth to write is passed as a uniform.
    _quad.tl = {Vec3(-1, 1, 0), black, Tex2F{0, 1}};
    _quad.bl = {Vec3(-1, -1, 0), black, Tex2F{0, 0}};
    _quad.tr = {Vec3(1, 1, 0), black, Tex2F{1, 1}};
    _quad.br = {Vec3(1, -1, 0), black, Tex2F{1, 0}};
    return true;
}

// Fetches the program once and keeps its state. A failure is not remembered, so the next draw
// tries again.
bool CameraBackgroundDepthBrush::loadProgramState()
{
    if (_glProgramState != nullptr) {
        return true;
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_CAMERA_CLEAR);
    if (program == nullptr) {
        return false;
    }
    _glProgramState = GLProgramState::getOrCreateWithGLProgram(program);
    GX_SAFE_RETAIN(_glProgramState);
    return _glProgramState != nullptr;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* /*camera*/)
{
    // With colour masked off and the stencil untouched, the depth brush only
    // writes depth: into a target without a depth buffer (the game's window
    // asks for none) its quad changes nothing, yet the first one made a
    // software renderer compile a program for it, some 40 ms of the first
    // frame on screen.
    if (_clearColor == 0) {
        // The answer belongs to the frame buffer bound at this moment, and one brush may serve
        // several targets, so it is asked at each draw.
        GLint depthBits = 0;
        GX_GL_CHECK(glGetIntegerv(GL_DEPTH_BITS, &depthBits));
        if (depthBits == 0) {
            return;
        }
    }
    if (!loadProgramState()) {
        return;
    }
    // The flag serves directly as the mask: with 0 the quad leaves all colour channels as they
    // were.
    GX_GL_CHECK(glColorMask(_clearColor, _clearColor, _clearColor, _clearColor));
    GX_GL_CHECK(glStencilMask(0));

    // The depth settings are saved here because the quad has to change all three; they are put
    // back after the draw.
    const GLboolean oldDepthTest = GX_GL_CHECK(glIsEnabled(GL_DEPTH_TEST));
    GLint oldDepthFunc = GL_LESS;
    GX_GL_CHECK(glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc));
    GLboolean oldDepthMask = GL_TRUE;
    GX_GL_CHECK(glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthMask));

    GX_GL_CHECK(glDepthMask(GL_TRUE));
    // GL writes depth only while the depth test is enabled, so the test is switched on and made to
    // pass always. Disabling it instead would leave the old depth in place.
    GX_GL_CHECK(glEnable(GL_DEPTH_TEST));
    GX_GL_CHECK(glDepthFunc(GL_ALWAYS));

    // Set at each draw, so a depth changed since the last one takes effect.
    _glProgramState->setUniformFloat("depth", _depth);
    _glProgramState->apply(Mat4::IDENTITY);

    // The vertices and indices are read straight from this object's memory. With a vertex array or
    // buffer still bound, GL would take the addresses below as offsets into it.
    GL::bindVAO(0);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                                      &_quad.tl.vertices));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                      &_quad.tl.colors));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                                      &_quad.tl.texCoords));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    // Two triangles sharing the edge between vertices 1 and 2. With the corners in memory as tl,
    // bl, tr, br they cover the whole quad and both run counter-clockwise.
    static const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
    GX_GL_CHECK(glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices));

    // The test and the depth mask were switched on above, so they need a call only if they were
    // off before.
    if (!oldDepthTest) {
        GX_GL_CHECK(glDisable(GL_DEPTH_TEST));
    }
    GX_GL_CHECK(glDepthFunc(static_cast<GLenum>(oldDepthFunc)));
    if (!oldDepthMask) {
        GX_GL_CHECK(glDepthMask(GL_FALSE));
    }
    // The stencil and colour masks are not saved: they end up open whatever they were before the
    // draw.
    GX_GL_CHECK(glStencilMask(0xFFFFF));
    GX_GL_CHECK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
}

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth)
{
    auto* brush = autoreleasedIfInit(new CameraBackgroundColorBrush());
    if (brush != nullptr) {
        // Has to follow init, which paints all four corners black.
        brush->setColor(color);
        brush->setDepth(depth);
    }
    return brush;
}

bool CameraBackgroundColorBrush::init()
{
    if (!CameraBackgroundDepthBrush::init()) {
        return false;
    }
    // Besides opening the colour mask, this bypasses the depth buffer check in drawBackground, so
    // the colour is drawn into targets without depth too.
    _clearColor = GL_TRUE;
    return true;
}

void CameraBackgroundColorBrush::setColor(const Color4F& color)
{
    // Converted once and given to each corner, which makes the fill flat.
    const Color4B bytes(color);
    _quad.tl.colors = bytes;
    _quad.bl.colors = bytes;
    _quad.tr.colors = bytes;
    _quad.br.colors = bytes;
}

// ---- sky box ------------------------------------------------------------------------

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(const std::string& positiveX,
                                                                 const std::string& negativeX,
                                                                 const std::string& positiveY,
                                                                 const std::string& negativeY,
                                                                 const std::string& positiveZ,
                                                                 const std::string& negativeZ)
{
    TextureCube* texture = TextureCube::create(positiveX, negativeX, positiveY, negativeY, positiveZ, negativeZ);
    if (texture == nullptr) {
        return nullptr;
    }
    // Clamping keeps linear filtering at a face's border from blending in texels of the opposite
    // border.
    texture->setTexParameters({GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    CameraBackgroundSkyBoxBrush* brush = create();
    if (brush != nullptr) {
        brush->setTexture(texture);
    }
    return brush;
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create()
{
    return autoreleasedIfInit(new CameraBackgroundSkyBoxBrush());
}

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush()
{
    GX_SAFE_RELEASE_NULL(_texture);
    // A name of 0 means the buffer was never made, as when init failed before reaching initBuffer
    // and the half-built brush is deleted.
    if (_vertexBuffer != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_vertexBuffer));
    }
    if (_indexBuffer != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_indexBuffer));
    }
}

bool CameraBackgroundSkyBoxBrush::init()
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_SKYBOX);
    if (program == nullptr) {
        return false;
    }
    // Its own state: the texture and the camera's rotation are this brush's alone.
    GLProgramState* state = GLProgramState::create(program);
    if (state == nullptr) {
        return false;
    }
    // The null pointer is an offset of 0 into whichever vertex buffer is bound when the state is
    // applied.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    GX_SAFE_RETAIN(state);
    GX_SAFE_RELEASE(_glProgramState);
    _glProgramState = state;
    initBuffer();
    return true;
}

void CameraBackgroundSkyBoxBrush::initBuffer()
{
    // Frees the buffers of an earlier call, so that running init again does not leak them.
    if (_vertexBuffer != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_vertexBuffer));
        _vertexBuffer = 0;
    }
    if (_indexBuffer != 0) {
        GX_GL_CHECK(glDeleteBuffers(1, &_indexBuffer));
        _indexBuffer = 0;
    }
    // Eight corners of a cube two units wide around the origin: 0 to 3 lie at z = 1, 4 to 7 at z =
    // -1.
    static const float corners[24] = {1, -1, 1,  1, 1, 1,  -1, 1, 1,  -1, -1, 1,
                                      1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, -1};
    // Six faces of two triangles each. All are wound counter-clockwise as seen from inside the
    // cube, so with back faces culled the inner side remains; reversing the order would make the
    // sky vanish.
    static const uint8_t indices[36] = {2, 1, 0, 3, 2, 0, 1, 5, 4, 1, 4, 0, 4, 5, 6, 4, 6, 7,
                                        7, 6, 2, 7, 2, 3, 2, 6, 5, 2, 5, 1, 3, 0, 4, 3, 4, 7};
    GX_GL_CHECK(glGenBuffers(1, &_vertexBuffer));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glGenBuffers(1, &_indexBuffer));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

// Needs a successful init, since the program state is used without a test. Null is allowed: it
// lets go of the old texture and drawBackground then does nothing.
void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture)
{
    GX_SAFE_RETAIN(texture);
    GX_SAFE_RELEASE(_texture);
    _texture = texture;
    // A cube map is bound to its own target, which a 2D texture uniform would not do.
    const unsigned int name = texture != nullptr ? texture->getName() : 0;
    // The texture's name is copied into the callback, so the callback does not depend on the
    // texture object. The unit bound and the value given to the sampler must agree; both are 0.
    _glProgramState->setUniformCallback("u_Env", [name](GLProgram* program, Uniform* uniform) {
        GL::bindTextureN(0, name, GL_TEXTURE_CUBE_MAP);
        program->setUniformLocationWith1i(uniform->location, 0);
    });
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera)
{
    if (_texture == nullptr) {
        return;
    }
    _glProgramState->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    Mat4 rotation = camera->getNodeToWorldTransform();
    // Clearing the translation leaves only the turning of the camera, so the sky never shifts or
    // comes nearer as the camera moves.
    rotation.m[12] = 0;
    rotation.m[13] = 0;
    rotation.m[14] = 0;
    _glProgramState->setUniformMat4("u_cameraRot", rotation);
    // The attribute is applied with the vertex buffer bound, so its pointer is an offset into it.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    _glProgramState->apply(Mat4::IDENTITY);

    RenderState::StateBlock* cache = RenderState::StateBlock::_defaultState;
    GX_GL_CHECK(glEnable(GL_DEPTH_TEST));
    GX_GL_CHECK(glDepthMask(GL_TRUE));
    // The sky replaces whatever colour and depth the target held, so nothing drawn earlier shows
    // through it.
    GX_GL_CHECK(glDepthFunc(GL_ALWAYS));
    GX_GL_CHECK(glEnable(GL_CULL_FACE));
    GX_GL_CHECK(glCullFace(GL_BACK));
    GX_GL_CHECK(glDisable(GL_BLEND));
    // The calls above go to GL directly, so the shared block is told the same values; otherwise it
    // would go on describing settings that no longer hold.
    if (cache != nullptr) {
        cache->setDepthTest(true);
        cache->setDepthWrite(true);
        cache->setDepthFunction(RenderState::DEPTH_ALWAYS);
        cache->setCullFace(true);
        cache->setCullFaceSide(RenderState::CULL_FACE_SIDE_BACK);
        cache->setBlend(false);
    }

    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    // The index type matches the byte array in initBuffer, and the null pointer is the start of
    // the bound index buffer.
    GX_GL_CHECK(glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_BYTE, nullptr));
    // Unbound again so that later draws from client memory, such as the depth quad's, do not have
    // their addresses taken as offsets.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // Counts the eight shared corners, not the 36 indices.
    renderer->addDrawnVertices(8);
}

}  // namespace gx
