// Image: the GPU texture container loaders. Sections: byte reading and the
// shared level checks, format tests, PVR (versions 2 and 3), PKM, DDS, KTX.
//
// Every loader builds its result in locals and hands it to the image only
// when the whole file has been checked and decoded, so a failure leaves the
// image as it was and never a half-filled mipmap table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/GXBytes.h"
#include "platform/GXImage.h"
#include "platform/GXetc1.h"
#include "platform/GXpvr.h"
#include "platform/GXs3tc.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXConsole.h"

namespace gx {

namespace {

using PixelFormat = Image::PixelFormat;

// No texture is this large; sides beyond it are damaged headers. It also
// keeps every decoded level's size within the mipmap table's int.
constexpr uint32_t kMaxSide = 1u << 14;
// Both PVR versions share this header size. The loaders compare the length with it before they
// touch a fixed offset, so the later reads, the last at offset 48, stay inside the header.
constexpr ssize_t kPvrHeaderSize = 52;
constexpr ssize_t kDdsHeaderSize = 128;
constexpr ssize_t kKtxHeaderSize = 64;

// The lower bound keeps out empty images, and the upper one lets sides be cast to int and
// multiplied freely: 16384 x 16384 x 4 is 1073741824, which an int still holds.
bool sideOk(uint32_t side)
{
    return side >= 1 && side <= kMaxSide;
}

bool isPowerOfTwo(uint32_t v)
{
    return util_number_is_power_2(v);
}

// A format without a row in the table cannot be uploaded. chooseRenderFormat relies on this to
// refuse a file before its levels are walked.
bool hasTableEntry(PixelFormat format)
{
    const auto& table = TexturePixelFormats::getPixelFormatInfoMap();
    return table.find(format) != table.end();
}

Configuration* config()
{
    return Configuration::getInstance();
}

// Levels decoded into buffers of their own; freed unless handed over.
struct OwnedLevels {
    std::vector<unsigned char*> buffers;
    ~OwnedLevels()
    {
        // delete[] matches the new[] in walkPvrLevels. A walk that fails at a later level frees
        // the earlier ones here; adoptPvrLevels empties the vector once the image has taken the
        // buffers.
        for (unsigned char* b : buffers) {
            delete[] b;
        }
    }
};

// ---- PVR pixel format maps -----------------------------------------------------------

const std::unordered_map<uint32_t, PixelFormat>& v2_pixel_formathash()
{
    // Keyed by the low byte of the 32-bit word at offset 16. A function-local static is built
    // once, on first use, and the language makes that safe when two threads load at the same time.
    static const std::unordered_map<uint32_t, PixelFormat> map = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
        {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    return map;
}

const std::unordered_map<uint64_t, PixelFormat>& v3_pixel_formathash()
{
    // Keyed by the whole 64-bit field at offset 8, so a file matches only when all eight bytes
    // agree. Keys 0 to 3 and 6 select compressed formats, the others uncompressed layouts.
    static const std::unordered_map<uint64_t, PixelFormat> map = {
        {0x0808080861726762ULL, PixelFormat::BGRA8888}, {0x0808080861626772ULL, PixelFormat::RGBA8888},
        {0x0404040461626772ULL, PixelFormat::RGBA4444}, {0x0105050561626772ULL, PixelFormat::RGB5A1},
        {0x0005060500626772ULL, PixelFormat::RGB565},   {0x0008080800626772ULL, PixelFormat::RGB888},
        {0x0000000800000061ULL, PixelFormat::A8},       {0x000000080000006CULL, PixelFormat::I8},
        {0x000008080000616CULL, PixelFormat::AI88},     {0, PixelFormat::PVRTC2},
        {1, PixelFormat::PVRTC2A},                      {2, PixelFormat::PVRTC4},
        {3, PixelFormat::PVRTC4A},                      {6, PixelFormat::ETC},
    };
    return map;
}

bool isPvrtc(PixelFormat f)
{
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A || f == PixelFormat::PVRTC4 ||
           f == PixelFormat::PVRTC4A;
}

// Tells 8 x 4 pixel blocks from 4 x 4 ones, both for the level sizes and for the decoder's last
// argument. Ask it only about a format that isPvrtc accepts.
bool isPvrtc2(PixelFormat f)
{
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A;
}

}  // namespace

// One PVR file reduced to what the level walk needs.
struct Image::PvrLayout {
    // What the bytes in the file are; renderFormat is what the image will hold. The two differ
    // when the levels have to be decoded in software.
    PixelFormat fileFormat = PixelFormat::NONE;
    PixelFormat renderFormat = PixelFormat::NONE;
    uint32_t width = 0;
    uint32_t height = 0;
    const unsigned char* levels = nullptr;  // level data in the caller's bytes
    // Version 2 takes this from the header, version 3 from what is left after the metadata. Either
    // way the loader has checked it against the file's length.
    size_t levelBytes = 0;
    int levelCount = -1;  // -1: walk while data remains (version 2)
};

// ---- shared ----------------------------------------------------------------------------

bool Image::reportLoad(bool loaded)
{
    // The flag is passed straight back so that the public loaders can log and return in one
    // expression. Success logs nothing.
    if (!loaded) {
        log("Image: %s: %s", _filePath.empty() ? "(memory)" : _filePath.c_str(), _failure.c_str());
    }
    return loaded;
}

Image::PixelFormat Image::getDevicePixelFormat(PixelFormat format)
{
    if (isPvrtc(format)) {
        return config()->supportsPVRTC() ? format : PixelFormat::RGBA8888;
    }
    if (format == PixelFormat::ETC) {
        return config()->supportsETC() ? format : PixelFormat::RGB888;
    }
    return format;
}

// ---- format tests ----------------------------------------------------------------------

bool Image::isPvr(const unsigned char* data, ssize_t dataLen)
{
    // The length test must come first, because it is what makes reading offsets 44 to 47 valid.
    // Either mark is enough: the tag at offset 44 for version 2, the first word for version 3.
    return dataLen >= kPvrHeaderSize &&
           (std::memcmp(data + 44, "PVR!", 4) == 0 || le32(data) == 0x03525650u);
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= ETC_PKM_HEADER_SIZE && etc1_pkm_is_valid(data) != 0;
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen)
{
    // Three bytes are enough to recognise the container; loadS3TC asks for the full header later.
    return dataLen >= 3 && std::memcmp(data, "DDS", 3) == 0;
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen)
{
    // The letters start at the second byte, hence the minimum of four. This recognises the KTX
    // container only; whether it holds ATC data is decided in loadATITC.
    return dataLen >= 4 && std::memcmp(data + 1, "KTX", 3) == 0;
}

// ---- PVR -------------------------------------------------------------------------------

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen)
{
    // Clears the reason of an earlier load, so that the log line speaks of this one. Null data
    // fails here without reaching the loader.
    _failure.clear();
    return reportLoad(data != nullptr && loadPVR(data, dataLen));
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen)
{
    _failure.clear();
    return reportLoad(data != nullptr && loadPVRv2(data, dataLen));
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen)
{
    _failure.clear();
    return reportLoad(data != nullptr && loadPVRv3(data, dataLen));
}

bool Image::loadPVR(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::PVR;
    // In a version 3 file offset 44 holds the level count, so the tag alone does not settle the
    // version. Bytes that carry both marks are tried as version 2 first and may still load as
    // version 3.
    const bool v2Tag = dataLen >= kPvrHeaderSize && std::memcmp(data + 44, "PVR!", 4) == 0;
    if (v2Tag) {
        if (loadPVRv2(data, dataLen)) {
            return true;
        }
        if (le32(data) != 0x03525650u) {
            return false;  // keeps the version 2 loader's reason
        }
    }
    return loadPVRv3(data, dataLen);
}

namespace {

// The level walk shared by both PVR versions. Levels are cut to the bytes
// that remain, but a level must still hold what its upload or its decoder
// reads, and the walk stops at the mipmap table's size.
bool walkPvrLevels(const Image::PvrLayout& file, _MipmapInfo* mipmaps, int* mipmapCount, size_t* usedBytes,
                   OwnedLevels* decoded, std::string* why)
{
    const bool decodePvrtc = isPvrtc(file.fileFormat) && !Configuration::getInstance()->supportsPVRTC();
    const bool decodeEtc = file.fileFormat == PixelFormat::ETC;
    // Bits of the render format, not of the file's. For PVRTC decoded in software this is the
    // RGBA8888 figure, which is why the block size below is then the constant 8.
    const int bpp = TexturePixelFormats::getBitsPerPixelForFormat(file.renderFormat);
    uint32_t w = file.width;
    uint32_t h = file.height;
    size_t offset = 0;
    int count = 0;
    // A negative count walks by data, any other by number. With a count, running out of bytes is
    // an error; without one it is the normal end.
    while (file.levelCount < 0 ? offset < file.levelBytes : count < file.levelCount) {
        // Only the walk by data can get here, since loadPVRv3 refuses counts above the limit
        // beforehand.
        if (count == Image::MIPMAP_MAX) {
            *why = "more levels than the mipmap table holds (16)";
            return false;
        }
        // Uncompressed formats are treated as blocks of one pixel, so the level size below is
        // simply width x height x bytes per pixel.
        uint64_t blocksAcross = w;
        uint64_t blocksDown = h;
        uint64_t blockBytes = uint64_t(bpp) / 8;
        if (isPvrtc(file.fileFormat)) {
            // PVRTC alone stores at least 2 x 2 blocks, however small the level.
            blocksAcross = std::max<uint64_t>(w / (isPvrtc2(file.fileFormat) ? 8 : 4), 2);
            blocksDown = std::max<uint64_t>(h / 4, 2);
            blockBytes = decodePvrtc ? 8 : (isPvrtc2(file.fileFormat) ? 32 : 16) * uint64_t(bpp) / 8;
        } else if (decodeEtc) {
            // ETC1 covers a side that is not a multiple of 4 with a cut block.
            blocksAcross = (uint64_t(w) + 3) / 4;
            blocksDown = (uint64_t(h) + 3) / 4;
            blockBytes = 8;
        }
        const uint64_t levelSize = blocksAcross * blocksDown * blockBytes;
        const uint64_t remaining = file.levelBytes - offset;
        // The last level may be cut short by the end of the data. Whether what remains is enough
        // is decided by the comparison with needed below.
        const uint64_t packet = std::min(levelSize, remaining);
        // What the decoder or the upload of this level reads.
        uint64_t needed = uint64_t(w) * h * uint64_t(bpp) / 8;
        if (decodePvrtc) {
            needed = levelSize;
        } else if (decodeEtc) {
            needed = levelSize;
        }
        // The zero test is needed on its own, because needed can round down to 0: one pixel at 4
        // bits is 0 bytes. It also ensures that each accepted level moves the offset on, so a walk
        // by data must end.
        if (packet < needed || packet == 0) {
            *why = "level " + std::to_string(count) + " needs " + std::to_string(needed) + " bytes, the file has " +
                   std::to_string(packet);
            return false;
        }
        const unsigned char* source = file.levels + offset;
        if (decodePvrtc || decodeEtc) {
            const size_t bytes = size_t(w) * h * (decodePvrtc ? 4 : 3);
            auto* buffer = new unsigned char[bytes];
            // Recorded before decoding, so that a decoder failure just below still frees this
            // buffer.
            decoded->buffers.push_back(buffer);
            if (decodePvrtc) {
                PVRTDecompressPVRTC(source, int(w), int(h), buffer, isPvrtc2(file.fileFormat));
            } else if (etc1_decode_image(source, buffer, w, h, 3, w * 3) != 0) {
                *why = "ETC1 level " + std::to_string(count) + " does not decode";
                return false;
            }
            mipmaps[count] = {buffer, int(bytes)};
        } else {
            // Still points into the caller's bytes. The const is dropped only to fit the table's
            // type; adoptPvrLevels rebases the address onto the image's own copy before storing
            // it.
            mipmaps[count] = {const_cast<unsigned char*>(source), int(packet)};
        }
        // Advancing by the cut size keeps the offset within levelBytes, so the subtraction that
        // gives remaining cannot wrap.
        offset += size_t(packet);
        // A side stops at 1 while the other goes on halving: 8 x 2, 4 x 1, 2 x 1, 1 x 1. A walk by
        // data keeps taking 1 x 1 levels as long as bytes remain.
        w = std::max<uint32_t>(w >> 1, 1);
        h = std::max<uint32_t>(h >> 1, 1);
        ++count;
    }
    // Reached by a version 2 file whose level data is empty and by a version 3 file whose count is
    // zero or negative.
    if (count == 0) {
        *why = "the file has no levels";
        return false;
    }
    *mipmapCount = count;
    *usedBytes = offset;
    return true;
}

}  // namespace

// Both versions end here: level data is checked, decoded or pointed at, and
// only then given to the image.
bool Image::adoptPvrLevels(const PvrLayout& layout, bool premultiplied)
{
    _MipmapInfo levels[MIPMAP_MAX];
    int levelCount = 0;
    size_t usedBytes = 0;
    OwnedLevels decoded;
    std::string why;
    if (!walkPvrLevels(layout, levels, &levelCount, &usedBytes, &decoded, &why)) {
        fail(why.c_str());
        return false;
    }
    // The old pixels are given up only after the walk has succeeded. Nothing below this point
    // returns false.
    releaseData();
    _width = int(layout.width);
    _height = int(layout.height);
    _renderFormat = layout.renderFormat;
    _hasPremultipliedAlpha = premultiplied;
    _numberOfMipmaps = levelCount;
    // Decoding depends on the file's format alone, so either all levels were decoded or none were;
    // the two kinds never mix in one table.
    if (!decoded.buffers.empty()) {
        // Decoded levels own their buffers; level 0 stands for the image.
        _unpack = true;
        std::copy(levels, levels + levelCount, _mipmaps);
        // Forgets the pointers without freeing them. Without this the destructor of decoded would
        // delete the buffers that _mipmaps now holds.
        decoded.buffers.clear();
        _data = _mipmaps[0].address;
        // Here the length covers level 0 only, whereas in the copied case below it covers all
        // levels together.
        _dataLen = _mipmaps[0].len;
        return true;
    }
    // The image holds its levels and no bytes the file has after them.
    _dataLen = ssize_t(usedBytes);
    _data = static_cast<unsigned char*>(std::malloc(std::max<size_t>(usedBytes, 1)));
    std::memcpy(_data, layout.levels, usedBytes);
    for (int i = 0; i < levelCount; ++i) {
        // Keeps each level's distance from the start: one that began 64 bytes into the file's
        // level data begins at _data + 64.
        _mipmaps[i] = {_data + (levels[i].address - layout.levels), levels[i].len};
    }
    return true;
}

namespace {

// The render format of a file's format on this driver, or NONE with why.
PixelFormat chooseRenderFormat(PixelFormat fileFormat, std::string* why)
{
    const PixelFormat render = Image::getDevicePixelFormat(fileFormat);
    if (!hasTableEntry(render)) {
        *why = "its pixel format cannot be uploaded on this driver";
        return PixelFormat::NONE;
    }
    if (render == PixelFormat::BGRA8888 && !Configuration::getInstance()->supportsBGRA8888()) {
        *why = "BGRA8888 pixels need a driver that takes them";
        return PixelFormat::NONE;
    }
    return render;
}

}  // namespace

bool Image::loadPVRv2(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::PVR;
    if (dataLen < kPvrHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) {
        fail("not a PVR version 2 file");
        return false;
    }
    Image::PvrLayout layout;
    // Height is stored before width, here as in version 3 and DDS files; KTX has width first.
    layout.height = le32(data + 4);
    layout.width = le32(data + 8);
    if (!sideOk(layout.width) || !sideOk(layout.height)) {
        fail("PVR image size is out of range");
        return false;
    }
    if (!config()->supportsNPOT() && (!isPowerOfTwo(layout.width) || !isPowerOfTwo(layout.height))) {
        fail("a size that is not a power of two needs a driver that takes it");
        return false;
    }
    // Only the low byte selects the format; the higher bits are ignored. A word of 0x8019 is
    // looked up as 0x19, which gives PVRTC4A.
    const auto code = v2_pixel_formathash().find(le32(data + 16) & 0xFF);
    if (code == v2_pixel_formathash().end()) {
        fail("unknown PVR version 2 pixel format");
        return false;
    }
    std::string why;
    layout.fileFormat = code->second;
    layout.renderFormat = chooseRenderFormat(layout.fileFormat, &why);
    if (layout.renderFormat == PixelFormat::NONE) {
        fail(why.c_str());
        return false;
    }
    // The header's own figure bounds the walk, so bytes after the level data are not mistaken for
    // further levels. The subtraction cannot go negative because the header size was checked
    // above.
    const uint32_t levelBytes = le32(data + 20);
    if (levelBytes > uint64_t(dataLen - kPvrHeaderSize)) {
        fail("PVR level data runs past the end of the file");
        return false;
    }
    layout.levels = data + kPvrHeaderSize;
    layout.levelBytes = levelBytes;
    // This loader takes the premultiplied state from the shared setting, so
    // setPVRImagesHavePremultipliedAlpha has to be called before the load. levelCount stays -1,
    // which makes the walk run by data.
    return adoptPvrLevels(layout, _PVRHaveAlphaPremultiplied);
}

bool Image::loadPVRv3(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::PVR;
    if (dataLen < kPvrHeaderSize || le32(data) != 0x03525650u) {
        fail("not a PVR version 3 file");
        return false;
    }
    const auto code = v3_pixel_formathash().find(le64(data + 8));
    if (code == v3_pixel_formathash().end()) {
        fail("PVR version 3 pixel format is not one this engine reads");
        return false;
    }
    Image::PvrLayout layout;
    std::string why;
    layout.fileFormat = code->second;
    layout.renderFormat = chooseRenderFormat(layout.fileFormat, &why);
    if (layout.renderFormat == PixelFormat::NONE) {
        fail(why.c_str());
        return false;
    }
    layout.width = le32(data + 28);
    layout.height = le32(data + 24);
    if (!sideOk(layout.width) || !sideOk(layout.height)) {
        fail("PVR image size is out of range");
        return false;
    }
    const uint32_t metadata = le32(data + 48);
    // Metadata that ends exactly at the end of the file passes this test and leaves no level data;
    // the walk then refuses the file.
    if (metadata > uint64_t(dataLen - kPvrHeaderSize)) {
        fail("PVR metadata runs past the end of the file");
        return false;
    }
    // Read as signed, so a count with its top bit set turns negative, is raised to 0 below and
    // fails as a file without levels.
    const int32_t mipmaps = static_cast<int32_t>(le32(data + 44));
    if (mipmaps > MIPMAP_MAX) {
        fail("more levels than the mipmap table holds (16)");
        return false;
    }
    layout.levels = data + kPvrHeaderSize + metadata;
    layout.levelBytes = size_t(dataLen - kPvrHeaderSize - metadata);
    layout.levelCount = std::max(mipmaps, 0);
    // Unlike version 2, the file itself says whether its colours are premultiplied, in one bit of
    // the word at offset 4.
    const bool premultiplied = (le32(data + 4) & 2u) != 0;
    return adoptPvrLevels(layout, premultiplied);
}

// ---- PKM (ETC1) ------------------------------------------------------------------------

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen)
{
    _failure.clear();
    return reportLoad(data != nullptr && loadETC(data, dataLen));
}

bool Image::loadETC(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::ETC;
    // Also guarantees that the whole header is present, which the two size readers and the
    // subtraction below depend on.
    if (!isEtc(data, dataLen)) {
        fail("not a valid PKM header");
        return false;
    }
    const uint32_t width = etc1_pkm_get_width(data);
    const uint32_t height = etc1_pkm_get_height(data);
    if (!sideOk(width) || !sideOk(height)) {
        fail("PKM image size is out of range");
        return false;
    }
    // Checked before decoding, because the decoder is given no length for its input.
    if (etc1_get_encoded_data_size(width, height) > uint64_t(dataLen - ETC_PKM_HEADER_SIZE)) {
        fail("PKM data is shorter than its blocks");
        return false;
    }
    const size_t bytes = size_t(width) * height * 3;
    auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
    if (pixels == nullptr) {
        fail("no memory for the PKM pixels");
        return false;
    }
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, pixels, width, height, 3, width * 3) != 0) {
        // The buffer does not belong to the image yet, so it has to be freed here; the image's old
        // pixels are still in place.
        std::free(pixels);
        fail("ETC1 data does not decode");
        return false;
    }
    releaseData();
    _width = int(width);
    _height = int(height);
    _renderFormat = PixelFormat::RGB888;
    _data = pixels;
    _dataLen = ssize_t(bytes);
    return true;
}

// ---- DDS (S3TC) and KTX (ATC) ------------------------------------------------------------

namespace {

// One level of a block-compressed container.
struct BlockLevel {
    size_t source = 0;  // offset of its blocks in the level data
    size_t bytes = 0;   // compressed size
    uint32_t width = 0, height = 0;
};

// Walks the levels of a 4 by 4 block format the way both containers do:
// while levels are left and a side is nonzero, halving each time; gap is the
// size field a KTX file puts before every level after the first.
bool walkBlockLevels(uint32_t width, uint32_t height, uint32_t levelCount, size_t blockSize, size_t available,
                     size_t gap, std::vector<BlockLevel>* levels, std::string* why)
{
    // Checked before the walk, which bounds the vector to the size of the tables that the callers
    // fill from it.
    if (levelCount > uint32_t(Image::MIPMAP_MAX)) {
        *why = "more levels than the mipmap table holds (16)";
        return false;
    }
    size_t offset = 0;
    // Sides may fall to 0 here and are raised to 1 per level. An 8 x 2 image gives 8 x 2, 4 x 1, 2
    // x 1 and 1 x 1, then both sides are 0 and the walk stops even if the header claims more
    // levels.
    for (uint32_t i = 0; i < levelCount && (width != 0 || height != 0); ++i) {
        const uint32_t w = std::max<uint32_t>(width, 1);
        const uint32_t h = std::max<uint32_t>(height, 1);
        // Partial blocks count as whole ones: 5 x 5 pixels with 8-byte blocks take 2 x 2 x 8 = 32
        // bytes.
        const size_t bytes = size_t((w + 3) / 4) * ((h + 3) / 4) * blockSize;
        if (i > 0) {
            // Written as a subtraction because offset never exceeds available; adding to the
            // offset instead could wrap on a damaged file.
            if (available - offset < gap) {
                *why = "level " + std::to_string(i) + " runs past the end of the file";
                return false;
            }
            // The size field is stepped over, not read, since the level's size follows from its
            // sides. The field before level 0 is skipped by the caller.
            offset += gap;
        }
        if (available - offset < bytes) {
            *why = "level " + std::to_string(i) + " runs past the end of the file";
            return false;
        }
        levels->push_back({offset, bytes, w, h});
        offset += bytes;
        width >>= 1;
        height >>= 1;
    }
    if (levels->empty()) {
        *why = "the file has no levels";
        return false;
    }
    return true;
}

// Decodes every level to RGBA8888, one after another in one zero-filled
// buffer (pixels outside whole blocks stay zero), and points the mipmap
// table at them. Returns the buffer, its size in *bytes.
template <typename Decode>
unsigned char* decodeLevels(const std::vector<BlockLevel>& levels, const unsigned char* blocks, Decode decode,
                            _MipmapInfo* mipmaps, size_t* bytes)
{
    *bytes = 0;
    for (const BlockLevel& level : levels) {
        *bytes += size_t(level.width) * level.height * 4;
    }
    auto* pixels = static_cast<unsigned char*>(std::calloc(*bytes, 1));
    size_t offset = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const BlockLevel& level = levels[i];
        const size_t size = size_t(level.width) * level.height * 4;
        // The decoder gets no lengths. walkBlockLevels has already shown that the source blocks
        // lie inside the file, and the sum above reserved the room for the output.
        decode(blocks + level.source, pixels + offset, int(level.width), int(level.height));
        // Entries point into the one shared buffer, so they must not be freed one by one; the
        // caller stores that buffer as _data.
        mipmaps[i] = {pixels + offset, int(size)};
        offset += size;
    }
    return pixels;
}

}  // namespace

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen)
{
    _failure.clear();
    return reportLoad(data != nullptr && loadS3TC(data, dataLen));
}

bool Image::loadS3TC(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::S3TC;
    if (dataLen < kDdsHeaderSize || !isS3TC(data, dataLen)) {
        fail("DDS file is shorter than its header");
        return false;
    }
    const uint32_t height = le32(data + 12);
    const uint32_t width = le32(data + 16);
    // A count of 0 is taken as a single level. KTX files get no such allowance: a count of 0 there
    // fails in the walk.
    const uint32_t mipmaps = std::max<uint32_t>(le32(data + 28), 1);
    S3TCDecodeFlag flag;
    PixelFormat compressed;
    if (std::memcmp(data + 84, "DXT1", 4) == 0) {
        flag = S3TCDecodeFlag::DXT1;
        compressed = PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(data + 84, "DXT3", 4) == 0) {
        flag = S3TCDecodeFlag::DXT3;
        compressed = PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(data + 84, "DXT5", 4) == 0) {
        flag = S3TCDecodeFlag::DXT5;
        compressed = PixelFormat::S3TC_DXT5;
    } else {
        fail("DDS data is not DXT1, DXT3 or DXT5");
        return false;
    }
    if (!sideOk(width) || !sideOk(height)) {
        fail("DDS image size is out of range");
        return false;
    }
    const size_t available = size_t(dataLen - kDdsHeaderSize);
    const unsigned char* blocks = data + kDdsHeaderSize;
    std::vector<BlockLevel> levels;
    std::string why;
    // DXT1 blocks take 8 bytes and the others 16, so an 8 x 8 level is 32 or 64 bytes. The gap is
    // 0 because DDS levels follow one another directly.
    if (!walkBlockLevels(width, height, mipmaps, flag == S3TCDecodeFlag::DXT1 ? 8 : 16, available, 0, &levels,
                         &why)) {
        fail(why.c_str());
        return false;
    }
    _MipmapInfo levelTable[MIPMAP_MAX];
    unsigned char* pixels = nullptr;
    size_t pixelBytes = 0;
    const bool keep = config()->supportsS3TC();
    if (keep) {
        // Copies everything after the header, including bytes behind the last level, so the source
        // offsets from the walk hold unchanged in the copy.
        pixelBytes = available;
        pixels = static_cast<unsigned char*>(std::malloc(std::max<size_t>(pixelBytes, 1)));
        std::memcpy(pixels, blocks, pixelBytes);
        for (size_t i = 0; i < levels.size(); ++i) {
            levelTable[i] = {pixels + levels[i].source, int(levels[i].bytes)};
        }
    } else {
        pixels = decodeLevels(
            levels, blocks, [flag](const uint8_t* in, uint8_t* out, int w, int h) { s3tc_decode(in, out, w, h, flag); },
            levelTable, &pixelBytes);
    }
    releaseData();
    std::copy(levelTable, levelTable + levels.size(), _mipmaps);
    _numberOfMipmaps = int(levels.size());
    _width = int(width);
    _height = int(height);
    // Must agree with the branch taken above, since the texture code reads the levels by this
    // format.
    _renderFormat = keep ? compressed : PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = false;
    _data = pixels;
    _dataLen = ssize_t(pixelBytes);
    return true;
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen)
{
    _failure.clear();
    return reportLoad(data != nullptr && loadATITC(data, dataLen));
}

bool Image::loadATITC(const unsigned char* data, ssize_t dataLen)
{
    _fileType = Format::ATITC;
    if (dataLen < kKtxHeaderSize || !isATITC(data, dataLen)) {
        fail("KTX file is shorter than its header");
        return false;
    }
    ATITCDecodeFlag flag;
    // The size for the two formats with alpha; the RGB case below halves it.
    size_t blockSize = 16;
    switch (le32(data + 28)) {
    case 0x8C92:
        flag = ATITCDecodeFlag::ATC_RGB;
        blockSize = 8;
        break;
    case 0x8C93: flag = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA; break;
    case 0x87EE: flag = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA; break;
    default: fail("KTX data is not ATC"); return false;
    }
    const uint32_t width = le32(data + 36);
    const uint32_t height = le32(data + 40);
    const uint32_t levelCount = le32(data + 56);
    const uint64_t keyValueBytes = le32(data + 60);
    if (!sideOk(width) || !sideOk(height)) {
        fail("KTX image size is out of range");
        return false;
    }
    // Header, key-value data, then the first level's size field.
    const uint64_t start = uint64_t(kKtxHeaderSize) + keyValueBytes + 4;
    if (start > uint64_t(dataLen)) {
        fail("KTX key-value data runs past the end of the file");
        return false;
    }
    const size_t available = size_t(uint64_t(dataLen) - start);
    const unsigned char* blocks = data + start;
    std::vector<BlockLevel> levels;
    std::string why;
    // The gap of 4 is the size field before each later level. Blocks of 8 or 16 bytes keep levels
    // aligned to 4, so there is no padding to step over.
    if (!walkBlockLevels(width, height, levelCount, blockSize, available, 4, &levels, &why)) {
        fail(why.c_str());
        return false;
    }
    // The texture code has no upload for ATC, so even a driver that reports
    // the format gets decoded pixels.
    _MipmapInfo levelTable[MIPMAP_MAX];
    size_t pixelBytes = 0;
    unsigned char* pixels = decodeLevels(
        levels, blocks, [flag](const uint8_t* in, uint8_t* out, int w, int h) { atitc_decode(in, out, w, h, flag); },
        levelTable, &pixelBytes);
    // The decoded pixels are complete by now, so the old ones can go, and the table is copied only
    // afterwards.
    releaseData();
    std::copy(levelTable, levelTable + levels.size(), _mipmaps);
    _numberOfMipmaps = int(levels.size());
    _width = int(width);
    _height = int(height);
    _renderFormat = PixelFormat::RGBA8888;
    _data = pixels;
    _dataLen = ssize_t(pixelBytes);
    return true;
}

}  // namespace gx
