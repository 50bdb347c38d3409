#pragma once
// Many sprites of one texture drawn with one command. The sprite children,
// and their sprite descendants to any depth, keep their quads in one texture
// atlas in drawing order (children below zero before their parent, the rest
// after); each frame the children recompute their quads in batch space and
// one batch command draws the whole atlas with this node's transform.
//
// The atlas grows by about a third when full, up to the most quads it can
// address: a child that would not fit is refused with a log line, as is a
// child that is not a sprite.

#include <string>
#include <vector>

#include "renderer/GXRenderCommand.h"
#include "scene/GXNode.h"
#include "scene/GXProtocols.h"

namespace gx {

class Sprite;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t kDefaultCapacity = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = kDefaultCapacity);
    // Null when the file gives no texture.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = kDefaultCapacity);

    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;

    // A capacity of 0 means the default; false only when the texture is null
    // or the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, ssize_t capacity = kDefaultCapacity);
    bool initWithFile(const std::string& fileImage, ssize_t capacity = kDefaultCapacity);
    // An empty texture (no GL texture) and the default capacity.
    bool init() override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Every sprite in the batch in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // ---- node
    std::string getDescription() const override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // ---- what sprites call
    // Whether a node may join the batch: a sprite whose sprites fit in the
    // atlas (a refusal is logged). One that already has a parent is left to
    // the node's addChild, which refuses it.
    bool accepts(Node* child);
    // Takes the sprite and its sprite descendants into the atlas, at the end
    // (placed in order at the next sort). False, with a log line, when the
    // atlas cannot hold them.
    bool appendChild(Sprite* sprite);
    // Gives the sprite and its sprite descendants back their own drawing.
    void removeSpriteFromAtlas(Sprite* sprite);
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    // Grows the atlas by about a third (never past its cap); false when it
    // cannot.
    bool increaseAtlasCapacity();

    // ---- quads placed without the scene graph (labels)
    // The sprite's quad at the index, the atlas grown as needed; the sprite
    // is not a child. Refused with a log line when the atlas cannot grow.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    void updateQuadFromSprite(Sprite* sprite, ssize_t index);
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

    // ---- atlas index arithmetic
    // The batch node itself as the parent numbers all its descendants.
    ssize_t rebuildIndexInOrder(Node* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    ssize_t atlasIndexForChild(Sprite* sprite, int z);

    GX_DISALLOW_COPY_AND_ASSIGN(SpriteBatchNode)

protected:
    void updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    void swap(ssize_t oldIndex, ssize_t newIndex);
    void updateBlendFunc();
    // Room for `more` quads past those in use, growing the atlas as needed.
    bool makeRoomFor(ssize_t more);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

}  // namespace gx
