#pragma once
// Software decoding of S3TC (DXT1, DXT3, DXT5) and ATC texture levels, for
// drivers that cannot take the compressed data as it is.
//
// Output: 32-bit pixels whose bytes are red, green, blue, alpha in memory
// order, rows of width pixels, top row first. The data holds ceil(width / 4)
// by ceil(height / 4) blocks; the blocks on the right and bottom edges of a
// side that is not a multiple of 4 are cut to the image. The caller
// guarantees that the compressed bytes hold every block (8 bytes each for
// DXT1 and ATC RGB, 16 for the others) and that the output holds width x
// height pixels: these functions read no length.
//
// Colours widen from 5:6:5 with their low bits zero for red and blue and the
// top bits copied for green; interpolation is integer arithmetic, so results
// can differ from a GPU's decoding in the lowest bits.

#include <cstdint>

namespace gx {

enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };
enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

void s3tc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth, int pixelsHeight,
                 S3TCDecodeFlag decodeFlag);
void atitc_decode(const uint8_t* encodeData, uint8_t* decodeData, int pixelsWidth, int pixelsHeight,
                  ATITCDecodeFlag decodeFlag);

}  // namespace gx
