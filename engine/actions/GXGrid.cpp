// Map: the factories; GridBase (initialisation, projection and frame buffer
// around the subtree); Grid3D; TiledGrid3D.
#include "actions/GXGrid.h"

#include <cstring>
#include <new>

#include "actions/GXGrabber.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXMat4.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/gxUtils.h"
#include "scene/GXCamera.h"

namespace gx {

namespace {

// The largest meshes 16-bit indices can address.
constexpr long kMaxGridVertices = 65536;
// Each tile has four vertices of its own: the last one of tile 16383 is 16383 * 4 + 3 = 65535, the
// largest 16-bit index.
constexpr long kMaxTiles = 16384;

// Autoreleases a grid whose initialisation succeeded; destroys it otherwise.
template <class Grid>
Grid* finished(Grid* grid, bool ok)
{
    // A grid whose initialisation failed half-way still goes through its destructor, which
    // releases the texture and grabber it had got so far.
    if (!ok) {
        grid->release();
        return nullptr;
    }
    grid->autorelease();
    return grid;
}

long cellsAlong(float cells)
{
    // Drops the fraction, while _step and the index formulas further down use the size as given.
    // The two agree only for whole numbers of cells.
    return static_cast<long>(cells);
}

}  // namespace

// ---- factories ----------------------------------------------------------------------------

GridBase* GridBase::create(const Size& gridSize)
{
    auto* grid = new (std::nothrow) GridBase();
    return grid == nullptr ? nullptr : finished(grid, grid->initWithSize(gridSize));
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    auto* grid = new (std::nothrow) GridBase();
    return grid == nullptr ? nullptr : finished(grid, grid->initWithSize(gridSize, texture, flipped));
}

// The forms without a rectangle pass a zero one, which initWithSize replaces by the whole window
// or the texture's content. Initialisation runs after construction, so its call to
// calculateVertexPoints reaches the class's own version.
#define GX_GRID_FACTORIES(Grid)                                                                        \
    Grid* Grid::create(const Size& gridSize)                                                           \
    {                                                                                                  \
        return create(gridSize, Rect::ZERO);                                                           \
    }                                                                                                  \
    Grid* Grid::create(const Size& gridSize, const Rect& rect)                                         \
    {                                                                                                  \
        auto* grid = new (std::nothrow) Grid();                                                        \
        return grid == nullptr ? nullptr : finished(grid, grid->initWithSize(gridSize, rect));         \
    }                                                                                                  \
    Grid* Grid::create(const Size& gridSize, Texture2D* texture, bool flipped)                         \
    {                                                                                                  \
        return create(gridSize, texture, flipped, Rect::ZERO);                                         \
    }                                                                                                  \
    Grid* Grid::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)       \
    {                                                                                                  \
        auto* grid = new (std::nothrow) Grid();                                                        \
        return grid == nullptr ? nullptr : finished(grid, grid->initWithSize(gridSize, texture, flipped, rect)); \
    }

GX_GRID_FACTORIES(Grid3D)
GX_GRID_FACTORIES(TiledGrid3D)

#undef GX_GRID_FACTORIES

// ---- GridBase -----------------------------------------------------------------------------

GridBase::~GridBase()
{
    GX_SAFE_RELEASE(_texture);
    GX_SAFE_RELEASE(_grabber);
}

bool GridBase::initWithSize(const Size& gridSize)
{
    return initWithSize(gridSize, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

// Makes a render texture of its own before the common initialisation. A 960 x 640 window gets 1024
// x 1024 pixels of 4 bytes, 4194304 bytes in all.
bool GridBase::initWithSize(const Size& gridSize, const Rect& rect)
{
    Director* director = Director::getInstance();
    const Size pixels = director->getWinSizeInPixels();
    const int width = gxNextPOT(static_cast<int>(pixels.width));
    const int height = gxNextPOT(static_cast<int>(pixels.height));
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* data = new (std::nothrow) unsigned char[length];
    if (data == nullptr) {
        log("GridBase: no memory for a %d x %d render texture", width, height);
        return false;
    }
    // Zeroed so that the texture starts out transparent rather than with whatever the heap held.
    std::memset(data, 0, length);
    auto* texture = new (std::nothrow) Texture2D();
    const bool made = texture != nullptr &&
                      texture->initWithData(data, static_cast<ssize_t>(length), Texture2D::PixelFormat::RGBA8888,
                                            width, height, pixels);
    delete[] data;
    if (!made) {
        log("GridBase: the %d x %d render texture could not be made", width, height);
        GX_SAFE_RELEASE(texture);
        return false;
    }
    // The texture's content is its whole power-of-two area, but only the
    // window's part of it is ever drawn into: that is what the mesh covers.
    const Rect covered = rect.equals(Rect::ZERO) ? Rect(Vec2::ZERO, director->getWinSize()) : rect;
    const bool ok = initWithSize(gridSize, texture, false, covered);
    // The call above took its own reference, so this gives up the one from new and leaves the grid
    // as the holder.
    texture->release();
    return ok;
}

// The other initWithSize forms end up here. It can run again on a live grid: texture and grabber
// are replaced and the mesh is rebuilt.
bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    if (texture == nullptr) {
        log("GridBase: a grid needs a texture to draw into");
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    // Retained before the old one is released, so passing the texture the grid already has does
    // not destroy it.
    texture->retain();
    GX_SAFE_RELEASE(_texture);
    _texture = texture;
    _isTextureFlipped = flipped;
    _gridRect = rect.equals(Rect::ZERO) ? Rect(Vec2::ZERO, texture->getContentSize()) : rect;
    // Must be set before calculateVertexPoints, which places the vertices with it: a 480 x 320
    // rectangle in 15 x 10 cells gives steps of 32 x 32.
    _step = Vec2(_gridRect.size.width / _gridSize.width, _gridRect.size.height / _gridSize.height);

    bool ok = true;
    GX_SAFE_RELEASE(_grabber);
    _grabber = new (std::nothrow) Grabber();
    if (_grabber == nullptr || !_grabber->grab(_texture)) {
        ok = false;
    }
    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // The order of the operands makes the mesh calculation run even when the grabber failed; the
    // result is false all the same.
    return calculateVertexPoints() && ok;
}

float GridBase::texV(float y) const
{
    const float th = static_cast<float>(_texture->getPixelsHigh());
    // The flip mirrors within the content, not within the whole texture. With content 640 high in
    // a texture 1024 high, y = 160 gives 0.15625 as it is and 480 / 1024 = 0.46875 flipped.
    return _isTextureFlipped ? (_texture->getContentSizeInPixels().height - y) / th : y / th;
}

void GridBase::setActive(bool active)
{
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped)
{
    if (_isTextureFlipped != flipped) {
        _isTextureFlipped = flipped;
        // Rebuilding also resets the original vertices and drops every change made with setVertex
        // or setTile, so an unchanged flag skips it.
        calculateVertexPoints();
    }
}

void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    // Identity comes first because multiplyMatrix builds on the matrix already there. The result
    // maps one unit to one pixel with the origin at the bottom left: in a 960 x 640 window, (480,
    // 320) lands in the middle. The model-view matrix is overwritten, not pushed.
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw()
{
    Director* director = Director::getInstance();
    // Has to be read before the projection is replaced. afterDraw sets it again, so the two calls
    // belong in pairs around the drawing of the subtree.
    _directorProjection = director->getProjection();
    set2DProjection();
    const Size size = director->getWinSizeInPixels();
    GX_GL_CHECK(glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height)));
    // The viewport is state of the OpenGL context, not of a frame buffer, so the one set above
    // still holds after this switches the binding.
    _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node* /*target*/)
{
    // Comes first: the mesh must land in the frame buffer that was bound before, and sampling a
    // texture while drawing into it is undefined in OpenGL.
    _grabber->afterRender(_texture);
    Director* director = Director::getInstance();
    director->setProjection(_directorProjection);
    director->setViewport();
    const experimental::Viewport& vp = Camera::getDefaultViewport();
    GX_GL_CHECK(glViewport(static_cast<GLint>(vp._left), static_cast<GLint>(vp._bottom),
                           static_cast<GLsizei>(vp._width), static_cast<GLsizei>(vp._height)));
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

void GridBase::drawMesh(const float* vertices, const float* texCoordinates, const uint16_t* indices)
{
    // Counts cells, each drawn with six indices: 15 x 10 cells make 150, or 900 indices.
    const auto n = static_cast<GLsizei>(_gridSize.width * _gridSize.height);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POSITION | GLProgram::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // From client memory: no buffer object may be bound.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    // With a buffer bound, OpenGL would read the pointers below as byte offsets into it.
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoordinates));
    GX_GL_CHECK(glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, indices));
}

// ---- Grid3D -------------------------------------------------------------------------------

bool Grid3D::calculateVertexPoints()
{
    const long w = cellsAlong(_gridSize.width);
    const long h = cellsAlong(_gridSize.height);
    // Neighbouring cells share vertices, so the mesh needs (w + 1) * (h + 1) of them: 255 x 255
    // cells just fit with 65536, while 256 x 255 need 65792 and are refused.
    if (w < 0 || h < 0 || (w + 1) * (h + 1) > kMaxGridVertices) {
        log("Grid3D: a %ld x %ld grid needs more vertices than 16-bit indices address (%ld)", w, h,
            kMaxGridVertices);
        _vertices.clear();
        _originalVertices.clear();
        _texCoordinates.clear();
        _indices.clear();
        return false;
    }
    const float tw = static_cast<float>(_texture->getPixelsWide());
    const size_t vertices = static_cast<size_t>((w + 1) * (h + 1));
    _vertices.assign(vertices * 3, 0.0f);
    _texCoordinates.assign(vertices * 2, 0.0f);
    _indices.assign(static_cast<size_t>(6 * w * h), 0);

    for (long i = 0; i < w; ++i) {
        for (long j = 0; j < h; ++j) {
            const float x1 = static_cast<float>(i) * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(j) * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;
            // Vertices run column by column, h + 1 to a column; a is bottom left, b bottom right,
            // c top right and d top left. In a 3 x 2 grid, cell (1, 1) has a = 4, b = 7, c = 8 and
            // d = 5.
            const auto a = static_cast<uint16_t>(i * (h + 1) + j);
            const auto b = static_cast<uint16_t>((i + 1) * (h + 1) + j);
            const auto c = static_cast<uint16_t>((i + 1) * (h + 1) + j + 1);
            const auto d = static_cast<uint16_t>(i * (h + 1) + j + 1);
            // Two triangles that share the diagonal from b to d.
            const uint16_t cell[6] = {a, b, d, b, c, d};
            std::memcpy(&_indices[static_cast<size_t>(6 * (j * w + i))], cell, sizeof(cell));

            const uint16_t corners[4] = {a, b, c, d};
            const float xs[4] = {x1, x2, x2, x1};
            const float ys[4] = {y1, y1, y2, y2};
            for (int k = 0; k < 4; ++k) {
                const size_t v = corners[k];
                _vertices[v * 3] = xs[k];
                _vertices[v * 3 + 1] = ys[k];
                _vertices[v * 3 + 2] = 0.0f;
                // Divided by the full texture width, so the mesh samples only the part that is
                // drawn into: x = 480 in a texture 1024 wide gives 0.46875.
                _texCoordinates[v * 2] = xs[k] / tw;
                _texCoordinates[v * 2 + 1] = texV(ys[k]);
            }
        }
    }
    // The base shape, which setVertex does not touch, so an effect can work out each frame from
    // the same starting point.
    _originalVertices = _vertices;
    return true;
}

Vec3 Grid3D::getVertex(const Vec2& pos) const
{
    // In a grid 2 cells high, position (1, 2) is vertex 1 * 3 + 2 = 5 and starts at float 15.
    // Callers must keep x within 0 .. width and y within 0 .. height, both ends included.
    const auto index = static_cast<size_t>((pos.x * (_gridSize.height + 1) + pos.y) * 3);
    return Vec3(_vertices[index], _vertices[index + 1], _vertices[index + 2]);
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const
{
    const auto index = static_cast<size_t>((pos.x * (_gridSize.height + 1) + pos.y) * 3);
    return Vec3(_originalVertices[index], _originalVertices[index + 1], _originalVertices[index + 2]);
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex)
{
    const auto index = static_cast<size_t>((pos.x * (_gridSize.height + 1) + pos.y) * 3);
    _vertices[index] = vertex.x;
    _vertices[index + 1] = vertex.y;
    _vertices[index + 2] = vertex.z;
}

void Grid3D::reuse()
{
    if (_reuseGrid > 0) {
        // The deformed shape becomes the new base, once for each count in _reuseGrid, so a
        // following effect starts from where the last one ended.
        _originalVertices = _vertices;
        --_reuseGrid;
    }
}

void Grid3D::blit()
{
    drawMesh(_vertices.data(), _texCoordinates.data(), _indices.data());
}

// ---- TiledGrid3D --------------------------------------------------------------------------

bool TiledGrid3D::calculateVertexPoints()
{
    const long w = cellsAlong(_gridSize.width);
    const long h = cellsAlong(_gridSize.height);
    // 128 x 128 tiles are 16384 and just fit.
    if (w < 0 || h < 0 || w * h > kMaxTiles) {
        log("TiledGrid3D: a %ld x %ld grid has more tiles than 16-bit indices address (%ld)", w, h, kMaxTiles);
        _vertices.clear();
        _originalVertices.clear();
        _texCoordinates.clear();
        _indices.clear();
        return false;
    }
    const float tw = static_cast<float>(_texture->getPixelsWide());
    const size_t tiles = static_cast<size_t>(w * h);
    // No vertex is shared, so tiles can move apart: each has 4 corners of 3 floats, 4 pairs of
    // texture coordinates and 6 indices.
    _vertices.assign(tiles * 12, 0.0f);
    _texCoordinates.assign(tiles * 8, 0.0f);
    _indices.assign(tiles * 6, 0);

    // Stays equal to i * h + j, the tile number that getTile and setTile work out from a position.
    size_t k = 0;
    for (long i = 0; i < w; ++i) {
        for (long j = 0; j < h; ++j, ++k) {
            const float x1 = static_cast<float>(i) * _step.x + _gridRect.origin.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(j) * _step.y + _gridRect.origin.y;
            const float y2 = y1 + _step.y;
            // Bottom left, bottom right, top left, top right. setTile writes its corners in the
            // same order, which is not the round-the-cell order of Grid3D.
            const float corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(&_vertices[k * 12], corners, sizeof(corners));
            const float tex[8] = {x1 / tw, texV(y1), x2 / tw, texV(y1), x1 / tw, texV(y2), x2 / tw, texV(y2)};
            std::memcpy(&_texCoordinates[k * 8], tex, sizeof(tex));
            const auto first = static_cast<uint16_t>(k * 4);
            // Triangles 0-1-2 and 1-2-3 of the tile's own corners; tile 5 uses vertices 20 to 23.
            const uint16_t quad[6] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                                      static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                                      static_cast<uint16_t>(first + 3)};
            std::memcpy(&_indices[k * 6], quad, sizeof(quad));
        }
    }
    _originalVertices = _vertices;
    return true;
}

namespace {

Quad3 quadAt(const std::vector<float>& array, size_t index)
{
    const float* f = &array[index];
    return Quad3{Vec3(f[0], f[1], f[2]), Vec3(f[3], f[4], f[5]), Vec3(f[6], f[7], f[8]), Vec3(f[9], f[10], f[11])};
}

}  // namespace

Quad3 TiledGrid3D::getTile(const Vec2& pos) const
{
    // With 10 tiles to a column, (2, 3) is tile 23 and starts at float 276.
    return quadAt(_vertices, static_cast<size_t>((_gridSize.height * pos.x + pos.y) * 12));
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const
{
    return quadAt(_originalVertices, static_cast<size_t>((_gridSize.height * pos.x + pos.y) * 12));
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords)
{
    // Only the working copy changes; getOriginalTile keeps giving the old corners until reuse
    // takes the new ones over.
    const auto index = static_cast<size_t>((_gridSize.height * pos.x + pos.y) * 12);
    const Vec3* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (size_t k = 0; k < 4; ++k) {
        _vertices[index + k * 3] = corners[k]->x;
        _vertices[index + k * 3 + 1] = corners[k]->y;
        _vertices[index + k * 3 + 2] = corners[k]->z;
    }
}

void TiledGrid3D::reuse()
{
    if (_reuseGrid > 0) {
        _originalVertices = _vertices;
        --_reuseGrid;
    }
}

void TiledGrid3D::blit()
{
    const auto n = static_cast<uint64_t>(_gridSize.width * _gridSize.height);
    drawMesh(_vertices.data(), _texCoordinates.data(), _indices.data());
    // drawMesh calls OpenGL directly, so the batch and its vertices, six for each tile, are added
    // to the renderer's totals by hand.
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(n * 6);
}

}  // namespace gx
