/*
 * Runs the director's main loop one call at a time on a clock the test moves, and builds drives in
 * which chosen passes are real and the rest do nothing. A drive is returned by value and takes
 * effect once a test assigns it to tickDrive(). That drive and the hand clock outlive a single
 * test, so teardown resets both.
 */
#include "support/SteppedClock.h"

#include "flow/Flux.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"
#include "support/HandClock.h"
#include "support/TestGLView.h"
#include "systems/InputSystem.h"

namespace testsupport {

void SteppedClock::SetUp()
{
    useHandClock(true);
}

void SteppedClock::startLoop()
{
    // With -1 the view never asks to close because of its frame count. create() autoreleases it,
    // so the fixture takes its own reference to keep the pointer valid until TearDown.
    _view = TestGLView::create(-1);
    _view->retain();
    gx::Director::getInstance()->setOpenGLView(_view);
    gx::Scene* scene = gx::Scene::create();
    Tick::scheduleUpdate(scene);
    gx::Director::getInstance()->runWithScene(scene);
    gx::Director::getInstance()->mainLoop();
    gx::Director::getInstance()->mainLoop();
}

TickDrive silentTickDrive()
{
    TickDrive drive{};
    const auto none = [](double) {};
    const auto noneAnimate = [](double, double) {};
    // Do-nothing calls fill the slots, so a test can put back one system without the others
    // running.
    drive.inputPreTick = drive.fluxTick = drive.inputTick = drive.gameSceneTick = drive.layerTick = none;
    drive.storyTick = drive.gearTick = drive.healthTick = drive.collisionTick = drive.attackTick = none;
    drive.doorTick = drive.moveTick = drive.collisionTickTouching = drive.secretTick = drive.aiTick = none;
    drive.systemTick = drive.inputPostTick = drive.renderTick = none;
    drive.communityUpdate = [] {};
    drive.healthAnimate = drive.systemAnimate = drive.collisionAnimate = drive.attackAnimate = noneAnimate;
    drive.musicAnimate = drive.renderAnimate = noneAnimate;
    drive.fluxAnimate = drive.gameSceneAnimate = drive.lensAnimate = none;
    drive.isActiveWindow = [] { return true; };
    return drive;
}

TickDrive transitionsOnlyDrive()
{
    TickDrive drive = silentTickDrive();
    drive.fluxTick = &Flux::tick;
    drive.fluxAnimate = &Flux::animate;
    return drive;
}

TickDrive SteppedClock::silentDrive()
{
    return silentTickDrive();
}

TickDrive SteppedClock::inputDrive()
{
    TickDrive drive = silentTickDrive();
    drive.inputPreTick = &InputSystem::preTick;
    drive.inputTick = &InputSystem::tick;
    drive.inputPostTick = &InputSystem::postTick;
    return drive;
}

void SteppedClock::TearDown()
{
    DirectorFixture::TearDown();
    // Still null when the test never called startLoop(); otherwise this gives back the reference
    // taken there.
    if (_view != nullptr) {
        _view->release();
        _view = nullptr;
    }
    useHandClock(false);
    tickDrive() = TickDrive::game();
    Tick::clearFuncs();
}

void SteppedClock::frame(double seconds)
{
    // The clock moves before the loop runs, so this very frame sees the added time.
    fakeNow += seconds;
    gx::Director::getInstance()->mainLoop();
}

void SteppedClock::frames(int n)
{
    for (int i = 0; i < n; ++i) {
        frame(Tick::kStep);
    }
}

}  // namespace testsupport
