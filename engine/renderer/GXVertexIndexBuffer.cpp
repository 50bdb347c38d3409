/*
 * Makes, fills and deletes the GL buffers behind vertex and index data. Both classes work alike:
 * create() runs init(), which stores the sizes and makes an uninitialised store, and
 * updateVertices() or updateIndices() then fill it through the shared updateRange(). Making or
 * updating a buffer leaves the target it used bound to 0, so a caller has to bind the buffer again
 * before drawing. The shadow flags are read in init(), so a change affects only buffers
 * initialised after it.
 */
#include "renderer/GXVertexIndexBuffer.h"

#include <algorithm>
#include <cstring>

#include "renderer/GXGLCheck.h"

namespace gx {

bool VertexBuffer::_enableShadowCopy = false;
bool IndexBuffer::_enableShadowCopy = false;

namespace {

// A buffer with a store of `size` bytes (from `data`, or uninitialised),
// left unbound on `target`.
GLuint makeBuffer(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    GLuint name = 0;
    GX_GL_CHECK(glGenBuffers(1, &name));
    GX_GL_CHECK(glBindBuffer(target, name));
    GX_GL_CHECK(glBufferData(target, size, data, usage));
    GX_GL_CHECK(glBindBuffer(target, 0));
    return name;
}

void deleteBuffer(GLuint name)
{
    // The zero test covers an object whose init() failed or never ran and which therefore has no
    // GL buffer.
    if (name != 0 && GX_GL_CHECK(glIsBuffer(name)) == GL_TRUE) {
        GX_GL_CHECK(glDeleteBuffers(1, &name));
    }
}

// Copies count elements from `begin` into the buffer and the shadow copy,
// the range clamped to the buffer's elements.
bool updateRange(GLenum target, GLuint vbo, std::vector<unsigned char>& shadow, int elementSize, int elements,
                 const void* data, int count, int begin)
{
    if (data == nullptr || count <= 0) {
        return false;
    }
    // A negative begin only moves the start: begin -2 with count 5 writes five elements from
    // element 0, read from the start of data.
    begin = std::max(begin, 0);
    if (begin >= elements) {
        return false;
    }
    // With 10 elements of 12 bytes, begin 8 and count 5 become count 2, so 24 bytes go to offset
    // 96.
    count = std::min(count, elements - begin);
    const size_t offset = size_t(begin) * size_t(elementSize);
    const size_t bytes = size_t(count) * size_t(elementSize);
    // A shadow copy that exists is as large as the GL store, so the clamped range fits it as well.
    if (!shadow.empty()) {
        std::memcpy(shadow.data() + offset, data, bytes);
    }
    GX_GL_CHECK(glBindBuffer(target, vbo));
    GX_GL_CHECK(glBufferSubData(target, GLintptr(offset), GLsizeiptr(bytes), data));
    GX_GL_CHECK(glBindBuffer(target, 0));
    return true;
}

}  // namespace

// ---- vertex buffer ---------------------------------------------------------------------------

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage)
{
    auto* buffer = new VertexBuffer();
    if (buffer->init(sizePerVertex, vertexNumber, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

VertexBuffer::~VertexBuffer()
{
    deleteBuffer(_vbo);
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage)
{
    // Refused before any GL call, so a failed init() leaves _vbo at 0 for the destructor.
    if (sizePerVertex <= 0 || vertexNumber <= 0) {
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    if (_enableShadowCopy) {
        _shadowCopy.assign(size_t(getSize()), 0);
    }
    _vbo = makeBuffer(GL_ARRAY_BUFFER, getSize(), nullptr, usage);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin)
{
    return updateRange(GL_ARRAY_BUFFER, _vbo, _shadowCopy, _sizePerVertex, _vertexNumber, verts, count, begin);
}

void VertexBuffer::recreateVBO()
{
    // The old name is replaced without a delete, as it belonged to the context that was lost.
    // Without a shadow copy the vertices have to be uploaded again.
    _vbo = makeBuffer(GL_ARRAY_BUFFER, getSize(), _shadowCopy.empty() ? nullptr : _shadowCopy.data(), _usage);
}

// ---- index buffer ----------------------------------------------------------------------------

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage)
{
    auto* buffer = new IndexBuffer();
    if (buffer->init(type, number, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

IndexBuffer::~IndexBuffer()
{
    deleteBuffer(_vbo);
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage)
{
    if (number <= 0) {
        return false;
    }
    // Type and count are set first because getSize() multiplies them: 6 indices of 16 bits make 12
    // bytes.
    _type = type;
    _indexNumber = number;
    _usage = usage;
    if (_enableShadowCopy) {
        _shadowCopy.assign(size_t(getSize()), 0);
    }
    _vbo = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, getSize(), nullptr, usage);
    return true;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin)
{
    // count and begin are in indices, not bytes, and the data must have the index width of the
    // buffer's type.
    return updateRange(GL_ELEMENT_ARRAY_BUFFER, _vbo, _shadowCopy, getSizePerIndex(), _indexNumber, indices, count,
                       begin);
}

void IndexBuffer::recreateVBO()
{
    // Through the array target, as for vertices: the store is the same.
    _vbo = makeBuffer(GL_ARRAY_BUFFER, getSize(), _shadowCopy.empty() ? nullptr : _shadowCopy.data(), _usage);
}

}  // namespace gx
