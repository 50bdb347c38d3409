#include "renderer/GXRenderCommand.h"

#include <xxhash.h>

#include <cstring>

#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "scene/GXNode.h"

namespace gx {

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if ((flags & FLAGS_RENDER_AS_3D) != 0) {
        _is3D = true;
        if (Camera* camera = Camera::getVisitingCamera()) {
            _depth = camera->getDepthInView(modelViewTransform);
        }
    } else {
        _is3D = false;
        _depth = 0;
    }
}

// ---- material ids ----------------------------------------------------------------------------

namespace {

// Equal to the bit (0 and -0 are not, a NaN is its own).
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool holdsUniforms(const GLProgramState* state)
{
    return state != nullptr && state->getUniformCount() > 0;
}

void putLittleEndian(unsigned char* out, uint32_t word)
{
    out[0] = static_cast<unsigned char>(word);
    out[1] = static_cast<unsigned char>(word >> 8);
    out[2] = static_cast<unsigned char>(word >> 16);
    out[3] = static_cast<unsigned char>(word >> 24);
}

// Stores the material when it differs from the one held, for the caller to
// work the id out again. Hashing every frame would cost as much as copying a
// small quad, so the id changes only with what it is made of; that includes a
// state that gained or lost uniform values since, or a command holding one
// would go on batching with its neighbours.
bool takeMaterial(uint32_t textureID, GLProgramState* state, const BlendFunc& blend, uint32_t& heldTexture,
                  GLProgramState*& heldState, BlendFunc& heldBlend, bool heldHadUniforms)
{
    if (heldTexture == textureID && heldBlend == blend && heldState == state &&
        heldHadUniforms == holdsUniforms(state)) {
        return false;
    }
    heldTexture = textureID;
    heldState = state;
    heldBlend = blend;
    return true;
}

}  // namespace

uint32_t makeMaterialID(const GLProgramState* glProgramState, uint32_t textureID, const BlendFunc& blendType)
{
    if (glProgramState == nullptr || holdsUniforms(glProgramState) || glProgramState->getGLProgram() == nullptr) {
        return 0;
    }
    // The same bytes on every machine, so an id can be checked against xxhsum.
    unsigned char key[16];
    putLittleEndian(key, glProgramState->getGLProgram()->getProgram());
    putLittleEndian(key + 4, textureID);
    putLittleEndian(key + 8, blendType.src);
    putLittleEndian(key + 12, blendType.dst);
    return XXH32(key, sizeof(key), 0);
}

// ---- quads -----------------------------------------------------------------------------------

void QuadCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView,
                       uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, flags);
    _quadsCount = quadCount;
    _quads = quads;
    _mv = modelView;
    if (takeMaterial(textureID, glProgramState, blendType, _textureID, _glProgramState, _blendType,
                     _stateHadUniforms)) {
        generateMaterialID();
    }
}

void QuadCommand::generateMaterialID()
{
    _stateHadUniforms = holdsUniforms(_glProgramState);
    _materialID = makeMaterialID(_glProgramState, _textureID, _blendType);
    _skipBatching = _materialID == 0;
}

void QuadCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->applyGLProgram(_mv);
    _glProgramState->applyUniforms();
}

// ---- triangles -------------------------------------------------------------------------------

void TrianglesCommand::init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& modelView, uint32_t flags)
{
    take(globalOrder, textureID, glProgramState, blendType, triangles, modelView, flags);
    _mv = modelView;
    _keptMV = nullptr;
}

void TrianglesCommand::initKeepingTransform(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                                            BlendFunc blendType, const Triangles& triangles, const Mat4& modelView,
                                            uint32_t flags)
{
    // A node refilling its command every frame mostly hands what it held
    // already: only what changed is written, so the command's cache lines
    // stay clean and need not go back to memory.
    const ssize_t indexCount = triangles.indexCount - triangles.indexCount % 3;
    if ((flags & FLAGS_RENDER_AS_3D) == 0 && !_is3D && _depth == 0 && sameBits(_globalOrder, globalOrder) &&
        _triangles.verts == triangles.verts && _triangles.indices == triangles.indices &&
        _triangles.vertCount == triangles.vertCount && _triangles.indexCount == indexCount &&
        _keptMV == &modelView) {
        if (takeMaterial(textureID, glProgramState, blendType, _textureID, _glProgramState, _blendType,
                         _stateHadUniforms)) {
            generateMaterialID();
        }
        return;
    }
    take(globalOrder, textureID, glProgramState, blendType, triangles, modelView, flags);
    _keptMV = &modelView;
}

void TrianglesCommand::take(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& modelView, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, flags);
    _triangles = triangles;
    // Only whole triangles reach the batch.
    _triangles.indexCount -= _triangles.indexCount % 3;
    if (takeMaterial(textureID, glProgramState, blendType, _textureID, _glProgramState, _blendType,
                     _stateHadUniforms)) {
        generateMaterialID();
    }
}

void TrianglesCommand::generateMaterialID()
{
    _stateHadUniforms = holdsUniforms(_glProgramState);
    _materialID = makeMaterialID(_glProgramState, _textureID, _blendType);
}

void TrianglesCommand::useMaterial() const
{
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->apply(getModelView());
}

// ---- atlases ---------------------------------------------------------------------------------

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
                        const Mat4& modelViewTransform, uint32_t flags)
{
    GX_ASSERT(textureAtlas != nullptr && textureAtlas->getTexture() != nullptr,
              "BatchCommand::init needs an atlas with a texture");
    RenderCommand::init(globalOrder, modelViewTransform, flags);
    _textureID = textureAtlas->getTexture()->getName();
    _blendType = blendType;
    _shader = shader;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute()
{
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

// ---- groups ----------------------------------------------------------------------------------

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer)
{
}

int GroupCommandManager::getGroupID()
{
    if (!_unusedIDs.empty()) {
        const int id = _unusedIDs.back();
        _unusedIDs.pop_back();
        return id;
    }
    return _renderer->createRenderQueue();
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _unusedIDs.push_back(groupID);
}

GroupCommand::GroupCommand() : _manager(Director::getInstance()->getRenderer()->getGroupCommandManager())
{
    _type = Type::GROUP_COMMAND;
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand()
{
    _manager->releaseGroupID(_renderQueueID);
    _manager->release();
}

void GroupCommand::init(float globalOrder)
{
    // The queue id stays: handing it back and taking one again would give
    // the same id, since the unused ids are a stack.
    _globalOrder = globalOrder;
}

}  // namespace gx
