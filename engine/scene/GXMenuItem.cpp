/*
 * Runs menu items through three steps: being selected, being unselected, and being activated,
 * which calls the stored callback with the item as sender. The base class keeps only flags and the
 * callback, and subclasses call it before or after their own visual change, since several of them
 * read the enabled flag to decide what to show. Label items animate their scale and swap their
 * colour, sprite items switch the visibility of up to three child nodes, and image items build
 * those nodes and hand them to the sprite code. A toggle keeps a list of sub-items but has just
 * the current one as a child, and passes selection and enabling on to them. An init method must
 * run before use, because the enabled flag starts out false.
 */
#include "scene/GXMenuItem.h"

#include <cstdarg>
#include <new>

#include "actions/GXPropertyActions.h"
#include "runtime/GXConsole.h"
#include "runtime/GXCreateWith.h"
#include "runtime/GXString.h"
#include "scene/GXProtocols.h"
#include "scene/GXSprite.h"

namespace gx {

namespace {

}  // namespace

// ---- MenuItem ---------------------------------------------------------------------------------

MenuItem::MenuItem() = default;
MenuItem::~MenuItem() = default;

MenuItem* MenuItem::create()
{
    return create(ccMenuCallback());
}

MenuItem* MenuItem::create(const ccMenuCallback& callback)
{
    return createWith<MenuItem>([&](MenuItem* item) { return item->initWithCallback(callback); });
}

MenuItem* MenuItem::create(Ref* target, SEL_MenuHandler selector)
{
    return createWith<MenuItem>([&](MenuItem* item) { return item->initWithTarget(target, selector); });
}

bool MenuItem::initWithCallback(const ccMenuCallback& callback)
{
    // The centred anchor makes rect() and any scaling work around the item's middle.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

bool MenuItem::initWithTarget(Ref* target, SEL_MenuHandler selector)
{
    // The wrapped callback holds target as a plain pointer, so target must stay alive for as long
    // as the item can be activated. The wrapper also counts as a set callback even when target or
    // selector is null, so both must be valid.
    return initWithCallback(menuCallback(target, selector));
}

void MenuItem::setTarget(Ref* target, SEL_MenuHandler selector)
{
    _callback = menuCallback(target, selector);
}

// Steps back from the position by the anchor's share of the size. With position (100, 50), size 40
// x 20 and anchor (0.5, 0.5), the origin is (80, 40) and the size stays 40 x 20.
Rect MenuItem::rect() const
{
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

void MenuItem::activate()
{
    // Calling an empty std::function throws, so an item without a callback is skipped quietly.
    if (_enabled && _callback) {
        _callback(this);
    }
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

// ---- MenuItemLabel ----------------------------------------------------------------------------

const int MenuItemLabel::kZoomActionTag = static_cast<int>(0xC0C05002u);

MenuItemLabel::MenuItemLabel() = default;
MenuItemLabel::~MenuItemLabel() = default;

MenuItemLabel* MenuItemLabel::create(Node* label)
{
    return create(label, ccMenuCallback());
}

MenuItemLabel* MenuItemLabel::create(Node* label, const ccMenuCallback& callback)
{
    return createWith<MenuItemLabel>([&](MenuItemLabel* item) { return item->initWithLabel(label, callback); });
}

MenuItemLabel* MenuItemLabel::create(Node* label, Ref* target, SEL_MenuHandler selector)
{
    return createWith<MenuItemLabel>([&](MenuItemLabel* item) { return item->initWithLabel(label, target, selector); });
}

bool MenuItemLabel::initWithLabel(Node* label, Ref* target, SEL_MenuHandler selector)
{
    return initWithLabel(label, menuCallback(target, selector));
}

bool MenuItemLabel::initWithLabel(Node* label, const ccMenuCallback& callback)
{
    // This sets the enabled flag directly, so the colour swap in setEnabled does not run during
    // set-up.
    MenuItem::initWithCallback(callback);
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    // Cascading passes the item's colour and opacity on to the label child; without it the
    // disabled colour would not reach the text.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setString(const std::string& label)
{
    // The cast gives null both for a missing label and for a node that has no text interface, so
    // one check covers the two cases.
    auto* text = dynamic_cast<LabelProtocol*>(_label);
    if (text == nullptr) {
        log("MenuItemLabel::setString: the item has no label that shows text");
        return;
    }
    text->setString(label);
    // New text can change the label's size, and the item's box has to follow it.
    setContentSize(_label->getContentSize());
}

// Puts the new label in before taking the old one out. A null label only removes the old one, and
// the item then keeps its last content size.
void MenuItemLabel::setLabel(Node* label)
{
    if (label != nullptr) {
        label->setAnchorPoint(Vec2(0.0f, 0.0f));
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label != nullptr) {
        removeChild(_label, true);
    }
    _label = label;
}

void MenuItemLabel::activate()
{
    if (_enabled) {
        // This ends every action running on the item, not just the zoom, so that nothing goes on
        // changing the scale after the reset below.
        stopAllActions();
        setScale(_originalScale);
        MenuItem::activate();
    }
}

void MenuItemLabel::selected()
{
    if (!_enabled) {
        return;
    }
    MenuItem::selected();
    // A running zoom means the current scale is somewhere in between, so the recorded rest scale
    // is kept. If an item with rest scale 1 were caught at 1.1 and that were recorded, the next
    // target would be 1.32 instead of 1.2, and quick repeated touches would make it grow further.
    if (Action* zoom = getActionByTag(kZoomActionTag)) {
        stopAction(zoom);
    } else {
        _originalScale = getScale();
    }
    Action* zoomIn = ScaleTo::create(0.1f, _originalScale * 1.2f);
    zoomIn->setTag(kZoomActionTag);
    runAction(zoomIn);
}

void MenuItemLabel::unselected()
{
    if (!_enabled) {
        return;
    }
    MenuItem::unselected();
    // The zoom in must stop first, or two actions would pull the scale towards different values.
    // The new one carries the same tag so that selected() can find it.
    stopActionByTag(kZoomActionTag);
    Action* zoomOut = ScaleTo::create(0.1f, _originalScale);
    zoomOut->setTag(kZoomActionTag);
    runAction(zoomOut);
}

void MenuItemLabel::setEnabled(bool enabled)
{
    // Colours change only when the state does. Disabling twice would otherwise back up the
    // disabled colour over the item's own. A colour set while the item is disabled is replaced by
    // the backup on enabling.
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    // Comes last because the comparison above needs the old flag.
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemSprite ---------------------------------------------------------------------------

MenuItemSprite::MenuItemSprite() = default;
MenuItemSprite::~MenuItemSprite() = default;

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled)
{
    return create(normal, selected, disabled, ccMenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const ccMenuCallback& callback)
{
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const ccMenuCallback& callback)
{
    return createWith<MenuItemSprite>(
        [&](MenuItemSprite* item) { return item->initWithNormalSprite(normal, selected, disabled, callback); });
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector)
{
    return create(normal, selected, nullptr, menuCallback(target, selector));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                       SEL_MenuHandler selector)
{
    return create(normal, selected, disabled, menuCallback(target, selector));
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          const ccMenuCallback& callback)
{
    MenuItem::initWithCallback(callback);
    // A null normal image is allowed here and skipped, which avoids the log line in
    // setNormalImage.
    if (normal != nullptr) {
        setNormalImage(normal);
    }
    // The normal image has to be in place first, because both setters compare against it. Given
    // the same node for normal and selected, the selected image stays null and the normal one
    // remains visible during a touch.
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Callers make sure that old and image differ, since the old node is removed after the new one is
// added. A null image just clears the slot, and the result is meant to be stored back in the field
// that held old.
Node* MenuItemSprite::swapImage(Node* old, Node* image)
{
    if (image != nullptr) {
        addChild(image);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (old != nullptr) {
        removeChild(old, true);
    }
    return image;
}

void MenuItemSprite::setNormalImage(Node* image)
{
    if (image == _normalImage) {
        return;
    }
    if (image == nullptr) {
        log("MenuItemSprite: a normal image is needed: the old one stays");
        return;
    }
    _normalImage = swapImage(_normalImage, image);
    setContentSize(_normalImage->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image)
{
    if (image != nullptr && image == _normalImage) {
        return;
    }
    if (image != _selectedImage) {
        _selectedImage = swapImage(_selectedImage, image);
        updateImagesVisibility();
    }
}

void MenuItemSprite::setDisabledImage(Node* image)
{
    if (image != nullptr && image == _normalImage) {
        return;
    }
    if (image != _disabledImage) {
        _disabledImage = swapImage(_disabledImage, image);
        updateImagesVisibility();
    }
}

// Shows the resting look for the enabled flag: the disabled image if the item is disabled and has
// one, otherwise the normal image. The selected image is hidden in both cases, so replacing an
// image during a touch drops the selected look until selected() runs again.
void MenuItemSprite::updateImagesVisibility()
{
    const bool showDisabled = !_enabled && _disabledImage != nullptr;
    if (_normalImage != nullptr) {
        _normalImage->setVisible(!showDisabled);
    }
    if (_selectedImage != nullptr) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(showDisabled);
    }
}

// Without a selected image the normal one stays visible. The enabled flag is not checked here,
// unlike in the label item.
void MenuItemSprite::selected()
{
    MenuItem::selected();
    if (_normalImage == nullptr) {
        return;
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    if (_normalImage == nullptr) {
        return;
    }
    _normalImage->setVisible(true);
    if (_selectedImage != nullptr) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage != nullptr) {
        _disabledImage->setVisible(false);
    }
}

void MenuItemSprite::setEnabled(bool enabled)
{
    if (_enabled != enabled) {
        // The flag must change first, because updateImagesVisibility() reads it.
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

// ---- MenuItemImage ----------------------------------------------------------------------------

MenuItemImage::MenuItemImage() = default;
MenuItemImage::~MenuItemImage() = default;

MenuItemImage* MenuItemImage::create()
{
    return createWith<MenuItemImage>([](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const ccMenuCallback& callback)
{
    return createWith<MenuItemImage>([&](MenuItemImage* item) {
        return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const ccMenuCallback& callback)
{
    return create(normalImage, selectedImage, "", callback);
}

// Starts with no images at all; the image and sprite frame setters can fill them in later.
bool MenuItemImage::init()
{
    return initWithNormalSprite(nullptr, nullptr, nullptr, ccMenuCallback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const ccMenuCallback& callback)
{
    Node* normal = normalImage.empty() ? nullptr : Sprite::create(normalImage);
    Node* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Node* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame)
{
    // Each call makes a new sprite, which replaces the old one and gives the item its size.
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame)
{
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame)
{
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// ---- MenuItemToggle ---------------------------------------------------------------------------

MenuItemToggle::MenuItemToggle() = default;

MenuItemToggle::~MenuItemToggle()
{
    // Sub-items that are not shown are not children of the toggle, and they were detached without
    // cleanup, so the toggle cleans up every one in its list itself.
    for (MenuItem* item : _subItems) {
        item->cleanup();
    }
}

MenuItemToggle* MenuItemToggle::create()
{
    return create(nullptr);
}

MenuItemToggle* MenuItemToggle::create(MenuItem* item)
{
    return createWith<MenuItemToggle>([&](MenuItemToggle* toggle) { return toggle->initWithItem(item); });
}

// The arguments are read as MenuItem pointers until a null, so the list must end with one. A null
// first item gives a toggle without sub-items.
MenuItemToggle* MenuItemToggle::createWithCallback(const ccMenuCallback& callback, MenuItem* item, ...)
{
    Vector<MenuItem*> items;
    va_list params;
    va_start(params, item);
    for (MenuItem* next = item; next != nullptr; next = va_arg(params, MenuItem*)) {
        items.pushBack(next);
    }
    va_end(params);
    return createWithCallback(callback, items);
}

MenuItemToggle* MenuItemToggle::createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items)
{
    return createWith<MenuItemToggle>([&](MenuItemToggle* toggle) {
        toggle->MenuItem::initWithCallback(callback);
        toggle->_subItems = items;
        // The field starts as 0, and setSelectedIndex(0) would then return early as if the first
        // sub-item were already shown.
        toggle->_selectedIndex = kNoSelection;
        if (toggle->_subItems.size() > 0) {
            toggle->setSelectedIndex(0);
        }
        return true;
    });
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    MenuItem::initWithCallback(ccMenuCallback());
    if (item != nullptr) {
        _subItems.pushBack(item);
    }
    _selectedIndex = kNoSelection;
    if (_subItems.size() > 0) {
        setSelectedIndex(0);
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Only extends the list. A toggle that was empty still shows nothing until setSelectedIndex() or
// activate() picks a sub-item.
void MenuItemToggle::addSubItem(MenuItem* item)
{
    _subItems.pushBack(item);
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == _selectedIndex || _subItems.size() == 0) {
        return;
    }
    if (index >= static_cast<unsigned int>(_subItems.size())) {
        log("MenuItemToggle: no sub-item %u", index);
        return;
    }
    _selectedIndex = index;
    if (_selectedItem != nullptr) {
        // Detached without cleanup because the sub-item stays in the list and can be shown again.
        _selectedItem->removeFromParentAndCleanup(false);
    }
    _selectedItem = _subItems.at(static_cast<ssize_t>(index));
    addChild(_selectedItem);
    const Size size = _selectedItem->getContentSize();
    setContentSize(size);
    // Centres the sub-item in a toggle of the same size: for 100 x 40 it sits at (50, 20), which
    // fills the box exactly when its anchor is the middle.
    _selectedItem->setPosition(size.width / 2, size.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem()
{
    // With nothing selected the index is the largest unsigned value, so the range check gives
    // null.
    return _selectedIndex < static_cast<unsigned int>(_subItems.size()) ? _subItems.at(_selectedIndex) : nullptr;
}

void MenuItemToggle::activate()
{
    if (_enabled) {
        const ssize_t count = _subItems.size();
        if (count > 0) {
            // Wraps round at the end: with three sub-items, 2 is followed by 0. From the
            // no-selection value the addition overflows to 0, so the first activation shows
            // sub-item 0. A lone sub-item yields its own index and is left as it is.
            const unsigned int next = (_selectedIndex + 1) % static_cast<unsigned int>(count);
            if (next != _selectedIndex) {
                setSelectedIndex(next);
            }
        }
    }
    // Runs after the switch, so the callback already sees the new index. The base class checks the
    // enabled flag again, so a disabled toggle neither advances nor calls back.
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    // The shown sub-item gives the visible response, such as a label's zoom or a sprite's selected
    // image.
    if (MenuItem* item = getSelectedItem()) {
        item->selected();
    }
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) {
        item->unselected();
    }
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (_enabled != enabled) {
        MenuItem::setEnabled(enabled);
        // Hidden sub-items are updated as well, so that whichever is shown next matches the
        // toggle's state.
        for (MenuItem* item : _subItems) {
            item->setEnabled(enabled);
        }
    }
}

}  // namespace gx
