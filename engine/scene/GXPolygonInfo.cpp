/*
 * Holds a triangle mesh either as heap arrays of its own or as pointers into a caller's quad, with
 * isVertsOwner deciding whether releasing deletes them. A copy allocates its own arrays even when
 * the source borrows, so it can outlive that quad. Assignment and setQuad release the old mesh
 * before replacing the pointers.
 */
#include "scene/GXPolygonInfo.h"

#include <algorithm>

namespace gx {

namespace {
unsigned short g_quadIndices[6] = {0, 1, 2, 3, 2, 1};
}

PolygonInfo::PolygonInfo(const PolygonInfo& other)
{
    copyFrom(other);
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other)
{
    // Assigning to itself would otherwise free the very arrays copyFrom is about to read.
    if (this != &other) {
        releaseVertsAndIndices();
        copyFrom(other);
    }
    return *this;
}

PolygonInfo::~PolygonInfo()
{
    releaseVertsAndIndices();
}

void PolygonInfo::copyFrom(const PolygonInfo& other)
{
    rect = other.rect;
    filename = other.filename;
    isVertsOwner = true;
    triangles.vertCount = other.triangles.vertCount;
    triangles.indexCount = other.triangles.indexCount;
    triangles.verts = new V3F_C4B_T2F[static_cast<size_t>(std::max<ssize_t>(other.triangles.vertCount, 0))];
    triangles.indices = new unsigned short[static_cast<size_t>(std::max<ssize_t>(other.triangles.indexCount, 0))];
    if (other.triangles.verts != nullptr) {
        std::copy(other.triangles.verts, other.triangles.verts + other.triangles.vertCount, triangles.verts);
    }
    if (other.triangles.indices != nullptr) {
        std::copy(other.triangles.indices, other.triangles.indices + other.triangles.indexCount, triangles.indices);
    }
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    triangles.verts = &quad->tl;
    // This array is static and shared by every borrowed quad, so isVertsOwner must be false before
    // any release.
    triangles.indices = g_quadIndices;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::releaseVertsAndIndices()
{
    if (isVertsOwner) {
        delete[] triangles.verts;
        delete[] triangles.indices;
        triangles.verts = nullptr;
        triangles.indices = nullptr;
    }
}

float PolygonInfo::getArea() const
{
    float area = 0;
    if (triangles.verts == nullptr || triangles.indices == nullptr) {
        return area;
    }
    // Leftover indices that form no full triangle are skipped: with 7 indices, i stops after 3.
    for (ssize_t i = 0; i + 2 < triangles.indexCount; i += 3) {
        const Vec3& a = triangles.verts[triangles.indices[i]].vertices;
        const Vec3& b = triangles.verts[triangles.indices[i + 1]].vertices;
        const Vec3& c = triangles.verts[triangles.indices[i + 2]].vertices;
        // For (0,0), (4,0), (0,3) this gives 4 * 3 / 2 = 6; swapping the last two points gives -6.
        area += (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) / 2;
    }
    return area;
}

}  // namespace gx
