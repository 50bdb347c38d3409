// Rumble: requests queue per player's pad and play out once per step on the
// pad's force feedback with their envelope.
#include <OISEffect.h>
#include <OISForceFeedback.h>

#include <algorithm>

#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "play/Controllers.h"
#include "play/Input.h"

namespace {

// The envelope lands on the effect as a level or magnitude out of this; a
// periodic effect shakes with this period.
constexpr int kFullForce = 10000;
constexpr unsigned kRumblePeriod = 400000;  // microseconds
// The cap holds for attack, sustain and fade separately, so one rumble lasts at most 90 seconds;
// in microseconds that still fits the unsigned replay length.
constexpr float kLongestRumblePart = 30.0f;  // seconds

// The order is the preference: the first type the pad supports wins, so a steady force is tried
// before the periodic waves.
const OIS::Effect::EType kPreferredEffectTypes[] = {OIS::Effect::Constant,   OIS::Effect::Sine,
                                                    OIS::Effect::Triangle,   OIS::Effect::Square,
                                                    OIS::Effect::SawToothUp, OIS::Effect::SawToothDown};

// An effect is built from a force and a type that must belong together; the force also decides
// which structure playRumbles finds inside the effect.
OIS::Effect::EForce forceOf(OIS::Effect::EType type)
{
    switch (type) {
    case OIS::Effect::Constant:
        return OIS::Effect::ConstantForce;
    case OIS::Effect::Ramp:
        return OIS::Effect::RampForce;
    case OIS::Effect::Custom:
        return OIS::Effect::CustomForce;
    case OIS::Effect::Friction:
    case OIS::Effect::Damper:
    case OIS::Effect::Inertia:
    case OIS::Effect::Spring:
        return OIS::Effect::ConditionalForce;
    default:
        return OIS::Effect::PeriodicForce;
    }
}

}  // namespace

// Gives the effect type to use on this pad, or 0 when it has no force feedback or supports none of
// the preferred types.
int Controllers::getPreferredType(uint16_t hash)
{
    auto cached = _preferredTypes.find(hash);
    if (cached != _preferredTypes.end()) {
        return cached->second;
    }
    auto found = _ff.find(hash);
    if (found == _ff.end() || found->second == nullptr) {
        return 0;
    }
    for (OIS::Effect::EType type : kPreferredEffectTypes) {
        if (found->second->supportsEffect(forceOf(type), type)) {
            _preferredTypes[hash] = type;
            return type;
        }
    }
    return 0;  // not cached: asked again next time
}

void Controllers::queueRumble(int player, float attack, float sustain, float fade, float strength, float jitter)
{
    uint16_t device = 0;
    // With several pads for one player, the last one met here gets the rumble.
    for (const auto& entry : _ff) {
        if (Input::getPlayer(entry.first) == player) {
            device = entry.first;
        }
    }
    if (device == 0) {
        return;
    }
    const int type = getPreferredType(device);
    if (type == 0) {
        return;
    }
    Input::Rumble r{};
    r.player = player;
    r.device = device;
    r.attack = clampf(attack, 0, kLongestRumblePart);
    r.sustain = clampf(sustain, 0, kLongestRumblePart);
    r.fade = clampf(fade, 0, kLongestRumblePart);
    r.duration = r.attack + r.sustain + r.fade;
    r.strength = clampf01(strength);
    r.jitter = clampf01(jitter);
    r.elapsed = 0;
    const auto effectType = static_cast<OIS::Effect::EType>(type);
    // The pad is handed this same object on upload, modify and remove, so it is held by pointer
    // and stays put when the queue moves its entries.
    r.effect = std::make_shared<OIS::Effect>(forceOf(effectType), effectType);
    r.effect->direction = OIS::Effect::North;
    r.effect->replay_length = static_cast<unsigned>(r.duration * 1000 * 1000);
    r.playing = false;
    _rumbles.push_back(std::move(r));
}

void Controllers::clearRumbles()
{
    _rumbles.clear();
}

void Controllers::playRumbles(double dt)
{
    if (_rumbles.empty()) {
        return;
    }
    for (Input::Rumble& r : _rumbles) {
        // Time advances before the pad is looked up, so an entry without a pad still reaches its
        // end.
        r.elapsed += dt;
        auto found = _ff.find(r.device);
        OIS::ForceFeedback* feedback = found != _ff.end() ? found->second : nullptr;
        if (feedback == nullptr) {
            continue;  // the pad went: the entry ages out
        }
        // With strength 1, attack 0.5 and duration 2, a step at 0.25 s gives 0.5, hence a level of
        // 5000. An attack of 0 skips the division, and the fade is tested for 0 itself.
        double s = r.strength;
        if (r.elapsed < r.attack) {
            s = s * r.elapsed / r.attack;
        } else if (r.fade > 0 && r.elapsed >= r.duration - r.fade) {
            s = s * (r.duration - r.elapsed) / r.fade;
        }
        // Jitter only weakens: at 0.5, a draw of 0.5 leaves three quarters of the strength.
        if (r.jitter > 0) {
            s = s * (1.0 - r.jitter * drandf01());
        }
        // Past the end the fade turns negative; the clamp makes that 0.
        const int m = clampi(static_cast<int>(s * kFullForce), 0, kFullForce);
        if (auto* constant = dynamic_cast<OIS::ConstantEffect*>(r.effect->getForceEffect())) {
            constant->level = static_cast<signed short>(m);
        } else if (auto* periodic = dynamic_cast<OIS::PeriodicEffect*>(r.effect->getForceEffect())) {
            periodic->magnitude = static_cast<unsigned short>(m);
            periodic->offset = 0;
            periodic->phase = 0;
            periodic->period = kRumblePeriod;
        }
        // The end is tested first, so a finished effect is not sent again; otherwise the first
        // step uploads and later ones modify.
        if (r.elapsed >= r.duration) {
            feedback->remove(r.effect.get());
            r.playing = false;
        } else if (r.playing) {
            feedback->modify(r.effect.get());
        } else {
            feedback->upload(r.effect.get());
            r.playing = true;
        }
    }
    // Finished entries go only after the loop, because erasing inside it would invalidate the
    // iteration.
    _rumbles.erase(std::remove_if(_rumbles.begin(), _rumbles.end(),
                                  [](const Input::Rumble& r) { return r.elapsed >= r.duration; }),
                   _rumbles.end());
}
