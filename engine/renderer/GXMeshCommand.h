#pragma once
// Queues an indexed draw of a mesh kept in GL buffers, either with a program
// state, a state block and a texture, or through the passes of a material's
// current technique. The renderer batches consecutive mesh commands of the
// same material id: the first opens the batch (preBatchDraw), each draws
// (batchDraw), and the batch closes (postBatchDraw) when the id changes,
// another kind of command comes or the group ends. A command that skips
// batching draws alone (execute).
//
// Mesh commands are always drawn as 3D. Main (GL) thread only.

#include <GL/glew.h>

#include <cstdint>

#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderState.h"
#include "renderer/GXVec4.h"

namespace gx {

class GLProgramState;
class Material;

class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;
    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    void init(float globalZOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    void init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);

    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    void setMatrixPalette(const Vec4* matrixPalette) { _matrixPalette = matrixPalette; }
    void setMatrixPaletteSize(int size) { _matrixPaletteSize = size; }

    // XXH32 (seed 0) of the texture, the program state's address, both
    // buffers and the blend factors, packed without gaps (28 bytes).
    void genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer, GLuint indexBuffer,
                       BlendFunc blend);
    uint32_t getMaterialID() const { return _materialID; }
    Material* getMaterial() const { return _material; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLuint getTextureID() const { return _textureID; }

    // Draws alone: buffers bound, state applied, drawn, buffers unbound.
    void execute();
    // The batch steps.
    void preBatchDraw();
    void batchDraw();
    void postBatchDraw();

    void applyRenderState();
    void buildVAO();
    void releaseVAO();

private:
    void initGeometry(float globalZOrder, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                      GLenum indexFormat, ssize_t indexCount, const Mat4& mv, uint32_t flags);
    // Draws once and counts it.
    void drawElements();
    // Draws once per pass of the material's current technique.
    void drawPasses();

    Vec4 _displayColor = Vec4::ONE;
    const Vec4* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    Mat4 _mv;
    Material* _material = nullptr;
    GLProgramState* _glProgramState = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _textureID = 0;
};

}  // namespace gx
