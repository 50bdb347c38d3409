#pragma once
// GL buffer objects of the mesh path: a vertex buffer (a size per vertex
// and a count) and an index buffer (16- or 32-bit indices). Each owns its GL
// buffer, made with an uninitialised store at creation and deleted with the
// object. Updates copy a range, clamped to the buffer: a negative first
// element starts at 0 and a count past the end is cut to the end.
//
// Shadow copies (kept in memory for a context that is lost) are off in this
// program; recreateVBO then gives the new buffer an uninitialised store.
//
// Main (GL) thread only.

#include <GL/glew.h>

#include <vector>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"

namespace gx {

class VertexBuffer : public Ref {
public:
    // Null when either number is 0 or less.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);
    VertexBuffer() = default;
    ~VertexBuffer() override;
    [[nodiscard]] bool init(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

    // False for no data or a count of 0 or less.
    bool updateVertices(const void* verts, int count, int begin);

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    int getSize() const { return _sizePerVertex * _vertexNumber; }
    GLuint getVBO() const { return _vbo; }
    // A new GL buffer with the full store, for a context that was lost.
    void recreateVBO();

    static bool _enableShadowCopy;

    GX_DISALLOW_COPY_AND_ASSIGN(VertexBuffer)

private:
    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
    std::vector<unsigned char> _shadowCopy;
    GLenum _usage = GL_STATIC_DRAW;
};

class IndexBuffer : public Ref {
public:
    enum class IndexType { INDEX_TYPE_SHORT_16 = 0, INDEX_TYPE_UINT_32 = 1 };

    // Null for a count of 0 or less.
    static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);
    IndexBuffer() = default;
    ~IndexBuffer() override;
    [[nodiscard]] bool init(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

    bool updateIndices(const void* indices, int count, int begin);

    IndexType getType() const { return _type; }
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_SHORT_16 ? 2 : 4; }
    int getIndexNumber() const { return _indexNumber; }
    int getSize() const { return getSizePerIndex() * _indexNumber; }
    GLuint getVBO() const { return _vbo; }
    void recreateVBO();

    static bool _enableShadowCopy;

    GX_DISALLOW_COPY_AND_ASSIGN(IndexBuffer)

private:
    GLuint _vbo = 0;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexNumber = 0;
    std::vector<unsigned char> _shadowCopy;
    GLenum _usage = GL_STATIC_DRAW;
};

}  // namespace gx
