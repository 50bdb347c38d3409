#pragma once
// What a mesh draws from: vertex streams bound to attribute slots
// (VertexData) and a mesh's buffers with its ordered attribute layout
// (MeshIndexData), which passes bind through a VertexAttribBinding.
//
// Main (GL) thread only.

#include <GL/glew.h>

#include <map>
#include <vector>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"

namespace gx {

class IndexBuffer;
class VertexBuffer;

// How one attribute sits in a vertex buffer. semantic is the attribute slot.
struct VertexStreamAttribute {
    bool normalize = false;
    int offset = 0;
    int semantic = 0;
    GLenum type = GL_FLOAT;
    int size = 0;  // components
};

class VertexData : public Ref {
public:
    static VertexData* create();
    VertexData() = default;
    ~VertexData() override;

    // Retains the buffer under the attribute's semantic, replacing (and
    // releasing) an earlier buffer there; false without a buffer.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    void removeStream(int semantic);
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    VertexStreamAttribute* getStreamAttribute(int semantic);
    VertexBuffer* getStreamBuffer(int semantic) const;
    ssize_t getVertexStreamCount() const { return static_cast<ssize_t>(_vertexStreams.size()); }

    // Enables one attribute per stream and points each at its buffer, in
    // ascending semantic order, binding a buffer only when it changes.
    void use();

    GX_DISALLOW_COPY_AND_ASSIGN(VertexData)

private:
    struct BufferAttribute {
        VertexBuffer* buffer = nullptr;  // retained
        VertexStreamAttribute stream;
    };
    std::map<int, BufferAttribute> _vertexStreams;
};

// One attribute of a mesh's vertex: components, GL type, slot and bytes.
struct MeshVertexAttrib {
    GLint size = 0;
    GLenum type = GL_FLOAT;
    int vertexAttrib = 0;
    int attribSizeBytes = 0;
};

// A mesh's vertex and index buffers (both retained) with the layout of its
// vertices, attribute after attribute.
class MeshIndexData : public Ref {
public:
    // Null without a vertex buffer.
    static MeshIndexData* create(VertexBuffer* vertexBuffer, IndexBuffer* indexBuffer,
                                 const std::vector<MeshVertexAttrib>& attributes);
    MeshIndexData() = default;
    ~MeshIndexData() override;

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const { return _attributes[size_t(index)]; }

    GX_DISALLOW_COPY_AND_ASSIGN(MeshIndexData)

private:
    VertexBuffer* _vertexBuffer = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    std::vector<MeshVertexAttrib> _attributes;
};

}  // namespace gx
