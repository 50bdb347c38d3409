#pragma once
// Render commands: what a node hands to the renderer during a visit. The node
// owns the command, refills it every frame and keeps it until the frame is
// drawn; the renderer only holds the pointer until its next render() ends.
//
// Quad and triangles commands carry geometry that the renderer copies into its
// batch, transformed on the CPU; consecutive ones with the same non-zero
// material id (program, texture and blend factors hashed) share one draw call.
// A program state that holds uniform values gives material id 0, which never
// joins a neighbour. Custom, batch and group commands run in place: a stored
// function, a whole texture atlas, another render queue.
//
// Main (GL) thread only.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "renderer/GXMat4.h"
#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"
#include "runtime/gxTypes.h"

namespace gx {

class GLProgram;
class GLProgramState;
class Renderer;
class TextureAtlas;

class RenderCommand {
public:
    enum class Type { UNKNOWN_COMMAND = 0, QUAD_COMMAND, CUSTOM_COMMAND, BATCH_COMMAND, GROUP_COMMAND, MESH_COMMAND,
                      PRIMITIVE_COMMAND, TRIANGLES_COMMAND };

    virtual ~RenderCommand() = default;

    // Stores the global order; with the render-as-3D flag the command joins the
    // 3D groups and takes its depth from the visiting camera.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    float getGlobalOrder() const { return _globalOrder; }
    Type getType() const { return _type; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    RenderCommand() = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

// Runs a stored function when the renderer reaches it. The command keeps
// the transform and flags of its frame for the function to read back: a
// function capturing the node alone fits inside std::function and is set
// once, where one capturing a transform is heap-allocated at every frame.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
    {
        RenderCommand::init(globalZOrder, modelViewTransform, flags);
        _transform = modelViewTransform;
        _flags = flags;
    }
    // Stores the global order only.
    void init(float globalZOrder) { _globalOrder = globalZOrder; }
    void execute() const
    {
        if (func) {
            func();
        }
    }
    // What the last three-argument init was given.
    const Mat4& getTransform() const { return _transform; }
    uint32_t getFlags() const { return _flags; }

    std::function<void()> func;

private:
    Mat4 _transform;
    uint32_t _flags = 0;
};

// XXH32 (seed 0) of the program's GL name, the texture, the blend source and
// the blend destination as four little-endian 32-bit words; 0 when the state
// holds uniform values or there is no state.
uint32_t makeMaterialID(const GLProgramState* glProgramState, uint32_t textureID, const BlendFunc& blendType);

// Quads (four vertices each) drawn with one texture, program state and blend.
class QuadCommand : public RenderCommand {
public:
    QuadCommand() { _type = Type::QUAD_COMMAND; }

    // The quads stay the caller's and must stay in place until drawn. The
    // material id is worked out again only when the texture, the blend, the
    // state or whether the state holds uniform values changed; id 0 also
    // makes the command skip batching.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView, uint32_t flags);
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView)
    {
        init(globalOrder, textureID, glProgramState, blendType, quads, quadCount, modelView, 0);
    }
    // Texture, blend, then the program with its built-ins and its uniforms.
    void useMaterial() const;
    void generateMaterialID();

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }
    const Mat4& getModelView() const { return _mv; }

private:
    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    bool _stateHadUniforms = false;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    ssize_t _quadsCount = 0;
    Mat4 _mv;
};

// Indexed triangles drawn with one texture, program state and blend.
class TrianglesCommand : public RenderCommand {
public:
    // Not owned: the vertices and indices stay the caller's.
    struct Triangles {
        V3F_C4B_T2F* verts = nullptr;
        unsigned short* indices = nullptr;
        ssize_t vertCount = 0;
        ssize_t indexCount = 0;
    };

    TrianglesCommand() { _type = Type::TRIANGLES_COMMAND; }

    // An index count that is not a multiple of 3 is cut down to one. The
    // material id follows the quad command's rule but never skips batching.
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);
    void init(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& modelView)
    {
        init(globalOrder, textureID, glProgramState, blendType, triangles, modelView, 0);
    }
    // The same, but the model-view stays the caller's, like the vertices, and
    // must stay in place until drawn: a node handing its own matrix saves a
    // copy of it every frame.
    void initKeepingTransform(float globalOrder, uint32_t textureID, GLProgramState* glProgramState,
                              BlendFunc blendType, const Triangles& triangles, const Mat4& modelView, uint32_t flags);
    // Texture, blend, then the whole program state (attributes included).
    void useMaterial() const;
    void generateMaterialID();

    uint32_t getMaterialID() const { return _materialID; }
    uint32_t getTextureID() const { return _textureID; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    const BlendFunc& getBlendType() const { return _blendType; }
    const Triangles& getTriangles() const { return _triangles; }
    const V3F_C4B_T2F* getVertices() const { return _triangles.verts; }
    const unsigned short* getIndices() const { return _triangles.indices; }
    ssize_t getVertexCount() const { return _triangles.vertCount; }
    ssize_t getIndexCount() const { return _triangles.indexCount; }
    const Mat4& getModelView() const { return _keptMV != nullptr ? *_keptMV : _mv; }

private:
    void take(float globalOrder, uint32_t textureID, GLProgramState* glProgramState, BlendFunc blendType,
              const Triangles& triangles, const Mat4& modelView, uint32_t flags);

    uint32_t _materialID = 0;
    uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    bool _stateHadUniforms = false;
    Triangles _triangles;
    const Mat4* _keptMV = nullptr;  // the caller's, or null for _mv
    // The renderer's note of where it last staged this command.
    friend class Renderer;
    int32_t _stagedRecord = -1;
    Mat4 _mv;
};

// Draws every quad of a texture atlas with one program and blend.
class BatchCommand : public RenderCommand {
public:
    BatchCommand() { _type = Type::BATCH_COMMAND; }

    // Neither the program nor the atlas is retained; the atlas needs a texture.
    void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform, uint32_t flags);
    void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform)
    {
        init(globalOrder, shader, blendType, textureAtlas, modelViewTransform, 0);
    }
    void execute();

    uint32_t getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    const BlendFunc& getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

private:
    uint32_t _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

// Hands out the render-queue ids of group commands: the last one given back
// first, else a new queue of its renderer. Id 0 (the main queue) never.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);

    int getGroupID();
    void releaseGroupID(int groupID);

    GX_DISALLOW_COPY_AND_ASSIGN(GroupCommandManager)

private:
    Renderer* _renderer;  // the owner
    std::vector<int> _unusedIDs;
};

// Draws a render queue of its own, at its own place in the queue it was added
// to. It holds its queue id from construction to destruction, taken from the
// director's renderer; it keeps the id manager alive, so it may even be
// destroyed after that renderer.
class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    // Stores the global order; the queue stays the same.
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

    GX_DISALLOW_COPY_AND_ASSIGN(GroupCommand)

private:
    GroupCommandManager* _manager;  // retained
    int _renderQueueID;
};

}  // namespace gx
