#pragma once
// The triangle mesh a sprite draws. Mostly it borrows the sprite's own quad
// (setQuad); a mesh from a sheet or an outline is owned and deep-copied.

#include <string>

#include "renderer/GXGeometry.h"
#include "renderer/GXRenderCommand.h"

namespace gx {

class PolygonInfo {
public:
    PolygonInfo() = default;
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Borrows the quad's four vertices with the shared 0,1,2,3,2,1 pattern;
    // frees an owned mesh first. The caller keeps the quad alive.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Frees an owned mesh (the counts stay); nothing for a borrowed quad.
    void releaseVertsAndIndices();

    ssize_t getVertCount() const { return triangles.vertCount; }
    ssize_t getTriaglesCount() const { return triangles.indexCount / 3; }
    // Signed: counter-clockwise triangles add, clockwise ones subtract.
    float getArea() const;

    // The triangles first: a sprite drawing its quad reads them every frame.
    TrianglesCommand::Triangles triangles;
    bool isVertsOwner = true;
    Rect rect;
    std::string filename;

private:
    void copyFrom(const PolygonInfo& other);
};

}  // namespace gx
