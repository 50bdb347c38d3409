// Menu items and the menu's layouts, without a window: item boxes, the
// callback, the label item's zoom and grey, sprite items' images, toggles,
// and where the column, row and grid layouts place their items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/GXActionManager.h"
#include "runtime/GXDirector.h"
#include "scene/GXMenu.h"
#include "scene/GXMenuItem.h"
#include "scene/GXProtocols.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace {

using gx::Menu;
using gx::MenuItem;
using gx::Node;
using gx::Size;
using gx::Vec2;

// A text node whose size follows its text: ten points a letter, twenty high.
class WidthLabel : public Node, public gx::LabelProtocol {
public:
    // Returns an autoreleased label, so a test that wants it beyond the pool's next clearing has
    // to retain it or give it a parent.
    static WidthLabel* create()
    {
        auto* label = new WidthLabel();
        label->init();
        label->autorelease();
        return label;
    }
    void setString(const std::string& text) override
    {
        _text = text;
        // The size changes together with the text, so an item reading it right after setString
        // sees the new one: "Continue" has 8 letters and becomes 80 by 20.
        setContentSize(Size(10.0f * static_cast<float>(text.size()), 20.0f));
    }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

class MenuItems : public testsupport::DirectorFixture {
protected:
    // A window of the size, so the menu's layouts know the window.
    void window(float width, float height)
    {
        gx::Director::getInstance()->setOpenGLView(testsupport::TestGLView::create(-1, width, height));
    }
    // Makes an item without a callback whose box is known, for the tests that only look at sizes
    // and positions.
    static MenuItem* sized(float w, float h)
    {
        MenuItem* item = MenuItem::create();
        item->setContentSize(Size(w, h));
        return item;
    }
    // Steps the actions directly, without a frame of the director, so a test decides exactly how
    // much time passes.
    static void advance(float seconds) { gx::Director::getInstance()->getActionManager()->update(seconds); }
};

TEST_F(MenuItems, APlainItemCallsBackWithItselfOnlyWhileEnabled)
{
    std::vector<gx::Ref*> senders;
    MenuItem* item = MenuItem::create([&](gx::Ref* sender) { senders.push_back(sender); });
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    item->activate();
    item->setEnabled(false);
    item->activate();
    // One entry after two activations shows that the disabled item stayed silent, and that the
    // sender passed is the item itself.
    EXPECT_EQ(senders, (std::vector<gx::Ref*>{item}));

    item->setPosition(100, 50);
    item->setContentSize(Size(40, 20));
    // The anchor is the centre, so the box starts half a size below the position: 100 - 20 = 80
    // and 50 - 10 = 40.
    EXPECT_TRUE(item->rect().equals(gx::Rect(80, 40, 40, 20)));
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = -1>");
}

TEST_F(MenuItems, ALabelItemZoomsWhileSelectedAndActivationCutsTheZoomShort)
{
    Node* label = Node::create();
    label->setContentSize(Size(30, 10));
    int calls = 0;
    gx::MenuItemLabel* item = gx::MenuItemLabel::create(label, [&](gx::Ref*) { ++calls; });
    EXPECT_TRUE(item->getContentSize().equals(Size(30, 10)));
    // The item takes over the label's size and moves the label's anchor to its lower left corner,
    // so the two boxes coincide.
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 0));
    item->onEnter();  // running, so its actions advance
    item->setScale(2);
    item->selected();
    advance(0.0f);
    advance(0.1f);
    // Selection zooms to 1.2 times the scale the item had, not to a fixed 1.2: 2 * 1.2 = 2.4.
    // Starting from scale 2 tells the two apart.
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->unselected();
    advance(0.0f);
    advance(0.1f);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    item->selected();
    advance(0.0f);
    // Half of the zoom's 0.1 seconds, which leaves it unfinished when the item is activated.
    advance(0.05f);
    EXPECT_GT(item->getScale(), 2.0f);
    item->activate();
    // The scale is back at 2 with no time advanced in between, so activation resets it directly
    // instead of running the zoom back.
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    EXPECT_EQ(calls, 1);
    advance(0.1f);  // nothing of the zoom is left running
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    item->onExit();
}

TEST_F(MenuItems, DisablingALabelItemGreysItAndItsLabelUntilEnabledAgain)
{
    Node* label = Node::create();
    gx::MenuItemLabel* item = gx::MenuItemLabel::create(label);
    item->setEnabled(false);
    // If the second call saved the colour again, it would save the grey, and enabling the item
    // would not bring white back.
    item->setEnabled(false);  // twice keeps the saved colour
    EXPECT_EQ(item->getColor(), gx::Color3B(126, 126, 126));
    EXPECT_EQ(label->getDisplayedColor(), gx::Color3B(126, 126, 126));
    item->selected();  // a disabled label item ignores selection
    EXPECT_FALSE(item->isSelected());
    item->setEnabled(true);
    EXPECT_EQ(item->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(label->getDisplayedColor(), gx::Color3B::WHITE);
}

TEST_F(MenuItems, ALabelItemsTextReachesItsLabelAndTheItemTakesTheNewSize)
{
    WidthLabel* label = WidthLabel::create();
    gx::MenuItemLabel* item = gx::MenuItemLabel::create(label);
    // The text goes through the item, which hands it to the label and then copies the label's new
    // size.
    item->setString("Continue");
    EXPECT_EQ(label->getString(), "Continue");
    EXPECT_TRUE(item->getContentSize().equals(Size(80, 20)));

    // A label that shows no text is left alone, and so is the item's size.
    gx::MenuItemLabel* plain = gx::MenuItemLabel::create(sized(5, 5));
    plain->setString("Quit");
    EXPECT_TRUE(plain->getContentSize().equals(Size(5, 5)));
}

TEST_F(MenuItems, ASpriteItemShowsTheImageOfItsState)
{
    Node* normal = Node::create();
    normal->setContentSize(Size(12, 8));
    Node* selected = Node::create();
    gx::MenuItemSprite* plain = gx::MenuItemSprite::create(normal, selected);
    EXPECT_TRUE(plain->getContentSize().equals(Size(12, 8)));
    plain->setSelectedImage(normal);  // the normal image cannot serve twice
    EXPECT_EQ(plain->getSelectedImage(), selected);
    // Just one of the images is visible at a time: selecting hides the normal one as it shows the
    // other.
    plain->selected();
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(selected->isVisible());
    plain->unselected();
    plain->setEnabled(false);  // no disabled image: the normal one stays
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(selected->isVisible());

    Node* normal2 = Node::create();
    Node* disabled = Node::create();
    // The selected image may be null; the disabled one is given and stays hidden until the item is
    // disabled.
    gx::MenuItemSprite* full = gx::MenuItemSprite::create(normal2, nullptr, disabled);
    EXPECT_FALSE(disabled->isVisible());
    full->setEnabled(false);
    EXPECT_FALSE(normal2->isVisible());
    EXPECT_TRUE(disabled->isVisible());
}

TEST_F(MenuItems, AToggleCyclesItsSubItemsAndCallsBackAfterEachChange)
{
    // The widths differ so that the toggle's own size tells which of the items it shows.
    MenuItem* a = sized(10, 10);
    MenuItem* b = sized(20, 10);
    MenuItem* c = sized(30, 10);
    std::vector<gx::MenuItem*> shownAtCallback;
    // The items are a list closed by nullptr, and the first of them is shown at the start.
    gx::MenuItemToggle* toggle = gx::MenuItemToggle::createWithCallback(
        [&](gx::Ref* sender) {
            // Reads the shown item inside the callback, which proves that the change comes before
            // the call. The cast holds because the sender is the toggle.
            shownAtCallback.push_back(static_cast<gx::MenuItemToggle*>(sender)->getSelectedItem());
        },
        a, b, c, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSelectedItem(), a);
    EXPECT_EQ(a->getParent(), toggle);
    for (int i = 0; i < 3; ++i) {
        toggle->activate();
    }
    // From a, three activations go to b, then c, then wrap round to a.
    EXPECT_EQ(shownAtCallback, (std::vector<gx::MenuItem*>{b, c, a}));
    // Only the shown item is a child of the toggle; the others are held outside the child list. It
    // sits at the middle of the toggle's 10 by 10 box, at (5, 5).
    EXPECT_EQ(toggle->getChildrenCount(), 1);
    EXPECT_TRUE(toggle->getContentSize().equals(Size(10, 10)));
    EXPECT_EQ(a->getPosition(), Vec2(5, 5));

    int calls = 0;
    // With the closing nullptr alone there are no items. Activation has nothing to move on to but
    // must still call back, and the selected item is null.
    gx::MenuItemToggle* empty = gx::MenuItemToggle::createWithCallback([&](gx::Ref*) { ++calls; }, nullptr);
    empty->activate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(empty->getSelectedItem(), nullptr);
}

TEST_F(MenuItems, LayoutsPlaceTheItemsInAColumnARowOrAGrid)
{
    // Set before any layout runs, because the column and row layouts work from the window's size.
    window(300, 320);
    struct Case {
        const char* name;
        std::vector<Size> sizes;
        std::function<void(Menu*)> align;
        std::vector<Vec2> positions;
    };
    const Size ten(10, 10);
    // Vertically, items 10 high with a gap of 5 lie 15 apart around 0. Horizontally without
    // padding, two items 20 wide have centres at -10 and 10. Two columns in a window 300 wide fall
    // at 100 and 200, less half the width: -50 and 50; a single one falls at 150 - 150 = 0. In
    // rows the items lie 20 + 5 = 25 apart. The last 0 closes each list of counts.
    const std::vector<Case> cases = {
        {"vertically", {ten, ten, ten}, [](Menu* m) { m->alignItemsVertically(); }, {{0, 15}, {0, 0}, {0, -15}}},
        {"horizontally", {{20, 10}, {20, 10}}, [](Menu* m) { m->alignItemsHorizontallyWithPadding(0); },
         {{-10, 0}, {10, 0}}},
        {"columns 2, 1", {ten, ten, ten}, [](Menu* m) { m->alignItemsInColumns(2, 1, 0); },
         {{-50, 7}, {50, 7}, {0, -8}}},
        {"rows 1, 1", {{20, 10}, {20, 10}}, [](Menu* m) { m->alignItemsInRows(1, 1, 0); },
         {{-15, -150}, {10, -150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* menu = Menu::create();
        for (const Size& size : c.sizes) {
            menu->addChild(sized(size.width, size.height));
        }
        // The layout places the children present when it is called, so it has to come after they
        // are added.
        c.align(menu);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(menu->getChildren().at(static_cast<ssize_t>(i))->getPosition(), c.positions[i]) << i;
        }
    }

    // Counts that do not cover the items leave them where they are.
    Menu* menu = Menu::create();
    menu->addChild(sized(10, 10));
    menu->addChild(sized(10, 10));
    // One row of three is asked for while the menu holds two items. A new item stands at (0, 0),
    // so finding it there shows that it was not placed.
    menu->alignItemsInColumns(3, 0);
    EXPECT_EQ(menu->getChildren().at(0)->getPosition(), Vec2(0, 0));
}

}  // namespace
