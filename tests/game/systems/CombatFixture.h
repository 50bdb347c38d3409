#pragma once
// A fight on a hand-stepped clock: one empty area of an empty world is the
// current one, the fixed-step loop runs only the health, collision and
// attack systems (with the clock's queued functions), and entities are put
// together from the components a fight reads.
#include <gtest/gtest.h>

#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "base/Kit_random.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "support/SteppedClock.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"

class CombatFixture : public testsupport::SteppedClock {
protected:
    static constexpr uint64_t kFoe = CollisionComponent::kFoe;
    static constexpr uint64_t kFriend = CollisionComponent::kFriend;

    void SetUp() override
    {
        SteppedClock::SetUp();
        TickDrive drive = silentDrive();
        drive.healthTick = &HealthSystem::tick;
        drive.collisionTick = &CollisionSystem::tick;
        drive.attackTick = &AttackSystem::tick;
        tickDrive() = drive;
        Tick::clearFuncs();
        Flux::fluxType = kFluxNone;
        Flux::fluxPhase = 0;
        Game::clearPaused();
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        Game::setMyPlayerEid(0, 1);
        World::clearWorld();
        seedDrands(7);
        // A player of no consequence: the fight's systems run only while
        // somebody plays.
        Game::setMyPlayerEid(Entity::create(), 0);
        Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
        worldstate::world.pos = V3i::ZERO;
        worldstate::entityData.clear();
        worldstate::entityData.parseData(kTemplates);
        startLoop();
        // The battle timer of an earlier test runs out.
        HealthSystem::tick(10.0);
        AttackSystem::clear();
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        Entity::dealloc();
        AIComponent::purge();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        Game::setMyPlayerEid(0, 0);
        Game::setMyPlayerEid(0, 1);
        worldstate::entityData.clear();
        World::clearWorld();
    }

    // Runs the loop until n more steps have passed (hit-stops only delay
    // them).
    void steps(int n)
    {
        const int until = Tick::getTick() + n;
        for (int guard = 0; Tick::getTick() < until && guard < 100000; ++guard) {
            frame(Tick::kStep);
        }
    }
    void seconds(double s) { steps(static_cast<int>(std::lround(s / Tick::kStep))); }

    template <class T>
    static T& attach(uint32_t eid, T* component)
    {
        Entity::addComponent(T::cid, eid, component);
        return *component;
    }

    // A damageable entity: hp of maxHp quarters, no invincibility, a box of
    // 10 by 10 by 10 at pos of that category and mask.
    uint32_t fighter(int hp, uint64_t category, uint64_t mask = 0, const V3f& pos = V3f(100.0f, 100.0f, 0.0f))
    {
        const uint32_t eid = Entity::create();
        attach(eid, new PositionComponent(pos));
        attach(eid, new CollisionComponent(category, mask, V3f(10.0f, 10.0f, 10.0f), 0, 0));
        attach(eid, new HealthComponent(hp, hp, 0.0, 0, 0));
        return eid;
    }
    // Something that hurts: a box of that category, no health.
    uint32_t source(uint64_t category, uint64_t flags = 0, const V3f& pos = V3f(90.0f, 100.0f, 0.0f))
    {
        const uint32_t eid = Entity::create();
        attach(eid, new PositionComponent(pos));
        attach(eid, new CollisionComponent(category, 0, V3f(10.0f, 10.0f, 10.0f), 0, static_cast<uint32_t>(flags)));
        return eid;
    }
    static HealthComponent& health(uint32_t eid)
    {
        return *static_cast<HealthComponent*>(Entity::getComponent(HealthComponent::cid, eid));
    }
    static CollisionComponent& collision(uint32_t eid)
    {
        return *static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    }
    static int hp(uint32_t eid) { return System::Ent::getHealth(eid).hp; }

    static constexpr const char* kTemplates =
        "aoe\n"
        "\tcollision\n\t\tcategory  none\n\t\tmask  none\n\t\tsize  16,16,16\n"
        "\tattack\n\t\tcategory  none\n\t\tmask  friend,foe,neutral\n\t\tduration  0.05\n"
        "\t\tsizeH  16,16,16\n\t\tsizeV  16,16,16\n"
        "lighter\n"
        "\tcollision\n\t\tcategory  none\n\t\tmask  none\n\t\tsize  16,16,16\n"
        "\tattack\n\t\tcategory  lighter,fire,shotFriend\n\t\tmask  foe,neutral\n\t\tdamage  0.25\n"
        "\t\tduration  0.5\n\t\tsizeH  16,8,16\n\t\tsizeV  8,16,16\n"
        "FireSmart\n"
        "\tname  FireSmart\n"
        "\tcollision\n\t\tcategory  fire,shotNeutral\n\t\tmask  none\n\t\tdamage  0.25\n"
        "\t\tdamageRefresh  0.5\n\t\tsize  16,16,16\n"
        "0light\n"
        "\tcollision\n\t\tcategory  fire\n\t\tmask  none\n\t\tsize  16,16,16\n";
};
