#pragma once
// The virtual game pad of one entity: twelve buttons with their states and
// times, six equipment-slot cooldowns with use counters, the compass
// directions it may face and its pose. Players' components are fed by the
// input system, creatures' by their AI: everything that acts in the world
// reads its buttons here, never the devices.
//
// Each button moves pressed -> held and released -> up once per step
// (tickButtonStates); a press and a release of one button never fall in the
// same step.

#include <array>
#include <cstdint>
#include <vector>

#include "base/Constants.h"
#include "entity/Entity.h"
#include "base/Kit_directions.h"

class ValTree;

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
    // Active when both are 0 or more, with a and b allowed a + 1 and b + 1
    // uses per press and every direction allowed; the title screen and
    // fixed-mood characters use (0, 0).
    InputComponent(int a, int b);
    // A template's "input" section: active, one use per press, the
    // directions and pose of its "flags" (none allowed without them).
    explicit InputComponent(const ValTree& input);

    bool empty() const override;
    bool operator==(const InputComponent& other) const;

    // Direction bits are CompassDir bits (bit d allows d); the pose bits:
    enum : uint32_t {
        kSitting = 0x100,
        kLyingDown = 0x200,
        kOnKnees = 0x400,
        kCelebrate = 0x800,
        kPoses = 0xf00,  // at most one is set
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
    // Presses every button that is up, or releases every one held since an
    // earlier step.
    void setAllButtonsDown(bool down);
    // Once per step: pressed becomes held and released up; the press and
    // release times grow by dt (those never set stay -1).
    void tickButtonStates(double dt);
    // Every button up, every time -1, cooldowns and use counters 0.
    void clear();
    // The four direction buttons up at once, without counting as released.
    void clearDirection();
    // Down (pressed or held) and, unless ignorePause, the game not paused.
    bool isButtonDown(ButtonType b, bool ignorePause) const;
    // Released during this tick and, unless ignorePause, the game not
    // paused.
    bool didReleaseButton(ButtonType b, bool ignorePause) const;
    // Some button (any of the listed ones; others than 0..11 skipped) is
    // down, under the pause rule of isButtonDown.
    bool hasButtonsDown(bool ignorePause) const;
    bool hasButtonsDown(const std::vector<ButtonType>& buttons, bool ignorePause) const;
    // Some button was released this step: all twelve under the pause rule,
    // a list of them whatever the pause.
    bool didReleaseButtons(bool ignorePause) const;
    bool didReleaseButtons(const std::vector<ButtonType>& buttons, bool ignorePause) const;
    // Every slot cools down for seconds.
    void setCooldowns(double seconds);
    // The slot (0..5) cools down for seconds and counts one more use, up to
    // its limit; false for any other slot.
    bool setCooldown(int slot, double seconds);
    // Some slot is cooling down; the one slot is (false for an invalid one).
    bool hasCooldowns() const;
    bool hasCooldown(int slot) const;
    // The first button down whose press came at most window seconds after
    // its last release; -1 when none, while paused, or while doubleTapLock
    // runs.
    ButtonType findDoubleTap(double window) const;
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
