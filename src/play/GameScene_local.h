#pragma once
// The play scene's state shared by its source files (GameScene*.cpp) and
// nothing else.

#include <cstdint>
#include <map>

#include "base/Constants.h"

class GearComponent;
class Sprite;
namespace gx {
class Label;
class Layer;
class LayerGradient;
class Node;
}  // namespace gx

namespace GameSceneLocal {

// Made once per process, each held by one extra reference of ours for the
// whole run so that taking the tree apart never frees them while we still
// name them; let go at exit (GameScene::onExit).
extern gx::Layer* mainScene;
extern gx::Layer* mainLayer;
extern gx::Node* hudLayer;
extern gx::Layer* mapLayer;
extern gx::LayerGradient* atmosphere[4];

// A node of ours for the whole run: one extra reference, let go at exit.
template <class T>
T* keep(T* node)
{
    node->retain();
    return node;
}

template <class T>
void letGo(T*& node)
{
    if (node != nullptr) {
        node->release();
        node = nullptr;
    }
}

// The inventory of local player 0; a blank one when it has none.
const GearComponent& playerGear();

// The camera flag of the last buffer's camera (2 or 4); 0 before the
// buffers exist.
extern uint16_t lastCameraFlag;

// The buffers' display sprites shown (a game runs) or hidden.
void showBuffers(bool shown);
// Both buffers dropped: cameras and sprites off the root, buffers let go.
void destroyBuffers();
// The drone and bio-drone countdowns advance by one step.
void tickDrones(double step);
// Flying drones and the bio-drone dropped, the drones' origin forgotten.
void resetDrones();

// The head-up display's nodes, made once with the tree (createHud), each
// held by one reference of ours until exit (destroyHud).
struct Hud {
    static constexpr int kHearts = 14;
    static constexpr int kSlots = 6;
    static constexpr int kKeyRow = 3;
    Sprite* hearts[kHearts] = {};     // on the bar, 0..6 the lower row
    Sprite* topHearts[kHearts] = {};  // the top row of the minimal display
    Sprite* items[kSlots] = {};
    Sprite* buttons[kSlots] = {};
    Sprite* counterSprites[3] = {};      // diamonds, cacti or keys, bombs
    gx::Label* counterLabels[4] = {};    // diamonds, cacti, bombs, keys
    gx::Label* caption = nullptr;
    // The quantity each item's label was last made for.
    std::map<ItemType, int> displayedQuantity;
};
extern Hud hud;

// Made under the window's camera flag, on hudLayer (the top row on
// mainScene).
void createHud();
void destroyHud();
// A new game: no pings yet, no quantity labels known.
void resetHud();
// The tick line sits under the top row of hearts in the minimal display.
void setTickLabelPos();
// The debug tick line; null until it has been given a text.
gx::Label* tickLabel();

// A device change held back by the button pictures' hold is shown once the
// hold ends; once a frame.
void animateInputType();
// Forgets the pictures shown (a new tree shows the current device at once).
void resetInputType();

// The map's pools emptied (their nodes leave mapLayer) and the locator
// forgotten.
void clearMap();
// The boss locator plays again for the next boss position shown.
void forgetShownBossPos();

}  // namespace GameSceneLocal
