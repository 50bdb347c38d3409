#pragma once
// One screen of the world: an area of a level (the overworld, a dungeon level
// or a side level), 21 x 20 tiles when generated. World creation builds one
// record per area, keeps it by value in the world's area map (World.h) and
// sets it up once; the record then lives until the world is cleared. Only
// the current area has a built scene (its entities, sprites and masks).
//
// Coordinates: a tile (x, y) lies inside its area, x east from 0 and y north
// from 0 (row 0 the south edge). A world position (x, y, z) is measured in
// world units from the area's south-west corner, z being height. Tile (x, y)
// stands at ((x + 0.5) bs.x, y bs.y), bs = Area::blockSize.
//
// Lookups that find no area answer the shared blank area (width 0): callers
// treat an area of width 0 as no area.
//
// A copy of an area starts without the scene's masks and with a clear ground
// texture: those belong to the one record whose scene made them. Moving
// hands them over. Destroying any area, a copy included, resets
// globalAmbienceIndex (the music relies on it).
//
// Files: Area.cpp (the record, names, loops, set-up and reset),
// Area_geometry.cpp (tile and world positions, walls, margins, sides,
// neighbours, edge positions), Area_doors.cpp (doors, secrets, exits and
// remembered tile state), Area_paths.cpp (open paths and exit points),
// Area_tiles.cpp (tile counts, neighbours, frames, heights, lines),
// Area_colors.cpp (colour blends), Area_items.cpp (items and their
// records), Area_entities.cpp (what the scene owns), Area_pathfind.cpp
// (routing over the tiles), Area_generate.cpp, Area_water.cpp, Area_convert.cpp,
// Area_cliffs.cpp, Area_edges.cpp and Area_heights.cpp (the terrain passes
// of world creation, sharing AreaPatterns.h), Area_create.cpp (entities
// built from data templates), Area_createHeroes.cpp (beings fitted to a
// difficulty, the heroes and their companions), Area_spawn.cpp (fires and
// bombs made during play), Area_exits.cpp (exits locking and opening
// with the fight), Area_rewards.cpp (what a won area gives, sinking tiles),
// Area_music.cpp (the area's share of the music), Area_groundTexture.cpp
// (the painted dirt floor and its shared noise fields).
// The scene build itself, Area::create with its masks, drives the systems,
// effects and head-up display above this room, so it lives with the play
// scene in play/AreaScene.cpp, and so do the tile creators it calls
// (play/AreaTiles*.cpp, mapped in play/AreaTiles.h), and so do the
// creatures and what the story and the slide do with them: play/AreaFoes.cpp
// (foes and their placement), play/AreaNames.cpp (named creatures),
// play/AreaSpawns.cpp (story spawns, Zero, teleport cube, plants and grass),
// play/AreaSlide.cpp (the slide to the next area), and the scene's
// dressing, which starts effects and asks the systems: play/AreaBackground.cpp
// and play/AreaGround.cpp (the layers under the tiles and the ground
// pieces), play/AreaLightBeams.cpp (light shafts), play/AreaCreatures.cpp
// (named spots and harmless creatures). Area::area() and
// Area::area(V3i) are the world's lookups and live with the world record
// (World.cpp).
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "world/Dungeon.h"
#include "base/KitTypes.h"
#include "world/Pathfinder.h"
#include "look/SavedSprite.h"
#include "entity/System.h"
#include "look/Tex.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"

class Maze;
class ValTree;
namespace gx {
class Node;
}

// Keys of the background and ground builders and of the ambience placement
// (Words::kBackgroundStyles, Words::kGroundStyles); 0 is none.
using BackgroundStyle = int;
using GroundStyle = int;
using AmbienceStyle = int;
// The ground builders that other code tells apart: a slide restacks them,
// a sinking item and a lifted stand sit lower on them.
constexpr GroundStyle kGroundDirt1 = 1;
constexpr GroundStyle kGroundTiles1 = 2;
constexpr GroundStyle kGroundImage1 = 3;
constexpr GroundStyle kGroundImage2 = 4;
// The tints of an area's colour list (Words::kColorTypes): 0 dirt, 1 grass,
// 2 rock, 3 plant, 4 water.
using ColorType = int;

class Area : public Pathfinder {
public:
    // An opening of the open paths on the area's edge.
    struct ExitPoint {
        ExitPoint(const V3i& opening, int openingWidth, Dir side)
            : opening(opening), openingWidth(openingWidth), side(side)
        {
        }
        V3i opening;       // tile (x, y, 0) of the opening's centre
        int openingWidth;  // in tiles
        Dir side;
    };

    // ---- construction ---------------------------------------------------------
    // Every member at its default; the definition is the shared blank tree.
    Area();
    // The same, defined by a level style's record of the world data (kept by
    // the world data, never owned here).
    explicit Area(const ValTree& def);
    Area(const Area& other);
    Area& operator=(const Area& other);
    Area(Area&& other) noexcept;
    Area& operator=(Area&& other) noexcept;
    ~Area();

    // Every scalar member back to its default and the ground texture cleared;
    // the masks are released. Keeps the definition, style, hidden stairs and
    // every container and text.
    void clear();
    // Every member that clear resets holds its default (pathfindEid aside) and
    // the ground texture is clear; containers are not looked at.
    bool isClear() const;

    // ---- the world's lookups (World.cpp) ----------------------------------------
    // The current area; the blank area when there is none.
    static Area& area();
    // The area at a coordinate; the blank area when there is none. Never
    // inserts.
    static Area& area(const V3i& pos);

    // ---- simple accessors --------------------------------------------------------
    bool isActive() const { return active; }
    double getUptime() const { return uptime; }
    // While active: adds dt and answers the new uptime; else answers dt.
    double addUptime(double dt);
    const V3f& getGravity() const { return gravity; }
    void setGravity(const V3f& g) { gravity = g; }
    int getFlagNumber() const;  // 1..32 of the lowest number bit, 0 for none
    void addFlags(uint64_t bits) { flags |= bits; }
    void clearFlags(uint64_t bits) { flags &= ~bits; }
    // Patterns whose flags have bit 2 make the walls 1 thick, else bit 4
    // makes them 7 thick; other patterns keep the thickness.
    void setPattern(PatternType p);
    bool areWeaponsAllowed() const;  // false only on the ship's bridge
    // How much the music is muffled here, 0 or 1: 1 in the first overworld
    // secret and in the "C" style region, except in the sword's area once
    // hero 0 holds the sword.
    float getMuffle() const;
    // Queues the music's "Note1".."Note4" (from the level's key: climbing
    // in boss, before-boss and goal rooms, else as the level's direction or
    // its stored bytes choose) and "DrumNote".
    void setMusicParams() const;
    // Queues the music's "Index".
    void setMusicIndexParam(float value) const;
    // The music's intensity here: sin((1 - completion) pi/2) of the named
    // foes defeated, 1 with none defeated, 0 once all are, or without any.
    float getIntensity() const;
    bool operator==(const Area& other) const { return pos == other.pos; }
    bool operator!=(const Area& other) const { return pos != other.pos; }
    // True unless the coordinate is the invalid one. Only asks: changing it
    // would give the shared blank area a coordinate.
    bool validate() const { return pos.isValid(); }
    // A sprite name: '@' becomes the style letter of level pos.z (or z),
    // then '#' the frame n of the numbered frames the name stands for.
    void format(std::string& s, int n) const;
    void format(std::string& s, int n, int z) const;

    // ---- names (named places and foes with their counts) -------------------------
    bool hasNames() const { return !names.empty(); }
    bool hasName(const std::string& text) const;       // some name contains text
    bool hasExactName(const std::string& text) const;  // some name equals text
    int countNames() const;                             // the sum of the counts
    // The share of the named foes defeated ("name,dead" entries count one
    // each; foes whose profile says "noLock" do not count); 1 when there is
    // nothing to defeat.
    float getCompletionFactor() const;
    void clearName(const std::string& text);            // every name containing text
    void clearNames() { names.clear(); }
    // Adds count to the name's count (a new name starts at 0); a count that
    // ends at 0 removes the name.
    void addName(const std::string& name, int count);
    // Remembers a named creature of the area as it is now: alive where it
    // stands, dead, or dead as a boss (boss), so the next visit builds it so.
    // Spawned creatures, those of no name here, those marked noLock and the
    // scene's free entities are not the area's; a creature that died
    // sinking is forgotten for good.
    void saveName(System::Ent& ent, bool boss);

    // ---- ambient sound loops ---------------------------------------------------------
    const std::map<std::string, gx::Vec2>& getLoopPositions() const { return loopPositions; }
    bool hasLoopPosition(const std::string& text) const;  // some loop name contains text
    void removeLoopPosition(const std::string& text);      // every loop name containing text
    // The loop sits at tile (x, y) or at a world position; an empty name is
    // ignored.
    void setLoopPosition(const std::string& name, int x, int y);
    void setLoopPosition(const std::string& name, const gx::Vec2& position);
    // Every loop whose name contains part becomes one loop newName, at the
    // position of the last one removed (in name order). Areas never set up
    // keep their loops.
    void changeLoops(const std::string& part, const std::string& newName);
    // The same on any map of loop positions.
    static void renameLoops(std::map<std::string, gx::Vec2>& loops, const std::string& part,
                            const std::string& newName);

    // ---- set-up and reset ---------------------------------------------------------------
    // Gives a fresh record its identity once; a record that has a width keeps
    // everything. Re-bases the random table at x + y + z of pos and takes the
    // area's own random value from it.
    void setup(int w, int h, int wallThickness, char styleChar, StyleType style, PatternType pattern,
               const std::vector<ItemType>& items, const V3i& pos, const V3i& exitDest, uint64_t flags,
               float outdoorness, float lightness);
    // Back to the first-visit state for a replay of the level: the visited
    // and story marks, the ambience index, saved sprites and item statuses
    // go, and slain named foes come back.
    void reset();

    // ---- the grid the path finder searches (one cell per tile) ------------------------
    int pathfindWidth() const override { return width; }
    int pathfindHeight() const override { return height; }
    // The tile entered lies in the area and a walker may stand on it; while
    // an entity is routed (pathfindEid), its box there touches nothing that
    // stops it.
    bool pathfindIsOpen(int x, int y, Dir dir) const override;
    // Whether tile (x, y) may be entered, by the same rule: a step's answer
    // depends on the tile entered alone, so a caller routing many times over
    // one moment of the area can ask each tile once.
    bool pathfindCanEnter(int x, int y) const;
    // Where a routed entity of box `size` is taken to stand on tile (x, y):
    // its box in the middle of the tile's collision band, which lies half a
    // tile north of the band getTilePos rounds to.
    static V3f pathfindPlace(int x, int y, const V3f& size);
    int pathfindCost(int, int, Dir) const override { return 1; }

    // ---- routing (Area_pathfind.cpp) -----------------------------------------------------------
    // Fills path with the cells from from's tile to to's tile, both moved to
    // the nearest open tile first, routed by e's collisions. At most one
    // search runs in any 6 steps (an early call gets an empty path), of at
    // most 256 steps; a path is cut to 48 cells, one of fewer than 2 cells
    // is empty.
    void pathfind(const System::Ent& e, const V3f& from, const V3f& to, CellList& path);
    // Lets the next search run whatever the tick.
    static void resetPathfindTimer();
    // (x, y) moves to the nearest open tile (the first in row order on a
    // tie); unchanged when there is none.
    void findPathfindStart(int& x, int& y) const;
    // The world point of a path cell: the middle of its tile.
    static gx::Vec2 getTilePos(const Cell& cell);

    // ---- open paths (Area_paths.cpp) -------------------------------------------------------------
    // The path marks of the tiles' flags byte: 1 open path, 2 exterior, 4
    // pathway. Drawn once, from the level's maze (a fixed cross without
    // one), then the exit points recorded. Draws nothing.
    void setOpenPaths();
    // ORs mark into the path bands of the four quadrants; centred and
    // offsets hold one entry per side (Dir).
    void drawOpenPath(const Maze& maze, unsigned mark, bool includeInner, const bool* centred, const int* offsets);
    // Appends an exit point for the first run of open-path marks seen from
    // each end of each edge (south, north, west, east), unless one already
    // lies within a tile of it.
    void recordExitPoints();
    bool isOpenPath(int x, int y) const;          // 0 outside the level
    bool isOpenPathExterior(int x, int y) const;
    // The open-path mark of the edge tile in line with (x, y) on that side.
    bool isExitPath(int x, int y, Dir side) const;
    // The same on the nearer south or north edge, else the nearer west or
    // east one.
    bool isExitPath(int x, int y) const;
    bool isAnyExitPath(int x, int y) const;
    // Tile (x, y) lies on the band from some exit point to the target:
    // straight off the edge for two steps, then a line to the target. Beside
    // an open wall, alternate tiles near the middle count as off it.
    bool isExitPathTo(int x, int y, int tx, int ty) const;

    // ---- doors (Area_doors.cpp) --------------------------------------------------------------------
    void setDoors(const std::vector<DungeonDoor>& list);
    // Some door leading one step in that direction has the type.
    bool hasDoor(CompassDir d, DoorType type) const;
    bool hasDoor(Dir d, DoorType type) const;
    // The first door leading one step in that direction; the blank door for
    // none.
    const DungeonDoor& getDoor(CompassDir d) const;

    // The door whose side the tile faces (south, west, north or east of the
    // centre); the blank door at the centre.
    const DungeonDoor& getDoor(int x, int y) const;
    bool hasDoor(CompassDir d) const;
    // West or east when the target differs in x, else south or north; none
    // for a door to this area's own cell.
    CompassDir getDoorDir(const DungeonDoor& door) const;
    // The door tile of a straight side; other directions leave x and y.
    void getDoorPos(CompassDir d, int& x, int& y) const;
    // Some door leads to the cell; some door has the type (and condition).
    bool hasDoor(const V3i& target) const;
    bool hasDoor(DoorType type) const;
    bool hasDoor(DoorType type, int condition) const;
    bool hasDoor(const V3i& target, DoorType type) const;
    // The record in the list, for callers that change it; a scratch blank
    // door when there is none.
    DungeonDoor& getDoor(CompassDir d);
    // The world position of the door (one tile wide, three high); (0, 0)
    // for a door to this area's own cell.
    gx::Vec2 getDoorPos(const DungeonDoor& door) const;
    // Gives the door of side d and its twin in the neighbour the type; false,
    // changing nothing, when either is missing. True when both differed.
    bool setDoorType(CompassDir d, DoorType type);
    // The door of the side is bombable, kilobombable or spirit.
    bool isSecretDoor(CompassDir d) const;
    // The tile lies on a side of the middle cross whose door is secret.
    bool isSecretDoor(int x, int y) const;
    // The tile lies on the centre line of a side whose door hides a secret
    // passage (and, off the overworld, is a wall).
    bool isSecretPath(int x, int y) const;
    // The door of the side is bombable, kilobombable, spirit or a secret path.
    bool isSecretDoorOrPath(CompassDir d) const;
    // The edge whose exit path runs through the tile, near that edge; none
    // elsewhere.
    CompassDir getExitDir(int x, int y) const;

    // ---- exits -------------------------------------------------------------------------------
    void setExitDest(const V3i& dest) { exitDest = dest; }
    bool isExitHidden() const { return exitHidden; }
    // The area behind the gate of that side (the exit's destination for an
    // entrance) has been visited.
    bool isGateOpen(Dir d) const;
    // Marks the tiles that were opened on earlier visits (gates, solved
    // puzzles, toggles) so that the scene builds them opened; shows a hidden
    // exit whose far side was visited.
    void restoreTileData();
    // Once the hidden exit is found: the bush or mountain block over the
    // hidden stairs becomes the stairs' opening (its collision goes before
    // the next step), exit sprites show faintly, the exit's destination is
    // marked visited on the map. Nothing without hidden stairs under such a
    // block, or when the exit is no longer hidden.
    void openSecretStairs();
    // The side of the middle cross a tile belongs to for secret passages;
    // none away from the cross or in its middle.
    CompassDir getSecretDir(int x, int y, int bandX, int bandY) const;

    // ---- colours (Area_colors.cpp) ---------------------------------------------------------------
    // The area's colour of the type; fallback past the end of its list.
    gx::Color3B getColor(ColorType t, const gx::Color3B& fallback) const;
    // The colour of the type at tile (x, y), blended across the area with
    // the eight neighbours' (a missing one lends the area's own). Areas
    // under 2 tiles wide or high answer their own colour. Allocates nothing.
    gx::Color3B getColorMix(ColorType t, int x, int y) const;
    gx::Color3B getColorMix(ColorType t, const V3f& p) const;  // at a world point
    // The plant colour of a tile, its hue shifted by the tile's third
    // random byte.
    gx::Color3B getPlantColor(int x, int y) const;

    // ---- items (Area_items.cpp) ----------------------------------------------------------------
    const std::vector<ItemType>& getItems() const { return items; }
    void setItems(const std::vector<ItemType>& list);
    ItemType getItem() const;  // the first item; 0 for none
    void removeItem(ItemType t);  // the first entry equal to t
    // Only at the ship's smith, while the hero has no droidsmith.
    bool canCraft() const;
    // The area's one item is carried by a foe rather than lying in the open.
    bool doHideItemInFoe() const;
    // The top hat may take the item here.
    bool canPickupWithTophat(ItemType t) const;
    // out becomes the record of that index; out.index is -1 when none.
    void getItemStatus(int i, ItemStatus& out) const;
    // The index of the record of item t and status s nearest to p (x and y
    // only, the earlier on a tie); -1 when none lies within about 9999.
    int getItemStatusIndex(const V3f& p, ItemType t, ItemStatus::Type s) const;
    // The same for any item, copied into out; the distance (9998.99995 and
    // out.index -1 when none).
    float findClosestItemStatus(const V3f& p, ItemStatus::Type s, ItemStatus& out) const;
    int findItemStatus(ItemStatus::Type s, ItemType t) const;  // the first match; -1
    // With an index: replaces that record (a hidden one's scan marker goes).
    // Without (-1): appends it with the next index and z the ground height
    // there; a hidden record must lie well inside the margin or is dropped.
    void setItemStatus(const ItemStatus& r);
    // The marker over a hidden item, while the hero holds two voz.
    void scanLocation(const V3f& p, int index);
    // The pickup of t at (p.x, p.y, 0), owned by the area; 0 for item 0.
    // record adds a dropped record; a non-zero launch throws it from p; a
    // hover above 0 shows the item floating that high over its body. It
    // cannot be touched for half a second.
    uint32_t createItem(ItemType t, const V3f& p, bool record, const V3f& launch, float hover);
    // The platform under a displayed item, lit or not, tinted like the rock.
    uint32_t createItemPlatform(const V3f& p, bool lit);
    // A mountain rubble sprite for tile (x, y): an entity of its own for
    // parent 0, else a child sprite of the last owned entity (the parent).
    void createRubble(int x, int y, uint32_t parent, const gx::Vec2& offset, bool flip);

    // ---- rewards and sinking tiles (Area_rewards.cpp) ---------------------------------------------
    // Once an area flagged rewardItem is won: a pickup thrown from the
    // middle (the area's item in a secret area, else a bomb, cactus or
    // super bomb the player has containers for, or diamonds), recorded where
    // it lands. Not while a countdown, the ending or the outro runs.
    void createRewardItem();
    // tile becomes the tile under p; true when things sink into it (water,
    // mooring, sky).
    bool doesTileSink(const V3f& p, TileType& tile) const;

    // ---- entities from templates (Area_create.cpp) ---------------------------------------------
    // A template is a tree whose children name the components to attach
    // ("profile", "render", "position", "collision", "ai", "children", ...).
    // Every form answers the new eid, or 0 when nothing was made: the
    // template's "requireItem" is not met by hero 0's inventory, its
    // "requireValidPos" refuses the placement tile, or the store is full.
    // None of them makes the area own the entity: autoEntity does, or the
    // caller appends to `entities`.
    //
    // The core build: components in a fixed order; alive false is the
    // lifeless build (no input, move, health, attack, dialogue or secret, and a
    // collision only when it is noRemove, then static).
    uint32_t createEntity(const ValTree& tmpl, const std::string& renderName, bool alive);
    // The same with the render name the template gives (renderName).
    uint32_t createEntity(const ValTree& tmpl, bool alive = true);
    // Placed builds: the template, then its behaviour, the placement steps
    // of its components (its "position" is an offset from pos) and its
    // children at the same pos.
    uint32_t createEntity(const ValTree& tmpl, const V3f& pos, bool alive = true);
    uint32_t createEntity(const ValTree& tmpl, const std::string& renderName, const V3f& pos, bool alive = true);
    // A placed build of a profile's "attributes", with a profile component
    // of that name.
    uint32_t createEntity(const std::string& profileName, const V3f& pos, bool alive = true);
    // Builds each of the template's "children" at pos with the same alive,
    // carried along by the parent and owned by it (destroyed with it).
    // Nothing for parent 0.
    void createChildren(const ValTree& tmpl, const V3f& pos, bool alive, uint32_t parent);
    // The image a template's sprite shows: "render.anim", else
    // "render.image" (with a '%' in it, its '#' becomes a frame fixed by the
    // name and the area's tile randomness), then '@' the style letter.
    std::string getRenderName(const ValTree& tmpl) const;
    // An entity built at pos from the template of that name ("Entities.txt":
    // the style letter's variant, then "0" + name, then the name; failing
    // those, the profile of that name), owned by the area. 0 when none has
    // the name.
    uint32_t autoEntity(const std::string& name, const V3f& pos);
    uint32_t autoEntity(const std::string& name, int x, int y);  // at tile (x, y)
    // The owning step for a template at hand: the profile form when name is
    // not empty, else the placed template; 0 for a blank template.
    uint32_t autoEntity(const ValTree& tmpl, const std::string& name, const V3f& pos);
    // Builds what a tile kind stands for at tile (x, y) (margin tiles
    // included): the kind's template (AreaCreation.h), else its creator.
    // True when some table has the kind, whether or not anything was made.
    bool createTile(TileType tile, int x, int y);

    // ---- the scene build (play/AreaScene.cpp) --------------------------------------------------
    // Builds the scene of this area, which must be the current one: music,
    // one entity group per tile cell (margins included), background and
    // ground, stairs, items, named places and creatures, the four exits,
    // characters, decals, light beams, weather, atmosphere, the map and the
    // two masks. Every draw continues the seeded table from `rand`, so a
    // build with the same inventory makes the same entities. Nothing for an
    // area never set up (width 0).
    void create();
    // Render the shadow (sky tiles and shadowMask sprites) and reflection
    // (invisible tiles and reflectionMask sprites) masks of the built scene
    // into frame-buffer-sized textures and hand them to the renderer's
    // samplers 0 and 1. A texture that cannot be made leaves that mask
    // null; the build goes on.
    void prepShadows();
    void prepReflections();
    // The mask textures are kept for the next build once no area holds
    // them; the play scene lets them go when it ends.
    static void releaseMaskTextures();

    // ---- what the scene build calls of later layers ------------------------------------------
    // The area's way to another level at tile (x, y): the exit to exitDest
    // (or to the room before the boss, as a teleporter) in the look of where
    // it lies, with its ground, glow, rock, light and blockers; nothing
    // without a destination. (play/AreaTiles_exits.cpp)
    void createStairsTile(int x, int y);
    // The area's free items lying in the open. (Area_items.cpp)
    void createItems();
    // Invisible named spots of the finished layout that behaviours look
    // for, and the area's harmless creatures. (play/AreaCreatures.cpp)
    void createNamedPlaces();
    void createNPCs();
    // The named creatures of `names`, alive or remembered dead at their
    // saved place and facing, at most 0.75 x the empty tiles of the area;
    // a living record becomes a plain count again. Nothing with the setting
    // "noFoes". The number of living ones made. (play/AreaNames.cpp)
    int createNames();
    // One additive light shaft "LightBeam" at the fractions (fx, fy) of the
    // area, turned by angle degrees and widened by widthScale, its strength
    // kept in hundredths as the sprite's tag; owned by the area. 0 and
    // nothing where no beam shows: dark areas, the ending, storms outdoors.
    // (play/AreaLightBeams.cpp)
    uint32_t createLightBeam(float fx, float fy, float angle, float widthScale, float strength,
                             const gx::Color3B& color);
    // The floor piece of tile (x, y) (margins included, read from the
    // neighbour that owns it): a frame variant of the style's ground tile in
    // the dirt colour or a room's path tint, with the style's pulsing glow
    // unless noGlow; a sky tile that falls crumbles away downwards. Owned by
    // this area; its id, 0 when none could be made. (play/AreaGround.cpp)
    uint32_t createGroundTile(int x, int y, bool falls, bool noGlow);

    // ---- the dirt texture (Area_groundTexture.cpp) ---------------------------------------------
    // The four noise fields every ground texture reads, built once from the
    // overworld's "ground.texture.terrain" (later calls change nothing), and
    // let go when the play scene ends. Without a usable size they stay
    // empty and the texture has no splotches and no slopes.
    static void generateTerrain();
    static void clearTerrain();
    // Paints groundTex from a style's "ground"/"texture" node: the
    // frame-buffer size plus the terrain margins, row 0 the south. False,
    // painting nothing, for a null node.
    bool paintGroundTexture(const ValTree& node);
    // Paints, uploads and shows it as the owned entity "Ground" centred on
    // the area, then lets the buffer go; its id, 0 when nothing was made.
    uint32_t createGroundTexture(const ValTree& node);

    // ---- tile creators (play/AreaTiles*.cpp) -----------------------------------------------------
    // One tile of the current area turned into its entities, called once per
    // tile through the creator tables (AreaCreation.h) while the scene is
    // built; what they make is owned by the area. They read the hero's
    // inventory and ask for effects, so they live with the scene build.
    void createWallTile(int x, int y);
    void createRockTile(int x, int y);
    void createMountainTile(int x, int y);
    void createBushTile(int x, int y);
    void createTreeTile(int x, int y);
    void createTreeInterestTile(int x, int y);
    void createGrowbackTile(int x, int y);
    void createDebrisTile(int x, int y);
    void createSkyTile(int x, int y);
    void createSkyBridgeFallTile(int x, int y);
    void createSkyBridgeRiseTile(int x, int y);
    void createWaterTile(int x, int y);
    void createMooringTile(int x, int y);
    void createBridgeHTile(int x, int y);
    void createBridgeVTile(int x, int y);
    void createWaterfallTile(int x, int y);
    void createPillarTile(int x, int y);
    void createLightPillarTile(int x, int y);
    void createPushPillarTile(int x, int y);
    void createFirePillarTile(int x, int y);
    void createTogglePillar0Tile(int x, int y);
    void createTogglePillar1Tile(int x, int y);
    void createPlatformPillarTile(int x, int y);
    void createBombablePillarTile(int x, int y);
    void createGhostPillarTile(int x, int y);
    void createAcidPillarTile(int x, int y);
    void createStatueTile(int x, int y);
    void createLightSconceTile(int x, int y);
    void createLavaLampTile(int x, int y);
    // The refill shrine: its rune plate ("Refill", an item-category box
    // without an item) is what the hero stands on to refill.
    // (play/AreaTiles_items.cpp)
    void createRefillTile(int x, int y);
    void createSkeletonTile(int x, int y);
    void createDoorTile(int x, int y);
    void createBossDoorTile(int x, int y);
    void createEntranceTile(int x, int y);
    void createCliffStairsTile(int x, int y);
    // Chests, switches and the set pieces: each shows what the players
    // already did with it (an opened chest's bomb, a lit switch, a freed
    // sphere). (play/AreaTiles_switches.cpp, play/AreaTiles_sets.cpp)
    void createSmallChestTile(int x, int y);
    void createBossSwitchTile(int x, int y);
    void createToggleSwitchTile(int x, int y);
    void createSphereTile(int x, int y);
    void createShieldTowerTile(int x, int y);
    void createBikeTile(int x, int y);
    void createBikeCrashTile(int x, int y);
    // The character of an NPC tile, chosen by place, story and the area's
    // NPC count; the store's vending machine. (play/AreaTiles_people.cpp)
    void createNPCTile(int x, int y);
    void createVendingTile(int x, int y);

    // Chooses the music or ambience of the area once (the home music and
    // silence are chosen anew at each build) and moves the running index
    // on. It reads the transitions and the game's mode, so it lives with
    // the scene build. (play/AreaScene.cpp)
    void setAmbienceFilename();
    int getAmbienceId() const { return ambienceId; }
    void resetAmbienceId() { ambienceId = -1; }
    // A segue's silence: the next choice is made anew.
    void clearAmbienceFilename() { ambienceFilename = "SilenceStereo.wav"; }

    // ---- heroes and beings (Area_createHeroes.cpp) ---------------------------------------------
    // A creature of a profile at pos, fitted to difficulty (0..1): ranges
    // "a-b" of "health.hp", "collision.damage" and "attack.damage" (hearts)
    // and "move.speed" (two x,y,z joined by '-', not clamped) are read at
    // it; the profile's "smart" above 0 makes it fully smart, else it takes
    // smartness. Not alive: the lifeless build, shown dead. Not owned by the
    // area. 0 only when the build was refused.
    uint32_t createBeing(const std::string& name, const V3f& pos, bool alive, float smartness, float difficulty,
                         float skinRandom);
    // The player's hero "Vod" at tile (x, y) of the current area, with its
    // inventory, as player 0 and hero 0; nothing when it exists.
    static void createMainHero(int x, int y);
    // The companions the first hero's inventory earns ("Voz" for two voz,
    // else "Velle" for two velle; "Smith" for droidsmith 2 or 4; none in a
    // swordless area) are made near tile (x, y), those no longer earned are
    // destroyed. Calling it again changes nothing.
    static void createHeroes(int x, int y);

    // ---- entities made while the game runs (Area_spawn.cpp) -------------------------------------
    // A fire at pos: "FireSmart" for a damage other than 0 ("0light", a
    // harmless glow, for 0) whose current contact damage and categories are
    // the given ones, its base damage the template's. A hurting fire within
    // 5 units of a living "FireSmart" is refused: 0 and nothing made.
    uint32_t createFire(const V3f& pos, int damage, uint64_t category);
    // A "Bomb" or "SuperBomb" being at pos rounded, 3 units further north,
    // owned by the area; 0 when none could be made. Two at one point make
    // two.
    uint32_t createBomb(const V3f& pos);
    uint32_t createSuperBomb(const V3f& pos);

    // ---- what the play scene adds (play/AreaSpawns.cpp) ----------------------------------------
    // The "teleportCube" at pos, owned by the area: opening, or closing (its
    // "close" animation after 1 s, its sound after 1.2 s). Its id, 0 when
    // none could be made.
    uint32_t createTeleportCube(const V3f& pos, bool closing);
    // A plant sprite of the variant (mod 6) at pos, swaying in the wind, in
    // the tile's plant colour, mirrored when the tile's first random byte
    // is at most 127; owned by the area.
    void createPlant(const V3f& pos, int variant);
    // About one candidate point in 33 grows a grass tuft (a plant with a
    // flat ground box): only on empty tiles, not beside an entrance's
    // hidden stairs, never on a saved sprite. Always 0.
    int createGrass(const V2f& pos);
    // The story's arrivals: count creatures of the template placed by the
    // spawn type (0 plain, 1 teleported in, 2 a hologram, 3 dropped by the
    // hero), the first carrying item (0 none) as its drop, each counted in
    // `names`. The id of the last one made, 0 when it failed or count <= 0;
    // a made last one clears rewardItem.
    uint32_t spawn(const std::string& name, int count, int type, ItemType item);
    // Removes one story creature: deleted (before the next step) and one
    // count of its title off `names`; nothing when the area may not delete it.
    void unspawn(uint32_t eid);
    // unspawn for every creature whose built category meets the mask.
    void unspawnAll(uint64_t mask);
    // Where and how Zero, the wandering swordsman, comes: his place, facing,
    // the behaviour mode he is given and the animation he starts with.
    struct ZeroPlan {
        V3f pos;
        CompassDir facing = kCompassNone;
        int mode = 0;
        std::string animation = "invisible";
    };
    // The decision alone: false when the hero's progress and the place call
    // for no Zero. Its lasting effects happen here: a route's
    // "zeroEngaged%d" world value, the "zeroVisible" story status, the
    // sword telekinesis scene (its sword and its pause) and the scheduled
    // psychedelic reveal.
    bool planZeroNPC(ZeroPlan& plan);
    // Zero made as planned; at most one per build.
    void createZeroNPC();
    // A Zero standing in the current area turns to the cactus (mode 2) once
    // the story has "cactus1", else the story hears "triggerZero"; only
    // while the area's exit to a swordless level is hidden.
    static void triggerZeroNPC();

    // ---- the slide to the next area (play/AreaSlide.cpp) --------------------------------------
    // Shifts the whole scene one screen away from dir (a side CompassDir,
    // -1 taken as north): owned entities, heroes and free entities with
    // those they own, loose nodes and the masks; hides what would overlap
    // the incoming area, records the living named creatures, restacks the
    // ground. Destroys nothing.
    void moveEntities(CompassDir dir, float duration);
    // A creature of the profile `name` (its "attributes" as the template) at
    // pos, fitted to its level: a negative intelligence or difficulty is
    // taken from the level, then both are kept within 0..1; ranges "a-b" of
    // "health.hp", "collision.damage", "attack.damage" and "move.speed" are
    // read at the difficulty. spawner (0: none) lends its runWhilePaused and
    // owns the attack box; index tells creatures of one kind apart; place
    // puts it on the ground. Owned by the area (or a free entity of the
    // scene when the profile says "eid.free"). 0 when the profile is empty
    // or the store is full.
    // With place, the creature is also placed by the rule of its name and
    // the area (a given non-zero pos is kept, moved to a free spot only
    // while the scene is being built), grounded, turned, put to sleep,
    // tinted and given its drop (drop 0..1 weighs it; after 24 of one name
    // none). A creature that needs a corner and finds none is taken back
    // and 0 answered. (play/AreaFoes.cpp)
    uint32_t createAI(const std::string& name, const V3f& pos, bool place, uint32_t spawner, int index,
                      float intelligence, float difficulty, float drop);
    // At tile (x, y) (inside the area, else placed by its rule); a negative
    // y takes a point from the random bytes of tile (x mod w, x / w), kept
    // 2 units from the sides and 3 from the south and north.
    uint32_t createAI(const std::string& name, int x, int y);
    // The index-th corner tile for a creature that lurks in one, by
    // ascending score (few flat neighbours and short flat runs first);
    // (0, 0) when there are not more than index.
    V2f findCorner(int index) const;
    // Appends to list the first tile inside the walls whose box meets
    // nothing of the mask and keeps spacing x the area's width from every
    // listed place; false when none.
    bool getEvenlySpacedPosition(std::vector<gx::Vec2>& list, uint64_t mask, const V3f& box, float spacing) const;

    // ---- entity bookkeeping (Area_entities.cpp) ------------------------------------------------
    // Stops owning the entity and destroys it before the next step; an
    // entity not owned here is deleted only when another entity owns it.
    // False for 0 and for an entity neither owned here nor owned at all.
    bool deleteEntity(uint32_t eid);
    // The same, delay seconds ahead, and only if the same scene (and the same
    // entity) still exists then.
    void deleteEntity(uint32_t eid, float delay);
    // Deletes every entity spawned by eid as above; true when one was.
    bool deleteChildren(uint32_t eid);
    // Ends the scene: every owned entity, the ambience, the loose nodes and
    // the masks go. Nothing unless active.
    void deleteEntities();
    // The scene's loose nodes (user data = the area's hash) on the play
    // scene's root and world layer: pooled sprites go back to the pool,
    // other nodes leave the scene.
    void clearSprites();
    // Ends the scene's masks and ground texture; purges unused textures
    // when a mask went.
    void deleteMasks();
    // Owned entities collide with nothing (while the screen scrolls away).
    void invalidateCollisionComponents();
    // The exits lock when the area's fight starts and open when it is won:
    // below ground the stone door of the way up closes or opens; on the
    // overworld wooden spikes rise from the edge tiles and sink again.
    void animateOpenExits();
    void animateCloseExits();
    // Appends the entities that stand exactly at p (or on tile (x, y) at z 0).
    void getEntities(std::vector<unsigned>& out, const V3f& p) const;
    void getEntities(std::vector<unsigned>& out, int x, int y) const;
    // Keeps a sprite to draw again on later visits: at most 1024, and only
    // over the area.
    void pushSavedSprite(const SavedSprite& s);

    // ---- tile counts, neighbours and styles (Area_tiles.cpp) ------------------------------
    int count(TileType t) const;
    int count(const std::vector<TileType>& kinds) const;
    // Adds every tile of the area to tileCounts (it does not clear first).
    void countTiles();
    int getTileCount(TileType t) const;  // 0 when absent
    // All four straight neighbours are of the kind (in the list).
    bool areSurroundingTiles(int x, int y, TileType t) const;
    bool areSurroundingTiles(int x, int y, const std::vector<TileType>& kinds) const;
    bool areAnySurroundingTiles(int x, int y, TileType t) const;
    bool areAnySurroundingTiles(int x, int y, const std::vector<TileType>& kinds) const;
    // A side is open through a valid door that is not a secret one.
    void getOpenings(bool& north, bool& south, bool& west, bool& east) const;
    // A side has some door record.
    void getAnyOpenings(bool& north, bool& south, bool& west, bool& east) const;
    // Frame numbers of edge-tiled sheets from which straight neighbours are
    // of the tile's kind: 0..7 the exposed side or corner (a compass
    // direction), 8 the middle, 9/11/13/15 the end of a strip whose only
    // like neighbour is north/east/south/west, 10/12/14/16 inner corners
    // (south-west, north-west, north-east, south-east open), 17 alone.
    int getFrame(bool north, bool south, bool west, bool east) const;
    int getFrame(int x, int y, TileType t) const;
    // The same with lone tiles (17) and inner corners: a middle tile looks
    // for an empty diagonal inside the area.
    int getFrameWithCorners(int x, int y, TileType t) const;
    // The same by tile height: a neighbour counts when it is at least h
    // high; a lone tile gives 17 and a west-east strip 0.
    int getHeightFrame(int x, int y, int h) const;
    // Raises or lowers the ground level of the tile under p within
    // minZ..maxZ; nothing outside the area.
    void addTileZ(const V2f& p, int dz, int minZ, int maxZ);
    // The shading of a ground level: a sine dip down to minimum.
    float getTileBrightness(int z, int period, float minimum) const;
    // Both the west and the east neighbour stand three blocks high or more.
    bool isTallMountain(int x, int y) const;
    // Samples the straight line of tiles from a's tile to b's: samples is
    // set to the number of tiles tested, hits grows by those in kinds.
    void countTiles(const V3f& a, const V3f& b, const std::vector<TileType>& kinds, int& hits,
                    int& samples) const;
    // Every tile on the line from a to b is open.
    bool isPathClear(const V3f& a, const V3f& b) const;
    // Tiles fall from the sky when the scene is first built here.
    bool doTilesFall() const;
    float getGroundReflectivity() const;  // 0 when the style gives none
    // The tile a terrain style is drawn with: bush, rock or water; empty for
    // anything else.
    static TileType getTileStyle(StyleType s);
    void setTileStyle(int x, int y, StyleType s);

    // ---- tile generation (Area_generate.cpp) ------------------------------------------------
    // Three random bytes per tile, the open paths, the base layout of the
    // level's kind and the pattern layout. Draws only the bytes: everything
    // after reads them back.
    void generateTiles();
    // One quarter of the area filled with a style's tile from its outer
    // sides inwards; negative arguments are taken from the area.
    void patternQuadrant(int quadrant, int style, int seed, float amount);
    void patternConnector();    // the overworld, the ship and stores
    void patternCave();         // the other side levels
    void patternLevelRandom();  // dungeon and extra levels: a walled room
    // The area's own pattern layout.
    void addPattern();

    // ---- water (Area_water.cpp) -------------------------------------------------------------------
    // Overworld water where the world's terrain noise gives level 1.
    void addWater();
    // A river three tiles wide through each river quadrant of the maze cell,
    // bridged where the maze crosses it.
    void addRiver();
    // The lake and sea quadrants flooded around causeways, islands and
    // ponds, bridged between lake quadrants, bridge ends freed.
    void addLake();

    // ---- cliffs (Area_cliffs.cpp) -----------------------------------------------------------------
    // Stairs that carry the open paths over the overworld's height steps,
    // and the stairs at a swordless room's regular doors.
    void addCliffs();

    // ---- edges, gates, doors and stairs (Area_edges.cpp) ------------------------------------------
    // Puts t on the first diagonal neighbour of (x, y) towards d that is
    // empty and whose edge tile on side d is not open.
    void closeSides(int x, int y, TileType t, Dir d);
    // Terrain runs on across the west and south edges; dark areas turn
    // enclosed plants into chasm.
    void blendEdges();
    // The gate tile of a side; empty when the side has no gate.
    TileType getGateTile(Dir d) const;
    void addGates();
    void placeDoors();
    // Chooses and seals the hidden stairs to exitDest.
    void placeStairs();
    // Chooses the tile that hides the area's hidden item.
    void placeHiddenPosition();

    // ---- heights (Area_heights.cpp) ----------------------------------------------------------------
    // Mountain heights and every tile's ground level: land rises a step per
    // tile away from water, walls and chasms, which sink a step per tile
    // inwards.
    void setTileZs();

    // ---- conversion passes and ambience (Area_convert.cpp) -------------------------------------
    // The level's materials from the attributes "wallType", "skyType" and
    // "waterType".
    TileType getWallTile() const;
    TileType getSkyTile() const;
    TileType getWaterTile() const;
    void bushesToRocks() {}  // kept in the pass order; turns nothing
    void bushesToTrees();
    void rocksToPillars();
    void rocksToMountains();
    void convertWalls();
    void rocksToBushes();
    void chooseStyles();
    void bulldozeWalls();
    void secretsToDebris();
    // The ambience class of the area from its level and tiles; the argument
    // is not used.
    void setAmbience(AmbienceStyle style);

    // ---- tile and world positions (Area_geometry.cpp) -----------------------------------
    static gx::Vec2 getTilePos(int x, int y);
    // The tile a world position lies on. A point on a boundary between two
    // tiles belongs to the one farther from 0.
    static void getTilePos(const V2f& p, int& x, int& y);
    static void getTilePos(const V3f& p, int& x, int& y);
    static gx::Vec2 snapTilePos(const V3f& p);  // the position of p's tile
    static float getTileDist(int x1, int y1, int x2, int y2);
    bool isValidPos(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    bool isXCenter(int x) const { return x >= centerX - 1 && x <= centerX + 1; }
    bool isYCenter(int y) const { return y >= centerY - 1 && y <= centerY + 1; }
    // Ground level plus height of the tile under p, and the same kept within
    // -bs.y..60.
    int getTileMaxZ(const V3f& p) const;
    int getTileMaxZClamped(const V3f& p) const;

    // ---- walls -------------------------------------------------------------------------------
    int getWallThickness() const { return wallThickness; }
    // With t = wallThickness + extra: t < x < width - t - 1 and
    // t <= y < height - t - 2. One more column stays free on each side than
    // the wall covers, and two more rows at the north than at the south.
    bool isWithinWalls(int x, int y, int extra) const;
    void clampWithinWalls(int& x, int& y, int extra) const;
    // Steps 1..7 from the tile towards the centre column (row) until the
    // tile is neither a wall nor the hidden stairs; that count, or -1.
    int getWallThicknessX(int x, int y) const;
    int getWallThicknessY(int x, int y) const;

    // ---- margins and visibility ------------------------------------------------------------------
    static void setMargins(float x0, float x1, float y0, float y1);
    const gx::Rect& getMargin() const { return margin; }
    // A box box.x wide centred on pos.x and box.y high standing on pos.y
    // lies strictly inside the margin.
    bool isWithinMargin(const V3f& pos, const V3f& box) const;
    // West or east beyond the side margins (tested first), else south or
    // north beyond those; none inside.
    CompassDir getMarginDir(const gx::Vec2& p) const;
    // Within the area shrunk by the fraction shrink: centred across, from the
    // south edge up.
    bool isWithinArea(const V3f& pos, float shrink) const;
    // The entity lies outside the area's rectangle by more than its own
    // extent (its sprite's frame, else its collision box) and a unit, with
    // half a tile to spare at the top; always for an area without size.
    bool isOffscreen(const System::Ent& ent) const;

    // ---- quadrants, sides and directions ------------------------------------------------------------
    Quadrant getQuadrant(int x, int y) const;
    Quadrant getQuadrant(const V3f& p) const;
    // The direction from the centre tile, limited to the mask; none at the
    // centre.
    CompassDir getCompassDir(int x, int y, unsigned mask) const;
    CompassDir getCompassDir(const V3f& p, unsigned mask) const;
    // The side a tile faces, by the diamond inscribed in the area.
    Dir getDir(int x, int y) const;

    // ---- neighbouring areas (one step only) ------------------------------------------------------------
    // Moves the coordinate p one area and (x, y) into that area's tiles when
    // the tile lies beyond an edge.
    void adjustPos(V3i& p, int& x, int& y) const;
    // The area that owns tile (x, y) of this grid, with x and y turned into
    // its tiles; this area when that area is missing.
    Area& area(int& x, int& y);
    // The same; null when the neighbour is missing or lies at a negative x
    // or y. x and y are adjusted either way.
    Area* getAreaXY(int& x, int& y) const;
    // The neighbour that contains tile (x, y) of this grid; this area when
    // the tile is inside, or the neighbour lies at a negative x or y or is
    // missing.
    Area* getArea(int x, int y) const;
    Area* getArea(const V3f& p) const;
    // The neighbour in a direction (this area for none). A missing one is
    // looked for clamped into the level's maze; where that fails, this area.
    Area* getArea(CompassDir d);

    // ---- entry positions -------------------------------------------------------------------------------
    // Routes on the level's maze from quarter `from` of this area towards
    // the target area; outQuadrant and outDir name the quarter and direction
    // through which the route leaves this area (1 and none without a route).
    void findEdgePositionFor(const V3i& target, Quadrant from, Quadrant& outQuadrant,
                             CompassDir& outDir) const;
    // A world point on the open tiles of one side: the side's middle tile
    // when it is open, else the mean of the first run of open tiles in the
    // quarter's half of the side, moved inwards by that side's inset.
    V3f getEdgePosition(Quadrant q, Dir side, float left, float right, float bottom, float top) const;
    // A place just outside the area's edge for a box entering it: of the
    // edge tiles (row by row) whose spot meets nothing of the mask (0 tests
    // nothing) and lies at least minDist from away (0 takes any), one picked
    // by the second random byte of tile (index mod width, index / width),
    // pushed out by the box (three boxes at the south, where sprites stand
    // on their feet). (0, 0) when no edge tile qualifies.
    gx::Vec2 getEdgePosition(const V3f& box, uint64_t mask, const gx::Vec2& away, float minDist, int index) const;
    // Reads a position description "x,y,z": numbers (a "b" suffix counts
    // tiles), "rand" (a random place in the area; two draws for z),
    // "target-rand" (a random offset of up to 3 tiles), and "ground" for z
    // (the top of the tile under the point). Parts are read in order, so the
    // draws come in order.
    void parsePosition(V3f& out, const std::string& text) const;

    // ---- members, in declaration order ----------------------------------------------------------------------
    V3i pos;                 // x, y on the level's grid, z the level; invalid for the blank area
    uint64_t flags = 0;      // Words::kFlags bits
    uint64_t constantDamage = 0;  // Words::kFilters mask of the level's constant damage
    char styleChar = '0';    // the style letter of the area's region
    PatternType pattern = 0;
    int width = 0;           // in tiles; below 1 for the blank area
    int height = 0;
    int centerX = 0;         // width / 2
    int centerY = 0;
    int quarterX = 0;        // width / 4: the depth of the edge band of exits and secrets
    int quarterY = 0;
    int wallThickness = 0;
    V3f size;                // width x bs.x, height x bs.y, bs.z
    V3f gravity;
    float friction = 1.0f;   // 0..1, 1 full grip
    const ValTree* data;     // the level style's record of the world data; never owned
    const ValTree* attributes;  // its child "attributes"
    float lightness = 1.0f;
    float outdoorness = 1.0f;  // 0 indoors
    bool active = false;     // the scene is built
    bool visited = false;    // built at least once since the last reset
    bool storyRan = false;   // a story node acted here since the last reset
    std::vector<DungeonDoor> doors;
    std::vector<ExitPoint> exitPoints;
    bool exitHidden = false;         // the exit to exitDest is still hidden
    bool exitHiddenAtSetup = false;  // and was at set-up
    bool exitSecret = false;         // the exit to exitDest is a secret one
    V3i exitDest;            // where the area's exit leads, for areas that lead to another level
    V3i hiddenStairs;        // tile of the hidden stairs; zero for none
    V3i hiddenPos;           // tile hiding the area's item; invalid for none
    V3i itemPos;             // tile of the area's item; invalid for the default place
    std::vector<ItemType> items;
    double uptime = 0.0;     // seconds active
    int hiddenKind = -1;     // -1 none, 0 and 1 a bush, 2 a pillar, 3 water, 4 a tree
    StyleType style = 0;
    BackgroundStyle bgStyle = 0;
    GroundStyle groundStyle = 0;
    AmbienceStyle ambienceStyle = 0;
    int ambienceId = -1;     // the playing ambience sound; -1 none
    int ambienceIndex = 0;   // into the style's ambience list; the music's "Index"
    std::string ambienceFilename;
    std::vector<unsigned> entities;  // owned by the scene, in creation order
    int createdTick = 0;
    Tex groundTex;
    uint32_t rand = 0;       // the area's own random value: where its scene's draws start
    gx::Rect margin;         // the playable rectangle in world units
    std::vector<gx::Color3B> colors;  // one per colour type
    std::vector<SavedSprite> savedSprites;  // at most 1024
    std::vector<ItemStatus> itemStatuses;
    std::map<std::string, int> names;
    std::map<std::string, int> createdNames;  // foes made in the current scene
    std::vector<gx::Vec2> foePositions;       // of the current scene's foes
    gx::Node* reflectionMask = nullptr;  // retained while set
    gx::Node* shadowMask = nullptr;      // retained while set
    std::map<std::string, gx::Vec2> loopPositions;
    std::map<TileType, int> tileCounts;
    int npcCount = 0;
    unsigned pathfindEid = 0;  // the entity routed while a path search runs

    // ---- shared by every area -------------------------------------------------------------------------------
    // One tile in world units: x and y for the grid, z for heights. 16 on
    // every axis until a world sets it from its data.
    static V3f blockSize;
    // Screen margins in world units (setMargins).
    static float marginX0;
    static float marginX1;
    static float marginY0;
    static float marginY1;
    // Tile rows and columns built around an area.
    static int tileMarginX0;
    static int tileMarginX1;
    static int tileMarginY0;
    static int tileMarginY1;
    // Margins of the terrain texture.
    static int terrainMarginX0;
    static int terrainMarginX1;
    static int terrainMarginY0;
    static int terrainMarginY1;
    static float waterDepth;
    // The running ambience index; any area's destruction sets it to 0.
    static int globalAmbienceIndex;
    // The transition under way when the last scene build began (0 none):
    // the creators that the ending or the outro changes read it, since the
    // transitions stand above this room.
    static FluxType buildFlux;

private:
    uint32_t createBombOf(const std::string& name, const V3f& pos);
    // deleteEntity's steps after the eid-0 test (shared with deleteChildren).
    bool releaseEntity(uint32_t eid);
    // Every member but the masks and the ground texture, copied from an
    // lvalue and moved from an rvalue.
    template <class Source>
    static void assignRecord(Area& to, Source&& from);
};

// Gives an entity its behaviour: the tree of its profile when it has one,
// else the mood its template's "ai" asks for ("boomerang", then "explode",
// then "scan" above 0); nothing for neither. (Area_create.cpp)
void addAI(uint32_t eid, const ValTree& ai);

// Foes whose profile's "health.flags" says "noLock" do not hold the area's
// exits shut, and no story of the level forgets them. (Area.cpp)
bool isNoLock(const std::string& name);
