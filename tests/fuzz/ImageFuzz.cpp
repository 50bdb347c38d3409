// Every image container the engine reads (PNG, JPEG, TIFF, WebP, TGA, PVR,
// PKM, DDS, KTX), through the one entry that picks the reader by the leading
// bytes, with a driver that takes no compressed format (so every block
// decoder runs) and then with one that takes them all.
//
// Oracle: a loaded image has sides of at least 1 and every level it hands
// out lies in memory it owns; decoded RGBA8888 and RGB888 images hold
// exactly width x height x bytes per pixel; a failed load leaves the image
// empty.
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "platform/GXImage.h"
#include "runtime/GXConfiguration.h"

namespace {

void decode(const uint8_t* data, size_t size)
{
    gx::Image image;
    if (!image.initWithImageData(data, static_cast<ssize_t>(size))) {
        fuzzsupport::require(image.getData() == nullptr && image.getNumberOfMipmaps() == 0,
                             "a failed load leaves the image empty");
        return;
    }
    fuzzsupport::require(image.getWidth() >= 1 && image.getHeight() >= 1, "a loaded image has a size");
    const auto format = image.getRenderFormat();
    const int levels = image.getNumberOfMipmaps();
    if (levels <= 1 && (format == gx::Image::PixelFormat::RGBA8888 || format == gx::Image::PixelFormat::RGB888)) {
        const ssize_t pixel = format == gx::Image::PixelFormat::RGBA8888 ? 4 : 3;
        const ssize_t expected = ssize_t(image.getWidth()) * image.getHeight() * pixel;
        fuzzsupport::require(image.getDataLen() == expected, "a decoded image holds width x height pixels");
    }
    // Touch every byte handed out, so the sanitizers check it is ours.
    unsigned sum = 0;
    for (ssize_t i = 0; i < image.getDataLen(); ++i) {
        sum += image.getData()[i];
    }
    for (int level = 0; level < levels; ++level) {
        const auto& info = image.getMipmaps()[level];
        fuzzsupport::require(info.len > 0, "a level holds bytes");
        for (int i = 0; i < info.len; ++i) {
            sum += info.address[i];
        }
    }
    volatile unsigned keep = sum;
    (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gx::Configuration::TextureCapabilities none;
    gx::Configuration::getInstance()->setTextureCapabilitiesForTesting(none);
    decode(data, size);
    gx::Configuration::TextureCapabilities all;
    all.npot = all.pvrtc = all.s3tc = all.atitc = all.bgra8888 = true;
    gx::Configuration::getInstance()->setTextureCapabilitiesForTesting(all);
    decode(data, size);
    return 0;
}
