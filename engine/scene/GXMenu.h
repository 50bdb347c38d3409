#pragma once
// gx::Menu: a full-window layer whose children are menu items. Its own
// one-by-one touch listener selects the item under a touch while the touch
// stays on it and activates it when the touch ends there; one touch at a
// time. It also lays its children out in a column, a row or a grid.

#include <cstdarg>
#include <string>

#include "runtime/GXValue.h"
#include "runtime/GXVector.h"
#include "scene/GXLayer.h"

namespace gx {

class Camera;
class MenuItem;

class Menu : public Layer {
public:
    enum class State { WAITING, TRACKING_TOUCH };

    static Menu* create();
    // The items in order; the list ends at the first null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);
    static Menu* createWithArray(const Vector<MenuItem*>& arrayOfItems);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& arrayOfItems);

    virtual bool isEnabled() const { return _enabled; }
    // Does not cancel a touch already tracked.
    virtual void setEnabled(bool value) { _enabled = value; }
    // The topmost visible, enabled item under the touch seen through the camera.
    virtual MenuItem* getItemForTouch(Touch* touch, const Camera* camera);

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Items per row, top row first, ending with 0; items spread across the window's width.
    void alignItemsInColumns(int columns, ...);
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // Items per column, left column first, ending with 0.
    void alignItemsInRows(int rows, ...);
    void alignItemsInRowsWithArray(const ValueVector& columns);

    using Layer::addChild;
    // Forgets the child when it is the selected item.
    void removeChild(Node* child, bool cleanup = true) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void onExit() override;
    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() const override { return false; }
    std::string getDescription() const override;

    Menu();
    ~Menu() override;

protected:
    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;
    const Camera* _selectedWithCamera = nullptr;

private:
    // The counts' layouts check them against the children first.
    bool countsCover(const ValueVector& counts, const char* what) const;
};

}  // namespace gx
