// The controller screens: each opens the binding panel for one player, the
// reset ones after deleting that player's bindings.
#include "front/Interfaces.h"

#include "front/ControllerInterface.h"
#include "front/Interface.h"
#include "play/Game.h"
#include "scene/GXNode.h"

namespace {

// The panel is built once the widget knows where it builds (its create
// hook); the widget's back screen follows when the panel is done.
void openPanel(void (*self)(), int player)
{
    Interface* widget = Interface::get();
    widget->screen = self;
    widget->backScreen = &Interfaces::input;
    widget->flags |= Interface::kSteadyCursor;
    widget->createHook = [player](gx::Node& parent, float) {
        Interface* menu = Interface::get();
        ControllerInterface* panel = ControllerInterface::create();
        if (panel == nullptr) {
            return;
        }
        (void)panel->init(parent, Game::getMyPlayerEid(0), player, menu->textColor);
        (void)panel->nextBinding();
        menu->extraItems.push_back(panel);
    };
}

}  // namespace

namespace Interfaces {

bool isControllerScreen(void (*screen)())
{
    return screen == &controller1 || screen == &controller2;
}

void controller1()
{
    openPanel(&controller1, 0);
}

void controller2()
{
    openPanel(&controller2, 1);
}

void controller1reset()
{
    Game::clearBindings(0);
    openPanel(&controller1, 0);
}

void controller2reset()
{
    Game::clearBindings(1);
    openPanel(&controller2, 1);
}

}  // namespace Interfaces
