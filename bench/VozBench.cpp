// One step of the companion in a 21 x 20 area whose middle is walled off
// but for a gap at the north, the leader on the far side: the step when it
// is stuck and searches a path around the wall (following:0), and, as the
// baseline in the same run, the step when it simply follows (following:1).
// Reported: the median per step in microseconds.
//
// The companion's mood is called directly, one call per step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "area/Area.h"
#include "BenchArea.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "base/Kit_random.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem.h"
#include "systems/AISystem_testing.h"
#include "systems/CollisionSystem.h"
#include "systems/RenderSystem.h"
#include "scene/GXNode.h"

namespace {

double fakeNow = 1.0;
double fakeClock()
{
    return fakeNow;
}

const V3f kVozAt(80, 100, 0);
const V3f kLeaderAt(260, 100, 0);

struct Scene {
    uint32_t voz = 0;
    gx::Node* stage = nullptr;
};

uint32_t box(const V3f& pos, const V3f& size, uint64_t category)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
    Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, size, 0, 0));
    return eid;
}

Scene build()
{
    Kit::setTimeSource(&fakeClock);
    Area& area = benchsupport::freshArea();
    AISystem::clear();
    area.outdoorness = 0;
    RenderSystem::setAttributes(area.pos);
    seedDrands(5);
    // The wall down the middle, open at the top two rows.
    for (int y = 0; y < 18; ++y) {
        box(V3f(168, static_cast<float>(y) * 16, 0), V3f(16, 16, 16), CollisionComponent::kStatic);
    }
    // A post where its side step would go, so the search is for the leader.
    box(V3f(80, 146, 0), V3f(16, 16, 16), CollisionComponent::kStatic);

    Scene scene;
    const uint32_t leader = Entity::create();
    Entity::addComponent(PositionComponent::cid, leader, new PositionComponent(kLeaderAt));
    Entity::addComponent(MoveComponent::cid, leader, new MoveComponent(0, gx::Vec2(60, 60), 0.1, 0.1));
    Game::setMyPlayerEid(leader, 0);
    System::Ent hero(leader);
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    GameScene::addHero(hero);

    scene.voz = Entity::create();
    const uint32_t voz = scene.voz;
    Entity::addComponent(AIComponent::cid, voz, new AIComponent(kMoodVoz));
    Entity::addComponent(PositionComponent::cid, voz, new PositionComponent(kVozAt));
    Entity::addComponent(CollisionComponent::cid, voz,
                         new CollisionComponent(CollisionComponent::kFriend, 0, V3f(10, 10, 10), 0, 0));
    Entity::addComponent(MoveComponent::cid, voz,
                         new MoveComponent(CollisionComponent::kStatic, gx::Vec2(50, 50), 0.1, 0.1));
    Entity::addComponent(HealthComponent::cid, voz, new HealthComponent(12, 12, 0.0, 0, 0));
    ValTree kind;
    kind.parseData("profile  Voz\n\tattributes\n\t\tmove\n\t\t\tmask  static\n");
    Entity::addComponent(ProfileComponent::cid, voz, new ProfileComponent(kind.getFirstChild()));
    scene.stage = gx::Node::create();
    scene.stage->retain();
    Sprite* sprite = new Sprite();  // the render component takes this reference
    scene.stage->addChild(sprite);
    auto* render = new RenderComponent();
    render->sprite = sprite;
    Entity::addComponent(RenderComponent::cid, voz, render);
    return scene;
}

void tearDown(Scene& scene)
{
    Entity::dealloc();
    World::clearWorld();
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    AISystem::clear();
    scene.stage->removeAllChildrenWithCleanup(true);
    scene.stage->release();
    Kit::setTimeSource(nullptr);
}

// The companion back at its start, blocked by the wall (stuck), no path.
void blocked(const Scene& scene)
{
    Entity::getWritable<PositionComponent>(scene.voz).pos = kVozAt;
    MoveComponent& move = Entity::getWritable<MoveComponent>(scene.voz);
    move.stucks.clear();
    for (int i = 0; i < 30; ++i) {
        move.stucks.emplace_back(kCompassE, fakeNow);
    }
    AIBehave::vozState().path.clear();
}

enum Kind { kSearching, kFollowing };

void BM_VozStep(benchmark::State& state)
{
    Scene scene = build();
    const Kind kind = static_cast<Kind>(state.range(0));
    System::Ent ent(scene.voz);
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        if (kind != kFollowing) {
            blocked(scene);
        }
        if (kind == kSearching) {
            Area::resetPathfindTimer();
        }
        CollisionSystem::clearCache();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        AIBehave::moodVoz(ent);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    // The last search's path, so a run shows the search found its way.
    state.counters["path_tiles"] = static_cast<double>(AIBehave::vozState().path.size());
    tearDown(scene);
}
BENCHMARK(BM_VozStep)->Arg(kSearching)->Arg(kFollowing)->ArgName("following");

}  // namespace
