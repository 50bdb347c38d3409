/*
 * Builds menu items around text labels. The create overloads funnel into one that makes the item,
 * runs initWithString on it and autoreleases it; initWithString builds the label and hands it to
 * initWithLabel of the base class. A system-font item copies the shared family and size during
 * that step, so the static setters must run before create and leave existing items as they are.
 * The setters ending in Obj change one item's live label and then copy the label's size to the
 * item.
 */
#include "text/GXMenuItemFont.h"

#include "text/GXLabel.h"
#include "text/GXLabelAtlas.h"

namespace gx {

namespace {

int s_globalFontSize = 32;

// Built on the first call, so code that runs during static initialisation elsewhere can already
// use it. The reference lets setFontName assign through it.
std::string& globalFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

// The result of init is not looked at, so the caller gets an item even when initWithString returns
// false. The item is autoreleased: whoever wants to keep it must retain it.
template <typename Item, typename Init>
Item* createItem(Init init)
{
    auto* item = new Item();
    init(item);
    item->autorelease();
    return item;
}

}  // namespace

// ---- atlas font -------------------------------------------------------------------------

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap)
{
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, ccMenuCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap,
                                             const ccMenuCallback& callback)
{
    // Capturing by reference is fine here because createItem calls the lambda before it returns,
    // while the arguments are still alive.
    return createItem<MenuItemAtlasFont>([&](MenuItemAtlasFont* item) {
        item->initWithString(value, charMapFile, itemWidth, itemHeight, startCharMap, callback);
    });
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& value, const std::string& charMapFile,
                                             int itemWidth, int itemHeight, char startCharMap, Ref* target,
                                             SEL_MenuHandler selector)
{
    return create(value, charMapFile, itemWidth, itemHeight, startCharMap, menuCallback(target, selector));
}

// The start character passes through unsigned char so that codes above 127 stay positive where
// char is signed: 200 stays 200 instead of becoming -56.
bool MenuItemAtlasFont::initWithString(const std::string& value, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const ccMenuCallback& callback)
{
    LabelAtlas* label = LabelAtlas::create();
    // A map that cannot be used leaves the label empty; the item still works.
    label->initWithString(value, charMapFile, itemWidth, itemHeight, static_cast<unsigned char>(startCharMap));
    return initWithLabel(label, callback);
}

// ---- system font ------------------------------------------------------------------------

void MenuItemFont::setFontSize(int size)
{
    s_globalFontSize = size;
}

int MenuItemFont::getFontSize()
{
    return s_globalFontSize;
}

void MenuItemFont::setFontName(const std::string& name)
{
    globalFontName() = name;
}

// The reference is to the live setting and shows the next setFontName; copy the string to restore
// the family later.
const std::string& MenuItemFont::getFontName()
{
    return globalFontName();
}

MenuItemFont* MenuItemFont::create(const std::string& value)
{
    return create(value, ccMenuCallback());
}

MenuItemFont* MenuItemFont::create(const std::string& value, const ccMenuCallback& callback)
{
    return createItem<MenuItemFont>([&](MenuItemFont* item) { item->initWithString(value, callback); });
}

MenuItemFont* MenuItemFont::create(const std::string& value, Ref* target, SEL_MenuHandler selector)
{
    return create(value, menuCallback(target, selector));
}

bool MenuItemFont::initWithString(const std::string& value, const ccMenuCallback& callback)
{
    // The item keeps its own copies, which the Obj getters report and the Obj setters change
    // without touching the shared defaults.
    _fontName = globalFontName();
    _fontSize = s_globalFontSize;
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size)
{
    _fontSize = size;
    // The label is held by the base class and may be of another kind; the cast then gives null and
    // only the stored size changes.
    auto* label = dynamic_cast<Label*>(_label);
    if (label != nullptr) {
        label->setSystemFontSize(static_cast<float>(size));
        // Must follow the size change: the item has a content size of its own, which would
        // otherwise still fit the old text.
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name)
{
    _fontName = name;
    auto* label = dynamic_cast<Label*>(_label);
    if (label != nullptr) {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

}  // namespace gx
