/*
 * Runs a menu of selectable items: one touch at a time picks an item, follows the finger and
 * activates whichever item is under it on release. Touches come from a listener registered at init
 * and move the menu between WAITING and TRACKING_TOUCH, with the selected item and the camera of
 * the first touch as shared state. The layout methods place children around the menu's origin,
 * which init puts at the middle of the window. Layouts run once when called, so they must be
 * called again after items are added or resized.
 */
#include "scene/GXMenu.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXString.h"
#include "runtime/GXTouch.h"
#include "scene/GXCamera.h"
#include "scene/GXMenuItem.h"

namespace gx {

namespace {

constexpr float kDefaultPadding = 5.0f;
constexpr int kRowGap = 5;
constexpr int kColumnGap = 10;

// The larger of the running size and a content size truncated to an
// integer; a size that is not a number leaves the running one.
int widest(int sofar, float size)
{
    // Converting a NaN to int is undefined, so it is caught before the cast.
    if (std::isnan(size)) {
        return sofar;
    }
    // The fraction is dropped, so 20.9 counts as 20.
    return std::max(sofar, static_cast<int>(size));
}

}  // namespace

Menu::Menu() = default;
Menu::~Menu() = default;

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItem(MenuItem* item)
{
    return create(item, nullptr);
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args)
{
    Vector<MenuItem*> items;
    // Reads until a null, which the caller must supply as the last argument. A null first item
    // gives an empty menu.
    for (MenuItem* item = firstItem; item != nullptr; item = va_arg(args, MenuItem*)) {
        items.pushBack(item);
    }
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& arrayOfItems)
{
    Menu* menu = new (std::nothrow) Menu();
    if (menu != nullptr && menu->initWithArray(arrayOfItems)) {
        menu->autorelease();
        return menu;
    }
    delete menu;
    return nullptr;
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& arrayOfItems)
{
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;
    const Size s = _director->getWinSize();
    _ignoreAnchorPointForPosition = true;  // as every layer is from construction
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(s);
    // The anchor is ignored for positioning, so this moves the menu's local origin to the window's
    // middle: (400,300) in a window of 800 by 600. An item at (0,0) is then centred, which the
    // layouts rely on.
    setPosition(s.width / 2, s.height / 2);
    int z = 0;
    for (MenuItem* item : arrayOfItems) {
        // Rising z values draw later items over earlier ones; getItemForTouch() searches in the
        // opposite direction to match.
        addChild(item, z++);
    }
    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // Registered directly, not through setTouchEnabled(), so Layer's _touchEnabled and
    // _touchListener stay unset and its replaceTouchListener() does nothing to this listener.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // The selected item is a bare pointer that also lingers after a touch ends, so it must be
    // forgotten before the child may be freed. The state is left alone: a touch in progress
    // continues with nothing selected.
    if (child != nullptr && dynamic_cast<MenuItem*>(child) == _selectedItem) {
        _selectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::onExit()
{
    // Leaving the scene in mid-touch drops the highlight without activating the item. The state
    // must return to WAITING, or onTouchBegan() would refuse every later touch.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem != nullptr) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

// ---- touches ----------------------------------------------------------------------------------

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    const Camera* camera = Camera::getVisitingCamera();
    // A second finger is refused while the first is tracked, and without a visiting camera there
    // is no view to test the touch against.
    if (_state != State::WAITING || !_visible || !_enabled || camera == nullptr) {
        return false;
    }
    // _visible covers this node alone, so a hidden ancestor has to be looked for separately.
    for (Node* c = getParent(); c != nullptr; c = c->getParent()) {
        if (!c->isVisible()) {
            return false;
        }
    }
    _selectedItem = getItemForTouch(touch, camera);
    if (_selectedItem == nullptr) {
        return false;
    }
    _state = State::TRACKING_TOUCH;
    // Later moves are tested against this same camera.
    _selectedWithCamera = camera;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    MenuItem* item = getItemForTouch(touch, _selectedWithCamera);
    // Acts only when the item under the finger changes. Sliding from one item to another moves the
    // highlight, and sliding off all items leaves null, so a release there activates nothing.
    if (item == _selectedItem) {
        return;
    }
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
    }
    _selectedItem = item;
    if (_selectedItem != nullptr) {
        _selectedItem->selected();
    }
}

void Menu::onTouchEnded(Touch*, Event*)
{
    // The item's callback may remove or release the menu.
    retain();
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
        _selectedItem->activate();
    }
    // The state still reads TRACKING_TOUCH during activate(), so a callback that takes the menu
    // off the scene goes through the tracking branch of onExit().
    _state = State::WAITING;
    _selectedWithCamera = nullptr;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    retain();
    // The highlight goes, but the item is not activated; that is the difference from a normal end.
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
    }
    _state = State::WAITING;
    release();
}

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera)
{
    const Vec2 location = touch->getLocation();
    const Vector<Node*>& children = getChildren();
    // Goes from the last child to the first, so where items overlap the one drawn on top wins.
    // Children that are not menu items, or are hidden or disabled, let the touch through to those
    // below.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const Size size = item->getContentSize();
        // The test is made in the item's own space, so its rotation and scale are taken into
        // account.
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(), Rect(0, 0, size.width, size.height),
                                nullptr)) {
            return item;
        }
    }
    return nullptr;
}

// ---- layouts ----------------------------------------------------------------------------------

void Menu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starts at minus one padding because n items have n - 1 gaps. Two items of height 40 with
    // padding 5 total 85, so y starts at 42.5 and they land at 22.5 and -22.5.
    float height = -padding;
    for (Node* child : getChildren()) {
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    float y = height / 2.0f;
    for (Node* child : getChildren()) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.0f, y - h / 2.0f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    float width = -padding;
    for (Node* child : getChildren()) {
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    // Same scheme from left to right: widths 40 and 60 with padding 5 total 105, so x starts at
    // -52.5 and the items land at -32.5 and 22.5.
    float x = -width / 2.0f;
    for (Node* child : getChildren()) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2.0f, 0.0f);
        x += w + padding;
    }
}

void Menu::alignItemsInColumns(int columns, ...)
{
    ValueVector rows;
    va_list args;
    va_start(args, columns);
    // The arguments are items per row, ended by a zero the caller must supply: (2, 3, 0) puts two
    // items in the first row and three in the second.
    for (int count = columns; count != 0; count = va_arg(args, int)) {
        rows.emplace_back(count);
    }
    va_end(args);
    alignItemsInColumnsWithArray(rows);
}

void Menu::alignItemsInRows(int rows, ...)
{
    ValueVector columns;
    va_list args;
    va_start(args, rows);
    for (int count = rows; count != 0; count = va_arg(args, int)) {
        columns.emplace_back(count);
    }
    va_end(args);
    alignItemsInRowsWithArray(columns);
}

// Guards the array layouts, which index the counts while walking the children: an exact total
// keeps that index in range and ends the last group exactly. An empty list passes for an empty
// menu.
bool Menu::countsCover(const ValueVector& counts, const char* what) const
{
    ssize_t total = 0;
    for (const Value& count : counts) {
        if (count.asInt() < 1) {
            log("Menu: %s counts must be at least 1: the items stay where they are", what);
            return false;
        }
        total += count.asInt();
    }
    if (total != getChildrenCount()) {
        log("Menu: %s counts add up to %d for %d items: the items stay where they are", what,
            static_cast<int>(total), static_cast<int>(getChildrenCount()));
        return false;
    }
    return true;
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    if (!countsCover(rows, "row")) {
        return;
    }
    // First pass: adds up the tallest item of each row plus the gaps. Rows 30 and 20 high give 55.
    // Only content sizes count here; scale is not applied, unlike in the padding layouts.
    int height = -kRowGap;
    size_t row = 0;
    int rowHeight = 0;
    int taken = 0;
    for (Node* child : getChildren()) {
        rowHeight = widest(rowHeight, child->getContentSize().height);
        if (++taken >= rows[row].asInt()) {
            height += rowHeight + kRowGap;
            taken = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const float winWidth = _director->getWinSize().width;
    // Integer halving: a height of 55 starts the first row at 27, not 27.5.
    float y = static_cast<float>(height / 2);
    row = 0;
    rowHeight = 0;
    int columns = 0;
    float w = 0.0f;
    float x = 0.0f;
    for (Node* child : getChildren()) {
        if (columns == 0) {
            columns = rows[row].asInt();
            // Splits the window into one more part than there are items, leaving equal margins.
            // Three items in a window 400 wide get x of 100, 200 and 300, or -100, 0 and 100 from
            // the middle.
            w = winWidth / static_cast<float>(columns + 1);
            x = w;
        }
        rowHeight = widest(rowHeight, child->getContentSize().height);
        // Hangs each item from the row's top edge, so items of different heights line up at the
        // top.
        child->setPosition(x - winWidth / 2.0f, y - child->getContentSize().height / 2.0f);
        x += w;
        if (++taken >= columns) {
            y -= static_cast<float>(rowHeight + kRowGap);
            columns = 0;
            taken = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    if (!countsCover(columns, "column")) {
        return;
    }
    std::vector<int> columnWidths;
    std::vector<int> columnHeights;
    int width = -kColumnGap;
    int columnHeight = -kRowGap;
    int columnWidth = 0;
    int taken = 0;
    size_t column = 0;
    // First pass: records each column's widest item and stacked height for the placing pass. taken
    // ends at zero because the counts match the children exactly, so the second pass can reuse it.
    for (Node* child : getChildren()) {
        columnWidth = widest(columnWidth, child->getContentSize().width);
        columnHeight += static_cast<int>(child->getContentSize().height + kRowGap);
        if (++taken >= columns[column].asInt()) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += columnWidth + kColumnGap;
            taken = 0;
            columnWidth = 0;
            columnHeight = -kRowGap;
            ++column;
        }
    }

    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    const float winHeight = _director->getWinSize().height;
    column = 0;
    columnWidth = 0;
    int rows = 0;
    for (Node* child : getChildren()) {
        // Zero marks the start of a column: its item count and starting height are loaded once,
        // then y moves down from item to item.
        if (rows == 0) {
            rows = columns[column].asInt();
            y = static_cast<float>(columnHeights[column]);
        }
        columnWidth = widest(columnWidth, child->getContentSize().width);
        child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - winHeight / 2.0f);
        y -= child->getContentSize().height + static_cast<float>(kColumnGap);
        if (++taken >= rows) {
            x += static_cast<float>(columnWidth + kRowGap);
            taken = 0;
            rows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

}  // namespace gx
