// Controllers that the community service manages: each becomes one more pad
// with a device hash, the steam input type, force feedback made of haptic
// pulses and the "steam" defaults; its digital actions are polled once per
// step onto fixed codes.
#include <array>
#include <string>

#include "base/Kit_log.h"
#include "play/Controllers.h"
#include "play/Controllers_local.h"
#include "play/Game.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "services/SteamInput.h"

namespace {

// The service's controllers are described to the hash as a pad of this
// layout.
constexpr int kSteamPadButtons = 15;
constexpr int kSteamPadAxes = 6;
const char* const kSteamPadVendor = "Steam Controller";
const char* const kInGameSet = "InGameControls";

}  // namespace

const std::map<std::string, uint32_t>& Controllers::steamActions()
{
    // The menu actions share the in-game codes, so one binding serves both
    // sets; the p2 actions carry the second player's controls.
    static const std::map<std::string, uint32_t> table = {
        {"up", 1000},      {"down", 1001},      {"left", 1003},      {"right", 1002},     {"A", 1040},
        {"B", 1041},       {"X", 1042},         {"Y", 1043},         {"L", 1044},         {"R", 1045},
        {"select", 1046},  {"start", 1047},     {"p2up", 1004},      {"p2down", 1005},    {"p2left", 1007},
        {"p2right", 1006}, {"p2A", 1048},       {"p2B", 1049},       {"menu_up", 1000},   {"menu_down", 1001},
        {"menu_left", 1003}, {"menu_right", 1002}, {"menu_A", 1040}, {"menu_B", 1041},
    };
    return table;
}

int Controllers::steamId(uint64_t handle)
{
    return static_cast<int>(static_cast<uint32_t>(handle * 256));
}

uint16_t Controllers::steamHash(uint64_t handle)
{
    return getDeviceHash(steamId(handle), kSteamPadButtons, kSteamPadAxes, 0, 0, 0, kSteamPadVendor);
}

void Controllers::setupSteamControllers()
{
    if (!SteamInput::exists()) {
        return;
    }
    _steamControllers.clear();
    if (!_steamInitialised) {
        SteamInput::init();
        _steamInitialised = true;
    }
    SteamInput::runFrame();
    std::array<uint64_t, SteamInput::kMaxControllers> handles{};
    const int n = SteamInput::connected(handles.data());
    for (int i = 0; i < n; ++i) {
        const uint64_t h = handles[static_cast<size_t>(i)];
        const uint16_t hash = steamHash(h);
        const uint32_t base = static_cast<uint32_t>(hash) << 16;
        _deviceTypes[hash] = kInputSteam;
        if (_ff.count(hash) == 0) {
            std::unique_ptr<ForceFeedbackSteam>& owned = _steamFeedback[h];
            if (owned == nullptr) {
                owned = std::make_unique<ForceFeedbackSteam>(h);
            }
            _ff[hash] = owned.get();
        }
        SteamInput::activateActionSet(h, SteamInput::actionSetHandle(kInGameSet));
        std::map<uint64_t, uint32_t>& actions = _steamControllers[h];
        for (const auto& [name, control] : steamActions()) {
            const uint64_t action = SteamInput::digitalActionHandle(name);
            if (action != 0) {
                actions[action] = base | control;
            }
        }
        if (Input::hasBindings(base)) {
            if (_loggedDevices.count(hash) == 0) {
                Kit::log("[%d] Not setting Steam controller bindings for %x because it already has bindings",
                         Tick::getTick(), hash);
            }
            continue;
        }
        // Unlike a pad's, these keep their own players: one controller can
        // drive both heroes.
        for (const Input::DefaultBinding& entry : defaultBindings().at("steam")) {
            Game::saveBinding(base | entry.code, entry.binding);
        }
    }
}

void Controllers::pollSteamControllers()
{
    if (_steamControllers.empty() || !SteamInput::exists()) {
        return;
    }
    SteamInput::runFrame();
    for (const auto& [controller, actions] : _steamControllers) {
        for (const auto& [action, code] : actions) {
            const SteamInput::Digital data = SteamInput::digitalAction(controller, action);
            if (!data.active) {
                continue;  // the active set's action of the same code decides
            }
            const int value = data.on ? kOn : 0;
            auto known = _values.find(code);
            if (known == _values.end() || known->second != value) {
                setValue(code, value);
            }
        }
    }
}

void Controllers::setActionSet(const std::string& name)
{
    if (!SteamInput::exists()) {
        return;
    }
    const uint64_t set = SteamInput::actionSetHandle(name);
    for (const auto& entry : _steamControllers) {
        SteamInput::activateActionSet(entry.first, set);
        Kit::log("[%d] Activated action set %llx for %x", Tick::getTick(), static_cast<unsigned long long>(set),
                 steamHash(entry.first));
    }
}

void Controllers::showSteamBindingPanel(uint16_t hash)
{
    if (!SteamInput::exists()) {
        return;
    }
    for (const auto& entry : _steamControllers) {
        if (steamHash(entry.first) == hash) {
            SteamInput::showBindingPanel(entry.first);
        }
    }
}
