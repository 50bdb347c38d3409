/*
 * Ties vertex data and optional indices into one reference-counted object that can draw itself.
 * create() returns an autoreleased object, so a caller that keeps it must retain it. init() takes
 * a reference on both buffers and the destructor gives them back. draw() takes the indexed path
 * when there is an index buffer and the plain array path otherwise.
 */
#include "renderer/GXPrimitive.h"

#include <cstdint>

#include "renderer/GXGLCheck.h"
#include "renderer/GXVertexIndexBuffer.h"
#include "renderer/GXVertexIndexData.h"

namespace gx {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, int type)
{
    auto* primitive = new Primitive();
    if (primitive->init(verts, indices, type)) {
        primitive->autorelease();
        return primitive;
    }
    delete primitive;
    return nullptr;
}

Primitive::~Primitive()
{
    if (_verts != nullptr) {
        _verts->release();
    }
    if (_indices != nullptr) {
        _indices->release();
    }
}

bool Primitive::init(VertexData* verts, IndexBuffer* indices, int type)
{
    if (verts == nullptr) {
        return false;
    }
    // The new objects are retained before the old ones are released, so a second init() with the
    // same buffers cannot drop their last reference.
    verts->retain();
    if (indices != nullptr) {
        indices->retain();
    }
    if (_verts != nullptr) {
        _verts->release();
    }
    if (_indices != nullptr) {
        _indices->release();
    }
    _verts = verts;
    _indices = indices;
    _type = type;
    return true;
}

void Primitive::draw()
{
    if (_verts == nullptr) {
        return;
    }
    _verts->use();
    if (_indices != nullptr) {
        const bool wide = _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_UINT_32;
        GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO()));
        // GL wants a byte offset into the bound index buffer, not an index number: start 6 with
        // 2-byte indices gives 12.
        const intptr_t offset = intptr_t(_start) * _indices->getSizePerIndex();
        GX_GL_CHECK(glDrawElements(GLenum(_type), _count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(offset)));
    } else {
        GX_GL_CHECK(glDrawArrays(GLenum(_type), _start, _count));
    }
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

}  // namespace gx
