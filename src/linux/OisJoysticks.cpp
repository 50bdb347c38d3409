// Game pads through the input library: one device object gives the pad's
// readings, its description and its force feedback. When the library cannot
// start, the window layer's joysticks serve instead (without force
// feedback).
#include <OISException.h>
#include <OISForceFeedback.h>
#include <OISInputManager.h>
#include <OISJoyStick.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Kit_log.h"
#include "base/Kit_platform.h"
#include "play/DesktopJoysticks.h"
#include "play/Controllers.h"

namespace {

// Reads game pads through OIS, or through a window-layer source while the input system cannot be
// made. count() is the scan and has to run first: it either fills _manager and _sticks or sets
// _fallback, and the other methods then answer for slots below the number it returned. While
// _fallback is set, describe() and read() go to it, forceFeedback() gives null and
// describeSystem() gives false. A scan destroys the sticks of the one before, so no stick or force
// feedback pointer may be kept across count().
class OisJoysticks : public JoystickSource {
public:
    ~OisJoysticks() override { close(); }

    bool isAvailable() override { return Kit::getWindowHandle() != 0; }

    // The input system is made anew on the window at every scan, so every
    // device is opened afresh.
    int count() override
    {
        // The old system must go before _manager is overwritten; otherwise its sticks would have
        // nothing left to destroy them.
        close();
        try {
            OIS::ParamList params;
            params.insert(std::make_pair(std::string("WINDOW"), std::to_string(Kit::getWindowHandle())));
            _manager = OIS::InputManager::createInputSystem(params);
        } catch (const OIS::Exception& e) {
            Kit::log("Could not make the input system: %s", e.eText);
            _manager = nullptr;
        }
        if (_manager == nullptr) {
            // The fallback survives repeated failed scans and is simply counted again; it is made
            // only when there is none.
            if (_fallback == nullptr) {
                _fallback = createWindowJoysticks();
            }
            return _fallback->count();
        }
        // The other methods test _fallback before they look at _sticks, so leaving it set would
        // hide the pads opened below.
        _fallback.reset();
        const int n = std::min(_manager->getNumberOfDevices(OIS::OISJoyStick), Controllers::kMaxJoysticks);
        try {
            for (int slot = 0; slot < n; ++slot) {
                // false asks for unbuffered input: readings are fetched by capture() in read(),
                // not sent to a listener.
                auto* stick = static_cast<OIS::JoyStick*>(_manager->createInputObject(OIS::OISJoyStick, false, ""));
                // Stored before the force feedback step, so that close() still destroys this stick
                // if that step throws.
                _sticks.push_back(stick);
                if (auto* feedback = static_cast<OIS::ForceFeedback*>(stick->queryInterface(OIS::Interface::ForceFeedback))) {
                    feedback->setMasterGain(1.0f);
                }
            }
        } catch (const OIS::Exception& e) {
            // The pads opened before it stay in use.
            Kit::log("Exception raised on joystick creation: %s", e.eText);
        }
        // The first failure ends the loop: with three pads reported and the second failing, the
        // answer is 1 and the third is not tried.
        return static_cast<int>(_sticks.size());
    }

    Device describe(int slot) override
    {
        if (_fallback != nullptr) {
            return _fallback->describe(slot);
        }
        Device device;
        OIS::JoyStick* stick = at(slot);
        if (stick == nullptr) {
            return device;
        }
        device.id = stick->getID();
        device.vendor = stick->vendor();
        device.buttons = stick->getNumberOfComponents(OIS::OIS_Button);
        device.axes = stick->getNumberOfComponents(OIS::OIS_Axis);
        device.sliders = stick->getNumberOfComponents(OIS::OIS_Slider);
        device.povs = stick->getNumberOfComponents(OIS::OIS_POV);
        device.vector3s = stick->getNumberOfComponents(OIS::OIS_Vector3);
        return device;
    }

    void read(int slot, State& state) override
    {
        if (_fallback != nullptr) {
            _fallback->read(slot, state);
            return;
        }
        OIS::JoyStick* stick = at(slot);
        // Emptied so that the caller does not go on seeing the readings of a pad that is gone.
        if (stick == nullptr) {
            state.axes.clear();
            state.povs.clear();
            state.buttons.clear();
            return;
        }
        // An unbuffered stick refreshes its state here; without this call the same old readings
        // would come back.
        stick->capture();
        const OIS::JoyStickState& now = stick->getJoyStickState();
        state.axes.resize(now.mAxes.size());
        for (size_t i = 0; i < now.mAxes.size(); ++i) {
            state.axes[i] = now.mAxes[i].abs;
        }
        // The library's direction bits are the pads' own (north 0x1, south
        // 0x10, east 0x100, west 0x1000).
        const int povs = stick->getNumberOfComponents(OIS::OIS_POV);
        // The state holds at most four hats, so a pad reporting 6 gives 4 entries and a negative
        // count gives none.
        state.povs.resize(static_cast<size_t>(std::clamp(povs, 0, 4)));
        for (size_t i = 0; i < state.povs.size(); ++i) {
            state.povs[i] = static_cast<uint32_t>(now.mPOV[i].direction);
        }
        state.buttons.assign(now.mButtons.begin(), now.mButtons.end());
    }

    OIS::ForceFeedback* forceFeedback(int slot) override
    {
        OIS::JoyStick* stick = _fallback == nullptr ? at(slot) : nullptr;
        return stick != nullptr ? static_cast<OIS::ForceFeedback*>(stick->queryInterface(OIS::Interface::ForceFeedback))
                                : nullptr;
    }

    bool describeSystem(System& system) override
    {
        if (_manager == nullptr) {
            return false;
        }
        system.version = OIS::InputManager::getVersionNumber();
        // The library's Linux back end calls itself after its window system
        // ("X11InputManager"); the report names the platform's back end.
        system.name = "Linux";
        // This is the library's full count, which can exceed the kMaxJoysticks that count() opens.
        system.joysticks = _manager->getNumberOfDevices(OIS::OISJoyStick);
        return true;
    }

private:
    OIS::JoyStick* at(int slot) const
    {
        // A slot of -1, or one past the end after a scan that found fewer pads, gives null.
        return slot >= 0 && static_cast<size_t>(slot) < _sticks.size() ? _sticks[static_cast<size_t>(slot)] : nullptr;
    }

    void close()
    {
        // Sticks are destroyed through the manager that made them, so they go before it. Without a
        // manager this only clears the list, so a second close() does no harm.
        if (_manager != nullptr) {
            for (OIS::JoyStick* stick : _sticks) {
                _manager->destroyInputObject(stick);
            }
            OIS::InputManager::destroyInputSystem(_manager);
            _manager = nullptr;
        }
        _sticks.clear();
    }

    OIS::InputManager* _manager = nullptr;
    std::vector<OIS::JoyStick*> _sticks;
    std::unique_ptr<JoystickSource> _fallback;
};

}  // namespace

std::unique_ptr<JoystickSource> JoystickSource::createDesktop()
{
    return std::make_unique<OisJoysticks>();
}
