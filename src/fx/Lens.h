#pragma once
// The camera and its stack of screen effects (shakes, zooms, flashes).
//
// Two camera positions, each (x, y, zoom) with (0, 0, 1) neutral: the
// outside camera moves and scales the scene's camera nodes, the inside one
// its layers. Effects are heap objects handed to pushEffect, which owns them
// from then on; each frame every effect in push order may write the base
// positions or add to the frame's offsets, and an effect whose animate
// returns false is deleted. The final positions are base plus offsets.
// Main thread only.

#include <vector>

#include "base/KitTypes.h"

class Lens {
public:
    struct Cameras {
        Cameras();
        Cameras(const V3f& outside, const V3f& inside);
        bool operator==(const Cameras& o) const { return outside == o.outside && inside == o.inside; }
        bool operator!=(const Cameras& o) const { return !(*this == o); }
        // Both at (0, 0, 1).
        bool isZero() const;

        V3f outside;
        V3f inside;
    };

    // Progress curves: 0 linear, 1 p sin(p pi/2), 2 p cos(p pi/2).
    using EaseType = int;

    class Effect {
    public:
        // A duration of 0 or below makes a forever effect; below 0 the timer
        // starts at a year.
        explicit Effect(double duration);
        virtual ~Effect();
        Effect(const Effect&) = delete;
        Effect& operator=(const Effect&) = delete;

        // One frame: dt seconds, the base cameras to write, the frame's
        // offsets to add to. False when the effect has finished.
        virtual bool animate(double dt, Cameras& base, Cameras& offsets) = 0;
        // Counts the timer down by dt; the eased progress 0..1 (1 once the
        // time is up, and always for a forever effect).
        double getAlpha(double dt);
        bool isForever() const { return duration <= 0; }

        double remaining;
        double duration;
        EaseType ease = 0;
    };

    // Shakes the outside camera by up to strength pixels on each axis, the
    // amplitude ramping up over the first fifth and down over the last.
    class Shake : public Effect {
    public:
        Shake(double duration, float strength);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        float strength;
    };

    // The full-screen colour swirl. Its strength rises over the first 38.19 %
    // of its time and falls over the rest, eased by a quarter sine, and
    // reaches 1 only for effects of 7 s or more. One at a time: pushing a new
    // one ends the old at once.
    class Psychedelic : public Effect {
    public:
        explicit Psychedelic(double duration);
        ~Psychedelic() override;
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        // The strength the newest frame gave, 0..1; 0 while none runs.
        static float getStrength();
    };

    // Advances every effect by one frame and sets the final cameras.
    static void animate(double frameTime);
    // Appends the effect; the stack owns it from now on. A psychedelic
    // effect first ends those already there.
    static void pushEffect(Effect* effect);
    // Deletes every effect; the camera positions stay.
    static void clearAll();
    // Base and final cameras back to (0, 0, 1).
    static void resetCamera();
    // The camera's permanent effects of play, which a built area starts
    // with; the stack has none of them yet, so none is added.
    static void addForeverEffects();

    // The effects in push order.
    static const std::vector<Effect*>& getEffects();
    // The final (base plus this frame's offsets) and base positions.
    static const V3f& getCameraPos();
    static const V3f& getInsideCameraPos();
    static const V3f& getBaseCameraPos();
    static const V3f& getBaseInsideCameraPos();
};
