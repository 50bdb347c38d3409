// The controller screens shown before the save slots on a first start.
#include "front/Interfaces.h"

#include "front/Interface.h"
#include "scene/GXNode.h"

namespace {

// Shows the widget's back screen on the next frame: the screen has nothing
// to offer yet, so the player goes on to what it leads to. The move waits a
// frame because the back screen is set by whoever showed this one.
void handOverToBackScreen(void (*self)())
{
    Interface* widget = Interface::get();
    widget->screen = self;
    widget->createHook = [self](gx::Node& parent, float) {
        gx::Node* where = &parent;
        parent.scheduleOnce(
            [self, where](float) {
                Interface* menu = Interface::get();
                if (menu->screen == self && menu->backScreen) {
                    const Screen back = menu->backScreen;
                    menu->show(back, where);
                }
            },
            0, "controllerHandOver");
    };
}

}  // namespace

namespace Interfaces {

void controller1()
{
    handOverToBackScreen(&controller1);
}

void controller1reset()
{
    handOverToBackScreen(&controller1reset);
}

}  // namespace Interfaces
