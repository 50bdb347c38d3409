// Game pads through the window layer's joysticks (when the input library
// cannot start, and on Windows, where it is not built): every present
// joystick in the window layer's order, its axes turned to the 16-bit range
// and its hats to direction bits.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "play/DesktopJoysticks.h"
#include "base/Kit_platform.h"

namespace {

class DesktopJoysticks : public JoystickSource {
public:
    bool isAvailable() override { return Kit::getWindowHandle() != 0; }

    int count() override
    {
        _present.clear();
        for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
            if (glfwJoystickPresent(jid) == GLFW_TRUE) {
                _present.push_back(jid);
            }
        }
        return static_cast<int>(_present.size());
    }

    Device describe(int slot) override
    {
        Device device;
        const int jid = joystick(slot);
        if (jid < 0) {
            return device;
        }
        device.id = jid;
        const char* name = glfwGetJoystickName(jid);
        device.vendor = name != nullptr ? name : "";
        int axes = 0;
        int buttons = 0;
        int hats = 0;
        glfwGetJoystickAxes(jid, &axes);
        glfwGetJoystickButtons(jid, &buttons);
        glfwGetJoystickHats(jid, &hats);
        device.axes = axes;
        device.povs = hats;
        device.buttons = padButtons(buttons, hats);
        return device;
    }

    void read(int slot, State& state) override
    {
        state.axes.clear();
        state.povs.clear();
        state.buttons.clear();
        const int jid = joystick(slot);
        if (jid < 0) {
            return;
        }
        int count = 0;
        if (const float* axes = glfwGetJoystickAxes(jid, &count)) {
            for (int i = 0; i < count; ++i) {
                const float f = std::clamp(axes[i], -1.0f, 1.0f);
                state.axes.push_back(static_cast<int>(std::lround(f < 0 ? f * 32768.0f : f * 32767.0f)));
            }
        }
        int hats = 0;
        if (const unsigned char* values = glfwGetJoystickHats(jid, &hats)) {
            for (int i = 0; i < hats; ++i) {
                uint32_t bits = 0;
                bits |= (values[i] & GLFW_HAT_UP) != 0 ? kPovNorth : 0;
                bits |= (values[i] & GLFW_HAT_DOWN) != 0 ? kPovSouth : 0;
                bits |= (values[i] & GLFW_HAT_RIGHT) != 0 ? kPovEast : 0;
                bits |= (values[i] & GLFW_HAT_LEFT) != 0 ? kPovWest : 0;
                state.povs.push_back(bits);
            }
        }
        if (const unsigned char* buttons = glfwGetJoystickButtons(jid, &count)) {
            for (int i = 0; i < padButtons(count, hats); ++i) {
                state.buttons.push_back(buttons[i] == GLFW_PRESS);
            }
        }
    }

private:
    // The window layer lists each hat again as four buttons after the real
    // ones; the hats are read as hats.
    static int padButtons(int buttons, int hats) { return std::max(0, buttons - 4 * hats); }

    int joystick(int slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < _present.size() ? _present[static_cast<size_t>(slot)] : -1;
    }

    std::vector<int> _present;
};

}  // namespace

std::unique_ptr<JoystickSource> createWindowJoysticks()
{
    return std::make_unique<DesktopJoysticks>();
}
