#pragma once
// Menu items: nodes that a menu selects, unselects and activates in answer to
// touches; activation calls the item's callback with the item as sender.
// gx::MenuItem carries only the flags and the callback; MenuItemLabel shows a
// label node that grows by a fifth while selected and greys while disabled;
// MenuItemSprite shows one of three nodes (normal, selected, disabled);
// MenuItemImage makes those nodes from image files or sprite frames;
// MenuItemToggle cycles through sub-items on each activation.

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/GXVector.h"
#include "scene/GXNode.h"

namespace gx {

class SpriteFrame;

using ccMenuCallback = std::function<void(Ref*)>;
using SEL_MenuHandler = void (Ref::*)(Ref*);

// The callback that calls selector on target.
inline ccMenuCallback menuCallback(Ref* target, SEL_MenuHandler selector)
{
    return [target, selector](Ref* sender) { (target->*selector)(sender); };
}

class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const ccMenuCallback& callback);
    static MenuItem* create(Ref* target, SEL_MenuHandler selector);

    bool initWithCallback(const ccMenuCallback& callback);
    bool initWithTarget(Ref* target, SEL_MenuHandler selector);

    // The box in the parent's space, ignoring scale and rotation.
    Rect rect() const;

    // Calls the callback with this item, when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }
    virtual bool isSelected() const { return _selected; }

    void setCallback(const ccMenuCallback& callback) { _callback = callback; }
    void setTarget(Ref* target, SEL_MenuHandler selector);

    std::string getDescription() const override;

    MenuItem();
    ~MenuItem() override;

protected:
    bool _selected = false;
    bool _enabled = false;
    ccMenuCallback _callback;
};

class MenuItemLabel : public MenuItem {
public:
    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const ccMenuCallback& callback);
    static MenuItemLabel* create(Node* label, Ref* target, SEL_MenuHandler selector);

    bool initWithLabel(Node* label, const ccMenuCallback& callback);
    bool initWithLabel(Node* label, Ref* target, SEL_MenuHandler selector);

    Node* getLabel() const { return _label; }
    // The item takes the label's size; the label sits at the item's lower-left corner.
    void setLabel(Node* label);
    // The label (a text node) shows the text and the item takes its new size.
    // Without a label that shows text it logs and changes nothing.
    void setString(const std::string& label);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    // Stops the zoom and takes the unzoomed scale at once, then calls back.
    void activate() override;
    // Zooms to 1.2 times the unzoomed scale in a tenth of a second, and back.
    void selected() override;
    void unselected() override;
    // Disabled shows the disabled colour; enabled brings the item's own back.
    void setEnabled(bool enabled) override;

    // The tag of the zoom action.
    static const int kZoomActionTag;

    MenuItemLabel();
    ~MenuItemLabel() override;

protected:
    Color3B _colorBackup = Color3B(0, 0, 0);
    float _originalScale = 0.0f;
    Color3B _disabledColor = Color3B(0, 0, 0);
    Node* _label = nullptr;
};

class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, const ccMenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const ccMenuCallback& callback);
    static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                  SEL_MenuHandler selector);

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const ccMenuCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    // The item takes the node's size; a null node is refused with a log line.
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    // A node that is already the normal image is refused.
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    MenuItemSprite();
    ~MenuItemSprite() override;

protected:
    virtual void updateImagesVisibility();
    // Adds the node as a child in place of the old one; answers the node.
    Node* swapImage(Node* old, Node* image);

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage = "", const ccMenuCallback& callback = nullptr);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const ccMenuCallback& callback);

    bool init() override;
    // An empty name means no image of that kind.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const ccMenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

    MenuItemImage();
    ~MenuItemImage() override;
};

class MenuItemToggle : public MenuItem {
public:
    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    // The sub-items in order; the list ends at the first null.
    static MenuItemToggle* createWithCallback(const ccMenuCallback& callback, MenuItem* item, ...);
    static MenuItemToggle* createWithCallback(const ccMenuCallback& callback, const Vector<MenuItem*>& items);

    bool initWithItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    // Shows sub-item index as the only child; an index out of range is refused.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    MenuItem* getSelectedItem();

    // Shows the next sub-item, then calls back with the toggle.
    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    MenuItemToggle();
    ~MenuItemToggle() override;

protected:
    // No sub-item shown yet.
    static constexpr unsigned int kNoSelection = 0xFFFFFFFFu;

    unsigned int _selectedIndex = 0;
    MenuItem* _selectedItem = nullptr;
    Vector<MenuItem*> _subItems;
};

}  // namespace gx
