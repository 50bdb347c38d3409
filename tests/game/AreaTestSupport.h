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
#include "components/GearComponent.h"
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

}  // namespace gametest
