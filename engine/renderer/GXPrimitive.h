#pragma once
// A range of a mesh to draw: its vertex streams, an optional index buffer,
// a start, a count and the GL primitive type. draw() issues one GL draw of
// count indices (or vertices) from start, and leaves both buffer targets
// unbound.
//
// Main (GL) thread only.

#include <GL/glew.h>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"

namespace gx {

class IndexBuffer;
class VertexData;

class Primitive : public Ref {
public:
    // Null without vertex data; both objects are retained.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, int type);
    Primitive() = default;
    ~Primitive() override;
    [[nodiscard]] bool init(VertexData* verts, IndexBuffer* indices, int type);

    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }
    int getType() const { return _type; }
    void setStart(int start) { _start = start; }
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }

    void draw();

    GX_DISALLOW_COPY_AND_ASSIGN(Primitive)

private:
    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    int _type = GL_POINTS;
};

}  // namespace gx
