// The save-slot menu of the title screen.
#include "front/Interfaces.h"

#include "base/Kit_log.h"
#include "front/Interface.h"
#include "front/TitleLayer.h"
#include "look/Kit_display.h"
#include "play/Game.h"

namespace {

constexpr int kSlots = 3;
constexpr float kSlotStep = 0.1875f;

// Starts the game of a slot: a slot without a game gets a new one first.
void startSlot(int slot)
{
    Game::setSaveGameIndex(slot);
    if (!Game::hasSaveGame(slot)) {
        Game::newGame("");
    }
    if (TitleLayer* title = TitleLayer::get()) {
        title->startGame();
    }
}

}  // namespace

namespace Interfaces {

void saves()
{
    Game::flushSettings(true);
    Interface* widget = Interface::get();
    TitleLayer* title = TitleLayer::get();
    if (title == nullptr) {
        return;
    }
    widget->screen = &saves;
    widget->backScreen = nullptr;
    const auto px = static_cast<float>(Kit::pixel());
    gx::Vec2 position(-0.4256f, 0.4167f);
    for (int slot = 0; slot < kSlots; ++slot) {
        Game::setSaveGameIndex(slot);
        const bool hasGame = Game::hasSaveGame(slot);
        Choice& choice = widget->pushChoice();
        choice.position = position;
        choice.size = gx::Size(title->getWindowSize().width, 36 * px);
        position.y -= kSlotStep;
        const std::string seed = Game::getSaveGameKeyVal("megaSeed");
        choice.text = hasGame && !seed.empty() ? seed : Game::getLocalizedString(hasGame ? Kit::format("menuSlot%c", 'A' + slot) : "menuEmpty");
        choice.nextScreen = [slot] { startSlot(slot); };
    }
    Game::setSaveGameIndex(0);
    Choice& quit = widget->pushChoice();
    quit.position = position;
    quit.text = Game::getLocalizedString("menuQuitDesktop");
    quit.nextScreen = [] {
        if (TitleLayer* layer = TitleLayer::get()) {
            layer->doExit();
        }
    };
}

}  // namespace Interfaces
