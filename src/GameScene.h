#pragma once
// The play scene: the node tree the world, the head-up display and the map
// are drawn in while a game runs, and the little state kept per game: the
// heroes (the player's characters, hero 0 the main one).
// Main thread only.

#include <cstdint>
#include <vector>

#include "Constants.h"
#include "KitTypes.h"
#include "System.h"

namespace gx {
class Layer;
class Node;
}  // namespace gx

class GameScene {
public:
    // The play scene's root carries this tag once it is built.
    static constexpr int kMainSceneTag = 9001;
    // Builds the play scene's nodes on first use, adds the root to the run's
    // one scene (Game::parent) and resets the clock and the pause count.
    static void createScene(FluxType flux);
    // At program exit: the play scene's text labels go.
    static void clearLabels();
    // At program exit: the world layer is stopped and emptied, the root
    // leaves the run's scene and the nodes are freed.
    static void onExit();
    // The root of the play scene and its world layer (null until built).
    static gx::Layer* getMainScene();
    static gx::Layer* getMainLayer();

    // Once per step, and once per drawn frame.
    static void tick(double step);
    static void animate(double frameTime);

    // Appends a hero (a handle over its entity; the store owns the entity).
    static void addHero(System::Ent& hero);
    // Hero i, or the shared empty handle when there is none, so callers
    // never test for null.
    static System::Ent* hero(int i);
    static bool isHero(uint32_t eid);

    // The areas the map shows as visited (x as is) or known (x complemented),
    // in the order they were recorded; what a saved game keeps of the map.
    static const std::vector<V3i>& getMapPositions();
    static void setMapPositions(const std::vector<V3i>& positions);
    // Records the cell as visited or as known only; a cell already recorded
    // in either form changes form in place, so no cell is listed twice.
    static void addMapPos(const V3i& cell, bool visited);
    // flags bit 2: recorded as visited; bit 1: recorded as known; 3 either.
    static bool hasMapPos(const V3i& cell, unsigned flags);
    // The same for the neighbour of the cell one step towards d.
    static bool hasMapPos(const V3i& cell, Dir d, unsigned flags);
    // Entries in the visited form (true) or in the known form (false).
    static int countMapPositions(bool visited);

    // In the order they were added; element i of both describes one hero.
    static std::vector<System::Ent> _heroes;
    static std::vector<uint32_t> _heroEids;
};
