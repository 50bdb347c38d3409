// Node factories, shaders by name, node walking and easing.
#include "look/Kit_nodes.h"

#include <new>

#include "look/DrawNode.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "look/Sprites.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXRenderTexture.h"
#include "scene/GXSpriteBatchNode.h"
#include "scene/GXSpriteFrame.h"

namespace {

// The shared blank object of a kind: constructed, never initialised,
// attached or drawn, kept for the whole run.
template <class T>
T* blank()
{
    // Each type T has a static of its own, so blanks of different types are never the same object;
    // solidRect() relies on this. The plain new throws if memory is short even for the blank.
    static T* object = new T();
    return object;
}

// A new T, or null when memory runs out.
template <class T>
T* make()
{
    // This covers the object's own allocation; a constructor that allocates more can still throw.
    return new (std::nothrow) T();
}

// The node joins the parent at z (as an int) and draws at z; the parent
// keeps the only reference (without a parent the node is autoreleased).
template <class T>
T* attach(T* node, gx::Node* parent, float z)
{
    node->setGlobalZOrder(z);
    if (parent != nullptr) {
        // Siblings sort by the cut value and the global order keeps the fraction: z 1.5 gives 1
        // and 1.5.
        parent->addChild(node, static_cast<int>(z));
        // The parent holds its own reference by now, so this drops the one from new. Releasing
        // before addChild() would destroy the node.
        node->release();
    } else {
        node->autorelease();
    }
    return node;
}

void cameraMask(gx::Node* node)
{
    node->setCameraMask(Kit::getCameraFlag(), true);
}

}  // namespace

namespace Kit {

Sprite* sprite(gx::SpriteFrame* frame, const std::string& frameName, bool pixelArt, const gx::Vec2& position,
               const gx::Vec2& anchor, gx::Node* parent, float z, const gx::Color3B& color)
{
    // The null test matters when there is no main layer: a null parent would equal it and wrongly
    // be served from the pool.
    const bool pooled = parent != nullptr && parent == GameScene::getMainLayer();
    Sprite* made = nullptr;
    if (pooled) {
        made = Sprites::get(true);
        // The blank is shared, so it goes back as it is, without a frame, position or colour being
        // written into it.
        if (made->isBlank()) {
            return made;
        }
    } else {
        made = make<Sprite>();
        if (made == nullptr) {
            return Sprites::getBlank();
        }
    }
    // A given frame wins, and frameName is then not looked at.
    if (frame != nullptr) {
        made->initWithSpriteFrame(frame);
    } else {
        Kit::init(made, frameName);
    }
    // Nearest-pixel filtering keeps the enlarged pixels sharp: at pixel size 4 a frame 16 units
    // wide covers 64. The filter belongs to the texture, so other sprites drawing from it are
    // affected too. A sprite without a texture is not enlarged here.
    if (pixelArt && made->getTexture() != nullptr) {
        made->getTexture()->setAliasTexParameters();
        made->setScale(static_cast<float>(Kit::pixel()));
    }
    made->setPosition(position);
    made->setAnchorPoint(anchor);
    made->setColor(color);
    cameraMask(made);
    // A pooled sprite gets only its global order here. It must not go through attach(), which
    // would add it to the parent and release a reference that this function did not create.
    if (pooled) {
        made->setGlobalZOrder(z);
        return made;
    }
    return attach(made, parent, z);
}

Sprite* sprite(const std::string& frameName, gx::Node* parent, float z)
{
    gx::Vec2 centre;
    if (parent != nullptr) {
        const gx::Size& size = parent->getContentSize();
        // Half the parent's content size: a parent of 200x100 places the sprite at (100, 50).
        // Without a parent the point keeps its default value.
        centre = gx::Vec2(size.width * 0.5f, size.height * 0.5f);
    }
    // The null frame makes the longer form look the sprite up by name.
    return sprite(nullptr, frameName, true, centre, gx::Vec2(0.5f, 0.5f), parent, z, gx::Color3B::WHITE);
}

Sprite* spriteBlend(gx::SpriteFrame* frame, const std::string& frameName, bool pixelArt, const gx::Vec2& position,
                    const gx::Vec2& anchor, gx::Node* parent, float z, const gx::Color3B& color)
{
    Sprite* made = sprite(frame, frameName, pixelArt, position, anchor, parent, z, color);
    made->setShader("Blend");
    return made;
}

DrawNode* drawNode(gx::Node* parent, const gx::Vec2& position, const gx::Vec2& anchor, float z)
{
    DrawNode* node = make<DrawNode>();
    if (node == nullptr) {
        return blank<DrawNode>();
    }
    node->init();
    node->setPosition(position);
    node->setAnchorPoint(anchor);
    return attach(node, parent, z);
}

DrawNode* solidRect(gx::Node* parent, const gx::Vec2& position, const gx::Vec2& origin, const gx::Vec2& destination,
                    const gx::Color3B& color, int alpha, float z)
{
    // A blank of its own: a caller's drawing into it must not reach
    // drawNode's blank.
    struct Blank : DrawNode {};
    DrawNode* node = make<DrawNode>();
    if (node == nullptr) {
        return blank<Blank>();
    }
    node->init();
    // The corners are in the node's own space, so position shifts them: with origin (0, 0),
    // destination (10, 5) and position (100, 50) the far corner lies at (110, 55). Colour bytes
    // become fractions, 51 giving 0.2; alpha is not clamped, so callers keep it within 0 to 255.
    node->drawSolidRect(origin, destination,
                        gx::Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, alpha / 255.0f));
    node->setAnchorPoint(gx::Vec2::ZERO);
    node->setPosition(position);
    cameraMask(node);
    return attach(node, parent, z);
}

gx::LayerColor* layerColor(gx::Node* parent, const gx::Color4B& color, float width, float height,
                           const gx::Vec2& position, float z)
{
    gx::LayerColor* layer = make<gx::LayerColor>();
    if (layer == nullptr) {
        return blank<gx::LayerColor>();
    }
    // Both sides must be above 0 for the size to count; otherwise the form without a size is used.
    // The short layerColor() passes zeros to get there.
    if (width > 0.0f && height > 0.0f) {
        layer->initWithColor(color, width, height);
    } else {
        layer->initWithColor(color);
    }
    layer->setPosition(position);
    cameraMask(layer);
    return attach(layer, parent, z);
}

gx::LayerColor* layerColor(gx::Node* parent, const gx::Color4B& color, float z)
{
    return layerColor(parent, color, 0.0f, 0.0f, gx::Vec2::ZERO, z);
}

gx::LayerGradient* layerGradient(gx::Node* parent, const gx::Color4B& start, const gx::Color4B& end,
                                 const gx::Vec2& direction, float z)
{
    gx::LayerGradient* layer = make<gx::LayerGradient>();
    if (layer == nullptr) {
        return blank<gx::LayerGradient>();
    }
    layer->initWithColor(start, end, direction);
    cameraMask(layer);
    return attach(layer, parent, z);
}

gx::RenderTexture* renderTexture(gx::Node* parent, const gx::Size& size, gx::Node* content)
{
    gx::RenderTexture* texture = make<gx::RenderTexture>();
    if (texture == nullptr) {
        return blank<gx::RenderTexture>();
    }
    // Sides are cut to whole pixels, so 100.9 makes a texture 100 wide, while the position below
    // uses the uncut size.
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    if (!texture->initWithWidthAndHeight(width, height, gx::Texture2D::PixelFormat::RGBA8888)) {
        Kit::log("Render texture of %dx%d could not be made", width, height);
    }
    cameraMask(texture);
    texture->setAnchorPoint(gx::Vec2::ZERO);
    texture->setPosition(size.width * 0.5f, size.height * 0.5f);
    // Done by hand and not through attach(), which would also set a global order; here that order
    // is left alone and the local one is 0.
    if (parent != nullptr) {
        parent->addChild(texture, 0);
        texture->release();
    } else {
        texture->autorelease();
    }
    if (content != nullptr) {
        // The texture starts out fully transparent, so whatever content does not cover stays
        // see-through.
        texture->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
        content->visit();
        texture->end();
        // visit() queues drawing commands, and this carries them out at once. Without it the
        // texture would still be unfilled on return, and content could change or go before the
        // commands ran.
        gx::Director::getInstance()->getRenderer()->render();
    }
    return texture;
}

gx::SpriteBatchNode* batchNode(gx::Node* parent, gx::Texture2D* texture, const gx::Vec2& position,
                               const gx::Vec2& anchor, float z)
{
    gx::SpriteBatchNode* batch = make<gx::SpriteBatchNode>();
    if (batch == nullptr) {
        return blank<gx::SpriteBatchNode>();
    }
    if (texture != nullptr) {
        batch->initWithTexture(texture, 29);
    } else {
        batch->init();
    }
    cameraMask(batch);
    batch->setPosition(position);
    batch->setAnchorPoint(anchor);
    // The caller gets the batch with its parent as owner, so it must not release it.
    return attach(batch, parent, z);
}

gx::GLProgramState* getShader(const std::string& name)
{
    gx::GLProgram* program = gx::GLProgramCache::getInstance()->getGLProgram(name);
    // An unknown program gives null, which callers have to test for, as setShader() does.
    return program != nullptr ? gx::GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
}

gx::GLProgramState* getBuiltShader(const std::string& name)
{
    gx::GLProgram* program = gx::GLProgramCache::getInstance()->findGLProgram(name);
    return program != nullptr ? gx::GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
}

void setShader(gx::Node* node, const std::string& name)
{
    gx::GLProgramState* state = getShader(name);
    // A missing shader leaves the node with the one it has.
    if (node != nullptr && state != nullptr) {
        node->setGLProgramState(state);
    }
}

void forAllChildren(gx::Node* node, bool recursive, const NodeFunction& function, int depth)
{
    if (node == nullptr) {
        return;
    }
    // The loop runs over the node's children while function is called, so a function that adds or
    // removes siblings can upset it. Collect such changes and make them afterwards.
    for (gx::Node* child : node->getChildren()) {
        if (child == nullptr) {
            continue;
        }
        // A child is handled before its own children, so function must leave it alive for the
        // recursion that follows.
        function(*child);
        if (recursive) {
            forAllChildren(child, true, function, depth + 1);
        }
    }
}

void forAllChildrenAndSelf(gx::Node* node, bool recursive, const NodeFunction& function, int depth)
{
    if (node == nullptr) {
        return;
    }
    function(*node);
    // Without recursive this still reaches the direct children, so the node and one level below it
    // are handled.
    forAllChildren(node, recursive, function, depth + 1);
}

int countNode(const gx::Node* node)
{
    if (node == nullptr) {
        return 0;
    }
    // The node counts itself: with two children, one of which has a child of its own, the sum is 1
    // + 1 + 2 = 4.
    int count = 1;
    for (const gx::Node* child : node->getChildren()) {
        count += countNode(child);
    }
    return count;
}

void describeNode(const gx::Node* node, int depth)
{
    if (node == nullptr) {
        return;
    }
    // Two blanks a level, so depth 3 indents by 6. Depth must not be negative, since the cast
    // would turn it into an enormous length.
    Kit::log("%s%s", std::string(static_cast<size_t>(depth) * 2, ' ').c_str(), node->getDescription().c_str());
    for (const gx::Node* child : node->getChildren()) {
        describeNode(child, depth + 1);
    }
}

gx::ActionInterval* ease(EaseType type, gx::ActionInterval* action)
{
    // 1 to 3 are the sine curves and 4 to 6 the exponential ones, each as in, out and both. Any
    // other value, such as 0, returns the action itself without a wrapper. The caller should run
    // the returned action and not the one passed in.
    switch (type) {
    case 1:
        return gx::EaseSineIn::create(action);
    case 2:
        return gx::EaseSineOut::create(action);
    case 3:
        return gx::EaseSineInOut::create(action);
    case 4:
        return gx::EaseExponentialIn::create(action);
    case 5:
        return gx::EaseExponentialOut::create(action);
    case 6:
        return gx::EaseExponentialInOut::create(action);
    default:
        return action;
    }
}

}  // namespace Kit
