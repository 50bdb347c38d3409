// A menu in a real window: touches made from the window's own touch path and
// mouse clicks sent to the window with xdotool select, activate and refuse
// as a player would see them.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "scene/GXMenu.h"
#include "scene/GXMenuItem.h"
#include "scene/GXScene.h"
#include "support/TestSupport.h"

extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace {

using gx::Menu;
using gx::MenuItem;

// An item that records what happens to it.
class Recorder : public MenuItem {
public:
    static Recorder* create(std::vector<std::string>* log, const std::string& name)
    {
        auto* item = new Recorder(log, name);
        item->initWithCallback([log, name](gx::Ref*) { log->push_back("activate " + name); });
        item->autorelease();
        return item;
    }
    void selected() override
    {
        MenuItem::selected();
        _log->push_back("select " + _name);
    }
    void unselected() override
    {
        MenuItem::unselected();
        _log->push_back("unselect " + _name);
    }

private:
    Recorder(std::vector<std::string>* log, std::string name) : _log(log), _name(std::move(name)) {}
    std::vector<std::string>* _log;
    std::string _name;
};

// A 200 x 100 window whose menu holds A (left half) and B (right half), each
// 80 x 40 around the window's middle row.
class Menus : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        _view = openAttached(200, 100);
        ASSERT_NE(_view, nullptr);
        gx::Director* director = gx::Director::getInstance();
        _scene = gx::Scene::create();
        _parent = gx::Node::create();
        _scene->addChild(_parent);
        _a = Recorder::create(&_log, "A");
        _b = Recorder::create(&_log, "B");
        for (auto* item : {_a, _b}) {
            item->setContentSize(gx::Size(80, 40));
        }
        _menu = Menu::create(_a, _b, nullptr);
        // The menu's origin is the window's centre.
        _a->setPosition(-50, 0);
        _b->setPosition(50, 0);
        _parent->addChild(_menu);
        director->runWithScene(_scene);
        director->mainLoop();
    }

    // View coordinates: origin at the window's top left.
    void touch(void (gx::GLView::*handle)(int, const intptr_t[], const float[], const float[]), intptr_t id, float x,
               float y)
    {
        (_view->*handle)(1, &id, &x, &y);
    }
    void begin(intptr_t id, float x, float y) { touch(&gx::GLView::handleTouchesBegin, id, x, y); }
    void move(intptr_t id, float x, float y) { touch(&gx::GLView::handleTouchesMove, id, x, y); }
    void end(intptr_t id, float x, float y) { touch(&gx::GLView::handleTouchesEnd, id, x, y); }

    gx::GLViewImpl* _view = nullptr;
    gx::Scene* _scene = nullptr;
    gx::Node* _parent = nullptr;
    Recorder* _a = nullptr;
    Recorder* _b = nullptr;
    Menu* _menu = nullptr;
    std::vector<std::string> _log;
};

TEST_F(Menus, ATouchThatMovesFromOneItemToAnotherActivatesOnlyTheLast)
{
    begin(1, 50, 50);
    EXPECT_EQ(_menu->getState(), Menu::State::TRACKING_TOUCH);
    // A second finger is refused while the first is tracked.
    begin(2, 150, 50);
    end(2, 150, 50);
    move(1, 150, 50);
    end(1, 150, 50);
    EXPECT_EQ(_log, (std::vector<std::string>{"select A", "unselect A", "select B", "unselect B", "activate B"}));
    EXPECT_EQ(_menu->getState(), Menu::State::WAITING);
}

TEST_F(Menus, TouchesOffTheItemsOrUnderAnInvisibleParentAreNotTaken)
{
    begin(1, 100, 5);  // between and above the items
    EXPECT_EQ(_menu->getState(), Menu::State::WAITING);
    end(1, 100, 5);

    begin(1, 50, 50);
    move(1, 100, 5);  // off every item: the end activates nothing
    end(1, 100, 5);
    EXPECT_EQ(_log, (std::vector<std::string>{"select A", "unselect A"}));

    _log.clear();
    _parent->setVisible(false);
    begin(1, 50, 50);
    end(1, 50, 50);
    _b->setEnabled(false);
    _parent->setVisible(true);
    begin(1, 150, 50);  // a disabled item is never hit
    end(1, 150, 50);
    EXPECT_TRUE(_log.empty());
}

// The pointer is the display's: a window that a test running beside it
// opens on a shared display may lie over this one and take the clicks, so
// this suite runs on an X server of its own.
class FocusedMenus : public Menus {};

TEST_F(FocusedMenus, MouseClicksOnTheWindowSelectAndActivateItems)
{
    const std::string window = std::to_string(glfwGetX11Window(_view->getWindow()));
    // Pressed over A, dragged to B and released there: only B activates.
    const std::string command = "xdotool windowraise " + window + " mousemove --sync --window " + window +
                                " 50 50 mousedown 1 mousemove --sync --window " + window +
                                " 150 50 mouseup 1";
    ASSERT_EQ(testsupport::runCommand(command), 0);
    gx::Director* director = gx::Director::getInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::find(_log.begin(), _log.end(), "activate B") == _log.end() &&
           std::chrono::steady_clock::now() < deadline) {
        director->mainLoop();
        glfwWaitEventsTimeout(0.01);
    }
    EXPECT_EQ(_log, (std::vector<std::string>{"select A", "unselect A", "select B", "unselect B", "activate B"}));
}

}  // namespace
