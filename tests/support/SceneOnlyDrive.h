#pragma once
// A fixed-step drive that runs only the play scene's own work: its step,
// and its frame work when asked for, every other system a no-op. Tests of
// the play scene install it (tickDrive() = sceneOnly(...)) and put
// TickDrive::game() back when done.

#include "play/GameScene.h"
#include "play/Tick_testing.h"

namespace testsupport {

inline TickDrive sceneOnly(bool withFrames)
{
    TickDrive drive{};
    const TickDrive::Step step = [](double) {};
    const TickDrive::Animate animate = [](double, double) {};
    const TickDrive::Frame frame = [](double) {};
    for (TickDrive::Step* s : {&drive.inputPreTick, &drive.fluxTick, &drive.inputTick, &drive.layerTick,
                               &drive.storyTick, &drive.gearTick, &drive.healthTick, &drive.collisionTick,
                               &drive.attackTick, &drive.doorTick, &drive.moveTick, &drive.collisionTickTouching,
                               &drive.secretTick, &drive.aiTick, &drive.systemTick, &drive.inputPostTick,
                               &drive.renderTick}) {
        *s = step;
    }
    drive.gameSceneTick = &GameScene::tick;
    drive.communityUpdate = [] {};
    for (TickDrive::Animate* a : {&drive.healthAnimate, &drive.systemAnimate, &drive.collisionAnimate,
                                  &drive.attackAnimate, &drive.musicAnimate, &drive.renderAnimate}) {
        *a = animate;
    }
    for (TickDrive::Frame* f : {&drive.fluxAnimate, &drive.gameSceneAnimate, &drive.lensAnimate}) {
        *f = frame;
    }
    if (withFrames) {
        drive.gameSceneAnimate = &GameScene::animate;
    }
    drive.isActiveWindow = [] { return true; };
    return drive;
}

}  // namespace testsupport
