#pragma once
// Hand-built worlds for the area and world query tests: areas set up in the
// world's map over an allocated level, a hero 0 holding given items and the
// tile size.

#include <map>

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "flow/Flux_testing.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "world/World_testing.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "systems/CollisionSystem.h"

namespace gametest {

// The tile size of areas and of the tile store, set together.
inline void setBlockSize(const V3f& size)
{
    Area::blockSize = size;
    Blocks::blockSizeX = size.x;
    Blocks::blockSizeY = size.y;
    Blocks::blockSizeZ = size.z;
}

// A 21 x 20 area kept in the world's map; its level's tiles (all empty)
// are allocated for a grid of areasAcross x areasAcross areas on first use.
inline Area& addArea(const V3i& pos, uint64_t flags = 0, int areasAcross = 4)
{
    if (Blocks::level(pos.z).width == 0) {
        Blocks::alloc(pos.z, areasAcross, areasAcross, 21, 20);
    }
    Area& area = worldstate::world.areas.emplace(pos.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, flags, 1.0f, 1.0f);
    return area;
}

// No transition running, none queued and no input lock left from before.
inline void clearTransition()
{
    Flux::fluxType = 0;
    Flux::fluxPhase = 0;
    Flux::fluxPreviousPhase = 0;
    Flux::fluxPhases.clear();
    Flux::fluxString.clear();
    Flux::oldHeroPos.clear();
    Flux::newHeroPos.clear();
    Flux::fluxSetsLastCompassDir = true;
    Game::clearPaused();
}

// No entity, area, collision cache, hero, local player or transition left
// from before.
inline void clearEntities()
{
    clearTransition();
    Entity::dealloc();
    World::clearWorld();
    CollisionSystem::clearCache();
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    Game::setMyPlayerEid(0, 0);
}

// A new entity with an active inventory of those counts, made hero 0.
inline void addHero(const std::map<ItemType, int>& counts)
{
    const uint32_t eid = Entity::create();
    GearComponent* gear = new GearComponent();
    gear->active = true;
    gear->counts = counts;
    Entity::addComponent(GearComponent::cid, eid, gear);
    System::Ent hero(eid);
    GameScene::addHero(hero);
}

// Hero 0 as the item buttons need it, standing at at, the local player:
// input (first is the input component's first number), movement, a friend's
// collision box, 12 hit points, a render component its item poses may
// override, and item on the a button.
inline uint32_t addItemUser(const std::map<ItemType, int>& counts, ItemType item, const V3f& at, int first = 0)
{
    addHero(counts);
    const uint32_t eid = GameScene::_heroEids.back();
    Entity::addComponent(InputComponent::cid, eid, new InputComponent(first, 0));
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
    Entity::addComponent(MoveComponent::cid, eid,
                         new MoveComponent(CollisionComponent::kStatic, gx::Vec2(50, 50), 0.1, 0.1));
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kFriend, 0, V3f(8, 8, 8), 0, 0));
    Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 0, 0, 0));
    auto* render = new RenderComponent();
    render->flags |= RenderComponent::kAnimOverridable;
    Entity::addComponent(RenderComponent::cid, eid, render);
    Entity::getWritable<GearComponent>(eid).equipped[0] = item;
    Game::setMyPlayerEid(eid, 0);
    return eid;
}

}  // namespace gametest
