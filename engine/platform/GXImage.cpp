// Image: containers, format recognition, the PNG decoder and writer, and the
// TGA hand-over. Sections: premultiplication, loading, PNG reading, TGA,
// saving, format table queries.
#include "platform/GXImage.h"

#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/GXBytes.h"
#include "platform/GXFileUtils.h"
#include "platform/GXTGAlib.h"
#include "platform/GXZipUtils.h"
#include "runtime/GXConsole.h"

namespace gx {

bool Image::_PVRHaveAlphaPremultiplied = false;

namespace {

// Multiplies colour by alpha for a run of RGBA8888 pixels: (c x (a + 1)) >> 8
// for each colour. It was a tenth of a sheet's load byte by byte, which the
// compiler does not vectorise: with SSE2, four pixels at a time in 16-bit
// lanes (each product fits, at most 255 x 256), alpha put back as it was;
// the rest as 32-bit words (red lowest), red and blue scaled in one multiply
// as their products cannot reach each other, green in another.
void premultiplyPixels(unsigned char* p, size_t pixels)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= pixels; i += 4, p += 16) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i low = _mm_unpacklo_epi8(four, zero);
        __m128i high = _mm_unpackhi_epi8(four, zero);
        const __m128i lowScale = _mm_add_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xFF), 0xFF), one);
        const __m128i highScale = _mm_add_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xFF), 0xFF), one);
        low = _mm_srli_epi16(_mm_mullo_epi16(low, lowScale), 8);
        high = _mm_srli_epi16(_mm_mullo_epi16(high, highScale), 8);
        const __m128i scaled = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(_mm_andnot_si128(alpha, scaled), _mm_and_si128(alpha, four)));
    }
#endif
    for (; i < pixels; ++i, p += 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        const uint32_t scale = (word >> 24) + 1u;
        const uint32_t redBlue = (((word & 0x00FF00FFu) * scale) >> 8) & 0x00FF00FFu;
        const uint32_t green = (((word & 0x0000FF00u) * scale) >> 8) & 0x0000FF00u;
        word = (word & 0xFF000000u) | redBlue | green;
        std::memcpy(p, &word, 4);
    }
}

}  // namespace

Image::Image() = default;

Image::~Image()
{
    releaseData();
}

void Image::releaseData()
{
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            delete[] _mipmaps[i].address;
        }
    } else {
        std::free(_data);
    }
    for (_MipmapInfo& level : _mipmaps) {
        level = _MipmapInfo();
    }
    _numberOfMipmaps = 0;
    _unpack = false;
    _data = nullptr;
    _dataLen = 0;
}

void Image::fail(const char* why)
{
    _failure = why;
}

void Image::premultipliedAlpha()
{
    GX_ASSERT(_renderFormat == PixelFormat::RGBA8888, "premultipliedAlpha needs RGBA8888 pixels");
    premultiplyPixels(_data, size_t(_width) * size_t(_height));
    _hasPremultipliedAlpha = true;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    _PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

// ---- loading ------------------------------------------------------------------------

bool Image::initWithImageFile(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    _filePath = files != nullptr ? files->fullPathForFilename(path) : std::string();
    if (_filePath.empty()) {
        log("Image: %s: file not found", path.c_str());
        return false;
    }
    return initWithImageFileThreadSafe(_filePath);
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath)
{
    _filePath = fullpath;
    FileUtils* files = FileUtils::getInstance();
    const Data data = files != nullptr ? files->getDataFromFile(fullpath) : Data();
    if (data.isNull()) {
        log("Image: %s: cannot read the file, or it is empty", fullpath.c_str());
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen, const std::string& fullpath)
{
    _filePath = fullpath;
    return initWithImageData(data, dataLen);
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    _failure.clear();
    if (data == nullptr || dataLen < 1) {
        fail("no bytes");
    } else if (decode(data, dataLen)) {
        return true;
    }
    log("Image: %s: %s", _filePath.empty() ? "(memory)" : _filePath.c_str(), _failure.c_str());
    return false;
}

bool Image::isPng(const unsigned char* data, ssize_t dataLen)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return dataLen >= 9 && std::memcmp(data, signature, sizeof signature) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 5 && ((std::memcmp(data, "II\x2A\x00", 4) == 0) || std::memcmp(data, "MM\x00\x2A", 4) == 0);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 13 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen)
{
    if (isPng(data, dataLen)) {
        return Format::PNG;
    }
    if (isJpg(data, dataLen)) {
        return Format::JPG;
    }
    if (isTiff(data, dataLen)) {
        return Format::TIFF;
    }
    if (isWebp(data, dataLen)) {
        return Format::WEBP;
    }
    if (isPvr(data, dataLen)) {
        return Format::PVR;
    }
    if (isEtc(data, dataLen)) {
        return Format::ETC;
    }
    if (isS3TC(data, dataLen)) {
        return Format::S3TC;
    }
    if (isATITC(data, dataLen)) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

bool Image::decode(const unsigned char* data, ssize_t dataLen)
{
    unsigned char* unpacked = nullptr;
    if (ZipUtils::isGXZBuffer(data, dataLen)) {
        const int length = ZipUtils::inflateGXZBuffer(data, dataLen, &unpacked);
        if (length <= 0) {
            std::free(unpacked);
            fail("GXZ container does not unwrap to its stated length");
            return false;
        }
        data = unpacked;
        dataLen = length;
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        const int64_t length = ZipUtils::inflateMemory(data, dataLen, &unpacked);
        if (length <= 0) {
            fail("gzip data does not inflate");
            return false;
        }
        data = unpacked;
        dataLen = static_cast<ssize_t>(length);
    }

    bool decoded = false;
    switch (detectFormat(data, dataLen)) {
    case Format::PNG: decoded = initWithPngData(data, dataLen); break;
    case Format::JPG: decoded = initWithJpgData(data, dataLen); break;
    case Format::TIFF: decoded = initWithTiffData(data, dataLen); break;
    case Format::WEBP: decoded = initWithWebpData(data, dataLen); break;
    case Format::PVR: decoded = loadPVR(data, dataLen); break;
    case Format::ETC: decoded = loadETC(data, dataLen); break;
    case Format::S3TC: decoded = loadS3TC(data, dataLen); break;
    case Format::ATITC: decoded = loadATITC(data, dataLen); break;
    default: {
        _fileType = Format::UNKNOWN;
        sImageTGA* tga = tgaLoadBuffer(data, dataLen);
        if (tga == nullptr) {
            fail("out of memory");
        } else if (tga->status == TGA_OK) {
            decoded = initWithTGAData(tga);
        } else if (tga->status == TGA_ERROR_READING_FILE) {
            fail("TGA pixel data is cut short");
        } else if (tga->status == TGA_ERROR_INDEXED_COLOR) {
            fail("colour-mapped TGA is not supported");
        } else {
            fail("not an image format this engine reads");
        }
        tgaDestroy(tga);
        break;
    }
    }
    std::free(unpacked);
    return decoded;
}

bool Image::initWithJpgData(const unsigned char*, ssize_t)
{
    _fileType = Format::JPG;
    fail("JPEG images are not supported");
    return false;
}

bool Image::initWithTiffData(const unsigned char*, ssize_t)
{
    _fileType = Format::TIFF;
    fail("TIFF images are not supported");
    return false;
}

bool Image::initWithWebpData(const unsigned char*, ssize_t)
{
    _fileType = Format::WEBP;
    fail("WebP images are not supported");
    return false;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t, int width, int height, int, bool preMulti)
{
    if (width <= 0 || height <= 0 || data == nullptr) {
        return false;
    }
    const size_t length = size_t(width) * size_t(height) * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(length));
    if (pixels == nullptr) {
        return false;
    }
    releaseData();
    std::memcpy(pixels, data, length);
    _data = pixels;
    _dataLen = static_cast<ssize_t>(length);
    _width = width;
    _height = height;
    _hasPremultipliedAlpha = preMulti;
    _renderFormat = PixelFormat::RGBA8888;
    return true;
}

// ---- PNG reading ----------------------------------------------------------------------
//
// libpng reports errors by longjmp back to the setjmp in the caller, so the
// functions between hold no objects with destructors, and locals changed
// after setjmp are volatile.

namespace {

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
    char message[160];
};

void pngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void pngError(png_structp png, png_const_charp message)
{
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(text, sizeof(PngSource::message), "PNG: %s", message);
    png_longjmp(png, 1);
}

// Warnings (an unknown chunk, a bad ancillary CRC) do not stop the load.
void pngWarning(png_structp, png_const_charp) {}

// Runs on every row libpng hands out, after its own transformations.
void pngPremultiplyRow(png_structp, png_row_infop row, png_bytep data)
{
    if (row->color_type == PNG_COLOR_TYPE_RGB_ALPHA && row->bit_depth == 8) {
        premultiplyPixels(data, row->width);
    }
}

// Undoes one row's filter in place (PNG's five row filters, over whole
// bytes: pixel is the bytes of one pixel). The row may have been inflated a
// few bytes further on than where it is written: out never runs ahead of
// in, so each byte is read before it is overwritten. above is the row
// before, already undone, or null for the first.
bool unfilterRow(unsigned filter, const unsigned char* in, unsigned char* out, const unsigned char* above,
                 size_t bytes, size_t pixel)
{
    switch (filter) {
    case 0: std::memmove(out, in, bytes); return true;
    case 1:
        for (size_t x = 0; x < bytes; ++x) {
            out[x] = static_cast<unsigned char>(in[x] + (x >= pixel ? out[x - pixel] : 0));
        }
        return true;
    case 2:
        for (size_t x = 0; x < bytes; ++x) {
            out[x] = static_cast<unsigned char>(in[x] + (above != nullptr ? above[x] : 0));
        }
        return true;
    case 3:
        for (size_t x = 0; x < bytes; ++x) {
            const unsigned left = x >= pixel ? out[x - pixel] : 0;
            const unsigned up = above != nullptr ? above[x] : 0;
            out[x] = static_cast<unsigned char>(in[x] + ((left + up) >> 1));
        }
        return true;
    case 4:
        for (size_t x = 0; x < bytes; ++x) {
            const int left = x >= pixel ? out[x - pixel] : 0;
            const int up = above != nullptr ? above[x] : 0;
            const int corner = x >= pixel && above != nullptr ? above[x - pixel] : 0;
            const int guess = left + up - corner;
            const int toLeft = std::abs(guess - left);
            const int toUp = std::abs(guess - up);
            const int toCorner = std::abs(guess - corner);
            const int predicted = toLeft <= toUp && toLeft <= toCorner ? left : (toUp <= toCorner ? up : corner);
            out[x] = static_cast<unsigned char>(in[x] + predicted);
        }
        return true;
    default: return false;
    }
}

}  // namespace

// Our pages are 8-bit RGBA (or RGB), not interlaced, without a colour key:
// for those the whole pixel stream is inflated in one call into the buffer
// the image keeps, then each row is unfiltered into place and premultiplied
// right after the row below it no longer needs it. That saves libpng's row
// by row hand-over (and its copy of each row) and its per-row callback.
// Chunk checksums are still checked. Anything else, or any doubt about the
// file, is left to libpng, which also words the errors.
bool Image::initWithPlainPng(const unsigned char* data, size_t size)
{
    if (size < 8 + 25 || std::memcmp(data + 12, "IHDR", 4) != 0 || be32(data + 8) != 13 ||
        be32(data + 29) != crc32(0, data + 12, 17)) {
        return false;
    }
    const unsigned char* header = data + 16;
    const uint32_t width = be32(header);
    const uint32_t height = be32(header + 4);
    const unsigned colorType = header[9];
    // libpng's own limit on either side is a million pixels: beyond it, its refusal.
    if (width == 0 || height == 0 || width > 1000000 || height > 1000000 || header[8] != 8 ||
        (colorType != 2 && colorType != 6) || header[10] != 0 || header[11] != 0 || header[12] != 0) {
        return false;
    }
    const size_t pixel = colorType == 6 ? 4 : 3;
    const size_t rowBytes = size_t(width) * pixel;
    const uint64_t raw = uint64_t(rowBytes + 1) * height;
    // Same bound as libpng's road below: refuse sizes the data cannot hold.
    if (raw > uint64_t(size) * ZipUtils::kMaxInflateRatio + 4096 || raw > UINT_MAX) {
        return false;
    }

    z_stream stream{};
    // The stream's own Adler-32 is checked too, as libpng checks it: a chunk's
    // CRC-32 only says the chunk is as written, and a writer that botched
    // the stream then summed it would otherwise hand us wrong pixels that
    // libpng refuses.
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(raw)));
    bool ended = false;
    bool good = pixels != nullptr;
    stream.next_out = pixels;
    stream.avail_out = static_cast<uInt>(raw);
    size_t at = 8 + 25;
    bool seenData = false;
    bool dataDone = false;
    while (good) {
        if (size - at < 12) {
            good = false;
            break;
        }
        const uint32_t length = be32(data + at);
        const unsigned char* kind = data + at + 4;
        if (length > size - at - 12) {
            good = false;
            break;
        }
        const unsigned char* body = kind + 4;
        const bool critical = (kind[0] & 0x20) == 0;
        if (critical && be32(body + length) != crc32(0, kind, 4 + length)) {
            good = false;
            break;
        }
        const bool isData = std::memcmp(kind, "IDAT", 4) == 0;
        if (isData && dataDone) {
            // Pixel data split by another chunk.
            good = false;
            break;
        }
        dataDone = seenData && !isData;
        if (isData) {
            const unsigned char* in = body;
            size_t left = length;
            seenData = true;
            if (!ended) {
                stream.next_in = const_cast<unsigned char*>(in);
                stream.avail_in = static_cast<uInt>(left);
                while (stream.avail_in > 0 && !ended) {
                    const int status = inflate(&stream, Z_NO_FLUSH);
                    if (status == Z_STREAM_END) {
                        ended = true;
                    } else if (status != Z_OK) {
                        good = false;
                        break;
                    }
                }
                left = stream.avail_in;
            }
            // Nothing may follow the stream's end (libpng, which puts up with
            // some, has the last word on such files).
            good = good && left == 0;
        } else if (std::memcmp(kind, "IEND", 4) == 0) {
            break;
        } else if (std::memcmp(kind, "tRNS", 4) == 0 || (critical && std::memcmp(kind, "PLTE", 4) != 0) ||
                   (seenData && critical)) {
            // A colour key, or a critical chunk we do not know: libpng's.
            good = false;
        }
        at += size_t(length) + 12;
    }
    good = good && ended && stream.total_out == raw;
    inflateEnd(&stream);
    if (!good) {
        std::free(pixels);
        return false;
    }

    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* in = pixels + size_t(y) * (rowBytes + 1);
        unsigned char* out = pixels + size_t(y) * rowBytes;
        if (!unfilterRow(in[0], in + 1, out, y > 0 ? out - rowBytes : nullptr, rowBytes, pixel)) {
            std::free(pixels);
            return false;
        }
        if (colorType == 6 && y > 0) {
            premultiplyPixels(out - rowBytes, width);
        }
    }
    if (colorType == 6) {
        premultiplyPixels(pixels + size_t(height - 1) * rowBytes, width);
    }
    releaseData();
    _data = pixels;
    _dataLen = static_cast<ssize_t>(rowBytes * height);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = colorType == 6 ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    _hasPremultipliedAlpha = colorType == 6;
    return true;
}

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::PNG;
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) {
        fail("PNG: bad signature");
        return false;
    }
    return initWithPlainPng(data, static_cast<size_t>(dataLen)) || initWithPngThroughLibpng(data, dataLen);
}

bool Image::initWithPngThroughLibpng(const unsigned char* data, ssize_t dataLen)
{
    PngSource source{data, static_cast<size_t>(dataLen), 0, "PNG: out of memory"};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source.message, pngError, pngWarning);
    if (png == nullptr) {
        fail(source.message);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        fail(source.message);
        return false;
    }
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        releaseData();
        fail(source.message);
        return false;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);

    // deflate expands at most kMaxInflateRatio times, so a header whose
    // rows need more than the file can inflate to is damaged: refuse it
    // before reserving the pixels.
    const uint64_t rawRow = (uint64_t(width) * png_get_channels(png, info) * uint64_t(bitDepth) + 7) / 8 + 1;
    if (rawRow * height > uint64_t(dataLen) * ZipUtils::kMaxInflateRatio + 4096) {
        png_error(png, "image size beyond what its data holds");
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
        bitDepth = 8;
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_set_interlace_handling(png);
    // Premultiplied while each row is still in cache, in the same pass that
    // decodes it.
    png_set_read_user_transform_fn(png, pngPremultiplyRow);
    png_read_update_info(png, info);

    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY: _renderFormat = PixelFormat::I8; break;
    case PNG_COLOR_TYPE_RGB: _renderFormat = PixelFormat::RGB888; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: _renderFormat = PixelFormat::AI88; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: _renderFormat = PixelFormat::RGBA8888; break;
    default: break;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);

    const size_t rowBytes = png_get_rowbytes(png, info);
    releaseData();
    _data = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (_data == nullptr || rows == nullptr) {
        png_error(png, "out of memory");
    }
    _dataLen = static_cast<ssize_t>(rowBytes * height);
    for (png_uint_32 i = 0; i < height; ++i) {
        rows[i] = _data + size_t(i) * rowBytes;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    _hasPremultipliedAlpha = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA;
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- TGA ----------------------------------------------------------------------------------

bool Image::initWithTGAData(sImageTGA* tga)
{
    PixelFormat format = PixelFormat::NONE;
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 16) {
            format = PixelFormat::RGB5A1;
        } else if (tga->pixelDepth == 24) {
            format = PixelFormat::RGB888;
        } else if (tga->pixelDepth == 32) {
            format = PixelFormat::RGBA8888;
        }
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) {
        std::free(tga->imageData);
        tga->imageData = nullptr;
        fail("TGA pixel depth not supported for its image type");
        return false;
    }
    // The reader leaves the bottom row first; every image here is held top
    // row first.
    tga->flipped = 1;
    tgaFlipImage(tga);
    if (tga->flipped != 0) {
        fail("out of memory");
        return false;
    }
    const size_t pixels = size_t(tga->width) * size_t(tga->height);
    if (format == PixelFormat::RGB5A1) {
        // The file's words are A RRRRR GGGGG BBBBB; the texture wants
        // RRRRR GGGGG BBBBB A. Without attribute bits the top bit is not
        // alpha, and the pixel is opaque.
        const bool hasAlphaBit = tga->attributeBits > 0;
        for (size_t i = 0; i < pixels; ++i) {
            unsigned char* p = tga->imageData + i * 2;
            const uint16_t file = static_cast<uint16_t>(p[0] | (p[1] << 8));
            const uint16_t alpha = hasAlphaBit ? (file >> 15) : 1;
            const uint16_t word = static_cast<uint16_t>(((file & 0x7FFF) << 1) | alpha);
            std::memcpy(p, &word, 2);
        }
    }
    releaseData();
    _renderFormat = format;
    _width = tga->width;
    _height = tga->height;
    _data = tga->imageData;
    _dataLen = static_cast<ssize_t>(pixels * (tga->pixelDepth / 8));
    tga->imageData = nullptr;
    _fileType = Format::TGA;
    _hasPremultipliedAlpha = false;
    return true;
}

// ---- saving -------------------------------------------------------------------------------

bool Image::saveToFile(const std::string& filename, bool isToRGB)
{
    const auto& table = TexturePixelFormats::getPixelFormatInfoMap();
    const auto row = table.find(_renderFormat);
    const char* refusal = nullptr;
    if (row == table.end() || row->second.compressed) {
        refusal = "compressed or unknown pixel format";
    } else if (_renderFormat != PixelFormat::RGBA8888 && _renderFormat != PixelFormat::RGB888) {
        refusal = "only RGBA8888 and RGB888 images can be saved";
    } else if (_data == nullptr) {
        refusal = "no pixels";
    }
    if (refusal == nullptr) {
        FileUtils* files = FileUtils::getInstance();
        const std::string extension = files != nullptr ? files->getFileExtension(filename) : std::string();
        if (extension == ".png") {
            return saveImageToPNG(filename, isToRGB);
        }
        if (extension == ".jpg") {
            return saveImageToJPG(filename);
        }
        refusal = "only .png names can be saved";
    }
    log("Image: %s: cannot save: %s", filename.c_str(), refusal);
    return false;
}

bool Image::saveImageToJPG(const std::string& filePath)
{
    log("Image: %s: cannot save: JPEG writing is not supported", filePath.c_str());
    return false;
}

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files != nullptr ? files->getSuitableFOpen(filePath) : filePath;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        log("Image: %s: cannot open for writing", filePath.c_str());
        return false;
    }
    char message[sizeof(PngSource::message)] = "PNG: out of memory";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, pngError, pngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    png_bytep* volatile rows = nullptr;
    auto abandon = [&]() {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        std::fclose(file);
        // A cut file would read as a damaged image: leave none.
        std::remove(path.c_str());
        log("Image: %s: cannot save: %s", filePath.c_str(), message);
        return false;
    };
    if (info == nullptr) {
        return abandon();
    }
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        return abandon();
    }
    png_init_io(png, file);
    const bool sourceAlpha = hasAlpha();
    const bool writeAlpha = sourceAlpha && !isToRGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(_width), static_cast<png_uint_32>(_height), 8,
                 writeAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (sourceAlpha && !writeAlpha) {
        // Rows keep their four bytes a pixel; libpng drops the alpha byte.
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    const size_t stride = size_t(_width) * (sourceAlpha ? 4 : 3);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(_height)));
    if (rows == nullptr) {
        png_error(png, "out of memory");
    }
    for (int i = 0; i < _height; ++i) {
        rows[i] = _data + size_t(i) * stride;
    }
    png_write_image(png, rows);
    png_write_end(png, info);
    std::free(rows);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        std::remove(path.c_str());
        log("Image: %s: cannot save: the file could not be completed", filePath.c_str());
        return false;
    }
    return true;
}

// ---- format table queries -------------------------------------------------------------

bool Image::hasAlpha() const
{
    const auto& table = TexturePixelFormats::getPixelFormatInfoMap();
    const auto row = table.find(_renderFormat);
    return row != table.end() && row->second.alpha;
}

int Image::getBitPerPixel() const
{
    return TexturePixelFormats::getBitsPerPixelForFormat(_renderFormat);
}

bool Image::isCompressed() const
{
    const auto& table = TexturePixelFormats::getPixelFormatInfoMap();
    const auto row = table.find(_renderFormat);
    if (row != table.end()) {
        return row->second.compressed;
    }
    return static_cast<int32_t>(_renderFormat) >= static_cast<int32_t>(PixelFormat::PVRTC4);
}

}  // namespace gx
