#pragma once
// The clock's machinery (Tick.h is its users' header): the main loop's node
// and the table of everything one step, one animate pass and the window
// check call. The table starts out holding the game's systems; a test may
// put recorders in their place to watch the order, or script the focus, and
// step the node by hand. Only Tick.cpp, tests and benchmarks include this.
// Main thread only.

#include "play/Tick.h"
#include "scene/GXNode.h"

// The engine node whose per-frame update is the game's main loop. Its
// entering transition starts the loop and restarts the clock; leaving
// stops it.
class TickScheduler : public gx::Node {
public:
    TickScheduler();

    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    // The engine's frame delta is not used: the clock reads Kit::time.
    void update(float delta) override;

    GX_DISALLOW_COPY_AND_ASSIGN(TickScheduler)

private:
    // Every frame while the window is active, else every 1/30 s, with the
    // director's frame interval to match.
    void scheduleLoop();
    void checkWindow();

    double _lastActiveCheck = 0;
    // The director's frame interval when the node was made, restored
    // whenever the window becomes active again.
    double _animationInterval;
};

struct TickDrive {
    using Step = void (*)(double step);
    using Animate = void (*)(double frameTime, double alpha);
    using Frame = void (*)(double frameTime);

    // One step, in calling order (the player-bound ones from storyTick to
    // aiTick run only while a player plays).
    Step inputPreTick;
    Step fluxTick;
    Step inputTick;
    Step gameSceneTick;
    Step layerTick;
    Step storyTick;
    Step gearTick;
    Step healthTick;
    Step collisionTick;
    Step attackTick;
    Step doorTick;
    Step moveTick;
    Step collisionTickTouching;
    Step secretTick;
    Step aiTick;
    Step systemTick;
    Step inputPostTick;
    Step renderTick;  // while a player plays
    void (*communityUpdate)();

    // The animate pass, in calling order.
    Animate healthAnimate;
    Animate systemAnimate;
    Animate collisionAnimate;
    Animate attackAnimate;
    Frame fluxAnimate;
    Animate musicAnimate;
    Frame gameSceneAnimate;
    Frame lensAnimate;
    Animate renderAnimate;

    // The window check's question.
    bool (*isActiveWindow)();

    // The game's own systems.
    static TickDrive game();
};

// What the loop calls now.
TickDrive& tickDrive();
