#pragma once
// What the tile creators of the scene build share: the creators turn one tile
// of the current area into its entities, once per tile while Area::create
// runs, and every entity they make goes on the area's owned list. They read
// the hero's inventory, ask for effects and read the transition, all of which
// stand above the area room, so they live here with the scene build.
//
// Nothing here draws from the run-time random table: frames, offsets and
// hidden items come from the tiles' own random bytes, so the same area builds
// the same at every visit.
//
// Files: AreaTiles.cpp (secret paths, deep fog, items hidden in shaken
// scenery, the effect requests), AreaTiles_terrain.cpp (walls, rocks,
// mountains, bushes, trees and plain scenery), AreaTiles_sky.cpp (holes and
// sky bridges), AreaTiles_water.cpp (water, moorings, bridges, the
// waterfall), AreaTiles_pillars.cpp (pillars), AreaTiles_lights.cpp (lamps,
// lights, statues and the pattern's odd pieces), AreaTiles_doors.cpp (doors,
// the boss door and entrances), AreaTiles_exits.cpp (the stairs exit to
// another level), AreaTiles_stairs.cpp (flights of stairs cut from one
// frame), AreaTiles_items.cpp (the refill shrine),
// AreaTiles_switches.cpp (chests, switches, switch stones and buttons),
// AreaTiles_sets.cpp (sphere, shield tower, glove gate, bike and its crash),
// AreaTiles_people.cpp (NPC and vending tiles).
//
// Main thread only, during the scene build.

#include <cstdint>
#include <string>

#include "area/Area.h"
#include "base/KitTypes.h"
#include "entity/System.h"

class GearComponent;
class Sprite;

// The area's colour types the creators tint with.
constexpr ColorType kTileColorDirt = 0;
constexpr ColorType kTileColorRock = 2;
constexpr ColorType kTileColorWater = 4;

// The inventory of hero 0 (a blank one when there is no hero).
const GearComponent& firstHeroGear();

// The world point of tile (x, y): the middle of its southern edge.
V3f tilePoint(int x, int y);

// Turns a blocking tile entity into a passage the hero can find: with check
// set only on the area's secret path. Passages west and east only lose
// height so the hero fits through; others stop blocking. False when nothing
// changed (no collision, or not a secret path when checked).
bool makeSecretPath(Area& area, uint32_t eid, int x, int y, bool check);

// Fog over a tile deep inside a field of the area's fog kinds (its walls when
// swordless, water of a sea or lake, sky of a high open style, pillars of the
// cold pattern): asked for when all eight neighbours are of those kinds, or
// the tile lies outside the area.
void createDeepFog(Area& area, uint32_t eid, int x, int y);

// Gives shaken scenery (bush, tree, lamp) its pickup: the area's hidden item
// at its hidden place while hero 0 lacks it, else a small drop when value
// falls under probability and (below certainty) the tile borders open ground.
void addJostleItem(Area& area, int x, int y, uint32_t eid, float value, float probability);

// Moves the drawn sprite dx pixels left and dy up, the entity staying put.
void shiftSprite(uint32_t eid, float dx, float dy);

// Lifts the entity (and where it was) by dz.
void raiseZ(uint32_t eid, float dz);
// The entity's sprite, null without one.
Sprite* spriteOf(uint32_t eid);
// Mirrors the entity's sprite and keeps the wish on its render component.
void flipSprite(uint32_t eid, bool flip);
// A shadow under the entity, moved smoothly with it.
void castShadow(uint32_t eid);

// A gate piece (a pillar, tower or gate of that tile kind) joins the room's
// puzzle (activatePuzzle) unless the room is decided otherwise: no puzzle
// flag, a gate or a way back among its doors, or a locked door that this
// kind of gate guards.
void joinPuzzle(const Area& area, uint32_t eid, TileType tile);

// A chest-room button: it keeps no hit points of its own, and once the
// room's item is held it lies pressed (its death look), touches nothing and
// gives no light.
void checkUsedChestButton(Area& area, System::Ent& button);

// Effects the creators start on what they made.
// Leaves and grass sway in the area's wind.
void requestWind(const Area& area, int x, int y, uint32_t eid, const std::string& image);
// Mist drifting over a sprite of that size standing at pos, in the colour;
// an entity of the area's.
void addFogSprite(Area& area, const V3f& pos, const V3f& size, float scale, float opacity,
                  const gx::Color3B& color, float r1, float r2, float r3);
// Thick fog over the tile.
void requestDeepFog(Area& area, uint32_t eid, int x, int y);
