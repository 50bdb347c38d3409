/*
 * Checks that PerlinNoise turns a stretch of the shared drand table into repeatable noise fields
 * and terrain levels. A field depends on the table's seed and on the index where drawing starts,
 * so both are set before generate wherever a result must repeat. The checks follow the data: the
 * permutation against a replayed shuffle, point noise against a double-precision reference,
 * normalised fields against point noise, and the levels of getTerrain against the field and a
 * pinned hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/Kit.h"
#include "base/KitTypes.h"
#include "world/PerlinNoise.h"

static_assert(!std::is_copy_constructible_v<PerlinNoise>, "a field owns its arrays");
static_assert(std::is_nothrow_move_constructible_v<PerlinNoise>);

namespace {

// The improved noise of 2002 written out from its description, in double
// precision, with the gradients as a table of the twelve cube edges (and the
// four repeated ones that pad it to sixteen).
double referenceNoise(const int (&p)[512], double x, double y, double z)
{
    static const int kGradients[16][3] = {
        {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1},
        {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1},
        {1, 1, 0}, {0, -1, 1}, {-1, 1, 0}, {0, -1, -1},
    };
    // Eases t from 0 to 1 with no slope at either end, so neighbouring cells join smoothly; 0.5
    // stays 0.5.
    const auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    const auto dot = [](int hash, double a, double b, double c) {
        const int* g = kGradients[hash & 15];
        return g[0] * a + g[1] * b + g[2] * c;
    };
    // floor and not a plain cast, so negative points land in the cell below them: -3.7 gives -4,
    // which & 255 turns into 252, with 0.3 left as the fraction. The cells must be taken before x,
    // y and z are cut to fractions.
    const int cx = int(std::floor(x)) & 255;
    const int cy = int(std::floor(y)) & 255;
    const int cz = int(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    // The corner hashes, indexed by (dx, dy, dz).
    double corner[2][2][2];
    for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dz = 0; dz < 2; ++dz) {
                // No index exceeds 255 + 255 + 1 = 511, so the doubled table needs no further
                // wrapping.
                const int hash = p[p[p[cx + dx] + cy + dy] + cz + dz];
                corner[dx][dy][dz] = dot(hash, x - dx, y - dy, z - dz);
            }
        }
    }
    const double u = fade(x);
    const double v = fade(y);
    const double w = fade(z);
    double plane[2];
    for (int dz = 0; dz < 2; ++dz) {
        const double south = corner[0][0][dz] + u * (corner[1][0][dz] - corner[0][0][dz]);
        const double north = corner[0][1][dz] + u * (corner[1][1][dz] - corner[0][1][dz]);
        plane[dz] = south + v * (north - south);
    }
    return (plane[0] + w * (plane[1] - plane[0]) + 1) * 0.5;
}

TEST(PerlinNoise, SeedShufflesWithTheTableAndMirrorsTheUpperHalf)
{
    seedDrands(321);
    setDrandIndex(100);
    PerlinNoise field;
    field.seed();
    EXPECT_EQ(getDrandIndex(), 356u) << "256 draws";
    const int(&p)[512] = field.getPermutation();
    // The upper half runs backwards, p[511 - i] = p[i], instead of repeating the lower half, so
    // p[i + 256] is generally not p[i].
    EXPECT_EQ(p[256], p[255]);
    EXPECT_EQ(p[511], p[0]);
    int lower[256];
    std::copy(p, p + 256, lower);
    std::sort(lower, lower + 256);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(lower[i], i) << "the lower half is a permutation";
        ASSERT_EQ(p[511 - i], p[i]);
    }
    // The shuffle: entry i swapped with entry drandu(256).
    int expected[256];
    for (int i = 0; i < 256; ++i) {
        expected[i] = i;
    }
    setDrandIndex(100);
    // Replays the shuffle from the same index. Each step draws over all 256 entries, even those
    // already passed; drawing from a shrinking range would give other permutations and so other
    // fields.
    for (int i = 0; i < 256; ++i) {
        std::swap(expected[i], expected[drandu(256)]);
    }
    EXPECT_TRUE(std::equal(expected, expected + 256, p));
}

TEST(PerlinNoise, NoiseMatchesTheReferenceAlgorithm)
{
    seedDrands(7);
    setDrandIndex(0);
    PerlinNoise field;
    field.seed();
    int checked = 0;
    // The ranges include negative x, and z = 255.9 puts the far corner past entry 255. That makes
    // 19 * 18 * 4 = 1368 points.
    for (float x = -3.7f; x < 12.0f; x += 0.83f) {
        for (float y = 0.05f; y < 11.0f; y += 0.61f) {
            for (float z : {0.0f, 0.618f, 3.5f, 255.9f}) {
                const double expected = referenceNoise(field.getPermutation(), x, y, z);
                ASSERT_NEAR(field.getNoise(x, y, z), expected, 2e-6) << x << ", " << y << ", " << z;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
    // Lattice points have no gradient contribution: exactly the middle.
    EXPECT_EQ(field.getNoise(3.0f, 4.0f, 5.0f), 0.5f);
}

// A field is the point noise of each cell's corner (columns and rows spread
// over 10 lattice cells, depth 0.618), normalised by its lowest and highest
// sample: to the bit, whatever the run of columns a lattice cell holds, for
// fields of several sizes and tables.
TEST(PerlinNoise, FieldSamplesAreThePointNoiseNormalised)
{
    struct Case {
        unsigned seed, areasX, areasY, tilesX, tilesY;
    };
    // The first case has the overworld's dimensions, 336 by 160 cells; the 1 by 1 field has equal
    // extremes, so its sample is shifted to 0 without scaling.
    for (const Case c : {Case{2024, 16, 8, 21, 20}, Case{5, 4, 2, 21, 20}, Case{77, 3, 5, 7, 3}, Case{1, 1, 1, 1, 1},
                         Case{31337, 2, 2, 33, 9}}) {
        seedDrands(c.seed);
        setDrandIndex(0);
        PerlinNoise field;
        field.generate(c.areasX, c.areasY, c.tilesX, c.tilesY, 6);
        const unsigned w = field.getWidth();
        const unsigned h = field.getHeight();
        std::vector<float> raw;
        float lo = 1.0f;
        float hi = 0.0f;
        for (unsigned r = 0; r < h; ++r) {
            for (unsigned col = 0; col < w; ++col) {
                // The comparison below is exact, so the order of the float operations counts:
                // divide first, then multiply by 10. In a field 84 wide, column 42 samples at 5.
                const float v = field.getNoise(static_cast<float>(col) / static_cast<float>(w) * 10.0f,
                                               static_cast<float>(r) / static_cast<float>(h) * 10.0f, 0.618f);
                raw.push_back(v);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // Scales only when the extremes differ and lo is not negative; otherwise the samples are
        // just shifted by lo.
        const float factor = hi > 0.0f && hi != lo && lo >= 0.0f ? 1.0f / (hi - lo) : 1.0f;
        for (unsigned r = 0; r < h; ++r) {
            for (unsigned col = 0; col < w; ++col) {
                const float expected = (raw[col + r * w] - lo) * factor;
                ASSERT_EQ(field.get(col, r), expected) << "seed " << c.seed << " cell " << col << "," << r;
            }
        }
    }
}

TEST(PerlinNoise, FieldsRepeatFromOneTableIndex)
{
    seedDrands(2024);
    setDrandIndex(40);
    PerlinNoise a;
    a.generate(4, 2, 21, 20, 6);
    EXPECT_EQ(getDrandIndex(), 40u + 256u) << "generating draws exactly 256 values";
    // Rewinding to 40 gives b the same draws as a; starting c at 41 shifts each draw by one.
    setDrandIndex(40);
    PerlinNoise b;
    b.generate(4, 2, 21, 20, 6);
    setDrandIndex(41);
    PerlinNoise c;
    c.generate(4, 2, 21, 20, 6);

    ASSERT_EQ(a.getWidth(), 84u);
    ASSERT_EQ(a.getHeight(), 40u);
    EXPECT_EQ(a.getThresholds(), 6u);
    bool differs = false;
    for (unsigned y = 0; y < a.getHeight(); ++y) {
        for (unsigned x = 0; x < a.getWidth(); ++x) {
            ASSERT_EQ(a.get(x, y), b.get(x, y));
            differs = differs || a.get(x, y) != c.get(x, y);
        }
    }
    for (int ay = 0; ay < 2; ++ay) {
        for (int ax = 0; ax < 4; ++ax) {
            for (int ty = 0; ty < 20; ++ty) {
                for (int tx = 0; tx < 21; ++tx) {
                    ASSERT_EQ(a.getTerrain(ax, ay, tx, ty), b.getTerrain(ax, ay, tx, ty));
                }
            }
        }
    }
    EXPECT_TRUE(differs) << "another index gives another field";
}

TEST(PerlinNoise, LevelsFollowTheNormalisedNoise)
{
    seedDrands(99);
    setDrandIndex(0);
    PerlinNoise field;
    const unsigned w = 48;
    const unsigned h = 30;
    const unsigned k = 5;
    field.generate(1, 1, w, h, k);
    float lo = 1.0f;
    float hi = 0.0f;
    unsigned lowest = k;
    unsigned highest = 0;
    for (unsigned r = 0; r < h; ++r) {
        for (unsigned c = 0; c < w; ++c) {
            lo = std::min(lo, field.get(c, r));
            hi = std::max(hi, field.get(c, r));
            // Area row 0 reads the field's last row.
            const unsigned level = field.getTerrain(0, 0, int(c), int(h - 1 - r));
            ASSERT_GE(level, 1u);
            ASSERT_LE(level, k);
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
            // In one row, more noise never gives a lower level.
            for (unsigned other = 0; other < c; ++other) {
                if (field.get(other, r) < field.get(c, r)) {
                    ASSERT_LE(field.getTerrain(0, 0, int(other), int(h - 1 - r)), level);
                }
            }
        }
    }
    // The lowest sample minus itself is exactly 0, but the highest goes through a rounded
    // reciprocal, so it is only nearly 1.
    EXPECT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
    EXPECT_EQ(lowest, 1u);
    EXPECT_EQ(highest, k);

    // Mirrors read the opposite corner.
    const unsigned plain = field.getTerrain(0, 0, 3, 2);
    const float plainNoise = field.get(3, 2);
    field.setMirrorX(true);
    field.setMirrorY(true);
    EXPECT_EQ(field.getTerrainTile(0, 0, int(w - 4), int(h - 3)), plain);
    EXPECT_EQ(field.get(w - 4, h - 3), plainNoise);
}

TEST(PerlinNoise, EmptyFieldsAndNormalising)
{
    PerlinNoise field;
    EXPECT_TRUE(field.empty());
    // Generated levels start at 1, so 0 marks a tile without a level.
    EXPECT_EQ(field.getTerrain(0, 0, 0, 0), 0u);
    EXPECT_EQ(field.get(0, 0), 0.0f);
    EXPECT_EQ(field.getWidth(), 1u);

    seedDrands(5);
    field.generate(2, 1, 10, 10, 4);
    EXPECT_FALSE(field.empty());
    EXPECT_EQ(field.get(20, 0), 0.0f) << "outside";
    EXPECT_EQ(field.get(0, 10), 0.0f) << "outside";
    const float before = field.get(7, 3);
    // These calls build on one another: the value goes from before to before - 0.25, then up by
    // 0.5 as lo = -0.5 is subtracted, and last is doubled by 1 / (0.5 - 0).
    field.normalize(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(field.get(7, 3), before - 0.25f) << "lo = hi only shifts";
    field.normalize(-0.5f, 1.0f);
    EXPECT_FLOAT_EQ(field.get(7, 3), before + 0.25f) << "a negative lo only shifts";
    field.normalize(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(field.get(7, 3), (before + 0.25f) * 2.0f);

    PerlinNoise moved(std::move(field));
    // Reading the moved-from field is intended here: the move must leave it empty and still
    // usable.
    EXPECT_TRUE(field.empty());
    EXPECT_EQ(field.getWidth(), 1u) << "a moved-from field is cleared";
    EXPECT_EQ(moved.getWidth(), 20u);
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.getTerrain(1, 0, 3, 3), 0u);

    // A field without cells answers 0 instead of dividing by its size.
    PerlinNoise none;
    none.generate(0, 3, 21, 20, 6);
    EXPECT_EQ(none.getTerrain(0, 0, 0, 0), 0u);
}

// Worlds are stored by seed, so the overworld's field must never drift. On
// an intended change, replace the constant with the value printed.
TEST(PerlinNoise, OverworldFieldIsPinned)
{
    seedDrands(424242);
    setDrandIndex(0);
    PerlinNoise field;
    field.generate(16, 8, 21, 20, 6);
    uint32_t hash = 0;
    // The hash runs over 16 * 8 * 21 * 20 = 53760 levels, and the loop order is part of the pinned
    // value, so reordering the loops changes it just as a drift in the field would.
    for (int ay = 0; ay < 8; ++ay) {
        for (int ax = 0; ax < 16; ++ax) {
            for (int ty = 0; ty < 20; ++ty) {
                for (int tx = 0; tx < 21; ++tx) {
                    Kit::hash32(field.getTerrain(ax, ay, tx, ty), hash);
                }
            }
        }
    }
    EXPECT_EQ(hash, 724511854u) << "levels hash: " << hash;
}

}  // namespace
