#pragma once
// The play scene's state shared by its source files (GameScene*.cpp) and
// nothing else.

#include <cstdint>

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

}  // namespace GameSceneLocal
