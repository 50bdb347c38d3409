#pragma once
// Pads for tests: a joystick source whose devices, readings, force feedback
// and input system a test sets, and a force feedback that records what is
// played on it. Installed with Controllers::get().setSource; the game's own
// source goes back with restoreDesktopPads.

#include <OISEffect.h>
#include <OISForceFeedback.h>

#include <memory>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "play/Controllers.h"
#include "play/Input.h"
#include "play/Tick.h"

namespace gametest {

// One call on a force feedback, with the effect's force as it stood then.
struct FeedbackCall {
    std::string op;  // "upload", "modify" or "remove"
    int type;        // the effect type
    int level;       // a constant force's level, a periodic force's magnitude
    unsigned period; // a periodic force's period (microseconds)
};

class RecordingFeedback : public OIS::ForceFeedback {
public:
    explicit RecordingFeedback(std::vector<OIS::Effect::EType> types, short axes = 2) : _axes(axes)
    {
        for (OIS::Effect::EType type : types) {
            _addEffectTypes(forceFor(type), type);
        }
    }
    void setMasterGain(float level) override { gain = level; }
    void setAutoCenterMode(bool) override {}
    void upload(const OIS::Effect* effect) override { record("upload", effect); }
    void modify(const OIS::Effect* effect) override { record("modify", effect); }
    void remove(const OIS::Effect* effect) override { record("remove", effect); }
    short getFFAxesNumber() override { return _axes; }
    unsigned short getFFMemoryLoad() override { return 0; }

    static OIS::Effect::EForce forceFor(OIS::Effect::EType type)
    {
        return type == OIS::Effect::Constant ? OIS::Effect::ConstantForce : OIS::Effect::PeriodicForce;
    }

    std::vector<FeedbackCall> calls;
    float gain = 0;

private:
    void record(const char* op, const OIS::Effect* effect)
    {
        FeedbackCall call{op, effect->type, -1, 0};
        if (auto* constant = dynamic_cast<OIS::ConstantEffect*>(effect->getForceEffect())) {
            call.level = constant->level;
        } else if (auto* periodic = dynamic_cast<OIS::PeriodicEffect*>(effect->getForceEffect())) {
            call.level = periodic->magnitude;
            call.period = periodic->period;
        }
        calls.push_back(call);
    }

    short _axes;
};

// Pads whose descriptions and readings a test sets.
struct FakePads {
    bool available = true;
    bool hasSystem = false;
    JoystickSource::System system;
    std::vector<JoystickSource::Device> devices;
    std::vector<JoystickSource::State> states;
    std::vector<std::shared_ptr<RecordingFeedback>> feedback;  // per slot, may be null
    int counted = 0;

    // A pad at rest; its slot.
    int add(int id, const std::string& vendor, int axes, int povs, int buttons,
            std::shared_ptr<RecordingFeedback> ff = nullptr)
    {
        JoystickSource::Device device;
        device.id = id;
        device.vendor = vendor;
        device.axes = axes;
        device.povs = povs;
        device.buttons = buttons;
        devices.push_back(device);
        JoystickSource::State state;
        state.axes.assign(static_cast<size_t>(axes), 0);
        state.povs.assign(static_cast<size_t>(povs), 0);
        state.buttons.assign(static_cast<size_t>(buttons), false);
        states.push_back(state);
        feedback.push_back(std::move(ff));
        return static_cast<int>(devices.size()) - 1;
    }

    void clear()
    {
        devices.clear();
        states.clear();
        feedback.clear();
    }
};

class FakeSource : public JoystickSource {
public:
    explicit FakeSource(FakePads& pads) : _pads(pads) {}
    bool isAvailable() override { return _pads.available; }
    int count() override
    {
        ++_pads.counted;
        return static_cast<int>(_pads.devices.size());
    }
    Device describe(int slot) override { return _pads.devices[static_cast<size_t>(slot)]; }
    void read(int slot, State& state) override { state = _pads.states[static_cast<size_t>(slot)]; }
    OIS::ForceFeedback* forceFeedback(int slot) override { return _pads.feedback[static_cast<size_t>(slot)].get(); }
    bool describeSystem(System& system) override
    {
        if (!_pads.hasSystem) {
            return false;
        }
        system = _pads.system;
        return true;
    }

private:
    FakePads& _pads;
};

// The device hash of a controller the community service manages, worked out
// here rather than asked of the game: its text names the low 32 bits of the
// handle times 256 and the pad layout the game describes it by.
inline uint16_t steamHashOf(uint64_t handle)
{
    const std::string text = "linux." + std::to_string(static_cast<int>(static_cast<uint32_t>(handle * 256))) +
                             ".15.6.0.0.0.Steam Controller.";
    return Kit::hash16(text.c_str());
}

inline void useFakePads(FakePads& pads)
{
    Controllers::get().setSource(std::make_unique<FakeSource>(pads));
}

inline void restoreDesktopPads()
{
    Controllers::get().setSource(JoystickSource::createDesktop());
}

// One pad of player 0 whose force feedback records what plays on it, for as
// long as the object lives.
class PlayerPad {
public:
    explicit PlayerPad(std::vector<OIS::Effect::EType> types = {OIS::Effect::Constant})
        : feedback(std::make_shared<RecordingFeedback>(std::move(types)))
    {
        pads.add(7, "Rumble Test Pad", 2, 0, 4, feedback);
        useFakePads(pads);
        Controllers::get().preTick(Tick::kStep);
        code = (static_cast<uint32_t>(Controllers::get().getSlotHash(0)) << 16) | Controllers::kButtonFirst;
        Input::setBinding(code, kButtonA, 0);
    }
    ~PlayerPad()
    {
        Input::setBinding(code, kButtonNone, -1);
        restoreDesktopPads();
    }
    PlayerPad(const PlayerPad&) = delete;
    PlayerPad& operator=(const PlayerPad&) = delete;

    FakePads pads;
    std::shared_ptr<RecordingFeedback> feedback;
    uint32_t code = 0;
};

}  // namespace gametest
