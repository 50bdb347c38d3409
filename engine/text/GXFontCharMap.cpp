/*
 * Turns an image of equal cells into a font whose atlas is complete as soon as it is made. The
 * property-list form reads the list and passes on to the image-file form, which loads the texture
 * and passes on to the texture form, where the font is built. createFontAtlas then counts the
 * whole cells in the image and stores one letter definition for each, with consecutive character
 * codes.
 */
#include "text/GXFontCharMap.h"

#include "platform/GXFileUtils.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "runtime/GXValue.h"
#include "text/GXFontAtlas.h"

namespace gx {

namespace {

int intValue(const ValueMap& dict, const char* key)
{
    auto found = dict.find(key);
    return found == dict.end() ? 0 : found->second.asInt();
}

}  // namespace

CharMapPlist readCharMapPlist(const std::string& plistFile)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    const size_t slash = fullPath.rfind('/');
    // "/res/digits.plist" gives the folder "/res/", to which the image name is appended.
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";
    const ValueMap dict = files->getValueMapFromFile(fullPath);

    CharMapPlist result;
    auto name = dict.find("textureFilename");
    result.imagePath = folder + (name == dict.end() ? std::string() : name->second.asString());
    result.itemWidth = intValue(dict, "itemWidth");
    result.itemHeight = intValue(dict, "itemHeight");
    result.firstChar = intValue(dict, "firstChar");
    return result;
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    // Tested before the image is loaded, so that a bad cell size does not bring a texture into the
    // cache for nothing.
    if (itemWidth <= 0 || itemHeight <= 0) {
        return nullptr;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    return texture == nullptr ? nullptr : create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    // A cell size of 0 would divide by zero when the grid is counted.
    if (texture == nullptr || itemWidth <= 0 || itemHeight <= 0) {
        return nullptr;
    }
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const CharMapPlist plist = readCharMapPlist(plistFile);
    return create(plist.imagePath, plist.itemWidth, plist.itemHeight, plist.firstChar);
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
{
}

std::unique_ptr<int[]> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& /*text*/,
                                                                     int& /*outNumLetters*/) const
{
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new FontAtlas(*this);
    const Size& pixels = _texture->getContentSizeInPixels();
    // The casts cut off fractions, so only whole cells count: an image 100 pixels wide with
    // 16-pixel cells has 6 columns, and the last 4 pixels are ignored.
    const int cellsDown = static_cast<int>(pixels.height / static_cast<float>(_itemHeight));
    const int cellsAcross = static_cast<int>(pixels.width / static_cast<float>(_itemWidth));
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontLetterDefinition letter;
    letter.textureIndex = 0;
    letter.xOffset = 0;
    letter.yOffset = 0;
    letter.valid = true;
    // The advance stays in pixels while the rectangle is in points: at a scale factor of 2, a
    // 16-pixel cell has width 8 and advance 16.
    letter.xAdvance = _itemWidth;
    letter.width = static_cast<float>(_itemWidth) / scale;
    letter.height = static_cast<float>(_itemHeight) / scale;

    // Runs on across row ends: with 4 columns and a first character of 32, row 1, column 2 holds
    // code 38.
    int code = _mapStartChar;
    for (int row = 0; row < cellsDown; ++row) {
        for (int col = 0; col < cellsAcross; ++col) {
            letter.u = static_cast<float>(_itemWidth * col) / scale;
            letter.v = static_cast<float>(_itemHeight * row) / scale;
            atlas->addLetterDefinition(static_cast<char16_t>(code & 0xFFFF), letter);
            ++code;
        }
    }
    // The slot has to match the textureIndex of 0 given to the letters above.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace gx
