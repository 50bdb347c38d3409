#pragma once
// Reads the stretch marks of a nine-patch image: opaque pixels in the top row
// of a frame mark the stretchable columns, in its left column the stretchable
// rows. The frame may be stored turned a quarter turn, as sheets store frames.
// The image must hold RGBA8888 pixels.

#include <string>

#include "renderer/GXGeometry.h"

namespace gx {

class Image;

class NinePatchImageParser {
public:
    enum class Direction { HORIZONTAL = 0, VERTICAL = 1 };

    NinePatchImageParser() = default;
    explicit NinePatchImageParser(Image* image);
    NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated);
    virtual ~NinePatchImageParser() = default;

    void setSpriteFrameInfo(Image* image, const Rect& frameRect, bool rotated);
    // The stretchable middle in points; zero insets (and one log line naming
    // `source`) when the image is not RGBA8888 or the frame leaves the image.
    Rect parseCapInset(const std::string& source = "") const;
    // True for names longer than ".9.png" that end in it (case matters).
    static bool isNinePatchImage(const std::string& filepath);

    int getFrameWidth() const;
    int getFrameHeight() const;
    int getPixelOriginOffset(Direction direction) const;
    // (start, end) of the marks along the top row / down the left column.
    Vec2 parseHorizontalMargin() const;
    Vec2 parseVerticalMargin() const;

private:
    // The frame is at least 1 x 1 and lies wholly inside the image.
    bool frameInsideImage() const;
    Vec2 scan(int origin, int count, int stride) const;

    Image* _image = nullptr;
    Rect _imageFrame;
    bool _isRotated = false;
};

}  // namespace gx
