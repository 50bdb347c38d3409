#pragma once
// The two text menu items: MenuItemAtlasFont shows its text from a char map
// (a LabelAtlas), MenuItemFont in a system font (a Label) whose family and
// size default to process-wide settings read when the item is made. They
// live with the labels they show; the plain items are in scene/GXMenuItem.h.
//
// Main thread only.

#include <string>

#include "scene/GXMenuItem.h"

namespace gx {

class MenuItemAtlasFont : public MenuItemLabel {
public:
    // Each autoreleased; a char map that cannot be used leaves an empty label.
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const ccMenuCallback& callback);
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, Ref* target, SEL_MenuHandler selector);

    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const ccMenuCallback& callback);

    MenuItemAtlasFont() = default;
    ~MenuItemAtlasFont() override = default;
};

class MenuItemFont : public MenuItemLabel {
public:
    // The defaults for items made from now on: "Marker Felt" at 32 at start.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    static MenuItemFont* create(const std::string& value = "");
    static MenuItemFont* create(const std::string& value, const ccMenuCallback& callback);
    static MenuItemFont* create(const std::string& value, Ref* target, SEL_MenuHandler selector);

    bool initWithString(const std::string& value, const ccMenuCallback& callback);

    // This item's own size and family; the item takes the label's new size.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

    MenuItemFont() = default;
    ~MenuItemFont() override = default;

protected:
    int _fontSize = 0;
    std::string _fontName;
};

}  // namespace gx
