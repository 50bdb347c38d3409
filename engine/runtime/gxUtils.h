#pragma once
// Small free helpers shared across the engine: number parsing, power-of-two
// rounding, wall-clock readings, node-tree queries and the screen capture.
//
// Threads: atof, gxNextPOT and the clock readings run on any thread; the tree
// queries and captureScreen on the main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "renderer/GXGeometry.h"

namespace gx {

class Node;

namespace utils {
// Text to number as the property-list reader wants it: at most seven digits
// after the first decimal point are read (the text is cut there, exponent
// included), the rest as strtod reads it. A null text gives 0.0.
double atof(const char* text);

// The wall clock: seconds (with microseconds) and whole milliseconds since the epoch.
double gettime();
int64_t getTimeInMilliseconds();

// The nodes that node.enumerateChildren(name) meets, in that order (not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// The world-space box of the node's content and of its visible children's
// boxes, recursively; children whose box is empty add nothing. The node's own
// content counts even when the node itself is hidden. Rect::ZERO when nothing counts.
Rect getCascadeBoundingBox(Node* node);

// Saves the next finished frame as an upright RGB PNG: at the end of the
// frame's drawing the pixels are read back, the file is written on the task
// pool's I/O worker, and afterCaptured(succeeded, path) runs on the main
// thread. A relative name goes into the writable folder. A second request
// before the frame is drawn is dropped without a call; a capture that starts
// while an earlier one is still saving answers false at once.
void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename);
// The drawing-time half of captureScreen, run by its render command.
void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename);
}  // namespace utils

// The smallest power of two at or above x, for 1 <= x <= 2^30; 0 for 0 and
// negative values, 0x80000000 for larger values.
int gxNextPOT(int x);

}  // namespace gx
