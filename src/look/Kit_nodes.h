#pragma once
// Node factories, shaders by name, node walking and easing (Kit_nodes.cpp).
//
// Each factory makes a node, places it (position, anchor point, colour, the
// toolkit's camera mask), adds it to the parent and returns it; the parent
// keeps the only reference. One float z serves as the local z order (cut to
// an int) and as the global z order. When memory runs out a factory returns
// a shared blank object of its kind that belongs to no scene, so callers
// never test for null. Sprites made on the play scene's main layer come from
// the sprite pool as reclaimable sprites.
// Main thread only.

#include <functional>
#include <string>

#include "base/Constants.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "runtime/gxTypes.h"

namespace gx {
class ActionInterval;
class GLProgramState;
class LayerColor;
class LayerGradient;
class Node;
class RenderTexture;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
}  // namespace gx
class DrawNode;
class Sprite;

namespace Kit {

// ---- sprites ---------------------------------------------------------------------
// From the frame when given, else from the named frame ("Pixel.png" for an
// unknown name). Pixel art: nearest-neighbour filtering and the game pixel
// as scale.
Sprite* sprite(gx::SpriteFrame* frame, const std::string& frameName, bool pixelArt, const gx::Vec2& position,
               const gx::Vec2& anchor, gx::Node* parent, float z, const gx::Color3B& color);
// Pixel art, white, centred on the parent's content.
Sprite* sprite(const std::string& frameName, gx::Node* parent, float z);
// As the full sprite(), drawn with the game's "Blend" shader.
Sprite* spriteBlend(gx::SpriteFrame* frame, const std::string& frameName, bool pixelArt, const gx::Vec2& position,
                    const gx::Vec2& anchor, gx::Node* parent, float z, const gx::Color3B& color);

// ---- other nodes -----------------------------------------------------------------
// Keeps the engine's default camera mask.
DrawNode* drawNode(gx::Node* parent, const gx::Vec2& position, const gx::Vec2& anchor, float z);
// One solid rectangle from origin to destination; anchor point (0, 0).
DrawNode* solidRect(gx::Node* parent, const gx::Vec2& position, const gx::Vec2& origin, const gx::Vec2& destination,
                    const gx::Color3B& color, int alpha, float z);
// width by height when both are above 0, else the window's size.
gx::LayerColor* layerColor(gx::Node* parent, const gx::Color4B& color, float width, float height,
                           const gx::Vec2& position, float z);
gx::LayerColor* layerColor(gx::Node* parent, const gx::Color4B& color, float z);
gx::LayerGradient* layerGradient(gx::Node* parent, const gx::Color4B& start, const gx::Color4B& end,
                                 const gx::Vec2& direction, float z);
// A 32-bit RGBA render texture of the size (whole pixels), anchored at its
// corner and placed at half its size, at z order 0, with the content node
// drawn into it once before it returns. The content node is not attached.
gx::RenderTexture* renderTexture(gx::Node* parent, const gx::Size& size, gx::Node* content);
// Room for 29 sprites of the texture (an empty batch node without one).
gx::SpriteBatchNode* batchNode(gx::Node* parent, gx::Texture2D* texture, const gx::Vec2& position,
                               const gx::Vec2& anchor, float z);

// ---- shaders by name -------------------------------------------------------------
// The shared program state of the named program, or null.
gx::GLProgramState* getShader(const std::string& name);
// As getShader, but a program that waits to be built on first use is not
// built: for lookups made every frame whether anything draws or not.
gx::GLProgramState* getBuiltShader(const std::string& name);
// Nothing when the program is unknown.
void setShader(gx::Node* node, const std::string& name);

// ---- node walking ----------------------------------------------------------------
// The function must not add or remove children of the nodes walked. Depth
// is passed on, increased, and changes nothing.
using NodeFunction = std::function<void(gx::Node&)>;
// Every child in order; when recursive, each child's subtree right after it.
void forAllChildren(gx::Node* node, bool recursive, const NodeFunction& function, int depth = 0);
void forAllChildrenAndSelf(gx::Node* node, bool recursive, const NodeFunction& function, int depth = 0);
// The nodes in the subtree; 0 for null.
int countNode(const gx::Node* node);
// One log line per node of the subtree, two blanks per level.
void describeNode(const gx::Node* node, int depth = 0);

// ---- easing ----------------------------------------------------------------------
// The action wrapped in the easing of that type; 0 and unknown types give the
// action itself.
gx::ActionInterval* ease(EaseType type, gx::ActionInterval* action);

}  // namespace Kit
