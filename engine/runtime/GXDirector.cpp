/*
 * Runs the game frame by frame and holds what a frame needs: clock, scheduler, event dispatcher,
 * renderer, texture cache, matrix stacks and scene stack. Each mainLoop call ends the director,
 * restarts it or draws: read the time, poll input, update, switch scenes, render, swap. Changing
 * the scene on screen, ending and restarting are requests (_nextScene or a flag) acted on at a
 * fixed point of the loop, so game code can make them in the middle of an update. The stack and
 * _runningScene hold separate references to a scene; _nextScene holds none.
 */
#include "runtime/GXDirector.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <GL/glew.h>

#include "actions/GXActionManager.h"
#include "actions/GXAnimationCache.h"
#include "actions/GXTransition.h"
#include "platform/GXApplication.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "platform/GXImage.h"
#include "renderer/GXDrawPrimitives.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramStateCache.h"
#include "renderer/GXRenderState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "renderer/GXVec3.h"
#include "renderer/GXVec4.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXAsyncTaskPool.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXConsole.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXScheduler.h"
#include "runtime/GXUserDefault.h"
#include "runtime/GXValue.h"
#include "runtime/gxFPSImages.h"
#include "scene/GXCamera.h"
#include "scene/GXSpriteFrameCache.h"
#include "scene/GXScene.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXFontFNT.h"
#include "text/GXFontFreeType.h"
#include "text/GXLabelAtlas.h"

namespace gx {

namespace {

// Set in getInstance and cleared by the destructor, so a getInstance call after the old director
// is gone builds a new one.
Director* s_SharedDirector = nullptr;

bool systemClock(struct timeval* now)
{
    return gettimeofday(now, nullptr) == 0;
}

// Not tied to one director: a clock given to setClock stays in use after the director is
// destroyed, until null puts systemClock back.
Director::ClockFunction s_clock = systemClock;

}  // namespace

const char* Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* Director::EVENT_AFTER_SWAP = "director_after_swap";
const char* Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* Director::EVENT_AFTER_UPDATE = "director_after_update";

void Director::setClock(ClockFunction clock)
{
    s_clock = clock != nullptr ? clock : systemClock;
}

bool Director::readClock(struct timeval* now)
{
    return s_clock(now);
}

// ---- creation and defaults -------------------------------------------------------

Director* Director::getInstance()
{
    if (s_SharedDirector == nullptr) {
        // The pointer is stored before init runs, so code called from init that asks for
        // getInstance gets this same object and does not start a second one.
        s_SharedDirector = new DisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

bool Director::init()
{
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _notificationNode = nullptr;
    // A reservation, not a limit: a sixteenth scene only makes the vector grow.
    _scenesStack.reserve(15);

    _totalFrames = 0;
    // Zero means no reading yet. startAnimation puts a real time here, since a delta counted from
    // zero would span all the seconds since the clock's epoch.
    _lastUpdate = new struct timeval();
    _lastUpdate->tv_sec = 0;
    _lastUpdate->tv_usec = 0;
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _defaultFBO = nullptr;
    _isStatusLabelUpdated = true;
    _accumDt = 0.0f;
    _FPSLabel = _drawnBatchesLabel = _drawnVerticesLabel = nullptr;
    _contentScaleFactor = 1.0f;

    // The console is made here but never listens; logged lines reach it
    // through the log sink while this director exists.
    _console = new Console();
    setLogSink(Console::forwardToDirectorConsole);

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions advance only because the scheduler updates the action manager. unscheduleAll in
    // reset removes this entry, so restartDirector adds it again.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);

    _eventDispatcher = new EventDispatcher();
    // The event objects are made once and dispatched again in later frames. Their user data is
    // this director, not retained, so a listener must not keep it past the director's life.
    _eventAfterDraw = new EventCustom(EVENT_AFTER_DRAW);
    _eventAfterDraw->setUserData(this);
    _eventAfterSwap = new EventCustom(EVENT_AFTER_SWAP);
    _eventAfterSwap->setUserData(this);
    _eventAfterVisit = new EventCustom(EVENT_AFTER_VISIT);
    _eventAfterVisit->setUserData(this);
    _eventBeforeUpdate = new EventCustom(EVENT_BEFORE_UPDATE);
    _eventBeforeUpdate->setUserData(this);
    _eventAfterUpdate = new EventCustom(EVENT_AFTER_UPDATE);
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom(EVENT_PROJECTION_CHANGED);
    _eventProjectionChanged->setUserData(this);

    initMatrixStack();

    initTextureCache();
    _renderer = new Renderer();
    RenderState::initialize();
    return true;
}

void Director::setDefaultValues()
{
    Configuration* conf = Configuration::getInstance();

    double fps = conf->getValue("gx.x.fps", Value(60)).asDouble();
    // The setting is frames per second, the member seconds per frame: 60 gives about 0.0167, 30
    // about 0.0333.
    _oldAnimationInterval = _animationInterval = static_cast<float>(1.0 / fps);

    _displayStats = conf->getValue("gx.x.display_fps", Value(false)).asBool();

    std::string projection = conf->getValue("gx.x.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }
    // Anything else keeps the default 3D projection.
}

Director::~Director()
{
    // The console's thread hands work to this director's scheduler: it ends first.
    _console->stop();
    GX_SAFE_RELEASE(_FPSLabel);
    GX_SAFE_RELEASE(_drawnVerticesLabel);
    GX_SAFE_RELEASE(_drawnBatchesLabel);
    GX_SAFE_RELEASE(_runningScene);
    GX_SAFE_RELEASE(_notificationNode);
    GX_SAFE_RELEASE(_scheduler);
    GX_SAFE_RELEASE(_actionManager);
    GX_SAFE_RELEASE(_defaultFBO);

    delete _eventBeforeUpdate;
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterSwap;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;

    delete _renderer;
    // A director dropped without a reset still ends the loader thread.
    destroyTextureCache();
    // The sink is cleared before the console is released, so a line logged from here on is not
    // offered to a console that is gone.
    setLogSink(nullptr);
    _console->release();
    GX_SAFE_RELEASE(_eventDispatcher);

    delete _lastUpdate;
    Configuration::destroyInstance();
    s_SharedDirector = nullptr;

    // Releases whatever the stack still holds; after a purge, reset has already emptied it.
    for (Scene* scene : _scenesStack) {
        scene->release();
    }
    _scenesStack.clear();
}

// ---- the frame ----------------------------------------------------------------------

void Director::calculateDeltaTime()
{
    struct timeval now;
    // A failed reading leaves _lastUpdate alone, so the next good one covers the whole gap.
    if (!readClock(&now)) {
        _deltaTime = 0;
        return;
    }
    if (_nextDeltaTimeZero) {
        _deltaTime = 0;
        _nextDeltaTimeZero = false;
    } else {
        // Subtracting before the cast matters, because a float cannot hold present-day seconds
        // exactly. A negative microsecond part is taken off the seconds: from 10 s 900000 us to 12
        // s 100000 us is 2 - 0.8 = 1.2 s.
        _deltaTime = static_cast<float>(now.tv_sec - _lastUpdate->tv_sec) +
                     static_cast<float>(now.tv_usec - _lastUpdate->tv_usec) / 1000000.0f;
        if (_deltaTime < 0) {
            _deltaTime = 0;  // a clock that stepped backwards
        }
    }
    *_lastUpdate = now;
}

void Director::drawScene()
{
    // Comes first because _deltaTime feeds the update and _lastUpdate marks the frame's start for
    // calculateMPF at the end.
    calculateDeltaTime();

    // Window and input callbacks run now, before any update.
    if (_openGLView != nullptr) {
        _openGLView->pollEvents();
    }

    // A paused director skips the update and its two events but goes on polling input, switching
    // scenes and drawing.
    if (!_paused) {
        _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        _eventDispatcher->dispatchEvent(_eventAfterUpdate);
    }

    _renderer->clear();
    experimental::FrameBuffer::clearAllFBOs();

    // Placed after the update and before drawing: a scene asked for during the update appears in
    // this same frame, and the old one is not torn down while its update code is still on the call
    // stack.
    if (_nextScene != nullptr) {
        setNextScene();
    }

    // The extra level keeps changes made while drawing off the base matrix that setProjection
    // left. The pop after EVENT_AFTER_DRAW removes one level, so every push made in between needs
    // its own pop.
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene != nullptr) {
        // The counters start from zero for each scene render, so showStats below reads this
        // frame's batches and vertices.
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        _eventDispatcher->dispatchEvent(_eventAfterVisit);
    }

    if (_notificationNode != nullptr) {
        _notificationNode->visit(_renderer, Mat4::IDENTITY, 0);
    }

    if (_displayStats) {
        showStats();
    }

    // Draws what was queued after the scene's own rendering.
    _renderer->render();

    _eventDispatcher->dispatchEvent(_eventAfterDraw);

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    _totalFrames++;

    if (_openGLView != nullptr) {
        _openGLView->swapBuffers();
        _eventDispatcher->dispatchEvent(_eventAfterSwap);
    }

    // Measured after the swap, so time spent waiting in swapBuffers counts towards the frame.
    if (_displayStats) {
        calculateMPF();
    }
}

// ---- animation state -------------------------------------------------------------------

void Director::pause()
{
    // A second pause must not get past here: it would store the slow 0.25 s as the interval that
    // resume goes back to.
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    // Four frames a second keep a paused game cheap.
    setAnimationInterval(1 / 4.0f);
    _paused = true;
}

void Director::resume()
{
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    // The first frame after resuming gets a delta of 0, so game time does not jump by the time
    // since the last slow frame.
    _deltaTime = 0;
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::startAnimation()
{
    // A fresh reading here and the zero delta requested below keep the time before the start away
    // from the scheduler.
    readClock(_lastUpdate);
    _invalid = false;
    if (Application* app = Application::getInstance()) {
        app->setAnimationInterval(_animationInterval);
    }
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::stopAnimation()
{
    // Only the flag changes: mainLoop stops drawing but still carries out a pending end or
    // restart.
    _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(float interval)
{
    _animationInterval = interval;
    // A stopped director just stores the value, which the next startAnimation hands to the
    // application. A running one is restarted so that the new interval takes effect at once.
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::mainLoop()
{
    // The flag is cleared before purgeDirector, which gives up a reference to this object and may
    // delete it; no member may be touched after that call. When both requests are pending, ending
    // wins.
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
    } else if (!_invalid) {
        drawScene();
        // Everything autoreleased during the frame goes now.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// ---- scene stack --------------------------------------------------------------------------

void Director::pushScene(Scene* scene)
{
    GX_ASSERT(scene != nullptr, "pushScene needs a scene");
    // Asks setNextScene to exit the outgoing scene without cleanup, because it stays on the stack
    // and runs again after a pop.
    _sendCleanupToScene = false;
    _scenesStack.push_back(scene);
    // This reference belongs to the stack; setNextScene takes a second one for _runningScene.
    scene->retain();
    _nextScene = scene;
}

void Director::runWithScene(Scene* scene)
{
    GX_ASSERT(_runningScene == nullptr, "runWithScene while a scene runs: use replaceScene or pushScene");
    // Only queues the scene: its onEnter runs inside the first drawScene after the animation
    // starts.
    pushScene(scene);
    startAnimation();
}

void Director::replaceScene(Scene* scene)
{
    GX_ASSERT(scene != nullptr, "replaceScene needs a scene");
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    // Asking twice for the same scene before the switch changes nothing, as the stack already
    // holds it.
    if (scene == _nextScene) {
        return;
    }
    // A scene still waiting for its switch is dropped in favour of the new one. It is cleaned up
    // here because setNextScene will not see it any more.
    if (_nextScene != nullptr) {
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    // Retained before the old top is released, so replacing the top by itself does not free it.
    // Only the top changes: a stack of root, A becomes root, scene.
    scene->retain();
    _scenesStack.back()->release();
    _scenesStack.back() = scene;
    _nextScene = scene;
}

void Director::popScene()
{
    GX_ASSERT(!_scenesStack.empty(), "popScene on an empty scene stack");
    // Only the stack's reference goes. A running scene has another one from setNextScene and lives
    // until the switch has exited it.
    _scenesStack.back()->release();
    _scenesStack.pop_back();
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene()
{
    popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int level)
{
    if (level == 0) {
        end();
        return;
    }
    // The level is the number of scenes that remain, so one at or above the current size leaves
    // nothing to pop and is ignored.
    if (level < 0 || static_cast<size_t>(level) >= _scenesStack.size()) {
        return;
    }
    // The running scene is left to the switch.
    if (_scenesStack.back() == _runningScene) {
        _scenesStack.back()->release();
        _scenesStack.pop_back();
    }
    // With root, A, B, C on the stack, C running and level 2: C was popped above and gets its exit
    // in setNextScene, B is cleaned up and released here, and A becomes the next scene. The level
    // is at least 1 by now, so root stays.
    while (_scenesStack.size() > static_cast<size_t>(level)) {
        Scene* current = _scenesStack.back();
        if (current->isRunning()) {
            current->onExit();
        }
        current->cleanup();
        current->release();
        _scenesStack.pop_back();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::setNextScene()
{
    // Which side is a transition decides the calls made here. Scene to scene: exit and enter.
    // Scene to transition: only the transition is entered. Transition to scene: only the
    // transition is exited, since it entered the scene itself. Transition to transition: exit,
    // enter, and the new one is finished.
    bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;
    // A transition replacing one that still runs would never be entered and
    // the first would never give input back: the first is exited like a
    // scene, and the second is entered and finishes at once.
    bool cutsShort = runningIsTransition && newIsTransition;

    // A transition runs the exit and enter of the scenes it joins itself.
    if ((!newIsTransition || cutsShort) && _runningScene != nullptr) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        // Set by the last stack operation: false after pushScene, true after a replace or a pop
        // that left a scene.
        if (_sendCleanupToScene) {
            _runningScene->cleanup();
        }
    }
    if (_runningScene != nullptr) {
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _nextScene->retain();
    // Cleared before onEnter runs, so a scene that asks for another switch while entering has its
    // request kept for the next frame.
    _nextScene = nullptr;

    if ((!runningIsTransition || cutsShort) && _runningScene != nullptr) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
    // The cast below needs no check: cutsShort is true only when the dynamic_cast above found the
    // new scene to be a transition.
    if (cutsShort) {
        static_cast<TransitionScene*>(_runningScene)->finishNow();
    }
}

// ---- ending and restarting ---------------------------------------------------------------

void Director::end()
{
    _purgeDirectorInNextLoop = true;
}

void Director::restart()
{
    _restartDirectorInNextLoop = true;
}

void Director::reset()
{
    // The running scene exits first, while the scheduler, dispatcher and caches that its exit code
    // may use are still there.
    if (_runningScene != nullptr) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    // This also removes the action manager's update. The scheduler, dispatcher, renderer and
    // console themselves survive a reset, which lets restartDirector go on with them.
    _scheduler->unscheduleAll();
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeAllEventListeners();
    }

    for (Scene* scene : _scenesStack) {
        scene->release();
    }
    _scenesStack.clear();

    stopAnimation();

    GX_SAFE_RELEASE_NULL(_notificationNode);
    GX_SAFE_RELEASE_NULL(_FPSLabel);
    GX_SAFE_RELEASE_NULL(_drawnBatchesLabel);
    GX_SAFE_RELEASE_NULL(_drawnVerticesLabel);

    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();

    // The immediate shapes hold the program that the cache below lets go.
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    AsyncTaskPool::destoryInstance();
    UserDefault::destroyInstance();

    // A later context starts from GL's defaults, not from what this one cached.
    GL::invalidateStateCache();
    RenderState::finalize();
    // Leaves _textureCache null until initTextureCache makes a new one, so the same call in the
    // destructor then finds nothing to do.
    destroyTextureCache();
}

void Director::purgeDirector()
{
    reset();
    if (_openGLView != nullptr) {
        _openGLView->end();
        _openGLView = nullptr;
    }
    // Gives up the reference that came with the object's creation in getInstance. If it was the
    // last, the destructor runs and clears the shared pointer.
    release();
}

void Director::restartDirector()
{
    reset();
    // Puts back what reset took away and a frame relies on: the render state, the texture cache
    // and the action manager's scheduler entry.
    RenderState::initialize();
    initTextureCache();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    // mainLoop clears the pool only after drawing, which this pass does not do, so objects
    // autoreleased during the reset go here.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Animation stays stopped until something calls startAnimation.
}

// ---- services ---------------------------------------------------------------------------

void Director::initTextureCache()
{
    destroyTextureCache();
    _textureCache = new TextureCache();
}

void Director::destroyTextureCache()
{
    if (_textureCache != nullptr) {
        // The loader thread has to end before the release, or it could go on working for a cache
        // that no longer exists.
        _textureCache->waitForQuit();
        GX_SAFE_RELEASE_NULL(_textureCache);
    }
}

void Director::purgeCachedData()
{
    FontFNT::purgeCachedData();
    FontAtlasCache::purgeCachedData();
    if (_openGLView != nullptr) {
        // The removals come before the log line, which therefore describes what is still cached.
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        _textureCache->removeUnusedTextures();
        log("%s\n", _textureCache->getCachedTextureInfo().c_str());
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::setNotificationNode(Node* node)
{
    // Held before the old node is let go: setting the same node again must not free it.
    GX_SAFE_RETAIN(node);
    // The node belongs to no scene, so its exit, cleanup and enter calls are made here. Setting
    // the same node again takes it out and enters it afresh.
    if (_notificationNode != nullptr) {
        _notificationNode->onExitTransitionDidStart();
        _notificationNode->onExit();
        _notificationNode->cleanup();
    }
    GX_SAFE_RELEASE(_notificationNode);
    _notificationNode = node;
    if (node == nullptr) {
        return;
    }
    _notificationNode->onEnter();
    _notificationNode->onEnterTransitionDidFinish();
}

void Director::setScheduler(Scheduler* scheduler)
{
    // The action manager's entry stays with the old scheduler. A caller that swaps schedulers has
    // to schedule it on the new one for actions to go on.
    if (_scheduler != scheduler) {
        GX_SAFE_RETAIN(scheduler);
        GX_SAFE_RELEASE(_scheduler);
        _scheduler = scheduler;
    }
}

void Director::setActionManager(ActionManager* actionManager)
{
    if (_actionManager != actionManager) {
        GX_SAFE_RETAIN(actionManager);
        GX_SAFE_RELEASE(_actionManager);
        _actionManager = actionManager;
    }
}

void Director::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (_eventDispatcher != dispatcher) {
        GX_SAFE_RETAIN(dispatcher);
        GX_SAFE_RELEASE(_eventDispatcher);
        _eventDispatcher = dispatcher;
    }
}

// ---- matrix stacks ---------------------------------------------------------------------

namespace {
// Reads of an unknown stack type give the model-view top; writes do nothing.
std::stack<Mat4>* selectStack(MATRIX_STACK_TYPE type, std::stack<Mat4>& modelView, std::stack<Mat4>& projection,
                              std::stack<Mat4>& texture)
{
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &modelView;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return &projection;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &texture;
    }
    return nullptr;
}
}  // namespace

void Director::initMatrixStack()
{
    // std::stack has no clear, so the levels are popped one by one. Each stack then gets one
    // identity matrix, because top() on an empty stack is undefined.
    while (!_modelViewMatrixStack.empty()) {
        _modelViewMatrixStack.pop();
    }
    while (!_projectionMatrixStack.empty()) {
        _projectionMatrixStack.pop();
    }
    while (!_textureMatrixStack.empty()) {
        _textureMatrixStack.pop();
    }
    _modelViewMatrixStack.push(Mat4::IDENTITY);
    _projectionMatrixStack.push(Mat4::IDENTITY);
    _textureMatrixStack.push(Mat4::IDENTITY);
}

void Director::resetMatrixStack()
{
    initMatrixStack();
}

void Director::pushMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        // Duplicates the top, so later loads and multiplies change the copy and popMatrix brings
        // the old matrix back.
        stack->push(stack->top());
    }
}

void Director::pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->push(mat);
    }
}

void Director::popMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        // The bottom matrix must stay, since the other matrix functions call top() without asking
        // whether the stack is empty.
        GX_ASSERT(stack->size() > 1, "popMatrix without a matching pushMatrix");
        stack->pop();
    }
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type)
{
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->top() = Mat4::IDENTITY;
    }
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        stack->top() = mat;
    }
}

void Director::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat)
{
    if (auto* stack = selectStack(type, _modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack)) {
        // The new matrix goes on the right and so acts on points before what was already there.
        // setProjection multiplies by the perspective and then the look-at, and a point passes
        // through the look-at first.
        stack->top() *= mat;
    }
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const
{
    // Callers get a reference to the live top, not a copy: a load changes what it shows and a pop
    // ends it. Copy the matrix to keep it.
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.top();
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.top();
    default:
        return _modelViewMatrixStack.top();
    }
}

// ---- view and sizes -----------------------------------------------------------------------

void Director::setOpenGLView(GLView* openGLView)
{
    GX_ASSERT(openGLView != nullptr, "setOpenGLView needs a view");
    if (_openGLView == openGLView) {
        return;
    }
    // A view without a GL context (a headless test view) gets everything but the GL work.
    const bool withGL = openGLView->hasGLContext();
    if (withGL) {
        Configuration::getInstance()->gatherGPUInfo();
    }

    GX_SAFE_RELEASE(_openGLView);
    _openGLView = openGLView;
    _openGLView->retain();
    // Must be set before setGLDefaultValues, because setProjection builds the viewport and the
    // matrices from this size.
    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    _isStatusLabelUpdated = true;

    setGLDefaultValues();
    if (withGL) {
        _renderer->initGLView();
    }
    // No event reaches the game before it has a view.
    _eventDispatcher->setEnabled(true);

    if (withGL) {
        experimental::FrameBuffer* fbo = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView);
        // Retained first, since getOrCreateDefaultFBO may hand back the framebuffer already held
        // in _defaultFBO.
        GX_SAFE_RETAIN(fbo);
        GX_SAFE_RELEASE(_defaultFBO);
        _defaultFBO = fbo;
        // The window's buffer may outlive an earlier director: it clears as this one says.
        if (_defaultFBO != nullptr) {
            _defaultFBO->setClearColor(_renderer->getClearColor());
        }
    }
}

void Director::setProjection(Projection projection)
{
    Size size = _winSizeInPoints;
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0, 0, size.width, size.height);
    }
    switch (projection) {
    case Projection::_2D: {
        Mat4 orthoMatrix;
        // One unit is one design point, with the origin at the bottom left: for a width of 960, x
        // = 0 lands on clip -1, 480 on 0 and 960 on 1.
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024, &orthoMatrix);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_3D: {
        float zeye = getZEye();
        Mat4 matrixPerspective, matrixLookup;
        // The eye stands over the middle of the screen. For a height of 640 it is at z of about
        // 553 and the far plane 553 + 320 = 873 away, so content is visible back to about z =
        // -320.
        Mat4::createPerspective(60, size.width / size.height, 10, zeye + size.height / 2, &matrixPerspective);
        Vec3 eye(size.width / 2, size.height / 2, zeye);
        Vec3 center(size.width / 2, size.height / 2, 0.0f);
        Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &matrixLookup);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixPerspective);
        multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, matrixLookup);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    default:
        // A custom projection leaves the matrices as they are.
        break;
    }
    // Remembered so that setGLDefaultValues can apply the same projection again after a change of
    // view or size.
    _projection = projection;
    GL::setProjectionMatrixDirty();
    // Sent once the matrices and _projection are in place, so listeners read the new state. For a
    // custom projection, a listener can load its own matrices at this point.
    _eventDispatcher->dispatchEvent(_eventProjectionChanged);
}

void Director::setGLDefaultValues()
{
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(_projection);
}

void Director::setAlphaBlending(bool on)
{
    // Before a view with a context is attached there is no GL to set; attaching applies it.
    if (_openGLView == nullptr || !_openGLView->hasGLContext()) {
        return;
    }
    if (on) {
        // The source is added whole because its colour already contains the alpha: 0.5 with alpha
        // 0.5 over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied alpha
    } else {
        // The source replaces what is there, whatever its alpha.
        GL::blendFunc(GL_ONE, GL_ZERO);
    }
}

void Director::setDepthTest(bool on)
{
    _renderer->setDepthTest(on);
}

void Director::setClearColor(const Color4F& clearColor)
{
    // The renderer and the default framebuffer each keep a clear colour. If there is no
    // framebuffer yet, setOpenGLView copies the renderer's colour later.
    _renderer->setClearColor(clearColor);
    if (_defaultFBO != nullptr) {
        _defaultFBO->setClearColor(clearColor);
    }
}

void Director::setViewport()
{
    if (_openGLView != nullptr) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

void Director::designResolutionChanged(const Size& designResolution)
{
    _winSizeInPoints = designResolution;
    _isStatusLabelUpdated = true;
    setGLDefaultValues();
}

float Director::getZEye() const
{
    // At this distance the 60 degree view of setProjection shows about the full height on the
    // plane z = 0: 640 / 1.1566 is about 553, and 2 * 553 * tan(30 degrees) is about 639. Content
    // at z = 0 therefore keeps nearly one unit per point.
    return _winSizeInPoints.height / 1.1566f;
}

Size Director::getWinSizeInPixels() const
{
    // 480 x 320 points with a factor of 2 give 960 x 640 pixels.
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const
{
    return _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor)
{
    // The statistics labels are scaled by 1 / factor, so a change makes showStats rebuild them.
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        _isStatusLabelUpdated = true;
    }
}

Vec2 Director::convertToGL(const Vec2& point)
{
    GX_ASSERT(_openGLView != nullptr, "convertToGL needs a view: attach one with setOpenGLView");
    Mat4 transform;
    GLToClipTransform(&transform);
    Mat4 inverse = transform.getInversed();
    // The clip-space depth of the scene's origin: the point lands on the plane z = 0.
    float zClip = transform.m[14] / transform.m[15];

    const Size& size = _openGLView->getDesignResolutionSize();
    // UI y runs down from the top and clip y runs up, hence the flipped sign. For 960 x 640 the UI
    // point (0, 0) becomes clip (-1, 1), which the inverse of the 2D projection turns into (0,
    // 640).
    Vec4 clip(2.0f * point.x / size.width - 1.0f, 1.0f - 2.0f * point.y / size.height, zClip, 1.0f);
    Vec4 scene;
    inverse.transformVector(clip, &scene);
    // The inverse of a perspective matrix can leave w different from 1, so x and y are scene
    // coordinates only after this division.
    return Vec2(scene.x / scene.w, scene.y / scene.w);
}

Vec2 Director::convertToUI(const Vec2& point)
{
    GX_ASSERT(_openGLView != nullptr, "convertToUI needs a view: attach one with setOpenGLView");
    Mat4 transform;
    GLToClipTransform(&transform);
    Vec4 clip;
    transform.transformVector(Vec4(point.x, point.y, 0.0f, 1.0f), &clip);
    // Only after the division by w do points on the screen lie between -1 and 1.
    clip.x /= clip.w;
    clip.y /= clip.w;

    const Size& size = _openGLView->getDesignResolutionSize();
    double x = size.width * (clip.x * 0.5 + 0.5);
    // Reverses the flip in convertToGL: clip y 1 gives 0, the UI's top, and clip y -1 gives the
    // full height.
    double y = size.height * (0.5 - clip.y * 0.5);
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

void GLToClipTransform(Mat4* transformOut)
{
    if (transformOut == nullptr) {
        return;
    }
    // The result depends on the matrices on top at the time of the call, so a call made while
    // drawing includes what has been pushed by then. The product sends a point through the
    // model-view first.
    Director* director = Director::getInstance();
    *transformOut = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                    director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// ---- statistics ----------------------------------------------------------------------------

void Director::calculateMPF()
{
    // Kept across directors, like the figure on screen.
    static float s_prevSecondsPerFrame = 0.0f;
    struct timeval now;
    if (!readClock(&now)) {
        return;
    }
    // calculateDeltaTime set _lastUpdate as this frame began, so the difference is the time the
    // frame has taken up to now.
    float frameTime = static_cast<float>(now.tv_sec - _lastUpdate->tv_sec) +
                      static_cast<float>(now.tv_usec - _lastUpdate->tv_usec) / 1000000.0f;
    // Each frame counts for a tenth, which softens single spikes. Starting from 0, two frames of
    // 0.02 s give 0.002 and then 0.0038.
    _secondsPerFrame = frameTime * 0.1f + s_prevSecondsPerFrame * 0.9f;
    s_prevSecondsPerFrame = _secondsPerFrame;
}

void Director::getFPSImageData(unsigned char** datapointer, ssize_t* length)
{
    *datapointer = gx_fps_images_png;
    *length = static_cast<ssize_t>(gx_fps_images_len());
}

void Director::createStatsLabel()
{
    static const char* const kFPSKey = "/gx_fps_images";
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    // showStats rewrites the batch and vertex lines only when their counts change, so new labels
    // without the old text would show zeros until then.
    if (_FPSLabel != nullptr) {
        // A rebuild (a new scale or view) keeps what the lines showed.
        fpsText = _FPSLabel->getString();
        batchesText = _drawnBatchesLabel->getString();
        verticesText = _drawnVerticesLabel->getString();
        GX_SAFE_RELEASE_NULL(_FPSLabel);
        GX_SAFE_RELEASE_NULL(_drawnBatchesLabel);
        GX_SAFE_RELEASE_NULL(_drawnVerticesLabel);
        _textureCache->removeTextureForKey(kFPSKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    // The default format is global, so every way out of this function puts currentFormat back. A
    // new early return has to do the same.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    unsigned char* data = nullptr;
    ssize_t dataLength = 0;
    getFPSImageData(&data, &dataLength);
    auto* image = new Image();
    // On failure the labels stay null and showStats draws nothing. It clears its flag all the
    // same, so no new try is made until the view, scale or design size changes.
    if (!image->initWithImageData(data, dataLength)) {
        image->release();
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, kFPSKey);
    image->release();
    if (texture == nullptr || texture->getName() == 0) {
        // No GL texture (a view without a context): no lines, as for an
        // image that cannot be decoded.
        _textureCache->removeTextureForKey(kFPSKey);
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }

    const float scale = 1.0f / _contentScaleFactor;
    auto makeLine = [&](const std::string& text) {
        LabelAtlas* label = LabelAtlas::create();
        // The director's own reference: mainLoop clears the autorelease pool after each drawn
        // frame, while the labels must last until a rebuild, a reset or the destructor.
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        if (!label->initWithString(text, texture, 12, 32, '.')) {
            log("Director: a statistics line cannot be made");
        }
        label->setScale(scale);
        return label;
    };
    _FPSLabel = makeLine(fpsText);
    _drawnBatchesLabel = makeLine(batchesText);
    _drawnVerticesLabel = makeLine(verticesText);

    Texture2D::setDefaultAlphaPixelFormat(currentFormat);

    // Whole points between the lines, with the fraction cut: factor 1 gives 22, factor 2 gives 11,
    // and factor 4 gives 5 from 5.5.
    const auto spacing = static_cast<float>(static_cast<int>(22 / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    _drawnVerticesLabel->setPosition(Vec2(0, spacing * 2) + origin);
    _drawnBatchesLabel->setPosition(Vec2(0, spacing) + origin);
    _FPSLabel->setPosition(origin);
}

void Director::showStats()
{
    // Kept between calls, like the figures on screen.
    static float s_prevDeltaTime = 0.016f;
    static uint64_t s_prevCalls = 0;
    static uint64_t s_prevVerts = 0;

    if (_isStatusLabelUpdated) {
        createStatsLabel();
        _isStatusLabelUpdated = false;
    }
    _accumDt += _deltaTime;
    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr || _drawnVerticesLabel == nullptr) {
        return;
    }
    // Fits the longest count line: 9 characters of text, up to 20 digits of a 64-bit value and the
    // terminator make 30.
    char buffer[30];
    // Smoothed like the figure in calculateMPF: one frame of 0.116 s after a steady 0.016 gives
    // 0.0116 + 0.0144 = 0.026, shown as 38.5.
    const float dt = _deltaTime * 0.1f + s_prevDeltaTime * 0.9f;
    s_prevDeltaTime = dt;
    // The line changes only after more than 0.1 s of summed deltas; with frames of 0.03 s that is
    // every fourth frame.
    if (_accumDt > 0.1f) {
        std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f", static_cast<double>(1.0f / dt),
                      static_cast<double>(_secondsPerFrame));
        _FPSLabel->setString(buffer);
        _accumDt = 0;
    }
    // Read before the labels below are visited and before the final render in drawScene, so the
    // cost of drawing the statistics is not in these figures.
    const uint64_t calls = _renderer->getDrawnBatches();
    const uint64_t verts = _renderer->getDrawnVertices();
    if (calls != s_prevCalls) {
        std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu", static_cast<unsigned long>(calls));
        _drawnBatchesLabel->setString(buffer);
        s_prevCalls = calls;
    }
    if (verts != s_prevVerts) {
        std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu", static_cast<unsigned long>(verts));
        _drawnVerticesLabel->setString(buffer);
        s_prevVerts = verts;
    }
    // The render call that follows showStats in drawScene draws what these visits queue, so
    // showStats has to run before it.
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

}  // namespace gx
