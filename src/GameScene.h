#pragma once
// The play scene: the node tree the world, the head-up display and the map
// are drawn in while a game runs, and the little state kept per game: the
// heroes (the player's characters, hero 0 the main one).
// Main thread only.

#include <cstdint>
#include <vector>

#include "System.h"

class GameScene {
public:
    // Once per step, and once per drawn frame.
    static void tick(double step);
    static void animate(double frameTime);

    // Appends a hero (a handle over its entity; the store owns the entity).
    static void addHero(System::Ent& hero);
    // Hero i, or the shared empty handle when there is none, so callers
    // never test for null.
    static System::Ent* hero(int i);
    static bool isHero(uint32_t eid);

    // In the order they were added; element i of both describes one hero.
    static std::vector<System::Ent> _heroes;
    static std::vector<uint32_t> _heroEids;
};
