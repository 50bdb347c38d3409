#pragma once
// What the controllers' files share beyond Controllers.h. Main thread only.

#include <OISForceFeedback.h>

#include <cstdint>

#include "services/SteamInput.h"

// Rumble on a controller the service manages: every upload or change of an
// effect becomes one short haptic pulse, alternately on the right and the
// left pad; strength and envelope are not the service's to play.
class ForceFeedbackSteam : public OIS::ForceFeedback {
public:
    // One pulse per step, a sixtieth of a second long.
    static constexpr unsigned short kPulseMicroseconds = 16666;

    explicit ForceFeedbackSteam(uint64_t controller) : _controller(controller)
    {
        _addEffectTypes(OIS::Effect::ConstantForce, OIS::Effect::Constant);
    }
    void setMasterGain(float) override {}
    void setAutoCenterMode(bool) override {}
    void upload(const OIS::Effect*) override { pulse(); }
    void modify(const OIS::Effect*) override { pulse(); }
    void remove(const OIS::Effect*) override {}
    short getFFAxesNumber() override { return 1; }
    unsigned short getFFMemoryLoad() override { return 100; }

private:
    void pulse()
    {
        if (!SteamInput::exists()) {
            return;
        }
        SteamInput::hapticPulse(_controller, _lastPad ? SteamInput::kLeftPad : SteamInput::kRightPad,
                                kPulseMicroseconds);
        _lastPad = !_lastPad;
    }

    uint64_t _controller;
    bool _lastPad = false;  // the last pulse went to the right pad
};
