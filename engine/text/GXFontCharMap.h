#pragma once
// A font cut from one image as a fixed grid of equal cells, read row by row
// from the top left: cell n shows the character firstChar + n. Every glyph
// advances by the cell width; the line height is the cell height.
//
// The font holds no reference on its texture: the texture cache (or the
// caller) keeps it alive, and the atlas made from the font holds its own.
//
// Main thread only.

#include <string>

#include "text/GXFont.h"

namespace gx {

class Texture2D;

class FontCharMap : public Font {
public:
    // Each autoreleased, or null: when the image cannot be loaded, or when a
    // cell size is not positive (a grid of empty cells has no characters).
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    // A property list with "textureFilename" (beside the list), "itemWidth",
    // "itemHeight" and "firstChar" (missing keys read as 0 or "").
    static FontCharMap* create(const std::string& plistFile);

    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // One definition per cell of the image, page 0 the image itself.
    FontAtlas* createFontAtlas() override;
    // Cells carry no kerning: always null, the count untouched.
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;

    Texture2D* getTexture() const { return _texture; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }
    int getFirstChar() const { return _mapStartChar; }

    GX_DISALLOW_COPY_AND_ASSIGN(FontCharMap)

private:
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

// The char-map description of a property list: the image path (the list's
// folder + "textureFilename") and the three integers as they stand.
struct CharMapPlist {
    std::string imagePath;
    int itemWidth = 0;
    int itemHeight = 0;
    int firstChar = 0;
};
CharMapPlist readCharMapPlist(const std::string& plistFile);

}  // namespace gx
