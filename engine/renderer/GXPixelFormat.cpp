/*
 * Describes how each uploadable texture format maps to GL and converts 8-bit pixel data to other
 * layouts on the CPU. A conversion request goes from convertDataToFormat to the function for its
 * source format, which searches a small table of targets and either fills a new buffer or hands
 * the source back. The named converters all run one template loop that pairs a reader for the
 * source layout with a writer for the target layout. The format table is read through one lazily
 * built map, which also supplies the pixel sizes used for buffer lengths. Callers must compare the
 * returned format with the source format to know whether they own a buffer.
 */
#include "renderer/GXPixelFormat.h"

#include <cstdlib>
#include <cstring>

namespace gx {

using PixelFormat = TexturePixelFormats::PixelFormat;
using PixelFormatInfo = TexturePixelFormats::PixelFormatInfo;

namespace {

// GL enum values, spelled out so this file needs no GL header.
constexpr unsigned int kGlUnsignedByte = 0x1401;
constexpr unsigned int kGlAlpha = 0x1906;
constexpr unsigned int kGlRgb = 0x1907;
constexpr unsigned int kGlRgba = 0x1908;
constexpr unsigned int kGlLuminance = 0x1909;
constexpr unsigned int kGlLuminanceAlpha = 0x190A;
constexpr unsigned int kGlUnsignedShort4444 = 0x8033;
constexpr unsigned int kGlUnsignedShort5551 = 0x8034;
constexpr unsigned int kGlBgra = 0x80E1;
constexpr unsigned int kGlUnsignedShort565 = 0x8363;
constexpr unsigned int kGlCompressedDxt1 = 0x83F1;
constexpr unsigned int kGlCompressedDxt3 = 0x83F2;
constexpr unsigned int kGlCompressedDxt5 = 0x83F3;
constexpr unsigned int kGlUnused = 0xFFFFFFFF;

// Pairs a map key with its value so the table below can be written as plain constant data.
struct FormatRow {
    PixelFormat format;
    PixelFormatInfo info;
};

// Row order has no effect because lookups go through a map keyed by format. Each format needs a
// single row: emplace ignores a later duplicate. The fourth value is bits per pixel, and buffer
// sizes are computed from it, so it must match the layout the converters write.
const FormatRow TexturePixelFormatInfoTablesValue[] = {
    {PixelFormat::BGRA8888, {kGlBgra, kGlBgra, kGlUnsignedByte, 32, false, true}},
    {PixelFormat::RGBA8888, {kGlRgba, kGlRgba, kGlUnsignedByte, 32, false, true}},
    {PixelFormat::RGBA4444, {kGlRgba, kGlRgba, kGlUnsignedShort4444, 16, false, true}},
    {PixelFormat::RGB5A1, {kGlRgba, kGlRgba, kGlUnsignedShort5551, 16, false, true}},
    {PixelFormat::RGB565, {kGlRgb, kGlRgb, kGlUnsignedShort565, 16, false, false}},
    {PixelFormat::RGB888, {kGlRgb, kGlRgb, kGlUnsignedByte, 24, false, false}},
    // A8 is listed without alpha on purpose: images and the cache read this
    // flag as it stands.
    {PixelFormat::A8, {kGlAlpha, kGlAlpha, kGlUnsignedByte, 8, false, false}},
    {PixelFormat::I8, {kGlLuminance, kGlLuminance, kGlUnsignedByte, 8, false, false}},
    {PixelFormat::AI88, {kGlLuminanceAlpha, kGlLuminanceAlpha, kGlUnsignedByte, 16, false, true}},
    {PixelFormat::S3TC_DXT1, {kGlCompressedDxt1, kGlUnused, kGlUnused, 4, true, false}},
    {PixelFormat::S3TC_DXT3, {kGlCompressedDxt3, kGlUnused, kGlUnused, 8, true, false}},
    {PixelFormat::S3TC_DXT5, {kGlCompressedDxt5, kGlUnused, kGlUnused, 8, true, false}},
};

// ---- per-pixel kernels -------------------------------------------------------
// Every conversion reads a source pixel as four channels and writes them in
// the target layout, with shifts and masks only: the loops carry no branch per
// pixel and vectorise. Sources without alpha read as opaque; grey sources read
// as three equal channels, whose luminance is the grey value itself.

struct Channels {
    // Each channel holds 0 to 255 but is kept as unsigned, so the weighted sum and the shifts in
    // the writers have room: the largest luminance sum is 255 * 1000 + 500 = 255500.
    unsigned r, g, b, a;
};

// Full alpha survives narrowing: 255 becomes 15 in four bits and 1 in one bit.
constexpr unsigned kOpaque = 255;

// Luminance of a colour, rounded to nearest; alpha plays no part.
inline unsigned luminance(const Channels& c)
{
    // The weights add up to 1000, so a grey value v gives (1000 v + 500) / 1000 = v exactly. Pure
    // red gives (76245 + 500) / 1000 = 76.
    return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

inline void storeWord(unsigned char* dst, unsigned value)
{
    const uint16_t word = static_cast<uint16_t>(value);
    // Copying the bytes avoids a 16-bit store through a pointer that may not be aligned for it,
    // and keeps the machine's byte order.
    std::memcpy(dst, &word, sizeof word);
}

// Readers share one shape: kBytes is the step between source pixels and read unpacks one of them.
// convertPixels relies on both names, so a new source layout must provide them.
struct FromI8 {
    static constexpr int kBytes = 1;
    static Channels read(const unsigned char* s) { return {s[0], s[0], s[0], kOpaque}; }
};
struct FromAI88 {
    static constexpr int kBytes = 2;
    static Channels read(const unsigned char* s) { return {s[0], s[0], s[0], s[1]}; }
};
struct FromRGB888 {
    static constexpr int kBytes = 3;
    static Channels read(const unsigned char* s) { return {s[0], s[1], s[2], kOpaque}; }
};
struct FromRGBA8888 {
    static constexpr int kBytes = 4;
    static Channels read(const unsigned char* s) { return {s[0], s[1], s[2], s[3]}; }
};

// Writers mirror the readers: kBytes is the step between target pixels, and write must fill
// exactly that many bytes.
struct ToRGB888 {
    static constexpr int kBytes = 3;
    static void write(unsigned char* d, const Channels& c)
    {
        d[0] = static_cast<unsigned char>(c.r);
        d[1] = static_cast<unsigned char>(c.g);
        d[2] = static_cast<unsigned char>(c.b);
    }
};
struct ToRGBA8888 {
    static constexpr int kBytes = 4;
    static void write(unsigned char* d, const Channels& c)
    {
        // The first three bytes are laid out as in RGB888, so that writer is reused and only alpha
        // is added.
        ToRGB888::write(d, c);
        d[3] = static_cast<unsigned char>(c.a);
    }
};
struct ToRGB565 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* d, const Channels& c)
    {
        // Low bits are cut off, not rounded. Channels 255, 128, 64 become 31, 32, 8 and pack to
        // 0xFC08.
        storeWord(d, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
    }
};
struct ToRGBA4444 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* d, const Channels& c)
    {
        // Each channel keeps its top four bits: 255, 128, 64 with alpha 255 become 15, 8, 4, 15
        // and pack to 0xF84F.
        storeWord(d, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
    }
};
// The single alpha bit is set from alpha 128 up.
struct ToRGB5A1 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* d, const Channels& c)
    {
        // Green has five bits here, not six as in RGB565. Channels 255, 128, 64 with alpha 128
        // become 31, 16, 8, 1 and pack to 0xFC11.
        storeWord(d, (c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >> 7));
    }
};
// Only alpha is kept, so the colour is lost.
struct ToA8 {
    static constexpr int kBytes = 1;
    static void write(unsigned char* d, const Channels& c) { d[0] = static_cast<unsigned char>(c.a); }
};
// Grey sources pass through unchanged, because the luminance of three equal channels is that same
// value.
struct ToI8 {
    static constexpr int kBytes = 1;
    static void write(unsigned char* d, const Channels& c) { d[0] = static_cast<unsigned char>(luminance(c)); }
};
struct ToAI88 {
    static constexpr int kBytes = 2;
    static void write(unsigned char* d, const Channels& c)
    {
        // Intensity goes in byte 0 and alpha in byte 1, the order FromAI88 reads them in.
        ToI8::write(d, c);
        d[1] = static_cast<unsigned char>(c.a);
    }
};

// Converts every whole source pixel in dataLen bytes.
template <typename From, typename To>
void convertPixels(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Integer division drops an incomplete pixel at the end: 11 bytes of RGB888 give 3 pixels and
    // the last 2 bytes are not read. Empty input gives 0 and writes nothing.
    const ssize_t count = dataLen / From::kBytes;
    for (ssize_t i = 0; i < count; ++i) {
        // Source and target advance by their own pixel sizes. The buffers must not overlap when
        // the target is wider: writing the first RGBA8888 pixel over I8 data would destroy the
        // next three source pixels.
        To::write(outData + i * To::kBytes, From::read(data + i * From::kBytes));
    }
}

// Meant for formats of whole bytes. A 4-bit format or one with no known size gives 0, which must
// not reach the division in convertWith.
int bytesPerPixel(PixelFormat format)
{
    return TexturePixelFormats::getBitsPerPixelForFormat(format) / 8;
}

// One supported target of a source format and the converter that makes it.
struct Conversion {
    PixelFormat target;
    // Has the signature of the public converters, so their addresses can be listed directly in the
    // dispatch tables.
    void (*convert)(const unsigned char*, ssize_t, unsigned char*);
};

// Nothing to convert to: the caller uploads the source as it is.
PixelFormat handBack(PixelFormat source, const unsigned char* data, ssize_t dataLen, unsigned char** outData,
                     ssize_t* outDataLen)
{
    *outData = const_cast<unsigned char*>(data);
    *outDataLen = dataLen;
    // Returning the source format tells the caller that the output pointer is the input itself and
    // must not be freed as a new buffer.
    return source;
}

// N is deduced from the table passed in, so adding a row to a dispatch table needs no change here.
// The source format must match the converters in that table, since it sets the pixel count used
// for the buffer size.
template <size_t N>
PixelFormat convertWith(const Conversion (&conversions)[N], PixelFormat source, const unsigned char* data,
                        ssize_t dataLen, PixelFormat target, unsigned char** outData, ssize_t* outDataLen)
{
    for (const Conversion& c : conversions) {
        if (c.target != target) {
            continue;
        }
        // Dividing first counts whole pixels, as convertPixels does, so the buffer fits its output
        // exactly. For 11 bytes of RGB888 to RGB565 this is 11 / 3 * 2 = 6; multiplying first
        // would give 7.
        const ssize_t length = dataLen / bytesPerPixel(source) * bytesPerPixel(target);
        *outData = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
        *outDataLen = length;
        c.convert(data, dataLen, *outData);
        // No table lists its own source format, so a result that differs from the source marks a
        // buffer the caller must free.
        return target;
    }
    // No row matched, so the data stays in its source format and nothing is allocated.
    return handBack(source, data, dataLen, outData, outDataLen);
}

}  // namespace

// Returns a reference to one shared map that lives until the program ends. The language runs the
// initialiser once, even if several threads arrive together.
const TexturePixelFormats::PixelFormatInfoMap& TexturePixelFormats::getPixelFormatInfoMap()
{
    // Built on first use, so it is ready even for other files' static initialisers.
    static const PixelFormatInfoMap table = [] {
        PixelFormatInfoMap map;
        for (const FormatRow& row : TexturePixelFormatInfoTablesValue) {
            map.emplace(row.format, row.info);
        }
        return map;
    }();
    return table;
}

int TexturePixelFormats::getBitsPerPixelForFormat(PixelFormat format)
{
    // Formats without a table row are answered here first; the others fall through to the map, so
    // their sizes are stated in one place only.
    switch (format) {
    case PixelFormat::NONE:
    case PixelFormat::AUTO:
        return 0;
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
        return 2;
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::ETC:
    case PixelFormat::ATC_RGB:
        return 4;
    case PixelFormat::ATC_EXPLICIT_ALPHA:
    case PixelFormat::ATC_INTERPOLATED_ALPHA:
        return 8;
    default:
        break;
    }
    const PixelFormatInfoMap& table = getPixelFormatInfoMap();
    const auto row = table.find(format);
    // Uses find, not at, so a format in neither place gives 0 instead of throwing.
    return row == table.end() ? 0 : row->second.bitsPerPixel;
}

// The strings are literals, so callers must not free them. The S3TC, ETC and ATC formats also give
// null, so check before printing.
const char* TexturePixelFormats::getStringForFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::RGBA8888: return "RGBA8888";
    case PixelFormat::RGB888: return "RGB888";
    case PixelFormat::RGB565: return "RGB565";
    case PixelFormat::A8: return "A8";
    case PixelFormat::I8: return "I8";
    case PixelFormat::AI88: return "AI88";
    case PixelFormat::RGBA4444: return "RGBA4444";
    case PixelFormat::RGB5A1: return "RGB5A1";
    case PixelFormat::PVRTC4: return "PVRTC4";
    case PixelFormat::PVRTC2: return "PVRTC2";
    default: return nullptr;
    }
}

// ---- from I8 -------------------------------------------------------------------

void TexturePixelFormats::convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Repeats each grey byte three times, so the output is three times as long.
    convertPixels<FromI8, ToRGB888>(data, dataLen, outData);
}

void TexturePixelFormats::convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromI8, ToRGBA8888>(data, dataLen, outData);
}

void TexturePixelFormats::convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Grey 128 becomes 16, 32, 16 and packs to 0x8410.
    convertPixels<FromI8, ToRGB565>(data, dataLen, outData);
}

void TexturePixelFormats::convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Grey 128 with opaque alpha packs to 0x888F.
    convertPixels<FromI8, ToRGBA4444>(data, dataLen, outData);
}

void TexturePixelFormats::convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // The alpha bit is set for every pixel, since the source reads as opaque: grey 128 packs to
    // 0x8421.
    convertPixels<FromI8, ToRGB5A1>(data, dataLen, outData);
}

void TexturePixelFormats::convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromI8, ToAI88>(data, dataLen, outData);
}

// ---- from AI88 -----------------------------------------------------------------

void TexturePixelFormats::convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Alpha is dropped without being blended in, so a fully transparent pixel keeps its grey
    // value.
    convertPixels<FromAI88, ToRGB888>(data, dataLen, outData);
}

void TexturePixelFormats::convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromAI88, ToRGBA8888>(data, dataLen, outData);
}

void TexturePixelFormats::convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromAI88, ToRGB565>(data, dataLen, outData);
}

void TexturePixelFormats::convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Grey 255 with alpha 0 packs to 0xFFF0: the colour stays even where nothing shows.
    convertPixels<FromAI88, ToRGBA4444>(data, dataLen, outData);
}

void TexturePixelFormats::convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Partial alpha collapses to one bit: 127 becomes 0 and 128 becomes 1.
    convertPixels<FromAI88, ToRGB5A1>(data, dataLen, outData);
}

void TexturePixelFormats::convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Keeps the second byte of each pair; convertAI88ToI8 keeps the first.
    convertPixels<FromAI88, ToA8>(data, dataLen, outData);
}

void TexturePixelFormats::convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromAI88, ToI8>(data, dataLen, outData);
}

// ---- from RGB888 ---------------------------------------------------------------

void TexturePixelFormats::convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Grows the data by a third: each 3-byte pixel gains an alpha byte of 255.
    convertPixels<FromRGB888, ToRGBA8888>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGB888, ToRGB565>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Colours are weighted, not averaged: pure green gives (149685 + 500) / 1000 = 150, where pure
    // red gives 76.
    convertPixels<FromRGB888, ToI8>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGB888, ToAI88>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGB888, ToRGBA4444>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Every pixel ends with bit 0 set, because the source has no alpha.
    convertPixels<FromRGB888, ToRGB5A1>(data, dataLen, outData);
}

// ---- from RGBA8888 -------------------------------------------------------------

void TexturePixelFormats::convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGBA8888, ToRGB888>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Transparency is lost and the colour is not multiplied by alpha first.
    convertPixels<FromRGBA8888, ToRGB565>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGBA8888, ToI8>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGBA8888, ToA8>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Halves the data and keeps full 8-bit alpha, but colour is reduced to its luminance.
    convertPixels<FromRGBA8888, ToAI88>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    convertPixels<FromRGBA8888, ToRGBA4444>(data, dataLen, outData);
}

void TexturePixelFormats::convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData)
{
    // Suits hard-edged transparency: soft edges turn fully on or off at alpha 128.
    convertPixels<FromRGBA8888, ToRGB5A1>(data, dataLen, outData);
}

// ---- dispatch ------------------------------------------------------------------

PixelFormat TexturePixelFormats::convertI8ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                   unsigned char** outData, ssize_t* outDataLen)
{
    // A8 has no row, so a request for it hands the grey data back as I8. A new target needs a
    // converter and a row here.
    static const Conversion conversions[] = {
        {PixelFormat::RGBA8888, &convertI8ToRGBA8888}, {PixelFormat::RGB888, &convertI8ToRGB888},
        {PixelFormat::RGB565, &convertI8ToRGB565},     {PixelFormat::AI88, &convertI8ToAI88},
        {PixelFormat::RGBA4444, &convertI8ToRGBA4444}, {PixelFormat::RGB5A1, &convertI8ToRGB5A1},
    };
    return convertWith(conversions, PixelFormat::I8, data, dataLen, format, outData, outDataLen);
}

PixelFormat TexturePixelFormats::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat format,
                                                     unsigned char** outData, ssize_t* outDataLen)
{
    // Unlike the I8 table, this one lists A8, because the source carries real alpha to extract.
    static const Conversion conversions[] = {
        {PixelFormat::RGBA8888, &convertAI88ToRGBA8888}, {PixelFormat::RGB888, &convertAI88ToRGB888},
        {PixelFormat::RGB565, &convertAI88ToRGB565},     {PixelFormat::A8, &convertAI88ToA8},
        {PixelFormat::I8, &convertAI88ToI8},             {PixelFormat::RGBA4444, &convertAI88ToRGBA4444},
        {PixelFormat::RGB5A1, &convertAI88ToRGB5A1},
    };
    return convertWith(conversions, PixelFormat::AI88, data, dataLen, format, outData, outDataLen);
}

PixelFormat TexturePixelFormats::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                       PixelFormat format, unsigned char** outData,
                                                       ssize_t* outDataLen)
{
    // A8 is left out here too, so asking for it returns the RGB888 data unchanged.
    static const Conversion conversions[] = {
        {PixelFormat::RGBA8888, &convertRGB888ToRGBA8888}, {PixelFormat::RGB565, &convertRGB888ToRGB565},
        {PixelFormat::I8, &convertRGB888ToI8},             {PixelFormat::AI88, &convertRGB888ToAI88},
        {PixelFormat::RGBA4444, &convertRGB888ToRGBA4444}, {PixelFormat::RGB5A1, &convertRGB888ToRGB5A1},
    };
    return convertWith(conversions, PixelFormat::RGB888, data, dataLen, format, outData, outDataLen);
}

PixelFormat TexturePixelFormats::convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                         PixelFormat format, unsigned char** outData,
                                                         ssize_t* outDataLen)
{
    // Lists both single-channel targets: A8 takes the alpha channel and I8 the luminance.
    static const Conversion conversions[] = {
        {PixelFormat::RGB888, &convertRGBA8888ToRGB888},     {PixelFormat::RGB565, &convertRGBA8888ToRGB565},
        {PixelFormat::A8, &convertRGBA8888ToA8},             {PixelFormat::I8, &convertRGBA8888ToI8},
        {PixelFormat::AI88, &convertRGBA8888ToAI88},         {PixelFormat::RGBA4444, &convertRGBA8888ToRGBA4444},
        {PixelFormat::RGB5A1, &convertRGBA8888ToRGB5A1},
    };
    return convertWith(conversions, PixelFormat::RGBA8888, data, dataLen, format, outData, outDataLen);
}

PixelFormat TexturePixelFormats::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                     PixelFormat originFormat, PixelFormat format,
                                                     unsigned char** outData, ssize_t* outDataLen)
{
    // Equal formats and AUTO skip the switch, so neither causes a copy.
    if (format != originFormat && format != PixelFormat::AUTO) {
        switch (originFormat) {
        case PixelFormat::I8:
            return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
        case PixelFormat::AI88:
            return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
        case PixelFormat::RGB888:
            return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
        case PixelFormat::RGBA8888:
            return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
        // Compressed data and layouts such as BGRA8888 have no reader here, so they go on to the
        // hand-back below.
        default:
            break;
        }
    }
    // The caller gets its own pointer and length back, with the original format as the result, and
    // must keep the input alive while it uses them.
    return handBack(originFormat, data, dataLen, outData, outDataLen);
}

}  // namespace gx
