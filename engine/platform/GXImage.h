#pragma once
// Image: the bytes of an image file turned into what the texture code
// uploads (pixels, their size, their pixel format and whether colours are
// premultiplied by alpha), raw RGBA pixels wrapped, and PNG files written.
//
// Loading unwraps gzip and GXZ containers first, then recognises the format
// by its leading bytes: PNG is decoded here through libpng; JPEG, TIFF and
// WebP are recognised and refused; PVR, PKM (ETC1), DDS (S3TC) and KTX (ATC)
// texture containers go to the loaders of GXImage_compressed.cpp; anything
// else is tried as TGA.
//
// Texture containers keep their levels in the mipmap table (at most
// MIPMAP_MAX). Levels stay compressed only where the driver takes the format
// (as the configuration reports it) and the texture code can upload it;
// otherwise they are decoded in software: PVRTC, S3TC and ATC to RGBA8888,
// ETC1 to RGB888. Every header, count and level is checked against the bytes
// present, so any bytes fail cleanly rather than being read past their end.
//
// Rows are held top row first and tightly packed, whatever the file's order.
// PNG images with an alpha channel in colour come out premultiplied; grey
// with alpha and TGA images are not.
//
// A failed init returns false and logs one line naming the file (or
// "(memory)" for bytes with no file behind them); the image is then to be
// released unused.
//
// Threads: initWithImageFileThreadSafe may run on a loader thread; the rest
// belongs to the main thread.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "renderer/GXPixelFormat.h"
#include "runtime/GXRef.h"

namespace gx {

struct sImageTGA;

// One mipmap level of a compressed image.
struct _MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

class Image : public Ref {
public:
    using PixelFormat = TexturePixelFormats::PixelFormat;

    enum class Format : int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    static constexpr int MIPMAP_MAX = 16;

    Image();
    ~Image() override;

    // Resolves path through the file utilities' search, reads and decodes it.
    [[nodiscard]] bool initWithImageFile(const std::string& path);
    // The same with the path taken as given (no search, no shared caches).
    [[nodiscard]] bool initWithImageFileThreadSafe(const std::string& fullpath);
    // Decodes bytes held in memory; the caller keeps them.
    [[nodiscard]] bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // The same for bytes read from the file at fullpath, which failures name
    // and getFilePath gives; any thread.
    [[nodiscard]] bool initWithImageData(const unsigned char* data, ssize_t dataLen, const std::string& fullpath);
    // Copies width x height x 4 bytes of RGBA8888 pixels (dataLen and
    // bitsPerComponent are not read); false for a width or height below 1.
    [[nodiscard]] bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                                       int bitsPerComponent, bool preMulti = false);

    // Writes an RGBA8888 or RGB888 image as PNG when the name ends in ".png"
    // (any case); isToRGB drops alpha. False for other formats and names.
    [[nodiscard]] bool saveToFile(const std::string& filename, bool isToRGB = true);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    const _MipmapInfo* getMipmaps() const { return _mipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }

    // From the texture pixel-format table. A format without a row there
    // (none yet, or a compressed one this build cannot upload) has no alpha
    // and counts as compressed when it is a compressed layout.
    bool hasAlpha() const;
    int getBitPerPixel() const;
    bool isCompressed() const;

    // Tells later PVR version 2 loads whether their colours are premultiplied.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

    // Format tests on leading bytes; a buffer too short for a test fails it.
    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);
    // PNG, JPG, TIFF, WEBP, PVR, ETC, S3TC, ATITC, or UNKNOWN for bytes that
    // are left to the TGA reader.
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    // The texture container loaders, for bytes already known to be of their
    // kind. Each fails with one log line (the file, or "(memory)", and why).
    // initWithPVRData takes the version 2 loader when the "PVR!" tag is there
    // and it succeeds, else the version 3 one.
    [[nodiscard]] bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    [[nodiscard]] bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    [[nodiscard]] bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    [[nodiscard]] bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    [[nodiscard]] bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    [[nodiscard]] bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

    // A PVR file's size, formats and level data, as its loaders read it.
    struct PvrLayout;

    // What a level of this format becomes on this driver: PVRTC without
    // driver support decodes to RGBA8888, ETC to RGB888; others stay.
    static PixelFormat getDevicePixelFormat(PixelFormat format);

    // Multiplies red, green and blue of every RGBA8888 pixel by alpha
    // ((value x (alpha + 1)) >> 8) and sets the premultiplied flag.
    void premultipliedAlpha();

    GX_DISALLOW_COPY_AND_ASSIGN(Image)

protected:
    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    // The quick road for plain 8-bit RGBA and RGB pages; false (the image
    // untouched) for any other PNG or any fault, which libpng then reads.
    bool initWithPlainPng(const unsigned char* data, size_t size);
    // Any PNG through libpng, which also words the errors.
    bool initWithPngThroughLibpng(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    // Takes the record's pixel buffer over on success.
    bool initWithTGAData(sImageTGA* tgaData);

    bool saveImageToPNG(const std::string& filePath, bool isToRGB);
    bool saveImageToJPG(const std::string& filePath);

    // The container loaders behind the public ones, which log; these only
    // record why they failed.
    bool loadPVR(const unsigned char* data, ssize_t dataLen);
    bool loadPVRv2(const unsigned char* data, ssize_t dataLen);
    bool loadPVRv3(const unsigned char* data, ssize_t dataLen);
    bool loadETC(const unsigned char* data, ssize_t dataLen);
    bool loadS3TC(const unsigned char* data, ssize_t dataLen);
    bool loadATITC(const unsigned char* data, ssize_t dataLen);
    bool adoptPvrLevels(const PvrLayout& layout, bool premultiplied);
    // Logs the failure of a direct container load.
    bool reportLoad(bool loaded);

    // The decoding road of initWithImageData; why says what failed.
    bool decode(const unsigned char* data, ssize_t dataLen);
    void fail(const char* why);
    void releaseData();

    static bool _PVRHaveAlphaPremultiplied;

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    // True when mipmap levels live in buffers of their own.
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    PixelFormat _renderFormat = PixelFormat::NONE;
    _MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
    // Why the last init failed, for its one log line.
    std::string _failure;
};

}  // namespace gx
