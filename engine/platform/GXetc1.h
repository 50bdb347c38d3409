#pragma once
// ETC1 texture blocks (8 bytes for 4 by 4 pixels, read big-endian): the
// software decoder the image loader falls back on, an encoder, and the
// 16-byte PKM file header.
//
// Images are walked in 4 by 4 blocks over the width and height rounded up to
// multiples of 4; only pixels inside the image are read or written. Pixel
// size 3 means red, green, blue bytes; 2 means one 16-bit 5:6:5 word in the
// machine's byte order. The encoded buffer must hold
// etc1_get_encoded_data_size(width, height) bytes: nothing checks it here.

#include <cstdint>

namespace gx {

using etc1_byte = unsigned char;
using etc1_bool = int;
using etc1_uint32 = unsigned int;

constexpr int ETC1_ENCODED_BLOCK_SIZE = 8;
constexpr int ETC_PKM_HEADER_SIZE = 16;

// 16 pixels (4 rows of 4, red, green, blue) from one block.
void etc1_decode_block(const etc1_byte* pIn, etc1_byte* pOut);
// Encodes 4 by 4 RGB888 pixels; only pixels whose bit is set in validPixelMask
// (bit y * 4 + x) count towards the choice.
void etc1_encode_block(const etc1_byte* pIn, etc1_uint32 validPixelMask, etc1_byte* pOut);

// 0, or -1 for a pixel size other than 2 or 3.
int etc1_decode_image(const etc1_byte* pIn, etc1_byte* pOut, etc1_uint32 width, etc1_uint32 height,
                      etc1_uint32 pixelSize, etc1_uint32 stride);
int etc1_encode_image(const etc1_byte* pIn, etc1_uint32 width, etc1_uint32 height, etc1_uint32 pixelSize,
                      etc1_uint32 stride, etc1_byte* pOut);
// (width rounded up to 4) x (height rounded up to 4) / 2.
uint64_t etc1_get_encoded_data_size(etc1_uint32 width, etc1_uint32 height);

// "PKM 10", format 0, encoded sizes rounded up to multiples of 4, then the sizes.
void etc1_pkm_format_header(etc1_byte* pHeader, etc1_uint32 width, etc1_uint32 height);
// Nonzero for a header with the magic, format 0 and each encoded size at
// least the size and at most 3 more. The caller supplies 16 bytes.
etc1_bool etc1_pkm_is_valid(const etc1_byte* pHeader);
etc1_uint32 etc1_pkm_get_width(const etc1_byte* pHeader);
etc1_uint32 etc1_pkm_get_height(const etc1_byte* pHeader);

bool util_number_is_power_2(unsigned int number);

}  // namespace gx
