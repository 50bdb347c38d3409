// S3TC and ATC block decoding. Both families share the alpha blocks (4-bit
// explicit alphas; two end points with 3-bit indices) and the two-thirds
// interpolation arithmetic, so they live together.
#include "platform/GXs3tc.h"

#include <cstring>

#include "platform/GXBytes.h"

namespace gx {

namespace {

struct Rgba {
    uint8_t c[4];
};

uint8_t widen6(uint32_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

uint8_t twoThirds(int a, int b)
{
    return static_cast<uint8_t>(((2 * a + b) * 21) >> 6);
}

Rgba third(const Rgba& a, const Rgba& b, uint8_t alpha)
{
    return {{twoThirds(a.c[0], b.c[0]), twoThirds(a.c[1], b.c[1]), twoThirds(a.c[2], b.c[2]), alpha}};
}

// alpha[i] for the 16 pixels of a block, from 4-bit values.
void explicitAlpha(const uint8_t* block, uint8_t* alpha)
{
    const uint64_t bits = le64(block);
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(((bits >> (4 * i)) & 0xF) * 17);
    }
}

// alpha[i] for the 16 pixels of a block, from two end points and 3-bit indices.
void interpolatedAlpha(const uint8_t* block, uint8_t* alpha)
{
    const int a0 = block[0];
    const int a1 = block[1];
    int table[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // Equal end points take the six-step table, whose indices 6 and 7 are
    // the fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 1; i <= 6; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (int i = 1; i <= 4; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    const uint64_t bits = le64(block);
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(table[(bits >> (16 + 3 * i)) & 7]);
    }
}

Rgba fromRgb565(uint16_t c)
{
    return {{static_cast<uint8_t>(((c >> 11) & 0x1F) << 3), widen6((c >> 5) & 0x3F),
             static_cast<uint8_t>((c & 0x1F) << 3), 255}};
}

// The four colours of a DXT colour block; threeColour is DXT1's mode for
// c0 <= c1, whose fourth entry is transparent black.
void dxtPalette(const uint8_t* block, bool allowThreeColour, Rgba* palette)
{
    const uint16_t c0 = le16(block);
    const uint16_t c1 = le16(block + 2);
    palette[0] = fromRgb565(c0);
    palette[1] = fromRgb565(c1);
    if (!allowThreeColour || c0 > c1) {
        palette[2] = third(palette[0], palette[1], 255);
        palette[3] = third(palette[1], palette[0], 255);
    } else {
        for (int k = 0; k < 3; ++k) {
            palette[2].c[k] = static_cast<uint8_t>((palette[0].c[k] + palette[1].c[k]) >> 1);
        }
        palette[2].c[3] = 255;
        palette[3] = {{0, 0, 0, 0}};
    }
}

// The four colours of an ATC colour block: colour 0 is 5:5:5 with a mode
// bit on top, colour 1 is 5:6:5.
void atcPalette(const uint8_t* block, Rgba* palette)
{
    const uint32_t c0 = le16(block);
    const uint32_t c1 = le16(block + 2);
    const Rgba p0 = {{static_cast<uint8_t>((c0 & 0x1F) << 3), widen6((c0 >> 4) & 0x3F),
                      static_cast<uint8_t>(((c0 >> 10) & 0x1F) << 3), 255}};
    const Rgba p1 = {{static_cast<uint8_t>((c1 & 0x1F) << 3), widen6((c1 >> 5) & 0x3F),
                      static_cast<uint8_t>(((c1 >> 11) & 0x1F) << 3), 255}};
    if ((c0 & 0x8000) == 0) {
        palette[0] = p0;
        palette[1] = third(p0, p1, 255);
        palette[2] = third(p1, p0, 255);
        palette[3] = p1;
        return;
    }
    // c0 - c1 / 4 on whole words: a byte that goes below zero wraps and
    // borrows from the byte above it, as the format's reference does.
    auto word = [](const Rgba& p) { return uint32_t(p.c[0]) | (uint32_t(p.c[1]) << 8) | (uint32_t(p.c[2]) << 16); };
    const uint32_t w0 = word(p0);
    const uint32_t w1 = word(p1);
    const uint32_t redBlue = ((w0 & 0x00FF00FFu) - ((w1 & 0x00FF00FFu) >> 2)) & 0x00FF00FFu;
    const uint32_t green = ((w0 & 0x0000FF00u) - ((w1 & 0x0000FF00u) >> 2)) & 0x0000FF00u;
    const uint32_t mixed = redBlue | green;
    palette[0] = {{0, 0, 0, 0}};
    palette[1] = {{static_cast<uint8_t>(mixed), static_cast<uint8_t>(mixed >> 8), static_cast<uint8_t>(mixed >> 16),
                   255}};
    palette[2] = p0;
    palette[3] = p1;
}

// Writes the pixels of one block that lie inside the image (a block on the
// right or bottom edge of a side that is not a multiple of 4 is cut); alpha,
// when given, replaces the palette's.
void writeBlock(const Rgba* palette, uint32_t indices, const uint8_t* alpha, uint8_t* out, int bx, int by, int width,
                int height)
{
    for (int i = 0; i < 16; ++i) {
        if (bx * 4 + i % 4 >= width || by * 4 + i / 4 >= height) {
            continue;
        }
        Rgba pixel = palette[(indices >> (2 * i)) & 3];
        if (alpha != nullptr) {
            pixel.c[3] = alpha[i];
        }
        uint8_t* target = out + (size_t(by * 4 + i / 4) * size_t(width) + size_t(bx * 4 + i % 4)) * 4;
        std::memcpy(target, pixel.c, 4);
    }
}

// The block walk both families share: an optional alpha block (explicit or
// interpolated) in front of a colour block whose palette `palette` builds.
template <typename Palette>
void decodeBlocks(const uint8_t* encodeData, uint8_t* decodeData, int width, int height, int blockSize,
                  void (*alphaBlock)(const uint8_t*, uint8_t*), Palette palette)
{
    // A row holds ceil(width / 4) blocks, the last one cut by the edge.
    const uint8_t* block = encodeData;
    for (int by = 0; by < (height + 3) / 4; ++by) {
        for (int bx = 0; bx < (width + 3) / 4; ++bx, block += blockSize) {
            Rgba colours[4];
            uint8_t alpha[16];
            const uint8_t* colour = block;
            if (alphaBlock != nullptr) {
                alphaBlock(block, alpha);
                colour = block + 8;
            }
            palette(colour, colours);
            writeBlock(colours, le32(colour + 4), alphaBlock != nullptr ? alpha : nullptr, decodeData, bx, by,
                       width, height);
        }
    }
}

}  // namespace

void s3tc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth, int pixelsHeight,
                 S3TCDecodeFlag decodeFlag)
{
    const bool dxt1 = decodeFlag == S3TCDecodeFlag::DXT1;
    auto alphaBlock = dxt1 ? nullptr : (decodeFlag == S3TCDecodeFlag::DXT3 ? explicitAlpha : interpolatedAlpha);
    decodeBlocks(encodeData, decodeData, pixelsWidth, pixelsHeight, dxt1 ? 8 : 16, alphaBlock,
                 [dxt1](const uint8_t* colour, Rgba* palette) { dxtPalette(colour, dxt1, palette); });
}

void atitc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth, int pixelsHeight,
                  ATITCDecodeFlag decodeFlag)
{
    const bool rgb = decodeFlag == ATITCDecodeFlag::ATC_RGB;
    auto alphaBlock =
        rgb ? nullptr : (decodeFlag == ATITCDecodeFlag::ATC_EXPLICIT_ALPHA ? explicitAlpha : interpolatedAlpha);
    decodeBlocks(encodeData, decodeData, pixelsWidth, pixelsHeight, rgb ? 8 : 16, alphaBlock, atcPalette);
}

}  // namespace gx
