#pragma once
// A node that draws fixed-size items from one texture atlas: the texture is a
// grid of equal cells, the node owns the quads and draws the first
// `quadsToDraw` of them with one quad command. Subclasses decide what goes
// into the quads (updateAtlasValues); LabelAtlas writes one cell per byte.
//
// Colour follows the texture's alpha: with premultiplied alpha the node's
// colour is multiplied by its opacity, while getColor keeps the colour set.
//
// Main thread only.

#include <string>

#include "renderer/GXRenderCommand.h"
#include "scene/GXNode.h"
#include "scene/GXProtocols.h"

namespace gx {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased, or null when the image or the atlas cannot be had.
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    AtlasNode() = default;
    ~AtlasNode() override;

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    // False for a missing texture, a cell size that is not positive or an
    // atlas that cannot be made.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Writes the items into the quads; nothing here.
    virtual void updateAtlasValues() {}

    void setTextureAtlas(TextureAtlas* textureAtlas);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    // Cell sizes are texture pixels rather than points (the statistics lines).
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
    {
        _ignoreContentScaleFactor = ignoreContentScaleFactor;
    }
    int getItemsAcross() const { return _itemsPerRow; }
    int getItemsDown() const { return _itemsPerColumn; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // ---- node
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    GX_DISALLOW_COPY_AND_ASSIGN(AtlasNode)

protected:
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B::BLACK;
    TextureAtlas* _textureAtlas = nullptr;  // held
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace gx
