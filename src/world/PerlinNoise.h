#pragma once
// A field of smooth noise over a grid of areas, cut into terrain levels.
//
// The field is drawn from the seeded random table, so the same table index
// always gives the same field, and worlds depend on it cell for cell: the
// overworld's water and lakes come from one field, each area's ground
// texture from small ones. Cells run row after row: (c, r) at c + r * width.
//
// Move-only: it owns its two arrays. A moved-from field is cleared.

#include <cstdint>
#include <memory>

class PerlinNoise {
public:
    PerlinNoise();
    PerlinNoise(PerlinNoise&& other) noexcept;
    PerlinNoise& operator=(PerlinNoise&& other) noexcept;
    PerlinNoise(const PerlinNoise&) = delete;
    PerlinNoise& operator=(const PerlinNoise&) = delete;
    ~PerlinNoise();

    // Back to the default state: no arrays, zero permutation, every size 1,
    // no mirroring.
    void clear();
    // Shuffles the permutation with 256 draws of the random table.
    void seed();
    // Improved Perlin noise at a point, in 0..1.
    float getNoise(float x, float y, float z) const;
    // A new field of areasX by areasY areas of tilesX by tilesY cells, its
    // noise normalised to 0..1 and cut into levelCount levels.
    void generate(unsigned areasX, unsigned areasY, unsigned tilesX, unsigned tilesY,
                  unsigned levelCount);
    // Maps lo..hi of the noise onto 0..1; a range that is empty, negative or
    // entirely at or below 0 only shifts by lo.
    void normalize(float lo, float hi);
    // Cuts the noise into levels 1..levelCount, rows near the field's start
    // raised by up to 2 / areasY.
    void generateTerrain();

    // The level of a tile of an area, area row 0 being the field's last row;
    // 0 without levels or without cells. A tile off the field wraps onto it.
    unsigned getTerrain(int areaX, int areaY, int tileX, int tileY) const;
    unsigned getTerrainTile(int areaX, int areaY, int tileX, int tileY) const
    {
        return getTerrain(areaX, areaY, tileX, tileY);
    }
    // The noise of a cell, read mirrored as set; 0 outside or without noise.
    float get(unsigned x, unsigned y) const;

    bool empty() const { return !noise || !terrainLevels; }
    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }
    unsigned getThresholds() const { return levelCount; }
    void setMirrorX(bool mirror) { mirrorX = mirror; }
    void setMirrorY(bool mirror) { mirrorY = mirror; }
    const int (&getPermutation() const)[512] { return permutation; }

private:
    int permutation[512];
    std::unique_ptr<float[]> noise;
    std::unique_ptr<uint8_t[]> terrainLevels;
    unsigned areasX;
    unsigned areasY;
    unsigned tilesX;
    unsigned tilesY;
    unsigned width;
    unsigned height;
    unsigned levelCount;
    bool mirrorX;
    bool mirrorY;
};
