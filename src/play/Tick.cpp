// The fixed-step clock and the main loop.
#include "play/Tick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "fx/Lens.h"
#include "services/Steam.h"
#include "entity/System.h"
#include "play/Tick_testing.h"
#include "world/World.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXScheduler.h"
#include "systems/AISystem.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/DoorSystem.h"
#include "systems/GearSystem.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem.h"
#include "systems/LayerSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/SecretSystem.h"
#include "systems/StorySystem.h"

const char* const Tick::kSchedulerName = "TickScheduler";

namespace {

struct BeforeTick {
    std::function<void()> func;
    int ticksLeft;
};

using AfterUpdate = std::function<void()>;

int64_t currentTick = 0;
bool didTickThisFrame = false;
int fpsCounter = 0;
int fps = 0;
double fpsTimer = 0;
double wakeTimer = 0;
double sleepTimer = 0;
double totalUpTime = 0;
double upTime = 0;
double accumulator = 0;
double lastUpdateTime = 0;
double timeScale = 1.0;
bool active = true;

// Scheduling only ever appends to the add lists; they are merged into the
// walked lists at the end of a step and of a frame update.
std::vector<BeforeTick> beforeTickFuncs;
std::vector<BeforeTick> addBeforeTickFuncs;
std::vector<AfterUpdate> afterUpdateFuncs;
std::vector<AfterUpdate> addAfterUpdateFuncs;

// A walk over beforeTickFuncs or afterUpdateFuncs is under way; clearFuncs
// then only marks the walked list, which the walk empties once the
// function that asked has returned.
bool walkingBeforeTick = false;
// Run instead of the before-tick functions while a screen holds them back.
void (*heldStepHook)() = nullptr;
bool walkingAfterUpdate = false;
bool clearDuringWalk = false;

// The hit-stop's wake window never starts shorter than this, and no frame
// leaves more of it.
constexpr double kWakeWindow = 0.808;
constexpr double kWakeFactor = 1.618;
// No frame leaves more of a hit-stop than this.
constexpr double kMaxSleep = 0.5;
// The engine's actions run at least this fast while the window is inactive.
constexpr float kInactiveTimeScale = 0.1f;
constexpr float kInactiveInterval = 1.0f / 30.0f;
constexpr double kMinFrameTime = 2.220446049250313e-16;  // 2^-52
// A testing release leaves after this much stepped time.
constexpr double kTestingReleaseSeconds = 90;

// The final scene: the last area, with the hero sitting and holding every
// ending piece; play time stops there.
constexpr PatternType kPatternTowerBrain = 136;
constexpr uint32_t kInputSitting = 0x100;
constexpr int kEndingPieces = 4;
// Game time runs eight times faster by the waterfall.
constexpr uint64_t kAreaWaterfall = uint64_t{1} << 19;
constexpr float kWaterfallGameTime = 8.0f;

gx::Scheduler* engineScheduler()
{
    return gx::Director::getInstance()->getScheduler();
}

// The pace the loop sets for the engine's actions and timers (the game's
// speed, a hit-stop, an inactive window); a stalled frame is cut from it.
float enginePace = 1.0f;

void setEnginePace(float pace)
{
    enginePace = pace;
    engineScheduler()->setTimeScale(pace);
}

// Before the engine steps its actions: a frame longer than the game
// clock's longest step moves them only that far, as it moves the game. A
// frame stalled for seconds (a shader built on its first use, a slow disk)
// would otherwise end a short flash or fade before it was ever drawn.
void cutStalledFrame()
{
    const float dt = gx::Director::getInstance()->getDeltaTime();
    const auto longest = static_cast<float>(Tick::kMaxFrameTime);
    engineScheduler()->setTimeScale(dt > longest ? enginePace * longest / dt : enginePace);
}

int ticksFor(float seconds)
{
    return std::max(1, static_cast<int>(lroundf(seconds / Tick::kStep)));
}

bool isPausedOrIntro(bool fluxing, FluxType type)
{
    return fluxing && (type == kFluxPause || type == kFluxIntro);
}

bool inFinalScene(const Area& area)
{
    if (area.pattern != kPatternTowerBrain) {
        return false;
    }
    System::Ent* hero = GameScene::hero(0);
    if ((hero->input->flags & kInputSitting) == 0) {
        return false;
    }
    auto ending = hero->gear->counts.find(kItemEnding);
    return ending != hero->gear->counts.end() && ending->second >= kEndingPieces;
}

// Calls every due before-tick function. A clearFuncs from inside one of
// them ends the walk after it returns and empties the list.
void runBeforeTickFuncs()
{
    walkingBeforeTick = true;
    // The list does not move while it is walked: new functions go to the
    // add list.
    for (size_t i = 0; i < beforeTickFuncs.size(); ++i) {
        BeforeTick& entry = beforeTickFuncs[i];
        if (--entry.ticksLeft == 0) {
            entry.func();
            if (clearDuringWalk) {
                break;
            }
        }
    }
    walkingBeforeTick = false;
    if (clearDuringWalk) {
        clearDuringWalk = false;
        beforeTickFuncs.clear();
    }
}

// Drops the spent before-tick functions in place and takes in the ones
// scheduled since the last step, in order.
void mergeBeforeTickFuncs()
{
    beforeTickFuncs.erase(std::remove_if(beforeTickFuncs.begin(), beforeTickFuncs.end(),
                                         [](const BeforeTick& entry) { return entry.ticksLeft <= 0; }),
                          beforeTickFuncs.end());
    beforeTickFuncs.insert(beforeTickFuncs.end(), std::make_move_iterator(addBeforeTickFuncs.begin()),
                           std::make_move_iterator(addBeforeTickFuncs.end()));
    addBeforeTickFuncs.clear();
}

void step(const TickDrive& drive)
{
    const double dt = Tick::kStep;
    accumulator -= dt;
    ++currentTick;

    const Area& area = Area::area();
    const FluxType type = Flux::getType();
    const bool fluxing = Flux::isFluxing();
    const bool playing = !isPausedOrIntro(fluxing, type) && Entity::exists(Game::getMyPlayerEid(0));

    if (playing && type != kFluxDeath && type != kFluxOutro && type != kFluxEnding && !inFinalScene(area)) {
        Game::addPlayTime(dt);
        const float factor = (area.flags & kAreaWaterfall) != 0 ? kWaterfallGameTime : 1.0f;
        Game::addGameTime(factor * static_cast<float>(dt));
    }

    drive.inputPreTick(dt);
    if (type != kFluxGear && type != kFluxPause) {
        runBeforeTickFuncs();
    } else if (heldStepHook != nullptr) {
        heldStepHook();
    }
    // What ran since the last step (the queued calls just now, the updates
    // after the last frame) may have taken a hero's components away.
    GameScene::refreshHeroes();
    const bool msgBox = MsgBox::isDisplayed();
    if (!msgBox || Kit::getRestartGameFlag()) {
        drive.fluxTick(dt);
    }
    drive.inputTick(dt);
    drive.gameSceneTick(dt);
    if (!msgBox) {
        drive.layerTick(dt);
    }
    if (playing) {
        drive.storyTick(dt);
        drive.gearTick(dt);
        drive.healthTick(dt);
        drive.collisionTick(dt);
        drive.attackTick(dt);
        drive.doorTick(dt);
        drive.moveTick(dt);
        drive.collisionTickTouching(dt);
        drive.secretTick(dt);
        drive.aiTick(dt);
    }
    drive.systemTick(dt);
    drive.inputPostTick(dt);
    if (playing) {
        // Last, as the drawn frame after a step would: a pose ends after as
        // many steps whatever the steps a frame runs.
        drive.renderTick(dt);
    }
    drive.communityUpdate();

    // Standard error feeds the log file.
    if (currentTick % 60 == 0) {
        std::fflush(stderr);
    }
    mergeBeforeTickFuncs();
}

void animate(const TickDrive& drive, double frameTime)
{
    const double alpha = std::min(std::max(accumulator, 0.0), static_cast<double>(Tick::kStep)) / Tick::kStep;
    const FluxType type = Flux::getType();
    if (!isPausedOrIntro(Flux::isFluxing(), type) && sleepTimer <= 0 && Entity::exists(Game::getMyPlayerEid(0))) {
        drive.healthAnimate(frameTime, alpha);
        drive.systemAnimate(frameTime, alpha);
        drive.collisionAnimate(frameTime, alpha);
        drive.attackAnimate(frameTime, alpha);
        drive.fluxAnimate(frameTime);
        drive.musicAnimate(frameTime, alpha);
        drive.gameSceneAnimate(frameTime);
        drive.lensAnimate(frameTime);
        drive.renderAnimate(frameTime, alpha);
    } else {
        drive.fluxAnimate(frameTime);
        drive.musicAnimate(frameTime, alpha);
        if (type == kFluxIntro) {
            drive.lensAnimate(frameTime);
            drive.renderAnimate(frameTime, alpha);
        }
    }
}

// Runs the frame's after-update functions; the ones they schedule wait for
// the next frame.
void runAfterUpdateFuncs(const TickDrive& drive)
{
    afterUpdateFuncs.insert(afterUpdateFuncs.end(), std::make_move_iterator(addAfterUpdateFuncs.begin()),
                            std::make_move_iterator(addAfterUpdateFuncs.end()));
    addAfterUpdateFuncs.clear();
    if (afterUpdateFuncs.empty()) {
        return;
    }
    walkingAfterUpdate = true;
    for (AfterUpdate& func : afterUpdateFuncs) {
        func();
        if (clearDuringWalk) {
            break;
        }
    }
    walkingAfterUpdate = false;
    clearDuringWalk = false;
    afterUpdateFuncs.clear();
    // What the functions changed shows in this frame.
    drive.renderAnimate(0, 0);
}

void frameUpdate(const TickDrive& drive)
{
    Kit::preTickUpdate();

    const double now = Kit::time();
    const double last = lastUpdateTime == 0 ? now : lastUpdateTime;
    const double raw = std::fabs(now - last);

    ++fpsCounter;
    fpsTimer += raw;
    if (fpsTimer >= 1) {
        fps = fpsCounter;
        fpsCounter = 0;
        fpsTimer -= 1;
    }
    didTickThisFrame = false;
    lastUpdateTime = now;

    const double frameTime = std::min(std::max(raw, kMinFrameTime), Tick::kMaxFrameTime);
    const double scaled = frameTime * timeScale;
    setEnginePace(static_cast<float>(timeScale));

    wakeTimer = std::min(kWakeWindow, std::max(0.0, wakeTimer - scaled));
    sleepTimer = std::max(0.0, sleepTimer - scaled);
    if (sleepTimer > 0) {
        setEnginePace(active ? 0.0f : kInactiveTimeScale);
        sleepTimer = std::min(sleepTimer, kMaxSleep);
    } else {
        const int64_t startTick = currentTick;
        upTime += scaled;
        accumulator += scaled;
        totalUpTime += scaled;
        while (accumulator > Tick::kStep) {
            step(drive);
        }
        didTickThisFrame = currentTick != startTick;
    }

    animate(drive, scaled);

    if (Game::isTestingRelease() && totalUpTime > kTestingReleaseSeconds) {
        Kit::exit(true);
    }
    runAfterUpdateFuncs(drive);
}

void resetClock()
{
    fps = 0;
    fpsCounter = 0;
    currentTick = 0;
    didTickThisFrame = false;
    lastUpdateTime = 0;
    accumulator = 0;
    upTime = 0;
    sleepTimer = 0;
    wakeTimer = 0;
    fpsTimer = 0;
    timeScale = 1.0;
}

}  // namespace

// ---- the drive table ----------------------------------------------------------

TickDrive TickDrive::game()
{
    TickDrive drive{};
    drive.inputPreTick = &InputSystem::preTick;
    drive.fluxTick = &Flux::tick;
    drive.inputTick = &InputSystem::tick;
    drive.gameSceneTick = &GameScene::tick;
    drive.layerTick = &LayerSystem::tick;
    drive.storyTick = &StorySystem::tick;
    drive.gearTick = &GearSystem::tick;
    drive.healthTick = &HealthSystem::tick;
    drive.collisionTick = &CollisionSystem::tick;
    drive.attackTick = &AttackSystem::tick;
    drive.doorTick = &DoorSystem::tick;
    drive.moveTick = &MoveSystem::tick;
    drive.collisionTickTouching = &CollisionSystem::tickTouching;
    drive.secretTick = &SecretSystem::tick;
    drive.aiTick = &AISystem::tick;
    drive.systemTick = &System::tick;
    drive.renderTick = &RenderSystem::tick;
    drive.inputPostTick = &InputSystem::postTick;
    drive.communityUpdate = &Kit::communityUpdate;
    drive.healthAnimate = &HealthSystem::animate;
    drive.systemAnimate = &System::animate;
    drive.collisionAnimate = &CollisionSystem::animate;
    drive.attackAnimate = &AttackSystem::animate;
    drive.fluxAnimate = &Flux::animate;
    drive.musicAnimate = &MusicSystem::animate;
    drive.gameSceneAnimate = &GameScene::animate;
    drive.lensAnimate = &Lens::animate;
    drive.renderAnimate = &RenderSystem::animate;
    drive.isActiveWindow = &Kit::isActiveWindow;
    return drive;
}

TickDrive& tickDrive()
{
    static TickDrive drive = TickDrive::game();
    return drive;
}

// ---- the loop's node ------------------------------------------------------------

TickScheduler::TickScheduler() : _animationInterval(gx::Director::getInstance()->getAnimationInterval())
{
    setName(Tick::kSchedulerName);
    setTag(Tick::kSchedulerTag);
    // Heard while the loop's node runs; it goes with the node.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(
        gx::EventListenerCustom::create(gx::Director::EVENT_BEFORE_UPDATE, [](gx::EventCustom*) { cutStalledFrame(); }),
        this);
}

void TickScheduler::onEnterTransitionDidFinish()
{
    gx::Node::onEnterTransitionDidFinish();
    scheduleLoop();
    resetClock();
}

void TickScheduler::onExitTransitionDidStart()
{
    gx::Node::onExitTransitionDidStart();
    setEnginePace(1.0f);
    unscheduleUpdate();
    unschedule(GX_SCHEDULE_SELECTOR(TickScheduler::update));
}

void TickScheduler::update(float delta)
{
    frameUpdate(tickDrive());
    checkWindow();
}

void TickScheduler::scheduleLoop()
{
    unscheduleAllCallbacks();
    setEnginePace(1.0f);
    gx::Director* director = gx::Director::getInstance();
    if (active) {
        scheduleUpdateWithPriority(gx::Scheduler::PRIORITY_NON_SYSTEM_MIN);
        director->setAnimationInterval(static_cast<float>(_animationInterval));
    } else {
        schedule(GX_SCHEDULE_SELECTOR(TickScheduler::update), kInactiveInterval);
        director->setAnimationInterval(kInactiveInterval);
    }
}

void TickScheduler::checkWindow()
{
    const double now = Kit::time();
    if (_lastActiveCheck == 0) {
        _lastActiveCheck = now;
    }
    if (now - _lastActiveCheck >= Tick::kActiveCheckInterval) {
        _lastActiveCheck = now;
        const bool isActive = tickDrive().isActiveWindow();
        if (isActive != active) {
            active = isActive;
            if (!active && !Flux::isFluxing()) {
                Flux::transition(World::getPos(), Game::getMyPlayerEid(0), kFluxPause);
            }
            scheduleLoop();
            const double interval = gx::Director::getInstance()->getAnimationInterval();
            Kit::log("[%d] Window is now %sactive, %.0f fps", Tick::getTick(), active ? "" : "in",
                     1.0 / std::min(std::max(interval, 0.0001), 1.0));
        }
    }
    if (!active && enginePace < kInactiveTimeScale) {
        setEnginePace(kInactiveTimeScale);
    }
}

// ---- Tick ---------------------------------------------------------------------------

void Tick::scheduleUpdate(gx::Node* parent)
{
    auto* node = new TickScheduler();
    parent->addChild(node);
    node->release();
}

void Tick::unscheduleUpdate(gx::Node* parent)
{
    if (gx::Node* node = parent->getChildByTag(kSchedulerTag)) {
        node->removeFromParentAndCleanup(true);
    }
}

int Tick::getTick()
{
    return static_cast<int>(currentTick);
}

int Tick::getSubTick()
{
    return clampi(static_cast<int>(100 * accumulator / kStep), 0, 99);
}

int Tick::getFPS()
{
    return fps;
}

std::string Tick::desc()
{
    char text[32];
    std::snprintf(text, sizeof text, "[%3d.%d]", getTick(), getSubTick());
    return text;
}

double Tick::getUptime()
{
    return upTime;
}

bool Tick::hasTickThisFrame()
{
    return didTickThisFrame;
}

void Tick::sleep(int ms)
{
    if (wakeTimer > 0) {
        return;
    }
    forceSleep(ms);
}

void Tick::forceSleep(int ms)
{
    sleepTimer = ms / 1000.0;
    wakeTimer = std::max(kWakeWindow, kWakeFactor * ms / 1000.0);
}

double Tick::getTimeScale()
{
    return timeScale;
}

void Tick::setTimeScale(double scale)
{
    timeScale = std::min(std::max(scale, kMinTimeScale), kMaxTimeScale);
}

void Tick::scheduleBeforeTick(const std::function<void()>& f, float delay)
{
    addBeforeTickFuncs.push_back({f, ticksFor(delay)});
}

void Tick::scheduleBeforeTick(const std::function<void()>& f, float start, float interval, int count)
{
    for (int i = 0; i < count; ++i) {
        addBeforeTickFuncs.push_back({f, ticksFor(static_cast<float>(i) * interval + start)});
    }
}

void Tick::scheduleForEntity(uint32_t eid, float delay, const std::function<void(uint32_t)>& f)
{
    scheduleForEntity(eid, delay, 0.0f, 1, f);
}

void Tick::scheduleForEntity(uint32_t eid, float start, float interval, int count,
                             const std::function<void(uint32_t)>& f)
{
    const uint64_t stamp = Entity::getStamp(eid);
    if (stamp == 0) {
        return;
    }
    scheduleBeforeTick(
        [eid, stamp, f]() {
            if (Entity::getStamp(eid) == stamp) {
                f(eid);
            }
        },
        start, interval, count);
}

void Tick::scheduleAfterUpdate(const std::function<void()>& f)
{
    addAfterUpdateFuncs.push_back(f);
}

void Tick::setHeldStepHook(void (*hook)())
{
    heldStepHook = hook;
}

void Tick::clear()
{
    resetClock();
}

void Tick::clearFuncs()
{
    // The lists being walked are emptied by their walk once the caller
    // returns; destroying them here would destroy the running function.
    addBeforeTickFuncs.clear();
    addAfterUpdateFuncs.clear();
    if (walkingBeforeTick || walkingAfterUpdate) {
        clearDuringWalk = true;
    }
    if (!walkingBeforeTick) {
        beforeTickFuncs.clear();
    }
    if (!walkingAfterUpdate) {
        afterUpdateFuncs.clear();
    }
}
