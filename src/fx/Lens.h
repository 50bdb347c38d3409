#pragma once
// The camera and its stack of screen effects (shakes, zooms, flashes).
//
//   Lens.cpp              the stack, the frame pass, the render texture, and
//                         the shake, wander, follow and flashback effects
//   Lens_moves.cpp        the timed camera moves: slide, zoom, nudge, HUD
//   Lens_psychedelic.cpp  the colour swirl
//   Lens_screens.cpp      the cube waves and the sphere
//
// Two camera positions, each (x, y, zoom) with (0, 0, 1) neutral: the
// outside camera moves and scales the scene's camera nodes, the inside one
// its layers. Effects are heap objects handed to pushEffect, which owns them
// from then on; each frame every effect in push order may write the base
// positions or add to the frame's offsets, and an effect whose animate
// returns false is deleted. The final positions are base plus offsets.
// Main thread only.

#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "renderer/GXVec2.h"

class Sprite;
namespace gx {
class GLProgramState;
class Node;
class Texture2D;
}  // namespace gx

class Lens {
public:
    // What the lean of the Follow effect reads of the game.
    struct Focus {
        gx::Vec2 center;          // the lights' blend centre, frame-buffer pixels
        float engagement = 0;     // 0..1: 1 in a dialogue, the item screen or
                                  // while sitting, else the battle's heat
        bool boss = false;        // a boss is about: the lean is halved
    };

    // The transition a screen effect fades with.
    struct Transition {
        int type = 0;        // 1 a slide to the next area, 11 the gear screen
        float alpha = 1.0f;  // 1: the scene is not dimmed
    };

    // The play scene the cameras act on, handed down by it: the node lists
    // stay the scene's and may change between frames.
    struct Stage {
        const std::vector<gx::Node*>* cameras = nullptr;  // scaled and moved by the outside camera
        const std::vector<gx::Node*>* layers = nullptr;   // moved by the inside camera
        gx::Node* scene = nullptr;                        // holds the render texture
        // The window is "240p": offsets in whole pixels, no forever effects.
        bool (*wholePixels)() = nullptr;
        Focus (*focus)() = nullptr;
        // Shadows follow the psychedelic strength: made anew when it ends.
        void (*remakeShadows)() = nullptr;
        // Writes the debug lines of the frame (the level decides which).
        void (*debugLabels)() = nullptr;
        // Puts the head-up display at that height (a share of the window).
        void (*hudY)(float fraction) = nullptr;
        // The running transition: its type (0 none) and how far it has
        // dimmed the scene (1 not at all).
        Transition (*transition)() = nullptr;
        // Seconds since the run began, which paces the forever cube waves.
        double (*uptime)() = nullptr;
        // The smoothed parallax (-1..1 per axis) the hero's place gives,
        // which nodes running the parallax action drift with.
        gx::Vec2 (*parallax)() = nullptr;
    };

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

    // Moves the base inside camera from one place to another: whole pixels
    // while it runs, exactly the target at the end.
    class Slide : public Effect {
    public:
        Slide(double duration, const V3f& from, const V3f& to, EaseType ease);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        V3f from;
        V3f to;
    };

    // Moves and zooms the base outside camera; ends exactly on the target
    // (an ease-2 zoom goes part of the way and back, then jumps there).
    class Zoom : public Effect {
    public:
        Zoom(double duration, const V3f& from, const V3f& to, EaseType ease);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        V3f from;
        V3f to;
    };

    // Adds a moving offset to the outside camera while it runs; nothing
    // once finished.
    class NudgeOutside : public Effect {
    public:
        NudgeOutside(double duration, const V3f& from, const V3f& to, EaseType ease);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        V3f from;
        V3f to;
    };

    // Slides the head-up display from one height to another.
    class HudY : public Effect {
    public:
        HudY(double duration, double from, double to, EaseType ease);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        double from;
        double to;
    };

    // A slow random drift of the outside camera within radius pixels;
    // forever.
    class Wander : public Effect {
    public:
        Wander(float radius, float speed);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        V2f velocity;
        V2f offset;
        float radius;
        float speed;
    };

    // Leans the outside camera towards the light's focus and zooms out a
    // little, more in battle and dialogue; forever.
    class Follow : public Effect {
    public:
        explicit Follow(float strength);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        float strength;
        float amount = 0;
    };

    // The flashback look on the render texture; dialogue waits while one
    // runs.
    class Past : public Effect {
    public:
        explicit Past(double duration);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;
    };

    // Waves of light spreading round a window point (pixels), bound to the
    // area they began in: leaving it ends them, faded with a slide. A
    // negative duration keeps them at half strength for ever.
    class CubeWaves : public Effect {
    public:
        CubeWaves(double duration, const gx::Vec2& center, float strength);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        gx::Vec2 center;
        float strength;
        V3i area;
    };

    // A lens bubble over one entity; ends early once the entity stands
    // still in its second half.
    class Sphere : public Effect {
    public:
        Sphere(double duration, unsigned eid);
        bool animate(double dt, Cameras& base, Cameras& offsets) override;

        unsigned eid;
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

        // The strength the newest frame gave, 0..1; 0 while none draws.
        static float getStrength();
        static void resetStrength();
    };

    // The scene the cameras move; until set they move nothing. The
    // rounding is decided again on the next frame.
    static void setStage(const Stage& stage);
    static const Stage& getStage();

    // Advances every effect by one frame, sets the final cameras (offsets
    // weighted by the additive switches) and moves the scene's nodes when a
    // camera value changed.
    static void animate(double frameTime);
    // Runs the stack once: positioning effects write base, the others add
    // to offsets; finished effects are deleted.
    static void animateEffects(double dt, Cameras& base, Cameras& offsets);
    // The camera nodes take the outside camera's scale and look-at
    // transform, the layers the inside camera's.
    static void moveOutsideCamera();
    static void moveInsideCamera();
    // Whether offsets reach that camera; a switch ramps over 0.5 s.
    static void enableOutsideAdditive(bool enabled);
    static void enableInsideAdditive(bool enabled);
    // The wander and follow effects, except in a "240p" window.
    static void addForeverEffects();
    // Deletes the forever (true) or the temporary (false) effects and puts
    // both base cameras back to (0, 0, 1).
    static void clearEffects(bool forever);
    static void clearForeverEffects();
    static void clearTemporaryEffects();
    // The base outside camera is moved or zoomed.
    static bool isCameraZoomed();
    // A flashback runs.
    static bool isBlockingDialogue();

    // The full-screen sprite the screen effects draw with: it shows the
    // texture (the scene's frame buffer), flipped, over the scene at z
    // 3000; a new one replaces the old. Nothing without a stage scene.
    static void createRenderTexture(gx::Texture2D* texture);
    // Lets the sprite go; while its window still exists, as its texture
    // names mean nothing in the next one.
    static void forgetRenderTexture();
    // White, default blend, opaque, hidden, unscaled.
    static void clearRenderTexture();
    // The program state put on the render texture; null (nothing changed)
    // when it or the program is missing.
    static gx::GLProgramState* setRenderTextureShader(const std::string& name);
    static Sprite* getRenderTexture();
    // Whether a full-screen effect already drew in this frame; the first
    // one to draw sets it.
    static bool claimRenderTexture();
    // Appends the effect; the stack owns it from now on. A psychedelic
    // effect first ends those already there.
    static void pushEffect(Effect* effect);
    // Deletes every effect (the render texture is reset when there were
    // any); the camera positions stay.
    static void clearAll();
    // Base and final cameras back to (0, 0, 1).
    static void resetCamera();

    // The effects in push order.
    static const std::vector<Effect*>& getEffects();
    // The final (base plus this frame's offsets) and base positions.
    static const V3f& getCameraPos();
    static const V3f& getInsideCameraPos();
    static const V3f& getBaseCameraPos();
    static const V3f& getBaseInsideCameraPos();
};
