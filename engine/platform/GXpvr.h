#pragma once
// Software decoding of PVRTC (version 1) texture levels, 4 or 2 bits per
// pixel, for drivers without the format.
//
// The data is a grid of 64-bit blocks in twiddled (Morton) order: 4 by 4
// pixels per block at 4 bits per pixel, 8 by 4 at 2 bits, at least 2 blocks
// each way, so the caller supplies max(w / 4 or w / 8, 2) x max(h / 4, 2)
// blocks of 8 bytes. Each block holds two colours that are upscaled
// bilinearly between block centres (the grid wraps at its edges) and a
// per-pixel modulation weight between them; in punch-through mode the middle
// weight gives alpha 0.
//
// Output: width x height pixels of red, green, blue, alpha bytes, rows top
// first. Returns width x height / 2 (unused by callers); nothing is written
// for a height or width below 1.

#include <cstdint>

namespace gx {

int PVRTDecompressPVRTC(const void* pCompressedData, int XDim, int YDim, void* pResultImage, bool Do2bitMode);

}  // namespace gx
