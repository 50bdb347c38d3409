// PVRTC decoding: block colours, the bilinear upscale of the two colour
// images, and the modulation that mixes them per pixel.
#include "platform/GXpvr.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/GXBytes.h"

namespace gx {

namespace {

struct Colour {
    int r, g, b, a;
};

int widen(int value, int bits)
{
    // Replicates the top bits into the low ones, so full scale stays 255.
    int result = value << (8 - bits);
    for (int shift = bits; shift < 8; shift += bits) {
        result |= (value << (8 - bits)) >> shift;
    }
    return result & 0xFF;
}

// Colour A sits in bits 1-15 of the colour word (bit 15 opaque), colour B
// in bits 16-31 (bit 31 opaque); translucent colours trade a bit of each
// channel for 3 bits of alpha.
Colour colourA(uint32_t word)
{
    if ((word & 0x8000u) != 0) {
        return {widen((word >> 10) & 0x1F, 5), widen((word >> 5) & 0x1F, 5), widen((word >> 1) & 0xF, 4), 255};
    }
    return {widen((word >> 8) & 0xF, 4), widen((word >> 4) & 0xF, 4), widen((word >> 1) & 0x7, 3),
            widen(((word >> 12) & 0x7) << 1, 4)};
}

Colour colourB(uint32_t word)
{
    if ((word & 0x80000000u) != 0) {
        return {widen((word >> 26) & 0x1F, 5), widen((word >> 21) & 0x1F, 5), widen((word >> 16) & 0x1F, 5), 255};
    }
    return {widen((word >> 24) & 0xF, 4), widen((word >> 20) & 0xF, 4), widen((word >> 16) & 0xF, 4),
            widen(((word >> 28) & 0x7) << 1, 4)};
}

uint32_t twiddle(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const uint32_t smaller = std::min(width, height);
    uint32_t result = 0;
    uint32_t shift = 0;
    uint32_t bits = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, shift += 2, ++bits) {
        result |= ((y & bit) != 0 ? 1u : 0u) << shift;
        result |= ((x & bit) != 0 ? 1u : 0u) << (shift + 1);
    }
    const uint32_t rest = (width > height ? x : y) >> bits;
    return result | (rest << shift);
}

struct Block {
    uint32_t modulation = 0;
    uint32_t colours = 0;
};

// Per-pixel weight of colour B in eighths, and whether the pixel is
// punched through (alpha 0).
void modulation(const Block& block, bool twoBit, int x, int y, int* weight, bool* punch)
{
    static const int kWeights[4] = {0, 3, 5, 8};
    const bool mode = (block.colours & 1u) != 0;
    *punch = false;
    if (!twoBit) {
        const int index = (block.modulation >> (2 * (y * 4 + x))) & 3;
        if (mode) {
            *weight = index == 0 ? 0 : (index == 3 ? 8 : 4);
            *punch = index == 2;
        } else {
            *weight = kWeights[index];
        }
        return;
    }
    if (!mode) {
        *weight = ((block.modulation >> (y * 8 + x)) & 1) != 0 ? 8 : 0;
        return;
    }
    // Two bits for every other pixel in a checkerboard; the pixels between
    // take the mean of their stored neighbours inside the block.
    auto stored = [&](int sx, int sy) { return kWeights[(block.modulation >> (2 * ((sy * 8 + sx) >> 1))) & 3]; };
    if (((x + y) & 1) == 0) {
        *weight = stored(x, y);
        return;
    }
    int sum = 0;
    int count = 0;
    const int dx[4] = {-1, 1, 0, 0};
    const int dy[4] = {0, 0, -1, 1};
    for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k];
        const int ny = y + dy[k];
        if (nx >= 0 && nx < 8 && ny >= 0 && ny < 4) {
            sum += stored(nx, ny);
            ++count;
        }
    }
    *weight = (sum + count / 2) / count;
}

}  // namespace

int PVRTDecompressPVRTC(const void* pCompressedData, int XDim, int YDim, void* pResultImage, bool Do2bitMode)
{
    if (XDim < 1 || YDim < 1) {
        return 0;
    }
    const int blockWidth = Do2bitMode ? 8 : 4;
    const int blockHeight = 4;
    const int blocksX = std::max(XDim / blockWidth, 2);
    const int blocksY = std::max(YDim / blockHeight, 2);
    const auto* bytes = static_cast<const uint8_t*>(pCompressedData);

    // Blocks in grid order; a twiddled index beyond the data (grids whose
    // sides are not powers of two) reads as an empty block.
    const size_t blockCount = size_t(blocksX) * size_t(blocksY);
    std::vector<Block> blocks(blockCount);
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            const uint32_t index = twiddle(uint32_t(bx), uint32_t(by), uint32_t(blocksX), uint32_t(blocksY));
            if (index < blockCount) {
                Block& block = blocks[size_t(by) * size_t(blocksX) + size_t(bx)];
                block.modulation = le32(bytes + size_t(index) * 8);
                block.colours = le32(bytes + size_t(index) * 8 + 4);
            }
        }
    }

    auto* out = static_cast<uint8_t*>(pResultImage);
    for (int y = 0; y < YDim; ++y) {
        // The four blocks whose centres surround the pixel, and the pixel's
        // distance from the upper-left one in pixels.
        const int fy = y - blockHeight / 2 + blockHeight * blocksY;
        const int by0 = (fy / blockHeight) % blocksY;
        const int by1 = (by0 + 1) % blocksY;
        const int wy = fy % blockHeight;
        for (int x = 0; x < XDim; ++x) {
            const int fx = x - blockWidth / 2 + blockWidth * blocksX;
            const int bx0 = (fx / blockWidth) % blocksX;
            const int bx1 = (bx0 + 1) % blocksX;
            const int wx = fx % blockWidth;
            const Block* corner[4] = {&blocks[size_t(by0) * blocksX + bx0], &blocks[size_t(by0) * blocksX + bx1],
                                      &blocks[size_t(by1) * blocksX + bx0], &blocks[size_t(by1) * blocksX + bx1]};
            const int cornerWeight[4] = {(blockWidth - wx) * (blockHeight - wy), wx * (blockHeight - wy),
                                         (blockWidth - wx) * wy, wx * wy};
            const int area = blockWidth * blockHeight;
            int a[4] = {0, 0, 0, 0};
            int b[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const Colour ca = colourA(corner[k]->colours);
                const Colour cb = colourB(corner[k]->colours);
                a[0] += ca.r * cornerWeight[k];
                a[1] += ca.g * cornerWeight[k];
                a[2] += ca.b * cornerWeight[k];
                a[3] += ca.a * cornerWeight[k];
                b[0] += cb.r * cornerWeight[k];
                b[1] += cb.g * cornerWeight[k];
                b[2] += cb.b * cornerWeight[k];
                b[3] += cb.a * cornerWeight[k];
            }
            const Block& own = blocks[size_t(y / blockHeight % blocksY) * blocksX + size_t(x / blockWidth % blocksX)];
            int weight = 0;
            bool punch = false;
            modulation(own, Do2bitMode, x % blockWidth, y % blockHeight, &weight, &punch);
            uint8_t* pixel = out + (size_t(y) * size_t(XDim) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c) {
                const int mixed = (a[c] * (8 - weight) + b[c] * weight + area * 4) / (area * 8);
                pixel[c] = static_cast<uint8_t>(std::min(mixed, 255));
            }
            if (punch) {
                pixel[3] = 0;
            }
        }
    }
    return XDim * YDim / 2;
}

}  // namespace gx
