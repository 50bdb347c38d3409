// The prompts shown during play.
#include "front/Interfaces.h"

#include "front/Interface.h"
#include "play/Game.h"

namespace Interfaces {

void death()
{
    Interface* widget = Interface::get();
    widget->screen = &death;
    for (const char* key : {"menuContinue", "menuQuit"}) {
        widget->pushChoice().text = Game::getLocalizedString(key);
    }
    widget->align(-0.1f, 0.15f);
}

}  // namespace Interfaces
