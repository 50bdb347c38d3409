#pragma once
// The game-pad side of input. Pads come from a joystick source (the input
// library's joysticks in the game, the window layer's when that library
// cannot start), and controllers that the community service manages come
// as named digital actions mapped onto the same codes. Each device is named
// by a 16-bit hash, and its axes, hats and buttons become input codes of the keyboard's
// 32-bit form: the hash in the upper 16 bits, the control in the lower
// (axis a's halves 1000 + 2a and 1001 + 2a, hat p's east, west, north and
// south 1024 + 4p .. 1027 + 4p, button b 1040 + b). A threshold decides when
// a control is pressed; each press and release is reported once per fixed
// step to InputSystem::setButtonDown with the pad's input type.
//
// A pad of a known layout (its family) gets default bindings the first time
// it is seen unbound; rumbles queued for a player play on the force feedback
// of that player's pad; after each scan the log describes every device once.
//
// The rest of the game reaches the one instance through Input's static
// functions. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "play/Input.h"

namespace OIS {
class ForceFeedback;
}

class ForceFeedbackSteam;

// Where pads come from: slots 0 .. count - 1 of connected devices, each
// described once and read whole every step.
class JoystickSource {
public:
    struct Device {
        int id = 0;  // the source's own number for the device
        std::string vendor;
        int buttons = 0;
        int axes = 0;
        int sliders = 0;
        int povs = 0;
        int vector3s = 0;
    };
    // Axis values -32768..32767; hat directions as bits north 0x1, south
    // 0x10, east 0x100, west 0x1000; buttons down or not.
    struct State {
        std::vector<int> axes;
        std::vector<uint32_t> povs;
        std::vector<bool> buttons;
    };
    static constexpr uint32_t kPovNorth = 0x1;
    static constexpr uint32_t kPovSouth = 0x10;
    static constexpr uint32_t kPovEast = 0x100;
    static constexpr uint32_t kPovWest = 0x1000;

    // The input library behind the source, for the log's report.
    struct System {
        unsigned version = 0;  // major << 16 | minor << 8 | patch
        std::string name;
        int joysticks = 0;     // all the library sees, not only those used
    };

    virtual ~JoystickSource() = default;
    // Whether pads can be read at all (the game needs its window).
    virtual bool isAvailable() = 0;
    // Opens the devices anew; their number.
    virtual int count() = 0;
    virtual Device describe(int slot) = 0;
    // Fills state in place (its vectors keep their room from step to step).
    virtual void read(int slot, State& state) = 0;
    // The slot's force feedback, owned by the source's device; null for none.
    virtual OIS::ForceFeedback* forceFeedback(int) { return nullptr; }
    // False while no input system exists.
    virtual bool describeSystem(System&) { return false; }

    // The input library's joysticks, or the window layer's when that
    // library cannot start.
    static std::unique_ptr<JoystickSource> createDesktop();
};

class Controllers {
public:
    static constexpr int kMaxJoysticks = 8;
    // A magnitude above this counts as pressed (about 46 % of a full
    // deflection); one threshold both ways, judged afresh at every event.
    static constexpr int kAxisThreshold = 15073;
    // With rescans on, pads are looked for again after this long without a
    // press or release.
    static constexpr double kRefreshIdle = 1.618;
    // Buttons and hat directions read this value when on.
    static constexpr int kOn = 32769;

    enum GamepadCodes : uint32_t {
        kAxisFirst = 1000,
        kAxisLast = 1015,
        kPovFirst = 1024,
        kButtonFirst = 1040,
        kButtonLast = 1055,
    };

    Controllers();
    ~Controllers();

    static Controllers& get();
    // Replaces the source and starts over as at launch (tests): no device
    // known or described, no rumble queued; the next step rescans.
    void setSource(std::unique_ptr<JoystickSource> source);

    // ---- families and default bindings --------------------------------------------
    // The binding family of a pad on a platform ("linux", "windows"); empty
    // for none.
    static std::string familyOf(const std::string& platform, InputType type, int axes, int buttons, int povs);
    // Default bindings by family (codes without a device); "steam" entries
    // keep their own player.
    static const std::map<std::string, std::vector<Input::DefaultBinding>>& defaultBindings();
    static const std::map<std::string, std::vector<uint32_t>>& defaultInvertedAxes();
    // Gives the player's family defaults to the only family of unbound pads,
    // unless the player already uses a connected controller.
    void setAutoBindings(int player);
    const std::string& getFamily(int slot) const;

    // ---- controllers managed by the community service ----------------------------------
    // Digital action name -> control.
    static const std::map<std::string, uint32_t>& steamActions();
    static int steamId(uint64_t handle);
    void setupSteamControllers();
    void pollSteamControllers();
    void setActionSet(const std::string& name);
    // Opens the service's binding panel for the controllers of that device.
    void showSteamBindingPanel(uint16_t hash);
    int getSteamControllerCount() const { return static_cast<int>(_steamControllers.size()); }

    // ---- rumble ---------------------------------------------------------------------
    void queueRumble(int player, float attack, float sustain, float fade, float strength, float jitter);
    const std::vector<Input::Rumble>& getRumbles() const { return _rumbles; }
    void clearRumbles();
    // One step of the queue on the devices' force feedback.
    void playRumbles(double dt);
    // The first effect type of the preference list that the device's force
    // feedback supports (cached); 0 for none.
    int getPreferredType(uint16_t hash);

    // ---- report ---------------------------------------------------------------------
    // The log's report after a scan: the input system once per run, then
    // each device the first time it is seen.
    void dump();

    // The device hash from the platform code and the device's description,
    // cached by the device's id until the next rebuild; the description
    // becomes the device's id text.
    uint16_t getDeviceHash(int id, int buttons, int axes, int sliders, int povs, int vector3s,
                           const std::string& vendor);
    // Marks the code pressed or released by the threshold (an inverted axis
    // half the other way round) and keeps the raw value.
    void setValue(uint32_t code, int value);

    // The pad events, as the source's readings turn into them.
    void axisMoved(uint16_t hash, int axis, int value);
    void povMoved(uint16_t hash, int pov, uint32_t directions);
    void buttonChanged(uint16_t hash, int button, bool down);

    // One fixed step: rescan when due, read the pads, report the step's
    // presses, then its releases, in ascending code order.
    void preTick(double dt);
    // Looks for pads again; rebuilds the tables when their number changed.
    void refresh();
    // With "controllerVerbosity" on at the last refresh, the camera label
    // shows every code's last raw value.
    void debugDisplay();

    void enableRefresh(bool on) { _refreshEnabled = on; }
    int getJoystickCount() const { return _joystickCount; }
    uint16_t getSlotHash(int slot) const;
    // The pad's type; the keyboard's for a device not known.
    InputType getDeviceType(uint16_t hash) const;
    bool hasDeviceType(uint16_t hash) const { return _deviceTypes.count(hash) != 0; }
    const std::map<uint32_t, int>& getValues() const { return _values; }

private:
    static InputType typeOfVendor(const std::string& vendor);
    void capture(int slot);
    void reportHeld(uint32_t code, uint32_t held);
    uint16_t steamHash(uint64_t handle);
    std::string describeFeedback(uint16_t hash) const;

    std::unique_ptr<JoystickSource> _source;
    bool _sourceReady = false;
    int _joystickCount = 0;
    std::vector<uint16_t> _slotHashes;
    std::vector<JoystickSource::Device> _devices;
    std::vector<JoystickSource::State> _lastStates;
    JoystickSource::State _reading;
    std::map<int, std::string> _families;
    std::map<uint16_t, OIS::ForceFeedback*> _ff;
    // The service's controllers' force feedback, owned here by handle so a
    // rescan reuses it.
    std::map<uint64_t, std::unique_ptr<ForceFeedbackSteam>> _steamFeedback;
    std::map<uint64_t, std::map<uint64_t, uint32_t>> _steamControllers;
    bool _steamInitialised = false;
    std::set<uint16_t> _loggedDevices;
    bool _headerLogged = false;
    std::vector<Input::Rumble> _rumbles;
    std::map<uint16_t, int> _preferredTypes;
    std::map<uint32_t, int> _values;
    std::set<uint32_t> _pressedCodes;
    std::set<uint32_t> _releasedCodes;
    std::map<uint32_t, bool> _downCodes;
    std::map<uint16_t, InputType> _deviceTypes;
    std::map<int, uint16_t> _deviceHashes;
    double _idleTime = 0;
    double _setupTime = 0;
    bool _refreshEnabled = false;
    bool _debugDisplay = false;
};
