#pragma once
// The two roads a PNG takes through gx::Image, reachable one by one: the
// quick one for plain 8-bit RGB and RGBA pages, and libpng for everything.
// The loader tries the first and falls back on the second, so for any bytes
// at all the loader must give what libpng alone gives.

#include <string>

#include "platform/GXImage.h"

namespace testsupport {

struct DecodedPng {
    bool ok = false;
    gx::Image::PixelFormat format = gx::Image::PixelFormat::NONE;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    std::string pixels;

    bool operator==(const DecodedPng& other) const
    {
        // A failure is a failure whatever was left behind.
        return ok == other.ok && (!ok || (format == other.format && width == other.width &&
                                          height == other.height && premultiplied == other.premultiplied &&
                                          pixels == other.pixels));
    }
};

class PngRoads : public gx::Image {
public:
    // What the image loader makes of the bytes (the quick road first).
    static DecodedPng loaded(const std::string& bytes)
    {
        gx::Image image;
        return decoded(image, image.initWithImageData(data(bytes), static_cast<ssize_t>(bytes.size())));
    }
    // What libpng alone makes of them.
    static DecodedPng throughLibpng(const std::string& bytes)
    {
        PngRoads image;
        return decoded(image, image.initWithPngThroughLibpng(data(bytes), static_cast<ssize_t>(bytes.size())));
    }
    // Whether the quick road takes them (rather than leaving them to libpng).
    static bool quickRoadTakes(const std::string& bytes)
    {
        PngRoads image;
        return image.initWithPlainPng(data(bytes), bytes.size());
    }

private:
    static const unsigned char* data(const std::string& bytes)
    {
        return reinterpret_cast<const unsigned char*>(bytes.data());
    }
    static DecodedPng decoded(const gx::Image& image, bool ok)
    {
        DecodedPng d;
        d.ok = ok;
        if (ok) {
            d.format = image.getRenderFormat();
            d.width = image.getWidth();
            d.height = image.getHeight();
            d.premultiplied = image.hasPremultipliedAlpha();
            d.pixels.assign(reinterpret_cast<const char*>(image.getData()), static_cast<size_t>(image.getDataLen()));
        }
        return d;
    }
};

}  // namespace testsupport
