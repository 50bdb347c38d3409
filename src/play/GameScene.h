#pragma once
// The play scene: the node tree the world, the head-up display and the map
// are drawn in while a game runs, and the little state kept per game: the
// heroes (the player's characters, hero 0 the main one), the free entities,
// the ambient sound loops and the explored map.
//
// The tree is built once per process (the root carries kMainSceneTag) and
// reused: clearScene empties it and takes it off the run's scene, the next
// createScene adds it again. The world is drawn by a camera into an
// off-screen buffer whose sprite reaches the window, through a second buffer
// with the "Combine" shader when the graphics are not set to performance.
//
// Map: the tree, the lifecycle, heroes and debug lines in GameScene.cpp; the
// frame buffers in GameScene_buffers.cpp; the explored map, drones and boss
// locator in GameScene_map.cpp; the map's drawing in GameScene_mapDraw.cpp;
// the head-up display in GameScene_hud.cpp (its counters and item slots in
// GameScene_hudItems.cpp); ambient loops in GameScene_loops.cpp; button
// prompts in GameScene_prompts.cpp. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "entity/System.h"
#include "renderer/GXVec2.h"

class Area;
class Sprite;
namespace gx {
class Camera;
class Label;
class Layer;
class LayerGradient;
class Node;
namespace experimental {
class FrameBuffer;
}
}  // namespace gx

// The head-up display's type: 0 fades its items and counters out a while
// after each ping, 1 keeps everything, 2 shows only a row of hearts at the
// top of the window.
using HudType = int;

class GameScene {
public:
    // The play scene's root carries this tag once it is built.
    static constexpr int kMainSceneTag = 9001;

    // ---- lifecycle (GameScene.cpp) --------------------------------------------------
    // Rebuilds the sprite pool, builds the tree on first use, adds the root
    // to the run's one scene (Game::parent) and resets the clock and the
    // pause count. A flux other than none also starts a game: the world,
    // the heroes, the opening transition and the development notices.
    // False when no world could be created (every salted attempt failed):
    // no game starts, the play scene is left untouched, one line is logged,
    // and the caller tells the player and takes them back (at launch: the
    // message box and a clean exit).
    [[nodiscard]] static bool createScene(FluxType flux);
    // Builds the tree; nothing once the root has its tag.
    static void createLayer();
    // Ends the running game: loops, entities, lists and map emptied, the
    // world layer emptied, the root taken off the run's scene. The tree
    // itself stays for the next game.
    static void clearScene();
    // At program exit: the play scene's text labels go.
    static void clearLabels();
    // At program exit: the world layer is stopped and emptied, the root
    // leaves the run's scene and every node held for the run is let go.
    static void onExit();
    // The root of the play scene, its world layer and the head-up display's
    // root (null until built).
    static gx::Layer* getMainScene();
    static gx::Layer* getMainLayer();
    static gx::Node* getHudLayer();
    // The full-screen gradient of a quadrant (0..3, not checked); null
    // until built.
    static gx::LayerGradient* atmosphere(Quadrant q);

    // Once per step, and once per drawn frame.
    static void tick(double step);
    static void animate(double frameTime);

    // Debug text lines at the top left, centre and right; made on the first
    // text that is not empty, shown while their text is not empty.
    static void setTickLabel(const std::string& text, int opacity);
    static void setAreaLabel(const std::string& text, int opacity);
    static void setCameraLabel(const std::string& text, int opacity);

    // The development notices of a new game, each 2.2 s after the one
    // before: the seed at once (when not empty), then "god mode",
    // "invincible" and "recording" for the switches that are on. Answers the
    // delays of the scheduled ones, in order.
    static std::vector<float> scheduleNotices(const std::string& seed, bool godMode, bool invincible,
                                              bool recording);
    static constexpr float kNoticeInterval = 2.2f;

    // ---- heroes and free entities (GameScene.cpp) -----------------------------------
    // Appends a hero (a handle over its entity; the store owns the entity).
    static void addHero(System::Ent& hero);
    // Hero i, or the shared empty handle when there is none, so callers
    // never test for null.
    static System::Ent* hero(int i);
    static bool isHero(uint32_t eid);
    // Derives every hero's health, movement and attack state again from its
    // gear (after the sword is drawn or put away, an item is taken, ...).
    static void setHeroStates();
    // The same for one hero, as one joining the others is given it at once.
    static void setHeroState(System::Ent& hero);
    // Removes every occurrence; the handles are rebuilt once when one was.
    static bool removeHero(uint32_t eid);
    // Builds every hero handle again from the store. A hero keeps its place
    // while its components come and go (dying over water or a pit its
    // position goes, its light half a second later), and a handle never
    // sees that by itself: the clock calls this before each step's systems
    // and the flux work through the handles.
    static void refreshHeroes();
    // Creatures that follow the heroes to the next area instead of being
    // deleted with it. 0 is ignored.
    static void addFreeEid(uint32_t eid);
    static bool isFreeEid(uint32_t eid);
    static bool removeFreeEid(uint32_t eid);
    // A hero goes at once, a free entity at the end of the frame update;
    // anything else is the current area's to delete.
    static void destroyAnyEid(uint32_t eid);

    // ---- frame buffers (GameScene_buffers.cpp) ---------------------------------------
    struct Buffer {
        int width = 0;
        int height = 0;
        int cameraFlag = 1;  // 2 for the first buffer, 4 for the second once made
        gx::experimental::FrameBuffer* frameBuffer = nullptr;  // one reference of ours
        Sprite* sprite = nullptr;     // shows the buffer; held by the root
        gx::Camera* camera = nullptr;  // draws into the buffer; held by the root
    };
    // Makes the buffers the setting "graphicsPerformance" asks for (two for
    // 0, else one) that do not exist yet.
    static void createBuffers();
    // Drops both buffers and makes them again for the current setting.
    static void resetBuffers();
    // Record 0 or 1.
    static const Buffer& getBuffer(int i);
    // The camera flag under which effects appear in the final buffer pass:
    // 4 with two buffers, 2 with one.
    static uint16_t getLastCameraFlag();

    // ---- explored map, drones and boss locator (GameScene_map.cpp) ---------------------
    // The cells the map shows as visited (x as is) or known (x complemented),
    // in the order they were first recorded; what a saved game keeps.
    static const std::vector<V3i>& getMapPositions();
    static void setMapPositions(const std::vector<V3i>& positions);
    // Records the cell as visited or as known only. A cell is listed once:
    // a known cell becomes visited in place, and a visited one stays so.
    static void addMapPos(const V3i& cell, bool visited);
    // flags bit 2: recorded as visited; bit 1: recorded as known; 3 either.
    static bool hasMapPos(const V3i& cell, unsigned flags);
    // The same for the neighbour of the cell one step towards d.
    static bool hasMapPos(const V3i& cell, Dir d, unsigned flags);
    // Entries in the visited form (true) or in the known form (false).
    static int countMapPositions(bool visited);
    // Sends 16 more map-reveal drones from the current cell, one every
    // kDroneInterval seconds; none outside levels 0 to 10.
    static void launchDrones();
    static constexpr double kDroneInterval = 2.618;
    static constexpr int kDronesPerLaunch = 16;
    // The boss is located kBioDroneDelay seconds from now.
    static void launchBioDrone();
    static constexpr double kBioDroneDelay = 3.09;
    // Works out the cell of the boss to seek next (bossPos).
    static void resetBossPos();
    static bool hasBossPos();
    // Drones still to fly.
    static int getDroneCount();

    // ---- the map (GameScene_mapDraw.cpp) --------------------------------------------------
    // Redraws the map of the level of pos (callers pass the current area)
    // in the current mode: the small map of the head-up display (pooled
    // nodes, none made once the pools are large enough) or the gear menu's
    // map under the node given to setMap (made anew each time).
    static void drawMap(const V3i& pos);
    // A null parent selects the head-up display's map (and zoom 1); centre
    // and radius (0, 0) select the defaults, a radius other than (0, 0) the
    // large scale.
    static void setMap(gx::Node* parent, const gx::Vec2& center, const gx::Vec2& radius);
    // The gear map's zoom, kept within 0.5..2.
    static void setMapZoom(float zoom);
    static float getMapZoom();
    static gx::Node* getMapParent();
    // The map's rooms carry this node tag and their cell (V3i::desc) as name.
    static constexpr int kMapRoomTag = 5;

    // ---- the head-up display (GameScene_hud.cpp, GameScene_hudItems.cpp) ------------------
    static void setHudType(HudType type);
    static HudType getHudType();
    // Asks for a ping on the next frame: one that may fade out again (true)
    // or one that stays (false). Dropped while the gear menu or the ending
    // runs.
    static void pingHud(bool mayHide);
    // pingHud(true) now (0) or that many seconds ahead.
    static void pingHudAfter(float seconds);
    // Hides the whole display at once.
    static void unpingHud();
    // Carries out the pending request; once a frame.
    static void pingHudNow();
    static void showHud(bool visible);
    // Whether the display is meant to be shown (after a ping or showHud).
    static bool isHudVisible();
    // Slides the display up by that part (0..1) of the window's height.
    static void setHudY(float fraction);
    // Hearts from health in quarter hearts; hearts shown: containers + 3.
    static void setLife(int life);
    static void setLifeContainers(int containers);
    // Counters (diamonds kept within 0..9999). A first 0 after another
    // value shows "0", a second 0 hides the row. Keys count inside
    // dungeon levels, cacti elsewhere, and share one row.
    static void setDiamonds(int count);
    static void setBombs(int count);
    static void setCacti(int count);
    static void setKeys(int count);
    // Counts the diamond display one by one (every 0.05 s, with a sound)
    // towards target; a change of one shows at once.
    static void countDiamonds(int target);
    static constexpr float kDiamondCountInterval = 0.05f;
    // The item of equipment slot 0..5 (as it is shown in this area).
    static void setItemImage(int slot, ItemType item);
    // The item's picture and its quantity label on a sprite; no picture
    // hides the sprite.
    static void setItemSpriteFrame(Sprite* sprite, ItemType item, int quantity);
    // The six button pictures for a device family. A change within
    // kInputTypeHold seconds of the last one shown waits until then.
    static void setInputType(InputType type);
    static constexpr double kInputTypeHold = 5.0;
    // The caption over the hearts in the current language.
    static void resetStrings();
    // Lines of centred text shown for seconds, fading in and out.
    static void showHudLabel(const std::vector<std::string>& lines, float seconds);
    // The display's nodes (null before the tree is built): heart i of the
    // bar or the top row, item slot and button k, the counters' rows.
    static Sprite* getHudHeart(int i, bool topRow);
    static Sprite* getHudItem(int slot);
    static Sprite* getHudButton(int slot);
    static Sprite* getHudCounterSprite(int row);  // 0 diamonds, 1 cacti or keys, 2 bombs
    static gx::Label* getHudCounterLabel(int row);  // 0 diamonds, 1 cacti, 2 bombs, 3 keys
    static gx::Label* getHudCaption();

    // ---- ambient sound loops (GameScene_loops.cpp) ------------------------------------
    // Sources farther than this are not heard; vertical distance counts
    // kLoopVerticalFactor times.
    static constexpr float kLoopRange = 466.2f;
    static constexpr float kLoopVerticalFactor = 1.75f;
    // The sources of the area and its eight neighbours (shifted by the
    // area's size); playing loops whose source went fade out.
    static void addNearbyLoops(const Area& area);
    // Starts, or sets the volume of, every source in range of hero 0.
    static void animateLoops(double frameTime);
    // Every source whose name contains from becomes one source named to;
    // their loops stop at once.
    static void changeLoops(const std::string& from, const std::string& to);
    static void moveLoops(const gx::Vec2& offset);
    // Fades every playing loop out and forgets it with its source.
    static void stopLoops(float seconds);
    // Fades every playing loop out and marks it paused (id -1); the
    // sources stay, so resumeLoops starts them again.
    static void pauseLoops();
    static void resumeLoops();
    // Empties both maps without touching any sound.
    static void clearLoops();

    // ---- button prompts (GameScene_prompts.cpp) -----------------------------------------
    // The translated name of the first keyboard key bound to the button of
    // the player; with shortOnly only a name of at most one byte counts.
    // Empty when none qualifies.
    static std::string getInputTypeString(InputType type, int button, int player, bool shortOnly);
    // The sprite frame of the button's picture: the key cap sized by the key
    // name for the keyboard, the pad's picture for types 1..5; empty for
    // other types and buttons outside 4..11.
    static std::string getInputTypeImage(InputType type, int button, const std::string& keyName);
    // Empties the node; for the keyboard writes the key name (at most six
    // bytes, never half a character) on it.
    static void addInputTypeLabel(InputType type, gx::Node& node, const std::string& keyName);

    // ---- public state -------------------------------------------------------------------
    // In the order they were added; element i of both describes one hero.
    static std::vector<System::Ent> _heroes;
    static std::vector<uint32_t> _heroEids;
    static std::vector<uint32_t> _freeEids;
    // The sprite that shows the final picture (one entry), which the camera
    // effects move, and the world layers they move.
    static std::vector<gx::Node*> _cameras;
    static std::vector<gx::Node*> _layers;
    // Where drones search from, and the located boss cell (invalid: none).
    static V3i dronePos;
    static V3i bossPos;
    // Playing loops by sound name (-1 paused) and their sources near the
    // current area, in its world coordinates ((0, 0): never heard).
    static std::map<std::string, int> loopIds;
    static std::map<std::string, gx::Vec2> loopPositions;
};
