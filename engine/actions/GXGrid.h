#pragma once
// Meshes that redraw a node subtree's picture: the subtree is drawn into a
// texture of the grid's own (through its Grabber) and the texture is then
// drawn through a mesh whose vertices the grid effects move every frame.
//
// Grid3D is one continuous surface: (W+1)(H+1) shared vertices, vertex (i, j)
// numbered i(H+1) + j. TiledGrid3D gives every cell four vertices of its own
// (bottom-left, bottom-right, top-left, top-right), tile (i, j) numbered iH + j,
// so tiles can part, shrink or vanish. Both keep the drawn vertices and the
// original vertices the effects start from; an effect never changes the
// original shape, only reuse() (after ReuseGrid) copies the drawn one over it.
//
// The mesh is drawn in one call with 16-bit indices, so a Grid3D holds at most
// 65,536 vertices and a TiledGrid3D 16,384 tiles: larger grids are refused at
// initialisation (create returns null, with a log line).
//
// Addressing (getVertex, getTile and their setters) is not bounds-checked:
// positions must lie inside the grid. Main (GL) thread only.

#include <cstdint>
#include <vector>

#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "renderer/GXVec3.h"
#include "runtime/GXDirector.h"
#include "runtime/GXRef.h"

namespace gx {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// Four corners in the order bottom-left, bottom-right, top-left, top-right:
// the layout of one tile in a TiledGrid3D. All zeros is a switched-off tile.
struct Quad3 {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

class GridBase : public Ref {
public:
    // A plain grid whose mesh operations do nothing (it draws nothing).
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~GridBase() override;

    // Makes a texture of its own: the window size in pixels rounded up to powers
    // of two, its content the window. Rect::ZERO covers the whole content.
    [[nodiscard]] bool initWithSize(const Size& gridSize);
    [[nodiscard]] bool initWithSize(const Size& gridSize, const Rect& rect);
    [[nodiscard]] bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    // False (with a log line) for a null texture, a mesh too large for 16-bit
    // indices, or no frame buffer for the grabber.
    [[nodiscard]] bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return _active; }
    // Switching off rebuilds the director's projection, which set2DProjection replaced.
    void setActive(bool active);
    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return _gridSize; }
    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }
    bool isTextureFlipped() const { return _isTextureFlipped; }
    // A change rebuilds the mesh flat, losing any deformation and reused shape.
    void setTextureFlipped(bool flipped);
    const Rect& getGridRect() const { return _gridRect; }
    // Stores the rect only: step and mesh stay as they are.
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    Texture2D* getTexture() const { return _texture; }

    // Around the subtree's drawing: into the texture, then the mesh onto the screen.
    void beforeDraw();
    void afterDraw(Node* target);
    void set2DProjection();

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    // With the reuse counter above 0, the drawn shape becomes the original one
    // and the counter drops by one.
    virtual void reuse() {}
    // Rebuilds the mesh flat over the grid rect; false when it cannot be drawn
    // with 16-bit indices.
    virtual bool calculateVertexPoints() { return true; }

    // The arrays as drawn. Grid3D: 3 floats per vertex, 2 per texture
    // coordinate, 6 indices per cell (cells row by row along x). TiledGrid3D:
    // 12 floats per tile, 8 texture coordinates, 6 indices.
    const std::vector<float>& getVertices() const { return _vertices; }
    const std::vector<float>& getOriginalVertices() const { return _originalVertices; }
    const std::vector<float>& getTexCoordinates() const { return _texCoordinates; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

    GX_DISALLOW_COPY_AND_ASSIGN(GridBase)

protected:
    GridBase() = default;

    // Texture coordinate v of a vertex at height y.
    float texV(float y) const;
    // One indexed draw of the whole mesh with the grid's texture bound.
    void drawMesh(const float* vertices, const float* texCoordinates, const uint16_t* indices);

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    Director::Projection _directorProjection = Director::Projection::DEFAULT;
    Rect _gridRect;
    std::vector<float> _texCoordinates;
    std::vector<float> _vertices;
    std::vector<float> _originalVertices;
    std::vector<uint16_t> _indices;
};

class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, const Rect& rect);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    void blit() override;
    void reuse() override;
    bool calculateVertexPoints() override;

protected:
    Grid3D() = default;
};

class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, const Rect& rect);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

    void blit() override;
    void reuse() override;
    bool calculateVertexPoints() override;

protected:
    TiledGrid3D() = default;
};

}  // namespace gx
