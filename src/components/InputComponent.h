#pragma once
// The virtual game pad of one entity: twelve buttons with their states and
// times, six equipment-slot cooldowns with use counters, the compass
// directions it may face and its pose. The record and its blank (inactive)
// form; the button model comes with the input system.

#include <array>
#include <cstdint>

#include "Entity.h"

class InputComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 4;

    // One value per button.
    enum ButtonState : uint32_t {
        kPressed = 1,   // went down during this tick
        kHeld = 2,      // down since an earlier tick
        kReleased = 4,  // went up during this tick
        kUp = 8,        // up since an earlier tick
    };

    InputComponent();  // blank: inactive, every button up, never pressed

    bool empty() const override;
    bool operator==(const InputComponent& other) const;

    bool active = false;
    std::array<uint32_t, 12> states;       // ButtonState per ButtonType
    std::array<double, 12> pressTimes;     // seconds since it went down; -1 never
    std::array<double, 12> releaseTimes;   // seconds since it went up; -1 never
    std::array<double, 6> cooldowns{};     // per equipment slot
    double doubleTapLock = 0;
    std::array<uint32_t, 6> uses{};        // uses of the slot since its button went down
    std::array<uint32_t, 6> useLimits{{0, 0, 1, 1, 1, 1}};
    uint32_t flags = 0;                    // Words::kInputFlags: directions and pose
};
