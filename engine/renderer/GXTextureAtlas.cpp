/*
 * Keeps an array of textured quads in CPU memory and draws runs of them with one GL call, from a
 * vertex buffer and an index buffer. Editing methods check their range with inside, shift quads
 * within the array and adjust _totalQuads, which never exceeds _capacity. _dirty tells
 * drawNumberOfQuads to send the used quads again before drawing. The index pattern depends on the
 * capacity alone, so it is rebuilt only at the start and in resizeCapacity, where both buffers
 * also get storage of the new size.
 */
#include "renderer/GXTextureAtlas.h"

#include <GL/glew.h>

#include <cstdlib>
#include <cstring>

#include "renderer/GXGLCheck.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXCreateWith.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXString.h"

namespace gx {

// Three position floats take 12 bytes, four colour bytes 4 and two texture floats 8.
// drawNumberOfQuads relies on this with its offsets 0, 12 and 16.
static_assert(sizeof(V3F_C4B_T2F) == 24, "the GL attribute layout below assumes 24-byte vertices");
// Without padding between quads, the array can be sent to GL as one plain run of vertices.
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "four vertices per quad");

namespace {

}  // namespace

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    return createWith<TextureAtlas>([&](TextureAtlas* atlas) { return atlas->initWithTexture(texture, capacity); });
}

TextureAtlas* TextureAtlas::create(const std::string& file, ssize_t capacity)
{
    return createWith<TextureAtlas>([&](TextureAtlas* atlas) { return atlas->initWithFile(file, capacity); });
}

TextureAtlas::~TextureAtlas()
{
    std::free(_quads);
    std::free(_indices);
    // Both names come from one glGenBuffers call, so the first tells for the pair. It is 0 when
    // initialisation stopped before setupVBO.
    if (_buffersVBO[0] != 0) {
        GX_GL_CHECK(glDeleteBuffers(2, _buffersVBO));
    }
    GX_SAFE_RELEASE(_texture);
}

bool TextureAtlas::initWithFile(const std::string& file, ssize_t capacity)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
    if (texture == nullptr) {
        log("TextureAtlas: no texture from %s", file.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

// To be called once on a fresh atlas, since it overwrites the arrays and the texture without
// freeing earlier ones. A null texture is allowed and draws with texture 0.
bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (capacity < 0 || capacity > kMaxQuads) {
        log("TextureAtlas: a capacity of %zd quads is outside 0 to %zd", capacity, kMaxQuads);
        return false;
    }
    _capacity = capacity;
    _totalQuads = 0;
    _texture = texture;
    GX_SAFE_RETAIN(_texture);

    const auto count = static_cast<size_t>(capacity);
    // Zeroed quads have all corners in one point and so cover no pixels, which makes unused slots
    // harmless to draw.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<unsigned short*>(std::calloc(count * 6, sizeof(unsigned short)));
    // For a capacity of 0, calloc may return null without having failed, so null counts as an
    // error only above 0.
    if ((_quads == nullptr || _indices == nullptr) && capacity > 0) {
        log("TextureAtlas: no memory for %zd quads", capacity);
        std::free(_quads);
        std::free(_indices);
        // The fields are emptied so that the destructor does not free or release them a second
        // time.
        _quads = nullptr;
        _indices = nullptr;
        _capacity = 0;
        GX_SAFE_RELEASE_NULL(_texture);
        return false;
    }
    // The indices come first, because setupVBO uploads them.
    setupIndices();
    setupVBO();
    _dirty = true;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture)
{
    GX_SAFE_RETAIN(texture);
    GX_SAFE_RELEASE(_texture);
    _texture = texture;
}

// The caller may write through the pointer, so the quads count as changed. Writes made after the
// next draw need a new call to be noticed, and resizeCapacity can move the array and leave the old
// pointer dangling.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads()
{
    _dirty = true;
    return _quads;
}

bool TextureAtlas::inside(const char* what, ssize_t first, ssize_t count, ssize_t limit) const
{
    // Comparing count with limit - first avoids the sum first + count, which could overflow. With
    // a limit of 100, 20 quads at 90 fail because only 10 fit, while 0 quads at 100 pass.
    if (first < 0 || count < 0 || first > limit || count > limit - first) {
        log("TextureAtlas: %s of %zd quads at %zd reaches past %zd quads", what, count, first, limit);
        return false;
    }
    return true;
}

// Writing past the used part extends it: with 3 quads in use, index 5 raises the total to 6, and
// quads 3 and 4 are then drawn with whatever they hold.
void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    if (!inside("updateQuad", index, 1, _capacity)) {
        return;
    }
    if (index + 1 > _totalQuads) {
        _totalQuads = index + 1;
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index)
{
    insertQuads(quad, index, 1);
}

void TextureAtlas::insertQuads(const V3F_C4B_T2F_Quad* quads, ssize_t index, ssize_t amount)
{
    // Two limits apply: the new quads must fit at their index, and the quads already there must
    // still fit once shifted. The capacity does not grow by itself.
    if (!inside("insertQuads", index, amount, _capacity) || !inside("insertQuads", _totalQuads, amount, _capacity)) {
        return;
    }
    // With 5 quads, inserting 2 at index 1 moves quads 1 to 4 up to 3 to 6. The areas overlap,
    // hence memmove. The source must lie outside this array, as the shift happens before the copy.
    if (index < _totalQuads) {
        std::memmove(_quads + index + amount, _quads + index,
                     sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(_totalQuads - index));
    }
    _totalQuads += amount;
    std::memcpy(_quads + index, quads, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(amount));
    _dirty = true;
}

void TextureAtlas::insertQuadFromIndex(ssize_t from, ssize_t to)
{
    if (from == to || !inside("insertQuadFromIndex", from, 1, _totalQuads) ||
        !inside("insertQuadFromIndex", to, 1, _totalQuads)) {
        return;
    }
    const V3F_C4B_T2F_Quad moved = _quads[from];
    // The quads between the two places close the gap by one step. From A B C D, moving 1 to 3
    // gives A C D B, and moving 3 to 1 gives A D B C.
    if (from < to) {
        std::memmove(_quads + from, _quads + from + 1, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(to - from));
    } else {
        std::memmove(_quads + to + 1, _quads + to, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(from - to));
    }
    _quads[to] = moved;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index)
{
    removeQuadsAtIndex(index, 1);
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount)
{
    if (!inside("removeQuadsAtIndex", index, amount, _totalQuads)) {
        return;
    }
    // With 10 quads, removing 3 at index 4 leaves 3 behind them, which move from 7 to 4. The slots
    // past the new total keep their old contents.
    const ssize_t after = _totalQuads - index - amount;
    if (after > 0) {
        std::memmove(_quads + index, _quads + index + amount, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(after));
    }
    _totalQuads -= amount;
    _dirty = true;
}

// Raises the count only: the added quads show what their slots already hold, so the caller fills
// them.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount)
{
    if (!inside("increaseTotalQuadsWith", _totalQuads, amount, _capacity)) {
        return;
    }
    _totalQuads += amount;
}

// newIndex is where the block starts in the result. From A B C D E, moving 2 quads from 0 to 2
// gives C D A B E, and moving 2 from 3 to 1 gives A D E B C. The block is saved first because the
// quads it passes are shifted over its old place.
void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex)
{
    if (oldIndex == newIndex || !inside("moveQuadsFromIndex", oldIndex, amount, _totalQuads) ||
        !inside("moveQuadsFromIndex", newIndex, amount, _totalQuads)) {
        return;
    }
    const auto bytes = sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(amount);
    auto* saved = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(bytes));
    if (saved == nullptr && amount > 0) {
        log("TextureAtlas: no memory to move %zd quads", amount);
        return;
    }
    if (amount > 0) {
        std::memcpy(saved, _quads + oldIndex, bytes);
    }
    if (newIndex < oldIndex) {
        std::memmove(_quads + newIndex + amount, _quads + newIndex,
                     sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(oldIndex - newIndex));
    } else {
        std::memmove(_quads + oldIndex, _quads + oldIndex + amount,
                     sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(newIndex - oldIndex));
    }
    if (amount > 0) {
        std::memcpy(_quads + newIndex, saved, bytes);
    }
    std::free(saved);
    _dirty = true;
}

// Shifts the whole tail, and the target is checked against the capacity because it may reach past
// the used part. With 6 quads, moving from 2 to 5 puts the tail in slots 5 to 8 and needs a
// capacity of 9. The count is left to the caller.
void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex)
{
    if (!inside("moveQuadsFromIndex", index, 0, _totalQuads)) {
        return;
    }
    const ssize_t amount = _totalQuads - index;
    if (!inside("moveQuadsFromIndex", newIndex, amount, _capacity)) {
        return;
    }
    std::memmove(_quads + newIndex, _quads + index, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(amount));
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount)
{
    if (!inside("fillWithEmptyQuadsFromIndex", index, amount, _capacity)) {
        return;
    }
    std::memset(static_cast<void*>(_quads + index), 0, sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(amount));
}

bool TextureAtlas::resizeCapacity(ssize_t capacity)
{
    if (capacity == _capacity) {
        return true;
    }
    if (capacity < 0 || capacity > kMaxQuads) {
        log("TextureAtlas: cannot hold %zd quads (at most %zd)", capacity, kMaxQuads);
        return false;
    }
    if (capacity == 0) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
    } else {
        const auto count = static_cast<size_t>(capacity);
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, count * sizeof(V3F_C4B_T2F_Quad)));
        // Each array is stored as soon as its realloc succeeds, since the old pointer is invalid
        // from then on even if the other array fails.
        if (quads != nullptr) {
            _quads = quads;
        }
        auto* indices = static_cast<unsigned short*>(std::realloc(_indices, count * 6 * sizeof(unsigned short)));
        if (indices != nullptr) {
            _indices = indices;
        }
        // One array may have the new size and the other the old, so both are dropped: after a
        // failure the atlas is empty with a capacity of 0.
        if (quads == nullptr || indices == nullptr) {
            log("TextureAtlas: no memory for %zd quads", capacity);
            std::free(_quads);
            std::free(_indices);
            _quads = nullptr;
            _indices = nullptr;
            _totalQuads = 0;
            _capacity = 0;
            return false;
        }
    }
    // realloc leaves added memory undefined. Growing from 10 to 15 quads clears the 480 bytes
    // after quad 9 and keeps the rest.
    if (capacity > _capacity) {
        std::memset(static_cast<void*>(_quads + _capacity), 0,
                    sizeof(V3F_C4B_T2F_Quad) * static_cast<size_t>(capacity - _capacity));
    }
    if (_totalQuads > capacity) {
        _totalQuads = capacity;
    }
    // Must precede the next two calls, which take their sizes from _capacity.
    _capacity = capacity;
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::setupIndices()
{
    // Two triangles share the edge between the second and third corner, so four vertices serve six
    // indices. Quad 2 starts at vertex 8 and gets 8, 9, 10, 11, 10, 9.
    for (ssize_t k = 0; k < _capacity; ++k) {
        const auto first = static_cast<unsigned short>(k * 4);  // 16-bit: wraps past quad 16383
        unsigned short* six = _indices + k * 6;
        six[0] = first;
        six[1] = static_cast<unsigned short>(first + 1);
        six[2] = static_cast<unsigned short>(first + 2);
        six[3] = static_cast<unsigned short>(first + 3);
        six[4] = static_cast<unsigned short>(first + 2);
        six[5] = static_cast<unsigned short>(first + 1);
    }
}

void TextureAtlas::setupVBO()
{
    GX_GL_CHECK(glGenBuffers(2, _buffersVBO));
    mapBuffers();
}

void TextureAtlas::listenRendererRecreated()
{
    // The old names died with the context: new ones, filled from the CPU copy.
    setupVBO();
    _dirty = true;
}

void TextureAtlas::mapBuffers()
{
    // The element buffer binding belongs to the bound vertex array object, so binding and clearing
    // it below would otherwise alter someone else's.
    GL::bindVAO(0);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    // Allocates storage for the full capacity, which the partial update in drawNumberOfQuads
    // cannot do.
    GX_GL_CHECK(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _capacity), _quads,
                             GL_DYNAMIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    GX_GL_CHECK(glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                             static_cast<GLsizeiptr>(sizeof(unsigned short) * 6 * _capacity), _indices,
                             GL_STATIC_DRAW));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));
}

void TextureAtlas::drawQuads()
{
    drawNumberOfQuads(_totalQuads, 0);
}

// Chooses no program, so the caller must have one in use with its uniforms set. The range is held
// against the capacity, not against the quads in use.
void TextureAtlas::drawNumberOfQuads(ssize_t count, ssize_t start)
{
    if (count <= 0) {
        return;
    }
    if (!inside("drawNumberOfQuads", start, count, _capacity)) {
        return;
    }
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]));
    if (_dirty) {
        // Sends the used quads only; they fit because the total stays within the capacity that
        // mapBuffers allocated.
        GX_GL_CHECK(glBufferSubData(GL_ARRAY_BUFFER, 0,
                                    static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad) * _totalQuads), _quads));
        _dirty = false;
    }
    GL::enableVertexAttribs(GLProgram::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
                                      sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(0)));
    // GL_TRUE scales the colour bytes to 0 to 1, so 255 reaches the shader as 1.0.
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                                      sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(12)));
    GX_GL_CHECK(glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE,
                                      sizeof(V3F_C4B_T2F), reinterpret_cast<GLvoid*>(16)));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]));
    // The last argument is a byte offset into the bound index buffer: starting at quad 3 skips 3 *
    // 6 * 2 = 36 bytes.
    GX_GL_CHECK(glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                               reinterpret_cast<GLvoid*>(start * 6 * sizeof(unsigned short))));
    // Leaving the array buffer bound would make client-memory draws such as Texture2D::drawQuad
    // read their pointers as offsets.
    GX_GL_CHECK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GX_GL_CHECK(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    // Counts six per quad, the indices drawn, not the four stored vertices.
    renderer->addDrawnVertices(static_cast<uint64_t>(count * 6));
}

std::string TextureAtlas::getDescription() const
{
    return StringUtils::format("<TextureAtlas | totalQuads = %zd>", _totalQuads);
}

}  // namespace gx
