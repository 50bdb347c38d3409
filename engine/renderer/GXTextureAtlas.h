#pragma once
// An array of textured quads for one texture, with the GL buffers that hold
// them, drawn in runs with one glDrawElements each. Changes touch the CPU copy
// and mark it dirty; the vertex buffer is refreshed at most once per draw, and
// only with the quads in use. Quad k uses indices 4k, 4k+1, 4k+2, 4k+3, 4k+2,
// 4k+1 (16-bit), so an atlas addresses at most 16384 quads.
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
    // Autoreleased, or null when the arrays cannot be had.
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas() = default;
    ~TextureAtlas() override;

    // Room for `capacity` quads, none in use; the texture is retained (null
    // allowed).
    [[nodiscard]] bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // For callers that write quads in place: marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads();
    // Puts the quad at the index (below the capacity) and counts it in use.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    void removeAllQuads() { _totalQuads = 0; }
    // Counts quads written through getQuads.
    void increaseTotalQuadsWith(ssize_t amount) { _totalQuads += amount; }

    // Every quad in use; `count` quads from `start`. Nothing for none.
    void drawQuads();
    void drawNumberOfQuads(ssize_t count, ssize_t start = 0);

    // "<TextureAtlas | totalQuads = 3>".
    virtual std::string getDescription() const;

    GX_DISALLOW_COPY_AND_ASSIGN(TextureAtlas)

private:
    void setupIndices();
    void mapBuffers();

    unsigned short* _indices = nullptr;
    unsigned int _buffersVBO[2] = {0, 0};  // vertices, indices
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;
};

}  // namespace gx
