#pragma once
// An array of textured quads for one texture, with the GL buffers that hold
// them, drawn in runs with one glDrawElements each. Changes touch the CPU copy
// and mark it dirty; the vertex buffer is refreshed at most once per draw, and
// only with the quads in use. Quad k uses indices 4k, 4k+1, 4k+2, 4k+3, 4k+2,
// 4k+1 (16-bit), so an atlas addresses at most kMaxQuads quads: a larger
// capacity is refused with a log line, as is any index that would reach past
// the quads (updates and inserts below the capacity, removals and moves among
// the quads in use).
//
// The program, its uniforms and the blend state are the caller's to set before
// drawing (the batch command does it). Each draw adds one batch and its index
// count to the director's renderer counters.
//
// Main (GL) thread only.

#include <sys/types.h>

#include <string>

#include "runtime/GXMacros.h"
#include "runtime/GXRef.h"
#include "runtime/gxTypes.h"

namespace gx {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // 16-bit indices reach 65536 vertices, four per quad.
    static constexpr ssize_t kMaxQuads = 16384;

    // Autoreleased, or null when the capacity is refused or the arrays cannot
    // be had.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);
    // The texture from the director's cache; null when the file gives none.
    static TextureAtlas* create(const std::string& file, ssize_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    [[nodiscard]] bool initWithFile(const std::string& file, ssize_t capacity);
    // Room for `capacity` quads (0 to kMaxQuads), none in use; the texture is
    // retained (null allowed).
    [[nodiscard]] bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // For callers that write quads in place: marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads();
    // Replaces the array pointer only: the caller keeps it `capacity` long and
    // owns what was there.
    void setQuads(V3F_C4B_T2F_Quad* quads) { _quads = quads; }

    // Puts the quad at the index (below the capacity) and counts it in use.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // One more quad in use; those from the index on move up one.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // `amount` more quads, copied to index, index + 1, ...; those after move up.
    void insertQuads(const V3F_C4B_T2F_Quad* quads, ssize_t index, ssize_t amount);
    // The quad at `from` moves to `to`; those between shift one toward `from`.
    void insertQuadFromIndex(ssize_t from, ssize_t to);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads() { _totalQuads = 0; }
    // Counts quads written through getQuads (never past the capacity).
    void increaseTotalQuadsWith(ssize_t amount);
    // The `amount` quads at `oldIndex` move to `newIndex`; those between shift
    // toward `oldIndex`.
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    // The quads from `index` to the last in use move to start at `newIndex`.
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    // Zeroes `amount` quads from the index.
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);
    // New room for `capacity` quads, keeping those that fit. Above kMaxQuads it
    // is refused (false, nothing changed); when memory cannot be had the atlas
    // is left empty with no room and false is returned.
    [[nodiscard]] bool resizeCapacity(ssize_t capacity);

    // Every quad in use; `count` quads from `start`. Nothing for none.
    void drawQuads();
    void drawNumberOfQuads(ssize_t count, ssize_t start = 0);

    // Makes the GL buffers again after the context was lost.
    void listenRendererRecreated();

    // "<TextureAtlas | totalQuads = 3>".
    virtual std::string getDescription() const;

    GX_DISALLOW_COPY_AND_ASSIGN(TextureAtlas)

private:
    void setupIndices();
    void setupVBO();
    void mapBuffers();
    // False, with a log line naming the operation, when [first, first + count)
    // is not inside [0, limit).
    bool inside(const char* what, ssize_t first, ssize_t count, ssize_t limit) const;

    unsigned short* _indices = nullptr;
    unsigned int _buffersVBO[2] = {0, 0};  // vertices, indices
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

}  // namespace gx
