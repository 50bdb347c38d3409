// The busiest room's creatures at play: the AI, movement and collision steps
// together (collide, move, touch, think, in the game's order) over 10 s of
// the game's own loop, with the build's own creature profiles.
//
// The room: of every area of the first three words of "Seeds.txt" (the
// seeds a player is offered first), the one whose foe table plans the most
// creatures (the creatures its build makes with a mind are reported). The hero stands
// in it, whole and untouchable, while the creatures do what their trees
// say. Each iteration builds the room again and runs it 600 steps, four to a
// drawn frame; only the four steps above are timed.
//
// Counters: "median_us" and "p99_us" a step, "creatures" made, the room's
// place ("x", "y", "z") and "seed" (its index in the list).
//
// BM_FoeRoomStep times one whole fixed step (every system, from the first
// input pass to the last) in CPU time of the game's thread, in the same room
// filled up with more of its own creatures to 200 live ones, against the
// same room as its build made it (argument 0), in the same run. Counters:
// "median_us" and "p99_us" of CPU time a step, "live" creatures with a mind.
//
// Needs a display and the built archive (Assets.zp in the build folder):
//   cmake --build build-release --target halvaron_bench
//   LIBGL_ALWAYS_SOFTWARE=1 scripts/with-xvfb.sh build-release/halvaron_bench --benchmark_filter=FoeRoom
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "StepTimes.h"
#include "area/Area.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
#include "components/NameComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "support/HandClock.h"
#include "support/PlayStage.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"
#include "systems/AISystem.h"
#include "systems/InputSystem.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

// ---- the timed steps ------------------------------------------------------

double gThisStep = 0;               // microseconds of the current step so far
std::vector<double>* gStepTimes;    // where a finished step's time goes, when timing

template <void (*F)(double)>
void timed(double dt)
{
    const auto start = std::chrono::steady_clock::now();
    F(dt);
    gThisStep += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The AI step comes last of the four: it closes the step's time.
void timedAI(double dt)
{
    timed<&AISystem::tick>(dt);
    if (gStepTimes != nullptr) {
        gStepTimes->push_back(gThisStep);
    }
    gThisStep = 0;
}

// ---- the world --------------------------------------------------------------

std::vector<std::string> firstSeeds(size_t count)
{
    std::ifstream in(std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/Seeds.txt");
    std::vector<std::string> words;
    for (std::string word; words.size() < count && in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The archive unpacked and searched, the window open, the shared and the
// hero's profiles loaded, the hand clock on. Made once for the run.
struct FoeWorld {
    std::string folder;
    std::string error;
    gx::Scene* scene = nullptr;

    FoeWorld()
        : folder((std::filesystem::temp_directory_path() / ("foe-room-bench-" + std::to_string(getpid()))).string())
    {
        gx::Director* director = gx::Director::getInstance();
        if (director->getOpenGLView() == nullptr) {
            gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 420, 240), 1.0f);
            if (view == nullptr) {
                error = "no display";
                return;
            }
            director->setOpenGLView(view);
        }
        std::filesystem::create_directories(folder);
        const std::string unzip = "unzip -q -o '" HALVARON_BINARY_DIR "/Assets.zp' -d '" + folder + "'";
        if (std::system(unzip.c_str()) != 0) {
            error = "the archive did not unpack: " + unzip;
            return;
        }
        gx::FileUtils::getInstance()->setSearchPaths({folder + "/Assets/Data/", folder + "/Assets/Textures/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        testsupport::useHandClock(true);
        for (const char* name : {"Common", "Vod"}) {
            Profile* profile = Profile::get(name);
            if (profile == nullptr || !profile->loadProfile(name, ValTree())) {
                error = std::string("no profile ") + name;
                return;
            }
        }
        World::setVerbosity(-1);
        World::init();
    }

    ~FoeWorld()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The play scene of the seed's new game, running, with the hero made.
    bool startSeed(const std::string& seed)
    {
        scene = testsupport::makePlayScene(seed, error);
        if (scene == nullptr) {
            return false;
        }
        Area::createMainHero(10, 4);
        return true;
    }

    void endSeed()
    {
        Flux::forceEndPhase();
        Tick::unscheduleUpdate(scene);
        Tick::clearFuncs();
        testsupport::endPlayScene();
    }

    // The area built with the hero in it: its creatures with a mind.
    static size_t enter(const V3i& pos)
    {
        Area::area().deleteEntities();
        if (!World::setPos(pos)) {
            return 0;
        }
        World::createArea();
        System::Ent hero(Game::getMyPlayerEid(0));
        World::setValidPlayerPosition(hero);
        return minds();
    }

    // The entities with a mind but the hero.
    static size_t minds()
    {
        const uint32_t hero = Game::getMyPlayerEid(0);
        size_t count = 0;
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            count += eid != hero ? 1 : 0;
        }
        return count;
    }
};

struct Busiest {
    size_t seedIndex = 0;
    V3i pos = V3i::INVALID;
    size_t creatures = 0;
};

FoeWorld& foeWorld()
{
    static FoeWorld world;
    return world;
}

// The creatures an area's foe table plans: a kind's count, or one for each
// remembered creature ("name,state,x,y,flip") not slain.
size_t plannedCreatures(const Area& area)
{
    size_t planned = 0;
    for (const auto& [key, count] : area.names) {
        if (key.find(',') == std::string::npos || key.find("dead") == std::string::npos) {
            planned += static_cast<size_t>(std::max(count, 0));
        }
    }
    return planned;
}

// Of every area of every seed, the one whose foe table plans the most creatures.
const Busiest& busiest(const std::vector<std::string>& seeds)
{
    static Busiest found;
    static bool surveyed = false;
    if (surveyed) {
        return found;
    }
    surveyed = true;
    FoeWorld& world = foeWorld();
    for (size_t s = 0; s < seeds.size() && world.error.empty(); ++s) {
        if (!world.startSeed(seeds[s])) {
            break;
        }
        for (const AreaMap::Entry& entry : worldstate::world.areas) {
            const size_t creatures = plannedCreatures(entry.second);
            if (creatures > found.creatures) {
                found = {s, entry.second.pos, creatures};
            }
        }
        world.endSeed();
    }
    return found;
}

// The busiest room's seed started (the survey run once), or the benchmark
// skipped with the reason and null.
const Busiest* startBusiest(benchmark::State& state)
{
    const std::vector<std::string> seeds = firstSeeds(3);
    FoeWorld& world = foeWorld();
    if (!world.error.empty() || seeds.size() != 3) {
        state.SkipWithError(world.error.empty() ? "Seeds.txt holds fewer than three words" : world.error.c_str());
        return nullptr;
    }
    const Busiest& room = busiest(seeds);
    if (room.creatures == 0 || !world.startSeed(seeds[room.seedIndex])) {
        state.SkipWithError(world.error.empty() ? "no area with a creature" : world.error.c_str());
        return nullptr;
    }
    return &room;
}

// The hero of a freshly entered room, the game unpaused; run keeps him
// whole, untouchable and where he stood through frames of four steps.
struct HeldHero {
    System::Ent hero;
    V3f at;

    HeldHero() : hero(unpaused())
    {
        at = hero.position->pos;
    }
    static uint32_t unpaused()
    {
        while (Game::isPaused()) {
            Game::setPaused(false, "bench");
        }
        return Game::getMyPlayerEid(0);
    }
    void run(int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            hero.health->hp = hero.health->maxHp;
            hero.health->invincibleTimer = 2;
            hero.position->pos = at;
            testsupport::fakeNow += Tick::kStep * 4;
            gx::Director::getInstance()->mainLoop();
        }
    }
};

// Each iteration enters the room afresh (with fill, crowds it to that many
// live creatures), runs settle untimed frames, then 150 frames of four
// steps, the timed steps' times going to times. The creatures with a mind
// of the last iteration.
size_t fillRoom(size_t target);

size_t runRoom(benchmark::State& state, const Busiest& room, size_t fill, int settle, std::vector<double>& times)
{
    size_t live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        live = FoeWorld::enter(room.pos);
        HeldHero hero;
        if (fill > 0) {
            live = fillRoom(fill);
        }
        hero.run(settle);
        state.ResumeTiming();
        gStepTimes = &times;
        hero.run(150);
        gStepTimes = nullptr;
    }
    return live;
}

void BM_FoeRoomTenSeconds(benchmark::State& state)
{
    FoeWorld& world = foeWorld();
    const Busiest* found = startBusiest(state);
    if (found == nullptr) {
        return;
    }
    const Busiest& room = *found;
    TickDrive& drive = tickDrive();
    drive.isActiveWindow = [] { return true; };
    drive.collisionTick = &timed<&CollisionSystem::tick>;
    drive.moveTick = &timed<&MoveSystem::tick>;
    drive.collisionTickTouching = &timed<&CollisionSystem::tickTouching>;
    drive.aiTick = &timedAI;
    Tick::scheduleUpdate(world.scene);

    std::vector<double> times;
    const size_t made = runRoom(state, room, 0, 0, times);
    drive = TickDrive::game();
    world.endSeed();

    reportStepTimes(state, times);
    state.counters["steps"] = static_cast<double>(times.size());
    state.counters["creatures"] = static_cast<double>(made);
    state.counters["seed"] = static_cast<double>(room.seedIndex);
    state.counters["x"] = room.pos.x;
    state.counters["y"] = room.pos.y;
    state.counters["z"] = room.pos.z;
}
BENCHMARK(BM_FoeRoomTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- one whole step of a crowded room ----------------------------------------

double gStepStart = 0;  // CPU time when the current step began

void stepBegins(double dt)
{
    gStepStart = threadCpuMicros();
    InputSystem::preTick(dt);
}

void stepEnds(double dt)
{
    InputSystem::postTick(dt);
    if (gStepTimes != nullptr) {
        gStepTimes->push_back(threadCpuMicros() - gStepStart);
    }
}

// Walls, water and sky: where no creature may stand.
constexpr uint64_t kWalls = CollisionComponent::kStatic | CollisionComponent::kWater | CollisionComponent::kSky;

// More of the room's own creatures, on free spots spread over a grid,
// until live ones with a mind number target. The live count made.
size_t fillRoom(size_t target)
{
    Area& area = Area::area();
    std::vector<std::string> kinds;
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const std::string& name = NameComponent::getAnyName(eid);
        if (eid != Game::getMyPlayerEid(0) && !name.empty() &&
            std::find(kinds.begin(), kinds.end(), name) == kinds.end()) {
            kinds.push_back(name);
        }
    }
    const int columns = std::max(1, area.width - 6);
    const int rows = std::max(1, area.height - 6);
    for (int i = 0; FoeWorld::minds() < target && !kinds.empty() && i < columns * rows * 4; ++i) {
        const V3f wanted(Area::getTilePos(3 + i % columns, 3 + (i / columns) % rows).x,
                         Area::getTilePos(3 + i % columns, 3 + (i / columns) % rows).y, 0);
        const V3f at = MoveSystem::getAnyValidPosition(0, wanted, Area::blockSize, kWalls, false);
        if (at != V3f()) {
            area.createAI(kinds[static_cast<size_t>(i) % kinds.size()], at, true, 0, i, -1, -1, 0);
        }
    }
    return FoeWorld::minds();
}

// A second untimed first: the build's first steps wake and drop things.
constexpr int kSettleFrames = 15;

void BM_FoeRoomStep(benchmark::State& state)
{
    FoeWorld& world = foeWorld();
    const Busiest* found = startBusiest(state);
    if (found == nullptr) {
        return;
    }
    const Busiest& room = *found;
    TickDrive& drive = tickDrive();
    drive.isActiveWindow = [] { return true; };
    drive.inputPreTick = &stepBegins;
    drive.inputPostTick = &stepEnds;
    Tick::scheduleUpdate(world.scene);

    std::vector<double> times;
    const size_t live = runRoom(state, room, static_cast<size_t>(state.range(0)), kSettleFrames, times);
    drive = TickDrive::game();
    world.endSeed();

    reportStepTimes(state, times);
    state.counters["steps"] = static_cast<double>(times.size());
    state.counters["live"] = static_cast<double>(live);
}
BENCHMARK(BM_FoeRoomStep)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
