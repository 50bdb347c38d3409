#pragma once
// Hit points: every change of them passes through changeHP, which decides
// whether it happens at all (invincibility, dormancy, sides, shields), how
// large it is (explosive resistance, shields, elements) and what follows
// (hit-stop, battle timer, knock-back, death). The tick counts the
// invincibility, shield and recharge timers down, applies the area's element
// hazard, sets the hit looks and sounds the player's low-health warning.
// Main thread only; changeHP may run re-entrantly (pass-through, recharge,
// hazards, death and the timed element effects all call it).

#include <cstdint>

#include "entity/System.h"

class HealthSystem {
public:
    // How long a hit keeps the battle timer running, in seconds.
    static constexpr double kBattleDuration = 4.2;

    // Adds amount (quarter hearts, negative is damage) to target's hit
    // points, caused by source (0: nothing). True when hp changed.
    static bool changeHP(uint32_t target, int amount, uint32_t source);
    // changeHP after clearing the target's invincibility and its
    // instantRecharge; false for an entity without health.
    static bool forceChangeHP(uint32_t target, int amount, uint32_t source);
    // Sets hp (kept within 0..maxHp) without hurt or heal effects, running
    // the target's activations; at 0 the entity counts as dead.
    static void setHP(uint32_t eid, int hp, bool animateDeath);
    // The hero's maximum: three hearts plus one per life container.
    static void setMaxHP(System::Ent& hero);
    // The hero's gear-dependent health rules (armours, the ghost sword, heat).
    static void setState(System::Ent& hero);

    // Shakes a player's pad when the local hero is hurt (player, attack,
    // sustain, fade in seconds, strength, jitter): the input layer, which
    // stands above this room, hands itself in. Null: nothing shakes.
    using RumbleFunc = void (*)(int player, float attack, float sustain, float fade, float strength, float jitter);
    static void setRumble(RumbleFunc rumble);

    // Timers, recharge, hazards, looks and the low-health beep of one step.
    static void tick(double dt);
    // Debug labels of hit points (render debug verbosity 1).
    static void animate(double dt, double alpha);

    // A fight is going on: some hit in the last 4.2 s.
    static bool hasBattleTimer();
    // 0 while a transition runs.
    static double getBattleTimer();
    // The battle timer over 4.2, 0..1; 0 while a transition runs.
    static float getBattlePercent();
    // Ticks between two low-health beeps at a music tempo (beats per
    // minute): one beat, within 30..120; a tempo of 0 or less counts as 120.
    static int lowHPBeepPeriod(double bpm);
    // With the beep disabled it stops after three beeps; resets the count.
    static void enableLowHPBeep(bool enabled);
    // While on, every change is refused (debug).
    static void enableInvincibility(bool enabled);
};
