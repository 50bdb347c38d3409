/*
 * Finds the stretch marks of a nine-patch image in the alpha of one edge row and one edge column,
 * and turns them into a cap inset rectangle. parseCapInset is the entry that checks the image and
 * the frame; the margin scans it then calls index the pixels unchecked and depend on those tests.
 * For a rotated frame the two spans are mapped back to the upright frame, and the result is
 * divided by the content scale factor. A failed check is logged and gives a default Rect.
 */
#include "renderer/GXNinePatchImageParser.h"

#include <cmath>

#include "platform/GXImage.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"

namespace gx {

// A null image is accepted here and is reported later by parseCapInset.
NinePatchImageParser::NinePatchImageParser(Image* image) : _image(image)
{
    if (image != nullptr) {
        _imageFrame = Rect(0, 0, static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight()));
    }
}

NinePatchImageParser::NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated)
    : _image(image), _imageFrame(frameRect), _isRotated(rotated)
{
}

void NinePatchImageParser::setSpriteFrameInfo(Image* image, const Rect& frameRect, bool rotated)
{
    _image = image;
    _imageFrame = frameRect;
    _isRotated = rotated;
}

bool NinePatchImageParser::isNinePatchImage(const std::string& filepath)
{
    static const std::string suffix = ".9.png";
    // The name must be longer than the suffix, so ".9.png" alone does not count. The match is
    // case-sensitive.
    return filepath.size() > suffix.size() && filepath.compare(filepath.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Gives the width as stored in the image. The frame's size is that of the upright picture, so a 30
// x 50 frame that is rotated covers 50 x 30 pixels.
int NinePatchImageParser::getFrameWidth() const
{
    return static_cast<int>(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
}

int NinePatchImageParser::getFrameHeight() const
{
    return static_cast<int>(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
}

// Byte offset of the first pixel to scan, at 4 bytes a pixel. Both scans start at the top left
// corner, except that the column of a rotated frame is its rightmost one, getFrameWidth() - 1
// pixels further on.
int NinePatchImageParser::getPixelOriginOffset(Direction direction) const
{
    const int x0 = static_cast<int>(_imageFrame.origin.x);
    const int y0 = static_cast<int>(_imageFrame.origin.y);
    int offset = (y0 * _image->getWidth() + x0) * 4;
    if (direction == Direction::VERTICAL && _isRotated) {
        offset += (getFrameWidth() - 1) * 4;
    }
    return offset;
}

bool NinePatchImageParser::frameInsideImage() const
{
    // Judged on the frame's own numbers before any is cast to int: a value
    // beyond int's range (or not a number at all) must not wrap into range.
    const float x = _imageFrame.origin.x;
    const float y = _imageFrame.origin.y;
    const float w = _imageFrame.size.width;
    const float h = _imageFrame.size.height;
    for (float v : {x, y, w, h}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    // The float tests bound the values by the image size, so the casts to int further down stay in
    // range.
    if (x < 0 || y < 0 || w < 1 || h < 1) {
        return false;
    }
    // The frame as the scans see it: whole pixels, turned frames stored with
    // their sides swapped.
    const float storedWidth = _isRotated ? h : w;
    const float storedHeight = _isRotated ? w : h;
    if (x + storedWidth > static_cast<float>(_image->getWidth()) ||
        y + storedHeight > static_cast<float>(_image->getHeight())) {
        return false;
    }
    // Repeats the test on the truncated whole numbers that the scans use, free of the rounding of
    // large float sums.
    return getFrameWidth() >= 1 && getFrameHeight() >= 1 &&
           static_cast<int>(x) + getFrameWidth() <= _image->getWidth() &&
           static_cast<int>(y) + getFrameHeight() <= _image->getHeight();
}

// Returns the marked span as (start, end), with the end one past the last marked pixel. Alphas 0,
// 0, 255, 255, 0 give (2, 4); a line with no mark gives (0, 0).
Vec2 NinePatchImageParser::scan(int origin, int count, int stride) const
{
    if (count <= 0) {
        return Vec2(0, 0);
    }
    const unsigned char* data = _image->getData();
    unsigned char previous = data[origin + 3];
    int start = 0;
    for (int k = 1; k < count; ++k) {
        const unsigned char alpha = data[origin + k * stride + 3];
        if (alpha != previous) {
            // alpha differs from previous, so a zero here means that a mark has just ended; later
            // marks on the line are not looked at.
            if (alpha == 0) {
                return Vec2(static_cast<float>(start), static_cast<float>(k));
            }
            start = k;
            previous = alpha;
        }
    }
    // A mark still open at the frame's last pixel ends at the frame's edge.
    return Vec2(static_cast<float>(start), previous != 0 ? static_cast<float>(count) : 0.0f);
}

Vec2 NinePatchImageParser::parseHorizontalMargin() const
{
    return scan(getPixelOriginOffset(Direction::HORIZONTAL), getFrameWidth(), 4);
}

Vec2 NinePatchImageParser::parseVerticalMargin() const
{
    return scan(getPixelOriginOffset(Direction::VERTICAL), getFrameHeight(), _image->getWidth() * 4);
}

Rect NinePatchImageParser::parseCapInset(const std::string& source) const
{
    // The order of the tests matters: the image is known to be non-null before its format and size
    // are read, and to hold enough bytes before any pixel is.
    const char* what = nullptr;
    if (_image == nullptr || _image->getData() == nullptr) {
        what = "no image data";
    } else if (_image->getRenderFormat() != Image::PixelFormat::RGBA8888 ||
               _image->getDataLen() < static_cast<ssize_t>(_image->getWidth()) * _image->getHeight() * 4) {
        what = "the image is not RGBA8888";
    } else if (!frameInsideImage()) {
        what = "the frame lies outside the image or is under 1 x 1";
    }
    if (what != nullptr) {
        log("NinePatchImageParser: %s: %s: no cap insets", source.c_str(), what);
        return Rect();
    }

    const Vec2 h = parseHorizontalMargin();
    const Vec2 v = parseVerticalMargin();
    Rect insets;
    if (_isRotated) {
        // The top row of the covered area runs up the upright frame's left
        // edge; the right column runs along its top edge from its left end.
        insets = Rect(v.x, _imageFrame.size.height - h.y, v.y - v.x, h.y - h.x);
    } else {
        insets = Rect(h.x, v.x, h.y - h.x, v.y - v.x);
    }
    // Converts pixels to the director's units: at a factor of 2, an inset of (10, 6, 20, 8)
    // becomes (5, 3, 10, 4).
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

}  // namespace gx
