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
// Needs a display and the built archive (Assets.zp in the build folder):
//   cmake --build build-release --target halvaron_bench
//   LIBGL_ALWAYS_SOFTWARE=1 scripts/with-xvfb.sh build-release/halvaron_bench --benchmark_filter=FoeRoom
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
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
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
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
        size_t minds = 0;
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            minds += eid != hero.eid ? 1 : 0;
        }
        return minds;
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

void BM_FoeRoomTenSeconds(benchmark::State& state)
{
    const std::vector<std::string> seeds = firstSeeds(3);
    FoeWorld& world = foeWorld();
    if (!world.error.empty() || seeds.size() != 3) {
        state.SkipWithError(world.error.empty() ? "Seeds.txt holds fewer than three words" : world.error.c_str());
        return;
    }
    const Busiest& room = busiest(seeds);
    if (room.creatures == 0 || !world.startSeed(seeds[room.seedIndex])) {
        state.SkipWithError(world.error.empty() ? "no area with a creature" : world.error.c_str());
        return;
    }
    TickDrive& drive = tickDrive();
    drive.isActiveWindow = [] { return true; };
    drive.collisionTick = &timed<&CollisionSystem::tick>;
    drive.moveTick = &timed<&MoveSystem::tick>;
    drive.collisionTickTouching = &timed<&CollisionSystem::tickTouching>;
    drive.aiTick = &timedAI;
    Tick::scheduleUpdate(world.scene);

    std::vector<double> times;
    size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        made = FoeWorld::enter(room.pos);
        while (Game::isPaused()) {
            Game::setPaused(false, "bench");
        }
        System::Ent hero(Game::getMyPlayerEid(0));
        const V3f heroAt = hero.position->pos;
        state.ResumeTiming();
        gStepTimes = &times;
        for (int frame = 0; frame < 150; ++frame) {
            hero.health->hp = hero.health->maxHp;
            hero.health->invincibleTimer = 2;
            hero.position->pos = heroAt;
            testsupport::fakeNow += Tick::kStep * 4;
            gx::Director::getInstance()->mainLoop();
        }
        gStepTimes = nullptr;
    }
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

}  // namespace
