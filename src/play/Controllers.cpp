// Game pads: device hashes, thresholds, and one report per press and
// release per step; the service's controllers as pads; rumble; the log's
// report of the devices.
#include "play/Controllers.h"

#include <OISForceFeedback.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "play/Controllers_local.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "base/KitTypes.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_text.h"
#include "play/Tick.h"
#include "services/SteamInput.h"
#include "systems/InputSystem.h"

namespace {

// Within this long after the pads were (re)opened, an axis at an end of its
// range is taken for a device settling, not for the player.
constexpr double kSettleTime = 1.0;
// Both ends of the signed 16-bit range; axisMoved compares against them to spot a device that is
// still settling.
constexpr int kAxisMax = 32767;
constexpr int kAxisMin = -32768;
// Eight axes at two codes each fill 1000 to 1015 exactly, so a higher axis number would run past
// the axis codes.
constexpr int kMaxAxes = 8;
// Four hats at four codes each fill 1024 to 1039, right up to the first button code.
constexpr int kMaxPovs = 4;
constexpr int kMaxButtonIndex = 15;
// The span from the first axis code to the last button code: 1055 - 1000 + 1.
constexpr int kPadControls = 56;

bool isAxisHalf(uint32_t control)
{
    return control >= Controllers::kAxisFirst && control <= Controllers::kAxisLast;
}

template <class T>
T at(const std::vector<T>& values, size_t i)
{
    // An index past the end reads as zero or false. After a rescan the last states are empty, so
    // only controls that are off neutral produce events on the first reading.
    return i < values.size() ? values[i] : T();
}

}  // namespace

Controllers::Controllers() : _source(JoystickSource::createDesktop())
{
    // The service layer's state is made first, so it outlives this object,
    // whose destructor still speaks to it.
    (void)SteamInput::exists();
}

Controllers::~Controllers()
{
    // The service is shut down only if it was initialised here and its own state still exists.
    if (_steamInitialised && SteamInput::exists()) {
        SteamInput::shutdown();
    }
    _rumbles.clear();
    _ff.clear();
    _source.reset();  // the input system goes before the objects it serves
}

Controllers& Controllers::get()
{
    static Controllers controllers;
    return controllers;
}

void Controllers::setSource(std::unique_ptr<JoystickSource> source)
{
    // The feedback pointers belong to the old source's devices, so they and the rumbles that play
    // on them must go before the source is replaced.
    _rumbles.clear();
    _ff.clear();
    _source = std::move(source);
    _devices.clear();
    _families.clear();
    _steamControllers.clear();
    _steamFeedback.clear();
    _steamInitialised = false;
    _loggedDevices.clear();
    _headerLogged = false;
    _preferredTypes.clear();
    _sourceReady = false;
    _joystickCount = 0;
    _slotHashes.clear();
    _lastStates.clear();
    _values.clear();
    _pressedCodes.clear();
    _releasedCodes.clear();
    _downCodes.clear();
    _deviceTypes.clear();
    _deviceHashes.clear();
    _idleTime = 0;
    // Zero makes the next preTick call refresh, which fills the slot tables again; until then the
    // joystick count of 0 keeps capture away from the emptied vectors.
    _setupTime = 0;
    _refreshEnabled = false;
    _debugDisplay = false;
}

uint16_t Controllers::getDeviceHash(int id, int buttons, int axes, int sliders, int povs, int vector3s,
                                    const std::string& vendor)
{
    // A cached id returns at once and the other arguments are ignored, so refresh has to clear the
    // cache before it describes devices again.
    auto cached = _deviceHashes.find(id);
    if (cached != _deviceHashes.end()) {
        return cached->second;
    }
    // The id is part of the text, so two pads of the same model in different slots of the source
    // still give different texts.
    const std::string text = Game::getPlatformCode() + "." + std::to_string(id) + "." + std::to_string(buttons) +
                             "." + std::to_string(axes) + "." + std::to_string(sliders) + "." +
                             std::to_string(povs) + "." + std::to_string(vector3s) + "." + vendor + ".";
    const uint16_t hash = Kit::hash16(text.c_str());
    _deviceHashes[id] = hash;
    Input::setDeviceID(static_cast<uint32_t>(hash) << 16, text);
    return hash;
}

void Controllers::setValue(uint32_t code, int value)
{
    const int magnitude = std::abs(value);
    // An inverted half counts as pressed at small magnitudes: 15073 is pressed and 15074 is not.
    // Exactly 0 is excluded because axisMoved writes 0 to the half that is not in use, which would
    // otherwise read as a press.
    const bool pressed = Input::isInvertedAxis(code) ? (value != 0 && magnitude <= kAxisThreshold)
                                                     : magnitude > kAxisThreshold;
    if (pressed) {
        _pressedCodes.insert(code);
        // A press cancels a release waiting in the same step, but a release leaves a waiting press
        // in place, so a quick tap is still reported as down and then up.
        _releasedCodes.erase(code);
    } else {
        _releasedCodes.insert(code);
    }
    _values[code] = value;
}

void Controllers::axisMoved(uint16_t hash, int axis, int value)
{
    // The skipped reading is still stored by capture as the last state, so an axis resting at its
    // end stays silent until its value changes.
    if (std::abs(value) > kAxisThreshold && _setupTime < kSettleTime && (value >= kAxisMax || value <= kAxisMin)) {
        return;
    }
    const uint32_t base = (static_cast<uint32_t>(hash) << 16) + kAxisFirst + 2 * static_cast<uint32_t>(clampi(axis, 0, kMaxAxes - 1));
    const uint32_t current = value < 0 ? base + 1 : base;
    const uint32_t other = value < 0 ? base : base + 1;
    // The opposite half is released first, so a stick thrown from one side to the other never
    // leaves both halves pressed. For axis 1 at -20000, code 1002 gets 0 and code 1003 gets
    // -20000.
    setValue(other, 0);
    setValue(current, value);
}

void Controllers::povMoved(uint16_t hash, int pov, uint32_t directions)
{
    const uint32_t base = (static_cast<uint32_t>(hash) << 16) + kPovFirst + 4 * static_cast<uint32_t>(clampi(pov, 0, kMaxPovs - 1));
    const struct {
        uint32_t flag;
        uint32_t offset;
    } sides[] = {{JoystickSource::kPovNorth, 2}, {JoystickSource::kPovSouth, 3}, {JoystickSource::kPovEast, 0},
                 {JoystickSource::kPovWest, 1}};
    // All four sides are written each time, so a side the hat has left is released. For hat 0 at
    // 0x101 (north and east), 1026 and 1024 turn on while 1027 and 1025 get 0.
    for (const auto& side : sides) {
        setValue(base + side.offset, (directions & side.flag) != 0 ? kOn : 0);
    }
}

void Controllers::buttonChanged(uint16_t hash, int button, bool down)
{
    if (button < 0) {
        return;
    }
    // Buttons from index 15 upwards share the last code, 1055, which keeps them inside the button
    // range.
    setValue((static_cast<uint32_t>(hash) << 16) + kButtonFirst + static_cast<uint32_t>(std::min(button, kMaxButtonIndex)),
             down ? kOn : 0);
}

// Compares a fresh reading of the slot with the previous one and turns only the differences into
// events. The slot must be below the joystick count, since refresh sizes the per-slot vectors to
// it.
void Controllers::capture(int slot)
{
    const auto i = static_cast<size_t>(slot);
    _source->read(slot, _reading);
    const JoystickSource::State& now = _reading;
    const JoystickSource::State& last = _lastStates[i];
    const uint16_t hash = _slotHashes[i];
    for (size_t a = 0; a < now.axes.size(); ++a) {
        if (now.axes[a] != at(last.axes, a)) {
            axisMoved(hash, static_cast<int>(a), now.axes[a]);
        }
    }
    for (size_t p = 0; p < now.povs.size(); ++p) {
        if (now.povs[p] != at(last.povs, p)) {
            povMoved(hash, static_cast<int>(p), now.povs[p]);
        }
    }
    for (size_t b = 0; b < now.buttons.size(); ++b) {
        if (now.buttons[b] != at(last.buttons, b)) {
            buttonChanged(hash, static_cast<int>(b), now.buttons[b]);
        }
    }
    // Swapping hands the old vectors to the next read, so their storage is reused. It must come
    // last, because the references above point at both states.
    std::swap(_lastStates[i], _reading);
}

void Controllers::reportHeld(uint32_t code, uint32_t held)
{
    // Axis movement never displaces a held button, hat direction or key.
    const uint32_t current = Input::getHeldKeyCode();
    // The code decides whether the change may go through, and the other argument is what gets
    // stored. Releasing an axis therefore can't clear a button that is still held.
    if (isAxisHalf(code & Input::kCodeMask) && current != 0 && !isAxisHalf(current & Input::kCodeMask)) {
        return;
    }
    Input::setHeldControllerCode(held);
}

void Controllers::preTick(double dt)
{
    // A setup time of 0 means nothing has been scanned since launch or since setSource. Otherwise
    // a rescan needs rescans enabled and a quiet spell, so it doesn't interrupt play.
    if (_setupTime == 0 || (_refreshEnabled && _idleTime >= kRefreshIdle)) {
        refresh();
    }
    _idleTime += dt;
    _setupTime += dt;
    for (int slot = 0; slot < _joystickCount; ++slot) {
        capture(slot);
    }
    // Polled before the two loops below, so that codes it marks are reported in this same step.
    pollSteamControllers();
    for (uint32_t code : _pressedCodes) {
        // Remembered so that the release loop reports only codes that were reported down. The
        // upper 16 bits of the code give back the device hash for the type lookup.
        _downCodes[code] = true;
        InputSystem::setButtonDown(code, true, getDeviceType(static_cast<uint16_t>(code >> 16)));
        _idleTime = 0;
        reportHeld(code, code);
    }
    _pressedCodes.clear();
    for (uint32_t code : _releasedCodes) {
        auto down = _downCodes.find(code);
        if (down == _downCodes.end() || !down->second) {
            continue;  // never reported pressed
        }
        down->second = false;
        InputSystem::setButtonDown(code, false, getDeviceType(static_cast<uint16_t>(code >> 16)));
        _idleTime = 0;
        reportHeld(code, 0);
    }
    _releasedCodes.clear();
    playRumbles(dt);
}

InputType Controllers::typeOfVendor(const std::string& vendor)
{
    // Lower case lets the words match in any spelling. "Wireless Controller" must be the whole
    // name, since other makers' names may contain it; "Acme Wireless Controller" gives kInputMisc.
    const std::string v = lowercase(vendor);
    const auto has = [&v](const char* word) { return v.find(word) != std::string::npos; };
    if (has("xbox") || has("x-box") || has("microsoft")) {
        return kInputXbox360;
    }
    if (has("playstation") || has("sony") || v == "wireless controller") {
        return kInputPs;
    }
    return kInputMisc;
}

void Controllers::refresh()
{
    const double start = Kit::time();
    _debugDisplay = Game::getBoolSetting("controllerVerbosity", false);
    if (_source != nullptr && _source->isAvailable()) {
        // Opening the pads anew: their first readings count as events, the
        // settling filter starts over, and what still plays on the old
        // devices goes with them.
        if (_sourceReady) {
            _rumbles.clear();
            _joystickCount = 0;
            _setupTime = 0;
        }
        _sourceReady = true;
        _deviceTypes.clear();
        _deviceHashes.clear();
        _families.clear();
        // count() opens the devices anew and the feedback objects belong to those devices, so the
        // old pointers are dropped before it is called.
        _ff.clear();
        const int n = std::min(_source->count(), kMaxJoysticks);
        _joystickCount = n;
        _slotHashes.assign(static_cast<size_t>(n), 0);
        _devices.assign(static_cast<size_t>(n), JoystickSource::Device());
        _lastStates.assign(static_cast<size_t>(n), JoystickSource::State());
        for (int slot = 0; slot < n; ++slot) {
            const auto i = static_cast<size_t>(slot);
            const JoystickSource::Device device = _source->describe(slot);
            const uint16_t hash = getDeviceHash(device.id, device.buttons, device.axes, device.sliders, device.povs,
                                                device.vector3s, device.vendor);
            _slotHashes[i] = hash;
            _devices[i] = device;
            // Pads that share a hash also share one type, taken from the first of them.
            if (_deviceTypes.count(hash) == 0) {
                _deviceTypes[hash] = typeOfVendor(device.vendor.empty() ? "blank" : device.vendor);
            }
            _families[slot] =
                familyOf(Game::getPlatformCode(), _deviceTypes[hash], device.axes, device.buttons, device.povs);
            if (OIS::ForceFeedback* feedback = _source->forceFeedback(slot)) {
                _ff[hash] = feedback;
                feedback->setMasterGain(1.0f);
            }
        }
    }
    setupSteamControllers();
    // Needs the slot hashes and families filled above, and runs before dump because it checks what
    // has already been logged to decide on its own messages.
    setAutoBindings(0);
    dump();
    _idleTime = 0;
    Kit::log("[%d] Refreshing controllers took %dms", Tick::getTick(),
             static_cast<int>(std::lround((Kit::time() - start) * 1000)));
}

void Controllers::debugDisplay()
{
    if (!_debugDisplay) {
        return;
    }
    std::string text;
    for (const auto& [code, value] : _values) {
        const uint32_t control = code & Input::kCodeMask;
        // Folds controls beyond 1055 back onto the pad range so that they get a name: 1060 is
        // shown under the name of 1004, while the number printed before it stays 1060.
        const uint32_t named = Controllers::kAxisFirst + (control - Controllers::kAxisFirst) % kPadControls;
        text += Kit::format("%x ", control) + Input::unparseCode(named) + " " + std::to_string(value) + "\n";
    }
    GameScene::setCameraLabel(text, 255);
}

uint16_t Controllers::getSlotHash(int slot) const
{
    // The count is checked rather than the vector's size; 0 stands for no device.
    return slot >= 0 && slot < _joystickCount ? _slotHashes[static_cast<size_t>(slot)] : 0;
}

InputType Controllers::getDeviceType(uint16_t hash) const
{
    auto found = _deviceTypes.find(hash);
    return found != _deviceTypes.end() ? found->second : kInputKeyboard;
}
