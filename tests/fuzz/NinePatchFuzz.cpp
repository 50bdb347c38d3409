// The nine-patch reader on any frame of any RGBA8888 image. The input's
// first 18 bytes are the frame (origin x, y and width, height as 32-bit
// floats, any value at all), the turned flag and the image's side in pixels
// (1 to 64, square); the rest fills the pixels, repeated as needed.
//
// Oracle: the insets either are all zero (a refused frame) or lie inside
// the frame with sizes of at least 0.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/GXImage.h"
#include "renderer/GXNinePatchImageParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 18) {
        return 0;
    }
    float frame[4];
    std::memcpy(frame, data, sizeof frame);
    const bool rotated = (data[16] & 1) != 0;
    const int side = 1 + data[17] % 64;
    std::vector<unsigned char> pixels(size_t(side) * side * 4);
    const uint8_t* fill = data + 18;
    const size_t fillSize = size - 18;
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = fillSize == 0 ? 0 : fill[i % fillSize];
    }
    gx::Image* image = new gx::Image();
    if (!image->initWithRawData(pixels.data(), ssize_t(pixels.size()), side, side, 8, false)) {
        image->release();
        return 0;
    }
    gx::NinePatchImageParser parser(image, gx::Rect(frame[0], frame[1], frame[2], frame[3]), rotated);
    const gx::Rect insets = parser.parseCapInset("fuzz");
    const float width = frame[2];
    const float height = frame[3];
    if (!insets.equals(gx::Rect())) {
        fuzzsupport::require(insets.size.width >= 0 && insets.size.height >= 0, "inset sizes are at least 0");
        fuzzsupport::require(insets.origin.x >= 0 && insets.origin.y >= 0, "insets start inside the frame");
        fuzzsupport::require(insets.origin.x + insets.size.width <= width + 0.5f &&
                                 insets.origin.y + insets.size.height <= height + 0.5f,
                             "insets end inside the frame");
    }
    image->release();
    return 0;
}
