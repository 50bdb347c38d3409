/*
 * Draws many sprites that share one texture with a single command, by keeping their quads side by
 * side in one texture atlas. Adding a sprite through addChild appends its quad, and those of its
 * sprite descendants, at the end of the atlas and marks the order as stale; the next visit sorts
 * the tree, moves the quads into drawing order, lets the children refresh them and queues the
 * batch command. For sprites added that way, the flat list _descendants mirrors the atlas:
 * position i holds the sprite that owns quad i, so list, quads and stored indexes have to change
 * together. One of the init methods must have succeeded first, because the atlas is created there.
 */
#include "scene/GXSpriteBatchNode.h"

// Map: creation, children in and out of the atlas, sorting into drawing
// order, drawing, quads without the scene graph, index arithmetic.

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXConsole.h"
#include "runtime/GXCreateWith.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"

namespace gx {

namespace {

// The sprite and its sprite descendants.
ssize_t spritesIn(Sprite* sprite)
{
    // The walk matches appendChild's: a child that is not a sprite is skipped with everything
    // below it, so the count equals the number of quads appendChild will insert.
    ssize_t count = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* s = dynamic_cast<Sprite*>(child)) {
            count += spritesIn(s);
        }
    }
    return count;
}

// Old capacity + a third, never past what an atlas can address.
ssize_t grownCapacity(ssize_t capacity)
{
    // The + 1 keeps small sizes growing under integer division: 2 * 4 / 3 would stay at 2, while
    // (2 + 1) * 4 / 3 gives 4, and a capacity of 0 becomes 1.
    return std::min((capacity + 1) * 4 / 3, TextureAtlas::kMaxQuads);
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    return createWith<SpriteBatchNode>([&](SpriteBatchNode* node) { return node->initWithTexture(texture, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity)
{
    return createWith<SpriteBatchNode>([&](SpriteBatchNode* node) { return node->initWithFile(fileImage, capacity); });
}

SpriteBatchNode::~SpriteBatchNode()
{
    // Children still held by the node outlive this batch if someone else
    // holds them: they must not point at a freed atlas.
    for (Sprite* sprite : _descendants) {
        // _descendants holds plain pointers; they can still be followed here because this body
        // runs before Node's destructor and its child list go.
        sprite->setBatchNode(nullptr);
    }
    GX_SAFE_RELEASE(_textureAtlas);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (texture == nullptr) {
        log("SpriteBatchNode: no texture to draw with");
        return false;
    }
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // A capacity of 0 means "use the default".
    if (capacity == 0) {
        capacity = kDefaultCapacity;
    }
    // Drops the atlas of an earlier init, so initialising again does not leak it.
    GX_SAFE_RELEASE_NULL(_textureAtlas);
    _textureAtlas = new TextureAtlas();
    if (!_textureAtlas->initWithTexture(texture, capacity)) {
        GX_SAFE_RELEASE_NULL(_textureAtlas);
        return false;
    }
    updateBlendFunc();
    _children.reserve(capacity);
    _descendants.reserve(static_cast<size_t>(capacity));
    // The program reads a colour per vertex, which lets sprites of different tint and opacity
    // share one command.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

bool SpriteBatchNode::init()
{
    // Starts with a texture object that has had no image loaded into it; the capacity of 0 selects
    // the default one.
    auto* texture = new Texture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    // When the image cannot be loaded, initWithTexture is not reached and no atlas is created, so
    // the node is not usable.
    return texture != nullptr && initWithTexture(texture, capacity);
}

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas->getTexture();
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    _textureAtlas->setTexture(texture);
    // The blend function follows the new texture, so one that was chosen by hand is replaced here.
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = _textureAtlas->getTexture();
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        // With premultiplied alpha the blend adds the source colour without scaling it by alpha,
        // so the opacity has to be multiplied into the RGB values as well; otherwise a faded
        // sprite would stay too bright.
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

std::string SpriteBatchNode::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

// ---- children in and out -----------------------------------------------------------------

bool SpriteBatchNode::accepts(Node* child)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("SpriteBatchNode: only sprites can be children of a batch");
        return false;
    }
    if (sprite->getParent() != nullptr) {
        return true;  // the node's own addChild refuses it, with its own line
    }
    // The whole subtree is counted before anything is attached, so passing the limit is refused
    // here and not halfway through appendChild's recursion.
    const ssize_t more = spritesIn(sprite);
    if (_textureAtlas->getTotalQuads() + more > TextureAtlas::kMaxQuads) {
        log("SpriteBatchNode: %zd more sprites would pass the %zd a batch can draw", more, TextureAtlas::kMaxQuads);
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    if (child == nullptr || !accepts(child)) {
        return;
    }
    // Node links the child into the tree first; appendChild then gives it and its sprite
    // descendants their places in the atlas.
    Node::addChild(child, zOrder, tag);
    if (child->getParent() == this) {
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    if (child == nullptr || !accepts(child)) {
        return;
    }
    Node::addChild(child, zOrder, name);
    if (child->getParent() == this) {
        appendChild(static_cast<Sprite*>(child));
    }
}

bool SpriteBatchNode::increaseAtlasCapacity()
{
    const ssize_t capacity = _textureAtlas->getCapacity();
    const ssize_t grown = grownCapacity(capacity);
    // At the largest size grownCapacity returns the capacity unchanged; stopping here is also what
    // ends the loop in makeRoomFor.
    if (grown <= capacity) {
        log("SpriteBatchNode: the atlas is full at %zd quads", capacity);
        return false;
    }
    return _textureAtlas->resizeCapacity(grown);
}

bool SpriteBatchNode::makeRoomFor(ssize_t more)
{
    // One step adds only about a third, so a large request can take several: with 29 quads in a
    // capacity of 29, 20 more need 49, and the capacity goes 29, 40, 54.
    while (_textureAtlas->getTotalQuads() + more > _textureAtlas->getCapacity()) {
        if (!increaseAtlasCapacity()) {
            return false;
        }
    }
    return true;
}

// Appends depth first, each parent before its children and without regard to z-order; the flag set
// here makes the next sortAllChildren move the quads to where they are drawn.
bool SpriteBatchNode::appendChild(Sprite* sprite)
{
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    // The quad copied below was not computed in batch space, so the sprite is marked to have it
    // recomputed by updateTransform before drawing.
    sprite->setDirty(true);
    // Room is made before the list is touched, so a sprite that gets no quad never enters
    // _descendants and gets its own drawing back.
    if (!makeRoomFor(1)) {
        sprite->setBatchNode(nullptr);
        return false;
    }
    _descendants.push_back(sprite);
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    for (Node* child : sprite->getChildren()) {
        if (auto* s = dynamic_cast<Sprite*>(child)) {
            if (!appendChild(s)) {
                return false;
            }
        }
    }
    return true;
}

// Takes out the sprite and then its sprite descendants, closing the gap each time. With indexes 0
// to 4, a sprite at 1 and its child at 2: removing quad 1 shifts 2, 3, 4 to 1, 2, 3, and the
// recursion then removes the child at its new index 1. The shift therefore has to be done before
// the children are handled.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite)
{
    _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto later = it + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }
    for (Node* child : sprite->getChildren()) {
        if (auto* s = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(s);
        }
    }
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr || sprite->getParent() != this) {
        return;
    }
    // The atlas is cleared first, while the sprite is certainly alive and its children are still
    // attached; Node::removeChild may drop the last reference to it.
    removeSpriteFromAtlas(sprite);
    Node::removeChild(sprite, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup)
{
    if (index >= 0 && index < _children.size()) {
        removeChild(_children.at(index), doCleanup);
    }
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Sprites are detached before Node lets go of them, since the plain pointers in _descendants
    // may dangle afterwards; the list is not read again before it is cleared.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    if (child == nullptr || zOrder == child->getLocalZOrder()) {
        return;
    }
    Node::reorderChild(child, zOrder);
}

// ---- drawing order -----------------------------------------------------------------------

void SpriteBatchNode::sortAllChildren()
{
    if (!_reorderChildDirty) {
        return;
    }
    // Each level has to be sorted before any index is handed out: updateAtlasIndex relies on
    // children with a negative z-order coming first.
    std::sort(_children.getData().begin(), _children.getData().end(), nodeComparisonLess);
    if (!_children.empty()) {
        for (Node* child : _children) {
            child->sortAllChildren();
        }
        ssize_t index = 0;
        for (Node* child : _children) {
            // The cast holds because accepts turns away children that are not sprites. The running
            // index passes from one subtree to the next, so each subtree fills a contiguous range.
            updateAtlasIndex(static_cast<Sprite*>(child), &index);
        }
    }
    _reorderChildDirty = false;
}

// Gives a sprite and its descendants their indexes in drawing order: children with negative
// z-order, the sprite itself, then the rest. Example: P was appended at 0 with children A (z -1)
// at 1 and B (z 2) at 2. A is placed first and takes 0, which swaps P to 1; P is then placed at 1
// and B at 2, neither needing a swap.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex)
{
    bool placed = false;
    auto place = [&] {
        const ssize_t old = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*currentIndex);
        if (old != *currentIndex) {
            swap(old, *currentIndex);
        }
        ++*currentIndex;
        placed = true;
    };
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        place();
        return;
    }
    // The children are sorted, so a first z-order of 0 or more means none is negative and the
    // sprite is drawn before them all.
    if (children.at(0)->getLocalZOrder() >= 0) {
        place();
    }
    for (Node* child : children) {
        auto* s = dynamic_cast<Sprite*>(child);
        if (s == nullptr) {
            continue;
        }
        if (!placed && s->getLocalZOrder() >= 0) {
            place();
        }
        updateAtlasIndex(s, currentIndex);
    }
    // Reached without a place when no sprite child had a z-order of 0 or more: the sprite is drawn
    // after its children.
    if (!placed) {
        place();
    }
}

// Exchanges two quads and their list entries. The caller has already stored newIndex in the sprite
// that moves, so only the displaced sprite, still listed at newIndex, needs its index updated, and
// that must happen before the list entries are exchanged.
void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible) {
        return;
    }
    // Sorting comes before drawing because the command draws quads in atlas order. The children
    // are not visited themselves: their quads go out with the batch. A hidden batch returns above
    // and keeps its pending sort.
    sortAllChildren();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (isVisitableByVisitingCamera()) {
        _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
        draw(renderer, _modelViewTransform, flags);
        _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_textureAtlas->getTotalQuads() == 0) {
        return;
    }
    for (Node* child : _children) {
        // Changed sprites write their quads into the atlas here, ahead of queuing the command that
        // draws from it.
        child->updateTransform();
    }
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

// ---- quads without the scene graph ------------------------------------------------------

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    // Room is needed for one more quad, or for all up to the index if it lies past the end: with
    // 10 quads, index 14 asks for max(1, 5) = 5 more and index 3 for max(1, -6) = 1. The range
    // test comes first, so an index that is out of range never grows the atlas.
    if (index < 0 || index >= TextureAtlas::kMaxQuads || !makeRoomFor(std::max<ssize_t>(1, index + 1 - _textureAtlas->getTotalQuads()))) {
        log("SpriteBatchNode: no room for a quad at %zd", index);
        return;
    }
    // The sprite joins neither _children nor _descendants, so later removals and sorts do not
    // adjust its index.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Unlike insertQuadFromSprite this inserts nothing and shifts no other quad: updateTransform
// writes over what is at the index.
void SpriteBatchNode::updateQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (index < 0 || index >= TextureAtlas::kMaxQuads || !makeRoomFor(std::max<ssize_t>(1, index + 1 - _textureAtlas->getTotalQuads()))) {
        log("SpriteBatchNode: no room for a quad at %zd", index);
        return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag)
{
    // Here z serves as both atlas index and z-order. The child goes in front of the first entry
    // whose index is at least z: among 0, 3 and 7, a z of 5 lands before 7.
    child->setAtlasIndex(z);
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](Sprite* s) { return s->getAtlasIndex() >= z; });
    _descendants.insert(it, child);
    // Calling Node's version directly bypasses this class's addChild, so no quad is inserted.
    Node::addChild(child, z, tag);
    reorderBatch(false);
    return this;
}

// ---- index arithmetic --------------------------------------------------------------------

ssize_t SpriteBatchNode::rebuildIndexInOrder(Node* parent, ssize_t index)
{
    // Numbers a subtree in drawing order and returns the next free index. Starting at 4, a sprite
    // with children at z -1 and z 1 gives the first child 4, itself 5 and the second child 6, and
    // returns 7. Only the stored indexes change; quads and _descendants are not moved.
    const Vector<Node*>& children = parent->getChildren();
    for (Node* child : children) {
        auto* s = dynamic_cast<Sprite*>(child);
        if (s != nullptr && s->getLocalZOrder() < 0) {
            index = rebuildIndexInOrder(s, index);
        }
    }
    // The batch itself has no quad, so when it is the starting parent it uses up no index.
    if (auto* sprite = dynamic_cast<Sprite*>(parent); sprite != nullptr && parent != this) {
        sprite->setAtlasIndex(index);
        ++index;
    }
    for (Node* child : children) {
        auto* s = dynamic_cast<Sprite*>(child);
        if (s != nullptr && s->getLocalZOrder() >= 0) {
            index = rebuildIndexInOrder(s, index);
        }
    }
    return index;
}

ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite)
{
    while (!sprite->getChildren().empty()) {
        auto* last = dynamic_cast<Sprite*>(sprite->getChildren().back());
        if (last == nullptr) {
            break;
        }
        sprite = last;
    }
    return sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite)
{
    while (!sprite->getChildren().empty()) {
        auto* first = dynamic_cast<Sprite*>(sprite->getChildren().at(0));
        if (first == nullptr) {
            break;
        }
        sprite = first;
    }
    return sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z)
{
    // Works out an index without storing it. The sprite must already be among its parent's
    // children, because its position there decides which sibling precedes it.
    Node* parent = sprite->getParent();
    if (parent == nullptr) {
        return 0;
    }
    const Vector<Node*>& siblings = parent->getChildren();
    const ssize_t at = siblings.getIndex(sprite);
    auto* previous = at > 0 ? dynamic_cast<Sprite*>(siblings.at(at - 1)) : nullptr;
    if (parent == this) {
        return previous == nullptr ? 0 : highestAtlasIndexInChild(previous) + 1;
    }
    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (parentSprite == nullptr) {
        return 0;
    }
    if (at == 0 || previous == nullptr) {
        // A first child behind its parent takes the parent's own index, as the parent will be
        // drawn after it; one in front takes the next. With the parent at 5, z -1 gives 5 and z 0
        // gives 6.
        return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    }
    if ((previous->getLocalZOrder() < 0) == (z < 0)) {
        return highestAtlasIndexInChild(previous) + 1;
    }
    // In sorted order the previous sibling is behind the parent and this sprite in front, so the
    // parent's quad lies between them and this one follows it directly.
    return parentSprite->getAtlasIndex() + 1;
}

}  // namespace gx
