/*
 * Decodes a TGA image from memory into a malloc'd record whose rows run bottom first and whose 3-
 * and 4-byte pixels begin red, green, blue. tgaLoadBuffer drives the work: it reads the header,
 * turns away types, depths and sizes it cannot decode, allocates the pixel buffer, lets the plain
 * or the run-length loader fill it, and flips the rows if needed. Both loaders take the checked
 * header and the allocated buffer for granted. Once the record exists, a failure is told through
 * its status, so the caller must destroy the record in that case too.
 */
#include "platform/GXTGAlib.h"

#include <cstdlib>
#include <cstring>

#include "platform/GXFileUtils.h"

namespace gx {

namespace {

constexpr int64_t kHeaderLength = 18;

// Pixel data follows the header, the image ID field (its length in byte 0)
// and the colour map when one is present (byte 1), whose entry count and
// entry size are in bytes 5-6 and 7.
int64_t pixelDataOffset(const unsigned char* header)
{
    int64_t offset = kHeaderLength + header[0];
    if (header[1] != 0) {
        const int64_t entries = header[5] | (header[6] << 8);
        // Entry sizes round up to whole bytes: 15-bit entries take (15 + 7) / 8 = 2, so 256 of
        // them add 512 bytes to the offset.
        offset += entries * ((header[7] + 7) / 8);
    }
    return offset;
}

int bytesPerPixel(const sImageTGA* info)
{
    return info->pixelDepth / 8;
}

size_t imageSize(const sImageTGA* info)
{
    // At most 65535 x 65535 x 4: no overflow in 64 bits.
    return size_t(info->width) * size_t(info->height) * size_t(bytesPerPixel(info));
}

// The file keeps true colour as blue, green, red: swap to red, green, blue.
void swapRedBlue(unsigned char* pixel)
{
    const unsigned char blue = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = blue;
}

}  // namespace

bool tgaLoadHeader(const unsigned char* buffer, int64_t length, sImageTGA* info)
{
    if (buffer == nullptr || length < kHeaderLength) {
        return false;
    }
    info->type = buffer[2];
    info->width = static_cast<uint16_t>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<uint16_t>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    info->attributeBits = buffer[17] & 0x0F;
    // Bit 5 of the descriptor is set when the file stores the top row first, the order
    // tgaLoadBuffer has to reverse.
    info->flipped = (buffer[17] & 0x20) != 0 ? 1 : 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, int64_t length, sImageTGA* info)
{
    const int64_t offset = pixelDataOffset(buffer);
    const size_t size = imageSize(info);
    // Testing the offset first keeps the difference from going negative, which the unsigned cast
    // would turn into a huge length that passes.
    if (length < offset || static_cast<uint64_t>(length - offset) < size) {
        return false;
    }
    std::memcpy(info->imageData, buffer + offset, size);
    const int step = bytesPerPixel(info);
    // Smaller pixels have no separate colour bytes to swap and stay as the file has them.
    if (step >= 3) {
        for (size_t i = 0; i < size; i += static_cast<size_t>(step)) {
            swapRedBlue(info->imageData + i);
        }
    }
    return true;
}

bool tgaLoadRLEImageData(const unsigned char* buffer, int64_t length, sImageTGA* info)
{
    const int step = bytesPerPixel(info);
    const size_t total = size_t(info->width) * size_t(info->height);
    int64_t at = pixelDataOffset(buffer);
    unsigned char value[4] = {0, 0, 0, 0};
    unsigned char* target = info->imageData;
    size_t left = 0;  // pixels still to come from the current packet
    bool run = false;
    for (size_t i = 0; i < total; ++i) {
        // Decided before a new header resets left: the first pixel of a packet is always read, a
        // literal packet reads one for each pixel, and a run keeps the value it has. Header 0x82
        // gives three pixels from one stored value, header 0x02 three pixels from three.
        const bool readValue = left == 0 || !run;
        if (left == 0) {
            if (at >= length) {
                return false;
            }
            const unsigned char header = buffer[at++];
            run = (header & 0x80) != 0;
            left = size_t(header & 0x7F) + 1;
        }
        if (readValue) {
            if (length - at < step) {
                return false;
            }
            std::memcpy(value, buffer + at, static_cast<size_t>(step));
            at += step;
            if (step >= 3) {
                swapRedBlue(value);
            }
        }
        --left;
        std::memcpy(target, value, static_cast<size_t>(step));
        target += step;
    }
    return true;
}

void tgaFlipImage(sImageTGA* info)
{
    const size_t rowLength = size_t(info->width) * size_t(bytesPerPixel(info));
    auto* row = static_cast<unsigned char*>(std::malloc(rowLength > 0 ? rowLength : 1));
    // flipped stays 1 here, which is how tgaLoadBuffer learns that the rows were not reversed.
    if (row == nullptr) {
        return;
    }
    // Half the height, rounded down, is enough: with 5 rows, 0 swaps with 4 and 1 with 3, while
    // row 2 stays.
    for (int y = 0; y < info->height / 2; ++y) {
        unsigned char* top = info->imageData + size_t(y) * rowLength;
        unsigned char* bottom = info->imageData + size_t(info->height - 1 - y) * rowLength;
        std::memcpy(row, top, rowLength);
        std::memcpy(top, bottom, rowLength);
        std::memcpy(bottom, row, rowLength);
    }
    std::free(row);
    info->flipped = 0;
}

sImageTGA* tgaLoadBuffer(const unsigned char* buffer, int64_t length)
{
    if (buffer == nullptr) {
        return nullptr;
    }
    // calloc leaves imageData null, so tgaDestroy can take the record after any of the early
    // returns below.
    auto* info = static_cast<sImageTGA*>(std::calloc(1, sizeof(sImageTGA)));
    if (info == nullptr) {
        return nullptr;
    }
    if (!tgaLoadHeader(buffer, length, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    // Whole-byte depths of 8 to 32 bits keep a pixel at 1 to 4 bytes, which the 4-byte value in
    // tgaLoadRLEImageData depends on.
    if (info->pixelDepth == 0 || info->pixelDepth % 8 != 0 || info->pixelDepth > 32) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    if (info->width == 0 || info->height == 0) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    const size_t size = imageSize(info);
    // A run-length packet (a header byte and one pixel at least) yields at
    // most 128 pixels, so a size beyond that is a damaged header: refuse it
    // before allocating.
    const int64_t offset = pixelDataOffset(buffer);
    const uint64_t available = length > offset ? uint64_t(length - offset) : 0;
    // The bound is in bytes: a five-byte packet can give 128 four-byte pixels, 512 bytes, about
    // 102 for each byte read, so a factor of 128 turns no complete image away.
    const uint64_t most = info->type == 10 ? available * 128 : available;
    if (size > most) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    info->imageData = static_cast<unsigned char*>(std::malloc(size));
    if (info->imageData == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    const bool read = info->type == 10 ? tgaLoadRLEImageData(buffer, length, info)
                                       : tgaLoadImageData(buffer, length, info);
    if (!read) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    info->status = TGA_OK;
    if (info->flipped != 0) {
        tgaFlipImage(info);
        if (info->flipped != 0) {
            info->status = TGA_ERROR_MEMORY;
        }
    }
    return info;
}

sImageTGA* tgaLoad(const char* fileName)
{
    FileUtils* files = FileUtils::getInstance();
    if (fileName == nullptr || files == nullptr) {
        return nullptr;
    }
    const Data data = files->getDataFromFile(fileName);
    if (data.isNull()) {
        return nullptr;
    }
    return tgaLoadBuffer(data.getBytes(), data.getSize());
}

void tgaRGBtogreyscale(sImageTGA* info)
{
    if (info == nullptr || info->pixelDepth == 8) {
        return;
    }
    const int step = bytesPerPixel(info);
    if (step < 3) {
        return;
    }
    const size_t pixels = size_t(info->width) * size_t(info->height);
    auto* grey = static_cast<unsigned char*>(std::malloc(pixels > 0 ? pixels : 1));
    if (grey == nullptr) {
        return;
    }
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = info->imageData + i * size_t(step);
        // The weights add up to 1, so the result fits a byte. The cast drops the fraction: pure
        // red gives 0.30 * 255 = 76.5, stored as 76. A fourth byte is not read.
        grey[i] = static_cast<unsigned char>(0.30 * p[0] + 0.59 * p[1] + 0.11 * p[2]);
    }
    std::free(info->imageData);
    info->imageData = grey;
    info->pixelDepth = 8;
    info->type = 3;
}

void tgaDestroy(sImageTGA* info)
{
    if (info == nullptr) {
        return;
    }
    std::free(info->imageData);
    std::free(info);
}

}  // namespace gx
