#pragma once
// Controllers of the community service for GL tests of the screens that
// switch their action sets.

#include <cstdint>
#include <string>

#include "base/ValTree.h"
#include "game/FakePads.h"
#include "play/Controllers.h"
#include "play/Game.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/Steam.h"
#include "steam/SteamStandIn.h"
#include "support/TestSupport.h"
#include "systems/InputSystem_testing.h"

namespace gltest {

// Two controllers of the community service, signed on, with the game's two
// action sets; everything they leave behind (pads, bindings, the save file,
// pending presses) goes with the object.
class ServiceControllers {
public:
    static constexpr uint64_t kFirst = 0x5500000001ull;
    static constexpr uint64_t kSecond = 0x5500000002ull;

    ServiceControllers()
    {
        Game::setSavePath(_root.file("Saves.txt"));
        SteamStandIn::reset();
        inputstate::reset();
        gametest::useFakePads(_pads);
        SteamStandIn::startService(480, 76561190000000001ull, "Me");
        SteamStandIn::defineActionSet("InGameControls", {"up", "down", "left", "right", "A", "B"});
        SteamStandIn::defineActionSet("MenuControls",
                                      {"menu_up", "menu_down", "menu_left", "menu_right", "menu_A", "menu_B"});
        SteamStandIn::connectController(kFirst);
        SteamStandIn::connectController(kSecond);
        Kit::communityLogin();
        step();  // the first step finds them
    }
    ~ServiceControllers()
    {
        gametest::restoreDesktopPads();
        SteamStandIn::reset();
        Kit::communityLogin();  // signed off again
        inputstate::reset();
        Input::clearBindings(0);
        Input::clearBindings(1);
        Game::getSaves().clear();
        Game::setSavePath(_savedPath);
    }
    ServiceControllers(const ServiceControllers&) = delete;
    ServiceControllers& operator=(const ServiceControllers&) = delete;

    static void step() { Controllers::get().preTick(Tick::kStep); }
    // The set active on both controllers; "(differ)" when they disagree.
    static std::string activeSet()
    {
        const std::string first = SteamStandIn::activeActionSet(kFirst);
        return first == SteamStandIn::activeActionSet(kSecond) ? first : "(differ)";
    }
    // The press and release bits waiting for the input system.
    static uint32_t pending(uint32_t code)
    {
        auto found = inputstate::inputBuffer.find(code);
        const uint32_t bits = found != inputstate::inputBuffer.end() ? found->second : 0;
        return bits & (inputstate::kPendingPress | inputstate::kPendingRelease);
    }

private:
    testsupport::TempDir _root;
    std::string _savedPath = Game::getSavePath();
    gametest::FakePads _pads;
};

}  // namespace gltest
