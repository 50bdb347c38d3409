/*
 * Matches the vertex layout of a mesh to the attributes of a shader program and sets both up for
 * drawing. create() shares one binding for each pair of mesh data and program state through a
 * file-level cache. init() first collects the program's attributes, then walks the mesh's
 * attributes and records size, type, stride and offset for those the program also has. bind()
 * replays these records into GL before a draw and unbind() clears the buffer bindings after it.
 */
#include "renderer/GXVertexAttribBinding.h"

#include <algorithm>
#include <vector>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXVertexIndexBuffer.h"
#include "renderer/GXVertexIndexData.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"

namespace gx {

namespace {

// Not owning: a binding leaves the cache when it is destroyed.
std::vector<VertexAttribBinding*> __vertexAttribBindingCache;
// Zero until the first init asks GL, which needs a current context; later bindings reuse the
// answer.
GLint __maxVertexAttribs = 0;

// The program attribute name of each attribute slot.
const char* const s_attributeNames[] = {
    GLProgram::ATTRIBUTE_NAME_POSITION,     GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD,    GLProgram::ATTRIBUTE_NAME_TEX_COORD1,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD2,   GLProgram::ATTRIBUTE_NAME_TEX_COORD3,
    GLProgram::ATTRIBUTE_NAME_NORMAL,       GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT,
    GLProgram::ATTRIBUTE_NAME_BLEND_INDEX,
};

}  // namespace

// Comparing raw pointers is enough: a cached binding retains both objects, so neither address can
// pass to a new object while the entry exists. The cache adds no reference, so a caller that keeps
// the binding must retain it.
VertexAttribBinding* VertexAttribBinding::create(MeshIndexData* meshIndexData, GLProgramState* glProgramState)
{
    for (VertexAttribBinding* cached : __vertexAttribBindingCache) {
        if (cached->_meshIndexData == meshIndexData && cached->_glProgramState == glProgramState) {
            return cached;
        }
    }
    auto* binding = new VertexAttribBinding();
    if (!binding->init(meshIndexData, glProgramState)) {
        // Nobody could use or release a binding that failed: it goes now.
        binding->release();
        return nullptr;
    }
    binding->autorelease();
    __vertexAttribBindingCache.push_back(binding);
    return binding;
}

VertexAttribBinding::~VertexAttribBinding()
{
    auto found = std::find(__vertexAttribBindingCache.begin(), __vertexAttribBindingCache.end(), this);
    // A binding whose init failed was never cached, so it may not be found here.
    if (found != __vertexAttribBindingCache.end()) {
        __vertexAttribBindingCache.erase(found);
    }
    GX_SAFE_RELEASE(_meshIndexData);
    GX_SAFE_RELEASE(_glProgramState);
    _attributes.clear();
    if (_handle != 0) {
        GX_GL_CHECK(glDeleteVertexArrays(1, &_handle));
        _handle = 0;
    }
}

bool VertexAttribBinding::init(MeshIndexData* meshIndexData, GLProgramState* glProgramState)
{
    // Fails before anything is retained.
    if (meshIndexData == nullptr || glProgramState == nullptr || glProgramState->getGLProgram() == nullptr) {
        return false;
    }
    if (__maxVertexAttribs == 0) {
        GX_GL_CHECK(glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &__maxVertexAttribs));
        if (__maxVertexAttribs == 0) {
            return false;
        }
    }
    _meshIndexData = meshIndexData;
    _meshIndexData->retain();
    _glProgramState = glProgramState;
    _glProgramState->retain();
    // Must run before the loop below, which fills only the entries this creates.
    parseAttributes();

    const int stride = meshIndexData->getVertexBuffer()->getSizePerVertex();
    // Attributes are interleaved in mesh order. With sizes of 12, 12 and 8 bytes the offsets are
    // 0, 12 and 24.
    intptr_t offset = 0;
    for (ssize_t i = 0; i < meshIndexData->getMeshVertexAttribCount(); ++i) {
        const MeshVertexAttrib& attrib = meshIndexData->getMeshVertexAttrib(i);
        const size_t slot = size_t(attrib.vertexAttrib);
        // The attribute number indexes the name table, so the table must keep the order of those
        // numbers. A number beyond its end is skipped.
        if (slot < sizeof s_attributeNames / sizeof s_attributeNames[0]) {
            const std::string name = s_attributeNames[slot];
            if (_attributes.count(name) != 0) {
                setVertexAttribPointer(name, attrib.size, attrib.type, GL_FALSE, stride,
                                       reinterpret_cast<GLvoid*>(offset));
            }
        }
        // Advances for skipped attributes too, since their bytes still lie in each vertex.
        offset += attrib.attribSizeBytes;
    }
    return true;
}

// Makes one entry for each program attribute and clears the flags. A bit is set again only once
// the mesh supplies data, so an attribute the mesh lacks stays out of the enabled set.
void VertexAttribBinding::parseAttributes()
{
    _attributes.clear();
    _vertexAttribsFlags = 0;
    GLProgram* program = _glProgramState->getGLProgram();
    for (const auto& entry : program->getVertexAttribs()) {
        _attributes[entry.first] = VertexAttribValue(program->getVertexAttrib(entry.first));
    }
}

// The pointer leads into _attributes and must not be kept across parseAttributes(), which clears
// it. An unknown name gives null.
VertexAttribValue* VertexAttribBinding::getVertexAttribValue(const std::string& name)
{
    auto found = _attributes.find(name);
    return found != _attributes.end() ? &found->second : nullptr;
}

void VertexAttribBinding::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, GLvoid* pointer)
{
    VertexAttribValue* value = getVertexAttribValue(name);
    if (value == nullptr) {
        return;
    }
    value->setPointer(size, type, normalized, stride, pointer);
    // One bit for each attribute location: locations 0 and 2 give 5. bind() enables the arrays
    // from this mask.
    _vertexAttribsFlags |= 1u << value->getVertexAttrib()->index;
}

void VertexAttribBinding::bind()
{
    if (_handle != 0) {
        GL::bindVAO(_handle);
        return;
    }
    IndexBuffer* indices = _meshIndexData->getIndexBuffer();
    // The recorded pointers are byte offsets, which GL ties to the buffer bound at the moment a
    // pointer is set, so this must come before the apply() calls.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _meshIndexData->getVertexBuffer()->getVBO()));
    // A mesh without indices binds 0, so the index buffer of an earlier draw does not stay active.
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices != nullptr ? indices->getVBO() : 0));
    GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void VertexAttribBinding::unbind()
{
    if (_handle != 0) {
        GL::bindVAO(0);
        return;
    }
    // Only the buffer bindings are reset here; the enabled attribute arrays stay as bind() set
    // them.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

}  // namespace gx
