// Terrain noise. Everything is computed in single precision except where a
// step says otherwise: stored worlds were made with exactly these roundings.
#include "world/PerlinNoise.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "base/Kit.h"

namespace {

float fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The twelve cube edges, chosen by the low four bits of the hash (four of
// them twice): the sum of two of the offsets (x, y, z), each with a sign.
// As a table the pick is two loads instead of a chain of branches; a factor
// of +1 or -1 is exact, so the sums are the ones the branches gave.
struct Grad {
    unsigned char u;
    unsigned char v;
    float su;
    float sv;
};

constexpr Grad kGrads[16] = {
    {0, 1, 1, 1},  {0, 1, -1, 1},  {0, 1, 1, -1},  {0, 1, -1, -1},  //
    {0, 2, 1, 1},  {0, 2, -1, 1},  {0, 2, 1, -1},  {0, 2, -1, -1},  //
    {1, 2, 1, 1},  {1, 2, -1, 1},  {1, 2, 1, -1},  {1, 2, -1, -1},  //
    {1, 0, 1, 1},  {1, 2, -1, 1},  {1, 0, 1, -1},  {1, 2, -1, -1},
};

float grad(int hash, float x, float y, float z)
{
    const Grad& g = kGrads[hash & 15];
    const float offsets[3] = {x, y, z};
    return g.su * offsets[g.u] + g.sv * offsets[g.v];
}

}  // namespace

PerlinNoise::PerlinNoise()
{
    clear();
}

PerlinNoise::PerlinNoise(PerlinNoise&& other) noexcept : PerlinNoise()
{
    *this = std::move(other);
}

PerlinNoise& PerlinNoise::operator=(PerlinNoise&& other) noexcept
{
    if (this != &other) {
        std::copy(std::begin(other.permutation), std::end(other.permutation), permutation);
        noise = std::move(other.noise);
        terrainLevels = std::move(other.terrainLevels);
        areasX = other.areasX;
        areasY = other.areasY;
        tilesX = other.tilesX;
        tilesY = other.tilesY;
        width = other.width;
        height = other.height;
        levelCount = other.levelCount;
        mirrorX = other.mirrorX;
        mirrorY = other.mirrorY;
        other.clear();
    }
    return *this;
}

PerlinNoise::~PerlinNoise() = default;

void PerlinNoise::clear()
{
    std::fill(std::begin(permutation), std::end(permutation), 0);
    noise.reset();
    terrainLevels.reset();
    areasX = areasY = tilesX = tilesY = width = height = levelCount = 1;
    mirrorX = mirrorY = false;
}

void PerlinNoise::seed()
{
    for (int i = 0; i < 256; ++i) {
        permutation[i] = i;
    }
    for (int i = 0; i < 256; ++i) {
        std::swap(permutation[i], permutation[drandu(256)]);
    }
    // The upper half is the lower half reversed, not repeated.
    for (int i = 0; i < 256; ++i) {
        permutation[511 - i] = permutation[i];
    }
}

namespace {

// One axis of a sample: the lattice cell (0..255), the offset inside it and
// its fade.
struct Axis {
    int cell;
    float offset;
    float faded;
};

Axis axis(float t)
{
    const float f = std::floor(t);
    const float offset = t - f;
    return {static_cast<int>(f) & 255, offset, fade(offset)};
}

// The hashes of a lattice cube's eight corners, in the order the blend
// below reads them: (x, y, z), (x+1, y, z), (x, y+1, z), (x+1, y+1, z), then
// the same four at z+1. They depend on the three cells alone, so a row of
// samples sharing y and z reuses them along each x cell.
struct Corners {
    int h[8];
};

Corners corners(const int* p, int cx, int cy, int cz)
{
    const int A = p[cx] + cy;
    const int AA = p[A] + cz;
    const int AB = p[A + 1] + cz;
    const int B = p[cx + 1] + cy;
    const int BA = p[B] + cz;
    const int BB = p[B + 1] + cz;
    return {{p[AA], p[BA], p[AB], p[BB], p[AA + 1], p[BA + 1], p[AB + 1], p[BB + 1]}};
}

float noiseAt(const Corners& k, const Axis& ax, const Axis& ay, const Axis& az)
{
    const float x = ax.offset;
    const float y = ay.offset;
    const float z = az.offset;
    const float u = ax.faded;
    const float v = ay.faded;
    const float w = az.faded;
    const float n =
        lerp(w,
             lerp(v, lerp(u, grad(k.h[0], x, y, z), grad(k.h[1], x - 1, y, z)),
                  lerp(u, grad(k.h[2], x, y - 1, z), grad(k.h[3], x - 1, y - 1, z))),
             lerp(v, lerp(u, grad(k.h[4], x, y, z - 1), grad(k.h[5], x - 1, y, z - 1)),
                  lerp(u, grad(k.h[6], x, y - 1, z - 1), grad(k.h[7], x - 1, y - 1, z - 1))));
    return (n + 1.0f) * 0.5f;
}

}  // namespace

float PerlinNoise::getNoise(float x, float y, float z) const
{
    const Axis ax = axis(x);
    const Axis ay = axis(y);
    const Axis az = axis(z);
    return noiseAt(corners(permutation, ax.cell, ay.cell, az.cell), ax, ay, az);
}

void PerlinNoise::generate(unsigned ax, unsigned ay, unsigned tx, unsigned ty, unsigned k)
{
    clear();
    seed();
    areasX = ax;
    areasY = ay;
    tilesX = tx;
    tilesY = ty;
    width = ax * tx;
    height = ay * ty;
    levelCount = k;
    const size_t cells = size_t(width) * size_t(height) + 1;
    noise.reset(new float[cells]());
    terrainLevels.reset(new uint8_t[cells]());

    // A row shares its y and every sample its z, every row the same columns,
    // and a run of columns in one lattice cell the corner hashes: each is
    // worked out once. Along such a run each corner's gradient is the
    // column's own offset, signed, plus a part fixed for the run (the whole
    // gradient where it does not use the column's offset, added to a zero
    // then: the sum can differ from the gradient only in the sign of a zero,
    // which the blend's last step, adding 1, removes). The sums and blends
    // are the ones noiseAt makes, in its order, so the run is a plain loop
    // over the columns.
    const Axis depth = axis(0.618f);
    std::unique_ptr<float[]> offsets(new float[width]);
    std::unique_ptr<float[]> fades(new float[width]);
    std::unique_ptr<int[]> cellsX(new int[width]);
    for (unsigned c = 0; c < width; ++c) {
        const Axis column = axis(static_cast<float>(c) / static_cast<float>(width) * 10.0f);
        offsets[c] = column.offset;
        fades[c] = column.faded;
        cellsX[c] = column.cell;
    }
    const float z = depth.offset;
    const float w = depth.faded;
    for (unsigned r = 0; r < height; ++r) {
        const Axis row = axis(static_cast<float>(r) / static_cast<float>(height) * 10.0f);
        const float y = row.offset;
        const float v = row.faded;
        float* const out = &noise[r * width];
        for (unsigned c0 = 0; c0 < width;) {
            unsigned c1 = c0 + 1;
            while (c1 < width && cellsX[c1] == cellsX[c0]) {
                ++c1;
            }
            const Corners cube = corners(permutation, cellsX[c0], row.cell, depth.cell);
            // Corner i lies at (x - (i & 1), y - (i >> 1 & 1), z - (i >> 2)).
            float sign[8];
            float fixed[8];
            for (int i = 0; i < 8; ++i) {
                const Grad& g = kGrads[cube.h[i] & 15];
                const float rest[3] = {0.0f, (i & 2) ? y - 1 : y, (i & 4) ? z - 1 : z};
                if (g.u == 0) {
                    sign[i] = g.su;
                    fixed[i] = g.sv * rest[g.v];
                } else if (g.v == 0) {
                    sign[i] = g.sv;
                    fixed[i] = g.su * rest[g.u];
                } else {
                    sign[i] = 0.0f;
                    fixed[i] = g.su * rest[g.u] + g.sv * rest[g.v];
                }
            }
            for (unsigned c = c0; c < c1; ++c) {
                const float x0 = offsets[c];
                const float x1 = x0 - 1;
                const float u = fades[c];
                const float g0 = sign[0] * x0 + fixed[0];
                const float g1 = sign[1] * x1 + fixed[1];
                const float g2 = sign[2] * x0 + fixed[2];
                const float g3 = sign[3] * x1 + fixed[3];
                const float g4 = sign[4] * x0 + fixed[4];
                const float g5 = sign[5] * x1 + fixed[5];
                const float g6 = sign[6] * x0 + fixed[6];
                const float g7 = sign[7] * x1 + fixed[7];
                const float n = lerp(w, lerp(v, lerp(u, g0, g1), lerp(u, g2, g3)),
                                     lerp(v, lerp(u, g4, g5), lerp(u, g6, g7)));
                out[c] = (n + 1.0f) * 0.5f;
            }
            c0 = c1;
        }
    }
    float lo = 1.0f;
    float hi = 0.0f;
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        lo = std::min(lo, noise[i]);
        hi = std::max(hi, noise[i]);
    }
    normalize(lo, hi);
    generateTerrain();
}

void PerlinNoise::normalize(float lo, float hi)
{
    if (!noise) {
        return;
    }
    float factor = 1.0f;
    if (hi > 0.0f && hi != lo && lo >= 0.0f) {
        factor = 1.0f / (hi - lo);
    }
    const size_t cells = size_t(width) * size_t(height);
    for (size_t i = 0; i < cells; ++i) {
        noise[i] = (noise[i] - lo) * factor;
    }
}

void PerlinNoise::generateTerrain()
{
    if (!terrainLevels) {
        return;
    }
    const double step = 1.0 / levelCount;
    for (unsigned r = 0; r < height; ++r) {
        // Double precision for the factor, but the row's share in float.
        const double raise =
            2.0 / areasY + 1.0 - static_cast<double>(static_cast<float>(r) / static_cast<float>(height));
        for (unsigned c = 0; c < width; ++c) {
            const float a = clampf01(static_cast<float>(raise * get(c, r)));
            const float n = std::ceil(static_cast<float>(a / step));
            float q = static_cast<float>(n * step);
            if (q < step) {
                q = static_cast<float>(step);
            }
            q = clampf01(q);
            terrainLevels[c + r * width] =
                static_cast<uint8_t>(static_cast<int>(q * static_cast<float>(levelCount)));
        }
    }
}

unsigned PerlinNoise::getTerrain(int areaX, int areaY, int tileX, int tileY) const
{
    if (!terrainLevels || width * height == 0) {
        return 0;
    }
    unsigned ax = static_cast<unsigned>(areaX);
    unsigned ay = static_cast<unsigned>(areaY);
    unsigned tx = static_cast<unsigned>(tileX);
    unsigned ty = static_cast<unsigned>(tileY);
    if (mirrorX) {
        tx = tilesX - 1 - tx;
        ax = areasX - 1 - ax;
    }
    if (mirrorY) {
        ty = tilesY - 1 - ty;
        ay = areasY - 1 - ay;
    }
    const unsigned column = ax * tilesX + tx;
    const unsigned row = height - 1 - (ay * tilesY + ty);
    return terrainLevels[(column + row * width) % (width * height)];
}

float PerlinNoise::get(unsigned x, unsigned y) const
{
    if (!noise || x >= width || y >= height) {
        return 0.0f;
    }
    if (mirrorX) {
        x = width - 1 - x;
    }
    if (mirrorY) {
        y = height - 1 - y;
    }
    return noise[x + y * width];
}
