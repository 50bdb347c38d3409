// ETC1: sections: block layout, decoding, encoding, PKM header.
#include "platform/GXetc1.h"

#include <climits>
#include <cstring>

namespace gx {

namespace {

// The eight intensity modifier tables; each pixel adds +a, +b, -a or -b.
const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Bit 0 of the index picks the column of kModifiers and bit 1 the sign, so in table 0 the indices
// 0 to 3 give 2, 8, -2 and -8.
int modifier(int table, int index)
{
    const int magnitude = kModifiers[table][index & 1];
    return (index & 2) != 0 ? -magnitude : magnitude;
}

int widen4(int v)
{
    // Repeating the bits keeps full scale at full scale: 15 becomes 255, where a plain shift would
    // stop at 240.
    return (v << 4) | v;
}

int widen5(int v)
{
    // The top three bits refill the low ones, so 16 becomes 132 and 31 becomes 255.
    return (v << 3) | (v >> 2);
}

// Sign-extends a 3-bit delta.
int delta3(int v)
{
    return (v & 4) != 0 ? v - 8 : v;
}

// Which half of a block pixel (x, y) belongs to.
int halfOf(bool flip, int x, int y)
{
    // Flip cuts the block into top and bottom, otherwise left and right. The decoder, chooseSplit
    // and writeBlock all ask here, so they agree on which half owns a pixel.
    return flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
}

}  // namespace

// ---- decoding -------------------------------------------------------------------

void etc1_decode_block(const etc1_byte* pIn, etc1_byte* pOut)
{
    // The first byte is made unsigned before its shift because a promoted int would run into the
    // sign bit at 24; the other bytes stay below it.
    const etc1_uint32 high = (etc1_uint32(pIn[0]) << 24) | (pIn[1] << 16) | (pIn[2] << 8) | pIn[3];
    const etc1_uint32 low = (etc1_uint32(pIn[4]) << 24) | (pIn[5] << 16) | (pIn[6] << 8) | pIn[7];
    int base[2][3];
    // Bit 1 selects differential mode: a 5-bit base per channel plus a signed 3-bit delta for the
    // second half. Without it each half has its own 4-bit base.
    if ((high & 2) != 0) {
        for (int c = 0; c < 3; ++c) {
            const int shift = 27 - 8 * c;
            const int v = (high >> shift) & 0x1F;
            const int d = delta3((high >> (shift - 3)) & 7);
            base[0][c] = widen5(v);
            // The mask wraps a sum that leaves 0 to 31, so 30 + 3 gives 1. Blocks from writeBlock
            // never wrap, since their delta is the difference of two 5-bit values.
            base[1][c] = widen5((v + d) & 0x1F);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const int shift = 28 - 8 * c;
            base[0][c] = widen4((high >> shift) & 0xF);
            base[1][c] = widen4((high >> (shift - 4)) & 0xF);
        }
    }
    const int tables[2] = {int((high >> 5) & 7), int((high >> 2) & 7)};
    const bool flip = (high & 1) != 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Indices are stored down the columns while pOut is filled by rows: pixel x = 1, y = 2
            // has its low index bit at 6 and its high one at 22.
            const int i = x * 4 + y;
            const int index = int(((low >> (i + 16)) & 1) << 1 | ((low >> i) & 1));
            const int half = halfOf(flip, x, y);
            const int m = modifier(tables[half], index);
            etc1_byte* out = pOut + (y * 4 + x) * 3;
            for (int c = 0; c < 3; ++c) {
                // One modifier shifts all three channels, so a base near either end is clamped:
                // 250 + 8 stays at 255.
                out[c] = static_cast<etc1_byte>(clamp255(base[half][c] + m));
            }
        }
    }
}

int etc1_decode_image(const etc1_byte* pIn, etc1_byte* pOut, etc1_uint32 width, etc1_uint32 height,
                      etc1_uint32 pixelSize, etc1_uint32 stride)
{
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    // Blocks are decoded whole into this buffer, then only the pixels inside the image are copied
    // out. With a width of 5, the second block of a row supplies column 4 alone.
    etc1_byte block[16 * 3];
    for (etc1_uint32 by = 0; by < (height + 3) / 4; ++by) {
        for (etc1_uint32 bx = 0; bx < (width + 3) / 4; ++bx, pIn += ETC1_ENCODED_BLOCK_SIZE) {
            etc1_decode_block(pIn, block);
            for (etc1_uint32 y = 0; y < 4 && by * 4 + y < height; ++y) {
                // Stride counts bytes from one row to the next, whatever the pixel size. The
                // factors are widened to size_t before multiplying so that the product is not
                // confined to 32 bits where size_t is larger.
                etc1_byte* row = pOut + size_t(by * 4 + y) * stride + size_t(bx * 4) * pixelSize;
                for (etc1_uint32 x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    const etc1_byte* rgb = block + (y * 4 + x) * 3;
                    if (pixelSize == 3) {
                        std::memcpy(row + x * 3, rgb, 3);
                    } else {
                        const uint16_t word =
                            static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
                        // Copying the bytes avoids a 16-bit store, which would need row to be
                        // suitably aligned.
                        std::memcpy(row + x * 2, &word, 2);
                    }
                }
            }
        }
    }
    return 0;
}

// ---- encoding -------------------------------------------------------------------

namespace {

struct HalfChoice {
    int table = 0;
    int indices[8] = {};
    // The starting value is larger than any error a trial can reach, so the first table tried is
    // always taken.
    long error = LONG_MAX;
};

// base holds the quantised values that writeBlock packs as they are, so its range depends on
// differential: 0 to 31 when set, otherwise 0 to 15.
struct BlockChoice {
    bool flip = false;
    bool differential = false;
    int base[2][3] = {};    // quantised: 5 bits (differential) or 4 bits
    HalfChoice half[2];
    long error = LONG_MAX;
};

long weightedError(const int* a, const int* b)
{
    // Green differences count most and blue least. One pixel costs at most 10 * 255 * 255 =
    // 650250, so the sum over eight pixels still fits a 32-bit long.
    static const int weights[3] = {3, 6, 1};
    long sum = 0;
    for (int c = 0; c < 3; ++c) {
        const long d = a[c] - b[c];
        sum += weights[c] * d * d;
    }
    return sum;
}

// Picks the table and per-pixel indices of one half against its base colour.
HalfChoice chooseHalf(const int (*pixels)[3], const bool* valid, int count, const int* baseColour)
{
    HalfChoice best;
    // The search is exhaustive: for each table every pixel takes its nearest of four candidates,
    // and the table with the smallest sum wins. Equal sums keep the lower table.
    for (int table = 0; table < 8; ++table) {
        HalfChoice trial;
        trial.table = table;
        trial.error = 0;
        for (int p = 0; p < count; ++p) {
            long bestPixel = LONG_MAX;
            for (int index = 0; index < 4; ++index) {
                int candidate[3];
                for (int c = 0; c < 3; ++c) {
                    candidate[c] = clamp255(baseColour[c] + modifier(table, index));
                }
                // A pixel outside the mask costs nothing with any index, so it settles on index 0
                // and has no say in the table.
                const long e = valid[p] ? weightedError(candidate, pixels[p]) : 0;
                if (e < bestPixel) {
                    bestPixel = e;
                    trial.indices[p] = index;
                }
            }
            trial.error += bestPixel;
        }
        if (trial.error < best.error) {
            best = trial;
        }
    }
    return best;
}

// levels is the highest quantised value, not the number of steps. Adding 0.5 before the truncating
// cast rounds to nearest: an average of 100 gives 12 for 31 and 6 for 15.
int roundQuantise(double value, int levels)
{
    const int q = static_cast<int>(value * levels / 255.0 + 0.5);
    return q < 0 ? 0 : (q > levels ? levels : q);
}

BlockChoice chooseSplit(const etc1_byte* pIn, etc1_uint32 mask, bool flip)
{
    int pixels[2][8][3];
    bool valid[2][8];
    int counts[2] = {0, 0};
    double average[2][3] = {};
    int validCounts[2] = {0, 0};
    // Pixels are gathered column by column, and p is their place within the half. writeBlock must
    // walk in this same order, because HalfChoice::indices is stored by p.
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int half = halfOf(flip, x, y);
            const int p = counts[half]++;
            // The mask is numbered by rows, like pIn, although the walk goes down the columns.
            const bool in = (mask >> (y * 4 + x)) & 1;
            valid[half][p] = in;
            for (int c = 0; c < 3; ++c) {
                pixels[half][p][c] = pIn[(y * 4 + x) * 3 + c];
                if (in) {
                    average[half][c] += pixels[half][p][c];
                }
            }
            validCounts[half] += in ? 1 : 0;
        }
    }
    BlockChoice choice;
    choice.flip = flip;
    int five[2][3];
    for (int h = 0; h < 2; ++h) {
        for (int c = 0; c < 3; ++c) {
            // A half without valid pixels would divide by zero, so its average becomes black; its
            // error is 0 in any case.
            average[h][c] = validCounts[h] > 0 ? average[h][c] / validCounts[h] : 0.0;
            five[h][c] = roundQuantise(average[h][c], 31);
        }
    }
    choice.differential = true;
    for (int c = 0; c < 3; ++c) {
        const int d = five[1][c] - five[0][c];
        // A 3-bit signed delta covers -4 to 3. One channel outside it, such as 10 against 14,
        // moves the whole block to 4-bit bases.
        if (d < -4 || d > 3) {
            choice.differential = false;
        }
    }
    int colour[2][3];
    for (int h = 0; h < 2; ++h) {
        for (int c = 0; c < 3; ++c) {
            if (choice.differential) {
                choice.base[h][c] = five[h][c];
                // The error is measured against the widened colour because that is what
                // etc1_decode_block rebuilds from the stored bits.
                colour[h][c] = widen5(five[h][c]);
            } else {
                // The 4-bit base is rounded from the average itself, not from the 5-bit value, so
                // the rounding happens once.
                choice.base[h][c] = roundQuantise(average[h][c], 15);
                colour[h][c] = widen4(choice.base[h][c]);
            }
        }
    }
    choice.error = 0;
    for (int h = 0; h < 2; ++h) {
        choice.half[h] = chooseHalf(pixels[h], valid[h], 8, colour[h]);
        choice.error += choice.half[h].error;
    }
    return choice;
}

void writeBlock(const BlockChoice& choice, etc1_byte* pOut)
{
    etc1_uint32 high = 0;
    for (int c = 0; c < 3; ++c) {
        if (choice.differential) {
            const int d = choice.base[1][c] - choice.base[0][c];
            high |= etc1_uint32(choice.base[0][c]) << (27 - 8 * c);
            // Masking keeps the two's complement form: -1 is stored as 7, which delta3 turns back
            // into -1.
            high |= etc1_uint32(d & 7) << (24 - 8 * c);
        } else {
            high |= etc1_uint32(choice.base[0][c]) << (28 - 8 * c);
            high |= etc1_uint32(choice.base[1][c]) << (24 - 8 * c);
        }
    }
    high |= etc1_uint32(choice.half[0].table) << 5;
    high |= etc1_uint32(choice.half[1].table) << 2;
    high |= choice.differential ? 2u : 0u;
    high |= choice.flip ? 1u : 0u;
    etc1_uint32 low = 0;
    int counts[2] = {0, 0};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            const int half = halfOf(choice.flip, x, y);
            // The counter takes each half's indices in the order chooseSplit gathered its pixels;
            // another loop order would hand them to the wrong pixels.
            const int index = choice.half[half].indices[counts[half]++];
            const int i = x * 4 + y;
            low |= etc1_uint32((index >> 1) & 1) << (i + 16);
            low |= etc1_uint32(index & 1) << i;
        }
    }
    for (int k = 0; k < 4; ++k) {
        pOut[k] = static_cast<etc1_byte>(high >> (24 - 8 * k));
        pOut[4 + k] = static_cast<etc1_byte>(low >> (24 - 8 * k));
    }
}

}  // namespace

// Both splits are worked out in full and the one with the smaller error is written. A tie keeps
// the left and right halves.
void etc1_encode_block(const etc1_byte* pIn, etc1_uint32 validPixelMask, etc1_byte* pOut)
{
    const BlockChoice sideBySide = chooseSplit(pIn, validPixelMask, false);
    const BlockChoice stacked = chooseSplit(pIn, validPixelMask, true);
    writeBlock(stacked.error < sideBySide.error ? stacked : sideBySide, pOut);
}

int etc1_encode_image(const etc1_byte* pIn, etc1_uint32 width, etc1_uint32 height, etc1_uint32 pixelSize,
                      etc1_uint32 stride, etc1_byte* pOut)
{
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    etc1_byte block[16 * 3];
    for (etc1_uint32 by = 0; by < (height + 3) / 4; ++by) {
        for (etc1_uint32 bx = 0; bx < (width + 3) / 4; ++bx, pOut += ETC1_ENCODED_BLOCK_SIZE) {
            // Pixels past the image edge are never filled in below, yet chooseSplit copies all 16,
            // so they need a defined value. The mask keeps them out of the result.
            std::memset(block, 0, sizeof block);
            etc1_uint32 mask = 0;
            for (etc1_uint32 y = 0; y < 4 && by * 4 + y < height; ++y) {
                const etc1_byte* row = pIn + size_t(by * 4 + y) * stride + size_t(bx * 4) * pixelSize;
                for (etc1_uint32 x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    etc1_byte* rgb = block + (y * 4 + x) * 3;
                    if (pixelSize == 3) {
                        std::memcpy(rgb, row + x * 3, 3);
                    } else {
                        uint16_t word;
                        std::memcpy(&word, row + x * 2, 2);
                        const int r = (word >> 11) & 0x1F, g = (word >> 5) & 0x3F, b = word & 0x1F;
                        // The 5:6:5 channels are widened by repeating their top bits, so the
                        // truncation in etc1_decode_image recovers an unchanged channel exactly.
                        rgb[0] = static_cast<etc1_byte>((r << 3) | (r >> 2));
                        rgb[1] = static_cast<etc1_byte>((g << 2) | (g >> 4));
                        rgb[2] = static_cast<etc1_byte>((b << 3) | (b >> 2));
                    }
                    // A block wholly inside the image ends with 0xFFFF; one holding just its first
                    // column over four rows ends with 0x1111.
                    mask |= 1u << (y * 4 + x);
                }
            }
            etc1_encode_block(block, mask, pOut);
        }
    }
    return 0;
}

// This counts the same blocks the image functions step through: 5 by 5 pixels need 2 * 2 blocks,
// or 32 bytes.
uint64_t etc1_get_encoded_data_size(etc1_uint32 width, etc1_uint32 height)
{
    // In 64 bits: the rounded sides of a large image multiply past 32.
    return ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4) * ETC1_ENCODED_BLOCK_SIZE;
}

// ---- PKM header -----------------------------------------------------------------

namespace {

// A list of characters has no terminating zero, so sizeof is exactly the 6 bytes that precede the
// format field.
const char kMagic[] = {'P', 'K', 'M', ' ', '1', '0'};

// The high byte goes first whatever the machine's order. Only the low 16 bits are kept, so a value
// must be at most 65535 to read back unchanged.
void write16(etc1_byte* p, etc1_uint32 v)
{
    p[0] = static_cast<etc1_byte>(v >> 8);
    p[1] = static_cast<etc1_byte>(v);
}

etc1_uint32 read16(const etc1_byte* p)
{
    return (etc1_uint32(p[0]) << 8) | p[1];
}

}  // namespace

void etc1_pkm_format_header(etc1_byte* pHeader, etc1_uint32 width, etc1_uint32 height)
{
    std::memcpy(pHeader, kMagic, sizeof kMagic);
    write16(pHeader + 6, 0);
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 5 becomes 8, and 8
    // stays 8.
    write16(pHeader + 8, (width + 3) & ~3u);
    write16(pHeader + 10, (height + 3) & ~3u);
    write16(pHeader + 12, width);
    write16(pHeader + 14, height);
}

etc1_bool etc1_pkm_is_valid(const etc1_byte* pHeader)
{
    if (std::memcmp(pHeader, kMagic, sizeof kMagic) != 0 || read16(pHeader + 6) != 0) {
        return 0;
    }
    const etc1_uint32 encodedWidth = read16(pHeader + 8);
    const etc1_uint32 encodedHeight = read16(pHeader + 10);
    const etc1_uint32 width = read16(pHeader + 12);
    const etc1_uint32 height = read16(pHeader + 14);
    // A width of 5 stored with 8 passes with a padding of 3. Sides of 0 pass as well, so callers
    // that need pixels must test for that themselves.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

etc1_uint32 etc1_pkm_get_width(const etc1_byte* pHeader)
{
    // This is the real width, not the padded one at offset 8. The magic is not looked at here, so
    // etc1_pkm_is_valid has to be asked first.
    return read16(pHeader + 12);
}

etc1_uint32 etc1_pkm_get_height(const etc1_byte* pHeader)
{
    return read16(pHeader + 14);
}

bool util_number_is_power_2(unsigned int number)
{
    // Subtracting 1 and masking clears the lowest set bit, leaving 0 only for a single bit: 8 & 7
    // is 0, 12 & 11 is 8. Zero would pass that test, so it is excluded first.
    return number != 0 && (number & (number - 1)) == 0;
}

}  // namespace gx
