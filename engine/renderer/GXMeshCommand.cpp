// MeshCommand: set-up, material id, the lone draw, the batch steps and the
// vertex array object (never used in this program: the configuration
// reports no shareable ones).
#include "renderer/GXMeshCommand.h"

#include <xxhash.h>

#include <cstring>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXMaterial.h"
#include "renderer/GXPass.h"
#include "renderer/GXRenderer.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"

namespace gx {

MeshCommand::MeshCommand()
{
    _type = Type::MESH_COMMAND;
}

// May delete a vertex array object, so the GL context must still be current when a command that
// built one is destroyed.
MeshCommand::~MeshCommand()
{
    releaseVAO();
}

// The texture, program state and state block keep their earlier values here; execute and the batch
// steps test _material first and do not use them when it is set. The material id is not computed
// by either init, only by genMaterialID.
void MeshCommand::init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    initGeometry(globalZOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv, flags);
    _material = material;
}

// The pointers are stored without being retained, so the caller must keep the program state and
// state block alive until the command has been drawn.
void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    initGeometry(globalZOrder, vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, mv, flags);
    // Must be cleared when a command is reused, or the draw would still go through the old
    // material's passes.
    _material = nullptr;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _stateBlock = stateBlock;
}

void MeshCommand::initGeometry(float globalZOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                               GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags)
{
    RenderCommand::init(globalZOrder, mv, flags);
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = mv;
    _is3D = true;  // whatever the flags say
}

// Commands with equal ids share one batch set-up, so what preBatchDraw binds, the buffers and the
// program state's attributes, has to be in the key. The state block and primitive are left out;
// batchDraw uses each command's own.
void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                                BlendFunc blend)
{
    unsigned char key[28];
    // Writes the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02
    // 01.
    auto put32 = [&key](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            key[at + i] = static_cast<unsigned char>(v >> (8 * i));
        }
    };
    // Widened to 64 bits so that the shift by 32 below is also valid where pointers have 32 bits;
    // the upper half is then zero.
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(glProgramState));
    put32(0, texID);
    put32(4, uint32_t(address));
    put32(8, uint32_t(address >> 32));
    put32(12, vertexBuffer);
    put32(16, indexBuffer);
    put32(20, blend.src);
    put32(24, blend.dst);
    _materialID = XXH32(key, sizeof key, 0);
}

// ---- drawing -------------------------------------------------------------------------------

void MeshCommand::drawElements()
{
    // With an element array buffer bound, the last argument is a byte offset into it, so null
    // means the first index. The index buffer must therefore be bound before this call.
    GX_GL_CHECK(glDrawElements(_primitive, GLsizei(_indexCount), _indexFormat, nullptr));
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // Counts indices, not distinct vertices: a quad of 4 vertices drawn with 6 indices adds 6.
    renderer->addDrawnVertices(uint64_t(_indexCount));
}

// Needs a non-null _material. Without a current technique, or with one that has no passes, nothing
// is drawn or counted; three passes give three draws and count as three batches.
void MeshCommand::drawPasses()
{
    Technique* technique = _material->getTechnique();
    for (ssize_t i = 0; technique != nullptr && i < technique->getPassCount(); ++i) {
        Pass* pass = technique->getPassByIndex(i);
        pass->bind(_mv, true);
        drawElements();
        pass->unbind();
    }
}

void MeshCommand::applyRenderState()
{
    GL::bindTexture2D(_textureID);
    if (_stateBlock != nullptr) {
        _stateBlock->bind();
    }
}

void MeshCommand::execute()
{
    // The array buffer is bound before the program state is applied because GL attribute pointers
    // refer to the buffer bound at the time they are set.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    if (_material != nullptr) {
        drawPasses();
    } else {
        if (_glProgramState != nullptr) {
            _glProgramState->apply(_mv);
        }
        applyRenderState();
        drawElements();
    }
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void MeshCommand::preBatchDraw()
{
    if (_material != nullptr) {
        return;
    }
    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) {
        // This can leave _vao at 0 when there is no program state, which is why _vao is tested
        // again below before falling back to plain buffer bindings.
        buildVAO();
    }
    if (_vao != 0) {
        GL::bindVAO(_vao);
        return;
    }
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    if (_glProgramState != nullptr) {
        _glProgramState->applyAttributes(true);
    }
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
}

// Relies on the buffers and attributes that preBatchDraw of the batch's first command set up. Only
// what may differ between commands of a batch is applied here, such as the model-view matrix.
void MeshCommand::batchDraw()
{
    if (_material != nullptr) {
        drawPasses();
        return;
    }
    if (_glProgramState != nullptr) {
        _glProgramState->applyGLProgram(_mv);
    }
    applyRenderState();
    drawElements();
}

// Undoes whichever set-up preBatchDraw chose, with _vao telling the two apart.
void MeshCommand::postBatchDraw()
{
    if (_material != nullptr) {
        return;
    }
    if (_vao != 0) {
        GL::bindVAO(0);
    } else {
        GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
        GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::buildVAO()
{
    releaseVAO();
    GLProgramState* state = _glProgramState;
    if (_material != nullptr) {
        Technique* technique = _material->getTechnique();
        // A material has no single program state, so the first pass's stands in for the attribute
        // layout.
        state = technique != nullptr && technique->getPassCount() > 0
                    ? technique->getPassByIndex(0)->getGLProgramState()
                    : nullptr;
    }
    if (state == nullptr) {
        return;
    }
    GX_GL_CHECK(glGenVertexArrays(1, &_vao));
    GL::bindVAO(_vao);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer));
    const uint32_t flags = state->getVertexAttribsFlags();
    // Walks the bits from the lowest and stops once none are left: flags of binary 101 enable
    // attributes 0 and 2 and end at i = 3.
    for (int i = 0; flags >> i != 0; ++i) {
        if ((flags >> i) & 1u) {
            GX_GL_CHECK(glEnableVertexAttribArray(GLuint(i)));
        }
    }
    state->applyAttributes(false);
    // The index buffer binding is recorded in the vertex array object, so it is made while that is
    // bound. The object is then unbound before the buffers are, or clearing the index binding
    // would be recorded too.
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer));
    GL::bindVAO(0);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void MeshCommand::releaseVAO()
{
    if (_vao != 0) {
        GX_GL_CHECK(glDeleteVertexArrays(1, &_vao));
        // Zeroing the name makes a second call do nothing. The bind of 0 that follows keeps the
        // state cache from holding on to the deleted name.
        _vao = 0;
        GL::bindVAO(0);
    }
}

}  // namespace gx
