#include "renderer/GXNinePatchImageParser.h"

#include "platform/GXImage.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"

namespace gx {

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
    return filepath.size() > suffix.size() && filepath.compare(filepath.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int NinePatchImageParser::getFrameWidth() const
{
    return static_cast<int>(_isRotated ? _imageFrame.size.height : _imageFrame.size.width);
}

int NinePatchImageParser::getFrameHeight() const
{
    return static_cast<int>(_isRotated ? _imageFrame.size.width : _imageFrame.size.height);
}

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
            if (alpha == 0) {
                return Vec2(static_cast<float>(start), static_cast<float>(k));
            }
            start = k;
            previous = alpha;
        }
    }
    return Vec2(static_cast<float>(start), 0);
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
    const char* what = nullptr;
    if (_image == nullptr || _image->getData() == nullptr) {
        what = "no image data";
    } else if (_image->getRenderFormat() != Image::PixelFormat::RGBA8888 ||
               _image->getDataLen() < static_cast<ssize_t>(_image->getWidth()) * _image->getHeight() * 4) {
        what = "the image is not RGBA8888";
    } else {
        const int x0 = static_cast<int>(_imageFrame.origin.x);
        const int y0 = static_cast<int>(_imageFrame.origin.y);
        if (x0 < 0 || y0 < 0 || getFrameWidth() < 0 || getFrameHeight() < 0 ||
            x0 + getFrameWidth() > _image->getWidth() || y0 + getFrameHeight() > _image->getHeight()) {
            what = "the frame lies outside the image";
        }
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
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

}  // namespace gx
