#pragma once
// The virtual game pad of one entity: twelve buttons with their states and
// times, six equipment-slot cooldowns with use counters, the compass
// directions it may face and its pose. The record and its blank (inactive)
// form; the button model comes with the input system.

#include <array>
#include <cstdint>

#include "Constants.h"
#include "Entity.h"
#include "Kit_directions.h"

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

    // Direction bits are CompassDir bits (bit d allows d); the pose bits:
    enum : uint32_t {
        kPoses = 0xf00,  // sitting, lying down, on knees, celebrating
    };

    // The button's state machine: a press and a release of one button never
    // happen in the same tick, so a refused request (false) is repeated in a
    // later one. True when the request is met (done or already so); an
    // inactive component changes nothing and answers true.
    bool setButtonDown(ButtonType b, bool down);
    // The one or two buttons of a compass direction (none for anything but
    // 0..7). Pressing also releases every other direction button held since
    // an earlier tick, so a computer-played entity turns by pressing the new
    // direction. Pass a CompassDir: an int picks the single-button form.
    void setButtonDown(CompassDir dir, bool down);
    // The allowed direction nearest to dir, trying dir, then one step to
    // each side, then two, and so on; the side tried first alternates with
    // the tick's parity, so an entity blocked between two equally near
    // directions takes each in turn. None stays none; with nothing allowed,
    // the opposite direction.
    CompassDir adjustDir(CompassDir dir) const;
    // Every button up, every time -1, cooldowns and use counters 0.
    void clear();
    // The four direction buttons up at once, without counting as released.
    void clearDirection();
    // Down (pressed or held) and, unless ignorePause, the game not paused.
    bool isButtonDown(ButtonType b, bool ignorePause) const;
    // Released during this tick and, unless ignorePause, the game not
    // paused.
    bool didReleaseButton(ButtonType b, bool ignorePause) const;
    // Every slot cools down for seconds.
    void setCooldowns(double seconds);
    // Some slot is cooling down.
    bool hasCooldowns() const;
    // The direction button down that went down last (up, left, down, right
    // first on a tie); -1 when none.
    ButtonType findLatestDirectionalButton(bool ignorePause) const;
    // The direction the buttons give: a diagonal from two engaged buttons
    // (down, or released this tick), whatever the flags allow, else the
    // latest button's straight direction when the flags allow it; -1 when
    // none, inactive, or paused without ignorePause.
    CompassDir getCompassDirection(bool ignorePause) const;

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
