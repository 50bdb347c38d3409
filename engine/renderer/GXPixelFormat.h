#pragma once
// Texture pixel formats: the one enumeration of pixel layouts, the table of
// what uploading each layout takes, and the CPU converters that shrink
// decoded 8-bit data to the 16-bit and single-channel layouts before upload.
//
// Texture2D derives from TexturePixelFormats, so all of this is reached as
// Texture2D::PixelFormat, Texture2D::getPixelFormatInfoMap(),
// Texture2D::convertRGBA8888ToRGB565() and so on; images and the texture cache
// ask the same table. 16-bit results are words in the machine's byte order,
// as GL reads GL_UNSIGNED_SHORT_* data.

#include <sys/types.h>

#include <cstdint>
#include <map>

namespace gx {

class TexturePixelFormats {
public:
    enum class PixelFormat : int32_t {
        NONE = -1,  // a fresh image's format
        AUTO = 0,   // the default alpha format, or the source's own
        BGRA8888 = 1,
        RGBA8888 = 2,
        RGB888 = 3,
        RGB565 = 4,    // R bits 15-11, G 10-5, B 4-0
        A8 = 5,
        I8 = 6,        // intensity (luminance)
        AI88 = 7,      // byte 0 intensity, byte 1 alpha
        RGBA4444 = 8,  // R bits 15-12, G 11-8, B 7-4, A 3-0
        RGB5A1 = 9,    // R bits 15-11, G 10-6, B 5-1, A bit 0
        PVRTC4 = 10,
        PVRTC4A = 11,
        PVRTC2 = 12,
        PVRTC2A = 13,
        ETC = 14,
        S3TC_DXT1 = 15,
        S3TC_DXT3 = 16,
        S3TC_DXT5 = 17,
        ATC_RGB = 18,
        ATC_EXPLICIT_ALPHA = 19,
        ATC_INTERPOLATED_ALPHA = 20,
    };

    // What glTexImage2D needs for one format. The GL enums are held as the
    // GLenum type is (unsigned int), so this header needs no GL header.
    // Compressed formats use only internalFormat (glCompressedTexImage2D);
    // their format and type are all bits set and never read.
    struct PixelFormatInfo {
        unsigned int internalFormat;
        unsigned int format;
        unsigned int type;
        int bitsPerPixel;
        bool compressed;
        bool alpha;
    };
    typedef std::map<PixelFormat, const PixelFormatInfo> PixelFormatInfoMap;

    // The formats the engine can upload, and only those: NONE, AUTO, PVRTC,
    // ETC and ATC have no row (at() on them throws std::out_of_range).
    static const PixelFormatInfoMap& getPixelFormatInfoMap();
    // 0 for NONE and AUTO; the compressed formats without a row still
    // answer their block size per pixel (2 for PVRTC2, 4 or 8 otherwise),
    // so memory reports stay honest.
    static int getBitsPerPixelForFormat(PixelFormat format);
    // The display name, or null for formats without one (BGRA8888, AUTO...).
    static const char* getStringForFormat(PixelFormat format);

    // Converters: every whole source pixel in dataLen bytes is written to
    // outData, which the caller has sized. Channels keep their top bits;
    // luminance is (299 R + 587 G + 114 B) / 1000 rounded to nearest; targets
    // with alpha get opaque alpha from sources without it.
    static void convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);

    // Per-source conversion. For a target the source converts to, a buffer is
    // malloc'd into *outData (its size in *outDataLen) and that target is
    // returned; the caller frees it after the upload. For any other target
    // (the source's own format included) the source itself is handed back
    // (*outData == data, nothing allocated) and the source format returned.
    [[nodiscard]] static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                       unsigned char** outData, ssize_t* outDataLen);
    [[nodiscard]] static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                         unsigned char** outData, ssize_t* outDataLen);
    [[nodiscard]] static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                           unsigned char** outData, ssize_t* outDataLen);
    [[nodiscard]] static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                             PixelFormat format, unsigned char** outData,
                                                             ssize_t* outDataLen);
    // Picks the per-source conversion by the source format, with the same
    // hand-back rule; AUTO and sources other than the four 8-bit layouts
    // hand the data back unchanged.
    [[nodiscard]] static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                         PixelFormat originFormat, PixelFormat format,
                                                         unsigned char** outData, ssize_t* outDataLen);
};

}  // namespace gx
