#pragma once
// Truevision TGA images read from memory: uncompressed and run-length true
// colour, and uncompressed grey. Colour-mapped and run-length grey images
// are refused. Image tries this reader last, on bytes that matched no other
// format (TGA has no signature).
//
// The record and its pixel buffer come from malloc; tgaDestroy frees both.
// The reader leaves the rows bottom row first, whatever order the file keeps.

#include <cstdint>

namespace gx {

enum {
    TGA_OK = 0,
    TGA_ERROR_FILE_OPEN = 1,
    // The pixel data is shorter than the image (plain or run-length).
    TGA_ERROR_READING_FILE = 2,
    TGA_ERROR_INDEXED_COLOR = 3,
    // The header is cut short, states an impossible size, or memory ran out.
    TGA_ERROR_MEMORY = 4,
    // An image type or pixel depth this reader does not read.
    TGA_ERROR_COMPRESSED_FILE = 5,
};

struct sImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;  // bits per pixel
    uint16_t width;
    uint16_t height;
    // Attribute (alpha) bits per pixel, from the low nibble of the descriptor.
    unsigned char attributeBits;
    unsigned char* imageData;  // width x height x pixelDepth / 8 bytes
    int flipped;  // 1 while the rows are still top row first
};

// A new record (check its status), or null for null bytes or no memory.
sImageTGA* tgaLoadBuffer(const unsigned char* buffer, int64_t length);
// Reads the file through the file utilities; null when it cannot be read.
sImageTGA* tgaLoad(const char* fileName);

// The header fields; false as soon as the bytes run out.
bool tgaLoadHeader(const unsigned char* buffer, int64_t length, sImageTGA* info);
// The uncompressed pixels into the record's pixel buffer; false when the
// bytes are too few.
bool tgaLoadImageData(const unsigned char* buffer, int64_t length, sImageTGA* info);
// The run-length pixels into the record's pixel buffer; false when the bytes
// end before the last pixel.
bool tgaLoadRLEImageData(const unsigned char* buffer, int64_t length, sImageTGA* info);
// Reverses the row order in place and clears flipped.
void tgaFlipImage(sImageTGA* info);
// A true-colour record becomes 8-bit grey (0.3 R + 0.59 G + 0.11 B).
void tgaRGBtogreyscale(sImageTGA* info);
// Frees the pixel buffer and the record; null is ignored.
void tgaDestroy(sImageTGA* info);

}  // namespace gx
