// The log's report of the controllers, for support: the input system once
// per run, then each device the first time it is seen.
#include <OISEffect.h>
#include <OISForceFeedback.h>
#include <OISPrereqs.h>

#include <string>

#include "base/Kit_log.h"
#include "play/Controllers.h"
#include "play/Input.h"

namespace {

std::string hexOf(unsigned value)
{
    return Kit::format("%x", value);
}

}  // namespace

std::string Controllers::describeFeedback(uint16_t hash) const
{
    auto found = _ff.find(hash);
    if (found == _ff.end() || found->second == nullptr) {
        return "\n\tFF: not detected";
    }
    OIS::ForceFeedback* feedback = found->second;
    std::string text = "\n\tFF: " + std::to_string(feedback->getFFAxesNumber()) + " axes";
    const OIS::ForceFeedback::SupportedEffectList& effects = feedback->getSupportedEffects();
    if (effects.empty()) {
        return text + ", no effects found";
    }
    text += ", effects:";
    for (const auto& effect : effects) {
        text += " ";
        text += OIS::Effect::getEffectTypeName(effect.second);
    }
    return text;
}

void Controllers::dump()
{
    if (!_headerLogged) {
        _headerLogged = true;
        // Without an input system (no window, or the library could not
        // start) the header says so and counts the pads in use; the
        // service's controllers count either way.
        JoystickSource::System system;
        if (_source == nullptr || !_source->describeSystem(system)) {
            // The version the library's headers describe: what its
            // getVersionNumber answers, and known where only the library's
            // platform-free part is built (Windows).
            system.version = OIS_VERSION;
            system.name = "no input system";
            system.joysticks = _joystickCount;
        }
        const unsigned v = system.version;
        std::string header = Kit::format("OIS v%u.%u.%u Custom", v >> 16, (v >> 8) & 255, v & 255);
        header += "\n\t" + system.name;
        header += "\n\t" + std::to_string(system.joysticks + getSteamControllerCount()) + " joysticks";
        Kit::log("%s", header.c_str());
    }
    for (int slot = 0; slot < _joystickCount; ++slot) {
        const uint16_t hash = getSlotHash(slot);
        if (!_loggedDevices.insert(hash).second) {
            continue;
        }
        const JoystickSource::Device& d = _devices[static_cast<size_t>(slot)];
        const std::string entry =
            "Joystick " + std::to_string(slot + 1) + "\n\tVendor: " + d.vendor + "\n\tID: " +
            Input::getDeviceID(static_cast<uint32_t>(hash) << 16) + "\n\tDevice ID: " + std::to_string(d.id) +
            "\n\tHash: " + hexOf(hash) + "\n\tAxes: " + std::to_string(d.axes) + "\n\tSliders: " +
            std::to_string(d.sliders) + "\n\tPOV/HATs: " + std::to_string(d.povs) + "\n\tButtons: " +
            std::to_string(d.buttons) + "\n\tVector3: " + std::to_string(d.vector3s) + describeFeedback(hash);
        Kit::log("%s", entry.c_str());
    }
    int number = _joystickCount;
    for (const auto& controller : _steamControllers) {
        const uint16_t hash = steamHash(controller.first);
        if (!_loggedDevices.insert(hash).second) {
            continue;
        }
        ++number;
        const std::string entry = "Joystick " + std::to_string(number) + "\n\tVendor: Steam\n\tID: " +
                                  Input::getDeviceID(static_cast<uint32_t>(hash) << 16) + "\n\tDevice ID: " +
                                  std::to_string(steamId(controller.first)) + "\n\tHash: " + hexOf(hash);
        Kit::log("%s", entry.c_str());
    }
}
