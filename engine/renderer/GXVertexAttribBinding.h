#pragma once
// Binds a mesh's vertex layout to the attributes of a pass's program: one
// attribute value per attribute the program has, pointed at the mesh's
// vertex buffer for the attributes the mesh provides (matched by the
// engine's attribute names of their slots). Bindings are shared: create()
// hands out the existing binding of the same mesh data and program state.
//
// Main (GL) thread only.

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "renderer/GXGLProgramState.h"
#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"

namespace gx {

class MeshIndexData;

class VertexAttribBinding : public Ref {
public:
    // The cached binding of these two, or a new one (autoreleased, cached);
    // null when a binding cannot be made (no GL attribute slots, no data).
    static VertexAttribBinding* create(MeshIndexData* meshIndexData, GLProgramState* glProgramState);
    ~VertexAttribBinding() override;

    // Points the buffers and attribute arrays at the mesh; unbind clears
    // both buffer targets.
    void bind();
    void unbind();

    VertexAttribValue* getVertexAttribValue(const std::string& name);
    // For an attribute of the program: sets its pointer and marks its slot.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

    GX_DISALLOW_COPY_AND_ASSIGN(VertexAttribBinding)

private:
    VertexAttribBinding() = default;
    bool init(MeshIndexData* meshIndexData, GLProgramState* glProgramState);
    void parseAttributes();

    GLuint _handle = 0;  // vertex array object; never made in this program
    MeshIndexData* _meshIndexData = nullptr;
    GLProgramState* _glProgramState = nullptr;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
};

}  // namespace gx
