#pragma once
// The textured node: one rectangle (or its frame's mesh) cut from a texture,
// placed by the node transform, tinted by the displayed colour and opacity,
// and drawn as one triangles command. The quad's corners are in the order
// top-left, bottom-left, top-right, bottom-right.
//
// Under a SpriteBatchNode (as a child, or a sprite descendant of one) the
// sprite draws nothing itself: it keeps a copy of its quad in the batch's
// atlas at its atlas index, recomputed in batch space by updateTransform when
// it changed.

#include <string>

#include "renderer/GXRenderCommand.h"
#include "scene/GXNode.h"
#include "scene/GXPolygonInfo.h"
#include "scene/GXProtocols.h"

namespace gx {

class SpriteFrame;
class SpriteBatchNode;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    // Key of the shared white texture a sprite without one shows.
    static const char* const WHITE_TEXTURE_KEY;

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null when the sprite frame cache has no frame of that name.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Sprite();
    ~Sprite() override;

    // Texture by file name (the white texture and an empty rect when the
    // file gives none), or the texture itself (null: the white texture).
    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    // The frame of that name from the sprite frame cache; an unknown name is
    // refused with one log line and the shown frame kept.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // The frame must not be null (a null one is refused).
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame set last, or a new one describing the current rect.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // The sprite frame of entry `frameIndex` of the animation cache's
    // animation of that name; an unknown name or index is refused with one
    // log line and the shown frame kept.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    virtual bool isDirty() const { return _spriteDirty; }
    virtual void setDirty(bool dirty) { _spriteDirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    PolygonInfo getPolygonInfo() const { return _polyInfo; }
    void setPolygonInfo(const PolygonInfo& info) { _polyInfo = info; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

    // ---- batch mode
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // Null gives the sprite its own drawing back.
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t index) { _atlasIndex = index; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }
    virtual void setReorderChildDirtyRecursively();

    // ---- node
    std::string getDescription() const override;
    bool init() override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Without children a sprite's visit is its own matrix and its draw: the
    // draw reads the matrix it is handed, so the director's model-view stack
    // is not pushed for it (a subclass whose draw reads that stack visits as
    // a node does). With children it visits as a node does.
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // ---- initialisers
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    GX_DISALLOW_COPY_AND_ASSIGN(Sprite)

protected:
    void updateColor() override;
    // Under a batch node: the quad goes to the batch's atlas now, or at the
    // next update when the sprite has no place in the atlas yet.
    void updateQuadInBatch();
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void setDirtyRecursively(bool value);
    // Marks the sprite and its sprite children after a transform change.
    void markDirty();
    void writeQuadPositions();
    // In batch mode: the child joins the batch's atlas first; false when it
    // may not be added.
    bool batchChild(Node* child);

    // What moving and drawing a sprite reads and writes every frame comes
    // first and together (see Node's fields, which hold the dirty flags too):
    // what a batched one needs to place its quad in its atlas, the flags,
    // the quad, then what a sprite drawn on its own queues.
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    Vec2 _offsetPosition;
    Rect _rect;
    bool _shouldBeHidden = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _rectRotated = false;
    bool _opacityModifyRGB = false;
    SpriteBatchNode* _batchNode = nullptr;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad{};
    PolygonInfo _polyInfo;
    TrianglesCommand _trianglesCommand;
    // Kept up to date only while the sprite has children in a batch: they
    // are placed through it, and a childless sprite's corners come straight
    // from its scale and translation.
    Mat4 _transformToBatch;
    SpriteFrame* _spriteFrame = nullptr;
    Vec2 _unflippedOffsetPositionFromCenter;
};

}  // namespace gx
