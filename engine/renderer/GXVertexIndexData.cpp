/*
 * Holds the buffers a mesh draws from and keeps them alive by reference count. VertexData maps
 * each attribute slot to a buffer and a layout, and use() turns that map into enabled arrays and
 * attribute pointers. MeshIndexData only stores its buffers and attribute list for others to read.
 * Each stored buffer is retained once per place that holds it and released when it is replaced,
 * removed or its holder is destroyed.
 */
#include "renderer/GXVertexIndexData.h"

#include <cstdint>

#include "renderer/GXGLCheck.h"
#include "renderer/GXVertexIndexBuffer.h"
#include "renderer/gxGLStateCache.h"

namespace gx {

VertexData* VertexData::create()
{
    auto* data = new VertexData();
    data->autorelease();
    return data;
}

VertexData::~VertexData()
{
    for (auto& entry : _vertexStreams) {
        entry.second.buffer->release();
    }
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream)
{
    if (buffer == nullptr) {
        return false;
    }
    // Retained before the old buffer is released: when the same buffer is set again on its slot,
    // releasing first could destroy it.
    buffer->retain();
    auto found = _vertexStreams.find(stream.semantic);
    if (found != _vertexStreams.end()) {
        found->second.buffer->release();
        found->second = {buffer, stream};
    } else {
        _vertexStreams[stream.semantic] = {buffer, stream};
    }
    return true;
}

void VertexData::removeStream(int semantic)
{
    auto found = _vertexStreams.find(semantic);
    if (found != _vertexStreams.end()) {
        found->second.buffer->release();
        _vertexStreams.erase(found);
    }
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const
{
    auto found = _vertexStreams.find(semantic);
    return found != _vertexStreams.end() ? &found->second.stream : nullptr;
}

// Lets a caller edit the layout in place. The semantic must stay as it is, because use() enables
// the slot of the map key but sets the pointer of the slot in the stream.
VertexStreamAttribute* VertexData::getStreamAttribute(int semantic)
{
    auto found = _vertexStreams.find(semantic);
    return found != _vertexStreams.end() ? &found->second.stream : nullptr;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const
{
    auto found = _vertexStreams.find(semantic);
    return found != _vertexStreams.end() ? found->second.buffer : nullptr;
}

void VertexData::use()
{
    uint32_t flags = 0;
    for (const auto& entry : _vertexStreams) {
        // Slots 0 and 3 give the mask 0b1001. A slot has to be below 16, the range
        // enableVertexAttribs() goes through.
        flags |= 1u << entry.first;
    }
    // Comes before the pointers because it also returns to vertex array object 0 if another was
    // bound, and pointers are recorded in the bound one. With no streams the mask is 0 and all
    // arrays are disabled.
    GL::enableVertexAttribs(flags);
    GLuint bound = 0;
    bool first = true;
    for (const auto& entry : _vertexStreams) {
        const BufferAttribute& attribute = entry.second;
        const GLuint vbo = attribute.buffer->getVBO();
        // glVertexAttribPointer takes the buffer bound at the time of the call, so the right one
        // must be bound first. The flag forces the first bind even if the name equals the initial
        // 0.
        if (first || vbo != bound) {
            GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, vbo));
            bound = vbo;
            first = false;
        }
        const VertexStreamAttribute& s = attribute.stream;
        // With a buffer bound, the last argument is a byte offset into it, not an address. The
        // stride is the whole vertex, so streams may interleave in one buffer.
        GX_GL_CHECK(glVertexAttribPointer(GLuint(s.semantic), s.size, s.type, s.normalize ? GL_TRUE : GL_FALSE,
                                          attribute.buffer->getSizePerVertex(),
                                          reinterpret_cast<const void*>(intptr_t(s.offset))));
    }
}

// ---- mesh index data ------------------------------------------------------------------------

MeshIndexData* MeshIndexData::create(VertexBuffer* vertexBuffer, IndexBuffer* indexBuffer,
                                     const std::vector<MeshVertexAttrib>& attributes)
{
    if (vertexBuffer == nullptr) {
        return nullptr;
    }
    auto* data = new MeshIndexData();
    data->_vertexBuffer = vertexBuffer;
    vertexBuffer->retain();
    data->_indexBuffer = indexBuffer;
    // The index buffer is optional; a null one is stored as it is and skipped again in the
    // destructor.
    if (indexBuffer != nullptr) {
        indexBuffer->retain();
    }
    data->_attributes = attributes;
    data->autorelease();
    return data;
}

MeshIndexData::~MeshIndexData()
{
    if (_vertexBuffer != nullptr) {
        _vertexBuffer->release();
    }
    if (_indexBuffer != nullptr) {
        _indexBuffer->release();
    }
}

}  // namespace gx
