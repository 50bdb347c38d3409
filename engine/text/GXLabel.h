#pragma once
// The engine's text node. It keeps UTF-8 text, converts it to UTF-16 and lays
// the units out as letters from the glyph definitions of a font atlas, one
// textured quad per visible letter. The quads of each atlas page live in one
// texture atlas of the label's and are drawn as one quad command per page, so
// the renderer merges consecutive labels of one font into one draw call.
//
// Layout is lazy: setters only compare and mark the content dirty, and the
// next visit, getContentSize, getBoundingBox, getLetter or getStringNumLines
// (or an explicit updateContent) lays the text out once.
//
// Single letters can be handed out as sprites (getLetter): moving, scaling
// or rotating one reaches its quad at the label's next draw, colour and
// opacity at once. Letter sprites are children of the label.
//
// Fonts come shared from FontAtlasCache; the label gives its atlas back
// whenever it drops it. Main thread only.
//
// Map of the sources: GXLabel.cpp holds construction, fonts, text, letters,
// colour and drawing; GXLabel_layout.cpp the line layout and the quads;
// GXLabel_effects.cpp outline fonts, effects, the custom drawing and the
// system-font mode.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "renderer/GXRenderCommand.h"
#include "scene/GXNode.h"
#include "scene/GXProtocols.h"
#include "scene/GXSprite.h"
#include "text/GXFontFreeType.h"

namespace gx {

class EventCustom;
class EventListenerCustom;
class FontAtlas;
struct FontLetterDefinition;
class TextureAtlas;

enum class LabelEffect { NORMAL = 0, OUTLINE = 1, SHADOW = 2, GLOW = 3, ALL = 4 };

// An outline font as labels ask for it: file, size in points, the glyphs the
// atlas starts with, a distance field, and an outline size in pixels (an
// outline turns the distance field off).
struct _ttfConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;

    _ttfConfig(const std::string& filePath = "", float size = 12.0f, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
               const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline)
    {
    }
};
using TTFConfig = _ttfConfig;

// A letter handed out by Label::getLetter: a sprite whose quad lives in the
// label's page atlas. It draws nothing itself; its transform and colour are
// written into that quad.
class LabelLetter : public Sprite {
public:
    // Autoreleased; a letter of the page texture's rectangle, or an empty one
    // (no texture) for a glyph without image.
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect);
    static LabelLetter* create();

    LabelLetter() = default;
    ~LabelLetter() override;

    void updateTransform() override;
    void updateColor() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {}

    // The page atlas that holds the letter's quad (held; null: no quad) and
    // the quad's index there.
    void setLetterAtlas(TextureAtlas* atlas);
    TextureAtlas* getLetterAtlas() const { return _letterAtlas; }
    void setLetterAtlasIndex(ssize_t index) { _letterAtlasIndex = index; }
    ssize_t getLetterAtlasIndex() const { return _letterAtlasIndex; }

    GX_DISALLOW_COPY_AND_ASSIGN(LabelLetter)

private:
    void writeToAtlas();

    TextureAtlas* _letterAtlas = nullptr;
    ssize_t _letterAtlasIndex = 0;
};

class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class LabelKind { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };

    // One record per UTF-16 unit of the last layout, in text order.
    struct LetterInfo {
        char16_t utf16Char = 0;
        bool valid = false;      // placed with a glyph (not a line break or a missing glyph)
        float positionX = 0.0f;  // left edge before the line's alignment offset
        float positionY = 0.0f;  // top edge before the vertical offset
        int atlasIndex = 0;      // the quad in its page atlas
        int lineIndex = 0;
    };

    // Left- and top-aligned, without font or text.
    static Label* create();
    // Null when the font cannot be used.
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);

    // Null when the char map cannot be used.
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                    int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    // An outline font; null when the file is missing or cannot be used.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // The whole text as one texture from the platform's text renderer, in a
    // family (fontconfig finds the nearest) or a font file.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // An outline font when a file of that name exists, else the system font.
    static Label* create(const std::string& text, const std::string& font, float fontSize,
                         const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                         TextVAlignment vAlignment = TextVAlignment::TOP);

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    // A bitmap font from its .fnt file. On failure the label is reset to an
    // empty one (font, text, settings and children gone) and false returned.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    // A char map (image and cell grid, texture and grid, or property list);
    // on failure the label is reset as for a bitmap font.
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    // An outline font; on failure the label is reset as for a bitmap font.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }

    // ---- system font: a change turns an atlas label into a system-font label
    // at the next content update.
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    // Name, size, alignments, dimensions, colour and shadow of a definition;
    // an atlas label stays an atlas label.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    FontDefinition _getFontDefinition() const;

    // ---- effects
    // The text colour of outline fonts and the system font; bitmap fonts and
    // char maps take their colour from the node.
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    // The same quads (or the system-font texture) drawn first, moved by the
    // offset in the shadow's colour and opacity. The blur is not used.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // Outline fonts draw a ring of `outlineSize` pixels; other labels only
    // record it.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // Outline fonts only (through a distance field).
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Color4F& getEffectColor() const { return _effectColorF; }
    // The system-font sprites (null for atlas labels).
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowSprite; }

    // Text that is not valid UTF-8 is refused with a log line; the shown and
    // the reported text stay the previous one.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    int getStringLength();
    int getStringNumLines();

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    // Ignored while setDimensions holds a width.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    // A fixed content box; the width is also the wrapping width, 0 means
    // "as the text".
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setWidth(float width) { setDimensions(width, _labelDimensions.height); }
    void setHeight(float height) { setDimensions(_labelDimensions.width, height); }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setLineHeight(float height);
    float getLineHeight() const { return _lineHeight; }
    void setLineSpacing(float height);
    float getLineSpacing() const { return _lineSpacing; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }

    // The atlas of the current font (no reference taken): its pages' filtering
    // may be switched.
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelKind getLabelKind() const { return _currentLabelType; }

    // The sprite of one letter (a LabelLetter), made on first request and
    // kept as a child; null outside the text or for a unit without glyph.
    virtual Sprite* getLetter(int letterIndex);
    virtual void updateContent();

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Layout results, for code that places things around the text.
    const std::vector<LetterInfo>& getLetterInfos() const { return _lettersInfo; }
    const std::vector<float>& getLineWidths() const { return _linesWidth; }
    const std::vector<float>& getLineOffsetsX() const { return _linesOffsetX; }
    float getLetterOffsetY() const { return _letterOffsetY; }
    float getTextHeight() const { return _textHeight; }
    // The page atlases the quads live in (index = page).
    const std::vector<TextureAtlas*>& getPageAtlases() const { return _pageAtlases; }

    // ---- node
    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    GX_DISALLOW_COPY_AND_ASSIGN(Label)

protected:
    void updateColor() override;
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual void alignText();
    virtual void updateShaderProgram();
    void reset();
    // Stores a changed setting and raises the flag that it needs a new layout.
    template <typename T>
    static void changeSetting(T& setting, const T& value, bool& dirtyFlag)
    {
        if (setting != value) {
            setting = value;
            dirtyFlag = true;
        }
    }
    // Installs an atlas of a char map (false and a reset for none).
    bool useCharMapAtlas(FontAtlas* atlas);

    // ---- layout (GXLabel_layout.cpp)
    bool multilineTextWrapByWord();
    bool multilineTextWrapByChar();
    // The pen after a letter: its kerning with the next unit, its advance and
    // the additional kerning.
    float penAfterLetter(int index, const FontLetterDefinition& letterDef, float penX) const;
    void finishLayout(int lineIndex, float longestLine, float highestY, float lowestY);
    void computeAlignmentOffset();
    void updateQuads();
    void recordLetterInfo(const Vec2& point, char16_t utf16Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char16_t utf16Char);
    void updateLabelLetters();
    // Where a letter sprite's centre goes for its record and glyph rectangle.
    Vec2 letterCentre(const LetterInfo& info, float width, float height) const;
    // Makes the atlas of every page the font has and the label lacks.
    void createPageAtlases();
    void releasePageAtlases();
    void onPurge(EventCustom* event);
    void drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void drawPages();
    // The custom command's work: the shadow first, then the text.
    void onDraw(const Mat4& transform, bool transformUpdated);
    void onDrawShadow(GLProgram* glProgram);
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void computeStringNumLines();
    void releasePageAtlasesAndFont();
    // The text and effect colour uniforms of the installed program.
    void readUniformLocations();
    void onReset(EventCustom* event);

    LabelKind _currentLabelType = LabelKind::STRING_TEXTURE;
    bool _contentDirty = false;
    std::u16string _utf16Text;
    std::string _utf8Text;
    int _numberOfLines = 0;
    std::string _bmFontPath;

    FontAtlas* _fontAtlas = nullptr;
    std::vector<TextureAtlas*> _pageAtlases;  // held
    std::vector<QuadCommand> _quadCommands;   // one per page
    std::vector<LetterInfo> _lettersInfo;
    Sprite* _reusedLetter = nullptr;  // every letter quad is made through it
    int _lengthOfString = 0;

    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    std::unique_ptr<int[]> _horizontalKernings;
    bool _lineBreakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;
    Size _labelDimensions;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;

    float _textHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    TTFConfig _fontConfig;
    float _outlineSize = 0.0f;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;    // held
    Sprite* _shadowSprite = nullptr;  // held
    Color4F _effectColorF = Color4F::BLACK;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    int _uniformEffectColor = -1;  // uniform locations in the installed program
    int _uniformTextColor = -1;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F = Color4F::BLACK;
    Color3B _shadowColor3B = Color3B::BLACK;
    uint8_t _shadowOpacity = 255;
    bool _useDistanceField = false;
    bool _useA8Shader = false;

    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _isOpacityModifyRGB = false;

    std::unordered_map<int, LabelLetter*> _letters;  // children; no reference of their own

    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;
};

}  // namespace gx
