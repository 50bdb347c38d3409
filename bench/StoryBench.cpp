// One story step that finds nothing to run: 300 nodes of the script tested
// against an area holding 2,000 named entities and a hero (goal: well under
// 1 ms, and no allocation). The nodes fail at different tests: a status, the
// level, an item, a mark, a missing name and a near name (both looked up in
// the step's one walk over the named entities, the near one's entities
// measured), a quantity, the area's uptime.
// In the same run the baseline: the step with no node at all. Reported: the
// median per step in microseconds. That such a step allocates nothing is
// the story runner's tests' to check (they count allocations).
//
// The shipped script (assets/data/Story.txt): reading it as a new game or
// a loaded one does (goal: under 20 ms), and one step with it (goal: under
// 1 ms) in a level-1 area holding the hero, the companion and the 2,000
// named entities, once every node that can run there has run (its actions
// do nothing here) and only the tests are left.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchArea.h"
#include "platform/GXFileUtils.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/StoryNode.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"

namespace {

constexpr int kEntities = 2000;

// The node forms, each failing at a later test than the one before.
std::string nodeText(int i)
{
    const std::string name = "beat" + std::to_string(i);
    const std::string n = std::to_string(i);
    switch (i % 8) {
    case 0:
        return name + "\n\tis  never" + n + "\n";
    case 1:
        return name + "\n\tz  2-5\n";
    case 2:
        return name + "\n\thas  sword\n";
    case 3:
        return name + "\n\thas  met" + n + "\n";
    case 4:
        return name + "\n\texists  Nobody" + n + "\n";
    case 5:
        return name + "\n\tnear  Thing" + std::to_string(i % kEntities) + " 1\n";
    case 6:
        return name + "\n\tquantity  bomb 5\n";
    default:
        return name + "\n\tuptime  100000\n";
    }
}

void build(int nodes)
{
    Area& area = benchsupport::freshArea();
    area.active = true;
    for (int i = 0; i < kEntities; ++i) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(NameComponent::cid, eid, new NameComponent("Thing" + std::to_string(i)));
        Entity::addComponent(PositionComponent::cid, eid,
                             new PositionComponent(V3f(static_cast<float>(i % 300), 100.0f, 0.0f)));
    }
    const uint32_t hero = Entity::create();
    Entity::addComponent(PositionComponent::cid, hero, new PositionComponent(V3f(168.0f, 20.0f, 0.0f)));
    Entity::addComponent(MoveComponent::cid, hero,
                         new MoveComponent(CollisionComponent::kStatic, gx::Vec2(90.0f, 90.0f), 0.1, 0.5));
    Entity::addComponent(InputComponent::cid, hero, new InputComponent());
    auto* gear = new GearComponent();
    gear->active = true;
    Entity::addComponent(GearComponent::cid, hero, gear);
    Game::setMyPlayerEid(hero, 0);
    GameScene::_heroes.clear();
    System::Ent ent(hero);
    GameScene::addHero(ent);

    StorySystem::clear();
    for (int i = 0; i < nodes; ++i) {
        ValTree tree;
        tree.parseData(nodeText(i) + "\tactions\n\t\tdelay  1\n");
        StoryNode node;
        node.parse(tree.getFirstChild());
        storysystem::storyNodes.push_back(node);
    }
}

// One story step an iteration; the median step in microseconds.
void timeSteps(benchmark::State& state)
{
    std::vector<double> times;
    times.reserve(1 << 21);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StorySystem::tick(1.0 / 60);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
}

// No story, hero or entity is left for the next benchmark.
void leave()
{
    StorySystem::clear();
    GameScene::_heroes.clear();
    Game::setMyPlayerEid(0, 0);
    Entity::dealloc();
}

void BM_StoryStep(benchmark::State& state)
{
    build(static_cast<int>(state.range(0)));
    // The first steps learn the statuses' names; later ones only set them.
    for (int i = 0; i < 3; ++i) {
        StorySystem::tick(1.0 / 60);
    }
    timeSteps(state);
    state.counters["queued"] = static_cast<double>(storysystem::storyActions.size());
    leave();
}
BENCHMARK(BM_StoryStep)->Arg(0)->Arg(300)->ArgName("nodes")->MinTime(0.5);

// Reads the shipped script from the sources' data folder.
class ShippedScript {
public:
    ShippedScript() : _paths(gx::FileUtils::getInstance()->getSearchPaths())
    {
        gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }
    ~ShippedScript()
    {
        gx::FileUtils::getInstance()->setSearchPaths(_paths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }
    ShippedScript(const ShippedScript&) = delete;
    ShippedScript& operator=(const ShippedScript&) = delete;

private:
    std::vector<std::string> _paths;
};

void BM_ShippedStoryLoad(benchmark::State& state)
{
    const ShippedScript script;
    StorySystem::clear();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        StorySystem::load(1);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["nodes"] = static_cast<double>(storysystem::storyNodes.size());
    StorySystem::clear();
}
BENCHMARK(BM_ShippedStoryLoad)->MinTime(0.5);

// Stands in for every action word's handler: nothing of the game is made
// here (the handlers stay replaced for the rest of the program).
void doNothing(const std::string&) {}

void BM_ShippedStoryStep(benchmark::State& state)
{
    const ShippedScript script;
    build(0);
    const uint32_t voz = Entity::create();
    Entity::addComponent(NameComponent::cid, voz, new NameComponent("Voz"));
    Entity::addComponent(PositionComponent::cid, voz, new PositionComponent(V3f(150.0f, 20.0f, 0.0f)));
    for (const char* word : {"activate", "animate", "anims", "comment", "dialogue", "input", "item", "lens",
                             "lockExits", "mapLocation", "mode", "music", "near", "remove", "save", "scan", "shadowY",
                             "skin", "sound", "spawn", "spawnAny", "stand", "unlockExits", "unspawn"}) {
        StorySystem::addAction(word, &doNothing);
    }
    StorySystem::load(1);
    // Ten seconds of steps, then on while actions run (an hour at most):
    // every node that can run here runs and is marked.
    for (int i = 0; i < 60 * 3600 && (i < 600 || StorySystem::isRunningActions()); ++i) {
        StorySystem::tick(1.0 / 60);
    }
    timeSteps(state);
    state.counters["nodes"] = static_cast<double>(storysystem::storyNodes.size());
    state.counters["running"] = StorySystem::isRunningActions() ? 1 : 0;
    leave();
}
BENCHMARK(BM_ShippedStoryStep)->MinTime(0.5);

}  // namespace
